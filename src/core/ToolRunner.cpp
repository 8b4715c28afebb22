#include "core/ToolRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Where bare names are looked for, in order; never $PATH.
const char* const kToolFolders[] = {"/usr/bin", "/bin", "/usr/local/bin"};

// How often a running tool's stop flags are read.
constexpr int kPollMs = 20;
// How often a held tool is looked at while it waits for its work (a
// hand-over or a cancel wakes the wait at once).
constexpr int kHeldPollMs = 100;
// How long a killed tool may take to be reaped.
constexpr int kReapMs = 5'000;

QMutex gSeamLock;
QHash<QString, QString> gSeam; // guarded by gSeamLock: fake tools of the tests

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// One output stream: the first `cap` bytes kept, the rest counted and dropped.
struct CappedStream {
    explicit CappedStream(qint64 limit) : cap(limit) {}

    const qint64 cap;
    QByteArray kept;
    bool cut = false;

    void add(const QByteArray& bytes)
    {
        const qint64 room = qMax<qint64>(0, cap - kept.size());
        if (bytes.size() <= room) {
            kept.append(bytes);
            return;
        }
        kept.append(bytes.constData(), room);
        cut = true;
    }
};

QString missingText(const QString& tool)
{
    if (tool.contains(u'/') && !QDir::isAbsolutePath(tool))
        return QStringLiteral("The tool \"%1\" is neither a bare name nor an absolute path.").arg(tool);
    if (tool.contains(u'/'))
        return QStringLiteral("The program %1 is missing or cannot be run.").arg(tool);
    return QStringLiteral("The tool \"%1\" was not found in /usr/bin, /bin or /usr/local/bin.").arg(tool);
}

} // namespace

QString ToolRunner::toolPath(const QString& tool)
{
    if (tool.isEmpty() || tool.contains(QChar(0)))
        return QString();
    if (tool.contains(u'/'))
        return QDir::isAbsolutePath(tool) && isRunnableFile(tool) ? tool : QString();
    if (tool == QLatin1String(".") || tool == QLatin1String(".."))
        return QString();
    {
        QMutexLocker locker(&gSeamLock);
        const auto fake = gSeam.constFind(tool);
        if (fake != gSeam.constEnd())
            return isRunnableFile(*fake) ? *fake : QString();
    }
    for (const char* folder : kToolFolders) {
        const QString candidate = QLatin1String(folder) + u'/' + tool;
        if (isRunnableFile(candidate))
            return candidate;
    }
    return QString();
}

void ToolRunner::testOnlySetToolPath(const QString& tool, const QString& path)
{
    QMutexLocker locker(&gSeamLock);
    if (path.isEmpty())
        gSeam.remove(tool);
    else
        gSeam.insert(tool, path);
}

void ToolRunner::cancel()
{
    mCancelled.store(true);
    const std::lock_guard lock(mHoldMutex);
    mHoldWake.notify_all();
}

bool ToolRunner::handOver()
{
    const std::lock_guard lock(mHoldMutex);
    if (mHold != Hold::Open)
        return false;
    mHold = Hold::Handed;
    mHoldWake.notify_all();
    return true;
}

