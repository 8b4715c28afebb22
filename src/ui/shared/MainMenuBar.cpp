/*
 * Builds the whole menu tree once from two static tables and then answers look-ups by entry name.
 * The constructor hangs the menus on an unnamed root, attaches each entry to the parent its row
 * names, and records every built item in mBuilt, an index by case-folded name. find() tries that
 * index first and falls back to a search of the tree, because the tree can change after it is
 * built and the index is not updated here.
 */
#include "ui/shared/MainMenuBar.h"

namespace {

// One entry as built: its name, text, shortcut (empty: none) and the name of
// its parent (a menu or a submenu head built before it). Build order is
// display order.
struct Entry {
    // The identity of an entry, which has to be unique even ignoring letter case: mBuilt has one
    // slot for each folded name, and a later row would take over an earlier one's. Texts may
    // repeat, as "Dropbox" does under both import and copy.
    const char* name;
    // Copied into the item as it stands: a "-" row is built like any other, and a ^0 placeholder
    // is not filled in by the constructor.
    const char* text;
    const char* shortcut;
    // Empty for the six menus, whose loop attaches them to the root without reading this field.
    const char* parent;
};

// The six menus, in bar order.
const Entry kMenus[] = {
    {"FileMenu", "&File", "", ""},
    {"EditMenu", "&Edit", "", ""},
    {"SharingMenu", "Sharing", "", ""},
    {"ViewMenu", "View", "", ""},
    {"WindowMenu", "Window", "", ""},
    {"HelpMenu", "&Help", "", ""},
};

// A row must come after the row of its parent, since the constructor looks the parent up in the
// tree built so far. FileImportFromDropbox, for example, needs FileImportFromCloud, which needs
// FileImport, which needs FileMenu. Moving a child above its parent stops a debug build at the
// assertion and dereferences null in a release build.
const Entry kEntries[] = {
    // File
    {"FileNew", "New Library", "Cmd+N", "FileMenu"},
    {"FileOpen", "Open Library", "Cmd+O", "FileMenu"},
    {"FileOpenRecent", "Open Recent", "", "FileMenu"},
    {"FileCloseWindow", "Close Window", "Cmd+W", "FileMenu"},
    {"FileBooksSeparator", "-", "", "FileMenu"},
    {"FileAddEmptyBook", "Add Empty Book", "Cmd+Shift+N", "FileMenu"},
    {"FileAddBookByISBN", "Add Book(s) by Identifier", "", "FileMenu"},
    {"FileAddFormatToBook", "Associate File with Selected Book", "Cmd+Shift+A", "FileMenu"},
    {"FileAddFormatLocalizedToBook", "Associate Localized File with Selected Book", "Cmd+Shift+Option+A", "FileMenu"},
    {"FileActionBookSeparator", "-", "", "FileMenu"},
    {"FileReadBook", "Read ^0", "", "FileMenu"},
    {"FileBuyBook", "Buy ^0", "", "FileMenu"},
    {"FileCollectionSeparator", "-", "", "FileMenu"},
    {"FileNewCollectionFromSelection", "New Collection From Selection", "", "FileMenu"},
    {"FileAddBooksToCollection", "Add To Collection", "", "FileMenu"},
    {"FileImportBooksSeparator", "-", "", "FileMenu"},
    {"FileExportMetadataAs", "Export Metadata As", "", "FileMenu"},
    {"ExportMDAsBibText", "BibTex", "", "FileExportMetadataAs"},
    {"ExportMDAsHtml", "Html", "", "FileExportMetadataAs"},
    {"ExportMDAsTab", "Tab-Separated Values", "", "FileExportMetadataAs"},
    {"ExportMDAsComma", "Comma-Separated Values", "", "FileExportMetadataAs"},
    {"FileListOfReferences", "List Of References From Selection With Style", "", "FileMenu"},
    {"UntitledSeparator", "-", "", "FileMenu"},
    {"FileImport", "Import", "", "FileMenu"},
    {"FileImportFromAppLibrary", "Application Library", "", "FileImport"},
    {"FileImportFromFolder", "Books in Folder", "", "FileImport"},
    {"FileImportFromCloud", "Cloud", "", "FileImport"},
    {"FileImportFromDropbox", "Dropbox", "", "FileImportFromCloud"},
    {"FileImportFromGoogleDrive", "Google Drive", "", "FileImportFromCloud"},
    {"FileExport", "Copy Selection To", "", "FileMenu"},
    {"FileCopyToLibrary", "Application Library", "", "FileExport"},
    {"FileCopyToFolder", "Folder On Disk As", "", "FileExport"},
    {"FileCopyFilesOnly", "Plain Book Files", "", "FileCopyToFolder"},
    {"FileCopyToCalibreFolder", "Calibre Styled Folder", "", "FileCopyToFolder"},
    {"FileCopyToAppFolder", "^0 Styled Folder", "", "FileCopyToFolder"},
    {"FileCopyToSeparator", "-", "", "FileExport"},
    {"FileCopyToCloud", "Cloud", "", "FileExport"},
    {"FileCopyToDropbox", "Dropbox", "", "FileCopyToCloud"},
    {"FileCopyToGoogleDrive", "Google Drive", "", "FileCopyToCloud"},
    {"FileSearchOnDisks", "Search Disks For", "", "FileMenu"},
    {"FileSearchOnDisksBooks", "Books", "", "FileSearchOnDisks"},
    {"FileSearchOnDisksPDF", "PDFs", "", "FileSearchOnDisks"},
    {"FileSearchOnDisksComic", "Comics", "", "FileSearchOnDisks"},
    {"FileDBSeparator", "-", "", "FileMenu"},
    {"FileDBMaintenance", "Library Maintenance", "", "FileMenu"},
    {"FileBackupDB", "Backup Database", "", "FileDBMaintenance"},
    {"FileDBOptimize", "Optimize Database", "", "FileDBMaintenance"},
    {"FileQuitSeparator", "-", "", "FileMenu"},
    {"FileQuit", "&Quit", "Cmd+Q", "FileMenu"},
    // Edit
    {"EditUndo", "&Undo", "Cmd+Z", "EditMenu"},
    {"EditSeparator1", "-", "", "EditMenu"},
    {"EditCut", "Cu&t", "Cmd+X", "EditMenu"},
    {"EditCopy", "&Copy", "Cmd+C", "EditMenu"},
    {"EditPaste", "&Paste", "Cmd+V", "EditMenu"},
    {"EditClear", "&Delete", "Del", "EditMenu"},
    {"EditSeparator2", "-", "", "EditMenu"},
    {"EditSelectAll", "Select &All", "Cmd+A", "EditMenu"},
    {"EditMetadata", "Edit Book Metadata", "", "EditMenu"},
    {"PreferencesItem", "Preferences", "Cmd+,", "EditMenu"},
    // Sharing
    {"SharingWebServerON", "Turn Web Server On", "", "SharingMenu"},
    {"SharingSendMail", "Send by Mail", "", "SharingMenu"},
    {"SharingSendMailBook", "Selected Book", "", "SharingSendMail"},
    {"SharingSendMailMeta", "Metadata Of Selection", "", "SharingSendMail"},
    // View
    {"ViewAsIconsItem", "View as Icons", "", "ViewMenu"},
    {"ViewAsListItem", "View as List", "", "ViewMenu"},
    {"Separator1Item", "-", "", "ViewMenu"},
    {"ViewOrganizeBy", "Organize By", "", "ViewMenu"},
    {"OrganizeByCollections", "Collections", "", "ViewOrganizeBy"},
    {"OrganizeByGenres", "Genres", "", "ViewOrganizeBy"},
    {"OrganizeByAuthors", "Authors", "", "ViewOrganizeBy"},
    {"OrganizeByPublishers", "Publishers", "", "ViewOrganizeBy"},
    {"OrganizeByStatus", "Status", "", "ViewOrganizeBy"},
    {"Separator2Item", "-", "", "ViewMenu"},
    {"ShowHideBookFormItem", "Show Book Form", "Cmd+I", "ViewMenu"},
    // Window
    {"WindowMinimize", "Minimize", "Cmd+M", "WindowMenu"},
    {"WindowZoom", "Zoom", "", "WindowMenu"},
    // Help
    {"AppAbout", "About", "", "HelpMenu"},
    {"AppVisitHomePage", "Visit The Application's Home Page", "", "HelpMenu"},
    {"AppDonate", "Donate to Support ^0", "", "HelpMenu"},
    {"AppCheckUpdates", "Check For Updates...", "", "HelpMenu"},
    {"HelpAppHelp", "Folvane Help", "Cmd+?", "HelpMenu"},
};

// Heads built without entries: filled at run time.
const char* const kEmptyHeads[] = {"FileOpenRecent", "FileAddBooksToCollection", "FileListOfReferences"};

} // namespace

