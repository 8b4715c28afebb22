// BookFormView: filling the controls from the books shown.
#include "ui/forms/BookFormView.h"
#include "model/book/AppBookKinds.h"
#include "ui/forms/FormControls.h"
#include "ui/forms/BookFormViewSupport.h"

#include "base/AppLocalizedLists.h"
#include "base/ZNTBundledApp.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTTextData.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppLibraryReaders.h"
#include "library/GrownPageCache.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "services/AppBookFiles.h"
#include "services/AppSearchTerms.h"
#include "staging/DBResourceForImport.h"
#include "staging/ImportItemBooks.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "core/gui/PictureDecoding.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QTimer>
#include <cmath>

namespace {

using bookform::lists;



// Sets a box's text, leaving its rows alone.
void setBoxText(QComboBox* box, const QString& text)
{
    // The comparison matters because setting a line edit's text, even to the same string, moves
    // the cursor and drops its undo history. The box has to be editable, as setEditText does
    // nothing otherwise.
    if (box->currentText() != text)
        box->setEditText(text);
}

// Reads the first column alone, top to bottom. currentValues uses it for both the values first
// shown and the values at saving, so the two compare row by row.
QStringList rowsOf(const ZNTCoreList* list)
{
    QStringList rows;
    for (int row = 0; row < list->rows()->rowCount(); ++row)
        rows.append(list->rows()->cell(row, 0));
    return rows;
}

// Replaces the rows instead of adding to them, so filling the same list twice leaves no
// duplicates. Each string becomes a row of one cell, the cell rowsOf reads back.
void setRows(ZNTCoreList* list, const QStringList& rows)
{
    list->removeAll();
    for (const QString& row : rows)
        list->rows()->addRow({row});
}

// The type as the box shows it: the monograph's label for the readers' "E-Book".
QString shownType(const QString& type)
{
    if (type.compare(QLatin1String("E-Book"), Qt::CaseInsensitive) == 0)
        return lists().bookLabelForType(QStringLiteral("monogrph"));
    return lists().bookLabelForType(type);
}

} // namespace

// What a reader answers for the book shown alone.
struct BookFormView::Answer {
    QImage cover;
    bool coverRead = false;
    qint64 collections = -1;                         // -1: not asked
    // Stays empty unless the book has no language of its own; the answer then leaves the language
    // box alone.
    QString defaultLanguage;
};

void BookFormView::p_bookChanged()
{
    // Raised before anything else, so that a read still under way for the books shown before finds
    // another number when it answers and drops its result.
    ++mGeneration;
    // A counter, not a flag: pp_showCommon raises and lowers it again inside this fill, and a flag
    // would already be cleared by the time the remaining controls are set.
    ++mFilling;
    p_initLists();
    p_initOptionsMenu();
    // Everything is blanked before filling, because the fills don't touch every control:
    // pp_fillSingle returns early for a book without a record, and the combined form sets only a
    // few fields. Without this the previous book's values would stay on show.
    p_initBookControls();
    pp_stopSearches();
    mProgressSearch->hide();
    pp_cleanupOptionalViews();
    const AppBookRef book = currentBook();
    if (book) {
        if (isComboMode()) {
            pp_fillCombined();
        } else {
            const QString type = book->book() ? book->book()->type() : QString();
            setBoxText(mComboType, type.isEmpty() ? QString() : shownType(type));
            pp_fillSingle(*book);
        }
    }
    p_reportInfo();
    pp_arrows();
    setFormTitle(this, booksCount(), book && book->book() ? book->book()->title() : QString());
    --mFilling;
    // Has to follow the fill and precede pp_readShowing. The values taken here are what p_doUpdate
    // compares with at saving, and the language found by the read is shown only if the box still
    // holds the value taken here.
    pp_takeShown();
    // The cover, the count of collections and the default language belong to one book, so the
    // combined form doesn't ask for them.
    if (book && !isComboMode())
        pp_readShowing(book);
}

