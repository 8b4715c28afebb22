/*
 * Runs one feed request on a worker and turns its outcome into a single notification. The run
 * leaves either an item or a failure text in two members; the end handlers, called once it is
 * over, pass them to p_post(), which empties both. A kill clears them first, so its post carries
 * no data.
 */
#include "ui/shared/AppUpdatesChecker.h"

#include "base/ZNTAppUpdaterSession.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/shared/AppShell.h"

using ZNTAppUpdaterLib::ZNTAppUpdaterSession;

AppUpdatesChecker::AppUpdatesChecker(QObject* parent, const QString& address)
    : ZNTGUIThread(parent)
    , mAddress(address.isEmpty() ? ZNTAppUpdaterSession::configuredFeedAddress() : address)
{
}

AppUpdatesChecker::~AppUpdatesChecker()
{
    // Must happen here: by the time the base destructor runs, the members the run writes are
    // already destroyed.
    killAndWait();
}

void AppUpdatesChecker::onRun()
{
    mFound.reset();
    mFailure.clear();
    ZNTAppUpdaterSession session(mAddress);
    session.testOnlyAllowLoopbackHttp(mAllowLoopbackHttp);
    session.setStopCheck([this] { return stopRequested(); }); // a kill ends the request at once
    if (!session.isValid()) {
        mFailure = QStringLiteral("No address is set for the update feed.");
        return;
    }
    mFound = session.getUpdateInfo();
    // A run without an item always leaves a text, since p_post() would otherwise post the empty
    // data that means killed.
    if (!mFound)
        mFailure = session.lastErrorText().isEmpty() ? QStringLiteral("The update feed gave no answer.") : session.lastErrorText();
}

// The owner's handlers run first: a window that shows the check is gone
// before anyone hears of the result.
void AppUpdatesChecker::onFinished()
{
    ZNTGUIThread::onFinished();
    p_post();
}

void AppUpdatesChecker::onKilled()
{
    // The run may have stored a result before the kill took hold; it is dropped.
    mFound.reset();
    mFailure.clear();
    ZNTGUIThread::onKilled();
    p_post();
}

void AppUpdatesChecker::p_post()
{
    // Replaced on every post, even without a notification centre, so a failed or killed check also
    // clears what lastItem() returned before.
    mItem = std::move(mFound);
    mFound.reset();
    QVariant data = mItem ? objectVariant(mItem) : QVariant();
    if (!mItem && !mFailure.isEmpty()) {
        Dictionary failure = Dictionary::create();
        failure.setValue(QString(kFailureKey), mFailure);
        data = failure.toVariant();
    }
    mFailure.clear();
    AppShell* shell = AppShell::instance();
    auto* centre = shell ? shell->notificationCenter() : nullptr;
    if (!centre)
        return;
    // mSender turns null when its object is destroyed, and the checker then stands in.
    QObject* sender = mSender ? mSender.data() : static_cast<QObject*>(this);
    centre->notify(QStringLiteral("appUpdateFound"), QVariant::fromValue(sender), data);
}
