// The runner of external programs: each of its rules, with real tools of
// /usr/bin and /bin and with fake tools (scripts in a temporary folder that
// the test seam names).
#include "core/ToolRunner.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <future>
#include <thread>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Gives each test a temporary folder and a way to stand a script in for a tool. The tool paths set
// through the seam belong to ToolRunner and not to the fixture, so they would last into later
// tests of the same process unless they are cleared.
class ToolRunnerTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well. The body comes before the members are destroyed, so no
    // entry still points into the temporary folder when that is deleted. An empty path clears an
    // entry.
    ~ToolRunnerTest() override
    {
        for (const QString& name : mFakes)
            ToolRunner::testOnlySetToolPath(name, QString());
    }

    // A fake tool: a shell script named `name` that the seam points to.
    QString fakeTool(const QString& name, const QByteArray& script)
    {
        const QString path = writeFile(mDir.filePath(name), "#!/bin/sh\n" + script + '\n');
        // A script without the run bit would be reported as NotFound, so the bit is added to the
        // permissions the file already has.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        ToolRunner::testOnlySetToolPath(name, path);
        mFakes << name;
        return path;
    }

    // Makes a new runner for each call, because a runner that was cancelled once refuses its later
    // runs. Tests that need to cancel, hand over work or set callbacks build their own runner and
    // request.
    static ToolResult run(const QString& tool, const QStringList& arguments = {}, int timeoutMs = 10'000)
    {
        ToolRunner runner;
        ToolRequest request;
        request.tool = tool;
        request.arguments = arguments;
        request.timeoutMs = timeoutMs;
        return runner.run(request);
    }

    QTemporaryDir mDir;
    QStringList mFakes;
};

// The state letter of a process in /proc ('Z' for a zombie), or 0 when it is gone.
char processState(qint64 pid)
{
    // The file exists only as long as the process has an entry in the process table, so a failed
    // open is read as "gone".
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The second field is the program's name in parentheses, and the name may itself hold blanks
    // and parentheses. Only the last ')' surely ends it: in "12 (a) b) S 1" the state is the 'S'
    // two characters behind that one.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

} // namespace

TEST_F(ToolRunnerTest, ArgumentsReachTheToolUntouchedByAnyShell)
{
    // A shell would split "two words", put a folder in place of $HOME, end the command at the
    // semicolon and run `id`. printf repeats its arguments as it got them, so the output shows
    // that none of this happened.
    const ToolResult result = run(QStringLiteral("printf"),
                                  {QStringLiteral("%s|%s|%s"), QStringLiteral("two words"),
                                   QStringLiteral("$HOME;*`id`"), QStringLiteral("")});
    EXPECT_EQ(result.status, ToolStatus::Exited);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.program, QStringLiteral("/usr/bin/printf"));
    EXPECT_EQ(result.standardOutput, QByteArray("two words|$HOME;*`id`|"));
    EXPECT_FALSE(result.outputCut);
}

