// LibrarySideBar: attaching to its widgets, the fixed rows and their
// pictures, the selection and the list requests it makes, the filter field
// and the options button (its other parts: LibrarySideBar*.cpp).
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibrarySideBarRows.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/TextCollation.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/gui/PictureFile.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/BookDetail.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "services/AppBookFiles.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace LibrarySideBarRows;

namespace {

// The fixed and smart rows: title, picture, list key, the shelf it shows; a
// separator after the fifth.
struct SideBarFixedRow {
    const char* title;
    const char* icon;
    // Stored as the row's user data and matched as text by shelfOfSideBarRow. pp_lastImportRow
    // looks for "lastimport" by its literal, so a change to that key has to be made there too.
    const char* key;
    AppDatabaseTask::Shelf shelf;
};
using SideBarShelf = AppDatabaseTask::Shelf;
// The order here is the order of the rows in the list; "My Library" has to stay first, because
// resetFilter selects row 0.
constexpr SideBarFixedRow kSideBarFixedRows[] = {
    {"My Library", "mylibrary", "all", SideBarShelf::AllBooks},
    {"Books", "mybooks", "ebooks", SideBarShelf::EBooks},
    {"PDFs", "mypdf", "pdfs", SideBarShelf::PDFDocuments},
    {"Texts", "mytext", "texts", SideBarShelf::TextDocuments},
    {"Comics", "mycomics", "comics", SideBarShelf::ComicBooks},
    {"Last Import", "smartsearch", "lastimport", SideBarShelf::LastImport},
    {"Recently Added", "smartsearch", "recentadditions", SideBarShelf::RecentAdditions},
    {"Favorite", "smartsearch", "listfavorites", SideBarShelf::Favorites},
    {"Wish list", "smartsearch", "listwished", SideBarShelf::Wished},
    {"Removable", "smartsearch", "listremovable", SideBarShelf::Removable},
};
// A zero-based index into the table above: 4 is the fifth entry. The separator takes a list row of
// its own, so in a list that starts empty "Comics" is row 4, the separator row 5 and "Last Import"
// row 6.
constexpr int kSideBarSeparatorAfter = 4;            // "Comics"

// The shelf a fixed row's list key shows; none for any other text.
std::optional<SideBarShelf> shelfOfSideBarRow(const QString& key)
{
    for (const SideBarFixedRow& row : kSideBarFixedRows)
        if (key == QLatin1String(row.key))
            return row.shelf;
    // No match is an ordinary result: a genre row holds text as well, and showRowBooks then tries
    // the text as a genre.
    return std::nullopt;
}

// The filter field's height.
constexpr int kFilterFieldHeight = 20;

bool isOrganizeType(const QString& tag)
{
    // The same five tags pp_openOptions puts on its type entries. A type missing here would be
    // passed on by optionChosen as a row command.
    static const QStringList types = {QStringLiteral("collection"), QStringLiteral("author"),
                                      QStringLiteral("publisher"), QStringLiteral("genre"), QStringLiteral("status")};
    return types.contains(tag, Qt::CaseInsensitive);
}

bool isIntegerData(const QVariant& v)
{
    // Tests the stored type, not whether the value converts: QVariant would also turn the text
    // "12" into a number, and a genre of that name would be taken for a reading state.
    const int id = v.typeId();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong;
}

// Either kind: the organised section holds one kind at a time.
qint64 sideBarRecordId(const QVariant& data)
{
    // 0 means the data is not a collection, so the contributor reading is tried next; the result
    // is 0 when it is neither, as for the fixed rows.
    const qint64 collection = sideBarRecordIdOf<AppBookCollection>(data);
    return collection != 0 ? collection : sideBarRecordIdOf<AppBookContributor>(data);
}

qint64 sideBarRowOf(ZNTSideBarList* list, qint64 id)
{
    // Row 0 is a valid row, so a negative result is the sign for "not found".
    const qint64 row = sideBarRowStandingFor<AppBookCollection>(list, id);
    return row >= 0 ? row : sideBarRowStandingFor<AppBookContributor>(list, id);
}

} // namespace

