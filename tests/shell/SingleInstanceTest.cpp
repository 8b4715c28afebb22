// Two starts at the same moment, after a killed run left its socket behind:
// exactly one runs and the other hands its files to it, round after round.
// Each start is a child of this program (SingleInstanceChild below) that
// claims when told to, so that the two claims race as closely as they can.
#include "shell/SingleInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kChildVariable[] = "FV_INSTANCE_CHILD";

// A socket file as a run killed while it listened leaves it: bound, and
// nobody behind it any more.
bool leaveStaleSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                       && ::listen(fd, 1) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

struct Start {
    QProcess process;
    // The child's lines that begin with "instance: ", without it.
    QStringList said() const
    {
        QStringList lines;
        for (const QByteArray& line : mOutput.split('\n'))
            if (line.startsWith("instance: "))
                lines.append(QString::fromUtf8(line.mid(10)));
        return lines;
    }
    void read() { mOutput += process.readAllStandardOutput(); }
    QByteArray mOutput;
};

} // namespace

TEST(SingleInstance, TwoStartsAtOnceAfterAKillGiveOneRunner)
{
    QTemporaryDir temp;   // the children's temporary folder: the socket and its lock
    QTemporaryDir prefs;
    const QString socket = temp.path() + u'/' + SingleInstance::serverName(prefs.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    environment.insert(QString::fromLatin1(kChildVariable), prefs.path());

    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(leaveStaleSocket(socket));
        Start starts[2];
        for (int i = 0; i < 2; ++i) {
            Start& start = starts[i];
            start.process.setProcessEnvironment(environment);
            start.process.start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--gtest_filter=SingleInstanceChild.ClaimsWhenTold"),
                                 QStringLiteral("/book-%1-%2.epub").arg(round).arg(i)});
            ASSERT_TRUE(start.process.waitForStarted(10000));
        }
        const auto allSaid = [&](const QString& what) {
            return spinUntil([&] {
                for (Start& start : starts) {
                    start.read();
                    if (!start.said().contains(what))
                        return false;
                }
                return true;
            }, 30000);
        };
        ASSERT_TRUE(allSaid(QStringLiteral("ready")));
        for (Start& start : starts)
            start.process.write("go\n");
        // Each says how its claim went; the runner then says what it was handed.
        const auto outcomes = [&] {
            QStringList all;
            for (Start& start : starts) {
                start.read();
                all += start.said().filter(QRegularExpression(QStringLiteral("^(running|handed|unanswered)")));
            }
            all.sort();
            return all;
        };
        ASSERT_TRUE(spinUntil([&] { return outcomes().size() == 2; }, 30000)) << outcomes().join(u',').toStdString();
        EXPECT_EQ(outcomes(), (QStringList{QStringLiteral("handed"), QStringLiteral("running")}));
        const int runner = starts[0].said().contains(QStringLiteral("running")) ? 0 : 1;
        const QString handed = QStringLiteral("received /book-%1-%2.epub").arg(round).arg(1 - runner);
        EXPECT_TRUE(spinUntil([&] {
            starts[runner].read();
            return starts[runner].said().contains(handed);
        }, 30000)) << "the runner was handed the other's file";
        for (Start& start : starts) {
            start.process.closeWriteChannel(); // the runner ends
            EXPECT_TRUE(start.process.state() == QProcess::NotRunning || start.process.waitForFinished(30000));
            EXPECT_EQ(start.process.exitCode(), 0);
        }
        if (HasFailure())
            break;
    }
}

// A runner makes its socket once its first window is up (listen()), else
// by kListenLatestMs; from then on a later start's files reach it.
TEST(SingleInstance, TheRunnerListensWhenToldOrAtTheLatest)
{
    QTemporaryDir temp;   // the socket and its lock
    QTemporaryDir prefs;
    ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "not told");
        SingleInstance runner(prefs.path());
        QStringList received;
        QObject::connect(&runner, &SingleInstance::filesReceived, [&](const QStringList& paths) { received += paths; });
        ASSERT_EQ(runner.claim({}), SingleInstance::Claim::Running);
        const QString socket = temp.path() + u'/' + runner.name();
        EXPECT_FALSE(QFileInfo::exists(socket)) << "no socket on the way to the first window";
        if (told)
            runner.listen();
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(socket); }, 3 * SingleInstance::kListenLatestMs));

        SingleInstance later(prefs.path());
        EXPECT_EQ(later.claim({QStringLiteral("/later.epub")}), SingleInstance::Claim::HandedOver);
        EXPECT_TRUE(spinUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QStringList{QStringLiteral("/later.epub")});
    }
}

// Runs only in the children above: claims when "go" comes on standard input
// and says how it went; a runner then says what it is handed and runs until
// its standard input closes.
TEST(SingleInstanceChild, ClaimsWhenTold)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs in the children of TwoStartsAtOnceAfterAKillGiveOneRunner";
    const QStringList arguments = QCoreApplication::arguments();
    const QString file = arguments.last();
    SingleInstance instance(qEnvironmentVariable(kChildVariable));
    QStringList received;
    QObject::connect(&instance, &SingleInstance::filesReceived, [&](const QStringList& paths) { received += paths; });
    const auto say = [](const QByteArray& line) {
        std::fputs(QByteArray("instance: " + line + '\n').constData(), stdout);
        std::fflush(stdout);
    };
    say("ready");
    char go[16] = {};
    ASSERT_TRUE(std::fgets(go, sizeof(go), stdin));
    switch (instance.claim({file})) {
    case SingleInstance::Claim::HandedOver:
        say("handed");
        return;
    case SingleInstance::Claim::Unanswered:
        say("unanswered");
        return;
    case SingleInstance::Claim::Running:
        say("running");
        instance.listen();
        break;
    }
    spinUntil([&] { return !received.isEmpty(); }, 20000);
    for (const QString& path : std::as_const(received))
        say("received " + path.toUtf8());
    while (std::fgets(go, sizeof(go), stdin)) {
    }
}