TEST_F(ToolRunnerTest, StandardInputIsTheRequestsBytesThenEndOfFile)
{
    // More than a pipe holds, so the writing and the reading must interleave.
    QByteArray input;
    // This makes 208,890 bytes, while a Linux pipe holds 64 KiB by default. If all the input were
    // written before any output was read, cat would block on its full output, the writer on cat's
    // full input, and the run would end at its time-out.
    for (int i = 0; i < 20'000; ++i)
        input += "line " + QByteArray::number(i) + '\n';
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("/bin/cat");
    request.input = input;
    qint64 lastProgress = 0;
    // The callback receives the running total and not the size of a piece, so keeping the last
    // value is enough to compare it with the whole size.
    request.progress = [&](qint64 bytes) { lastProgress = bytes; };
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded()) << qPrintable(result.errorText);
    EXPECT_EQ(result.standardOutput, input);
    EXPECT_EQ(lastProgress, input.size());

    // Without bytes the tool reads end of file at once: it never waits.
    const ToolResult empty = run(QStringLiteral("cat"), {}, 5'000);
    EXPECT_TRUE(empty.succeeded());
    EXPECT_TRUE(empty.standardOutput.isEmpty());
}

TEST_F(ToolRunnerTest, StandardInputCanBeAFileReadAsTheToolAsks)
{
    // Larger than any pipe, and with bytes that text handling would change.
    const QByteArray bytes = distinctBytes(3 * 1024 * 1024 + 17);
    // The blank and the "$(x)" in the name would be changed by a shell; the file must be opened
    // under exactly this name.
    const QString file = writeFile(mDir.filePath(QStringLiteral("in put $(x).bin")), bytes);
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("/bin/cat");
    request.inputFile = file;
    request.input = "ignored: the file wins";
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded()) << qPrintable(result.errorText);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of three megabytes.
    EXPECT_TRUE(result.standardOutput == bytes);

    // A file that is not there starts nothing.
    request.inputFile = mDir.filePath(QStringLiteral("missing"));
    const ToolResult missing = ToolRunner().run(request);
    EXPECT_EQ(missing.status, ToolStatus::NotStarted);
}

TEST_F(ToolRunnerTest, OutcomesAreDistinctStatuses)
{
    fakeTool(QStringLiteral("fails"), "echo 'bad input' >&2\nexit 3");
    // The limit keeps a core file from being written. `$$` is the script's own shell, so the
    // signal ends the tool itself and not a child of it, which the shell would only report as an
    // exit code.
    fakeTool(QStringLiteral("crashes"), "ulimit -c 0\nkill -s SEGV $$");
    const QString garbage = writeFile(mDir.filePath(QStringLiteral("garbage")), QByteArray("\x7f\x01\x02\x03", 4));
    // With the run bit the file passes the lookup, and it is the start that fails. That is the
    // line between NotStarted here and NotFound for a file without the bit.
    QFile::setPermissions(garbage, QFile::permissions(garbage) | QFile::ExeOwner);

    const ToolResult failed = run(QStringLiteral("fails"));
    // Exited only says that the tool came to its own end; succeeded() is false all the same,
    // because the exit code is 3.
    EXPECT_EQ(failed.status, ToolStatus::Exited);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.standardError, QByteArray("bad input\n"));
    EXPECT_TRUE(failed.errorText.contains(QStringLiteral("code 3")));

    const ToolResult crashed = run(QStringLiteral("crashes"));
    EXPECT_EQ(crashed.status, ToolStatus::Crashed);
    EXPECT_FALSE(crashed.succeeded());

    const ToolResult notStarted = run(garbage);
    EXPECT_EQ(notStarted.status, ToolStatus::NotStarted);
    EXPECT_FALSE(notStarted.errorText.isEmpty());

    ToolRunner runner;
    ToolRequest badFolder;
    badFolder.tool = QStringLiteral("pwd");
    badFolder.workingFolder = mDir.filePath(QStringLiteral("no-such-folder"));
    // The tool exists and only its folder does not, so the answer is NotStarted and not NotFound.
    EXPECT_EQ(runner.run(badFolder).status, ToolStatus::NotStarted);
}

