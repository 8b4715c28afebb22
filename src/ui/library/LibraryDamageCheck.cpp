/*
 * Checks a library's file for damage on a pool worker and, when problems turn up, asks on the
 * event loop whether to open another library in its place. start() gathers plain values and weak
 * references, the worker turns them into a problem text and a backup folder, and tell() shows what
 * alertFor() composes and acts on the answer. The run object is the one thing that caller and
 * worker share.
 */
#include "ui/library/LibraryDamageCheck.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ThreadHandOver.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "library/LibraryFileCheck.h"
#include "ui/shared/AppShell.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace LibraryDamageCheck {

std::shared_ptr<LibraryFileCheck::Run> start(QWidget* window, const AppDatabaseRef& library)
{
    if (!window || !library || library->rootFolder().isNull())
        return nullptr;
    // A library without a hold counts as one that needs no check, the same as a clean end.
    if (!library->hold() || !library->hold()->followsUncleanEnd())
        return nullptr;
    const FolderItem folder = library->rootFolder();
    const auto settings = library->dbSettings();
    // Read here, so the worker gets a plain value and never touches the settings; without settings
    // it is a null item.
    const FolderItem recorded = settings ? settings->lastBackupFolder() : FolderItem();
    QPointer<QWidget> shown(window);
    // The check reads the whole file: never on the way to the window; where
    // the backups are is looked at there too. It keeps neither the window
    // nor the library.
    const std::weak_ptr<AppDatabase> checked = library;
    // Owned by both the caller and the task, so either may let go first.
    auto run = std::make_shared<LibraryFileCheck::Run>();
    QThreadPool::globalInstance()->start(ThreadHandOver::task([folder, recorded, shown, checked, run] {
        const QString problems = run->problems(folder);
        if (problems.isEmpty())
            return;
        // Looked up only after damage was found, so a sound library costs no look at the backup
        // disk.
        const FolderItem backups = backupFolder(recorded);
        // Goes through the application object because the window may be gone by now; the weak
        // references are tested on the event loop, where windows are destroyed. The locked
        // reference then keeps the library alive until tell() returns, dialog included.
        ThreadHandOver::invoke(QCoreApplication::instance(), [shown, checked, problems, backups] {
            if (const AppDatabaseRef library = checked.lock(); library && shown)
                tell(*library, problems, backups, shown);
        });
    }));
    return run;
}

// Each ^0 takes the first entry of its list: a library named Novels gives "The library “Novels” is
// damaged." The sentences on the last backup and its folder are added only when known.
DialogService::Alert alertFor(const AppDatabase& library, const QString& problems, const FolderItem& backups,
                              QWidget* window)
{
    const QString name = library.libraryName();
    const auto settings = library.dbSettings();
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Stop;
    alert.message = bundledApp().localizedFormat(QStringLiteral("The library “^0” is damaged."), {name});
    QString explanation = bundledApp().localizedFormat(
        QStringLiteral("Its file “^0” failed SQLite's check: some books may be missing, and changes may not be "
                       "stored. A backup of the library can be opened in its place: each backup is a folder named "
                       "after the day it was made and the library, in the folder chosen for it."),
        {library.source().value<FolderItem>().path()});
    if (const std::optional<QDateTime> last = settings ? settings->lastBackupDate() : std::nullopt)
        explanation += u' '
                       + bundledApp().localizedFormat(QStringLiteral("The last backup was made on ^0."),
                                               {QLocale().toString(*last, QLocale::LongFormat)});
    if (!backups.isNull())
        explanation += u' ' + bundledApp().localizedFormat(QStringLiteral("The backups are kept in “^0”."), {backups.path()});
    alert.explanation = explanation;
    alert.actionCaption = bundledApp().localizedString(QStringLiteral("Open a Backup…"));
    alert.withCancel = true;
    alert.cancelCaption = bundledApp().localizedString(QStringLiteral("Keep It Open"));
    alert.details = problems;
    alert.window = window;
    return alert;
}

void tell(const AppDatabase& library, const QString& problems, const FolderItem& backups, QWidget* window)
{
    const auto dialogs = DialogService::installed();
    // Without installed dialogs, or when the person keeps the library open, nothing further
    // happens.
    if (!dialogs || !dialogs->confirm(alertFor(library, problems, backups, window)))
        return;
    // The chooser opens where the backups are, ready to pick one's library file.
    const FolderItem chosen = AppShell::chooseLibraryFile(backups, window);
    // A null choice opens nothing.
    if (AppShell* shell = AppShell::instance(); shell && !chosen.isNull())
        shell->libraryOpen(chosen);
}

FolderItem backupFolder(const FolderItem& recorded)
{
    // The null test comes first, so the disk is asked only about a recorded folder; one that has
    // gone gives a null item, which alertFor() leaves out.
    return !recorded.isNull() && recorded.isFolder() ? recorded : FolderItem();
}

} // namespace LibraryDamageCheck
