/*
 * Checks that a step registered for an object's first Polish or Show event runs once, right after
 * the object has handled that event itself. Target and step append to one shared log, so the tests
 * can compare both the count and the order of calls.
 */
#include "core/FirstPolish.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A target that writes down each event its own handler sees.
class PolishLogTarget : public QObject {
public:
    explicit PolishLogTarget(QStringList& log)
        : mLog(log)
    {
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            mLog << QStringLiteral("polished");
        else if (event->type() == QEvent::Show)
            mLog << QStringLiteral("shown");
        return QObject::event(event);
    }

private:
    // A reference, so the log can still be read after a test has deleted the target.
    QStringList& mLog;
};

void send(QObject* target, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(target, &event);
}

void sendPolish(QObject* target)
{
    send(target, QEvent::Polish);
}

} // namespace

TEST(FirstPolish, OpensOnceAfterTheTargetsOwnEvent)
{
    struct Row {
        const char* why;
        void (*open)(QObject*, std::function<void()>);
        QEvent::Type opening;                        // the event that opens
        QEvent::Type other;                          // one that does not
        const char* openingSeen;
        const char* otherSeen;
    };
    const Row rows[] = {
        {"first polish", &openOnFirstPolish, QEvent::Polish, QEvent::Show, "polished", "shown"},
        {"first show", &openOnFirstShow, QEvent::Show, QEvent::Polish, "shown", "polished"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QStringList log;
        PolishLogTarget target(log);
        r.open(&target, [&log] { log << QStringLiteral("opened"); });

        send(&target, r.other);
        EXPECT_EQ(log, QStringList{QString::fromLatin1(r.otherSeen)}) << "no step before the first opening event";

        send(&target, r.opening);
        // The second event comes before the loop turns, the third after it. For Polish the log
        // must read shown, polished, opened, polished, polished; a step put off to the loop would
        // land after the second polished.
        send(&target, r.opening);
        QCoreApplication::processEvents();
        send(&target, r.opening);
        const QString seen = QString::fromLatin1(r.openingSeen);
        EXPECT_EQ(log, (QStringList{QString::fromLatin1(r.otherSeen), seen, QStringLiteral("opened"), seen, seen}));
    }
}

TEST(FirstPolish, TargetDeletedBeforeItsPolishNeverOpens)
{
    QStringList log;
    auto* target = new PolishLogTarget(log);
    openOnFirstPolish(target, [&log] { log << QStringLiteral("opened"); });
    delete target;
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
}

TEST(FirstPolish, TargetDeletedByItsOwnStepStaysSafe)
{
    QStringList log;
    auto* target = new PolishLogTarget(log);
    openOnFirstPolish(target, [&log, target] {
        log << QStringLiteral("opened");
        // sendPolish may still be on the stack here, so whatever runs the step must not touch the
        // target once it returns.
        delete target;
    });
    sendPolish(target);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("polished"), QStringLiteral("opened")}));
}