void BookFormView::p_initBookControls()
{
    const bool single = !isComboMode();
    mLabelHistory->setVisible(single && currentBook());
    for (QLineEdit* field : {mTextTitle, mTextTitleSort, mTextSource, static_cast<QLineEdit*>(mTextPubDate)})
        field->clear();
    for (QComboBox* box : {mComboAuthors, mComboPublisher, mComboLanguage, mComboType, mComboGenre, mComboCollection})
        setBoxText(box, QString());
    mCollectionIndex->setValue(-1);
    mTextEditorView1->clear();
    mBookRating->setValue(0);
    mBookCover->setImage(QImage());
    mShownCover = QImage();
    // p_doUpdate stores a cover only while this is set; left over from the previous book, it would
    // make that book's change count as one for the book now shown.
    mCoverChanged = false;
    mListIdentifiers->removeAll();
    mListKeywords->removeAll();
    mListNotes->removeAll();
    for (SegmentedControl* buttons : {mBtnIdentifiers, mBtnKeywords, mBtnNotes})
        buttons->setSegmentEnabled(1, false);
    // These fields have no common value in the combined form: pp_showCommon fills only type,
    // rating, keywords and notes. The disabled synopsis editor also makes currentValues report an
    // empty synopsis.
    for (QWidget* control : std::initializer_list<QWidget*>{mTextTitle, mTextTitleSort, mTextPubDate, mTextEditorView1,
                                                            mTextSource, mCollectionIndex, mListIdentifiers,
                                                            mBtnIdentifiers, mBtnUpdateTitleForSort})
        control->setEnabled(single);
    mCollectionIndex->setInputEnabled(single);
    mBookCover->setEnabled(single);
    for (QLabel* icon : mLinkIcons)
        icon->setVisible(!single);
    // For one book the button is left as it is here; pp_readShowing shows or hides it once the
    // collections are counted.
    if (!single || !currentBook())
        mBtnReveal->hide();
    pp_headerIcon();
}

void BookFormView::pp_headerIcon()
{
    QString name;
    if (isComboMode()) {
        name = QStringLiteral("mycollection");
    } else if (const AppBookRef book = currentBook()) {
        const DBResourceFormatRef format = book->resourceFormat();
        // A book without a format yields an empty type, which passes both tests below and ends at
        // the general book icon.
        const QString type = format ? format->format() : QString();
        // The extension is asked for with its dot: a format "cbz" is looked up as ".cbz".
        if (!type.isEmpty() && AppBookKinds::isComicBookExtension(u'.' + type))
            name = QStringLiteral("mycomics");
        else if (type.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("mypdf");
        else
            name = QStringLiteral("mybooks");
    } else {
        return;                                      // no book: the icon stays
    }
    mHeaderIcon->setProperty("iconName", name);
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(name, QStringLiteral("png"), QString());
    // A missing or unreadable picture gives a null image, and the label is then emptied instead of
    // keeping the icon of the previous book.
    const QImage icon = file.isNull() ? QImage() : QImage(file.path());
    mHeaderIcon->setPixmap(icon.isNull() ? QPixmap()
                                         : QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(
                                               icon, mHeaderIcon->width(), mHeaderIcon->height())));
}

void BookFormView::pp_fillSingle(const AppBook& book)
{
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    // Without a record the controls keep the blank state p_initBookControls gave them.
    if (!record)
        return;
    // The conditional covers the whole "or": the resource is asked for if the book is stored or
    // has a current record. Otherwise it is null, the history reads "n/a" and the sort title
    // starts from the plain title.
    const DBResourceRef resource = book.existsInDB() || book.currentRecord() ? book.resource() : nullptr;
    const DBObjectHistoryRef history = resource ? resource->objectHistory() : nullptr;
    if (history) {
        const QLocale locale;
        const QDateTime modified = history->modificationDate();
        mLabelHistory->setText(localizedText("Added Date") + QStringLiteral(": ")
                               + locale.toString(history->creationDate().date(), QLocale::LongFormat) + QStringLiteral(", ")
                               + localizedText("Modification Date") + QStringLiteral(": ")
                               + locale.toString(modified.date(), QLocale::LongFormat) + u' '
                               + locale.toString(modified.time(), QLocale::LongFormat));
    } else {
        mLabelHistory->setText(localizedText("Added Date") + QStringLiteral(": n/a"));
    }
    mTextTitle->setText(record->title());
    mTextTitleSort->setText(resource ? resource->sort() : record->title());
    // The second fallback: a stored sort title may be empty, and so may the title used in its
    // place. Only then is one derived from the book.
    if (mTextTitleSort->text().isEmpty())
        mTextTitleSort->setText(book.titleForSort());
    mTextSource->setText(record->source());
    setBoxText(mComboGenre, record->category());
    setBoxText(mComboPublisher, record->publisher());
    const QString language = record->language();
    setBoxText(mComboLanguage, language.isEmpty() ? QString() : lists().longLanguageName(language));
    // The authors share one text, split by a bare semicolon: "Ann Lee" and "Bo Ray" show as "Ann
    // Lee;Bo Ray".
    setBoxText(mComboAuthors, record->authors().join(u';'));
    setBoxText(mComboCollection, record->ownerCollection());
    mCollectionIndex->setValue(double(record->indexInOwnerCollection()));
    mBookRating->setValue(record->rating());
    // An undated book shows an empty field; a year or a month shows as stored.
    const auto date = record->pubblicationDate();
    mTextPubDate->setText(date ? date->text() : QString());
    mTextEditorView1->setText(record->synopsis());
    setRows(mListKeywords, record->keywords());
    setRows(mListNotes, record->annotations());
    QStringList identifiers;
    // Each identifier becomes one row, name and value around a colon: the pair "isbn" and "123"
    // shows as "isbn:123".
    for (const Pair& pair : record->identifiers())
        identifiers.append(pair.left.toString() + u':' + pair.right.toString());
    setRows(mListIdentifiers, identifiers);
}

