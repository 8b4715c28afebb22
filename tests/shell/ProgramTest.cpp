// The real program, offscreen, on a home of its own: what a first start
// leaves behind, that a kill loses nothing, that a second start recreates
// nothing, that a start removes the unpacked books of runs that ended, and
// that a later start hands its files to the running one, and that a start
// that cannot make its library says so and ends.
#include "base/AppBaseTestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Program : public ::testing::Test {
protected:
    QString binary() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/Folvane"); }
    QString library() const { return home.path() + QStringLiteral("/Documents/Folvane Library"); }
    QString recentFile() const { return home.path() + QStringLiteral("/.config/Folvane/quernfield.folvane.recentdocs.plist"); }
    QProcessEnvironment environment(bool probe) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FOLVANE_RESOURCES"), QStringLiteral(FV_SOURCE_DIR "/resources"));
        if (probe)
            env.insert(QStringLiteral("FOLVANE_STARTUP_PROBE"), QStringLiteral("1"));
        return env;
    }
    void start(QProcess& process, const QStringList& arguments, bool probe)
    {
        process.setProcessEnvironment(environment(probe));
        process.start(binary(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    bool recentLists(const QString& folderName) const
    {
        return QTest::qWaitFor([&] {
            // The stored entries hold file URLs, in Base64.
            const QByteArray text = readFile(recentFile());
            return text.contains(QUrl::fromLocalFile(folderName).toEncoded().toBase64().left(40));
        }, 20000);
    }
    // Every path under the home with its size and modification time.
    QStringList snapshot() const
    {
        QStringList all;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.fileName().endsWith(QStringLiteral("-wal")) || info.fileName().endsWith(QStringLiteral("-shm")))
                continue; // the database's journal comes and goes
            if (info.isDir() || info.fileName() == QStringLiteral("Folvane.fvl")
                || info.fileName().endsWith(QStringLiteral("recentdocs.plist"))
                || info.fileName() == QStringLiteral("info.plist") || info.fileName() == QStringLiteral(".fvlock"))
                // The database, the list, the library's settings (its window's state,
                // saved when the window closes) and its lock file (naming the program that
                // holds it) may be rewritten; they must not be made anew.
                all.append(info.filePath());
            else
                all.append(info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                           + QString::number(info.lastModified().toMSecsSinceEpoch()));
        }
        all.sort();
        return all;
    }
    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir temp;
};

} // namespace

TEST_F(Program, AFirstStartMakesTheLibraryAndAKillLosesNothing)
{
    ASSERT_TRUE(QFileInfo::exists(binary()));
    QProcess first;
    start(first, {}, false);
    ASSERT_TRUE(recentLists(library() + QStringLiteral("/Folvane.fvl"))) << first.readAllStandardError().toStdString();
    first.kill();
    first.waitForFinished(10000);
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Covers")).isDir());
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Books")).isDir());
    EXPECT_EQ(QFileInfo(library() + QStringLiteral("/.metadata_never_index")).size(), 0);
    EXPECT_GT(QFileInfo(library() + QStringLiteral("/Folvane.fvl")).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(library() + QStringLiteral("/info.plist")));
    EXPECT_TRUE(readFile(home.path() + QStringLiteral("/.config/Folvane/quernfield.folvane.prefs.plist"))
                    .contains("<key>libraryPath</key>"));

    // A second start (which quits once its window is in front) recreates nothing.
    const QStringList before = snapshot();
    QProcess second;
    start(second, {}, true);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().startsWith("windfront ")) << "its library window came to the front";
    EXPECT_EQ(snapshot().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
}

