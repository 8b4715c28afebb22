#pragma once
// AppUpdatesChecker: the update check. A worker thread fetches the update
// feed (ZNTAppUpdaterSession) off the event-loop thread; when the run ends,
// or is killed, the checker posts "appUpdateFound" on the application's
// notification centre, with its sender (the window that owns it, else the
// checker) and as its data:
//   the update item found (objectVariant)      the feed was read
//   a Dictionary {kFailureKey: why}            the feed could not be had
//                                              (refused, timed out, an
//                                              error status, unreadable):
//                                              never taken for "no news"
//   none                                       the run was killed
//
// The owner's finishedHandler or killedHandler runs before the post.
// One check at a time: starting again while one runs restarts it.
// Owning thread (the event-loop thread) for every call.

#include "base/ZNTAppUpdateItem.h"
#include "core/ZNTGUIThread.h"

#include <QPointer>
#include <memory>

class AppUpdatesChecker : public ZNTCoreThreadLib::ZNTGUIThread {
public:
    static constexpr QLatin1String kFailureKey{"failure"};

    // address: the feed's address (empty: the configured one).
    explicit AppUpdatesChecker(QObject* parent = nullptr, const QString& address = QString());
    // Stops a run still going and waits for it (the request ends at once):
    // the run uses this object's members. Nothing is posted.
    ~AppUpdatesChecker() override;

    void doCheck() { start(); }
    // What the last run found (none before one ended, or when it found nothing).
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> lastItem() const { return mItem; }
    // The object named as the sender of "appUpdateFound" (none: the checker).
    void setSender(QObject* sender) { mSender = sender; }

    // Tests serve the feed over plain HTTP on 127.0.0.1.
    void testOnlyAllowLoopbackHttp(bool allow) { mAllowLoopbackHttp = allow; }

protected:
    void onRun() override;
    void onFinished() override;
    void onKilled() override;

private:
    void p_post();

    const QString mAddress;
    QPointer<QObject> mSender;
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> mFound; // written by the run, read after it ends
    QString mFailure;                                          // the same: why no item came
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> mItem;
    bool mAllowLoopbackHttp = false;
};
