// LibraryViewerWind: the entries of the menu bar the window serves while it
// is in front, and the enabling pass that follows its selection, its view,
// its organise-by type and its library.
//
// Every window shows the one shared menu model, so only the window in front
// writes the entries; it does so before a menu shows and after each change
// that a shortcut could act on (a shortcut fires with no menu shown).
#include "ui/library/LibraryViewerWind.h"

#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/MainMenuBar.h"

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString localized(const char* key)
{
    return app().localizedString(QString::fromUtf8(key));
}

// The entries whose command is the dispatcher's, with the key the
// application tags them with (none: the enabling pass writes the tag).
struct DispatchedEntry {
    const char* name;
    const char* key;
};
constexpr DispatchedEntry kDispatched[] = {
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

constexpr const char* kDirect[] = {"FileNewCollectionFromSelection", "FileBackupDB", "FileDBOptimize",
                                   "EditSelectAll", "SharingWebServerON", "ViewAsIconsItem",
                                   "ViewAsListItem", "ShowHideBookFormItem"};

// Bound by the side bar's code (the organise-by handler).
constexpr DispatchedEntry kOrganizeBy[] = {{"OrganizeByCollections", "collection"},
                                           {"OrganizeByGenres", "genre"},
                                           {"OrganizeByAuthors", "author"},
                                           {"OrganizeByPublishers", "publisher"},
                                           {"OrganizeByStatus", "status"}};

void tagUntagged(const DispatchedEntry& e)
{
    if (const MenuItemRef item = MainMenuBar::shared().find(QString::fromLatin1(e.name));
        item && e.key && !item->tag.isValid())
        item->tag = QString::fromLatin1(e.key);
}

} // namespace

const QStringList& LibraryViewerWind::boundMenuEntries()
{
    static const QStringList names = [] {
        QStringList list;
        for (const DispatchedEntry& e : kDispatched)
            list << QString::fromLatin1(e.name);
        for (const char* name : kDirect)
            list << QString::fromLatin1(name);
        for (const DispatchedEntry& e : kOrganizeBy)
            list << QString::fromLatin1(e.name);
        return list;
    }();
    return names;
}

void LibraryViewerWind::pp_bindMenuCommands()
{
    for (const DispatchedEntry& e : kDispatched) {
        const QString name = QString::fromLatin1(e.name);
        // The application tags its entries at start; a bar it never tagged
        // (a window without the application) gets the same keys here.
        tagUntagged(e);
        mMenuHandlers.bind(name, [this, name] {
            const MenuItemRef item = MainMenuBar::shared().find(name);
            return item && p_handleMenuAction(*item);
        });
    }
    for (const DispatchedEntry& e : kOrganizeBy)
        tagUntagged(e);
    mMenuHandlers.bind(QStringLiteral("FileNewCollectionFromSelection"), [this] {
        pp_handleBooksAndCollectionsLinking(nullptr);
        return true;
    });
    mMenuHandlers.bind(QStringLiteral("FileBackupDB"), [this] { return _FileBackupDB_Action(); });
    mMenuHandlers.bind(QStringLiteral("FileDBOptimize"), [this] { return _FileDBOptimize_Action(); });
    mMenuHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        if (!mCurBooksContainer)
            return true;
        mCurBooksContainer->selectAll();
        // The list reports its new selection; the shelf selects silently.
        if (mCurBooksContainer == mLibraryTeque)
            p_handleActiveSelectionChanged(mLibraryTeque);
        return true;
    });
    mMenuHandlers.bind(QStringLiteral("SharingWebServerON"), [this] {
        p_toggleWebServer();
        return true;
    });
    mMenuHandlers.bind(QStringLiteral("ViewAsIconsItem"), [this] {
        p_guiHandleViewChange(0);
        return true;
    });
    mMenuHandlers.bind(QStringLiteral("ViewAsListItem"), [this] {
        p_guiHandleViewChange(1);
        return true;
    });
    mMenuHandlers.bind(QStringLiteral("ShowHideBookFormItem"), [this] {
        pp_BookDrawerToggle();
        return true;
    });
}

bool LibraryViewerWind::_FileBackupDB_Action()
{
    // Application-modal; a cancelled dialog starts nothing.
    const FolderItem folder = app().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the destination folder for the backup"), QString(), nullptr);
    if (folder.isNull())
        return true;
    p_dbTaskAsync(AppDatabaseTask::BackupLibrary{folder}, QString());
    return true;
}

bool LibraryViewerWind::_FileDBOptimize_Action()
{
    p_dbTaskAsync(AppDatabaseTask::OptimizeLibrary{}, QString());
    return true;
}

void LibraryViewerWind::pp_menusFollow()
{
    if (!mClosed && MenuCommands::frontWindow() == this)
        enableMenuItems();
}

