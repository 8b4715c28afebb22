// BookFormView: the options menu, the notifications of its editors, the
// three lists and the popovers.
#include "ui/forms/BookFormView.h"
#include "ui/forms/BookFormViewSupport.h"

#include "base/AppLocalizedLists.h"
#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryFormats.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "services/AppBookFiles.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/forms/BookCollectionEditView.h"
#include "ui/forms/BookReviewsEditorView.h"
#include "ui/forms/CitationDataFormView.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/IdentifierEditView.h"
#include "ui/forms/KeywordEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/MenuItem.h"
#include "ui/shared/UrlOpener.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

namespace {

using bookform::lists;

// Marks the Remove from Book(s) entries. Each carries a Pair of this tag and the format type,
// which optionsAction unpacks to call pp_removeFormats.
constexpr QLatin1String kRemoveFormatTag{"removeformat"};

// Compares without regard to case, because senders and receivers spell names differently: the menu
// stores "editReview" while optionsAction asks for "editreview".
bool isName(const QString& name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}



} // namespace

// ---- The options menu

void BookFormView::p_initOptionsMenu()
{
    // With no current book the button is hidden and the old menu is left as it was, so
    // optionsAction checks for a book again.
    mZNTButtonOptions->setVisible(currentBook() != nullptr);
    if (!currentBook())
        return;
    auto* menu = new QMenu(this);
    // Turns a shared menu item into an action of this menu. The item's tag becomes the action's
    // data, which is all that optionsAction goes by.
    const auto add = [menu](const MenuItemRef& item) {
        if (item->isSeparator())
            menu->addSeparator();
        else
            menu->addAction(item->plainText())->setData(item->tag);
    };
    // These entries act on one book, so they are left out in combo mode. The format entries
    // further down are offered in both modes.
    if (!isComboMode()) {
        const AppBookRef book = currentBook();
        add(MenuItem::create(localizedText("Use Default Cover"), QStringLiteral("defaultcover")));
        // The tag is a Pair of kind and flag; optionsAction passes the flag on to p_webSearch.
        add(AppMenuResources::menuSearchWebForCover(Pair(QStringLiteral("webcover"), true).toVariant()));
        menu->addSeparator();
        add(AppMenuResources::menuSearchWebForMetadata(Pair(QStringLiteral("webmeta"), true).toVariant()));
        add(AppMenuResources::menuSearchWeb(QVariant()));
        add(AppMenuResources::menuSearchWikipedia(QVariant()));
        menu->addSeparator();
        if (AppBook::isBookSuitableForCitationData(book)) {
            add(MenuItem::create(localizedText("Edit Metadata For Citation"), QStringLiteral("citationdata_edit")));
            menu->addSeparator();
        }
        add(AppMenuResources::menuReviewAdd(QVariant()));
        // Added directly instead of through add, because the action itself is needed below to
        // switch it on and off.
        QAction* edit = menu->addAction(AppMenuResources::menuReviewEdit(QVariant())->plainText());
        edit->setData(QStringLiteral("editReview"));
        // Reviews come and go while the form is open: checked each time the menu shows.
        const auto editable = [this] {
            const AppBookRef shown = currentBook();
            return shown && !isComboMode() && shown->existsInDB() && !shown->availableReviews().isEmpty();
        };
        // Set once now and again at each showing. With the action as context object, the
        // connection ends when the action is deleted along with its menu.
        edit->setEnabled(editable());
        connect(menu, &QMenu::aboutToShow, edit, [edit, editable] { edit->setEnabled(editable()); });
        menu->addSeparator();
    }
    // The formats of every book: Show On Disk, and the removal of one type.
    // Only the records are looked at here: their files are found on the
    // reader when Show On Disk is chosen.
    mFormatTypes.clear();
    // Both members are rebuilt together: the types keep the order in which they were first met,
    // and the counts are read again by pp_removeFormats as its check and for its question.
    mFormatCounts.clear();
    bool anyFormat = false;
    if (mSelection) {
        // Counted from the library's rows with the selection.
        for (const auto& [type, count] : mSelection->formats) {
            mFormatTypes.append(type);
            mFormatCounts.insert(type, int(count));
            anyFormat = true;
        }
    }
    // A selection was already counted above, so an empty list stands in for mBooks here; otherwise
    // books could be counted twice.
    for (const AppBookRef& book : mSelection ? QList<AppBookRef>() : mBooks) {
        for (const DBResourceFormatRef& format : book->availableFormats()) {
            if (!format)
                continue;
            const QString type = format->format();
            // Records with this format are neither counted nor offered for removal, and
            // pp_showOnDisk passes over them too.
            if (type == QLatin1String("???"))
                continue;
            if (!mFormatTypes.contains(type))
                mFormatTypes.append(type);
            // A missing type starts at zero. Two books with epub, one of them also with pdf, give
            // the types epub and pdf with the counts 2 and 1.
            ++mFormatCounts[type];
            anyFormat = true;
        }
    }
    if (anyFormat) {
        add(AppMenuResources::menuShowOnDisk(QStringLiteral("showondisk")));
        if (!mFormatTypes.isEmpty()) {
            menu->addSeparator();
            QMenu* removal = menu->addMenu(localizedText("Remove from Book(s) Formats of type"));
            for (const QString& type : std::as_const(mFormatTypes)) {
                // The label is upper case with the count, such as EPUB(2), while the data keeps
                // the type as it is spelled in the records, since that spelling is the key into
                // mFormatCounts.
                QAction* entry = removal->addAction(type.toUpper() + u'(' + QString::number(mFormatCounts.value(type)) + u')');
                entry->setData(QVariant::fromValue(Pair(QString(kRemoveFormatTag), type)));
                entry->setIcon(QIcon(QPixmap::fromImage(AppBook::iconForFormat(type))));
            }
        }
    }
    // The button hands the chosen entry to optionsAction (its action handler).
    if (mOptionsMenu)
        mOptionsMenu->deleteLater();
    // The previous menu is only scheduled for deletion, so it lives until control is back in the
    // event loop. That lets this method run even while an action of the old menu is being handled.
    mOptionsMenu = menu;
    mZNTButtonOptions->setMenu(menu);
}