TEST_F(ToolRunnerTest, MissingToolsAndRefusedNamesAreNotFound)
{
    const QString plain = writeFile(mDir.filePath(QStringLiteral("not-executable")), "#!/bin/sh\necho hi\n");
    struct Row {
        const char* why;
        QString tool;
    };
    // A name is either bare or an absolute path. The relative forms are refused even where such a
    // file might exist, since what they mean would change with the current folder.
    const Row rows[] = {
        {"no such tool", QStringLiteral("folvane-no-such-tool")},
        {"empty name", QString()},
        {"relative path", QStringLiteral("./printf")},
        {"relative path below a folder", QStringLiteral("bin/printf")},
        {"parent folder", QStringLiteral("..")},
        {"absolute path to nothing", mDir.filePath(QStringLiteral("gone"))},
        {"absolute path to a folder", QStringLiteral("/usr/bin")},
        {"absolute path without the run bit", plain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const ToolResult result = run(row.tool);
        EXPECT_EQ(result.status, ToolStatus::NotFound);
        // `program` holds the path that was resolved, so it stays empty when nothing was found.
        EXPECT_TRUE(result.program.isEmpty());
        EXPECT_FALSE(result.errorText.isEmpty());
        EXPECT_FALSE(result.succeeded());
    }
}

TEST_F(ToolRunnerTest, BareNamesAreNeverLookedUpThroughPath)
{
    // A tool on $PATH only, and one that would shadow a system tool.
    const QString folder = mDir.filePath(QStringLiteral("on-path"));
    writeFile(folder + QStringLiteral("/folvane-path-only"), "#!/bin/sh\necho found\n");
    writeFile(folder + QStringLiteral("/printf"), "#!/bin/sh\necho shadowed\n");
    // Both scripts get the run bit, so a missing bit cannot be the reason they are passed over.
    for (const char* name : {"/folvane-path-only", "/printf"})
        QFile::setPermissions(folder + QLatin1String(name), QFile::ExeOwner | QFile::ReadOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes to the front of PATH, where an ordinary lookup would find both scripts
    // before any system tool.
    qputenv("PATH", QFile::encodeName(folder) + ':' + oldPath);

    const ToolResult onPathOnly = run(QStringLiteral("folvane-path-only"));
    const ToolResult shadowed = run(QStringLiteral("printf"), {QStringLiteral("real")});
    // Put back before the first check, because the environment belongs to the whole process and
    // the checks do not need the change.
    qputenv("PATH", oldPath);

    EXPECT_EQ(onPathOnly.status, ToolStatus::NotFound);
    EXPECT_EQ(shadowed.standardOutput, QByteArray("real"));
    EXPECT_EQ(ToolRunner::toolPath(QStringLiteral("cat")), QStringLiteral("/usr/bin/cat"));
}

TEST_F(ToolRunnerTest, TheSeamNamesAFakeToolUntilCleared)
{
    const QString fake = fakeTool(QStringLiteral("printf"), "echo fake \"$@\"");
    EXPECT_EQ(ToolRunner::toolPath(QStringLiteral("printf")), fake);
    EXPECT_EQ(run(QStringLiteral("printf"), {QStringLiteral("a b")}).standardOutput, QByteArray("fake a b\n"));

    // Clears the entry while the fixture still lists the name; its destructor clears it again, and
    // that also covers the entry set directly a few lines further down.
    ToolRunner::testOnlySetToolPath(QStringLiteral("printf"), QString());
    EXPECT_EQ(ToolRunner::toolPath(QStringLiteral("printf")), QStringLiteral("/usr/bin/printf"));

    // A seam entry whose file is gone is a missing tool, not the real one.
    ToolRunner::testOnlySetToolPath(QStringLiteral("printf"), mDir.filePath(QStringLiteral("gone")));
    // Falling back to /usr/bin/printf would let a test with a mistaken fake path run the real tool
    // and perhaps pass.
    EXPECT_EQ(run(QStringLiteral("printf")).status, ToolStatus::NotFound);
}

TEST_F(ToolRunnerTest, EachStreamIsCappedAndSaysSo)
{
    // Both streams go far past their caps and past what a pipe holds. A runner that stopped
    // reading at the cap would leave the tool blocked in its write until the time-out.
    fakeTool(QStringLiteral("chatty"), "head -c 300000 /dev/zero\nhead -c 200000 /dev/zero >&2\necho done >&2");
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("chatty");
    request.outputCap = 1000;
    request.errorCap = 10;
    qint64 lastProgress = 0;
    request.progress = [&](qint64 bytes) { lastProgress = bytes; };
    const ToolResult result = runner.run(request);
    // The tool ran to its end: what was past the caps was read and dropped.
    EXPECT_TRUE(result.succeeded()) << qPrintable(result.errorText);
    EXPECT_EQ(result.standardOutput, QByteArray(1000, '\0'));
    EXPECT_EQ(result.standardError, QByteArray(10, '\0'));
    EXPECT_TRUE(result.outputCut);
    EXPECT_TRUE(result.errorCut);
    // Progress counts both streams and the dropped bytes too: 300,000 on the output, 200,000 on
    // the error stream, and the 5 bytes of "done" with its line end.
    EXPECT_EQ(lastProgress, 300000 + 200000 + 5);

    // Exactly at the cap is not cut.
    request.tool = QStringLiteral("printf");
    request.arguments = {QStringLiteral("0123456789")};
    const ToolResult exact = runner.run(request);
    EXPECT_EQ(exact.standardOutput, QByteArray("0123456789"));
    EXPECT_FALSE(exact.outputCut);
}

TEST_F(ToolRunnerTest, OutputPiecesCarryEveryByteWhateverTheCapKeeps)
{
    fakeTool(QStringLiteral("lister"), "i=0\nwhile [ $i -lt 2000 ]; do printf 'name %d\\0' $i; i=$((i+1)); done");
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("lister");
    // A cap of 0 keeps nothing in the result, so the bytes checked below can only have come
    // through outputPiece.
    request.outputCap = 0;
    QByteArray pieces;
    // A piece may end anywhere, even inside a name, so the pieces are joined before anything is
    // looked for in them.
    request.outputPiece = [&](const QByteArray& piece) { pieces += piece; };
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded()) << qPrintable(result.errorText);
    EXPECT_TRUE(result.standardOutput.isEmpty());
    EXPECT_EQ(pieces.count('\0'), 2000);
    // The length is given because the text holds zero bytes; without it the constructor would stop
    // at the first one, after "name 0".
    EXPECT_TRUE(pieces.startsWith(QByteArray("name 0\0name 1\0", 14)));
    EXPECT_TRUE(pieces.endsWith(QByteArray("name 1999\0", 10)));
}

TEST_F(ToolRunnerTest, WorkingFolderAndEnvironmentEntries)
{
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("pwd");
    request.workingFolder = mDir.path();
    // pwd prints the folder with symbolic links resolved, so the expected path is made canonical
    // too. trimmed() takes off the line end that pwd adds.
    EXPECT_EQ(runner.run(request).standardOutput.trimmed(),
              QFile::encodeName(QFileInfo(mDir.path()).canonicalFilePath()));

    // A fresh request drops the working folder set above, so this run differs from a default one
    // only in what follows.
    request = ToolRequest();
    request.tool = QStringLiteral("printenv");
    // printenv writes the values in the order asked, one to a line, and fails if a variable is not
    // set. HOME is there to show that the inherited variables are still in place.
    request.arguments = {QStringLiteral("FOLVANE_TOOL_TEST"), QStringLiteral("HOME")};
    request.environment.insert(QStringLiteral("FOLVANE_TOOL_TEST"), QStringLiteral("a value; with $signs"));
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded());
    // The entry is added to the inherited environment, not in its place.
    EXPECT_EQ(result.standardOutput, "a value; with $signs\n" + qgetenv("HOME") + '\n');
}

