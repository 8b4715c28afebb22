/*
 * Weighs a release found by the update check against the running version, puts the offer to the
 * user and later recognises the finished download as that release. The check's answer arrives in
 * pp_appUpdateChecked or pp_appUpdateFailed; both clear mmStartupCheck, so it has to be set again
 * before another silent check. The release stays in mmUpdateInfo, where pp_downloadCompleted
 * compares its address with what was downloaded. The donate and application pages take their host
 * from the configured feed.
 */
#include "shell/AppUpdates.h"

#include "shell/App.h"

#include "base/ZNTAppUpdaterSession.h"
#include "core/TextUtilities.h"
#include "core/gui/DialogService.h"
#include "core/FolderItem.h"
#include "ui/forms/NewVersionInfoWind.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/UrlOpener.h"
#include "webservices/core/ZNTHTTPDownloader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QUrl>

using ZNTAppUpdaterLib::ZNTAppUpdateItem;
using ZNTCoreLib::zntReplacedFirst;

AppUpdates::AppUpdates(App& app) : mApp(app)
{
}

AppUpdates::Version AppUpdates::parseVersion(const QString& text)
{
    // The stage letter comes off first, so that the last number converts: "2.5.0b" gives stageCode
    // 2, then 2, 5 and 0 from "2.5.0".
    Version version;
    QString numbers = text.trimmed();
    if (!numbers.isEmpty() && numbers.back().isLetter()) {
        const QChar stage = numbers.back().toLower();
        // Either letter case counts, and a letter other than a, b or f gives 0. Text without a
        // letter never gets here and keeps the default 3.
        version.stageCode = stage == u'a' ? 1 : stage == u'b' ? 2 : stage == u'f' ? 3 : 0;
        numbers.chop(1);
    }
    const QStringList parts = numbers.split(QLatin1Char('.'));
    qint64* fields[] = {&version.major, &version.minor, &version.bug};
    // "1.0" leaves bug at 0 and a fourth number is ignored. A piece that is not a number becomes
    // 0, which is what toLongLong returns on failure.
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        *fields[i] = parts.at(i).toLongLong();
    return version;
}

AppUpdates::Version AppUpdates::runningVersion() const
{
    if (mTestVersion)
        return *mTestVersion;
    return parseVersion(QCoreApplication::applicationVersion());
}

bool AppUpdates::isNewer(const ZNTAppUpdateItem& item, const Version& running)
{
    const qint64 offered[] = {item.version_major(), item.version_minor(), item.version_bug(), item.version_stageCode()};
    const qint64 have[] = {running.major, running.minor, running.bug, running.stageCode};
    // The first field that differs decides: 2.10.0 is above 2.9.5, as 10 > 9 is met before the bug
    // numbers. With equal numbers the stage counts, so a beta 2.5.0 (2) is not newer than a final
    // 2.5.0 (3).
    for (int i = 0; i < 4; ++i)
        if (offered[i] != have[i])
            return offered[i] > have[i];
    return false;
}

QString AppUpdates::versionText(const ZNTAppUpdateItem& item)
{
    QString text = QString::number(item.version_major()) + QLatin1Char('.') + QString::number(item.version_minor())
                   + QLatin1Char('.') + QString::number(item.version_bug());
    if (item.version_stage().compare(QLatin1String("f"), Qt::CaseInsensitive) != 0)
        text += item.version_stage();
    return text;
}

void AppUpdates::pp_appUpdateFailed(const QString& why)
{
    const bool startup = mmStartupCheck;
    mmStartupCheck = false;
    // A check that could not be made is no news either way: the launch's
    // stays silent, the menu's says why.
    if (!startup)
        mApp.localizedDialogAlert(QStringLiteral("The update server could not be reached."), why, QString(), nullptr);
}