void BookFormView::optionsAction(QAction* item)
{
    if (!item || !currentBook())
        return;
    const QVariant tag = item->data();
    // Tags come in two shapes: a Pair where the command needs an argument, and plain text
    // otherwise. Pairs are dealt with completely here and never reach the text comparisons below.
    if (Pair::isPair(tag)) {
        const Pair pair = tag.value<Pair>();
        const QString kind = pair.left.toString();
        if (kind == kRemoveFormatTag)
            pp_removeFormats(pair.right.toString());
        else if (kind == QLatin1String("webcover") || kind == QLatin1String("webmeta"))
            p_webSearch(kind == QLatin1String("webcover") ? 1 : 2, pair.right.toBool());
        return;
    }
    const QString command = tag.toString();
    if (command == QLatin1String("searchweb") || command == QLatin1String("searchwikipedia")) {
        // The tag is handed on unchanged, since it alone tells the two searches apart.
        p_searchOnWeb(tag);
    } else if (command == QLatin1String("showondisk")) {
        pp_showOnDisk();
    } else if (command == QLatin1String("defaultcover")) {
        if (!isComboMode())
            pp_setCover(AppBook::bookCoverDefault(currentBook().get()));
    } else if (isName(command, "citationdata_edit")) {
        pp_editCitation();
    } else if (isName(command, "addreview")) {
        p_reviewEdit(true);
    } else if (isName(command, "editreview")) {
        // The review editor is asked for by notification instead of being opened here.
        // handleNotification answers this name with p_reviewEdit(false). Without a shell or a
        // notification centre nothing happens.
        AppShell* shell = AppShell::instance();
        if (auto* centre = shell ? shell->notificationCenter() : nullptr)
            centre->notify(QStringLiteral("showrevieweditor"), QVariant::fromValue<QObject*>(this),
                           objectVariant(currentBook()));
    }
}

