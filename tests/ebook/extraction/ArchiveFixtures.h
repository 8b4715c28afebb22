#pragma once
// Archives made at test time, small. Hostile ones (names out of the
// destination, links, devices) come from libarchive's writers, which store
// any name as given; stored RAR 4, RAR 5 and LHA (-lh0-) archives come from
// the small writers here, which follow the published format notes, since
// Debian has no free RAR writer.

#include <QByteArray>
#include <QList>
#include <QString>

struct FixtureEntry {
    enum Kind { File, Folder, Symlink, Hardlink, CharDevice };
    QString name;
    QByteArray data;        // a file's bytes
    Kind kind = File;
    QString target;         // a link's target
};

// One entry of a zip written byte by byte, for archives no writer makes:
// ZIP64 records, DOS names, and headers forged or damaged on purpose.
struct ZipRecord {
    QByteArray name;              // the stored bytes
    QByteArray data;
    quint16 method = 0;           // 0 stored, 8 deflate (others stored as is)
    quint16 flags = 0;            // as stored; bit 3 also writes a data descriptor
    quint16 madeBy = 0x031E;      // high byte the system: 3 Unix, 0 DOS
    quint32 attributes = 0100644u << 16;
    bool zip64 = false;           // sizes and offset in ZIP64 extra fields
    QByteArray localName;         // not empty: the local header names this instead
    quint32 crcXor = 0;           // flips bits of the CRC-32 in every header
    qint64 offsetShift = 0;       // moves the directory's local header offset
    QByteArray extra;             // more extra fields, in both headers
    QByteArray localExtra;        // more extra fields, in the local header only
};

namespace ArchiveFixtures {

// format: "zip", "tar" (pax), "7z", "xar".
bool writeWithLibarchive(const QString& path, const char* format, const QList<FixtureEntry>& entries);
// A zip of those records, in order; zip64End adds the ZIP64 end record and
// its locator; countShift makes the end record miscount the entries.
QByteArray zip(const QList<ZipRecord>& records, bool zip64End = false, int countShift = 0);
// Plain files and folders only, method "store".
QByteArray rar4(const QList<FixtureEntry>& entries);
QByteArray rar5(const QList<FixtureEntry>& entries);
QByteArray lha(const QList<FixtureEntry>& entries);
// A small JPEG picture (16 x 24, blue): a MOBI book's or a comic's page.
QByteArray jpeg();
// A small MOBI book: one text record of html (which shows its picture by
// recindex), one JPEG picture that is also the cover, the author, title and
// language in EXTH records. encryption: 0 none, 2 (a DRM scheme) marks it
// encrypted without really encrypting anything. textEncoding is the header's
// text encoding (65001 UTF-8, 1252 cp1252), which html's bytes are in.
QByteArray mobi(const QString& title, const QByteArray& html, const QByteArray& jpeg, int encryption = 0,
                quint32 textEncoding = 65001);

} // namespace ArchiveFixtures