TEST_F(ToolRunnerTest, ATimeOutKillsTheToolAndWhatItStarted)
{
    // The tool starts a helper, notes its process id, and waits for it.
    const QString pidFile = mDir.filePath(QStringLiteral("helper.pid"));
    // `$!` is the process id of the sleep put in the background, and `wait` keeps the script alive
    // until the time-out. The helper inherits the tool's output pipes, so if only the script were
    // killed, they would stay open for up to 60 seconds.
    fakeTool(QStringLiteral("slow"), "sleep 60 &\necho $! > '" + QFile::encodeName(pidFile) + "'\nwait");
    // 20 seconds leave ample room for a slow machine after the time-out of 1 second, but are well
    // short of the helper's 60, so waiting for the helper to end by itself would fail the check.
    const QDeadlineTimer limit(20'000);
    const ToolResult result = run(QStringLiteral("slow"), {}, 1000);
    EXPECT_EQ(result.status, ToolStatus::TimedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(limit.hasExpired());

    // The helper was killed with the tool: gone, or a zombie waiting for its reaper.
    const qint64 helper = readFile(pidFile).trimmed().toLongLong();
    // Reading a number from a missing or empty file gives 0. The test must stop then, since kill()
    // with process id 0 would signal this process's own group.
    ASSERT_GT(helper, 0);
    char state = processState(helper);
    const QDeadlineTimer killed(5'000);
    // A killed process does not vanish at once: it ends when the kernel gets to it and remains a
    // zombie until it is reaped. The state is therefore polled, for at most 5 seconds.
    while (state != 0 && state != 'Z' && state != 'X' && !killed.hasExpired()) {
        QThread::yieldCurrentThread();
        state = processState(helper);
    }
    EXPECT_TRUE(state == 0 || state == 'Z' || state == 'X') << "helper state " << state;
    // After a failure the helper would sleep on beyond the test, so it is ended here.
    if (state != 0 && state != 'Z' && state != 'X')
        ::kill(pid_t(helper), SIGKILL);
}

// A program killed while its tool runs takes the tool with it: the tool is
// in a group of its own, so the kill of the program's group alone left it
// at work (a converter went on writing in folders no one would settle).
TEST_F(ToolRunnerTest, AToolEndsWithTheProgramThatRanIt)
{
    static const char* kPidFileVariable = "FV_TOOL_RUNNER_PARENT_CHILD";
    // The test program runs itself: the outer run starts a copy with this variable set, and the
    // copy takes this branch and acts as the program that gets killed. The variable also carries
    // the path of the process id file.
    if (qEnvironmentVariableIsSet(kPidFileVariable)) {
        // The child: a tool that notes its process id and lingers.
        fakeTool(QStringLiteral("lingers"),
                 "echo $$ > '" + QFile::encodeName(qEnvironmentVariable(kPidFileVariable)) + "'\nexec sleep 60");
        // `exec` replaces the shell by sleep under the same process id, so the number in the file
        // is that of the lingering tool. Both time-outs are 90 seconds, far longer than the test
        // waits, so a time-out is not what ends the tool.
        run(QStringLiteral("lingers"), {}, 90'000);
        return;
    }
    const QString pidFile = mDir.filePath(QStringLiteral("tool.pid"));
    ToolRunner child;
    ToolRequest request;
    request.tool = QCoreApplication::applicationFilePath();
    // Limits the copy to this one test; without the filter it would run all the others too.
    request.arguments = {QStringLiteral("--gtest_filter=ToolRunnerTest.AToolEndsWithTheProgramThatRanIt")};
    request.environment = {{QString::fromLatin1(kPidFileVariable), pidFile}};
    request.timeoutMs = 90'000;
    // run() blocks until the child ends, so it gets a thread of its own. The task uses `child` and
    // `request` by reference; `ran` is declared after them and destroyed first, and a future from
    // std::async waits for its task, so both outlive the run even if an ASSERT leaves early.
    auto ran = std::async(std::launch::async, [&] { return child.run(request); });
    qint64 tool = 0;
    const QDeadlineTimer started(30'000);
    // The file appears only once the copy has started and its tool has run its first command.
    // Until then the read gives 0 and the loop goes on, for at most 30 seconds.
    while (tool <= 0 && !started.hasExpired()) {
        QThread::msleep(10);
        tool = readFile(pidFile).trimmed().toLongLong();
    }
    ASSERT_GT(tool, 0) << "the child's tool never started";
    // Killed as a whole group, as a kill of the program reaches it.
    child.cancel();
    // get() waits for the run to end, so the tool's state is looked at only after its program was
    // killed.
    EXPECT_EQ(ran.get().status, ToolStatus::Cancelled);
    char state = processState(tool);
    const QDeadlineTimer ended(10'000);
    while (state != 0 && state != 'Z' && state != 'X' && !ended.hasExpired()) {
        QThread::msleep(10);
        state = processState(tool);
    }
    EXPECT_TRUE(state == 0 || state == 'Z' || state == 'X') << "the tool outlived its program: state " << state;
    if (state != 0 && state != 'Z' && state != 'X')
        ::kill(pid_t(tool), SIGKILL);
}

TEST_F(ToolRunnerTest, AStopCheckCancelsTheRun)
{
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("sleep");
    request.arguments = {QStringLiteral("60")};
    int checks = 0;
    // The check is asked repeatedly while the tool runs. The first two answers let it go on and
    // the third stops it, so the sleep of 60 seconds is cut short.
    request.stopCheck = [&] { return ++checks >= 3; };
    const ToolResult result = runner.run(request);
    EXPECT_EQ(result.status, ToolStatus::Cancelled);
    EXPECT_GE(checks, 3);
    EXPECT_FALSE(runner.isCancelled()); // the request's flag, not the runner's
}

TEST_F(ToolRunnerTest, CancelFromAnotherThread)
{
    ToolRunner runner;
    ToolRequest request;
    request.tool = QStringLiteral("sleep");
    request.arguments = {QStringLiteral("60")};
    // Makes the main thread wait until the tool is being watched, so that cancel() meets a run in
    // progress. A cancel before the start is another case, checked at the end of the test.
    std::promise<void> running;
    bool told = false;
    request.stopCheck = [&] {
        // stopCheck is called many times, but a promise can be fulfilled only once: a second
        // set_value() would throw.
        if (!told) {
            told = true;
            running.set_value(); // the tool has started and is being watched
        }
        return false;
    };
    ToolResult result;
    std::thread worker([&] { result = runner.run(request); });
    running.get_future().wait();
    runner.cancel();
    // `result` is written by the worker thread, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(result.status, ToolStatus::Cancelled);

    // A cancelled runner stays cancelled: a cancel that came first is not lost.
    ToolRequest next;
    next.tool = QStringLiteral("printf");
    next.arguments = {QStringLiteral("x")};
    const ToolResult later = runner.run(next);
    EXPECT_EQ(later.status, ToolStatus::Cancelled);
    EXPECT_TRUE(later.standardOutput.isEmpty());
}

TEST_F(ToolRunnerTest, LaunchDetachedFindsToolsByTheSameRules)
{
    QString why;
    EXPECT_FALSE(ToolRunner::launchDetached(QStringLiteral("folvane-no-such-tool"), {}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("folvane-no-such-tool")));
    EXPECT_FALSE(ToolRunner::launchDetached(QStringLiteral("./true"), {}));
    EXPECT_TRUE(ToolRunner::launchDetached(QStringLiteral("true"), {}, &why)) << qPrintable(why);
}

TEST_F(ToolRunnerTest, AReplyAnswersAToolThatAsksAndAMemoryLimitHoldsIt)
{
    // A tool that asks twice and waits for each answer on its input.
    fakeTool(QStringLiteral("asker"), "echo first?; read a; echo second?; read b; echo \"got $a and $b\"");
    ToolRequest ask;
    ask.tool = QStringLiteral("asker");
    ask.timeoutMs = 10'000;
    QByteArray seen;
    int asked = 0;
    // Gets the output as it arrives and returns the bytes to write to the tool's input; an empty
    // answer writes nothing.
    ask.reply = [&](const QByteArray& piece) {
        seen += piece;
        QByteArray answers;
        // A piece may hold part of a question or more than one, so the text is gathered in `seen`
        // and cut just behind each '?' answered. "first?" brings "one", what is left waits for
        // "second?", and that brings "two". An unanswered question would leave the script in
        // `read` until the time-out.
        while (seen.contains('?')) {
            seen.remove(0, seen.indexOf('?') + 1);
            answers += ++asked == 1 ? "one\n" : "two\n";
        }
        return answers;
    };
    const ToolResult answered = ToolRunner().run(ask);
    ASSERT_TRUE(answered.succeeded()) << qPrintable(answered.errorText);
    EXPECT_TRUE(answered.standardOutput.endsWith("got one and two\n")) << answered.standardOutput.constData();

    // 256 MiB held: refused under a limit of 64 MiB, not without one.
    struct Row { const char* why; qint64 limit; bool holds; };
    // 64LL << 20 is 67,108,864 bytes, a quarter of the 256 << 20 that the Python line asks for. A
    // limit of 0 means that none is set.
    for (const Row& r : {Row{"no limit", 0, true}, Row{"a limit of 64 MiB", 64LL << 20, false}}) {
        SCOPED_TRACE(r.why);
        ToolRequest hold;
        hold.tool = QStringLiteral("python3");
        hold.arguments = {QStringLiteral("-c"), QStringLiteral("b = bytearray(256 << 20); b[-1] = 1")};
        hold.memoryLimitBytes = r.limit;
        const ToolResult result = ToolRunner().run(hold);
        EXPECT_EQ(result.succeeded(), r.holds) << qPrintable(result.errorText) << result.standardError.constData();
    }
}

TEST_F(ToolRunnerTest, AHeldRunWaitsForItsWorkAndItsTimeOutCountsFromTheHandOver)
{
    // A helper that readies itself, then waits for its work on its input.
    fakeTool(QStringLiteral("helper"), "read work; echo \"did $work\"; [ \"$work\" = slow ] && sleep 30; exit 0");
    // handOverMs: when the work is handed (-1 never, 0 before the run starts).
    struct Row { const char* why; int handOverMs; QByteArray work; bool cancel; ToolStatus status; QByteArray output; };
    // With a time-out of 500 ms and a hold limit of 1500 ms, work handed after 900 ms still
    // succeeds, which it could not if the time-out counted from the start. The slow work sleeps 30
    // seconds and overruns the 500 ms that begin at its hand-over. Handing no bytes closes the
    // input, so `read` leaves the variable empty and the helper prints "did " alone.
    const Row rows[] = {
        {"handed before the run starts", 0, "quick\n", false, ToolStatus::Exited, "did quick\n"},
        {"held past its time-out, then handed", 900, "quick\n", false, ToolStatus::Exited, "did quick\n"},
        {"handed work that overruns", 100, "slow\n", false, ToolStatus::TimedOut, "did slow\n"},
        {"never handed: ended at its hold limit", -1, "", false, ToolStatus::TimedOut, ""},
        {"cancelled while it waits", -1, "", true, ToolStatus::Cancelled, ""},
        {"handed nothing: end of file", 100, "", false, ToolStatus::Exited, "did \n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ToolRunner runner;
        ToolRequest request;
        request.tool = QStringLiteral("helper");
        request.timeoutMs = 500;
        request.holdLimitMs = 1500;
        int asked = 0;
        // Asked for the work when it is handed over: once in the rows with a hand-over, not at all
        // in the others. The count is checked below.
        request.handedInput = [&] {
            ++asked;
            return r.work;
        };
        if (r.handOverMs == 0)
            ASSERT_TRUE(runner.handOver());
        // Acts from another thread because run() blocks this one. It uses the row and the runner
        // by reference and so must be joined before this pass of the loop ends.
        std::thread giver([&] {
            if (r.handOverMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(r.handOverMs)); // a late hand-over is the case
                EXPECT_TRUE(runner.handOver());
                EXPECT_FALSE(runner.handOver()) << "once";
            } else if (r.cancel) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200)); // cancelled while it waits
                runner.cancel();
            }
        });
        QElapsedTimer clock;
        clock.start();
        const ToolResult result = runner.run(request);
        giver.join();
        EXPECT_EQ(result.status, r.status) << qPrintable(result.errorText);
        EXPECT_EQ(result.standardOutput, r.output);
        EXPECT_EQ(asked, r.handOverMs >= 0 ? 1 : 0);
        // Well below the 30 seconds of the slow work, so a run that waited for the helper's own
        // end would fail here.
        EXPECT_LT(clock.elapsed(), 10'000) << "ended";
        EXPECT_FALSE(runner.handOver()) << "a run that has ended takes no work";
    }
}
