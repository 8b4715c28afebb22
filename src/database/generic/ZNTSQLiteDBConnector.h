#pragma once
// ZNTSQLiteDBConnector: the SQLite connector. A file source (no host) opens
// its database file (fileUrl) when it exists, or creates it: the page size
// and the creation script (fileDBStrucureForCreationUrl) are applied in one
// transaction to a private file that takes the database's name only when
// everything succeeded, so a failed script leaves no file behind. A host
// source opens a new database in memory, built the same way, on every
// connect (or a temporary one that spills to disk: setSpillsToDisk). File databases are opened in WAL mode.
//
// A read-only file source (setReadOnly) opens its existing file without
// writing anything beside it (SQLiteConnection::openFileReadOnly, taken as
// unchanging) and never creates one: a missing file is kNoDatabaseFile.
//
// connect() returns the connection in every case; its error state says
// whether it is usable (the controller reports it). An encryption key is
// refused: SQLite as the system provides it has no encryption, so a
// non-empty key gives a connection in error with kEncryptionNotSupported and
// opens nothing. The key, like the password, is never serialised.
//
// Used by one thread at a time; it keeps none of the connections it makes.

#include "core/FolderItem.h"
#include "database/generic/ZNTDBOpener.h"

class ZNTSQLiteDBConnector : public ZNTDatabaseLib::ZNTDBOpener {
public:
    static const QString kType;                      // "SQLite"
    static constexpr int kEncryptionNotSupported = 1003;
    static constexpr int kNoDatabaseFile = 1000;     // a file source without a file

    ZNTSQLiteDBConnector();

    // A type, and a file for a file source or a database name otherwise.
    bool isValid() const override;
    ZNTDatabaseLib::SQLiteConnectionRef connect() const override;

    // Stored as their "file:" URL texts under "dbStructureUrl" and "fileUrl";
    // a text that is no local file URL reads as none.
    FolderItem fileDBStrucureForCreationUrl() const;
    void setFileDBStrucureForCreationUrl(const FolderItem& script);
    FolderItem fileUrl() const;
    void setFileUrl(const FolderItem& file);
    QString encryptionKey() const;                   // "encryptionKey"
    void setEncryptionKey(const QString& key);
    // The page size for a new database ("pagesize"): 1024 when none is set.
    // Only whole multiples of 1024 are taken; others are ignored.
    qint64 pageSize() const;
    void setPageSize(qint64 size);
    bool readOnly() const;                           // "readOnly"; false when not set
    void setReadOnly(bool readOnly);
    // A host source whose database may outgrow memory ("spillsToDisk";
    // false when not set): SQLite's private temporary database, in memory up
    // to its page cache, beyond it in a file deleted as it is made
    // (SQLiteConnection::openMemory).
    bool spillsToDisk() const;
    void setSpillsToDisk(bool spills);

protected:
    QStringList p_secretKeys() const override;       // the password and the encryption key

private:
    // Builds a new database at newFile, or in memory when newFile is empty.
    void p_initializeDB(ZNTDatabaseLib::SQLiteConnection& db, const QString& newFile) const;
    static FolderItem p_fileFromUrlText(const QString& text);
    static QString p_urlTextOf(const FolderItem& file);
};
