// LibraryMaintenance: backup and optimisation.
#include "library/LibraryMaintenance.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace ZNTDatabaseLib;

namespace {

// Draws of the number before a backup gives up finding a new folder name.
constexpr int kBackupFolderAttempts = 32;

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
    return QStringLiteral("%1_%2_%3_%4%5%6_%7_%8")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(number, 2, 10, QLatin1Char('0'))
        .arg(safeName);
}

LibraryMaintenance::Outcome LibraryMaintenance::backupInto(const FolderItem& target)
{
    const std::shared_ptr<AppDatabaseSettings> settings = mLibrary.dbSettings();
    if (target.isNull() || !target.isFolder() || !QFileInfo(target.path()).isWritable() || !settings)
        return {false, AppDatabase::kStatusNoFolder};
    const FolderItem file = mLibrary.source().value<FolderItem>();
    if (file.isNull())
        return {false, AppDatabase::kStatusNotOpen};          // a database in memory has no file to copy

    // Each backup gets a folder of its own: the time to the second, a
    // random number, and a check that the folder is new (mkdir refuses an
    // existing one), so no earlier backup is ever replaced.
    QDir parent(target.path());
    FolderItem folder;
    for (int attempt = 0; attempt < kBackupFolderAttempts && folder.isNull(); ++attempt) {
        const int number = int(QRandomGenerator::global()->bounded(1, 100001));
        const QString name = backupFolderName(QDateTime::currentDateTime(), number, settings->customName());
        if (parent.mkdir(name))
            folder = target.child(name);
    }
    if (folder.isNull())
        return {false, AppDatabase::kStatusNoFolder};
    const auto discard = [&folder] { QDir(folder.path()).removeRecursively(); };

    auto copy = std::make_shared<AppDatabase>();
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(folder.child(file.name()));
    if (!copy->connect(connector)) {
        const qint64 status = copy->error();
        copy.reset();
        discard();
        return {false, status};
    }
    const ZNTDatabaseLib::SQLiteConnectionRef connection = mLibrary.connection().connection();
    const bool copied = connection->backupTo(*copy->connection().connection());
    const qint64 status = copied ? copy->error() : qint64(connection->errorCode());
    copy.reset();                                    // closes the copy before its folder may go
    if (!copied) {
        discard();                                   // half a copy is no backup
        return {false, status};
    }
    settings->setLastBackupDate(QDateTime::currentDateTime());
    if (!settings->write())
        return {false, AppDatabase::kStatusNoFolder};
    return {true, status};
}

LibraryMaintenance::Outcome LibraryMaintenance::optimise()
{
    mLibrary.compact();                              // VACUUM; the status becomes its result code
    const qint64 status = mLibrary.error();
    if (status == 0)
        return {true, 0};
    if (mLibrary.connection().connection()->inTransaction())
        mLibrary.connection().connection()->rollback();
    return {false, status};
}
