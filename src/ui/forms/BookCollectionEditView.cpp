/*
 * Lists copies of a book's collection memberships for editing and writes the whole set back on
 * commit. setBook starts a read on the library's reader, and the answer returns to the
 * application's thread, where it is dropped if mGeneration has moved on. The row tags hold the
 * values: an edited cell is stored in its tag, then pp_showRow rewrites both cells from it.
 * onCommit gives the writer fresh copies, and p_committed brings the results back into the tags
 * before it posts the change. mLoading and mCommitting together decide, in pp_setBusy, which
 * controls are on.
 */
#include "ui/forms/BookCollectionEditView.h"

#include "core/ErrorReport.h"
#include "core/Pair.h"
#include "core/SystemBridges.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryCollections.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/forms/AddRemoveControl.h"
#include "ui/shared/GuardedCall.h"

#include <QLocale>
#include <cmath>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

const PopoverFieldEditor::Frame BookCollectionEditView::kFrame{QSize(452, 200), 388, 417, 2, true};

namespace {

// The rows' store: the title of a stored collection cannot be edited here.
class MembershipRows final : public ZNTCoreListModel {
public:
    using ZNTCoreListModel::ZNTCoreListModel;
    // Only column 0 of a stored collection loses its editable flag; the number in the same row can
    // still be changed, and a new collection keeps both cells editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = ZNTCoreListModel::flags(index);
        if (index.column() == 0) {
            const auto collection = variantObject<AppBookCollection>(rowTag(index.row()));
            if (collection && collection->existsInDB())
                flags &= ~Qt::ItemIsEditable;
        }
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return int(Qt::AlignCenter);
        return ZNTCoreListModel::data(index, role);
    }
};

// A collection for the editor or a worker: the record's stored values (id
// included) and the book's number, no owner library.
AppBookCollectionRef membershipCopy(const AppBookCollectionRef& collection)
{
    // The data is cloned so that edits to the copy do not reach the source record. A collection
    // without a record gets an empty one, so a copy has a record to write to.
    const DBCollectionRef record = collection->collection();
    auto copy = std::make_shared<AppBookCollection>(
        std::make_shared<DBCollection>(record ? record->data().clone() : Dictionary::create()));
    // The book's number is not part of the cloned record data, so it is carried over separately.
    copy->setIndexOfAssociatedBook(collection->indexOfAssociatedBook());
    return copy;
}

QList<AppBookCollectionRef> membershipCopies(const QList<AppBookCollectionRef>& collections)
{
    QList<AppBookCollectionRef> copies;
    for (const AppBookCollectionRef& collection : collections)
        copies.append(membershipCopy(collection));
    return copies;
}

bool isPrintable(const QString& text)
{
    // QChar::isPrint is false for half of a surrogate pair, so surrogates are let in explicitly;
    // otherwise a character outside the basic plane would count as unprintable. Keys that give no
    // text, such as the arrows, fail on the empty test.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

// Null stands for no book, an invalid or unstored one, or an owner that is not an AppDatabase.
// Callers take it as nothing to read or store.
std::shared_ptr<AppDatabase> libraryOf(const AppBookRef& book)
{
    if (!book || !book->isValid() || !book->existsInDB())
        return nullptr;
    return std::dynamic_pointer_cast<AppDatabase>(book->resource()->owner());
}

} // namespace

