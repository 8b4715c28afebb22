/*
 * Gives tests fixtures, tool runs, event-loop waits and ways to run into denied file access. The
 * scoped types change state of the whole process in their constructor and undo it in their
 * destructor, so two of the same kind must nest, the later one ending first. The waits deliver
 * events and deferred deletions themselves, since a test body runs outside an event loop. Dropping
 * root is the exception to the undoing: it lasts for the rest of the process.
 */
#include "support/TestSupport.h"
#include "support/ReferenceTools.h"

#include "core/ToolRunner.h"

#include "core/ResourceFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

ScopedErrorRecorder::ScopedErrorRecorder()
    : mRecorder(std::make_shared<ErrorReportRecorder>())
{
    mPrevious = installErrorReportSink(mRecorder);
}

ScopedErrorRecorder::~ScopedErrorRecorder()
{
    installErrorReportSink(mPrevious);
}

ScopedPictureService::ScopedPictureService(PictureServiceRef service)
    : mPrevious(installPictureService(std::move(service)))
{
}

ScopedPictureService::~ScopedPictureService()
{
    installPictureService(mPrevious);
}

QString testDataPath(const char* dataDir, const QString& name)
{
    return QString::fromUtf8(dataDir) + QLatin1Char('/') + name;
}

// Makes the parent folders first. The path comes back even when the file could not be opened, so
// the result is no sign of success.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders are entries of their own here, so empty ones are copied too. QFile::copy does not
// overwrite, so files already in the target stay as they are.
void copyFolderTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Repeatable content whose 256-byte cycle shifts by one every 4093 bytes, so that a misplaced
// block shows: byte 4092 is 132 and byte 4093 is 164, a step of 32 instead of 31. The whole
// pattern repeats after 4093 * 256 = 1047808 bytes.
QByteArray distinctBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4093) & 0xFF);
    return bytes;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) : mOld(qgetenv("TZ")), mHad(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    // Makes the C library take up the new TZ now.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // An empty TZ is not the same as an unset one, hence the separate flag.
    if (mHad)
        qputenv("TZ", mOld);
    else
        qunsetenv("TZ");
    tzset();
}

bool hasPython()
{
    return !ToolRunner::toolPath(QStringLiteral("python3")).isEmpty();
}

ToolResult runToolForFixture(const QString& tool, const QStringList& arguments, const QString& folder, int timeoutMs)
{
    ToolRequest request;
    request.tool = tool;
    request.arguments = arguments;
    request.workingFolder = folder;
    request.timeoutMs = timeoutMs;
    return ToolRunner().run(request);
}

// Empty optional only when there is no python3. A script that fails marks the test as failed, yet
// whatever it printed is still returned.
std::optional<QByteArray> runPython(const QString& script, const QStringList& arguments)
{
    if (!hasPython())
        return std::nullopt;
    ToolRequest request;
    request.tool = QStringLiteral("python3");
    request.arguments = QStringList{QStringLiteral("-c"), script} + arguments;
    request.timeoutMs = 60'000;
    // The child's own time zone follows the test's, which TZ may have set.
    if (qEnvironmentVariableIsSet("TZ"))
        request.environment.insert(QStringLiteral("TZ"), qEnvironmentVariable("TZ"));
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded()) << result.errorText.toStdString() << result.standardError.constData();
    return result.standardOutput;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : mName(name)
{
    if (qEnvironmentVariableIsSet(name))
        mOld = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (mOld)
        qputenv(mName, *mOld);
    else
        qunsetenv(mName);
}

