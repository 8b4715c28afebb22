/*
 * Holds the pointer to the installed shell and gives the shell operations that have a default
 * their fallback answers. The fallbacks open nothing and answer null or false, so a caller can
 * tell that nobody took the request on; quitting still ends the event loop. The library file
 * chooser is static and works without an installed shell.
 */
#include "ui/shared/AppShell.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "base/ZNTBundledApp.h"
#include "ui/shared/HostingWindow.h"

#include <QWidget>

namespace {
// Not owned: nothing here deletes a shell, so whoever installs one must uninstall it before it
// dies.
AppShell* gShell = nullptr; // event-loop thread only
} // namespace

AppShell* AppShell::instance()
{
    return gShell;
}

AppShell* AppShell::install(AppShell* shell)
{
    // After the swap the parameter holds the previous shell, which a caller can install again
    // later.
    std::swap(gShell, shell);
    return shell;
}

QDialog* AppShell::windowFormCreate(const QString&, QWidget*, const QColor&, QWidget*)
{
    return nullptr;
}

void AppShell::showWebSharingSettings(QWidget*) {}

bool AppShell::booksImportDrop(QWidget*, const QList<FolderItem>&)
{
    return false;
}

bool AppShell::booksImportDisplay(const AppDatabaseRef&, const ImportRequest&, QWidget*, const QSize&)
{
    return false;
}

FolderItem AppShell::chooseLibraryFile(const FolderItem& startIn, QWidget* window)
{
    const ZNTApplicationLib::ZNTBundledApp& app = ZNTApplicationLib::ZNTBundledApp::shared();
    QString filter;
    if (const FileType* type = AppFileTypes::ApplicationDatabase()) {
        QStringList patterns;
        // Extensions are expected to carry their dot: ".a;.b" gives "Library (*.a *.b)". Without a
        // file type the filter stays empty.
        for (const QString& extension : type->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(QLatin1Char('*') + extension);
        filter = app.localizedString(QStringLiteral("Library")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                 + QLatin1Char(')');
    }
    const QList<FolderItem> chosen = app.localizedDialogChooseFile(
        QStringLiteral("Please, Choose the Library File To Open"), QString(), filter, false, window,
        startIn.isFolder() ? startIn : FolderItem());
    // An empty list, as after a cancel, gives a default-constructed item.
    return chosen.value(0);
}

void AppShell::libraryOpen(const FolderItem&) {}

bool AppShell::libraryLoadFailed(QWidget*, const FolderItem&, AppLibraryStatus::Code, const QString&)
{
    return false;
}

void AppShell::quit()
{
    HostingWindow::endEventLoop();
}