void BookFormView::pp_fillCombined()
{
    // Until the values are in (and where the books differ) the type and the
    // rating show nothing, so that saving writes neither.
    mBookRating->showNoValue();
    // This path fills at once, still inside p_bookChanged, so no generation check is needed.
    if (mSelection) {
        // Gathered from the library's rows before the form opened.
        pp_showCommon(BookFormCommon{mSelection->type, mSelection->rating, mSelection->keywords, mSelection->notes});
        return;
    }
    // Gathered on a worker: several books may be many.
    const QList<AppBookRef> books = mBooks;
    // Copied along with the list of books, since both members may have changed by the time the
    // worker is done. The outer function gathers the values; the one it returns touches the
    // controls.
    const quint64 generation = mGeneration;
    pp_work([this, books, generation]() -> std::function<void()> {
        auto common = std::make_shared<BookFormCommon>(BookFormCommon::of(books));
        return [this, common, generation] {
            if (generation == mGeneration)
                pp_showCommon(*common);
        };
    });
}

void BookFormView::pp_showCommon(const BookFormCommon& common)
{
    ++mFilling;
    // Type and rating are optional and absent where the books differ; the box then stays empty and
    // the rating keeps showing no value.
    if (common.type && !common.type->isEmpty())
        setBoxText(mComboType, shownType(*common.type));
    if (common.rating)
        mBookRating->setValue(*common.rating);
    setRows(mListKeywords, common.keywords);
    setRows(mListNotes, common.notes);
    --mFilling;
    const BookFormValues now = currentValues();
    // Only the four fields filled here get a new starting value. The worker may answer after the
    // user has typed elsewhere, and taking all the values again would make that typing look
    // unchanged and leave it out of the save.
    mShown.type = now.type;
    mShown.rating = now.rating;
    mShown.keywords = now.keywords;
    mShown.notes = now.notes;
}

void BookFormView::pp_arrows()
{
    const AppBookRef book = currentBook();
    // Also guards the calls below: with no collector this is false, and the "and" stops before the
    // pointer is used.
    const bool can = !isComboMode() && mDataCollector && book && book->existsInDB();
    mBtnGoPrevious->setEnabled(can && mDataCollector->canGoPreviousItem());
    mBtnGoNext->setEnabled(can && mDataCollector->canGoNextItem());
    mBtnGoPrevious->update();
    mBtnGoNext->update();
}