void BookFormView::pp_setCover(const QImage& picture)
{
    // A null picture leaves both the shown cover and the changed flag alone. The default cover
    // entry and the "changedcover" notification both come through here, so the flag is set in one
    // place.
    if (picture.isNull())
        return;
    mBookCover->setImage(picture);
    mCoverChanged = true;
}

void BookFormView::pp_showOnDisk()
{
    // Copies of the format records travel to the reader, which looks for
    // their files; the reveal follows its answer.
    QList<DBResourceFormatRef> formats;
    // The list is built before the read starts, so the reader never walks the form's own books.
    // With a selection it stays empty at this point.
    for (const AppBookRef& book : mSelection ? QList<AppBookRef>() : mBooks)
        for (const DBResourceFormatRef& format : book->availableFormats())
            if (format && format->format() != QLatin1String("???"))
                if (auto copy = std::dynamic_pointer_cast<DBResourceFormat>(format->clone()))
                    formats.append(copy);
    // An empty list ends the matter only without a selection, because a selection's records are
    // still to be read.
    if ((formats.isEmpty() && !mSelection) || !hasLibrary())
        return;
    // Fetched before the read and captured by value, so that the reader's function does not have
    // to ask the form for it.
    const FolderItem library = dataSource() ? dataSource()->rootFolder() : FolderItem();
    // A selection's format records are read on the reader.
    const QList<qint64> selected = mSelection ? mSelection->ids : QList<qint64>();
    // Works in two steps: the outer function gets the database, which may be null, and collects
    // the files; the function it returns then touches the form's side. It is mutable because it
    // appends to its own copy of formats.
    pp_read([this, formats, library, selected](AppDatabase* db) mutable -> std::function<void()> {
        if (db && !selected.isEmpty()) {
            const QHash<qint64, QList<DBResourceFormatRef>> read = db->formatsOfBooks(selected);
            for (const qint64 id : selected)
                for (const DBResourceFormatRef& format : read.value(id))
                    if (format && format->format() != QLatin1String("???"))
                        formats.append(format);
        }
        QList<FolderItem> files;
        QStringList paths;
        for (const DBResourceFormatRef& format : formats) {
            // Records without a file are dropped, and so are repeated paths: two records that lead
            // to the same file reveal it once.
            const FolderItem file = AppBook::fileForFormat(format, library);
            if (file.isNull() || paths.contains(file.path()))
                continue;
            paths.append(file.path());
            files.append(file);
        }
        return [this, files] {
            if (files.isEmpty())
                return;
            // When the hook is set, it receives the files and no file manager is opened.
            if (testOnlyReveal)
                testOnlyReveal(files);
            else
                UrlOpener::revealFiles(files);
        };
    });
}