// ---- Attaching

LibrarySideBar::LibrarySideBar(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* parent)
    : QObject(parent), mW(widgets), mHost(host), mSiblings(siblings), mWindow(qobject_cast<QWidget*>(parent))
{
    // Wraps work so that it runs through runGuarded under the name what. The pointer itself is
    // captured, so what has to outlive the handler; the string literals passed below do.
    const auto guarded = [](const char* what, std::function<void()> work) {
        return [what, work = std::move(work)] { runGuarded(QString::fromLatin1(what), work); };
    };
    mW.list->openHandler = guarded("side bar", [this] { pp_open(); });
    mW.list->changeHandler = guarded("side bar selection", [this] { showRowBooks(); });
    // Set without the wrapper because this handler has to return a picture, and guarded makes
    // handlers that return nothing.
    mW.list->pictureRequiredHandler = [this](qint64 row) { return pp_pictureRequired(row); };
    mW.filterToggle->openHandler = guarded("search toggle", [this] { pp_openToggle(); });
    mW.filterToggle->actionHandler = [this](QAction*) {
        runGuarded(QStringLiteral("search toggle"), [&] { toggleFilterField(); });
    };
    mW.options->openHandler = guarded("options button", [this] { pp_openOptions(); });
    mW.options->actionHandler = [this](QAction* item) {
        runGuarded(QStringLiteral("options"), [&] { optionChosen(item); });
    };
    mW.filterField->searchHandler = guarded("side bar search", [this] { searchFilter(); });
    mW.filterField->resetHandler = guarded("side bar search reset", [this] { resetFilter(); });
}

LibrarySideBar::~LibrarySideBar() = default;

void LibrarySideBar::bind(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    // The readers pointer also identifies the binding: pp_alive compares it with the one a read
    // started on, so answers from earlier readers are dropped once others are bound.
    mLibrary = library;
    mReaders = readers;
}

void LibrarySideBar::close()
{
    // From here on pp_alive is false, also after another bind, which leaves this flag as it is.
    mClosed = true;
}

void LibrarySideBar::pp_clearFocus()
{
    // No control of the window keeps the keyboard focus.
    if (QWidget* focused = mWindow ? mWindow->focusWidget() : nullptr)
        focused->QWidget::clearFocus();
}

// ---- Fixed rows and pictures

void LibrarySideBar::pp_open()
{
    ZNTSideBarList* list = mW.list;
    list->minWidth = 100;
    QFont font = list->font();
    font.setPointSize(11);
    list->setFont(font);
    list->setDefaultRowHeight(24);
    int index = 0;
    for (const SideBarFixedRow& row : kSideBarFixedRows) {
        list->AddRow({sideBarText(row.title)});
        // AddRow appends, so the last row is the one just added; the index is taken now because
        // the separator further down moves the end of the list.
        const qint64 last = list->rowCount() - 1;
        // More than a guard against removal: pp_lastImportRow recognises a fixed row by this flag.
        list->setRowRemovable(last, false);
        list->setRowPicture(last, ZNTControlDrawing::resourcePicture(QString::fromLatin1(row.icon)));
        list->setRowUserData(last, QString::fromLatin1(row.key));
        // The index is compared before it is advanced, so the separator follows the row whose
        // index is 4.
        if (index++ == kSideBarSeparatorAfter) {
            list->AddSeparator();
            list->setRowRemovable(list->rowCount() - 1, false);
        }
    }
    // Both are watched because in a Qt scroll area key events go to the widget itself, while mouse
    // events arrive at its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
}