// The condition is tested before any event is handled and once more at the end, so it must bear
// repeated calls. With 0 milliseconds no events are processed.
bool spinUntil(const std::function<bool()>& done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves deleteLater() objects alone, so their deletion is sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void deliverQueued()
{
    // A few rounds: a delivery may queue more (a handler that posts, a
    // deletion that posts its own).
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The pool is waited for first, so that what its workers queued for this thread is there to
// deliver. Delivery happens after a timeout too; work that it starts in turn is not waited for.
bool workersSettled(int milliseconds)
{
    const bool ended = QThreadPool::globalInstance()->waitForDone(milliseconds);
    deliverQueued();
    return ended;
}

void waitOut(int milliseconds)
{
    spinUntil([] { return false; }, milliseconds);
}

// Tried in a forked child, because giving up root cannot be taken back. The child leaves through
// _exit, which skips the exit handlers and stdio buffers it inherited from the test program.
bool canBecomeUnprivileged()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(kUnprivilegedUser) == 0 && ::setuid(kUnprivilegedUser) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString unprivilegedSkipReason(const QString& folder)
{
    if (::geteuid() != 0)
        return {};
    if (!canBecomeUnprivileged())
        return QStringLiteral("root cannot become user %1 here").arg(kUnprivilegedUser);
    // The user enters folder (it becomes the user's) through every folder above it.
    for (QDir above(QFileInfo(folder).absolutePath());; ) {
        struct stat info {};
        // Root passes any folder, so the execute bit for others is read instead of trying to
        // enter.
        if (::stat(QFile::encodeName(above.path()).constData(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return QStringLiteral("user %1 cannot enter %2, above the test's folder %3")
                .arg(kUnprivilegedUser).arg(above.path(), folder);
        if (!above.cdUp())
            break;
    }
    return {};
}

// Only the file name is kept, so programs handed over together need different names: the second
// copy would fail.
QString unprivilegedProgram(const QString& folder, const QString& program)
{
    return ::geteuid() == 0 ? folder + QStringLiteral("/bin/") + QFileInfo(program).fileName() : program;
}

// Everything the user will need is copied while still root, and ownership changes after the
// copying so that it covers the copies. Without root it returns true and changes nothing.
bool becomeUnprivileged(const QString& folder, const QStringList& programs)
{
    if (::geteuid() != 0)
        return true;
    const FolderItem resources = findResourceFolder(QCoreApplication::applicationDirPath());
    const QString copy = folder + QStringLiteral("/resources");
    if (resources.isNull() || !QDir().mkpath(copy))
        return false;
    QDirIterator files(resources.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString target = copy + u'/' + QDir(resources.path()).relativeFilePath(files.next());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(files.filePath(), target))
            return false;
    }
    for (const QString& program : programs) {
        const QString target = unprivilegedProgram(folder, program);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(program, target)
            || ::chmod(QFile::encodeName(target).constData(), 0755) != 0)
            return false;
    }
    QStringList owned{folder};
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (all.hasNext())
        owned.append(all.next());
    // lchown changes a symbolic link itself, so a target outside the folder keeps its owner.
    for (const QString& path : std::as_const(owned))
        if (::lchown(QFile::encodeName(path).constData(), kUnprivilegedUser, kUnprivilegedUser) != 0)
            return false;
    qputenv(kResourcesVariable.data(), QFile::encodeName(copy));
    // The user goes last: once it has changed, the process may no longer set its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedUser) == 0 && ::setuid(kUnprivilegedUser) == 0;
}

ScopedUnwritable::ScopedUnwritable(const QString& path) : mPath(path)
{
    // Permission bits do not stop root, so the immutable flag does it, where the file system
    // supports it.
    if (::geteuid() == 0) {
        mImmutable = setImmutable(true);
        mWorks = mImmutable;
    } else {
        // A folder keeps its execute bit, without which its entries could not be reached.
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        mWorks = QFile::setPermissions(path, QFileInfo(path).isDir() ? readable : QFileDevice::ReadOwner);
    }
}

ScopedUnwritable::~ScopedUnwritable()
{
    // Without the flag the owner gets read and write access back, whatever the mode was before.
    if (mImmutable)
        setImmutable(false);
    else
        QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | (QFileInfo(mPath).isDir() ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
}

bool ScopedUnwritable::setImmutable(bool on) const
{
    const int fd = ::open(QFile::encodeName(mPath).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes; if that fails,
    // nothing is written.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

namespace {
// Qt's message handler is a plain function and carries no object, so it finds the capture here;
// one can be active at a time.
ScopedLogCapture* gLogCapture = nullptr;
}

ScopedLogCapture::ScopedLogCapture(const QString& rules)
{
    QLoggingCategory::setFilterRules(rules);
    gLogCapture = this;
    mPrevious = qInstallMessageHandler(&ScopedLogCapture::p_handle);
}

ScopedLogCapture::~ScopedLogCapture()
{
    // The handler goes before the pointer it reads, the reverse of the constructor.
    qInstallMessageHandler(mPrevious);
    gLogCapture = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

QStringList ScopedLogCapture::lines() const
{
    QMutexLocker lock(&mMutex);
    return mLines;
}

// May run on whichever thread logs, hence the lock. Messages are kept here and not passed on to
// the previous handler.
void ScopedLogCapture::p_handle(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (ScopedLogCapture* self = gLogCapture) {
        QMutexLocker lock(&self->mMutex);
        self->mLines.append(message);
    }
}
