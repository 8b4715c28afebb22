/*
 * Builds small archives and books for tests, either on disk through libarchive or byte by byte in
 * a QByteArray. The hand-written formats share one pattern: small helpers append fixed-width or
 * variable-length numbers, and a header is usually finished in its own buffer because its length
 * or checksum must stand ahead of it. Zip, RAR and LHA use the little-endian helpers, while the
 * MOBI writer uses the big-endian ones. No state is kept between calls, so each writer's result
 * depends on its arguments alone.
 */
#include "ArchiveFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>
#include <zlib.h>

namespace ArchiveFixtures {

namespace {

// Keeps only the low 16 bits, so a length above 65535 wraps. 0x1234 is written as 34 12.
void le16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The low half goes first, so 0x04034b50 is written as 50 4b 03 04, which starts with the letters
// "PK".
void le32(QByteArray& out, quint32 v)
{
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

void le64(QByteArray& out, quint64 v)
{
    le32(out, quint32(v & 0xFFFFFFFFu));
    le32(out, quint32(v >> 32));
}

// A raw deflate stream (no zlib header), as zip stores it.
QByteArray rawDeflate(const QByteArray& data)
{
    z_stream z{};
    // The negative window bits make zlib leave out its header and its checksum trailer, which a
    // zip reader would otherwise take for deflate data.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings just given to the stream, so it is asked after the init.
    // With that much room, a single deflate call with Z_FINISH can take all the input and no loop
    // is needed.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really produced. The tail would otherwise be
    // counted in the packed size.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Bit-by-bit CRC-32 for the RAR writers. It gives the same value as zlib's crc32, which zip()
// calls, and 0 for empty input.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Plain char may be signed. Without the cast, a byte from 0x80 up would be sign-extended
        // and disturb the upper 24 bits of the CRC.
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// RAR 5 variable-length integers: 7 bits a byte, low first.
void vint(QByteArray& out, quint64 v)
{
    // The test comes last so that 0 still gives one byte. For 300 the first round leaves 2 in v
    // and writes 0xAC (0x2C with the continuation bit), and the second writes 0x02.
    do {
        quint8 b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        out.append(char(b));
    } while (v);
}

// CRC-16/ARC, which LHA headers carry for the data.
quint16 crc16(const QByteArray& bytes)
{
    // Starts at 0 and is not inverted at the end, unlike crc32Of.
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

} // namespace

bool writeWithLibarchive(const QString& path, const char* format, const QList<FixtureEntry>& entries)
{
    archive* a = archive_write_new();
    // Wrapped so that == compares the text and not the pointers. A name that matches none of the
    // three below gives a tar archive.
    const QByteArray f(format);
    if (f == "zip")
        archive_write_set_format_zip(a);
    else if (f == "7z")
        archive_write_set_format_7zip(a);
    else if (f == "xar")
        archive_write_set_format_xar(a);
    else
        archive_write_set_format_pax_restricted(a);
    // On failure the loop still runs but writes nothing, and the archive object is freed on the
    // same path as after a success.
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const FixtureEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_mtime(entry, 1'600'000'000, 0);
        switch (e.kind) {
        case FixtureEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 06755); // set-id and executable bits that must not survive
            // The size must be known before the header is written, as tar stores it ahead of the
            // data.
            archive_entry_set_size(entry, e.data.size());
            break;
        case FixtureEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0777);
            break;
        case FixtureEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink_utf8(entry, e.target.toUtf8().constData());
            break;
        case FixtureEntry::Hardlink:
            // libarchive marks a hard link by its target, not by a file type of its own, hence the
            // regular type. The size of 0 says that no data follows.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_hardlink_utf8(entry, e.target.toUtf8().constData());
            archive_entry_set_size(entry, 0);
            break;
        case FixtureEntry::CharDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_perm(entry, 0666);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        // A kind the format cannot carry is left out; only a fatal error fails.
        const int header = ok ? archive_write_header(a, entry) : ARCHIVE_FATAL;
        // A failure sticks: once ok is false, each later entry gets ARCHIVE_FATAL without reaching
        // libarchive. Any lesser status keeps ok true, but data is written only after ARCHIVE_OK.
        ok = header != ARCHIVE_FATAL;
        if (header == ARCHIVE_OK && e.kind == FixtureEntry::File && !e.data.isEmpty())
            ok = archive_write_data(a, e.data.constData(), size_t(e.data.size())) == e.data.size();
        archive_entry_free(entry);
    }
    // The close stands first in the condition so that it runs even after a failure. It also writes
    // what the format keeps for the end, so its own error counts.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// One pass writes each local header and its data to out while the matching directory entry grows
// in a second buffer. The directory goes in after the last entry, followed by the end records that
// point back to it.
QByteArray zip(const QList<ZipRecord>& records, bool zip64End, int countShift)
{
    QByteArray out;
    QByteArray directory;
    for (const ZipRecord& r : records) {
        // Only method 8 compresses. Any other number is still written to the headers, over
        // unchanged data.
        const QByteArray packed = r.method == 8 ? rawDeflate(r.data) : r.data;
        // Taken over the unpacked data whatever the method. A crcXor of 0 leaves the value
        // correct.
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(r.data.constData()), uInt(r.data.size())))
                            ^ r.crcXor;
        // With bit 3 set, the local header holds zeros for the CRC and sizes, and the real values
        // follow the data. The directory holds the real values either way.
        const bool descriptor = r.flags & (1 << 3);
        const QByteArray localName = r.localName.isEmpty() ? r.name : r.localName;
        // Must be read before the local header is appended, since the directory points to the
        // header's first byte.
        const qint64 offset = out.size();

        QByteArray localExtra;
        if (r.zip64) {
            le16(localExtra, 0x0001);
            // Two 8-byte sizes, the unpacked one first. The header's own 32-bit fields have the
            // packed size first.
            le16(localExtra, 16);
            le64(localExtra, descriptor ? 0 : quint64(r.data.size()));
            le64(localExtra, descriptor ? 0 : quint64(packed.size()));
        }
        localExtra.append(r.extra);
        localExtra.append(r.localExtra);
        le32(out, 0x04034b50);
        le16(out, r.zip64 ? 45 : 20);
        le16(out, r.flags);
        le16(out, r.method);
        le32(out, 0x51000000); // DOS time, 2020
        le32(out, descriptor ? 0 : crc);
        // All ones send the reader to the ZIP64 extra field, so this takes precedence over the
        // descriptor's zero.
        le32(out, r.zip64 ? 0xFFFFFFFFu : descriptor ? 0 : quint32(packed.size()));
        le32(out, r.zip64 ? 0xFFFFFFFFu : descriptor ? 0 : quint32(r.data.size()));
        le16(out, quint32(localName.size()));
        le16(out, quint32(localExtra.size()));
        out.append(localName);
        out.append(localExtra);
        out.append(packed);
        if (descriptor) {
            le32(out, 0x08074b50);
            le32(out, crc);
            if (r.zip64) {
                // Packed size first here, the reverse of the ZIP64 extra field, and 8 bytes wide
                // to match the entry's ZIP64 form.
                le64(out, quint64(packed.size()));
                le64(out, quint64(r.data.size()));
            } else {
                le32(out, quint32(packed.size()));
                le32(out, quint32(r.data.size()));
            }
        }

        QByteArray extra;
        if (r.zip64) {
            le16(extra, 0x0001);
            // Three 8-byte values: the local header's two sizes and then the offset.
            le16(extra, 24);
            le64(extra, quint64(r.data.size()));
            le64(extra, quint64(packed.size()));
            le64(extra, quint64(offset + r.offsetShift));
        }
        extra.append(r.extra);
        le32(directory, 0x02014b50);
        le16(directory, r.madeBy);
        le16(directory, r.zip64 ? 45 : 20);
        le16(directory, r.flags);
        le16(directory, r.method);
        le32(directory, 0x51000000);
        le32(directory, crc);
        le32(directory, r.zip64 ? 0xFFFFFFFFu : quint32(packed.size()));
        le32(directory, r.zip64 ? 0xFFFFFFFFu : quint32(r.data.size()));
        // The directory always uses name, even where localName gave the local header another one,
        // so the two can disagree.
        le16(directory, quint32(r.name.size()));
        le16(directory, quint32(extra.size()));
        le16(directory, 0); // comment
        le16(directory, 0); // disk
        le16(directory, 0); // internal attributes
        le32(directory, r.attributes);
        // The shift changes only this pointer and its ZIP64 twin; the entry stays where it is. A
        // header at 100 with a shift of 5 is listed at 105.
        le32(directory, r.zip64 ? 0xFFFFFFFFu : quint32(offset + r.offsetShift));
        directory.append(r.name);
        directory.append(extra);
    }
    const qint64 directoryOffset = out.size();
    out.append(directory);
    // Two records with a countShift of 1 are announced as three.
    const quint64 count = quint64(records.size() + countShift);
    if (zip64End) {
        const qint64 recordOffset = out.size();
        le32(out, 0x06064b50);
        // Counts the bytes after this field: 2 + 2 + 4 + 4, then four values of 8.
        le64(out, 44);
        le16(out, 45);
        le16(out, 45);
        le32(out, 0);
        le32(out, 0);
        le64(out, count);
        le64(out, count);
        le64(out, quint64(directory.size()));
        le64(out, quint64(directoryOffset));
        le32(out, 0x07064b50);
        le32(out, 0);
        // The locator leads a reader, who starts from the end of the file, back to the ZIP64
        // record.
        le64(out, quint64(recordOffset));
        le32(out, 1);
    }
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // All ones here and below mean that the ZIP64 record holds the real values.
    le16(out, zip64End ? 0xFFFF : quint32(count & 0xFFFF));
    le16(out, zip64End ? 0xFFFF : quint32(count & 0xFFFF));
    le32(out, zip64End ? 0xFFFFFFFFu : quint32(directory.size()));
    le32(out, zip64End ? 0xFFFFFFFFu : quint32(directoryOffset));
    le16(out, 0);
    return out;
}

// RAR 4: marker, archive header, one file header a file (stored), end block.
// Each header starts with the low 16 bits of the CRC-32 of the rest of it.
QByteArray rar4(const QList<FixtureEntry>& entries)
{
    QByteArray out = QByteArray::fromHex("526172211a0700");
    // Prepends the checksum, so the size written inside each body must count those 2 bytes too.
    auto block = [&out](const QByteArray& body) { // body: from the type byte on
        le16(out, crc32Of(body) & 0xFFFF);
        out.append(body);
    };
    QByteArray main;
    main.append(char(0x73));
    le16(main, 0);      // flags
    // 2 for the CRC, 1 for the type, 2 each for flags and size, then the 6 bytes below.
    le16(main, 13);     // header size
    le16(main, 0);
    le32(main, 0);
    block(main);
    for (const FixtureEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const bool folder = e.kind == FixtureEntry::Folder;
        QByteArray h;
        h.append(char(0x74));
        // 0x8000: a data size follows; 0x0200: the name is Unicode (UTF-8 when
        // it holds no NUL); 0x00E0: a folder.
        le16(h, 0x8000 | 0x0200 | (folder ? 0x00E0 : 0));
        // The fixed fields take 30 bytes and the CRC 2, so a 5-byte name gives 37. A field added
        // here must be added to the 32.
        le16(h, quint32(32 + name.size())); // the whole header, its CRC included
        le32(h, quint32(e.data.size())); // packed size
        le32(h, quint32(e.data.size())); // unpacked size
        h.append(char(3));               // host: Unix
        le32(h, crc32Of(e.data));
        le32(h, 0x51000000);             // DOS time, 2020
        h.append(char(20));              // version needed
        h.append(char(0x30));            // method: store
        le16(h, quint32(name.size()));
        le32(h, folder ? 040755 : 0100644);
        h.append(name);
        block(h);
        // The data lies outside the block: the header's checksum does not cover it, but the CRC of
        // the data inside the header does.
        out.append(e.data);
    }
    QByteArray end;
    end.append(char(0x7B));
    le16(end, 0x4000);
    le16(end, 7);
    block(end);
    return out;
}

// RAR 5: signature, then blocks of CRC-32, size (vint), the header.
QByteArray rar5(const QList<FixtureEntry>& entries)
{
    QByteArray out = QByteArray::fromHex("526172211a070100");
    // The size counts the header alone, while the CRC covers the size as well, so both are joined
    // before summing. The main header's bytes 01 00 00 are summed as 03 01 00 00.
    auto block = [&out](const QByteArray& header) {
        QByteArray sized;
        vint(sized, quint64(header.size()));
        sized.append(header);
        le32(out, crc32Of(sized));
        out.append(sized);
    };
    QByteArray main;
    vint(main, 1); // type: main archive header
    vint(main, 0); // header flags
    vint(main, 0); // archive flags
    block(main);
    for (const FixtureEntry& e : entries) {
        const bool folder = e.kind == FixtureEntry::Folder;
        const QByteArray name = e.name.toUtf8();
        QByteArray h;
        vint(h, 2);                  // type: file header
        vint(h, 0x02);               // header flags: a data area follows
        vint(h, quint64(e.data.size()));
        vint(h, folder ? 0x01 : 0x04); // file flags: folder, or CRC-32 present
        vint(h, quint64(e.data.size()));
        vint(h, folder ? 040755 : 0100644);
        // Must agree with the file flags above: a reader expects these 4 bytes only when the CRC
        // flag is set, and would otherwise misread the fields after them.
        if (!folder)
            le32(h, crc32Of(e.data));
        vint(h, 0);                  // compression: version 0, method store
        vint(h, 1);                  // host: Unix
        vint(h, quint64(name.size()));
        h.append(name);
        block(h);
        out.append(e.data);
    }
    QByteArray end;
    vint(end, 5); // end of archive
    vint(end, 0);
    vint(end, 0);
    block(end);
    return out;
}

// LHA level 0 headers, method -lh0- (stored), a zero byte at the end.
QByteArray lha(const QList<FixtureEntry>& entries)
{
    QByteArray out;
    for (const FixtureEntry& e : entries) {
        // Folders, links and devices are left out without an error.
        if (e.kind != FixtureEntry::File)
            continue;
        const QByteArray name = e.name.toUtf8();
        QByteArray h;
        h.append("-lh0-");
        le32(h, quint32(e.data.size()));
        le32(h, quint32(e.data.size()));
        le32(h, 0x51000000);   // DOS time
        h.append(char(0x20));  // attribute
        h.append(char(0));     // level 0
        h.append(char(name.size()));
        h.append(name);
        le16(h, crc16(e.data));
        // The sum modulo 256 of the header bytes, without the size and sum bytes that go in front.
        quint8 sum = 0;
        for (char c : h)
            sum = quint8(sum + quint8(c));
        // One byte holds the header size, which is 22 plus the name, so a name may have at most
        // 233 bytes.
        out.append(char(h.size()));
        out.append(char(sum));
        out.append(h);
        out.append(e.data);
    }
    // A zero where the next header size would stand ends the archive. An empty list gives just
    // this byte.
    out.append(char(0));
    return out;
}

namespace {

void be16(QByteArray& out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

// High half first, the mirror of le32.
void be32(QByteArray& out, quint32 v)
{
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}

} // namespace

QByteArray jpeg()
{
    QImage picture(16, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    // Writes go straight into bytes, which holds the encoded picture once save has run.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// PDB database of records: 0 the headers, 1 the text, 2 the picture, 3 the
// end-of-file mark. Big-endian throughout.
QByteArray mobi(const QString& title, const QByteArray& html, const QByteArray& jpeg, int encryption,
                quint32 textEncoding)
{
    const QByteArray name = title.toUtf8();
    QByteArray exth;
    auto exthRecord = [&exth](quint32 type, const QByteArray& data) {
        be32(exth, type);
        // The length includes the 8 bytes of type and length, so "en" gives 10.
        be32(exth, quint32(8 + data.size()));
        exth.append(data);
    };
    QByteArray zero(4, '\0');
    exthRecord(100, "Ann Author");
    exthRecord(503, name);
    exthRecord(524, "en");
    exthRecord(201, zero); // the cover is picture 0
    QByteArray exthBlock = "EXTH";
    // Fills up to a multiple of four; the outer % 4 turns a pad of 4 into 0. With the title
    // "Night" the records take 53 bytes, so the pad is 3 and the block's length 68.
    const int pad = (4 - exth.size() % 4) % 4;
    be32(exthBlock, quint32(12 + exth.size() + pad));
    // The number of exthRecord calls above; it must change along with them.
    be32(exthBlock, 4);
    exthBlock.append(exth);
    exthBlock.append(QByteArray(pad, '\0'));

    QByteArray mobiHeader = "MOBI";
    // Must equal the bytes gathered in mobiHeader, "MOBI" included, because the EXTH block is
    // placed right after them. A field added or dropped below shifts all that follows it.
    be32(mobiHeader, 232);      // header length
    be32(mobiHeader, 2);        // a book
    be32(mobiHeader, textEncoding);
    be32(mobiHeader, 12345);    // uid
    be32(mobiHeader, 6);        // file version
    for (int i = 0; i < 10; ++i)
        be32(mobiHeader, 0xFFFFFFFF); // no indices
    be32(mobiHeader, 2);        // first record after the text
    // Counted from the start of record 0: 16 bytes of fields before "MOBI", this header, then the
    // EXTH block, which must be complete by now. For "Night" that is 16 + 232 + 68 = 316.
    const quint32 fullNameOffset = quint32(16 + 232 + exthBlock.size());
    be32(mobiHeader, fullNameOffset);
    be32(mobiHeader, quint32(name.size()));
    be32(mobiHeader, 9);        // locale: English
    be32(mobiHeader, 0);
    be32(mobiHeader, 0);
    be32(mobiHeader, 6);        // min version
    // The index of jpeg in the record list below. An empty picture still takes its place there, so
    // the numbers hold.
    be32(mobiHeader, 2);        // first picture record
    for (int i = 0; i < 4; ++i)
        be32(mobiHeader, 0);    // no Huffman compression
    be32(mobiHeader, 0x40);     // EXTH follows
    mobiHeader.append(QByteArray(32, '\0'));
    be32(mobiHeader, 0xFFFFFFFF);
    be32(mobiHeader, 0xFFFFFFFF); // no DRM data
    be32(mobiHeader, 0);
    be32(mobiHeader, 0);
    be32(mobiHeader, 0);
    mobiHeader.append(QByteArray(8, '\0'));
    be16(mobiHeader, 1);        // first content record
    be16(mobiHeader, 2);        // last content record
    be32(mobiHeader, 1);
    be32(mobiHeader, 0xFFFFFFFF); // FCIS
    be32(mobiHeader, 0);
    be32(mobiHeader, 0xFFFFFFFF); // FLIS
    be32(mobiHeader, 0);
    mobiHeader.append(QByteArray(8, '\0'));
    be32(mobiHeader, 0xFFFFFFFF);
    be32(mobiHeader, 0);
    be32(mobiHeader, 0);
    be32(mobiHeader, 0xFFFFFFFF);
    be32(mobiHeader, 0);        // no trailing entries on text records
    be32(mobiHeader, 0xFFFFFFFF); // no NCX index

    QByteArray record0;
    be16(record0, 1);           // no compression
    be16(record0, 0);
    be32(record0, quint32(html.size()));
    be16(record0, 1);           // one text record
    be16(record0, 4096);
    // Only the number is stored; the text is written unchanged whatever it is.
    be16(record0, quint32(encryption));
    be16(record0, 0);
    record0.append(mobiHeader);
    record0.append(exthBlock);
    record0.append(name);
    // Adds 5 to 8 zero bytes, so the title is always terminated and ends on a multiple of four: a
    // 5-byte title gets 7.
    record0.append(QByteArray(4 - name.size() % 4 + 4, '\0'));

    // The order is fixed by the record numbers already written into record 0.
    const QList<QByteArray> records = {record0, html, jpeg, QByteArray::fromHex("e98e0d0a")};
    // Cut to 31 bytes so that at least one NUL remains in the 32-byte field. The full title is in
    // record 0.
    QByteArray out = name.left(31);
    out.append(QByteArray(32 - out.size(), '\0'));
    be16(out, 0);
    be16(out, 0);
    be32(out, 0x60000000);
    be32(out, 0x60000000);
    be32(out, 0);
    be32(out, 0);
    be32(out, 0);
    be32(out, 0);
    out.append("BOOKMOBI");
    // One step past the last uid given below: four records use 0, 2, 4 and 6, and this is 8.
    be32(out, quint32(2 * records.size()));
    be32(out, 0);
    be16(out, quint32(records.size()));
    // The fields up to here take 78 bytes, each record's entry 8, and the gap after the table 2.
    // Four records thus start at 112.
    quint32 offset = quint32(78 + 8 * records.size() + 2);
    for (int i = 0; i < records.size(); ++i) {
        be32(out, offset);
        be32(out, quint32(2 * i)); // attributes 0, uid
        offset += quint32(records[i].size());
    }
    // The 2-byte gap counted in the first offset; without it each record would lie 2 bytes before
    // its listed place.
    be16(out, 0);
    for (const QByteArray& r : records)
        out.append(r);
    return out;
}

} // namespace ArchiveFixtures
