#include "core/ZNTNotificationCenter.h"

#include <QObject>
#include <functional>
#include <gtest/gtest.h>

using namespace ZNTCoreNotificationLib;

namespace {

// Records what it receives in a shared log; its reaction is a function.
class Recorder : public ZNTNotificationListener {
public:
    Recorder(QString name, QStringList* log, bool consume = false)
        : mName(std::move(name)), mLog(log), mConsume(consume) {}
    std::function<void()> onCall;
    QVariant lastSender, lastData;

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        mLog->append(mName + QLatin1Char(':') + name);
        lastSender = sender;
        lastData = data;
        if (onCall)
            onCall();
        return mConsume;
    }

private:
    QString mName;
    QStringList* mLog;
    bool mConsume;
};

// A listener that is also a QObject, as windows and forms are.
class QObjectListener : public QObject, public ZNTNotificationListener {
public:
    explicit QObjectListener(QStringList* log) : mLog(log) {}
    bool handleNotification(const QString& name, const QVariant&, const QVariant&) override
    {
        mLog->append(QStringLiteral("window:") + name);
        return false;
    }

private:
    QStringList* mLog;
};

} // namespace

TEST(NotificationCenter, DeliversInOrderUntilOneConsumes)
{
    QStringList log;
    ZNTNotificationCenter centre;
    EXPECT_FALSE(centre.isValid());
    centre.notify(QStringLiteral("nobody"));
    Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log), c(QStringLiteral("C"), &log);
    centre.add(&a);
    EXPECT_TRUE(centre.isValid());
    centre.add(&b);
    centre.add(&c);
    centre.add(&a); // twice: still once, at its first place
    centre.add(nullptr);
    EXPECT_EQ(centre.count(), 3);

    centre.notify(QStringLiteral("open"));
    EXPECT_EQ(log, QStringList({"A:open", "B:open", "C:open"}));

    log.clear();
    Recorder consumer(QStringLiteral("B2"), &log, true);
    centre.remove(&b);
    centre.remove(&b); // not registered any more: nothing happens
    centre.add(&consumer);
    centre.add(&b);
    centre.notify(QStringLiteral("close"));
    EXPECT_EQ(log, QStringList({"A:close", "C:close", "B2:close"}));
}

TEST(NotificationCenter, SenderAndDataPassUnchanged)
{
    QStringList log;
    ZNTNotificationCenter centre;
    Recorder a(QStringLiteral("A"), &log);
    centre.add(&a);
    centre.notify(QStringLiteral("n"));
    EXPECT_FALSE(a.lastSender.isValid());
    EXPECT_FALSE(a.lastData.isValid());
    QObject sender;
    Dictionary data = Dictionary::create();
    centre.notify(QStringLiteral("n"), QVariant::fromValue(&sender), data.toVariant());
    EXPECT_EQ(a.lastSender.value<QObject*>(), &sender);
    EXPECT_TRUE(Dictionary::fromVariant(a.lastData).isSameObject(data));
}

TEST(NotificationCenter, ChangesDuringDeliveryFollowTheLiveList)
{
    QStringList log;
    ZNTNotificationCenter centre;
    Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log), c(QStringLiteral("C"), &log);
    Recorder late(QStringLiteral("Late"), &log);
    centre.add(&a);
    centre.add(&b);
    centre.add(&c);

    // A removes itself: B shifts into A's place and misses this one notification.
    a.onCall = [&] { centre.remove(&a); };
    centre.notify(QStringLiteral("one"));
    EXPECT_EQ(log, QStringList({"A:one", "C:one"}));
    log.clear();
    centre.notify(QStringLiteral("two"));
    EXPECT_EQ(log, QStringList({"B:two", "C:two"}));

    // A listener added during delivery receives the same notification.
    log.clear();
    b.onCall = [&] { centre.add(&late); };
    centre.notify(QStringLiteral("three"));
    EXPECT_EQ(log, QStringList({"B:three", "C:three", "Late:three"}));
}

TEST(NotificationCenter, DestroyedListenersAreNeverCalled)
{
    QStringList log;
    ZNTNotificationCenter centre;
    Recorder first(QStringLiteral("first"), &log);
    centre.add(&first);
    {
        Recorder gone(QStringLiteral("gone"), &log);
        centre.add(&gone);
    }
    auto* window = new QObjectListener(&log);
    centre.add(window);
    // Destroyed during a delivery: the rest of the list still gets it.
    auto* doomed = new Recorder(QStringLiteral("doomed"), &log);
    centre.add(doomed);
    Recorder last(QStringLiteral("last"), &log);
    centre.add(&last);
    first.onCall = [&] { delete doomed; doomed = nullptr; first.onCall = nullptr; };
    centre.notify(QStringLiteral("a"));
    EXPECT_EQ(log, QStringList({"first:a", "window:a", "last:a"}));

    log.clear();
    delete window;
    centre.notify(QStringLiteral("b"));
    EXPECT_EQ(log, QStringList({"first:b", "last:b"}));
    EXPECT_EQ(centre.count(), 2);
}

TEST(NotificationCenter, ListenersOutliveTheCentre)
{
    QStringList log;
    Recorder a(QStringLiteral("A"), &log);
    {
        ZNTNotificationCenter centre;
        centre.add(&a);
    }
    SUCCEED() << "destroying the listener after its centre is safe";
}