QImage LibrarySideBar::pp_pictureRequired(qint64 row)
{
    // A row holds either the light form it was read as (ContributorRow, CollectionListEntry) or
    // the object made from it on use; the picture's id is taken from whichever is there. For a
    // fixed row such as "all" both ids stay 0 and no read is started.
    const QVariant data = mW.list->rowUserData(row);
    qint64 pictureID = 0;
    const qint64 id = sideBarRecordId(data);
    if (data.metaType() == QMetaType::fromType<ContributorRow>())
        pictureID = data.value<ContributorRow>().pictureID;
    else if (isCollectionEntry(data))
        pictureID = data.value<CollectionListEntry>().pictureID;
    else if (auto contributor = variantObject<AppBookContributor>(data); contributor && contributor->contributor())
        pictureID = contributor->contributor()->pictureID();
    else if (auto collection = variantObject<AppBookCollection>(data); collection && collection->collection()) {
        // A picture that has already been read stays with the collection object and is returned
        // without another read.
        if (!collection->image().isNull())
            return collection->image();
        pictureID = collection->collection()->pictureID();
    }
    // No picture, or asked already since the last refill: the default one is
    // drawn. A refill shows one kind of record, so the id names the row.
    AppLibraryReaders* readers = mReaders;
    if (pictureID <= 0 || id == 0 || !readers || mPictureLookups.contains(id))
        return QImage();
    // Noted before the read starts, so repaints during the read don't start a second one. A read
    // that finds nothing is not repeated for this id either while it stays in the set.
    mPictureLookups.insert(id);
    const quint64 generation = mGeneration;
    // Runs on a reader, so it uses the values captured here and leaves the list alone; the rows
    // are touched in the handed-over part, on the event-loop thread.
    readers->start([this, readers, pictureID, generation, row, id](AppDatabase* db) {
        const QImage picture = db ? db->imageByID(pictureID) : QImage();
        if (picture.isNull())
            return;
        ThreadHandOver::invoke(
            this,
            [this, readers, picture, generation, row, id] {
                // The side bar may have closed, been bound to other readers or been refilled while
                // the picture was read; the row number and id then no longer describe this list.
                if (!pp_alive(readers) || generation != mGeneration)
                    return;
                // The row is where it was unless rows were removed since.
                const qint64 at = sideBarRecordId(mW.list->rowUserData(row)) == id ? row : sideBarRowOf(mW.list, id);
                // The record's row was removed in the meantime.
                if (at < 0)
                    return;
                // Read again, because the row may have been selected since and now hold an object
                // instead of its light form. An object keeps the picture as well; a light row has
                // it in the list alone.
                const QVariant held = mW.list->rowUserData(at);
                if (auto c = variantObject<AppBookCollection>(held))
                    c->setImage(picture);
                else if (auto c = variantObject<AppBookContributor>(held))
                    c->setImage(picture);
                mW.list->setRowPicture(at, picture);
            },
            Qt::QueuedConnection);
    });
    // The list gets a null picture for now; setRowPicture supplies the real one when the read
    // reports back.
    return QImage();
}

// ---- Selection and list requests

void LibrarySideBar::showRowBooks()
{
    ZNTSideBarList* list = mW.list;
    // Deselected: the list stays empty; whoever deselected asks for its books.
    const qint64 index = list->listIndex();
    // When the host refuses, the row commands keep the state they had.
    if (!mHost.clearBooks(index != -1))
        return;
    bool enable = false;
    if (index != -1) {
        using T = AppDatabaseTask;
        // Called for their effect on the row, not their result: they replace a light record by its
        // object. They have to run before the user data is read below, or a newly selected author
        // row would still hold a ContributorRow, match no branch and show no books.
        contributorAt(index);
        collectionAt(index);
        const QVariant data = list->rowUserData(index);
        if (auto collection = variantObject<AppBookCollection>(data)) {
            mSiblings.requests->ask(T::BooksInCollection{collection->collection() ? collection->collection()->title() : QString()},
                           QString());
            enable = true;
        } else if (auto contributor = variantObject<AppBookContributor>(data)) {
            mSiblings.requests->ask(T::BooksOfContributor{contributor}, QString());
            enable = true;
        } else if (isIntegerData(data)) {
            // A reading state has books but no record to edit, export or remove, so enable stays
            // false.
            mSiblings.requests->ask(T::BooksWithStatus{data.toLongLong()}, QString());
        } else if (variantIsText(data)) {
            // The fixed keys are tried before the genres. Text that is no fixed key asks for
            // nothing unless the section is organised by genre.
            const QString key = data.toString();
            if (const std::optional<SideBarShelf> shelf = shelfOfSideBarRow(key)) {
                mSiblings.requests->ask(T::ShelfBooks{*shelf}, QString());
            } else if (sideBarSameText(mType, "genre")) {
                mSiblings.requests->ask(T::BooksOfGenre{key}, QString());
            }
        }
    }
    // Reached with no row selected too, which turns the commands off.
    pp_enableRowCommands(enable);
}