void BookFormView::pp_removeFormats(const QString& type)
{
    // The count comes from the last p_initOptionsMenu. A type that the menu did not list gives 0
    // and ends here, before any question is asked.
    const int count = mFormatCounts.value(type);
    if (count <= 0 || !hasLibrary())
        return;
    const QString question = localizedText("Remove the %1 files (%2) of the book(s) from the library?")
                                 .arg(type.toUpper())
                                 .arg(count);
    // Stays false unless somebody agrees. With neither the hook nor a dialog service, nothing is
    // removed.
    bool yes = false;
    if (testOnlyConfirm) {
        yes = testOnlyConfirm(question);
    } else if (auto dialogs = DialogService::installed()) {
        DialogService::Alert alert;
        alert.icon = DialogService::AlertIcon::Caution;
        alert.message = question;
        yes = dialogs->confirm(alert);
    }
    if (!yes)
        return;
    // A selection's books are looked at on the writer, which keeps those that have the type.
    QList<qint64> ids = mSelection ? mSelection->ids : QList<qint64>();
    // Without a selection, only stored books that have the type are taken, because the writer
    // loads them again by their stored ids.
    for (const AppBookRef& book : mSelection ? QList<AppBookRef>() : mBooks)
        if (book->existsInDB() && book->hasFormat(type))
            ids.append(book->storedID());
    if (ids.isEmpty())
        return;
    // Carries the changed books from the writer's function to the one that follows it. It is
    // filled just before success is returned, so after a failure it is still empty.
    auto removedFrom = std::make_shared<QList<AppBookRef>>();
    pp_write(
        [ids, type, removedFrom](AppDatabase& db) {
            // The books are loaded afresh, so the formats are taken out of these objects and not
            // out of the ones the form is showing. The form takes them over once the write has
            // succeeded.
            QList<AppBookRef> books;
            for (const AppBookRef& book : db.fullBooksByIDs(ids))
                if (book)
                    books.append(book);
            // The rows first, in one transaction; the files only once they are gone.
            QList<DBResourceFormatRef> formats;
            QList<AppBookRef> touched;
            for (const AppBookRef& book : books) {
                bool has = false;
                for (const DBResourceFormatRef& format : book->availableFormats()) {
                    if (format && format->format().compare(type, Qt::CaseInsensitive) == 0) {
                        formats.append(format);
                        has = true;
                    }
                }
                if (has)
                    touched.append(book);                // once: a selection may hold the library
            }
            // If no book has the type any more, the write reports false and the form is left as it
            // is.
            if (formats.isEmpty())
                return false;
            // The rows go first, then each touched book is updated. A false at either point makes
            // ok false, and then no file is moved.
            const bool ok = AppLibraryWriter::inOneTransaction(db, [&] {
                if (!LibraryFormats(db).removeBookFormats(formats))
                    return false;
                // A book that lost its main format takes another as main.
                for (const AppBookRef& book : touched) {
                    QList<DBResourceFormatRef> removed;
                    // Repeats until removeFormat returns null, so a book with two records of the
                    // type loses both.
                    while (const DBResourceFormatRef gone = book->removeFormat(type, false))
                        removed.append(gone);
                    // A false from updateBookFormats is accepted when the book has no formats
                    // left, as there is then no other one to make the main format. With formats
                    // remaining it fails the whole transaction.
                    if (!db.updateBookFormats(book) && !book->availableFormats().isEmpty())
                        return false;
                }
                return true;
            });
            if (!ok)
                return false;
            const FolderItem library = db.rootFolder();
            for (const DBResourceFormatRef& format : formats) {
                const FolderItem file = AppBook::fileForFormat(format, library);
                // Files go to the trash instead of being deleted. A file that the ownership check
                // turns down stays where it is, and only its record is gone.
                if (!file.isNull() && AppBookFiles::isFolderitemOwnedByAnAppLibrary(file))
                    QFile::moveToTrash(file.path());
            }
            *removedFrom = touched;
            return true;
        },
        [this, removedFrom, type](bool ok) {
            if (!ok)
                return;
            // The shown books lose the same formats.
            if (mSelection && !removedFrom->isEmpty()) {
                // The summary is replaced by a changed copy instead of being edited, so any other
                // holder of the old one still sees its formats unchanged.
                auto summary = std::make_shared<BookSelectionSummary>(*mSelection);
                summary->formats.removeIf([&](const std::pair<QString, qint64>& entry) {
                    return entry.first.compare(type, Qt::CaseInsensitive) == 0;
                });
                mSelection = std::move(summary);
            }
            // The writer's books are different objects from the shown ones, so they are matched by
            // stored id. The data source adopts the new object before it takes its place in
            // mBooks.
            for (const AppBookRef& changed : std::as_const(*removedFrom))
                for (int i = 0; i < mBooks.size(); ++i)
                    if (mBooks[i]->storedID() == changed->storedID()) {
                        dataSource()->adoptBooks({changed});
                        mBooks[i] = changed;
                    }
            // The menu has to be rebuilt after mSelection and mBooks are up to date, because its
            // types and counts come from them.
            p_initOptionsMenu();
            p_reportInfo();
        });
}

