/*
 * Joins the shared menu bar to a library window in two independent steps. bind() fills the handler
 * table once from constant lists of entry names: dispatched entries go to the host together with
 * their menu item, while the others call a host method or a sibling piece directly. enable() runs
 * over the same bar with the window's facts, writing enabled flags, texts, tags and check marks.
 * Later decisions in that pass read back flags written earlier in it, so the order of its steps
 * matters. The changed entries are collected on the way and synced together at the end.
 */
#include "ui/library/LibraryMenuState.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/MainMenuBar.h"
#include "websearch/AppRemoteMDSearch.h"

namespace {

// The entries whose command is the dispatcher's, with the key the
// application tags them with (none: the enabling pass writes the tag).
struct DispatchedMenuEntry {
    const char* name;
    // For the Organize By entries bind() also passes this on as the type to organise by, so there
    // it is more than a tag.
    const char* key;
};
// FileCopyToFolder and FileCopyFilesOnly carry the same key, so the tag alone does not tell them
// apart; the host can, because it is handed the entry itself.
constexpr DispatchedMenuEntry kDispatchedEntries[] = {
    {"FileAddEmptyBook", "addbook"},
    {"FileAddBookByISBN", "addbookISBN"},
    {"FileAddFormatToBook", "addbookFormatFile"},
    {"FileAddFormatLocalizedToBook", "addbookFormatFileLocalized"},
    {"FileReadBook", nullptr},
    {"FileBuyBook", nullptr},
    {"ExportMDAsBibText", "md_export_bibtex"},
    {"ExportMDAsHtml", "md_export_html"},
    {"ExportMDAsTab", "md_export_tab"},
    {"ExportMDAsComma", "md_export_comma"},
    {"FileImportFromAppLibrary", "import_folvanist"},
    {"FileImportFromFolder", "import_folder"},
    {"FileImportFromDropbox", "import_dropbox"},
    {"FileImportFromGoogleDrive", "import_googledrive"},
    {"FileCopyToLibrary", "copyToAppLib"},
    {"FileCopyToFolder", "copyToDiskFolder"},
    {"FileCopyFilesOnly", "copyToDiskFolder"},
    {"FileCopyToCalibreFolder", "copyToCalibreFolder"},
    {"FileCopyToAppFolder", "copyToAppFolder"},
    {"FileCopyToDropbox", "copyToDropbox"},
    {"FileCopyToGoogleDrive", "copyToGoogledrive"},
    {"FileSearchOnDisksBooks", "search_ebook"},
    {"FileSearchOnDisksPDF", "search_pdf"},
    {"FileSearchOnDisksComic", "search_comics"},
    {"EditClear", "delete"},
    {"EditMetadata", nullptr},
    {"SharingSendMailBook", "send_mail"},
    {"SharingSendMailMeta", "sendmetadata_mail"},
};

// The entries with a command of their own.
constexpr const char* kDirectEntries[] = {"FileNewCollectionFromSelection", "FileBackupDB", "FileDBOptimize",
                                          "EditSelectAll", "SharingWebServerON", "ViewAsIconsItem",
                                          "ViewAsListItem", "ShowHideBookFormItem"};

// View > Organize By: the entry and the type it organises by (its tag).
constexpr DispatchedMenuEntry kOrganizeByEntries[] = {{"OrganizeByCollections", "collection"},
                                                      {"OrganizeByGenres", "genre"},
                                                      {"OrganizeByAuthors", "author"},
                                                      {"OrganizeByPublishers", "publisher"},
                                                      {"OrganizeByStatus", "status"}};

// Fills in a tag only where none is set, so a tag the application or an earlier enabling pass
// wrote is kept. An entry missing from the bar, or one with a null key, is left as it is.
void tagUntaggedEntry(const DispatchedMenuEntry& e)
{
    if (const MenuItemRef item = MainMenuBar::shared().find(QString::fromLatin1(e.name));
        item && e.key && !item->tag.isValid())
        item->tag = QString::fromLatin1(e.key);
}

// A command that always takes its entry.
// A command that always answers handled.
template <class Command>
MenuHandlers::Handler taking(Command command)
{
    // The command is copied into the handler, so whatever it captured by value lives as long as
    // the handler does.
    return [command] {
        command();
        return true;
    };
}

} // namespace

