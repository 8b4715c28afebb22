#include "ui/shared/AppShell.h"

#include "ui/shared/HostingWindow.h"

namespace {
AppShell* gShell = nullptr; // event-loop thread only
} // namespace

AppShell* AppShell::instance()
{
    return gShell;
}

AppShell* AppShell::install(AppShell* shell)
{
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

bool AppShell::booksImportDisplay(const AppDatabaseRef&, ImportSource, const QVariant&, QWidget*, const QSize&)
{
    return false;
}

void AppShell::quit()
{
    HostingWindow::endEventLoop();
}