// ---- The lists

void BookFormView::pp_listSelectionChanged(ZNTCoreList* list)
{
    // Finds the buttons that belong to the list. Any other list gives null and is ignored.
    SegmentedControl* buttons = list == mListIdentifiers ? mBtnIdentifiers
                              : list == mListKeywords    ? mBtnKeywords
                              : list == mListNotes       ? mBtnNotes
                                                         : nullptr;
    if (buttons)
        buttons->setSegmentEnabled(1, list->selectedCount() > 0);
}

void BookFormView::pp_removeSelection(ZNTCoreList* list)
{
    // Runs from the last row up, because removing a row shifts those below it. With rows 1 and 2
    // selected, going downwards would remove row 1, move the other one into its place and then
    // step past it.
    for (int row = list->rows()->rowCount() - 1; row >= 0; --row)
        if (list->isSelected(row))
            list->rows()->removeRows(row, 1);
    pp_listSelectionChanged(list);
}

void BookFormView::pp_editRow(ZNTCoreList* list)
{
    // A negative index means that no row is active. Identifiers are not edited in place.
    const qint64 row = list->activeItemIndex();
    if (row < 0 || list == mListIdentifiers)
        return;
    // The column must be editable before edit is called, since the view opens no editor on an item
    // that is not.
    list->rows()->setColumnType(0, ZNTCoreListModel::ColumnType::editable);
    list->edit(list->model()->index(int(row), 0));
}

void BookFormView::pp_appendUnlisted(ZNTCoreList* list, const QString& text)
{
    // The row already there wins, with its spelling: if "History" is listed, adding "history"
    // changes nothing.
    for (int row = 0; row < list->rows()->rowCount(); ++row)
        if (list->rows()->cell(row, 0).compare(text, Qt::CaseInsensitive) == 0)
            return;
    list->rows()->addRow({text});
}

void BookFormView::pp_cleanupOptionalViews()
{
    // The methods that open an editor call this first, so that what an earlier one left behind is
    // cleared before the next appears.
    optionalViews()->cleanup();
}

void BookFormView::p_addNote()
{
    // The editor starts empty. Its text comes back to handleNotification as "notechanged", which
    // adds the row.
    pp_cleanupOptionalViews();
    optionalViews()->showInPopover(new NoteEditView(QString()), mListNotes, FormOptionalViews::Anchor::List);
}

void BookFormView::p_addIdentifier()
{
    pp_cleanupOptionalViews();
    // The result returns as "bookidchanged" and reaches the list through
    // pp_handleIdentifiersChanged.
    optionalViews()->showInPopover(new IdentifierEditView(QString()), mListIdentifiers, FormOptionalViews::Anchor::List);
}

void BookFormView::p_addKeyword()
{
    pp_cleanupOptionalViews();
    // Taken from the form and not from the book, so keywords that are not saved yet are offered as
    // well.
    const QStringList formRows = currentValues().keywords;
    if (!hasLibrary()) {
        optionalViews()->showInPopover(new KeywordEditView(formRows), mListKeywords, FormOptionalViews::Anchor::List);
        return;
    }
    // The library's keywords come from a reader; the editor opens with them.
    const quint64 generation = mGeneration;
    // The generation is noted before the read and compared afterwards. If it has moved on
    // meanwhile, the answer belongs to an earlier state of the form and no popover opens. A null
    // database still opens the editor, with the form's own keywords.
    pp_read([this, generation, formRows](AppDatabase* db) -> std::function<void()> {
        const QStringList library = db ? LibraryAnnotations(*db).listOfKeywords() : QStringList();
        return [this, generation, formRows, library] {
            if (generation != mGeneration)
                return;
            QStringList offered;
            // The library comes first, so its spelling is kept: "History" from the library with
            // "history" and "Rome" from the form offers "History" and "Rome".
            for (const QString& keyword : library + formRows)
                if (!offered.contains(keyword, Qt::CaseInsensitive))
                    offered.append(keyword);
            optionalViews()->showInPopover(new KeywordEditView(offered), mListKeywords, FormOptionalViews::Anchor::List);
        };
    });
}

