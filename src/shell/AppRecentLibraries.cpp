// App: the Open Recent submenu, its entries' names and the look for the
// libraries that are gone.
#include "shell/App.h"

#include "core/TextUtilities.h"
#include "core/WorkerCall.h"
#include "library/AppDatabase.h"
#include "ui/shared/MainMenuBar.h"

#include <QFileInfo>

void App::pp_nameRecentLibraries()
{
    if (!mRecentLibrariesManager)
        return;
    // Entries written before the name rule held carry the database file's
    // name as their label; only the path is looked at here.
    for (const ZNTRecentDocuments::EntryRef& entry : mRecentLibrariesManager->items()) {
        const FolderItem file = entry->file();
        if (file.isNull())
            continue;
        const QString name = AppDatabase::libraryName(entry->label(), file.parent());
        if (!name.isEmpty())
            entry->setLabel(name);
    }
}

bool App::pp_renameRecentLibrary(const ZNTCoreLib::ZNTDataReference& reference)
{
    if (!mRecentLibrariesManager)
        return false;
    const std::optional<QByteArray> content = reference.content();
    for (const ZNTRecentDocuments::EntryRef& entry : mRecentLibrariesManager->items()) {
        if (entry->content() != content)
            continue;
        // Exact: a label whose letter case changed is written anew.
        if (entry->label() == reference.label())
            return false;
        entry->setLabel(reference.label());
        return true;
    }
    return false;
}

void App::pp_updateRecentMenu()
{
    pp_buildRecentMenu();
    pp_lookForRecentLibraries();
}

void App::pp_buildRecentMenu()
{
    const MenuItemRef recent = MainMenuBar::shared().find(QStringLiteral("FileOpenRecent"));
    if (!recent)
        return;
    recent->removeAll();
    pp_nameRecentLibraries();
    if (mRecentLibrariesManager) {
        for (const ZNTRecentDocuments::MenuItem& entry : mRecentLibrariesManager->menuItems()) {
            const ZNTRecentDocuments::EntryRef reference = entry.entry();
            const FolderItem file = reference ? reference->file() : FolderItem();
            QString text = MenuItem::literal(entry.text);
            // Still chosen to say where it was looked for.
            if (!file.isNull() && mRecentLibrariesGone.contains(file.path()))
                text = ZNTCoreLib::zntReplacedFirst(localizedString(QStringLiteral("^0 (not found)")), QStringLiteral("^0"), text);
            MenuItemRef item = MenuItem::create(text, entry.tag);
            item->enabled = entry.enabled;
            item->actionHandler = [this](MenuItem& chosen) {
                if (mRecentLibrariesManager)
                    mRecentLibrariesManager->p_MenuItemAction(chosen.tag);
                return true;
            };
            recent->append(item);
        }
    }
    recent->submenu = true;
    recent->enabled = recent->count() > 0;
    recent->rebuildMenu();
}

void App::pp_lookForRecentLibraries()
{
    if (!mRecentLibrariesManager || mLookingForRecentLibraries)
        return;
    QStringList files;
    for (const ZNTRecentDocuments::EntryRef& entry : mRecentLibrariesManager->items())
        if (const FolderItem file = entry->file(); !file.isNull())
            files.append(file.path());
    if (files.isEmpty())
        return;
    // A library may lie on a slow or network disk: looked for on a worker.
    mLookingForRecentLibraries = true;
    runOnWorker(
        this,
        [files] {
            QSet<QString> gone;
            for (const QString& file : files)
                if (!QFileInfo::exists(file))
                    gone.insert(file);
            return gone;
        },
        [this](const QSet<QString>& gone) {
            mLookingForRecentLibraries = false;
            if (gone == mRecentLibrariesGone)
                return;
            mRecentLibrariesGone = gone;
            pp_buildRecentMenu();
        });
}