// Rebuilds what the person typed, looks it up and shows the match with the added part selected.
// With "Dune" among the titles, "d" shows "Dune" with "une" selected and mTyped is "d"; "u" then
// makes mTyped "du" and leaves "ne" selected.
void CompletingTitleField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The end of the edit (the list's delegate sees it first); it goes no further.
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    const QString key = event->text();
    // Keys held with Control, Alt or Meta count as commands and go to QLineEdit without
    // completion.
    const bool printable = isPrintable(key) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!printable || !complete) {
        QLineEdit::keyPressEvent(event);
        // Backspace on "Dune" with "une" selected leaves "D", which becomes mTyped, and no
        // completion follows, so the rest does not spring back. While a selection remains, mTyped
        // keeps its earlier value.
        mTyped = hasSelectedText() ? mTyped : text();
        return;
    }
    // selectionStart is -1 without a selection, so the sums below count only together with
    // hasSelectedText.
    const QString shown = text();
    const int selectionEnd = selectionStart() + int(selectedText().size());
    // A completion shown: the typed part, then the rest selected to the end.
    const bool completionShown = hasSelectedText() && selectionEnd == shown.size() && selectionStart() == mTyped.size()
        && shown.left(mTyped.size()).compare(mTyped, Qt::CaseInsensitive) == 0;
    // The new typed text is known in three cases: a shown completion is being continued, the
    // cursor stands at the end, or the whole text is selected and gets replaced. The completion
    // case comes first because its typed part is shorter than the text shown.
    QString typed;
    if (completionShown)
        typed = mTyped + key;
    else if (!hasSelectedText() && cursorPosition() == shown.size())
        typed = shown + key;
    else if (hasSelectedText() && selectionStart() == 0 && selectionEnd == shown.size())
        typed = key;
    else {
        QLineEdit::keyPressEvent(event);             // typed inside the text: no completion
        mTyped = text();
        return;
    }
    mTyped = typed;
    const QString completion = complete(typed);
    // Letter case is ignored here, so a title typed out in full as "dune" stays in the person's
    // own letters instead of turning into "Dune".
    if (completion.compare(typed, Qt::CaseInsensitive) != 0) {
        setText(completion);
        // For "du" and "Dune" this selects 2 characters from position 2; the next key is tested
        // against this very selection.
        setSelection(int(typed.size()), int(completion.size() - typed.size()));
    } else {
        setText(typed);
    }
    event->accept();
}

