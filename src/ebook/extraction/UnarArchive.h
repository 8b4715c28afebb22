#pragma once
// UnarArchive: the archives libarchive refuses (ACE comics, RAR features it
// lacks) read through the unar tools, started by ToolRunner:
//   lsar -j <absolute archive>                      the listing, as JSON
//   unar -o <private folder> -f -D -q -i <absolute archive> [<index> ...]
// Entries are chosen by lsar's index, never by name, so no name of the
// archive ever reaches a command line. unar runs only when lsar's sizes
// pass the caps, and always into a private QTemporaryDir: what it wrote is
// checked there (plain files only, caps on the bytes found) before it is
// read or copied through an UnpackSink.
//
// Each call answers a status like ArchiveFile's: 0 or an ExtractionStatus
// code. Blocks its caller while a tool runs. One thread at a time.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class UnpackSink;

class UnarArchive {
public:
    explicit UnarArchive(const QString& path) : mPath(path) {}

    static bool isAvailable(); // both lsar and unar are installed

    QStringList list();
    std::optional<QByteArray> read(const QString& name);
    bool extractTo(UnpackSink& sink, const QString& onlyName = QString());

    qint64 status() const { return mStatus; }

private:
    struct Entry {
        QString name;
        qint64 index = -1;
        qint64 size = 0;
        bool folder = false;
        bool plain = true; // not a link or anything else we never write
    };
    bool p_readListing(QList<Entry>& entries);
    // Runs unar for the given indexes (all when empty) into folder.
    bool p_unar(const QString& folder, const QList<qint64>& indexes, int timeoutMs);

    QString mPath;
    qint64 mStatus = 0;
};
