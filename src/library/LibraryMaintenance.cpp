// LibraryMaintenance: backup and optimisation.
#include "library/LibraryMaintenance.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryPendingNotes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZNTDatabaseLib;

namespace {

// Draws of the number before a backup gives up finding a new folder name.
constexpr int kBackupFolderAttempts = 32;
// SQLite's primary result codes met here.
constexpr AppLibraryStatus::Code kSQLitePerm = AppLibraryStatus::codeOf(SQLiteResult::Perm);
constexpr AppLibraryStatus::Code kSQLiteReadOnly = AppLibraryStatus::ReadOnly;
constexpr AppLibraryStatus::Code kSQLiteIOError = AppLibraryStatus::codeOf(SQLiteResult::IoErr);
constexpr AppLibraryStatus::Code kSQLiteFull = AppLibraryStatus::codeOf(SQLiteResult::Full);
constexpr AppLibraryStatus::Code kSQLiteCantOpen = AppLibraryStatus::codeOf(SQLiteResult::CantOpen);
// Free bytes below which a disk counts as full: a write that failed there
// failed for want of room.
constexpr qint64 kRoomForAWrite = 64 * 1024;

} // namespace

QString LibraryMaintenance::backupFolderName(const QDateTime& when, int number, const QString& name)
{
    QString safeName = name;
    for (QChar& c : safeName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    const QDate day = when.date();
    const QTime time = when.time();
    const QString dated = QStringLiteral("%1_%2_%3_%4%5%6_%7_")
                              .arg(day.year())
                              .arg(day.month(), 2, 10, QLatin1Char('0'))
                              .arg(day.day(), 2, 10, QLatin1Char('0'))
                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                              .arg(time.minute(), 2, 10, QLatin1Char('0'))
                              .arg(time.second(), 2, 10, QLatin1Char('0'))
                              .arg(number, 2, 10, QLatin1Char('0'));
    // A folder's name holds at most NAME_MAX bytes: a longer library name
    // is cut at a whole letter, else no backup could be named at all.
    const qsizetype room = NAME_MAX - QFile::encodeName(dated).size();
    QByteArray bytes = QFile::encodeName(safeName);
    if (bytes.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;                                   // not inside a letter's bytes
        bytes.truncate(cut);
        safeName = QFile::decodeName(bytes);
    }
    return dated + safeName;
}

namespace {

// Flushes what was written to the file or folder at path (a folder: its
// entries, names made and renamed); the system's error number, 0 when done.
int flushToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Renames the folder at from to to unless something is there already; the
// system's error number, 0 when done. A file system without the flag takes
// a plain rename, which fails over a folder that holds anything.
int renameNew(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// What the person is told of a write into folder that failed with the
// system's error number (0: not known, then the folder's disk is looked
// at): in a backup's words for the folder chosen for it, or in the
// library's own (SQLite's codes) for its folder.
enum class WrittenFor { Backup, Library };
AppLibraryStatus::Code writeFailureStatus(int error, const FolderItem& folder, WrittenFor whose)
{
    const bool backup = whose == WrittenFor::Backup;
    const AppLibraryStatus::Code full = backup ? AppLibraryStatus::BackupDiskFull : kSQLiteFull;
    const AppLibraryStatus::Code readOnly = backup ? AppLibraryStatus::BackupFolderReadOnly : kSQLiteReadOnly;
    const AppLibraryStatus::Code denied = backup ? AppLibraryStatus::BackupFolderDenied : kSQLitePerm;
    const AppLibraryStatus::Code missing = backup ? AppLibraryStatus::BackupFolderMissing : AppLibraryStatus::NoFolder;
    const AppLibraryStatus::Code diskError = backup ? AppLibraryStatus::BackupDiskError : kSQLiteIOError;
    switch (error) {
    case 0:
        break;
    case ENOSPC:
    case EDQUOT:
        return full;
    case EROFS:
        return readOnly;
    case EACCES:
    case EPERM:
        return denied;
    case ENOENT:
    case ENOTDIR:
        return missing;
    default:
        return diskError;
    }
    const QFileInfo info(folder.isNull() ? QString() : folder.path());
    if (!info.isDir())
        return missing;
    const QStorageInfo disk(folder.path());
    if (disk.isValid() && disk.isReadOnly())
        return readOnly;
    if (disk.isValid() && disk.bytesAvailable() < kRoomForAWrite)
        return full;
    if (!info.isWritable())
        return denied;
    return diskError;
}

// A backup's status from SQLite's code for the copy (its connection, or the
// online backup into it): a code of writing in the backup's words, any
// other (a damaged or busy library) in the library's.
AppLibraryStatus::Code copyFailureStatus(AppLibraryStatus::Code code, const FolderItem& folder)
{
    // An extended code names its primary one in its low byte.
    using ZNTDatabaseLib::SQLiteResult;
    switch (SQLiteResult(AppLibraryStatus::numberOf(code) & 0xff)) {
    case SQLiteResult::Full:
        return AppLibraryStatus::BackupDiskFull;
    case SQLiteResult::ReadOnly:
        return AppLibraryStatus::BackupFolderReadOnly;
    case SQLiteResult::Perm:
        return AppLibraryStatus::BackupFolderDenied;
    case SQLiteResult::IoErr:
    case SQLiteResult::CantOpen:
    case SQLiteResult::Ok:
        return writeFailureStatus(0, folder, WrittenFor::Backup);
    default:
        return code;
    }
}

// Whether name is one of the files a backup's folder holds: the copy of the
// database with its journals, and its settings with their temporary files.
bool isBackupFileName(const QString& name)
{
    return name.startsWith(AppDatabase::kDatabaseFileName) || name.startsWith(AppDatabase::kSettingsFileName);
}

} // namespace

LibraryMaintenance::Outcome LibraryMaintenance::backupInto(const FolderItem& target)
{
    const std::shared_ptr<AppDatabaseSettings> settings = mLibrary.dbSettings();
    const FolderItem file = mLibrary.source().value<FolderItem>();
    if (file.isNull() || !settings)
        return {false, AppLibraryStatus::NotOpen};          // a database in memory has no file to copy
    if (target.isNull() || !target.isFolder() || !QFileInfo(target.path()).isWritable())
        return {false, writeFailureStatus(0, target, WrittenFor::Backup)};

    // The copy is made in a hidden folder of its own, noted in the library
    // first, and takes its dated name only once it is whole: a kill midway
    // leaves no folder that looks like a backup, and the next start removes
    // the hidden one (discardUnfinishedBackup).
    const FolderItem folder =
        target.child(kTemporaryBackupPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
    LibraryPendingNote note(mLibrary.rootFolder(), LibraryPendingNotes::kBackups);
    if (!note.write({folder.path()}))
        return {false, writeFailureStatus(0, mLibrary.rootFolder(), WrittenFor::Library)};
    const auto discard = [&](AppLibraryStatus::Code status) {
        discardUnfinishedBackup(folder);
        note.remove();
        return Outcome{false, status};
    };
    if (::mkdir(QFile::encodeName(folder.path()).constData(), 0777) != 0) {
        const int error = errno;
        note.remove();
        return {false, writeFailureStatus(error, target, WrittenFor::Backup)};
    }

    auto copy = std::make_shared<AppDatabase>();
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    const FolderItem copyFile = folder.child(file.name());
    connector->setFileUrl(copyFile);
    if (!copy->connect(connector)) {
        const AppLibraryStatus::Code code = copy->status();
        copy.reset();
        return discard(copyFailureStatus(code, target));
    }
    const ZNTDatabaseLib::SQLiteConnectionRef connection = mLibrary.connection().sqlite();
    const bool copied = connection->backupTo(*copy->connection().sqlite());
    const AppLibraryStatus::Code status = copied ? copy->status() : AppLibraryStatus::codeOf(connection->errorCode());
    // The copy's settings speak of the library it copies: its name, its
    // description and its last import, not the copy's making.
    const bool settled = copied && pp_settingsForCopy(*copy);
    copy.reset();                                    // closes the copy before its folder may go
    if (!copied)
        return discard(copyFailureStatus(status, target));   // half a copy is no backup
    if (!settled)
        return discard(writeFailureStatus(0, target, WrittenFor::Backup));
    for (const FolderItem& written : {copyFile, folder}) {
        if (const int error = flushToDisk(written.path()))
            return discard(writeFailureStatus(error, target, WrittenFor::Backup));
    }

    // Each backup gets a name of its own: the time to the second, a random
    // number, and a rename that never replaces what is there, so no earlier
    // backup is ever replaced. The library's name is the one its window
    // shows (its folder's while its settings hold none of its own).
    const QString libraryName = mLibrary.libraryName();
    int error = EEXIST;
    for (int attempt = 0; attempt < kBackupFolderAttempts && (error == EEXIST || error == ENOTEMPTY); ++attempt) {
        const int number = int(QRandomGenerator::global()->bounded(1, 100001));
        error = renameNew(folder.path(), target.child(backupFolderName(QDateTime::currentDateTime(), number, libraryName)).path());
    }
    if (error == 0)
        error = flushToDisk(target.path());          // the name itself, on the disk
    if (error != 0 && QFileInfo::exists(folder.path()))
        return discard(writeFailureStatus(error, target, WrittenFor::Backup));
    note.remove();                                   // whole and named: the backup stands
    if (error != 0)
        return {false, writeFailureStatus(error, target, WrittenFor::Backup)};

    if (!settings->isValid())
        return {false, AppLibraryStatus::BackupUndatedDamaged};
    settings->setLastBackupDate(QDateTime::currentDateTime());
    settings->setLastBackupFolder(target);
    if (!settings->write())
        return {false, AppLibraryStatus::BackupUndated};
    return {true, status};
}

bool LibraryMaintenance::pp_settingsForCopy(AppDatabase& copy)
{
    const std::shared_ptr<AppDatabaseSettings> own = mLibrary.dbSettings();
    const std::shared_ptr<AppDatabaseSettings> settings = copy.dbSettings();
    if (!own || !settings || !settings->isValid())
        return false;
    settings->setCustomName(mLibrary.libraryName());
    settings->setDescription(own->description());
    settings->setIcon(own->icon());
    if (const std::optional<QDateTime> imported = own->lastImportDate())
        settings->setLastImportDate(imported);
    return settings->write();
}

qint64 LibraryMaintenance::discardUnfinishedBackup(const FolderItem& folder)
{
    // Only a folder by the hidden name, and in it only what a backup makes:
    // anything else keeps the folder.
    const QFileInfo info(folder.isNull() ? QString() : folder.path());
    if (folder.isNull() || !folder.name().startsWith(kTemporaryBackupPrefix) || info.isSymLink() || !info.isDir())
        return 0;
    qint64 removed = 0;
    const QFileInfoList files =
        QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : files)
        if ((entry.isFile() || entry.isSymLink()) && isBackupFileName(entry.fileName())
            && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    QDir(folder.parent().path()).rmdir(folder.name());   // only when nothing else is in it
    return removed;
}

LibraryMaintenance::Outcome LibraryMaintenance::optimise()
{
    mLibrary.compact();                              // VACUUM; the status becomes its result code
    const AppLibraryStatus::Code status = mLibrary.status();
    if (status == AppLibraryStatus::Fine)
        return {true, AppLibraryStatus::Fine};
    if (mLibrary.connection().sqlite()->inTransaction())
        mLibrary.connection().sqlite()->rollback();
    return {false, status};
}
