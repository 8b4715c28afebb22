/*
 * Turns settings stored by key in the opener base into an open SQLite connection. connect() is the
 * way through: it refuses an encryption key, sets the busy timeout, then picks a source, and
 * p_initializeDB builds the database when there is no file yet. Failures are left as error state
 * on the returned connection. The getters parse the stored values on each call, so a text or
 * number that does not fit reads as none or as a default.
 */
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QFile>
#include <QUrl>
#include <climits>

using namespace ZNTDatabaseLib;

namespace {
const QString kScriptKey = QStringLiteral("dbStructureUrl");
const QString kFileKey = QStringLiteral("fileUrl");
const QString kEncryptionKey = QStringLiteral("encryptionKey");
const QString kPageSizeKey = QStringLiteral("pagesize");
const QString kReadOnlyKey = QStringLiteral("readOnly");
const QString kSpillsKey = QStringLiteral("spillsToDisk");
// Serves three ends: the answer of pageSize() when nothing usable is stored, the smallest size and
// step setPageSize() takes, and the limit from which p_initializeDB applies a stored size.
constexpr qint64 kDefaultPageSize = 1024;
} // namespace

const QString ZNTSQLiteDBConnector::kType = QStringLiteral("SQLite");

ZNTSQLiteDBConnector::ZNTSQLiteDBConnector()
    : ZNTDBOpener(kType)
{
}

// Only the settings are checked, not the disk: a file that does not exist yet is valid, since
// connect() can create it.
bool ZNTSQLiteDBConnector::isValid() const
{
    if (!ZNTDBOpener::isValid())
        return false;
    if (isFileSource())
        return !fileUrl().isNull();
    return !dbName().isEmpty();
}

FolderItem ZNTSQLiteDBConnector::p_fileFromUrlText(const QString& text)
{
    if (text.isEmpty())
        return FolderItem();
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile())
        return FolderItem();
    return FolderItem(url.toLocalFile());
}

QString ZNTSQLiteDBConnector::p_urlTextOf(const FolderItem& file)
{
    if (file.isNull())
        return QString();
    return QUrl::fromLocalFile(file.path()).toString(QUrl::FullyEncoded);
}

FolderItem ZNTSQLiteDBConnector::fileDBStrucureForCreationUrl() const
{
    return p_fileFromUrlText(valueForKey(kScriptKey).toString());
}

void ZNTSQLiteDBConnector::setFileDBStrucureForCreationUrl(const FolderItem& script)
{
    setValueForKey(kScriptKey, p_urlTextOf(script));
}

FolderItem ZNTSQLiteDBConnector::fileUrl() const
{
    return p_fileFromUrlText(valueForKey(kFileKey).toString());
}

void ZNTSQLiteDBConnector::setFileUrl(const FolderItem& file)
{
    setValueForKey(kFileKey, p_urlTextOf(file));
}

QString ZNTSQLiteDBConnector::encryptionKey() const
{
    return valueForKey(kEncryptionKey).toString();
}

void ZNTSQLiteDBConnector::setEncryptionKey(const QString& key)
{
    setValueForKey(kEncryptionKey, key);
}

qint64 ZNTSQLiteDBConnector::pageSize() const
{
    // An unset value or one that is no number converts to 0 and gives 1024. A smaller positive
    // value that came in past the setter, such as 512, is returned as it is.
    const qint64 size = valueForKey(kPageSizeKey).toLongLong();
    return size > 0 ? size : kDefaultPageSize;
}

void ZNTSQLiteDBConnector::setPageSize(qint64 size)
{
    // 4096 is taken; 1536 leaves a remainder of 512, so the size set before stays.
    if (size >= kDefaultPageSize && size % kDefaultPageSize == 0)
        setValueForKey(kPageSizeKey, size);
}

bool ZNTSQLiteDBConnector::readOnly() const
{
    return valueForKey(kReadOnlyKey).toBool();
}

void ZNTSQLiteDBConnector::setReadOnly(bool readOnly)
{
    setValueForKey(kReadOnlyKey, readOnly);
}

bool ZNTSQLiteDBConnector::spillsToDisk() const
{
    return valueForKey(kSpillsKey).toBool();
}

void ZNTSQLiteDBConnector::setSpillsToDisk(bool spills)
{
    setValueForKey(kSpillsKey, spills);
}

QStringList ZNTSQLiteDBConnector::p_secretKeys() const
{
    // Extends the base list; without the base call its own secret keys would no longer count as
    // secret.
    return ZNTDBOpener::p_secretKeys() << kEncryptionKey;
}

SQLiteConnectionRef ZNTSQLiteDBConnector::connect() const
{
    SQLiteConnectionRef db = SQLiteConnection::create();
    // Tested before anything is opened, so a refused key neither touches nor creates a file.
    if (!encryptionKey().isEmpty()) {
        db->setError(kEncryptionNotSupported,
                     QStringLiteral("Encrypted databases are not supported: this SQLite has no encryption, "
                                    "so the encryption key was refused and the database was not opened."));
        return db;
    }
    // The cap is 2147483, the largest number that still fits an int after multiplying by 1000.
    // Zero or less leaves the connection's own setting.
    if (timeout() > 0)
        db->setBusyTimeout(int(qMin(timeout(), qint64(INT_MAX / 1000))));
    if (isFileSource()) {
        const FolderItem file = fileUrl();
        if (file.isNull()) {
            db->setError(kNoDatabaseFile, QStringLiteral("No database file is set."));
            return db;
        }
        if (readOnly()) {
            if (file.isFile())
                db->openFileReadOnly(file.path(), true);
            else
                db->setError(kNoDatabaseFile, QStringLiteral("The database file \"%1\" does not exist.").arg(file.path()));
        } else if (file.exists()) {
            // An existing file keeps its structure: the creation script and the page size play no
            // part here.
            db->openFile(file.path());
        } else {
            p_initializeDB(*db, file.path());
        }
    } else {
        // With no file SQLite gives a new database in memory; the host and
        // the name only describe it.
        db->setHost(host());
        db->setDatabaseName(dbName());
        // The empty path is what makes p_initializeDB build in memory.
        p_initializeDB(*db, QString());
    }
    return db;
}

void ZNTSQLiteDBConnector::p_initializeDB(SQLiteConnection& db, const QString& newFile) const
{
    QString script;
    const FolderItem scriptFile = fileDBStrucureForCreationUrl();
    // A script that is unset or is no file leaves the text empty, and the database is built
    // without one. Only a script that is there but cannot be opened stops the build, before any
    // database file is made.
    if (!scriptFile.isNull() && scriptFile.isFile()) {
        QFile in(scriptFile.path());
        if (!in.open(QIODevice::ReadOnly)) {
            db.setError(kNoDatabaseFile, QStringLiteral("The creation script \"%1\" cannot be read: %2")
                                             .arg(scriptFile.path(), in.errorString()));
            return;
        }
        script = QString::fromUtf8(in.readAll());
        if (script.startsWith(QChar(0xFEFF)))
            script.remove(0, 1);
    }
    // A page size applies only when one was set: SQLite's own default is
    // better than forcing 1024 on every new database.
    const qint64 size = valueForKey(kPageSizeKey).toLongLong() >= kDefaultPageSize ? pageSize() : 0;
    // The size is 0 when none was set or the stored one is below 1024, so a stored 512 is passed
    // on as 0.
    if (newFile.isEmpty())
        db.openMemory(size, script, spillsToDisk());
    else
        db.createFile(newFile, size, script);
}