void AppUpdates::pp_appUpdateChecked(const std::shared_ptr<ZNTAppUpdateItem>& item)
{
    mmUpdateInfo = item;
    // Copied before the member is cleared: the copy still decides below whether "No updates found"
    // is said, while the member is already clear when a dialog opens.
    const bool startup = mmStartupCheck;
    mmStartupCheck = false;
    if (auto* front = qobject_cast<LibraryViewerWind*>(QApplication::activeWindow()))
        front->update();
    if (!item || !isNewer(*item, runningVersion())) {
        if (!startup)
            mApp.localizedDialogAlert(QStringLiteral("No updates found"),
                                      QStringLiteral("The application is up to date."), QString(), nullptr);
        return;
    }
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    // The number goes in after the translation, so a language may put ^0 anywhere in its sentence.
    alert.message = zntReplacedFirst(
        mApp.localizedString(QStringLiteral("A new version (^0) of the application is available for download.")),
        QStringLiteral("^0"), versionText(*item));
    QStringList lines;
    // A release without its date is still announced, without that line.
    if (const QDateTime released = item->released(); released.isValid())
        lines.append(mApp.localizedString(QStringLiteral("Released")) + QStringLiteral(": ")
                     + released.date().toString(QStringLiteral("yyyy-MM-dd")));
    // The translated "Size (^0)" is reused as a label: its " (^0)" turns into ": ", giving "Size:
    // " before the description.
    lines.append(zntReplacedFirst(mApp.localizedString(QStringLiteral("Size (^0)")), QStringLiteral(" (^0)"),
                                  QStringLiteral(": "))
                 + item->sizeDescription());
    alert.explanation = lines.join(QLatin1Char('\n'));
    alert.actionCaption = mApp.localizedString(QStringLiteral("Download"));
    alert.withCancel = true;
    alert.cancelCaption = mApp.localizedString(QStringLiteral("Skip this Version"));
    if (!item->description().isEmpty())
        alert.alternateCaption = mApp.localizedString(QStringLiteral("More Info..."));
    const auto dialogs = DialogService::installed();
    // With no dialog service installed the answer counts as Cancel, and nothing is downloaded or
    // opened.
    const DialogService::Answer answer = dialogs ? dialogs->ask(alert) : DialogService::Answer::Cancel;
    if (answer == DialogService::Answer::Action) {
        if (auto* centre = mApp.notificationCenter())
            centre->notify(QStringLiteral("downloadURLRequired"), QVariant::fromValue<QObject*>(&mApp),
                           item->downloadUrlForActivePlatform());
    } else if (answer == DialogService::Answer::Alternate) {
        auto* window = new NewVersionInfoWind(item);
        window->show();
    }
}

QString AppUpdates::makerPage(const QString& page)
{
    const QString feed = ZNTAppUpdaterLib::ZNTAppUpdaterSession::configuredFeedAddress();
    // Keeps what follows "://" (the whole text when there is no scheme) up to the first slash. A
    // port stays part of the host.
    QString host = feed.section(QStringLiteral("://"), -1).section(QLatin1Char('/'), 0, 0);
    if (host.isEmpty())
        return QString();
    return QStringLiteral("https://") + host + QStringLiteral("/Apps/Folvane/") + page;
}

void AppUpdates::applicationShowDonatePage()
{
    UrlOpener::openExternal(QUrl(makerPage(QStringLiteral("FolvaneDonate.html"))));
}

void AppUpdates::applicationShowAppPage()
{
    UrlOpener::openExternal(QUrl(makerPage(QStringLiteral("Folvane.html"))));
}


bool AppUpdates::pp_downloadCompleted(const QVariant& sender, const FolderItem& file)
{
    if (!mmUpdateInfo)
        return false;
    const QString wanted = mmUpdateInfo->downloadUrlForActivePlatform();
    const QStringList parts = wanted.split(QLatin1Char('/'));
    // An address without a slash, the empty one included, splits into a single piece and cannot be
    // matched, so the update is forgotten.
    if (parts.size() < 2) {
        mmUpdateInfo.reset();
        return false;
    }
    // The downloader names its file itself (decoded, made safe, a free name
    // beside a file of the same name): it is the update when its address is
    // the update's. Without a downloader the file's name must be the
    // address's last piece.
    bool isUpdate = file.name() == parts.last();
    using ZNTWebServicesCoreLib::ZNTHTTPDownloader;
    if (const auto* downloader = qobject_cast<const ZNTHTTPDownloader*>(sender.value<QObject*>())) {
        // The offered address is compared without its scheme; the 3 skips "://". This result
        // replaces the name test above, which stands only when sender holds no ZNTHTTPDownloader.
        const qsizetype schemeEnd = wanted.indexOf(QLatin1String("://"));
        isUpdate = downloader->downloadUrl() == (schemeEnd >= 0 ? wanted.mid(schemeEnd + 3) : wanted);
    }
    if (isUpdate) {
        UrlOpener::revealFolder(file.parent());
        return true;
    }
    mmUpdateInfo.reset();
    return false;
}
