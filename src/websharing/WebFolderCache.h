#pragma once
// WebFolderCache: the answers for the small files of a shared library's web
// folder (list pages, covers, pictures, the style sheet) kept in memory, so
// that a request for one of them does not resolve, open, read and date the
// file again. The pages change with the library, so an answer is handed out
// only while both of these still hold:
//  1. the folder's generation is the one the file was read at (the worker
//     moves it with every file it writes or removes:
//     AppDBWebPagesCreator::folderGeneration());
//  2. the file at its resolved path is the one that was read: the same
//     device, inode, size, modification and change times (one stat(), so a
//     file changed by anyone else is noticed too).
// Otherwise the answer is dropped and the request goes the long way, whose
// answer is then stored. Only whole 200 answers with their body in memory
// are kept (a streamed file never), within a byte budget; an answer for a
// range is never stored nor served from here.
//
// Threads: every call from any thread, concurrently. Nothing fails: a file
// that cannot be looked at is simply not kept.

#include "http/Response.h"

#include <QByteArray>
#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <memory>
#include <optional>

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

    explicit WebFolderCache(qint64 budgetBytes = kDefaultBudgetBytes);

    // A copy of the answer kept for a request path (decoded), the caller's
    // to change: its "Expires" is set afresh, as for a file just read. Null
    // when none is kept or the kept one no longer stands.
    std::shared_ptr<HTTP::Response> find(const QByteArray& path, quint64 generation);

    // Keeps `answer` for `path`: the file `file` (resolved inside the web
    // folder) read at `generation`, its stamp taken before it was opened.
    // Not kept when the file changed meanwhile, the answer is no whole 200
    // held in memory, or the budget is spent.
    void store(const QByteArray& path, const QString& file, const FileStamp& before, quint64 generation,
               const HTTP::Response& answer);

    // The bytes the kept answers hold, as the budget counts them.
    qint64 heldBytes() const;

private:
    struct Entry {
        std::shared_ptr<const HTTP::Response> answer;
        QByteArray file;               // encoded for stat()
        FileStamp stamp;
        quint64 generation = 0;
        qint64 bytes = 0;
    };
    void p_drop(const QByteArray& path, const std::shared_ptr<const Entry>& entry);

    const qint64 mBudgetBytes;
    mutable QReadWriteLock mLock;
    QHash<QByteArray, std::shared_ptr<const Entry>> mEntries; // guarded by mLock
    qint64 mHeldBytes = 0;             // guarded by mLock
    quint64 mGeneration = 0;           // guarded by mLock; the newest generation stored
};