ToolResult ToolRunner::run(const ToolRequest& request)
{
    // Once the run is over, no work can be handed to it.
    struct CloseHold {
        ToolRunner& runner;
        ~CloseHold()
        {
            const std::lock_guard lock(runner.mHoldMutex);
            runner.mHold = Hold::Closed;
        }
    } closeHold{*this};

    ToolResult result;
    result.program = toolPath(request.tool);
    if (result.program.isEmpty()) {
        result.status = ToolStatus::NotFound;
        result.errorText = missingText(request.tool);
        return result;
    }
    auto stopAsked = [&] { return mCancelled.load() || (request.stopCheck && request.stopCheck()); };
    if (stopAsked()) {
        result.status = ToolStatus::Cancelled;
        result.errorText = QStringLiteral("The run of %1 was cancelled.").arg(request.tool);
        return result;
    }

    // Declared before the process, so that they outlive anything it still emits.
    CappedStream output(request.outputCap);
    CappedStream error(request.errorCap);
    qint64 bytesRead = 0;

    QProcess process;
    process.setProgram(result.program);
    process.setArguments(request.arguments);
    if (!request.workingFolder.isEmpty())
        process.setWorkingDirectory(request.workingFolder);
    if (!request.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto entry = request.environment.constBegin(); entry != request.environment.constEnd(); ++entry)
            environment.insert(entry.key(), entry.value());
        process.setProcessEnvironment(environment);
    }
    const bool held = request.holdLimitMs > 0;
    const bool writesInput = request.inputFile.isEmpty() && (!request.input.isEmpty() || request.reply || held);
    if (!request.inputFile.isEmpty())
        process.setStandardInputFile(request.inputFile);
    else if (!writesInput)
        process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own: a kill reaches whatever the tool started too. And
    // it ends with this program: a program killed midway (its group is not
    // the tool's) left the tool at work in files no one would settle. The
    // thread that starts it waits here for its end, so it is this thread's
    // end, which the signal follows, that the program's death brings.
    const qint64 memoryLimit = request.memoryLimitBytes;
    const pid_t program = ::getpid();
    process.setChildProcessModifier([memoryLimit, program] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program)
            ::_exit(127);                        // the program died before the signal was set
        if (memoryLimit > 0) {
            const rlimit limit{rlim_t(memoryLimit), rlim_t(memoryLimit)};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
    });

    // Read as soon as bytes arrive, so that nothing past a cap piles up.
    auto drain = [&] {
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        if (out.isEmpty() && err.isEmpty())
            return;
        if (request.outputPiece && !out.isEmpty())
            request.outputPiece(out);
        if (request.reply && !out.isEmpty()) {
            const QByteArray answer = request.reply(out);
            if (!answer.isEmpty() && process.state() == QProcess::Running)
                process.write(answer);
        }
        output.add(out);
        error.add(err);
        bytesRead += out.size() + err.size();
        if (request.progress)
            request.progress(bytesRead);
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, drain);
    QObject::connect(&process, &QProcess::readyReadStandardError, drain);

    // The tool's group, then the tool itself should it have left the group.
    auto killAll = [&process] {
        if (process.processId() > 0)
            ::kill(-pid_t(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(kReapMs);
    };

    int deadlineMs = held ? request.holdLimitMs : request.timeoutMs;
    QDeadlineTimer deadline(qMax(1, deadlineMs));
    process.start();
    if (!process.waitForStarted(qMax<qint64>(1, deadline.remainingTime()))) {
        result.status = process.error() == QProcess::Timedout ? ToolStatus::TimedOut : ToolStatus::NotStarted;
        result.errorText = QStringLiteral("%1 could not be started: %2").arg(result.program, process.errorString());
        killAll();
        return result;
    }
    if (writesInput) {
        process.write(request.input);
        if (!request.reply && !held)
            process.closeWriteChannel(); // end of file once the bytes are written
    }

    std::optional<ToolStatus> stoppedAs;
    if (held) {
        // Waits for the hand-over, its time-out not counting, looking at the
        // tool now and then: it may end, or a stop may come.
        bool handed = false;
        for (;;) {
            {
                std::unique_lock lock(mHoldMutex);
                const auto wait = std::chrono::milliseconds(std::clamp<qint64>(deadline.remainingTime(), 0, kHeldPollMs));
                mHoldWake.wait_for(lock, wait, [&] { return mHold == Hold::Handed || mCancelled.load(); });
                handed = mHold == Hold::Handed;
            }
            if (handed || stopAsked() || deadline.hasExpired())
                break;
            process.waitForFinished(0);  // reads what it wrote, notices its end
            if (process.state() == QProcess::NotRunning)
                break;
        }
        if (handed && !stopAsked()) {
            const QByteArray work = request.handedInput ? request.handedInput() : QByteArray();
            deadlineMs = request.timeoutMs;
            deadline = QDeadlineTimer(qMax(1, deadlineMs));
            if (writesInput && process.state() == QProcess::Running) {
                process.write(work);
                if (!request.reply || work.isEmpty())
                    process.closeWriteChannel();
            }
        } else if (process.state() != QProcess::NotRunning) {
            stoppedAs = stopAsked() ? ToolStatus::Cancelled : ToolStatus::TimedOut;
            killAll();
        }
    }
    while (!stoppedAs && process.state() != QProcess::NotRunning) {
        const qint64 left = deadline.remainingTime();
        if (process.waitForFinished(int(std::clamp<qint64>(left, 1, kPollMs))))
            break;
        if (process.state() == QProcess::NotRunning)
            break;
        if (stopAsked())
            stoppedAs = ToolStatus::Cancelled;
        else if (deadline.hasExpired())
            stoppedAs = ToolStatus::TimedOut;
        else
            continue;
        killAll();
        break;
    }
    drain();

    result.standardOutput = std::move(output.kept);
    result.standardError = std::move(error.kept);
    result.outputCut = output.cut;
    result.errorCut = error.cut;
    if (stoppedAs) {
        result.status = *stoppedAs;
        result.errorText = *stoppedAs == ToolStatus::Cancelled
                               ? QStringLiteral("The run of %1 was cancelled.").arg(request.tool)
                               : QStringLiteral("%1 did not finish within %2 ms.").arg(request.tool).arg(deadlineMs);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.status = ToolStatus::Crashed;
        result.errorText = QStringLiteral("%1 crashed.").arg(request.tool);
    } else {
        result.status = ToolStatus::Exited;
        result.exitCode = process.exitCode();
        if (result.exitCode != 0)
            result.errorText = QStringLiteral("%1 ended with code %2.").arg(request.tool).arg(result.exitCode);
    }
    return result;
}

bool ToolRunner::launchDetached(const QString& tool, const QStringList& arguments, QString* why)
{
    const QString program = toolPath(tool);
    if (program.isEmpty()) {
        if (why)
            *why = missingText(tool);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (why)
        *why = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
    return false;
}