void BookFormView::p_reportInfo()
{
    const auto show = [this](const QList<DBResourceForImportRef>& items) {
        if (items.isEmpty())
            mReportViewer->defaultStatus();
        else if (items.size() == 1)
            mReportViewer->displayReport(items.first());
        else
            mReportViewer->displayReport(items);
    };
    // A stored book's files lie under its library's folder.
    const auto itemsOf = [](const QList<AppBookRef>& books, const FolderItem& library) {
        QList<DBResourceForImportRef> items;
        // Books for which no import item can be made are left out, so the report may count fewer
        // items than there are books.
        for (const AppBookRef& book : books)
            if (const DBResourceForImportRef item = ImportItemBooks::createWithAppBook(book, library))
                items.append(item);
        return items;
    };
    if (!hasLibrary()) {
        show(itemsOf(mBooks, FolderItem()));         // no library: no files of one to look at
        return;
    }
    // Counted apart from mGeneration: the report can be asked for again while the same books are
    // shown, and only the answer to the latest request is displayed.
    const quint64 report = ++mReportGeneration;
    if (mSelection) {
        // Only the formats of a selection are read (no book is made), and
        // their files looked at, on the reader.
        const QList<qint64> ids = mSelection->ids;
        pp_read([this, ids, report](AppDatabase* db) -> std::function<void()> {
            auto facts = std::make_shared<QList<BookCoreHTMLReports::ImportCandidate>>();
            if (db) {
                const FolderItem library = db->rootFolder();
                facts->reserve(ids.size());
                // The records a slice of books at a time, each slice's let
                // go once its facts are taken: all of a large selection's
                // at once held hundreds of MB for a few words each.
                const GrownPageCache cache(*db->connection().sqlite(), ids.size() > AppDatabase::kBooksPerRead);
                // mid() cuts the last slice short by itself: with 5 ids and a slice of 2, the
                // reads take 2, 2 and 1.
                for (qsizetype first = 0; first < ids.size(); first += AppDatabase::kBooksPerRead) {
                    const QList<qint64> slice = ids.mid(first, AppDatabase::kBooksPerRead);
                    const QHash<qint64, QList<DBResourceFormatRef>> formats = db->formatsOfBooks(slice);
                    // Walks the ids, not the hash, which has no order. The facts follow the
                    // selection, and a book without formats still gets an entry, with an empty
                    // list of files.
                    for (const qint64 id : slice) {
                        QList<FolderItem> files;
                        for (const DBResourceFormatRef& format : formats.value(id))
                            files.append(AppBook::fileForFormat(format, library));
                        const auto item = std::make_shared<DBResourceForImport>(QString());
                        item->setFilesList(files);
                        facts->append({item->formatsList(false), item->pagesCount()});
                    }
                }
            }
            return [this, facts, report] {
                if (report == mReportGeneration)
                    mReportViewer->displayCandidatesReport(QStringLiteral("Mixed"), *facts);
            };
        });
        return;
    }
    // The report's records list the books' files: made on the reader, the
    // stored books read afresh there (copying a thousand books here would
    // hold the event loop), a new book from a copy; shown when it answers.
    QList<qint64> ids;
    QList<AppBookRef> unstored;
    for (const AppBookRef& book : std::as_const(mBooks)) {
        if (!book)
            continue;
        // Stored books travel as ids and new ones as clones, so the reader doesn't work on the
        // objects the form is holding.
        if (book->existsInDB())
            ids.append(book->storedID());
        else if (auto copy = std::dynamic_pointer_cast<AppBook>(book->clone()))
            unstored.append(copy);
    }
    pp_read([this, ids, unstored, report, show, itemsOf](AppDatabase* db) -> std::function<void()> {
        QList<AppBookRef> books = unstored;
        // New books come first, then the stored ones. bookByID can answer null for a book no
        // longer there, hence the removal of nulls below.
        if (db && !ids.isEmpty())
            books += ids.size() == 1 ? QList<AppBookRef>{db->bookByID(ids.first())} : db->fullBooksByIDs(ids);
        books.removeAll(nullptr);
        auto items = std::make_shared<QList<DBResourceForImportRef>>(itemsOf(books, db ? db->rootFolder() : FolderItem()));
        return [this, items, report, show] {
            if (report == mReportGeneration)         // else a later report was asked for
                show(*items);
        };
    });
}

void BookFormView::pp_takeShown()
{
    mShown = currentValues();
}

// Serves both as the starting point kept in mShown and as the state at saving. Any conversion done
// here applies to both sides, so it can't by itself show up as an edit.
BookFormValues BookFormView::currentValues() const
{
    BookFormValues values;
    values.title = mTextTitle->text();
    values.sortTitle = mTextTitleSort->text();
    values.source = mTextSource->text();
    values.genre = mComboGenre->currentText();
    values.publisher = mComboPublisher->currentText();
    values.language = mComboLanguage->currentText();
    values.authors = mComboAuthors->currentText();
    values.collection = mComboCollection->currentText();
    values.type = mComboType->currentText();
    values.date = mTextPubDate->typedText();         // "1999", not the mask's "1999--"
    values.synopsis = mTextEditorView1->isEnabled() ? mTextEditorView1->text() : QString();
    values.collectionIndex = mCollectionIndex->value();
    // In the combined form a rating that shows no value is left unset, which differs from 0: unset
    // means the books keep their own ratings.
    if (mBookRating->showsValue())
        values.rating = mBookRating->value();
    else if (!isComboMode())
        values.rating = 0;                           // one book's rating erased: none
    values.keywords = rowsOf(mListKeywords);
    values.notes = rowsOf(mListNotes);
    values.identifiers = rowsOf(mListIdentifiers);
    return values;
}

// ---- Reads on the library's reader