const QStringList& LibraryMenuState::entries()
{
    // Built on the first call and shared afterwards. The three loops follow the order in which
    // bind() works, and bind() spells out the direct names again, so a direct entry added or moved
    // in one place needs the same change in the other.
    static const QStringList names = [] {
        QStringList list;
        for (const DispatchedMenuEntry& e : kDispatchedEntries)
            list << QString::fromLatin1(e.name);
        for (const char* name : kDirectEntries)
            list << QString::fromLatin1(name);
        for (const DispatchedMenuEntry& e : kOrganizeByEntries)
            list << QString::fromLatin1(e.name);
        return list;
    }();
    return names;
}

void LibraryMenuState::bind(MenuHandlers& handlers, Host& host, const Siblings& siblings)
{
    // The handlers keep this pointer and copies of the sibling references. Each reference looks up
    // its piece when it is called, so a piece replaced in its place after binding is the one that
    // runs.
    Host* const h = &host;
    for (const DispatchedMenuEntry& e : kDispatchedEntries) {
        const QString name = QString::fromLatin1(e.name);
        // The application tags its entries at start; a bar it never tagged
        // (a window without the application) gets the same keys here.
        tagUntaggedEntry(e);
        handlers.bind(name, [h, name] {
            // The item is looked up on each call, not at binding, so the host sees the tag the
            // last enabling pass wrote. With no such entry the handler answers false.
            const MenuItemRef item = MainMenuBar::shared().find(name);
            return item && h->runMenuEntry(*item);
        });
    }
    // A null argument is passed because the entry itself names no collection to link the selected
    // books to.
    handlers.bind(QStringLiteral("FileNewCollectionFromSelection"), taking([siblings] { siblings.sideBar->linkSelectedBooks(nullptr); }));
    handlers.bind(QStringLiteral("FileBackupDB"), taking([h] { h->backUp(); }));
    handlers.bind(QStringLiteral("FileDBOptimize"), taking([siblings] {
        siblings.requests->ask(AppDatabaseTask::OptimizeLibrary{}, QString());
    }));
    handlers.bind(QStringLiteral("EditSelectAll"), taking([h] { h->selectAll(); }));
    handlers.bind(QStringLiteral("SharingWebServerON"), taking([h] { h->toggleWebServer(); }));
    handlers.bind(QStringLiteral("ViewAsIconsItem"), taking([h] { h->showView(BooksView::Shelf); }));
    handlers.bind(QStringLiteral("ViewAsListItem"), taking([h] { h->showView(BooksView::List); }));
    handlers.bind(QStringLiteral("ShowHideBookFormItem"), taking([h] { h->toggleDrawer(); }));
    for (const DispatchedMenuEntry& e : kOrganizeByEntries) {
        tagUntaggedEntry(e);
        const QString type = QString::fromLatin1(e.key);
        handlers.bind(QString::fromLatin1(e.name), taking([siblings, type] { siblings.sideBar->chooseOrganizeBy(type); }));
    }
}