void LibrarySideBar::pp_enableRowCommands(bool enable)
{
    // There is no menu until pp_openOptions has made it.
    if (QMenu* menu = mW.options->menu()) {
        static const QStringList kRowCommands = {QStringLiteral("edit"), QStringLiteral("del"), QStringLiteral("info"),
                                                 QStringLiteral("import"), QStringLiteral("export")};
        // Goes through the top level alone: the entries of the Organize By submenu are not
        // visited, and "refresh" is not among the tags, so it stays available.
        for (QAction* item : menu->actions())
            if (kRowCommands.contains(item->data().toString()))
                item->setEnabled(enable);
    }
}

void LibrarySideBar::deselect()
{
    // The list's change empties the books shown; with no row selected they
    // are emptied here.
    if (mW.list->listIndex() != -1)
        mW.list->setListIndex(-1);
    else
        mHost.clearBooks(false);
}

qint64 LibrarySideBar::pp_lastImportRow() const
{
    // All three conditions count: a removable row holding the same text is passed over.
    for (qint64 i = 0; i < mW.list->rowCount(); ++i) {
        const QVariant data = mW.list->rowUserData(i);
        if (!mW.list->rowRemovable(i) && variantIsText(data) && data.toString() == QLatin1String("lastimport"))
            return i;
    }
    return -1;
}

bool LibrarySideBar::selectLastImport()
{
    // The books just stored are the Last Import list (the import date is the
    // time before their first store): the window shows them as the import
    // named them, so the row is selected without asking the library again.
    const qint64 row = pp_lastImportRow();
    if (row == -1)
        deselect();
    else
        mW.list->setListIndexQuietly(row);
    // The quiet selection bypasses showRowBooks, which would otherwise set the commands.
    pp_enableRowCommands(false);
    // Passes -1 rather than the row, since a refill that selects the row would ask the library for
    // its books.
    organizeBy(mType, mW.filterField->text(), -1);
    return row != -1;
}

bool LibrarySideBar::refillOnLastImport()
{
    const qint64 row = pp_lastImportRow();
    // Unlike selectLastImport, this hands the row to the refill, so its books are asked for. With
    // no such row, -1 still refills but selects nothing.
    organizeBy(mType, mW.filterField->text(), row);
    return row != -1;
}

// ---- The filter field and the options button

void LibrarySideBar::pp_openToggle()
{
    const auto picture = [](const char* name) {
        const FolderItem file = sideBarApp().resource(QString::fromLatin1(name), QStringLiteral("tif"), QString());
        return file.isNull() ? QImage() : ZNTCoreLib::zntPictureFromFile(file.path());
    };
    mW.filterToggle->setIcons(picture("reveal-N"), picture("reveal-P"));
    mW.filterToggle->setStyle(ZNTButtonIconView::kStyleToggle);
}