void LibraryViewerWind::enableMenuItems()
{
    MainMenuBar& bar = MainMenuBar::shared();
    QList<MenuItemRef> touched;
    const auto set = [&](const char* name, bool enabled) -> MenuItemRef {
        const MenuItemRef item = bar.find(QString::fromLatin1(name));
        if (item) {
            item->enabled = enabled;
            touched << item;
        }
        return item;
    };
    const auto stateOf = [&](const char* name) {
        const MenuItemRef item = bar.find(QString::fromLatin1(name));
        return item && item->enabled;
    };

    ZNTViewableItemCollector* view = mCurBooksContainer;
    const qint64 n = view ? view->selectedCount() : 0;

    const MenuItemRef read = set("FileReadBook", n >= 1);
    const MenuItemRef buy = set("FileBuyBook", n >= 1);
    AppBookRef active;
    if (view && n >= 1)
        active = AppBook::bookExtendedInfo(std::dynamic_pointer_cast<AppBook>(view->activeItem()));
    const MenuItemRef mailBook = bar.find(QStringLiteral("SharingSendMailBook"));
    if (!stateOf("FileReadBook")) {
        if (read)
            read->text = AppMenuResources::menuReadBook(QVariant())->text;
        if (buy)
            buy->text = AppMenuResources::menuBuyBook(QVariant())->text;
        if (mailBook)
            mailBook->text = localized("Selected Book");
    } else {
        const QVariant book = objectVariant(active);
        if (read) {
            const MenuItemRef made = AppMenuResources::menuReadBook(book);
            read->text = made->text;
            read->tag = made->tag;
        }
        if (buy) {
            const MenuItemRef made = AppMenuResources::menuBuyBook(book);
            buy->text = made->text;
            buy->tag = made->tag;
        }
        if (mailBook) {
            const QString title = active && active->book() ? active->book()->title() : QString();
            mailBook->text = QLatin1Char('"') + title + QLatin1Char('"');
        }
    }
    if (mailBook)
        touched << mailBook;

    set("FileBackupDB", mLibraryDB != nullptr);
    set("FileAddFormatToBook", n >= 1);
    set("FileAddFormatLocalizedToBook", stateOf("FileAddFormatToBook"));
    set("FileExport", n >= 1);
    set("FileCopyToLibrary", stateOf("FileExport") && active && !active->isStoredInLibrary());
    set("FileNewCollectionFromSelection", n >= 1);
    // The collections the window lists in Add To Collection (read on a
    // worker when the library opens and kept up to date): no count here.
    set("FileAddBooksToCollection",
        stateOf("FileNewCollectionFromSelection") && mLibraryDB && !mOrganizer.menuCollections.isEmpty());
    const bool single = stateOf("FileAddFormatToBook");
    for (const char* name : {"FileExportMetadataAs", "FileListOfReferences", "EditClear", "EditMetadata"})
        set(name, single);
    set("EditSelectAll", view && view->count() >= 1);
    if (single) {
        if (const MenuItemRef edit = bar.find(QStringLiteral("EditMetadata"))) {
            if (n == 1) {
                edit->text = localized("Edit Book Metadata") + QStringLiteral("...");
                // The first selected book: on the shelf the first one chosen.
                ZNTViewableItemRef first;
                if (view == mLibraryTeque && !mLibraryTeque->itemsIndexesSelected().isEmpty())
                    first = mLibraryTeque->items().value(mLibraryTeque->itemsIndexesSelected().first());
                else
                    first = view->activeItem();
                edit->tag = objectVariant(std::dynamic_pointer_cast<AppBook>(first));
            } else {
                edit->text = localized("Edit Metadata for Selection") + QStringLiteral("...");
                edit->tag = QStringLiteral("editmulti");
            }
        }
    }
    if (const MenuItemRef icons = bar.find(QStringLiteral("ViewAsIconsItem"))) {
        icons->checked = view && view == mLibraryTeque;
        touched << icons;
    }
    if (const MenuItemRef list = bar.find(QStringLiteral("ViewAsListItem"))) {
        list->checked = view && view == mListResources;
        touched << list;
    }
    if (const MenuItemRef organize = bar.find(QStringLiteral("ViewOrganizeBy"))) {
        for (const MenuItemRef& child : organize->children()) {
            child->checked = !mCurFilterList.isEmpty()
                             && child->tag.toString().compare(mCurFilterList, Qt::CaseInsensitive) == 0;
            touched << child;
        }
    }
    set("SharingSendMail", stateOf("FileExport"));
    // The actions follow at once, so that a shortcut finds them right.
    for (const MenuItemRef& item : touched)
        item->sync();
}