void LibraryMenuState::enable(const Facts& facts)
{
    MainMenuBar& bar = MainMenuBar::shared();
    QList<MenuItemRef> touched;
    // Writes the flag and notes the entry for the final sync. An absent entry gives null, which
    // callers test before they change its text or tag.
    const auto set = [&](const char* name, bool enabled) -> MenuItemRef {
        const MenuItemRef item = bar.find(QString::fromLatin1(name));
        if (item) {
            item->enabled = enabled;
            touched << item;
        }
        return item;
    };
    // Reads the flag as it stands now, so it is meaningful only after set() has run for that name
    // in this pass. An absent entry counts as disabled, and so do the entries derived from it:
    // without FileExport in the bar, FileCopyToLibrary is disabled even with books selected.
    const auto stateOf = [&](const char* name) {
        const MenuItemRef item = bar.find(QString::fromLatin1(name));
        return item && item->enabled;
    };

    ZNTViewableItemCollector* view = facts.books;
    const qint64 n = view ? view->selectedCount() : 0;

    const MenuItemRef read = set("FileReadBook", n >= 1);
    // Stays null when nothing is selected or the active item is not an AppBook, so later uses test
    // it first.
    AppBookRef active;
    if (view && n >= 1)
        active = AppBook::bookExtendedInfo(std::dynamic_pointer_cast<AppBook>(view->activeItem()));
    // Buy only where a store could sell the book (no academic work, an
    // identifier the stores take): anything else would start no search.
    const MenuItemRef buy = set("FileBuyBook", n >= 1 && AppRemoteMDSearch::canSearchForOffers(active));
    const MenuItemRef mailBook = bar.find(QStringLiteral("SharingSendMailBook"));
    // True with no selection, and also when the bar has no FileReadBook entry. Only the texts go
    // back to their general wording here; the tags keep their last value.
    if (!stateOf("FileReadBook")) {
        if (read)
            read->text = AppMenuResources::menuReadBook(QVariant())->text;
        if (buy)
            buy->text = AppMenuResources::menuBuyBook(QVariant())->text;
        if (mailBook)
            mailBook->text = localizedText("Selected Book");
    } else {
        const QVariant book = objectVariant(active);
        if (read) {
            const MenuItemRef made = AppMenuResources::menuReadBook(book);
            read->text = made->text;
            read->tag = made->tag;
        }
        // Buy names the book only where it can buy it: greyed, a title
        // (one of many selected, say) would read as if it were the reason.
        if (buy) {
            // The tag follows the same choice as the text, so a disabled Buy entry does not keep
            // the book of an earlier selection.
            const MenuItemRef made = AppMenuResources::menuBuyBook(buy->enabled ? book : QVariant());
            buy->text = made->text;
            buy->tag = made->tag;
        }
        if (mailBook) {
            // Without an active book or its record the title is empty, and the entry shows just
            // the two quotation marks.
            const QString title = active && active->book() ? active->book()->title() : QString();
            mailBook->text = QLatin1Char('"') + MenuItem::literal(title) + QLatin1Char('"');
        }
    }
    // This entry came from find(), not set(), so it has to be added by hand or its new text would
    // miss the sync. Its enabled flag is not written in this pass.
    if (mailBook)
        touched << mailBook;

    set("FileBackupDB", facts.hasLibrary);
    set("FileAddFormatToBook", n >= 1);
    set("FileAddFormatLocalizedToBook", stateOf("FileAddFormatToBook"));
    set("FileExport", n >= 1);
    set("FileCopyToLibrary", stateOf("FileExport") && active && !active->isStoredInLibrary());
    set("FileNewCollectionFromSelection", n >= 1);
    // The collections the window lists in Add To Collection (read on a
    // worker when the library opens and kept up to date): no count here.
    set("FileAddBooksToCollection",
        stateOf("FileNewCollectionFromSelection") && facts.hasLibrary && facts.collectionsListed);
    // True for one or more selected books, despite the name; the exact count is tested further
    // down.
    const bool single = stateOf("FileAddFormatToBook");
    for (const char* name : {"FileExportMetadataAs", "FileListOfReferences", "EditClear", "EditMetadata"})
        set(name, single);
    set("EditSelectAll", view && view->count() >= 1);
    if (single) {
        if (const MenuItemRef edit = bar.find(QStringLiteral("EditMetadata"))) {
            // The tag tells the dispatcher what to edit: the book itself for one selected book,
            // the key "editmulti" for several. With none selected the text and tag stay as they
            // were, and the entry is already disabled.
            if (n == 1) {
                edit->text = localizedText("Edit Book Metadata") + QStringLiteral("...");
                edit->tag = objectVariant(std::dynamic_pointer_cast<AppBook>(facts.firstSelected));
            } else {
                edit->text = localizedText("Edit Metadata for Selection") + QStringLiteral("...");
                edit->tag = QStringLiteral("editmulti");
            }
        }
    }
    if (const MenuItemRef icons = bar.find(QStringLiteral("ViewAsIconsItem"))) {
        // Without a books view neither view entry is checked, whatever the two facts say.
        icons->checked = view && facts.shelfInFront;
        touched << icons;
    }
    if (const MenuItemRef list = bar.find(QStringLiteral("ViewAsListItem"))) {
        list->checked = view && facts.listInFront;
        touched << list;
    }
    if (const MenuItemRef organize = bar.find(QStringLiteral("ViewOrganizeBy"))) {
        for (const MenuItemRef& child : organize->children()) {
            // Case is ignored, so the tag "author" matches the type "Author". The test for an
            // empty type is needed because a child without a tag also reads as an empty string and
            // would otherwise be checked.
            child->checked = !facts.organizeType.isEmpty()
                             && child->tag.toString().compare(facts.organizeType, Qt::CaseInsensitive) == 0;
            touched << child;
        }
    }
    set("SharingSendMail", stateOf("FileExport"));
    // The actions follow at once, so that a shortcut finds them right.
    for (const MenuItemRef& item : touched)
        item->sync();
}
