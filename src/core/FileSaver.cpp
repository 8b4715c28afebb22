#include "core/FileSaver.h"

#include "core/ErrorReport.h"
#include "core/FileAccessWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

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

// The system may take only the start of a large write (a disk that fills
// midway): Qt answers the short count without an error, and a writer that
// does not look (an image encoder) would leave the file cut. Here a write
// goes on with the rest, whose refusal the device then remembers.
class FileSaver::WholeWrites : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 written = QSaveFile::writeData(data + done, size - done);
            if (written <= 0)
                return -1;
            done += written;
        }
        return done;
    }
};

FileSaver::FileSaver(const FolderItem& file)
    : mFile(file)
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
    const QFileInfo present(mFile.path());
    mExisted = present.exists() && !present.isDir();
    if (present.isDir()) {
        pp_fail(EISDIR, QString());
        return false;
    }
    if (!mOut->open(QIODevice::WriteOnly)) {
        pp_fail(pp_openFailureCode(), mOut->errorString());
        return false;
    }
    mOpen = true;
    return true;
}

bool FileSaver::write(const QByteArray& bytes)
{
    if (!mOpen)
        return false;
    if (mOut->write(bytes) != bytes.size()) {
        pp_fail(pp_codeOf(mOut->errorString()), mOut->errorString());
        return false;
    }
    return true;
}

bool FileSaver::commit()
{
    if (!mOpen)
        return false;
    // A write that failed earlier is remembered; the rest fails only here.
    if (mOut->error() == QFileDevice::NoError)
        mOut->flush();
    if (mOut->error() != QFileDevice::NoError) {
        pp_fail(pp_codeOf(mOut->errorString()), mOut->errorString());
        return false;
    }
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

void FileSaver::cancel()
{
    if (!mOpen)
        return;
    mOpen = false;
    mOut->cancelWriting();
    mOut->commit();                                   // discards the temporary file
}

const FileSaver::Failure& FileSaver::abandon()
{
    if (mOpen)
        pp_fail(pp_codeOf(mOut->errorString()), mOut->errorString());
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
