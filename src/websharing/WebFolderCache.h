#pragma once
// WebFolderCache: the answers for the small files of a shared library's web
// folder (list pages, covers, pictures, the style sheet) kept in memory, so
// that a request for one of them does not resolve, open, read and date the
// file again. The pages change with the library, so an answer is handed out
// only while both of these still hold:
//  1. the file's version is the one it was read at (WebFolderVersions: the
//     worker moves it with every file it writes or removes, so a worker
//     writing the pages of a large genre leaves the answers for the files
//     it does not touch in place);
//  2. the file at its resolved path is the one that was read, whoever
//     changed it: no change of the file, nor move of a folder above it,
//     was reported since it was read (WebFolderWatch); a file that cannot
//     be watched so is looked at instead, and must have the same device,
//     inode, size, modification and change times (one stat()).
// Otherwise the answer is dropped and the request goes the long way, whose
// answer is then stored. Only whole 200 answers with their body in memory
// are kept (a streamed file never), within a byte budget; when it is spent,
// the answers of files that moved since are dropped to make room, and
// otherwise the new answer is not kept. An answer for a range is never
// stored nor served from here.
//
// Threads: every call from any thread, concurrently. Nothing fails: a file
// that cannot be looked at is simply not kept.

#include "http/Response.h"
#include "websharing/WebFolderWatch.h"

#include <QByteArray>
#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

// The versions of the files of a web folder: what writes them moves a
// file's version after each change (moved()), or every version at once
// (movedAll()); what reads them takes the version before it reads the file
// and holds on to what it read while the version stays. Versions are kept
// in a fixed table of slots that files share by a hash of the last two
// parts of their path (the genre's folder and the file's name, so a path
// given through another spelling of the folders above lands on the same
// slot): memory stays the same however many files the folder holds, and a
// file that shares its slot with one written is merely read again.
//
// Threads: any, concurrently, without a lock.
class WebFolderVersions {
public:
    struct Version {
        quint32 slot = 0;
        quint64 value = 0;
        bool operator==(const Version& other) const = default;
    };

    WebFolderVersions();

    // The version of a file now.
    Version of(QStringView file) const;
    // Whether nothing moved the file since `version` was taken.
    bool holds(const Version& version) const { return p_value(version.slot) == version.value; }
    // After a file was written, replaced or removed.
    void moved(QStringView file);
    // After files the caller does not name changed (a folder emptied).
    void movedAll();
    // Moves so far: a reader that saw this number before saw every move.
    quint64 moves() const { return mMoves.load(std::memory_order_acquire); }

private:
    static constexpr quint32 kSlots = 1u << 16;
    static quint32 p_slotOf(QStringView file);
    quint64 p_value(quint32 slot) const
    {
        return mAll.load(std::memory_order_acquire) + mSlots[slot].load(std::memory_order_acquire);
    }

    std::unique_ptr<std::atomic<quint64>[]> mSlots;
    std::atomic<quint64> mAll{0};
    std::atomic<quint64> mMoves{0};
};

