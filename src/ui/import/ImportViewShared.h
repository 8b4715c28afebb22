#pragma once
// What the import pane and the cloud browser share: the kind icons of
// their rows, the menu entry behind a chosen action, and the import job's
// request as every import starts it (the preferences' copyFiles, the
// application's notices). Event-loop thread.

#include "base/AppPreference.h"
#include "core/gui/PictureUtilities.h"
#include "services/import/AppImportJob.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportTuning.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MenuItem.h"

#include <QHash>
#include <QImage>

// The application's picture of that name fitted to side x side; none when
// it cannot be read. Kept per name and side.
inline QImage importRowIcon(const QString& name, int side)
{
    static QHash<QString, QImage> icons;
    const QString key = name + QLatin1Char('@') + QString::number(side);
    const auto found = icons.constFind(key);
    if (found != icons.constEnd())
        return *found;
    const QImage icon = ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(name), side, side);
    icons.insert(key, icon);
    return icon;
}

// The entry of menu whose Qt action is action; none when it is no entry of it.
inline const MenuItem* importMenuEntryOf(const MenuItemRef& menu, const QAction* action)
{
    if (!menu || !action)
        return nullptr;
    for (const MenuItemRef& entry : menu->allEntries()) {
        if (!entry->isSeparator() && entry->action() == action)
            return entry.get();
    }
    return nullptr;
}

// A request into library with the duplicate check, the user's copyFiles
// (then tuning's changes, for tests) and the application's notices.
inline AppImportJob::Request importJobRequest(const AppDatabaseRef& library, const ImportTuning& tuning,
                                              const QString& reporter)
{
    AppImportJob::Request request;
    request.library = library;
    if (AppShell* shell = AppShell::instance()) {
        if (shell->preferences())
            request.options.copyFiles = shell->preferences()->copyFiles();
        request.notices = shell->notificationCenter();
    }
    tuning.applyTo(request.options);
    request.checkDuplicates = true;
    request.failureMessage = importText(QStringLiteral("Some books could not be imported."));
    request.reporter = reporter;
    return request;
}
