/*
 * Turns the tag of a menu entry into a call on the sibling that does the work. p_handleMenuAction
 * tests the tag's type first (folder, book, collection), then reads a text as a key, then a Pair
 * by its left half; runMenuEntry leads the command table into the same path. Commands on several
 * books take the selection from the view in front as ids through selectedBookIDs, or as books
 * through LibraryBookIDList::booksOfView. Nothing is remembered between calls: the view is asked
 * of the host anew each time, and the members are fixed at construction.
 */
#include "ui/library/LibraryCommands.h"

#include "base/ExportKind.h"
#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QWidget>

namespace {

// Keys compare without regard to case, so "Delete" and "delete" start the same command; two keys
// must differ in more than case.
bool same(const QString& text, const char* key)
{
    return text.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The import and copy commands: key, where from or to.
struct ExportEntry {
    const char* key;
    ExportKind kind;
};
// Holds the imports that need no folder from the user. Those from a folder or another library ask
// for one first and have their own branches in the dispatcher.
struct ImportEntry {
    const char* key;
    ImportSource source;
};
// Searched after the dispatcher's named keys, so an entry here with one of those keys would never
// be reached.
constexpr ImportEntry kImports[] = {{"import_dropbox", ImportSource::Dropbox},
                                    {"import_googledrive", ImportSource::GoogleDrive},
                                    {"search_ebook", ImportSource::SpotlightEBooks},
                                    {"search_pdf", ImportSource::SpotlightPDF},
                                    {"search_comics", ImportSource::SpotlightComics}};
// The key picks the kind handed to exportBooks: "copyToDropbox" gives ExportKind::Dropbox. A
// further destination needs a row here and no new branch.
constexpr ExportEntry kExports[] = {{"copyToAppLib", ExportKind::AppLibrary},
                                    {"copyToDiskFolder", ExportKind::DiskFolder},
                                    {"copyToCalibreFolder", ExportKind::CalibreFolder},
                                    {"copyToAppFolder", ExportKind::AppFolder},
                                    {"copyToDropbox", ExportKind::Dropbox},
                                    {"copyToGoogledrive", ExportKind::GoogleDrive}};

// Whether folder is the library of folderInUse (canonical paths) or no library.
bool isOtherLibrary(const FolderItem& folder, const FolderItem& folderInUse)
{
    if (folder.isNull() || !folder.isFolder())
        return false;
    // The database file is what makes a folder a library; a folder without it is refused before
    // any path is compared.
    if (!folder.child(QString(AppDatabase::kDatabaseFileName)).isFile())
        return false;
    // Canonical paths resolve symbolic links and "..", so a link to the folder in use counts as
    // that folder. The result is empty for a path that does not exist.
    const QString chosen = QFileInfo(folder.path()).canonicalFilePath();
    const QString inUse = folderInUse.isNull() ? QString() : QFileInfo(folderInUse.path()).canonicalFilePath();
    // An empty chosen path is refused. With no library in use inUse is empty, and an existing
    // library folder passes.
    return !chosen.isEmpty() && chosen != inUse;
}

} // namespace


// The window becomes the QObject parent and deletes this object; host is kept by reference,
// widgets and siblings are copied.
LibraryCommands::LibraryCommands(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* window)
    : QObject(window)
    , mWidgets(widgets)
    , mHost(host)
    , mSiblings(siblings)
{
}

LibraryCommands::~LibraryCommands() = default;

void LibraryCommands::bindMenuCommands(MenuHandlers& handlers)
{
    // This object is handed over as the table's host, so it must outlive the bound handlers' use.
    // Of the siblings, the side bar and the list requests go along.
    LibraryMenuState::bind(handlers, *this, LibraryMenuState::Siblings{mSiblings.sideBar, mSiblings.requests});
}

// ---- The dispatcher

void LibraryCommands::editSelectedBooks()
{
    ZNTViewableItemCollector* view = mHost.booksInFront();
    if (!view)
        return;
    // Many books are never made for the form: their ids go, their values
    // are read from the library's rows.
    if (const QList<qint64> ids = selectedBookIDs(); ids.size() > 1) {
        mSiblings.forms->showSelectionForm(ids);
        return;
    }
    // Reached with one id or none. Two selected items of which one is not stored give one id, so
    // they come here and not to the selection form.
    LibraryBookIDList::booksOfView(view, true, [this](const QList<AppBookRef>& books) { mSiblings.forms->showBookForm(books); });
}

// Returns true once the tag is recognised, even if nothing could be done, such as no selection or
// a cancelled dialog. The tests run from the most specific type to the most general, and the first
// match ends the call.
bool LibraryCommands::p_handleMenuAction(MenuItem& item)
{
    const QVariant tag = item.tag;
    // The type must match exactly; a text holding a path is not converted to a folder and goes on
    // to the key tests.
    if (tag.metaType() == QMetaType::fromType<FolderItem>()) {
        // Shown, never opened: a file's folder stands for the file.
        const FolderItem target = tag.value<FolderItem>();
        UrlOpener::revealFolder(target.isFolder() ? target : target.parent());
        return true;
    }
    if (const auto book = variantObject<AppBook>(tag)) {
        mSiblings.forms->showBookForm({book});
        return true;
    }
    if (const auto collection = variantObject<AppBookCollection>(tag)) {
        // The tag's collection is the target; the key "newcollectionForBooks" below makes the same
        // call with nullptr.
        mSiblings.sideBar->linkSelectedBooks(collection);
        return true;
    }

    ZNTViewableItemCollector* view = mHost.booksInFront();
    // Also false when there is no view. The activeBook lambda below uses view unchecked, so call
    // it only after selection has been tested.
    const bool selection = view && view->selectedCount() >= 1;
    const auto activeBook = [view] { return std::dynamic_pointer_cast<AppBook>(view->activeItem()); };

    if (!Pair::isPair(tag)) {
        // Only texts are keys: a number or another object is no command.
        if (!variantIsText(tag))
            return false;
        const QString key = tag.toString();
        if (same(key, "addbook")) {
            mSiblings.forms->showBookForm({std::make_shared<AppBook>()});
        } else if (same(key, "addbookISBN")) {
            mSiblings.lookups->showIdentifiersSheet(IdentifierKind::ISBN);
        } else if (same(key, "editReview")) {
            // Goes through the shell's notification centre, not a sibling. The window is cast to
            // QObject* because a QVariant keeps the exact pointer type it is given, and a receiver
            // has to ask for that one.
            if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
                shell->notificationCenter()->notify(QStringLiteral("showrevieweditor"),
                                                    QVariant::fromValue(static_cast<QObject*>(mWidgets.window)),
                                                    QVariant());
        } else if (same(key, "addbookFormatFile")) {
            if (selection)
                mSiblings.openings->addFileTo(activeBook());
        } else if (same(key, "addbookFormatFileLocalized")) {
            if (selection)
                mSiblings.openings->showLanguageChooser(AppBook::bookExtendedInfo(activeBook()), mWidgets.content);
        } else if (same(key, "newcollectionForBooks")) {
            mSiblings.sideBar->linkSelectedBooks(nullptr);
        } else if (same(key, "md_export_bibtex") || same(key, "md_export_comma") || same(key, "md_export_html")
                   || same(key, "md_export_tab")) {
            if (view)
                mSiblings.jobs->exportMetadata(selectedBookIDs(), LibraryBookJobs::metadataExportType(key));
        } else if (same(key, "import_folder")) {
            const FolderItem folder = bundledApp().localizedDialogChooseFolder(
                QStringLiteral("Please, choose the folder containing the books to import"), QString(), mWidgets.window);
            if (!folder.isNull())
                mSiblings.openings->beginImport(ImportRequest{ImportSource::Folder, folder});
        } else if (same(key, "import_folvanist")) {
            const FolderItem folder = bundledApp().localizedDialogChooseFolder(
                QStringLiteral("Please, choose an Application Library folder (different from that one in use) to "
                               "import"),
                QString(), mWidgets.window);
            // Cancelling must leave here: isOtherLibrary is false for a null folder too, and the
            // alert below would then answer a mere cancel.
            if (folder.isNull())
                return true;
            if (!isOtherLibrary(folder, mHost.libraryFolder())) {
                bundledApp().localizedDialogAlert(
                    QStringLiteral("The chosen folder is not another library of the application."),
                    QStringLiteral("Choose the folder of a library other than the one in use."), QString(), mWidgets.window);
                return true;
            }
            mSiblings.openings->beginImport(ImportRequest{ImportSource::AppLibrary, folder});
        } else if (same(key, "editmulti")) {
            editSelectedBooks();
        } else if (same(key, "delete")) {
            if (view)
                LibraryBookIDList::booksOfView(view, true,
                                               [this](const QList<AppBookRef>& books) { mSiblings.actions->removeBooks(books); });
        } else if (same(key, "send_mail") || same(key, "sendmetadata_mail")) {
            mSiblings.lookups->sendMail(key, mHost.booksInFront());
        } else {
            // The tables come last. A match returns from inside its loop, so running past both
            // loops means the text is no known key and leads to false.
            for (const ImportEntry& l : kImports) {
                if (same(key, l.key)) {
                    mSiblings.openings->beginImport(ImportRequest{l.source, {}});
                    return true;
                }
            }
            for (const ExportEntry& l : kExports) {
                if (same(key, l.key)) {
                    // The focus is cleared before the selection is read, and also when there is no
                    // view to copy from.
                    mHost.clearKeyboardFocus();
                    if (view)
                        mSiblings.jobs->exportBooks(selectedBookIDs(), l.kind);
                    return true;
                }
            }
            return false;
        }
        return true;
    }

    // The left half decides what the pair means, the right half is its argument: ("convert",
    // format) converts the selection, (point, item) shows the item's card at the point.
    const Pair pair = tag.value<Pair>();
    if (pair.left.metaType() == QMetaType::fromType<QPoint>()) {
        mSiblings.cards->showCard(pair.right, pair.left.toPoint());
        return true;
    }
    // The book on the left only selects this branch; markSelection receives the pair whole.
    if (variantObject<AppBook>(pair.left)) {
        mSiblings.actions->markSelection(pair);
        return true;
    }
    // Unlike a plain text, a pair counts as handled whatever its left half holds: an unknown key
    // falls through to true as well.
    if (!variantIsText(pair.left))
        return true;
    const QString key = pair.left.toString();
    if (same(key, "export")) {
        if (selection)
            mSiblings.openings->exportCover(AppBook::bookExtendedInfo(activeBook()), pair.right.toString());
    } else if (same(key, "convert")) {
        if (view)
            mSiblings.jobs->convert(selectedBookIDs(), pair.right.toString());
    } else if (same(key, "readbook")) {
        // The book comes from the pair and not from the selection, so the command works with
        // nothing selected. A right half that is no book starts nothing.
        if (const auto book = variantObject<AppBook>(pair.right))
            mSiblings.openings->read(book);
    } else if (same(key, "buybook")) {
        if (const auto book = variantObject<AppBook>(pair.right))
            mSiblings.lookups->searchOffersToBuy(book);
    }
    return true;
}

// Two routes with one rule, that an id must be above 0. Selected rows with the ids 12, 0 and 40
// give {12, 40}, so the result can be shorter than the selection, and it is empty without a view.
QList<qint64> LibraryCommands::selectedBookIDs() const
{
    QList<qint64> ids;
    ZNTViewableItemCollector* view = mHost.booksInFront();
    if (!view)
        return ids;
    // Rows of ids answer theirs without their books.
    if (auto* rows = dynamic_cast<LibraryBookIDList*>(view->rows())) {
        for (const qint64 row : view->rowsSelected())
            if (const qint64 id = rows->idAt(row); id > 0)
                ids.append(id);
        return ids;
    }
    // Other row sources have no ids to ask for, so the selected items are taken as books and each
    // one's identity is read.
    for (const AppBookRef& book : BookListAccess::books(view->itemsSelected())) {
        const qint64 id = BookListAccess::identity(*book).id;
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

// ---- The commands the menu bar's entries run

bool LibraryCommands::runMenuEntry(MenuItem& entry)
{
    return p_handleMenuAction(entry);
}

void LibraryCommands::backUp()
{
    // Application-modal; a cancelled dialog starts nothing.
    const FolderItem folder = bundledApp().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the destination folder for the backup"), QString(), nullptr);
    if (!folder.isNull())
        mSiblings.requests->ask(AppDatabaseTask::BackupLibrary{folder}, QString());
}

void LibraryCommands::selectAll()
{
    ZNTViewableItemCollector* view = mHost.booksInFront();
    if (!view)
        return;
    // Selecting comes before the report below, so the host finds the new selection when it is told
    // of the change.
    view->selectAll();
    // The list reports its new selection; the shelf selects silently.
    if (view == mWidgets.shelf)
        mHost.selectionChanged(mWidgets.shelf);
}

// If another window's library is being shared, the first call stops that server and a second one
// starts sharing this library.
void LibraryCommands::toggleWebServer()
{
    AppShell* shell = AppShell::instance();
    if (!shell)
        return;
    // One server for the application: the toggle stops whatever is shared.
    if (shell->WebServerActive())
        shell->WebServerStop();
    else
        shell->WebServerStart(mHost.currentLibrary());
}

void LibraryCommands::showView(BooksView view)
{
    mHost.showView(view);
}

void LibraryCommands::toggleDrawer()
{
    mHost.toggleDrawer();
}

void LibraryCommands::menusFollow()
{
    // Both tests are needed: a closed window may still exist, and a window that is not in front
    // would set the shared menu bar by its own state.
    if (!mHost.isClosed() && MenuCommands::frontWindow() == mWidgets.window)
        mHost.enableMenuItems();
}
