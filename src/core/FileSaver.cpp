#include "core/FileSaver.h"

#include "core/ErrorReport.h"
#include "core/FileAccessWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The errors a save meets, by the system's text Qt reports them with.
constexpr int kKnownCodes[] = {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO, EFBIG, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG};

} // namespace

QString FileSaver::Failure::text() const
{
    return explanation.isEmpty() ? message : message + u' ' + explanation;
}

void FileSaver::Failure::report(const QString& sender) const
{
    reportError(ErrorReport{code, message, sender, explanation, QString()});
}

namespace {

// The system may take only the start of a large write (a disk that fills
// midway): Qt answers the short count without an error, and a writer that
// does not look (an image encoder) would leave the file cut. Here a write
// goes on with the rest, whose refusal the device then remembers.
template <class Device>
class WritesWhole : public Device {
public:
    using Device::Device;

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 written = Device::writeData(data + done, size - done);
            if (written <= 0)
                return -1;
            done += written;
        }
        return done;
    }
};

} // namespace

// The QSaveFile written into.
class FileSaver::WholeWrites : public WritesWhole<QSaveFile> {
public:
    using WritesWhole::WritesWhole;
};

// A staged save's file: made without a name in the target's folder; it
// takes its name at the commit.
class FileSaver::StagedWrites : public WritesWhole<QFile> {
public:
    using WritesWhole::WritesWhole;
};

FileSaver::FileSaver(const FolderItem& file, Durability durability)
    : mFile(file)
    , mDurability(durability)
    , mOut(std::make_unique<WholeWrites>(file.isNull() ? QString() : file.path()))
{
}

FileSaver::~FileSaver()
{
    if (mOpen)
        cancel();
}

FileSaver::Failure FileSaver::save(const FolderItem& file, const QByteArray& bytes)
{
    FileSaver saver(file);
    if (saver.open() && saver.write(bytes) && saver.commit())
        return {};
    return saver.failure();
}

bool FileSaver::saveReported(const FolderItem& file, const QByteArray& bytes, const QString& sender)
{
    const Failure failure = save(file, bytes);
    if (!failure.isEmpty())
        failure.report(sender);
    return failure.isEmpty();
}

QString FileSaver::reasonFor(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("The disk is full");
    case EDQUOT: return QStringLiteral("The disk quota is used up");
    case EROFS: return QStringLiteral("The disk is read-only");
    case EACCES:
    case EPERM: return QStringLiteral("The file or its folder is read-only");
    case EIO: return QStringLiteral("The disk could not be written");
    case EFBIG: return QStringLiteral("The file is too large for its disk");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("Its folder does not exist");
    case EISDIR: return QStringLiteral("A folder is in its place");
    case ENAMETOOLONG: return QStringLiteral("Its name is too long");
    default: return QStringLiteral("The system refused to write it");
    }
}

bool FileSaver::open()
{
    if (mFile.isNull()) {
        mFailure = {QStringLiteral("Could not save the file."), QStringLiteral("No file was given."), 0};
        return false;
    }
    FileAccessWatch::note(FileAccessWatch::Access::Write, mFile.path());
    mFailure = {};                                   // a save opened again answers for itself
    const QFileInfo present(mFile.path());
    mExisted = present.exists() && !present.isDir();
    if (present.isDir()) {
        pp_fail(EISDIR, QString());
        return false;
    }
    if (mDurability == Durability::Staged) {
        switch (pp_openStaged()) {
        case StagedOpen::Opened:
            mOpen = true;
            return true;
        case StagedOpen::Failed:
            return false;
        case StagedOpen::Unsupported:
            break;                                   // QSaveFile's road, synced
        }
    }
    if (!mOut->open(QIODevice::WriteOnly)) {
        pp_fail(pp_openFailureCode(), mOut->errorString());
        return false;
    }
    mOpen = true;
    return true;
}

FileSaver::StagedOpen FileSaver::pp_openStaged()
{
    // A link is written through, as QSaveFile writes it: the file it names
    // takes the bytes, in that file's folder, and the link stays.
    mStagedTarget = mFile.path();
    for (int hops = 0; hops < 40 && QFileInfo(mStagedTarget).isSymLink(); ++hops)
        mStagedTarget = QFileInfo(mStagedTarget).symLinkTarget();
    const QByteArray folder = QFile::encodeName(QFileInfo(mStagedTarget).path());
    const int handle = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (handle < 0) {
        const int code = errno;
        // No files without a name here: the save takes QSaveFile's road.
        if (code == EOPNOTSUPP || code == EISDIR || code == EINVAL)
            return StagedOpen::Unsupported;
        pp_fail(code, qt_error_string(code));
        return StagedOpen::Failed;
    }
    struct stat present {};
    if (mExisted && ::stat(QFile::encodeName(mStagedTarget).constData(), &present) == 0)
        ::fchmod(handle, present.st_mode & 07777);  // a replaced file keeps its permissions, as QSaveFile keeps them
    auto staged = std::make_unique<StagedWrites>();
    if (!staged->open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return StagedOpen::Unsupported;
    }
    mStaged = std::move(staged);
    return StagedOpen::Opened;
}