class WebFolderCache {
public:
    // What a file is now, as stat() tells it.
    struct FileStamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp& other) const = default;
    };
    // The stamp of the file at a path (links followed); none when it cannot be looked at.
    static std::optional<FileStamp> stampOf(const QByteArray& encodedPath);

    static constexpr qint64 kDefaultBudgetBytes = 32 * 1024 * 1024;
    // Answers of at least this many bytes keep their file open, for their
    // connections to send from (HTTP::HeldFile), at most kMaxHeldFiles at once.
    static constexpr qint64 kSendFromFileBytes = 16 * 1024;
    static constexpr int kMaxHeldFiles = 128;

    // The cache of a folder whose files move in `versions`, which outlives it.
    explicit WebFolderCache(const WebFolderVersions& versions, qint64 budgetBytes = kDefaultBudgetBytes);

    // A copy of the answer kept for a request path (decoded), the caller's
    // to change: its "Expires" is set afresh, as for a file just read. Null
    // when none is kept or the kept one no longer stands.
    std::shared_ptr<HTTP::Response> find(const QByteArray& path);

    // Keeps `answer` for `path`: the file `file` (resolved inside the web
    // folder) read at `version` (taken before it was opened, as its stamp
    // `before`). Not kept when the file changed meanwhile, the answer is no
    // whole 200 held in memory, or the budget is spent.
    void store(const QByteArray& path, const QString& file, const FileStamp& before,
               const WebFolderVersions::Version& version, const HTTP::Response& answer);

    // The bytes the kept answers hold, as the budget counts them.
    qint64 heldBytes() const;

    // Whether the file of a request path (decoded) was found missing on
    // this thread before, and stays so: nothing appeared where it would be,
    // and its version is the one it was looked for at.
    bool knownMissing(const QByteArray& path);
    // Remembers, on this thread, that the file `file` (where the request
    // path leads inside the web folder) was missing when looked for at
    // `version` (taken before the look). Not kept when its absence cannot
    // be watched, or the file is there now.
    void storeMissing(const QByteArray& path, const QString& file, const WebFolderVersions::Version& version);

private:
    struct Entry {
        std::shared_ptr<const HTTP::Response> answer;
        // Taken out of the cache (its file moved, or its room needed): the
        // threads' copies of it go too.
        mutable std::atomic<bool> dropped{false};
        QByteArray file;               // encoded for stat()
        FileStamp stamp;
        std::shared_ptr<const WebFolderWatch::Watched> watched; // null: the file is stat()ed
        WebFolderVersions::Version version;
        qint64 bytes = 0;
        bool holdsFile = false;
    };
    // A thread's own copies of the answers it handed out, each dated for
    // the second it was last handed out in, with the heads of its copies:
    // checked as the shared entries are, gone with them, and emptied when
    // full (or holding kLocalHeldFiles answers that hold their file, which
    // the copies keep open) or when the thread serves another cache.
    struct LocalAnswer {
        std::shared_ptr<const Entry> entry;
        qint64 second = -1;
        std::shared_ptr<const HTTP::Response> dated;
    };
    // A thread's knowledge of a file that is not there.
    struct Missing {
        WebFolderVersions::Version version;
        std::shared_ptr<const WebFolderWatch::Watched> watched;
    };
    struct Local {
        quint64 cache = 0;             // the serial of the cache they are from
        QHash<QByteArray, LocalAnswer> answers;
        int heldFiles = 0;             // of the answers, those that hold their file
        QHash<QByteArray, Missing> missing;
    };
    static constexpr qsizetype kLocalAnswers = 256;
    static constexpr int kLocalHeldFiles = 16;
    static quint64 p_nextSerial();
    Local& p_local() const;
    // Whether the entry's file is still the one read, at its version.
    bool p_stands(const Entry& entry) const;
    // The entry's answer as handed out in `second`: expiring 601 seconds on.
    static std::shared_ptr<const HTTP::Response> p_dated(const Entry& entry, qint64 second);

    void p_drop(const QByteArray& path, const std::shared_ptr<const Entry>& entry);
    // Drops the answers whose files moved; under the write lock.
    void p_dropMoved();
    // Takes an entry out; under the write lock.
    void p_erase(QHash<QByteArray, std::shared_ptr<const Entry>>::iterator it);

    const WebFolderVersions& mVersions;
    const qint64 mBudgetBytes;
    const quint64 mSerial;             // no other cache of the process has it
    WebFolderWatch mWatch;
    mutable QReadWriteLock mLock;
    QHash<QByteArray, std::shared_ptr<const Entry>> mEntries; // guarded by mLock
    qint64 mHeldBytes = 0;             // guarded by mLock
    int mHeldFiles = 0;                // guarded by mLock; entries whose answer holds its file
    quint64 mSweptAt = 0;              // guarded by mLock; the versions' moves at the last p_dropMoved()
};
