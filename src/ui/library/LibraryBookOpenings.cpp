// LibraryBookOpenings: the import pane, the cloud browser, the reader, the
// cover export, the add-file dialog, the language chooser and the drag out.
#include "ui/library/LibraryBookOpenings.h"

#include "base/ImportSource.h"
#include "core/Variant.h"
#include "model/book/AppBook.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "services/AppBookServices.h"
#include "services/AppImageExport.h"
#include "ui/library/LanguageChooseView.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/BookReading.h"
#include "ui/shared/CloudStorage.h"

#include <QColor>
#include <QDrag>
#include <QWidget>

LibraryBookOpenings::LibraryBookOpenings(QWidget* window, Host& host) : QObject(window), mWindow(window), mHost(host)
{
}

void LibraryBookOpenings::beginImport(const ImportRequest& request)
{
    // This comes first, so the host is asked for its size and its library after the focus has
    // dropped and a list query has stopped.
    mHost.importStarting();
    const QSize window = mHost.windowSize();
    if (request.kind == ImportSource::Dropbox || request.kind == ImportSource::GoogleDrive) {
        // The browser leaves 20 of the width and 8 of the height free: a window of 1000 x 700
        // gives 980 x 692. The library is not passed along; showCloudBrowser() asks the host for
        // it.
        showCloudBrowser(request.kind, QSize(window.width() - 20, window.height() - 8));
        return;
    }
    // Nine tenths of the width and three quarters of the height, cut to whole numbers: 1001 x 701
    // gives 900 x 525.
    showImportPane(mHost.libraryForImport(), request,
                   QSize(int(double(window.width()) * 0.9), int(double(window.height()) * 0.75)));
}

void LibraryBookOpenings::addFileTo(const AppBookRef& book)
{
    if (!book)
        return;
    // A basic book is exchanged for its extended version first. Should that come back null,
    // addFileDialog() ends at its own check.
    addFileDialog(book->isBasic() ? AppBook::bookExtendedInfo(book) : book);
}

void LibraryBookOpenings::showLanguageChooser(const AppBookRef& book, QWidget* content)
{
    if (!content)
        return;
    auto* pane = new LanguageChooseView(book, content);
    // Centred in the content area, each coordinate cut toward zero.
    const int left = int(double(content->width()) / 2.0 - double(pane->width()) / 2.0);
    // A pane larger than the content gets a negative coordinate: heights of 300 and 401 give 150 -
    // 200.5 = -50.5, cut to -50.
    const int top = int(double(content->height()) / 2.0 - double(pane->height()) / 2.0);
    pane->move(left, top);
    ZNTGUIUtilities::colorForLabelsInView(pane, QColor(0xFF, 0xFF, 0xFF));
    pane->show();
    pane->raise();
}

void LibraryBookOpenings::showImportPane(const AppDatabaseRef& library, const ImportRequest& request, const QSize& size)
{
    if (AppShell* shell = AppShell::instance())
        shell->booksImportDisplay(library, request, mWindow, size);
}

void LibraryBookOpenings::showCloudBrowser(ImportSource kind, const QSize& size)
{
    // The library is asked for once a storage is found, so without one the host is not troubled.
    if (CloudStorage* storage = CloudStorage::instance())
        storage->displayImportBrowser(mHost.libraryForImport(), kind, mWindow, size);
}

void LibraryBookOpenings::read(const AppBookRef& book)
{
    if (!book)
        return;
    if (BookReading* reading = BookReading::instance())
        reading->bookRead(objectVariant(book), mWindow);
}

void LibraryBookOpenings::exportCover(const AppBookRef& book, const QString& format)
{
    if (book)
        AppImageExport::bookImageExport(objectVariant(book), format, mWindow);
}

void LibraryBookOpenings::addFileDialog(const AppBookRef& book)
{
    if (!book)
        return;
    AppShell* shell = AppShell::instance();
    // The application's preferences and lists outlive every dialog.
    const std::shared_ptr<const AppPreference> preferences(shell ? shell->preferences() : nullptr,
                                                           [](const AppPreference*) {});
    // Both pointers carry a deleter that does nothing, because the shell keeps ownership; the
    // default deleter would destroy the shell's objects with the last copy. Without a shell both
    // hold null, and the dialog is still asked for.
    const std::shared_ptr<const AppLocalizedLists> lists(shell ? shell->localizedLists() : nullptr,
                                                         [](const AppLocalizedLists*) {});
    AppBookServices(preferences, lists).bookDialogAddFile(book, mWindow);
}

void LibraryBookOpenings::startDrag(QDrag* drag)
{
    // Qt deletes the drag when it is over; on X11 that is after the target
    // has read the data, which may come after exec() returned.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