void BookFormView::p_reviewEdit(bool addNew)
{
    pp_cleanupOptionalViews();
    const AppBookRef book = currentBook();
    if (!book || isComboMode())
        return;
    if (addNew) {
        // The editor gets a new, empty review. The book receives it only when "reviewchanged"
        // arrives.
        optionalViews()->showInPopover(new ReviewEditView(std::make_shared<DBReviews>()), mZNTButtonOptions,
                              FormOptionalViews::Anchor::IconButton);
        return;
    }
    auto* panel = new BookReviewsEditorView(this);
    // Centres the panel over the form: in a form 800 wide, a panel 300 wide starts at 400 - 150 =
    // 250.
    panel->move(int(width() / 2.0 - panel->width() / 2.0), int(height() / 2.0 - panel->height() / 2.0));
    panel->show();
    panel->raise();
    panel->setProperty("source", objectVariant(book));
}

void BookFormView::pp_editCitation()
{
    pp_cleanupOptionalViews();
    const AppBookRef book = currentBook();
    // The inner record is checked too, because it is dereferenced just below.
    if (!book || isComboMode() || !book->book())
        return;
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    optionalViews()->showInPopover(new CitationDataFormView(record->citationData(), FieldEditing::isConferenceType(record->type())),
                          mZNTButtonOptions, FormOptionalViews::Anchor::IconButton);
}

void BookFormView::p_editCollections()
{
    pp_cleanupOptionalViews();
    const AppBookRef book = currentBook();
    if (!book || isComboMode())
        return;
    auto* editor = new BookCollectionEditView;
    optionalViews()->showInPopup(editor, mComboCollection, FormOptionalViews::kCollectionsPopupSize);
    // The book is given to the editor once the popup is up. Changes come back as
    // "changedBookCollections".
    editor->setBook(book);
}

void BookFormView::BtnUpdateTitleForSort_Action()
{
    QString code;
    // The language in the form decides, even if it is not saved yet. The record's language is used
    // only when that field is empty, not when the typed name yields no code.
    const QString language = mComboLanguage->currentText().trimmed();
    if (!language.isEmpty())
        code = lists().abbreviatedLanguageName(language);
    else if (const AppBookRef book = currentBook(); book && book->book())
        code = book->book()->language();
    const QString title = mTextTitle->text().trimmed();
    // Without a title or a language code the sort title keeps its present text.
    if (title.isEmpty() || code.isEmpty())
        return;
    mTextTitleSort->setText(AppBook::adjustTitleForSort(title, code));
}

// ---- Notifications

