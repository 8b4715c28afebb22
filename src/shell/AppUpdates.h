#pragma once
// AppUpdates: the application's update check and the maker's pages. The
// check itself runs in the web windows (doCheckForUpdates); its answer comes
// here: a newer version than the running one is offered for download (an
// alert: Download, Skip this Version, More Info... when the release has
// notes), else a check from the menu says that there is nothing new. The
// launch's check (startupCheck) stays silent unless there is news, and so
// does a check that could not be made. The update offered is kept until a
// download that is not it completes.
//
// Event-loop thread only. Owned by the application object, whose
// notification centre carries the download request.

#include "base/ZNTAppUpdateItem.h"
#include "core/FolderItem.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class App;

class AppUpdates {
public:
    explicit AppUpdates(App& app);

    struct Version {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 bug = 0;
        qint64 stageCode = 3;                    // 0 development, 1 alpha, 2 beta, 3 final
    };
    // "2.4.1", "2.5.0b", "1.0a"; missing numbers are 0, no letter is final.
    static Version parseVersion(const QString& text);
    Version runningVersion() const;
    void testOnlySetRunningVersion(const std::optional<Version>& version) { mTestVersion = version; }
    // Whether item names a version above running, number by number, then the stage.
    static bool isNewer(const ZNTAppUpdaterLib::ZNTAppUpdateItem& item, const Version& running);
    // "2.4.1", or "2.5.0b" for a stage other than final.
    static QString versionText(const ZNTAppUpdaterLib::ZNTAppUpdateItem& item);

    // Whether the check under way is the launch's (set as it starts; its
    // answer clears it).
    bool startupCheck() const { return mmStartupCheck; }
    void setStartupCheck(bool on) { mmStartupCheck = on; }
    void pp_appUpdateChecked(const std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem>& item);
    // The feed could not be had (why names the host and the reason): said
    // for a menu check, silent for the launch's.
    void pp_appUpdateFailed(const QString& why);
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> updateInfo() const { return mmUpdateInfo; }
    // A download of sender completed as file: true when it is the update
    // offered, whose folder is then shown; any other forgets the update.
    bool pp_downloadCompleted(const QVariant& sender, const FolderItem& file);

    // https://<the update feed's host>/Apps/Folvane/<page>; empty without a host.
    static QString makerPage(const QString& page);
    static void applicationShowDonatePage();
    static void applicationShowAppPage();

private:
    App& mApp;
    bool mmStartupCheck = false;
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> mmUpdateInfo;
    std::optional<Version> mTestVersion;
};
