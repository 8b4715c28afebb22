#pragma once
// UnpackSink: the one place where the book extractor writes what it takes
// out of a container, for every route (libarchive, unar's output, CHM,
// MOBI, folder books). It keeps these rules:
//  1. Every name is placed by ZNTBundledArchiveExtractor::entryDestination:
//     no absolute name, no "..", no NUL, never through or onto a link. A
//     refused name writes nothing and is skipped (not an error, but
//     counted in skippedEntries(), as are the entries a route passes over
//     itself: links, devices).
//  2. Only plain files and folders are made; files get 0644 (umask applied),
//     folders 0755: nothing executable, no set-id bit, no link, no device.
//  3. Caps (ExtractionLimits) on bytes actually written: one entry, the
//     whole unpack (never past the free space less the reserve), the entry
//     count, and the bomb ratio against the compressed bytes the caller
//     reports. A cap removes the partial file, sets status() and refuses
//     every later write.
//  4. A deadline for the whole unpack: past it, status() is kTimedOut.
//
// One sink serves one unpack on one thread; it holds at most one open file.

#include "core/FolderItem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class UnpackSink {
public:
    explicit UnpackSink(const FolderItem& destination);
    ~UnpackSink();
    UnpackSink(const UnpackSink&) = delete;
    UnpackSink& operator=(const UnpackSink&) = delete;

    // 0 while every cap holds; else an ExtractionStatus code.
    qint64 status() const { return mStatus; }
    bool stopped() const { return mStatus != 0; }
    const FolderItem& destination() const { return mDestination; }

    // Counts one entry of the container against the entry cap.
    bool countEntry();
    // One entry passed over without a write (a link, a device).
    void skipEntry() { ++mSkipped; }
    // The entries refused or passed over so far.
    qint64 skippedEntries() const { return mSkipped; }
    // A folder entry; false when refused (counted as skipped) or stopped.
    bool makeFolder(const QString& name);

    // A file entry in pieces: begin, add (compressed: the container's bytes
    // consumed for this entry so far, or -1 when unknown), finish. begin
    // answers false for a refused name (counted as skipped) or a stopped
    // sink: skip the entry.
    bool beginFile(const QString& name);
    bool add(const char* data, qint64 size, qint64 compressed = -1);
    // The written file, or none when the entry failed (its file is removed).
    FolderItem finishFile();
    void abortFile();

    // The whole file at once (for routes that hold the bytes already).
    FolderItem writeFile(const QString& name, const QByteArray& bytes);

    // The entry caps for an entry read into memory: 0 while `total` bytes
    // (from `compressed` bytes of the container, -1 unknown) keep them,
    // else the status that stops it.
    static qint64 memoryCapStatus(qint64 total, qint64 compressed);

private:
    void p_stop(qint64 status);

    FolderItem mDestination;
    qint64 mBudget = 0;          // bytes this unpack may still write
    qint64 mEntries = 0;
    qint64 mSkipped = 0;
    qint64 mStatus = 0;
    QDeadlineTimer mDeadline;
    int mFd = -1;                // the open file, or -1
    QString mOpenPath;
    qint64 mOpenBytes = 0;
};