BookCollectionEditView::BookCollectionEditView(QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
{
    using L = ZNTControlLocks;
    setObjectName(QStringLiteral("BookCollectionEditView"));
    mBookLanguage = ZNTCoreLib::OSSystemLanguage();

    mListCollections = new ZNTCoreList(this);
    mListCollections->setObjectName(QStringLiteral("ListCollections"));
    auto* rows = new MembershipRows(mListCollections);
    // The title lock lives in MembershipRows::flags, so this model has to be the list's row model
    // for stored titles to stay read-only.
    mListCollections->setRowModel(rows);
    rows->setColumnCount(2);
    rows->setHeadings({localized(QStringLiteral("Collections")), QStringLiteral("Nr.")});
    rows->setColumnType(0, ZNTCoreListModel::ColumnType::editable);
    rows->setColumnType(1, ZNTCoreListModel::ColumnType::editable);
    mListCollections->setSelectionType(ZNTCoreList::SelectionType::multiple);
    mListCollections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListCollections->setDragEnabled(false);
    QFont cells = mListCollections->font();
    cells.setPointSize(11);
    mListCollections->setFont(cells);
    mListCollections->header()->setSectionsMovable(false);
    mListCollections->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    mListCollections->header()->setStretchLastSection(true);
    // 452 * 8 / 10 is 361 in whole numbers; the stretched last section takes the remaining width.
    mListCollections->header()->resizeSection(0, 452 * 8 / 10);
    place(mListCollections, QRect(0, 37, 452, 163), L::left | L::top | L::right | L::bottom);
    // Makes the editor for a cell by its column. The title field reads mListOfCollections at each
    // lookup, so titles that arrive after the field was made count too.
    mListCollections->cellEditorMaker = [this](QWidget* parent, qint64, qint64 column) -> QWidget* {
        if (column == 0) {
            auto* field = new CompletingTitleField(parent);
            field->complete = [this](const QString& typed) { return closestCollectionName(typed, mListOfCollections); };
            return field;
        }
        // The pattern lets "-" stand on the way to "-1" and also accepts an empty text, "2.5" and
        // ".5", but not "-2". A lone "-" is settled in pp_cellEdited, where it becomes -1.
        auto* field = new CompletingTitleField(parent); // without complete: a plain field
        // A number from -1 up, a fraction allowed (a book between two) (rule 3).
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-1?|[0-9]{0,9}(\\.[0-9]{0,6})?")), field));
        field->setAlignment(Qt::AlignCenter);
        return field;
    };
    mListCollections->cellActionHandler = [this](qint64 row, qint64 column) {
        runGuarded(QStringLiteral("cell"), [this, row, column] { pp_cellEdited(row, column); });
    };
    // Keeps the remove segment on only while a row is active.
    mListCollections->changeHandler = [this] { mBtnCollections->setSegmentEnabled(1, mListCollections->activeItemIndex() >= 0); };
    // Opens the number cell, not the title, because a stored collection's title has no editor.
    mListCollections->keyActionHandler = [this](qint64) {
        const qint64 row = mListCollections->activeItemIndex();
        if (row >= 0)
            mListCollections->edit(mListCollections->model()->index(int(row), 1));
    };
    mListCollections->keyActionDeleteHandler = [this] { runGuarded(QStringLiteral("remove"), [this] { p_remove(); }); };

    // A null collection asks p_addCollection for a new, untitled row.
    mBtnCollections = newAddRemoveControl(this, QStringLiteral("BtnCollections"), [this] { p_addCollection(nullptr); },
                                          [this] { p_remove(); });
    mBtnCollections->setControlStyle(1);
    place(mBtnCollections, QRect(1, 2, 48, 18), L::left | L::top);
    addFrameButtons();
}

// The commit's answer uses this directly, while the loading answer checks a QPointer, so the
// writer has to finish while the editor is still whole.
BookCollectionEditView::~BookCollectionEditView()
{
    // A commit under way ends before the editor goes.
    mWriter.reset();
    mReaders.reset();
}

// The first match in the order of names wins: "du" among "Dark", "Dune" and "Dune Saga" gives
// "Dune". The title comes back in its own letter case.
QString BookCollectionEditView::closestCollectionName(const QString& typed, const QStringList& names)
{
    if (typed.isEmpty())
        return typed;
    const QString lower = typed.toLower();
    for (const QString& name : names) {
        if (name.size() >= typed.size() && name.left(typed.size()).toLower() == lower)
            return name;
    }
    return typed;
}

QList<AppBookCollectionRef> BookCollectionEditView::listedCollections() const
{
    return listedObjects<AppBookCollection>(*mListCollections);
}

// There is no test for the same book, so handing it in again drops the rows and their edits and
// reads anew.
void BookCollectionEditView::setBook(const AppBookRef& book)
{
    mSourceBook = book;
    p_bookChanged();
}

void BookCollectionEditView::p_bookChanged()
{
    // Outdates any read under way: if book A was asked for under generation 3, the next setBook
    // makes it 4 and A's late answer is ignored.
    ++mGeneration;
    mLoading = false;
    mListCollections->removeAll();
    mBookLanguage = ZNTCoreLib::OSSystemLanguage();
    if (!mSourceBook || !mSourceBook->isValid())
        return;
    mBookLanguage = mSourceBook->book() ? mSourceBook->book()->language() : QString();
    const std::shared_ptr<AppDatabase> library = libraryOf(mSourceBook);
    const FolderItem folder = library ? library->rootFolder() : FolderItem();
    if (folder.isNull())
        return;
    // Reader and writer are kept while the library folder stays the same, so moving between books
    // of one library reuses them.
    if (!mReaders || mReaders->libraryFolder().path() != folder.path())
        mReaders = std::make_shared<AppLibraryReaders>(folder, 1);
    if (!mWriter || mWriter->libraryFolder().path() != folder.path())
        mWriter = std::make_shared<AppLibraryWriter>(folder);
    // Has to be set before pp_setBusy, which reads it: the list and Commit go off until the answer
    // comes, while Close stays on.
    mLoading = true;
    pp_setBusy(false);
    const QPointer<BookCollectionEditView> self(this);
    const quint64 generation = mGeneration;
    // Runs on the reader, so it takes the book's id instead of the form's objects and looks the
    // book up again there. Without a database or a stored book it still posts an answer, an empty
    // one, so that loading ends.
    mReaders->start([self, generation, id = mSourceBook->resource()->id()](AppDatabase* db) {
        QList<AppBookCollectionRef> memberships;
        QStringList names;
        if (db) {
            if (const AppBookRef stored = db->bookByID(id)) {
                // The rows get copies without an owner library, so they do not depend on the
                // reader's database.
                memberships = membershipCopies(LibraryCollections(*db).listOfCollectionsForBook(stored, BookDetails()));
                names = LibraryCollections(*db).listOfCollectionNames();
            }
        }
        // Posted to the application object: whether the form still lives is
        // only known on its own thread.
        ThreadHandOver::invoke(
            QCoreApplication::instance(),
            [self, generation, memberships, names] {
                // Drops the answer if the form is gone or another book has been set since the read
                // began.
                if (!self || generation != self->mGeneration)
                    return;
                // Cleared before pp_setBusy(false) below, which would otherwise leave the list and
                // Commit off.
                self->mLoading = false;
                for (const AppBookCollectionRef& collection : memberships)
                    self->p_addCollection(collection);
                self->mListOfCollections = names;
                self->pp_setBusy(false);
            });
    });
}

// Writes both cells from the row's tag, so the text shown follows the stored values; a number of
// 2.0 reads "2".
void BookCollectionEditView::pp_showRow(int row)
{
    const auto collection = variantObject<AppBookCollection>(mListCollections->rows()->rowTag(row));
    if (!collection)
        return;
    mListCollections->rows()->setCell(row, 0, collection->collection() ? collection->collection()->title() : QString());
    mListCollections->rows()->setCell(row, 1, QString::number(collection->indexOfAssociatedBook()));
}

void BookCollectionEditView::p_addCollection(const AppBookCollectionRef& collection)
{
    // A loaded membership becomes the row's tag itself; null makes a new collection with an empty
    // title, which is also put straight into editing below.
    const AppBookCollectionRef tag = collection ? collection : std::make_shared<AppBookCollection>(QString());
    // The cells start empty because pp_showRow fills them from the tag.
    const int row = mListCollections->rows()->addRow({QString(), QString()}, objectVariant(tag));
    pp_showRow(row);
    if (collection)
        return;
    // A new collection: its title is typed at once.
    mListCollections->clearSelection();
    mListCollections->setSelected(row, true);
    const QModelIndex title = mListCollections->model()->index(row, 0);
    mListCollections->setCurrentIndex(title);
    mListCollections->edit(title);
}

// Takes the selected rows out of the list only; the library learns of it at the commit, which
// sends the rows that are left.
void BookCollectionEditView::p_remove()
{
    ZNTGUIUtilities::listboxRemoveSelection(mListCollections);
    mBtnCollections->setSegmentEnabled(1, mListCollections->activeItemIndex() >= 0);
}

// Moves an edited cell into the row's tag, then redraws the row from it. A title counts only for a
// collection not yet stored, whatever the cell holds.
void BookCollectionEditView::pp_cellEdited(qint64 row, qint64 column)
{
    const auto collection = variantObject<AppBookCollection>(mListCollections->rows()->rowTag(int(row)));
    if (!collection || !collection->collection())
        return;
    const QString text = mListCollections->rows()->cell(int(row), int(column)).trimmed();
    if (column == 0 && !collection->existsInDB()) {
        collection->collection()->setTitle(text);    // an empty text keeps the title
        const QString title = collection->collection()->title();
        // The sort title is derived from the title the record now holds, not from the typed text,
        // so the two agree even when an empty entry was passed over.
        collection->collection()->setSort(AppBook::adjustTitleForSort(title, mBookLanguage));
    } else if (column == 1) {
        bool number = false;
        const double index = text.toDouble(&number);   // as the cell writes it: C locale
        collection->setIndexOfAssociatedBook(number && std::isfinite(index) ? std::max(-1.0, index) : -1.0);
    }
    // Replaces the typed text with what was really stored: an emptied number cell shows "-1"
    // again.
    pp_showRow(int(row));
}

// Editing and Commit are off during a load or a commit, but Close only during a commit, so a slow
// load can be abandoned. Call it after changing mLoading, as nothing else passes that flag on to
// the controls.
void BookCollectionEditView::pp_setBusy(bool busy)
{
    mCommitting = busy;
    const bool off = busy || mLoading;
    SBtnCommit()->setEnabled(!off);
    SBtnClose()->setEnabled(!busy);
    mBtnCollections->setEnabled(!off);
    mListCollections->setEnabled(!off);
}

bool BookCollectionEditView::onCommit()
{
    // Refuses a second commit during the first, and one during a load, when the rows would not yet
    // be the book's memberships and writing them would remove the rest.
    if (mCommitting || mLoading)
        return false;
    const std::shared_ptr<AppDatabase> library = libraryOf(mSourceBook);
    if (!library || !mWriter)
        return true;                                 // nothing to store: the popover closes
    // rows shares the tags with the list, while copies go to the writer, so its work does not
    // touch objects the form is using. Both lists have the same order, on which p_committed relies
    // to pair them.
    const QList<AppBookCollectionRef> rows = listedCollections();
    const QList<AppBookCollectionRef> copies = membershipCopies(rows);
    // Shared because the work sets it and the answer reads it later, after onCommit has returned.
    auto missing = std::make_shared<bool>(false);
    pp_setBusy(true);
    mWriter->start(
        this,
        [copies, missing, id = mSourceBook->resource()->id()](AppDatabase& db) {
            const AppBookRef stored = db.bookByID(id);
            *missing = !stored;
            // A book no longer stored skips the update and answers false; the missing flag sets
            // this apart from an unchanged set.
            return stored && LibraryCollections(db).updateCollectionsAssociatedToBook(stored, copies);
        },
        [this, missing, rows, copies](bool changed, AppLibraryStatus::Code code) {
            // No change answers false too: only a status (or a book gone) is a failure.
            const bool failed = *missing || (!changed && code != AppLibraryStatus::Fine);
            // A missing book can come with the status Fine, which would report a failure as a
            // success, so the code of -1 takes its place. False with Fine and a book found means
            // nothing needed changing, and counts as success.
            p_committed(!failed, changed, failed && code == AppLibraryStatus::Fine ? AppLibraryStatus::codeOf(-1) : code, rows, copies);
        });
    return false;                                    // the answer closes the popover
}

void BookCollectionEditView::p_committed(bool ok, bool changed, AppLibraryStatus::Code code, const QList<AppBookCollectionRef>& rows,
                                         const QList<AppBookCollectionRef>& written)
{
    // Comes before the test of ok, so that after a failure the rows can be edited and committed
    // again.
    pp_setBusy(false);
    if (!ok) {
        reportError(AppLibraryStatus::report(code, localized(QStringLiteral("The collections could not be saved")),
                                             QStringLiteral("BookCollectionEditView")));
        return;
    }
    // The rows take the ids and numbers the library gave them.
    for (qsizetype i = 0; i < rows.size() && i < written.size(); ++i) {
        // A collection that was new now carries its stored id in the list's own tag, not only in
        // the writer's copy.
        if (rows.at(i)->collection() && written.at(i)->collection())
            rows.at(i)->collection()->setId(written.at(i)->collection()->id());
        rows.at(i)->setIndexOfAssociatedBook(written.at(i)->indexOfAssociatedBook());
    }
    // Posted after the rows were updated, because the message carries these same objects and its
    // receivers should find the new ids and numbers in them.
    if (changed) {
        QVariantList list;
        for (const AppBookCollectionRef& collection : rows)
            list.append(objectVariant(collection));
        post(QStringLiteral("changedBookCollections"), Pair(objectVariant(mSourceBook), list).toVariant());
    }
    p_dismiss();
}
