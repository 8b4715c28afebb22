#include "core/FirstPolish.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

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
    QStringList& mLog;
};

void sendPolish(QObject* target)
{
    QEvent polish(QEvent::Polish);
    QCoreApplication::sendEvent(target, &polish);
}

} // namespace

TEST(FirstPolish, OpensOnceAfterTheTargetsOwnPolish)
{
    QStringList log;
    PolishLogTarget target(log);
    openOnFirstPolish(&target, [&log] { log << QStringLiteral("opened"); });

    QEvent show(QEvent::Show);
    QCoreApplication::sendEvent(&target, &show);
    EXPECT_EQ(log, QStringList{QStringLiteral("shown")}) << "no step before the first polish";

    sendPolish(&target);
    sendPolish(&target);
    QCoreApplication::processEvents();
    sendPolish(&target);
    EXPECT_EQ(log, (QStringList{QStringLiteral("shown"), QStringLiteral("polished"), QStringLiteral("opened"),
                                QStringLiteral("polished"), QStringLiteral("polished")}));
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
        delete target;
    });
    sendPolish(target);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("polished"), QStringLiteral("opened")}));
}