bool BookFormView::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    const AppBookRef book = currentBook();
    // Tells whether the data is a Pair whose left side is the shown book. It compares the object
    // itself, not the stored id. The check for a null book comes first, as a left side holding no
    // book could otherwise equal it.
    const auto pairNamesBook = [&] {
        if (!book || !Pair::isPair(data))
            return false;
        return variantObject<AppBook>(data.value<Pair>().left) == book;
    };
    // The result tells whether the notification is used up here: true for handled, false to let it
    // go on to others.
    if (isName(name, "showrevieweditor")) {
        if (!isComboMode())
            p_reviewEdit(false);
        return true;
    }
    if (isName(name, "changedBookCollections")) {
        if (!pairNamesBook())
            return false;
        const QVariant right = data.value<Pair>().right;
        if (right.metaType() != QMetaType::fromType<QVariantList>())
            return true;
        const QVariantList collections = right.toList();
        // If the shown collection is still in the list, only its index is refreshed. With "Dune"
        // shown and the list holding "Saga" at 2 and "dune" at 1, the index becomes 1 and the name
        // stays.
        const QString shown = mComboCollection->currentText();
        for (const QVariant& entry : collections) {
            const auto collection = variantObject<AppBookCollection>(entry);
            if (collection && collection->collection()
                && collection->collection()->title().compare(shown, Qt::CaseInsensitive) == 0) {
                mCollectionIndex->setValue(double(collection->indexOfAssociatedBook()));
                return true;
            }
        }
        // The shown collection is no longer among them: the first one takes its place, or, if none
        // is left, the name is emptied and the index set to -1.
        if (collections.isEmpty()) {
            mComboCollection->setEditText(QString());
            mCollectionIndex->setValue(-1);
        } else if (const auto first = variantObject<AppBookCollection>(collections.first())) {
            mComboCollection->setEditText(first->collection() ? first->collection()->title() : QString());
            mCollectionIndex->setValue(double(first->indexOfAssociatedBook()));
        }
        mBtnReveal->setVisible(!collections.isEmpty());
        return true;
    }
    if (isName(name, "changedcover") || isName(name, "changedBooks")) {
        if (!pairNamesBook())
            return false;
        if (isName(name, "changedBooks")) {
            pp_refillWithFoundData();
            return true;
        }
        const QVariant right = data.value<Pair>().right;
        // Anything other than an image is ignored, yet the notification still counts as handled
        // because it named this book.
        if (right.metaType() == QMetaType::fromType<QImage>())
            pp_setCover(right.value<QImage>());
        return true;
    }
    if (isName(name, "bookidchanged")) {
        pp_handleIdentifiersChanged(data);
        return false;                                // others may want it too
    }
    // The names below bring only a value and do not say which book it is for. The sender therefore
    // has to be one of this form's own editors, or an editor opened elsewhere would change this
    // book.
    if (!optionalViews()->isOwnEditor(sender))
        return false;
    if (isName(name, "bookcitationchanged")) {
        // Kept in the record, so that the form opens with it again, and
        // stored with the next save.
        if (book && book->book() && !isComboMode()) {
            book->book()->setCitationData(data.toString());
            mCitationData = data.toString();
        }
    } else if (isName(name, "reviewchanged")) {
        const auto review = variantObject<DBReviews>(data);
        // Only a review that does not exist yet is added; for one that does, nothing is done here.
        if (book && review && !review->exists())
            book->addReview(review);
    } else if (isName(name, "keywordchanged")) {
        // Keywords may arrive as a variant list, a string list or a single text. The last becomes
        // a list of one, so that the loop below serves all three.
        const QStringList keywords = data.metaType() == QMetaType::fromType<QVariantList>()
                                         ? data.toStringList()
                                         : data.metaType() == QMetaType::fromType<QStringList>()
                                               ? data.toStringList()
                                               : QStringList{data.toString()};
        for (const QString& keyword : keywords)
            pp_appendUnlisted(mListKeywords, keyword);
    } else if (isName(name, "notechanged")) {
        pp_appendUnlisted(mListNotes, data.toString());
    }
    return true;
}

void BookFormView::pp_handleIdentifiersChanged(const QVariant& data)
{
    const AppBookRef book = currentBook();
    if (!book)
        return;
    // Plain text is a single identifier, already in the form in which the list shows it.
    if (!Pair::isPair(data)) {
        pp_appendUnlisted(mListIdentifiers, data.toString());
        return;
    }
    const Pair pair = data.value<Pair>();
    // A Pair names its book, so identifiers meant for another book are dropped, as is a right side
    // that is not a list.
    if (variantObject<AppBook>(pair.left) != book || pair.right.metaType() != QMetaType::fromType<QVariantList>())
        return;
    for (const QVariant& entry : pair.right.toList()) {
        if (!Pair::isPair(entry))
            continue;
        const Pair identifier = entry.value<Pair>();
        // Each entry is a Pair of kind and value, joined with a colon: "isbn" and "123" become the
        // row "isbn:123". Rows already listed are not repeated.
        pp_appendUnlisted(mListIdentifiers, identifier.left.toString() + u':' + identifier.right.toString());
    }
}