void BookFormView::p_initLists()
{
    // Called at each change of book, yet the lists are read once per form. Without a library the
    // mark isn't set, so a later call can still read them.
    if (mListsInited || !hasLibrary())
        return;
    // Set before the read answers: a change of book in the meantime would otherwise start a second
    // read and add every row twice.
    mListsInited = true;
    struct Lists {
        QStringList authors, collections, genres, publishers, types;
    };
    pp_read([this](AppDatabase* db) -> std::function<void()> {
        auto read = std::make_shared<Lists>();
        if (db) {
            read->authors = LibraryContributors(*db).listOfAuthors(QString());
            read->collections = LibraryCollections(*db).listOfCollectionNames();
            read->genres = db->listOfGenres(QString());
            read->publishers = LibraryContributors(*db).listOfPublisher(QString());
            read->types = db->listOfBookTypes();
        }
        return [this, read] {
            ++mFilling;
            const std::pair<QComboBox*, QStringList> boxes[] = {{mComboAuthors, read->authors},
                                                                {mComboCollection, read->collections},
                                                                {mComboGenre, read->genres},
                                                                {mComboPublisher, read->publishers}};
            for (const auto& [box, rows] : boxes) {
                // Adding rows to an empty box selects the first one and puts its text in the
                // field. The text is kept and put back, so the book's own value, or what was typed
                // meanwhile, survives.
                const QString shown = box->currentText();
                box->addItems(rows);
                box->setEditText(shown);
            }
            const QString shownType = mComboType->currentText();
            for (const QString& type : read->types) {
                // Adds only types whose label is the type itself, apart from case; a type with a
                // different label is skipped. The search ignores case too, so "Thesis" isn't added
                // beside "thesis".
                if (!type.isEmpty() && lists().bookLabelForType(type).compare(type, Qt::CaseInsensitive) == 0
                    && mComboType->findText(type, Qt::MatchFixedString) < 0)
                    mComboType->addItem(type);
            }
            mComboType->setEditText(shownType);
            --mFilling;
        };
    });
}

void BookFormView::pp_readShowing(const AppBookRef& book)
{
    if (!hasLibrary())
        return;
    // What the reader needs is taken from the book here, so the work below carries plain values
    // and reads the stored book afresh by its id.
    const quint64 generation = mGeneration;
    const bool stored = book->existsInDB();
    const qint64 id = stored ? book->storedID() : 0;
    const bool needLanguage = book->book() && book->book()->language().isEmpty();
    // A new book's own cover: its bytes travel, decoded on the reader.
    const std::optional<QByteArray> ownCover = book->book() ? book->book()->cover() : std::nullopt;
    pp_read([this, generation, stored, id, needLanguage, ownCover](AppDatabase* db) -> std::function<void()> {
        auto answer = std::make_shared<Answer>();
        if (db && stored) {
            if (const AppBookRef fresh = db->bookByID(id)) {
                answer->cover = AppBookFiles().bookCoverOpen(fresh);
                answer->collections = LibraryCollections(*db).listOfCollectionsForBook(fresh, BookDetail::Basic).size();
            }
        }
        // The record's own cover is the fallback, for a new book as well as for a stored one whose
        // cover file gave nothing.
        if (answer->cover.isNull() && ownCover)
            answer->cover = ZNTCoreLib::zntPictureFromBytes(*ownCover);
        answer->coverRead = true;
        if (needLanguage)
            answer->defaultLanguage = AppSearchTerms::bookDefaultLanguage(db);
        return [this, generation, answer] {
            if (generation != mGeneration)
                return;                              // other books are shown now
            ++mFilling;
            // Kept even if the user has already changed the picture: at saving, p_doUpdate looks
            // at it to tell whether an emptied well has a cover to drop.
            mShownCover = answer->cover;
            if (!mCoverChanged)                      // a found cover stays
                mBookCover->setImage(answer->cover);
            // -1, for a new book or one not found, leaves the button alone; 0 hides it.
            if (answer->collections >= 0) {
                mBtnReveal->setVisible(answer->collections > 0);
                // Lines up the right edges of button and box: a box at x 100, 200 wide, puts a
                // button 24 wide at 276.
                if (answer->collections > 0)
                    mBtnReveal->move(mComboCollection->x() + mComboCollection->width() - mBtnReveal->width(),
                                     mBtnReveal->y());
            }
            // The read takes time and the user may have typed a language by now; the default is
            // filled in only if the box still holds what was first shown.
            const bool languageUntouched = mComboLanguage->currentText() == mShown.language;
            if (!answer->defaultLanguage.isEmpty() && languageUntouched) {
                const QString name = lists().longLanguageName(answer->defaultLanguage);
                setBoxText(mComboLanguage, name);
                mShown.language = name;              // shown, not written unless changed
            }
            --mFilling;
        };
    });
}
