// LibraryViewerWind: the menu command dispatcher. The entries of the menu
// bar the window serves and of its book contextual menu carry a tag; the
// dispatcher reads it and starts the command. Kinds of tag, in the order
// they are told apart: a file or folder (shown in the file manager), a book
// (its form), a collection (the selection joins it), a text key, a pair
// (point, book or key on the left).
//
// Paths come from stored records: nothing is ever launched from here; a
// file's folder is shown instead of the file.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryLookups.h"

#include "base/ExportKind.h"
#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/BookListAccess.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>

namespace {

// The whole text has to match, with case ignored: "AddBook" equals "addbook", while "addbookISBN"
// does not. So a key that begins with another key can be tested in any order.
bool same(const QString& text, const char* key)
{
    return text.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The import and copy commands: key, where from or to.
struct ExportEntry {
    const char* key;
    ExportKind kind;
};
// These rows hold only imports that need nothing but their source. An import that has to ask for a
// folder first has its own branch in p_handleMenuAction.
struct ImportEntry {
    const char* key;
    ImportSource source;
};
// Searched from the top once no named branch has taken the key, so a row whose key also has a
// branch would never be reached.
constexpr ImportEntry kImports[] = {{"import_dropbox", ImportSource::Dropbox},
                                    {"import_googledrive", ImportSource::GoogleDrive},
                                    {"search_ebook", ImportSource::SpotlightEBooks},
                                    {"search_pdf", ImportSource::SpotlightPDF},
                                    {"search_comics", ImportSource::SpotlightComics}};
// A match passes the row's kind to the export job along with the ids of the selection; any
// question about the destination is left to that job.
constexpr ExportEntry kExports[] = {{"copyToAppLib", ExportKind::AppLibrary},
                                    {"copyToDiskFolder", ExportKind::DiskFolder},
                                    {"copyToCalibreFolder", ExportKind::CalibreFolder},
                                    {"copyToAppFolder", ExportKind::AppFolder},
                                    {"copyToDropbox", ExportKind::Dropbox},
                                    {"copyToGoogledrive", ExportKind::GoogleDrive}};

// Whether folder is the library of folderInUse (canonical paths) or no library.
bool isOtherLibrary(const FolderItem& folder, const FolderItem& folderInUse)
{
    // True comes back only for a folder that holds a database file and is not the library in use.
    // Null and plain files are turned away before child() is asked for anything.
    if (folder.isNull() || !folder.isFolder())
        return false;
    if (!folder.child(QString(AppDatabase::kDatabaseFileName)).isFile())
        return false;
    // Canonical paths have links and ".." resolved, so a link to the library in use compares equal
    // to it and is refused. Qt gives an empty path for something that does not exist, and that is
    // refused below too.
    const QString chosen = QFileInfo(folder.path()).canonicalFilePath();
    // With no library in use this stays empty, and as the chosen path must not be empty, the two
    // then differ and the chosen library is accepted.
    const QString inUse = folderInUse.isNull() ? QString() : QFileInfo(folderInUse.path()).canonicalFilePath();
    return !chosen.isEmpty() && chosen != inUse;
}

} // namespace

// Takes one of two routes by the size of the selection: two or more ids open the selection form,
// anything less goes through the book objects of the view.
void LibraryViewerWind::editSelectedBooks()
{
    ZNTViewableItemCollector* view = mCurBooksContainer;
    if (!view)
        return;
    // Many books are never made for the form: their ids go, their values
    // are read from the library's rows.
    if (const QList<qint64> ids = selectedBookIDs(); ids.size() > 1) {
        mForms->showSelectionForm(ids);
        return;
    }
    // Reached with one id or none. The form is opened from the callback, once the books are handed
    // over.
    LibraryBookIDList::booksOfView(view, true, [this](const QList<AppBookRef>& books) { mForms->showBookForm(books); });
}

// The result tells whether the tag was recognised, not whether anything happened: a known command
// with no selection or a cancelled dialog still gives true. False is left for a lone tag that is
// not text and for an unknown key.
bool LibraryViewerWind::p_handleMenuAction(MenuItem& item)
{
    const QVariant tag = item.tag;
    // Object tags are told apart by type before any text is read, so they never reach the key
    // comparisons.
    if (tag.metaType() == QMetaType::fromType<FolderItem>()) {
        // Shown, never opened: a file's folder stands for the file.
        const FolderItem target = tag.value<FolderItem>();
        UrlOpener::revealFolder(target.isFolder() ? target : target.parent());
        return true;
    }
    if (const auto book = variantObject<AppBook>(tag)) {
        mForms->showBookForm({book});
        return true;
    }
    if (const auto collection = variantObject<AppBookCollection>(tag)) {
        mSideBar->linkSelectedBooks(collection);
        return true;
    }

    // May be null when no container is current; each branch below that dereferences it tests it
    // first, directly or through selection.
    ZNTViewableItemCollector* view = mCurBooksContainer;
    // True implies that view is not null, which activeBook relies on.
    const bool selection = view && view->selectedCount() >= 1;
    // Dereferences view without a test, so call it only behind selection. It gives null when the
    // active item is not an AppBook, and that null is passed on to the callee.
    const auto activeBook = [view] { return std::dynamic_pointer_cast<AppBook>(view->activeItem()); };

    if (!Pair::isPair(tag)) {
        // Only texts are keys: a number or another object is no command.
        if (!variantIsText(tag))
            return false;
        const QString key = tag.toString();
        if (same(key, "addbook")) {
            mForms->showBookForm({std::make_shared<AppBook>()});
        } else if (same(key, "addbookISBN")) {
            mLookups->showIdentifiersSheet(IdentifierKind::ISBN);
        } else if (same(key, "editReview")) {
            p_post(QStringLiteral("showrevieweditor"), QVariant());
        } else if (same(key, "addbookFormatFile")) {
            // Works on the active book alone, however many are selected.
            if (selection)
                mOpenings->addFileTo(activeBook());
        } else if (same(key, "addbookFormatFileLocalized")) {
            if (selection)
                mOpenings->showLanguageChooser(AppBook::bookExtendedInfo(activeBook()), mContent);
        } else if (same(key, "newcollectionForBooks")) {
            // The same call as for a collection tag, with null in place of the collection.
            mSideBar->linkSelectedBooks(nullptr);
        } else if (same(key, "md_export_bibtex") || same(key, "md_export_comma") || same(key, "md_export_html")
                   || same(key, "md_export_tab")) {
            // Only the view is tested here, so the list of ids may be empty when it reaches the
            // job.
            if (view)
                mJobs->exportMetadata(selectedBookIDs(), LibraryBookJobs::metadataExportType(key));
        } else if (same(key, "import_folder")) {
            const FolderItem folder = bundledApp().localizedDialogChooseFolder(
                QStringLiteral("Please, choose the folder containing the books to import"), QString(), this);
            if (!folder.isNull())
                mOpenings->beginImport(ImportRequest{ImportSource::Folder, folder});
        } else if (same(key, "import_folvanist")) {
            const FolderItem folder = bundledApp().localizedDialogChooseFolder(
                QStringLiteral("Please, choose an Application Library folder (different from that one in use) to "
                               "import"),
                QString(), this);
            // A cancelled dialog ends quietly. This test must come before the library check, which
            // also refuses a null folder and would answer a cancel with an alert.
            if (folder.isNull())
                return true;
            if (!isOtherLibrary(folder, mFolder)) {
                bundledApp().localizedDialogAlert(
                    QStringLiteral("The chosen folder is not another library of the application."),
                    QStringLiteral("Choose the folder of a library other than the one in use."), QString(), this);
                return true;
            }
            mOpenings->beginImport(ImportRequest{ImportSource::AppLibrary, folder});
        } else if (same(key, "editmulti")) {
            editSelectedBooks();
        } else if (same(key, "delete")) {
            // Removal works on book objects, which arrive through the callback, where the export
            // commands pass on ids.
            if (view)
                LibraryBookIDList::booksOfView(view, true,
                                               [this](const QList<AppBookRef>& books) { mActions->removeBooks(books); });
        } else if (same(key, "send_mail") || same(key, "sendmetadata_mail")) {
            // Two commands share this call; the key goes along to tell them apart, and the view is
            // passed untested.
            mLookups->sendMail(key, mCurBooksContainer);
        } else {
            // The tables come last. A matching row returns at once, because falling out of both
            // loops means the key is unknown.
            for (const ImportEntry& l : kImports) {
                if (same(key, l.key)) {
                    mOpenings->beginImport(ImportRequest{l.source, {}});
                    return true;
                }
            }
            for (const ExportEntry& l : kExports) {
                if (same(key, l.key)) {
                    // Focus is given up before the ids are collected, and even when there is no
                    // view to export from.
                    clearKeyboardFocus();
                    if (view)
                        mJobs->exportBooks(selectedBookIDs(), l.kind);
                    return true;
                }
            }
            return false;
        }
        return true;
    }

    const Pair pair = tag.value<Pair>();
    // The point on the left is where the card goes; the right side says what it shows.
    if (pair.left.metaType() == QMetaType::fromType<QPoint>()) {
        mCards->showCard(pair.right, pair.left.toPoint());
        return true;
    }
    // The book on the left only identifies the kind of command; the whole pair is handed on.
    if (variantObject<AppBook>(pair.left)) {
        mActions->markSelection(pair);
        return true;
    }
    // A pair with any other left side counts as handled and does nothing, unlike a lone tag of
    // unknown type, which gives false.
    if (!variantIsText(pair.left))
        return true;
    const QString key = pair.left.toString();
    if (same(key, "export")) {
        // Uses the active book only, while "convert" below takes the whole selection: with three
        // books selected, one cover is exported but three ids go to the conversion.
        if (selection)
            mOpenings->exportCover(AppBook::bookExtendedInfo(activeBook()), pair.right.toString());
    } else if (same(key, "convert")) {
        if (view)
            mJobs->convert(selectedBookIDs(), pair.right.toString());
    } else if (same(key, "readbook")) {
        // The book comes from the pair itself, not from the selection, so this works with nothing
        // selected. A right side that is no book is ignored.
        if (const auto book = variantObject<AppBook>(pair.right))
            mOpenings->read(book);
    } else if (same(key, "buybook")) {
        if (const auto book = variantObject<AppBook>(pair.right))
            mLookups->searchOffersToBuy(book);
    }
    // Also reached by a text key that matched none of the four, so an unknown key in a pair is
    // reported as handled.
    return true;
}