TEST_F(Program, ALaterStartHandsItsFilesToTheRunningOne)
{
    QProcess running;
    start(running, {}, false);
    ASSERT_TRUE(recentLists(library() + QStringLiteral("/Folvane.fvl")));

    // A second library, handed over as a folder holding its database.
    const QString other = home.path() + QStringLiteral("/Other Library");
    QDir().mkpath(other);
    ASSERT_TRUE(QFile::copy(library() + QStringLiteral("/Folvane.fvl"), other + QStringLiteral("/Folvane.fvl")));
    const QString book = writeFile(home.path() + QStringLiteral("/b.epub"), "PK");

    QProcess later;
    start(later, {book, other}, false);
    ASSERT_TRUE(later.waitForFinished(10000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(recentLists(other + QStringLiteral("/Folvane.fvl"))) << "the running one opened it";
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished(10000);
}

// The way to the first window loads no image-format plugin but the one its
// own pictures need (TIFF): Qt's reader, left to find a picture's format,
// loads them all and the libraries under them, and the style's menu bar
// arrow, read by name, asks for none. The dynamic loader says what it loads
// (LD_DEBUG=files) in the output that the probe's line shares, in order.
TEST_F(Program, TheWayToTheFirstWindowLoadsOnlyTheImagePluginItsPicturesNeed)
{
    QProcess program;
    QProcessEnvironment env = environment(true);
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(binary(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(program.readAll());
    const qsizetype front = output.indexOf(QStringLiteral("windfront "));
    ASSERT_GE(front, 0) << output.right(2000).toStdString();
    static const QRegularExpression opened(QStringLiteral("file=\\S*/imageformats/(lib\\w+)\\.so \\[0\\];"));
    QStringList plugins;
    for (auto it = opened.globalMatch(output.left(front)); it.hasNext();)
        plugins.append(it.next().captured(1));
    plugins.removeDuplicates();
    EXPECT_TRUE(plugins.isEmpty() || plugins == QStringList{QStringLiteral("libqtiff")}) << plugins.join(u' ').toStdString();
    EXPECT_GT(output.count(QStringLiteral("/platforms/libqoffscreen.so [0];")), 0) << "the loader's report was read";
}

// Unpacked books and conversion results that a crashed run left in the
// temporary folder go at the next start; those of a run still going stay.
TEST_F(Program, AStartRemovesTheUnpackedBooksOfRunsThatEnded)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    struct Row {
        const char* prefix;
        const char* inside;                          // a file the run wrote there
    };
    const Row rows[] = {
        {"folvane-book", "/Tale.mobi/part00000.html"},
        {"folvane-conversions", "/Tale.rtfd/TXT.rtf"},
    };
    QStringList leftovers;
    QStringList kept;
    for (const Row& r : rows) {
        const QString prefix = QString::fromLatin1(r.prefix);
        leftovers << writeFile(temp.filePath(prefix + QStringLiteral("-%1-Xa9b2C").arg(ended)) + QLatin1String(r.inside), "x");
        kept << writeFile(temp.filePath(prefix + QStringLiteral("-%1-Yc3d4E").arg(QCoreApplication::applicationPid()))
                              + QLatin1String(r.inside),
                          "x");
    }

    QProcess program;
    start(program, {}, true);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (const QString& leftover : std::as_const(leftovers))
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(leftover).path())) << leftover.toStdString();
    for (const QString& running : std::as_const(kept))
        EXPECT_TRUE(QFileInfo::exists(running)) << running.toStdString();
}

// A home and a temporary folder on a file system that keeps no locks (flock
// fails with ENOLCK, by a library loaded into the program): the program
// starts all the same, holds its library by the name in its lock file, says
// once that the folder keeps no locks, and clears the name at its end.
TEST_F(Program, AStartWhereNoLocksAreKeptOpensTheLibrary)
{
    QProcess program;
    QProcessEnvironment env = environment(true);
    env.insert(QStringLiteral("FOLVANE_DIALOG_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FV_NO_LOCKS_LIBRARY));
    env.insert(QStringLiteral("FV_NO_LOCKS_UNDER"), home.path() + u':' + temp.path());
    // The address sanitizer's run-time, in a build that has it, comes after the loaded library.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    program.setProcessEnvironment(env);
    program.start(binary(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(60000));
    const QByteArray said = program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(said.contains("windfront ")) << "its library window came to the front: " << said.toStdString();
    EXPECT_EQ(said.count("keeps no locks"), 1) << said.toStdString();
    const QString lock = library() + QStringLiteral("/.fvlock");
    EXPECT_TRUE(QFileInfo(lock).isFile());
    EXPECT_EQ(QFileInfo(lock).size(), 0) << "the name cleared at a clean end";
}

// A start on a library whose file lost its first bytes goes on: the file
// stays as it is, the program asks what to do (a backup, another library, a
// new one: the probe answers none) and keeps its window, without a library,
// rather than ending, start after start.
TEST_F(Program, AStartOnADamagedLibraryKeepsItsFileAndItsWindow)
{
    QProcess first;
    start(first, {}, true);
    ASSERT_TRUE(first.waitForFinished(20000));
    const QString file = library() + QStringLiteral("/Folvane.fvl");
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        damaged.write(QByteArray(100, '\0'));
    }
    const QByteArray kept = readFile(file);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QProcess program;
        QProcessEnvironment env = environment(true);
        env.insert(QStringLiteral("FOLVANE_DIALOG_PROBE"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(binary(), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray said;
        const bool asked = QTest::qWaitFor([&] {
            said += program.readAllStandardOutput();
            return (said.contains("ask: The library file") && said.contains("firstpixels"))
                || program.state() != QProcess::Running;
        }, 30000);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(said.contains(QByteArray("ask: The library file “" + QFile::encodeName(file)
                                             + "” is damaged or not a Folvane library.")))
            << said.toStdString();
        EXPECT_TRUE(said.contains("firstpixels")) << "its window is shown";
        EXPECT_EQ(program.state(), QProcess::Running) << "the program went on; it ended with " << program.exitCode();
        program.kill();
        program.waitForFinished(10000);
        EXPECT_EQ(readFile(file), kept) << "the damaged file is kept as it was";
    }
}

// A home whose Documents folder cannot be written, the program run as a
// user who cannot write it (root writes anywhere): the library folder
// cannot be made. The dialog service is asked (the probe's line), the
// failure is a line on standard error too, and the program ends with a
// non-zero status rather than idling without a window.
TEST_F(Program, AStartThatCannotMakeItsLibraryReportsItAndEnds)
{
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir box;                               // the other user's: home, run folder, outputs, the program
    if (const QString reason = unprivilegedSkipReason(box.path()); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const QString userHome = box.filePath(QStringLiteral("home"));
    const QString documents = userHome + QStringLiteral("/Documents");
    const QString run = box.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(run) && QDir().mkpath(box.filePath(QStringLiteral("tmp"))));
    const QByteArray out = QFile::encodeName(box.filePath(QStringLiteral("out.txt")));
    const QByteArray err = QFile::encodeName(box.filePath(QStringLiteral("err.txt")));
    // Everything the child needs, made before it is forked.
    const QByteArray program = QFile::encodeName(unprivilegedProgram(box.path(), binary()));
    const QString original = binary();
    const QByteArray documentsPath = QFile::encodeName(documents);
    const QByteArray boxPath = QFile::encodeName(box.path());
    const QList<QByteArray> settings = {
        QByteArray("PATH=/usr/bin:/bin"), QByteArray("HOME=" + QFile::encodeName(userHome)),
        QByteArray("XDG_CONFIG_HOME=" + QFile::encodeName(userHome + QStringLiteral("/.config"))),
        QByteArray("XDG_RUNTIME_DIR=" + QFile::encodeName(run)),
        QByteArray("TMPDIR=" + QFile::encodeName(box.filePath(QStringLiteral("tmp")))),
        QByteArray("QT_QPA_PLATFORM=offscreen"), QByteArray("FOLVANE_DIALOG_PROBE=1")};

    const pid_t child = ::fork();
    if (child == 0) {
        const int outFd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(90);
        if (!becomeUnprivileged(QString::fromLocal8Bit(boxPath), {original}))
            ::_exit(91);
        const QByteArray resources = asRoot ? qgetenv("FOLVANE_RESOURCES") : QByteArray(FV_SOURCE_DIR "/resources");
        if (::chmod(documentsPath.constData(), 0555) != 0 || ::chmod(run.toLocal8Bit().constData(), 0700) != 0)
            ::_exit(92);
        QList<QByteArray> environment = settings;
        environment.append(QByteArray("FOLVANE_RESOURCES=" + resources));
        std::vector<char*> envp;
        for (QByteArray& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.constData()), nullptr};
        ::execve(program.constData(), argv, envp.data());
        ::_exit(93);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t ended = 0;
    QElapsedTimer clock;
    clock.start();
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < 5000)
        ::usleep(20000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const QByteArray said = readFile(QFile::decodeName(out));
    const QByteArray logged = readFile(QFile::decodeName(err));
    ::chmod(documentsPath.constData(), 0755);        // the temporary folder goes whole
    ASSERT_EQ(ended, child) << "still running after 5 s; stdout: " << said.toStdString()
                            << "\nstderr: " << logged.toStdString();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_LT(WEXITSTATUS(status), 90) << "the child could not start the program";
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_TRUE(said.contains(QByteArray("alert: The library folder cannot be made. | " + documentsPath + "/Folvane Library: ")))
        << said.toStdString();
    EXPECT_TRUE(logged.contains("The library folder cannot be made.")) << logged.toStdString();
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Folvane Library")));
}