QFileDevice& FileSaver::device()
{
    if (mStaged)
        return *mStaged;
    return *mOut;
}

bool FileSaver::write(const QByteArray& bytes)
{
    if (!mOpen)
        return false;
    errno = 0;
    if (device().write(bytes) != bytes.size()) {
        pp_fail(pp_failureCode(errno), device().errorString());
        return false;
    }
    return true;
}

bool FileSaver::commit()
{
    if (!mOpen || !pp_flushed())
        return false;
    if (mStaged)
        return pp_commitStaged();
    // Some disks only answer at the sync (a quota, a network file system).
    // A file that cannot be synced at all (EINVAL) is no failure.
    if (::fdatasync(mOut->handle()) != 0 && errno != EINVAL) {
        const int code = errno;
        pp_fail(code, qt_error_string(code));
        return false;
    }
    mOpen = false;
    if (!mOut->commit()) {                            // the temporary file is gone with it
        pp_fail(pp_codeOf(mOut->errorString()), mOut->errorString());
        return false;
    }
    return true;
}

// A write that failed earlier is remembered; the rest fails only here.
bool FileSaver::pp_flushed()
{
    QFileDevice& out = device();
    errno = 0;
    if (out.error() == QFileDevice::NoError)
        out.flush();
    if (out.error() == QFileDevice::NoError)
        return true;
    pp_fail(pp_failureCode(errno), out.errorString());
    return false;
}

int FileSaver::pp_failureCode(int system)
{
    // A disk that fills midway takes the start of a write: Qt then words
    // the short write as "Unknown error", and the system's error number
    // of the write refused after it is the one that says why.
    const int worded = pp_codeOf(device().errorString());
    if (worded != 0)
        return worded;
    for (const int code : kKnownCodes)
        if (code == system)
            return code;
    return 0;
}

// Once flushed, named: linked under the target's name when it is free, else
// under a name of its own beside it and renamed over the target.
bool FileSaver::pp_commitStaged()
{
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(mStaged->handle());
    const QByteArray target = QFile::encodeName(mStagedTarget);
    int code = 0;
    if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
        code = errno;
        if (code == EEXIST) {
            static std::atomic<quint64> counter{0};
            const QByteArray beside = target + ".fvstage-" + QByteArray::number(::getpid()) + '-'
                                      + QByteArray::number(counter.fetch_add(1));
            code = 0;
            if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, beside.constData(), AT_SYMLINK_FOLLOW) != 0) {
                code = errno;
            } else if (::rename(beside.constData(), target.constData()) != 0) {
                code = errno;
                ::unlink(beside.constData());        // the name this save gave, never another's
            }
        }
    }
    if (code != 0) {
        pp_fail(code, qt_error_string(code));
        return false;
    }
    mOpen = false;
    mStaged->close();
    mStaged.reset();
    return true;
}

void FileSaver::cancel()
{
    if (!mOpen)
        return;
    mOpen = false;
    // The device is kept, taking no more writes, until the saver goes or
    // cancels again: a writer may still hold it.
    if (mStaged) {
        mStaged->close();                             // a file without a name: gone with its handle
        mCancelled = std::move(mStaged);
        return;
    }
    // Dropped, never committed: a commit would sync the cancelled bytes
    // first. The temporary file goes with the device.
    mOut->cancelWriting();
    mCancelled = std::exchange(mOut, std::make_unique<WholeWrites>(mFile.path()));
}

const FileSaver::Failure& FileSaver::abandon()
{
    if (mOpen)
        pp_fail(pp_failureCode(errno), device().errorString());
    return mFailure;
}

void FileSaver::pp_fail(int code, const QString& systemText)
{
    cancel();
    QString explanation = reasonFor(code);
    // The system's own words for a known error, not Qt's sentence around them.
    const QString system = code != 0 ? qt_error_string(code) : systemText;
    if (!system.isEmpty())
        explanation += QStringLiteral(" (%1)").arg(system);
    explanation += mExisted ? QStringLiteral(". The file as it was before is kept.") : QStringLiteral(". No file was made.");
    mFailure = {QStringLiteral("Could not save “%1”.").arg(QDir::toNativeSeparators(mFile.path())), explanation, code};
}

int FileSaver::pp_codeOf(const QString& systemText) const
{
    for (const int code : kKnownCodes)
        if (systemText.contains(qt_error_string(code), Qt::CaseInsensitive))
            return code;
    return 0;
}

int FileSaver::pp_openFailureCode() const
{
    // QSaveFile words a file it may not replace with its own path only: ask
    // the system what stands in the way.
    if (mExisted && ::access(QFile::encodeName(mFile.path()).constData(), W_OK) != 0)
        return errno;
    const QString folder = mFile.parent().path();
    if (!QFileInfo(folder).isDir())
        return ENOENT;
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return errno;
    return pp_codeOf(mOut->errorString());
}
