#pragma once
// FileSaver: the one writer of the files the program saves (settings,
// book metadata, covers, packages, exports, downloads). What is written goes
// to a temporary file beside the target (QSaveFile), which takes the
// target's place only once every byte is known to be on the disk:
//  1. the buffered bytes are flushed and the device's error looked at;
//  2. the file is synced, and the sync's answer looked at;
//  3. only then is it committed (put in the target's place).
// A failure at any step cancels: the file that was there stays as it was,
// no temporary file stays, and failure() says in words which file failed,
// why, and what is on the disk now.
//
// QSaveFile alone lies on a full disk: it buffers, the write that fails
// only fails inside commit(), which then still puts the empty file in place
// and answers true.
//
// A staged save (Durability::Staged) is for a file that can be had again
// or is only a stage on the way to one the program keeps and syncs itself:
// every download (fetched again if lost; the library syncs its own copy
// when it takes one in): step 2 is left out, and the bytes reach
// the disk when the system writes them back. Until the commit the file has
// no name (O_TMPFILE), so a failure, a cancel or a kill of the process
// leaves no temporary file either; after a power failure the committed
// file may be short or empty. Where the file system cannot make a file
// without a name, a staged save is synced as any other.
//
// A cancel waits for nothing: what was written is dropped unsynced (QSaveFile
// would sync a cancelled file whole before throwing it away, which held an
// abort of a large download for the time its bytes took to reach the disk).
//
// Use: open(), write into device() (or write()), then commit(). A saver
// destroyed without commit() cancels. One thread at a time; any thread.

#include "core/FolderItem.h"

#include <QSaveFile>
#include <QString>
#include <memory>

class FileSaver {
public:
    // A failed save, in words.
    struct Failure {
        QString message;                             // "Could not save “<path>”."
        QString explanation;                         // why, and what stays: "The disk is full (...). The file as it was before is kept."
        int code = 0;                                // the system's error number; 0 when none is known
        bool isEmpty() const { return message.isEmpty(); }
        QString text() const;                        // message and explanation in one
        // To the error-report service: the message, the explanation, the
        // system's error number as the code.
        void report(const QString& sender) const;
    };

    enum class Durability {
        Synced,                                      // steps 1 to 3: every file the program keeps
        Staged,                                      // no sync: a download, or a stage that a synced copy follows
    };

    explicit FileSaver(const FolderItem& file, Durability durability = Durability::Synced);
    ~FileSaver();
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    // Opens the temporary file (the target's folder must exist). False
    // with failure() set when it cannot be made.
    bool open();
    // Where to write while open. Every write puts down all its bytes or
    // fails (a disk that fills midway fails it, never a short count); a
    // failed write is remembered by the device and fails the commit.
    QFileDevice& device();
    // Writes all of bytes; false (failure() set, the save cancelled) when
    // they do not all go.
    bool write(const QByteArray& bytes);
    // Steps 1 to 3 above. True when the file is in place; otherwise the save
    // is cancelled and failure() says why.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    // Gives up after a write into device() was refused: cancels, and
    // answers failure(), which says why from the device's error.
    const Failure& abandon();

    const Failure& failure() const { return mFailure; }
    const FolderItem& file() const { return mFile; }

    // The whole save of bytes: an empty failure when the file is in place.
    static Failure save(const FolderItem& file, const QByteArray& bytes);
    // The same, a failure reported (Failure::report) with sender; whether saved.
    static bool saveReported(const FolderItem& file, const QByteArray& bytes, const QString& sender);
    // The words for a system error number (ENOSPC: "The disk is full").
    static QString reasonFor(int code);

private:
    void pp_fail(int code, const QString& systemText);
    int pp_codeOf(const QString& systemText) const;
    // The code of a failed write or flush: from the device's words, else
    // system (errno right after it) when it is a known one.
    int pp_failureCode(int system);
    int pp_openFailureCode() const;

    bool pp_flushed();

    enum class StagedOpen { Opened, Unsupported, Failed };
    StagedOpen pp_openStaged();
    bool pp_commitStaged();

    class WholeWrites;                               // the QSaveFile written into
    class StagedWrites;                              // the nameless file of a staged save

    const FolderItem mFile;
    const Durability mDurability;
    std::unique_ptr<QSaveFile> mOut;                 // a fresh one after a cancel
    std::unique_ptr<QFileDevice> mCancelled;         // the device of a cancelled save, alive for those who hold it
    std::unique_ptr<StagedWrites> mStaged;           // while a staged save is open
    QString mStagedTarget;                           // the file a staged save names: the target, or the file its link names
    bool mExisted = false;                           // a file (no folder) was at the target when opened
    bool mOpen = false;
    Failure mFailure;
};