MainMenuBar& MainMenuBar::shared()
{
    // The static is a pointer that is not deleted, so no destructor runs at exit and other static
    // objects can still reach the menus while they are torn down. The language guarantees that the
    // first call alone builds the bar.
    static MainMenuBar* const bar = new MainMenuBar(); // lives for the process, like its menus
    return *bar;
}

MainMenuBar::MainMenuBar()
    : mRoot(MenuItem::create(QString()))
{
    // The menus go first because the entry loop finds its top-level parents among them.
    for (const Entry& menu : kMenus) {
        MenuItemRef item = MenuItem::create(QString::fromUtf8(menu.text), QVariant(), QString::fromUtf8(menu.name));
        item->submenu = true;
        mRoot->append(item);
        mBuilt.insert(item->name.toCaseFolded(), item);
    }
    for (const Entry& entry : kEntries) {
        MenuItemRef item = MenuItem::create(QString::fromUtf8(entry.text), QVariant(), QString::fromUtf8(entry.name));
        item->shortcut = QString::fromUtf8(entry.shortcut);
        const MenuItemRef parent = mRoot->find(QString::fromUtf8(entry.parent));
        // Compiled out of release builds, so a misspelt parent name shows up here just in a debug
        // build.
        Q_ASSERT(parent);
        parent->append(item);
        mBuilt.insert(item->name.toCaseFolded(), item);
    }
    // No row names these heads as its parent, so they are marked as submenus by hand. Each must
    // have a row in kEntries, as the result of find() is used unchecked.
    for (const char* head : kEmptyHeads)
        mRoot->find(QString::fromUtf8(head))->submenu = true;
}

// Letter case does not matter: "filequit" finds FileQuit. An item added at run time is not in the
// index and is reached through the tree search.
MenuItemRef MainMenuBar::find(const QString& name) const
{
    // The index holds weak references, so it keeps no removed item alive, and lock() gives null
    // for one that is gone or for a name it lacks. The name is compared again because an item may
    // have been renamed since it was indexed under the old one.
    if (const MenuItemRef built = mBuilt.value(name.toCaseFolded()).lock();
        built && built->name.compare(name, Qt::CaseInsensitive) == 0) {
        // Climbs to make sure the item still hangs in this tree. FileImportFromDropbox passes
        // FileImportFromCloud, FileImport and FileMenu and then meets the root, so it is returned.
        // An item taken out of its menu but still held elsewhere runs out of parents, leaving
        // above null, and must not be answered from the index.
        const MenuItem* above = built->parent();
        while (above && above != mRoot.get())
            above = above->parent();
        if (above)
            return built;
    }
    // Reached when the indexed item is gone, renamed or detached, so a replacement carrying the
    // same name in the tree can still be found.
    return mRoot->find(name);
}
