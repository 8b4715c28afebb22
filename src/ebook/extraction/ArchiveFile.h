#pragma once
// ArchiveFile: one archive read in-process through libarchive (in the
// unpacking module, UnpackLibraries.h, loaded with the first archive that
// needs it): zip (read through its central directory), RAR 4 and 5, 7z,
// tar, LHA and the rest libarchive knows. Lists the names, reads one entry (by its exact name)
// into memory, or unpacks one entry or all of them through an UnpackSink.
//
// Names are the archive's, in UTF-8 where the archive says so (else as
// libarchive decodes them). Only plain files and folders are ever written:
// links, hard links, devices, FIFOs and sockets are passed over.
//
// A zip is listed from its central directory, and one entry read by
// seeking to it, through ZipDirectory whenever that serves the archive and
// the entry (stored or deflated, consistent headers); everything else goes
// through libarchive with the same results. The caller may keep the zip's
// index between calls in a ZipIndexCache, which is read again when the file
// changes.
//
// Each thread keeps the last few small entries it read of a zip through its
// index, for as long as that index stands for the file (see ZipFile), so
// that a book checked and then read (the import's check, then the book's
// reader, which both read its container and package) inflates them once.
//
// Nothing stays open between calls; every call opens the file anew
// (unless the caller lends a descriptor it keeps open). Each
// call answers a status: 0, or an ExtractionStatus code. kUnreadable with
// refused() true means libarchive could not read the container at all
// (an unknown format, or a feature it lacks), or could not be loaded, so
// another route may try.
// One thread at a time per object. A xar archive (whose table of contents
// libarchive reads through libxml2) is read under the process-wide libxml2
// lock (LibXmlLock.h); every other archive is read without it.

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class UnpackSink;
class ZipFile;
struct ZipIndexCache;

class ArchiveFile {
public:
    // zipIndex: where the caller keeps a zip's index between calls (may be
    // null); it must outlive this object.
    explicit ArchiveFile(const QString& path, ZipIndexCache* zipIndex = nullptr) : mPath(path), mZipIndex(zipIndex) {}
    // The same, a zip read through fd (open on path for reading, kept open by
    // the caller while this object lives) instead of an opening of its own;
    // what libarchive reads, it opens by path.
    ArchiveFile(const QString& path, ZipIndexCache* zipIndex, int fd) : mPath(path), mZipIndex(zipIndex), mFd(fd) {}

    // The names of the plain files and folders, in archive order; links,
    // devices, names that could not be unpacked ("../x", "/x") and names
    // beginning with `skipPrefix` (when not empty) are left out.
    QStringList list(const QString& skipPrefix = QString());
    // The entries the last list() left out as no plain file or folder, or
    // as a name out of the archive (those of skipPrefix not counted).
    qint64 passedOver() const { return mPassedOver; }
    // The bytes of the first plain-file entry of that exact name.
    std::optional<QByteArray> read(const QString& name);
    // Every plain file and folder (onlyName empty), or that one entry, into
    // the sink's destination. True when the archive was read to its end
    // (or the entry found) and no cap stopped it.
    bool extractTo(UnpackSink& sink, const QString& onlyName = QString());

    qint64 status() const { return mStatus; }
    bool refused() const { return mRefused; }

    // Off: every zip goes through libarchive, so tests can compare routes.
    static void testOnlySetZipIndexUsed(bool used);

private:
    QString mPath;
    ZipIndexCache* mZipIndex = nullptr;
    int mFd = -1;                                    // the caller's, when given
    // Resets the status for a new request; unreadable and refused when the
    // archive did not open. Answers opened.
    bool p_begin(bool opened);
    // The file as a zip that ZipDirectory serves, or null (libarchive's).
    std::unique_ptr<ZipFile> p_openZip();
    // One entry of a served zip through the sink; none when libarchive
    // must decide (a name borne by several entries, an entry not read here).
    std::optional<bool> p_extractZipEntry(const ZipFile& zip, UnpackSink& sink, const QString& name);

    qint64 mStatus = 0;
    qint64 mPassedOver = 0;
    bool mRefused = false;
};