void LibrarySideBar::toggleFilterField()
{
    ZNTSearchField* field = mW.filterField;
    // isHidden tells whether the field itself was hidden; isVisible would also be false for a
    // shown field in a window that is not on screen yet.
    const bool shown = !field->isHidden();
    int top = 0;
    if (shown) {
        // A hidden field must not go on narrowing the rows, so the section is refilled unfiltered;
        // with no text there is nothing to undo and the refill is spared.
        if (!field->text().isEmpty())
            organizeBy(mType, QString(), -1);
        // Done before the field is hidden, as Qt would otherwise move the focus on to another
        // widget.
        pp_clearFocus();
    } else {
        // The field is drawn lower than the toolbar's, to sit above the list.
        field->setFixedHeight(kFilterFieldHeight);
        // 20 + 8 = 28: the field covers 4 to 24, which leaves 4 pixels between it and the list.
        top = field->height() + 8;
        field->setGeometry(2, 4, mW.list->width() - 4, field->height());
    }
    // The list keeps its lower edge and gives up height at the top: with the bottom bar at 500 it
    // is 472 high under the field and 500 without it.
    mW.list->setGeometry(mW.list->x(), top, mW.list->width(), mW.bottom->y() - top);
    field->setVisible(!shown);
    // shown is the state before the switch, so this is the case where the field has just appeared.
    if (!shown)
        field->setFocus();
}

void LibrarySideBar::searchFilter()
{
    organizeBy(mType, mW.filterField->text(), -1);
    pp_clearFocus();
}

void LibrarySideBar::resetFilter()
{
    // Row 0 is "My Library", so a reset goes back to showing all books, where searchFilter leaves
    // no row selected.
    organizeBy(mType, QString(), 0);
    pp_clearFocus();
}

void LibrarySideBar::pp_openOptions()
{
    mW.options->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_options")));
    mW.options->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    // The window is the menu's parent and deletes it.
    auto* menu = new QMenu(mWindow);
    // A copy of View > Organize By: its own check marks.
    const MenuItemRef organize = MainMenuBar::shared().find(QStringLiteral("ViewOrganizeBy"));
    // The main menu's wording is used when the entry is found there, else the side bar's own text.
    QMenu* types = menu->addMenu(organize ? organize->plainText() : sideBarText("Organize By"));
    static const struct {
        const char* entry;
        const char* text;
        const char* tag;
    } kTypes[] = {{"OrganizeByCollections", "Collections", "collection"},
                  {"OrganizeByGenres", "Genres", "genre"},
                  {"OrganizeByAuthors", "Authors", "author"},
                  {"OrganizeByPublishers", "Publishers", "publisher"},
                  {"OrganizeByStatus", "Status", "status"}};
    for (const auto& t : kTypes) {
        const MenuItemRef item = MainMenuBar::shared().find(QString::fromLatin1(t.entry));
        QAction* action = types->addAction(item ? item->plainText() : sideBarText(t.text));
        action->setData(QString::fromLatin1(t.tag));
        action->setCheckable(true);
    }
    // Collections is the mark shown until setType moves it.
    types->actions().first()->setChecked(true);
    const MenuItemRef refresh = AppMenuResources::menuRefresh(QVariant());
    // optionChosen recognises the entry by this tag.
    menu->addAction(refresh->plainText())->setData(refresh->tag);
    menu->addSeparator();
    for (const SideBarRowCommand& command : sideBarRowCommands()) {
        // A command without text stands for a separator.
        if (command.text.isNull())
            menu->addSeparator();
        else
            menu->addAction(command.text)->setData(command.tag);
    }
    menu->addSeparator();
    // The button hands the chosen entry to its action handler, with its tag.
    mW.options->setMenu(menu);
    // The type may have been set before this menu existed; setting it again brings the check marks
    // in line without a refill.
    if (!mType.isEmpty())
        setType(mType);
}

void LibrarySideBar::optionChosen(QAction* item)
{
    if (!item)
        return;
    // The tag alone decides: a type switches the section, "refresh" refills it without a filter
    // and selects the same row number again, and other tags go to rowCommand.
    const QString tag = item->data().toString();
    if (isOrganizeType(tag))
        chooseOrganizeBy(tag);
    else if (tag == QLatin1String("refresh"))
        organizeBy(mType, QString(), mW.list->listIndex());
    else
        rowCommand(tag);
}
