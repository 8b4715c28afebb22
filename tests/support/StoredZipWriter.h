/*
 * Streams a zip archive to disk: an added entry goes out at once as a local header followed by its
 * bytes, while its name, checksum, size and offset are kept in memory. Finishing turns those
 * records into the central directory, through which readers find the entries, and closes the file.
 * One flag guards both steps: a failed open or write clears it, and later calls then return false.
 */
#pragma once
// A zip archive written entry by entry, stored (not compressed), straight to
// its file: the comics the reader tests and benchmarks page through, up to a
// few gigabytes, without holding them in memory. Plain zip (no ZIP64), so
// the archive stays under 4 GiB and 65535 entries. Header only.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <array>

class StoredZipWriter {
public:
    explicit StoredZipWriter(const QString& path) : mFile(path) { mOpen = mFile.open(QIODevice::WriteOnly); }
    // Completes an archive left unfinished; after an explicit finish() the flag is already false
    // and nothing happens. The result is dropped here, so a caller that needs it calls finish()
    // itself.
    ~StoredZipWriter() { finish(); }

    bool add(const QByteArray& name, const QByteArray& data)
    {
        if (!mOpen)
            return false;
        // The offset is taken before the header is written, since the directory must point at the
        // header, not the data. A first entry named "a" with 5 bytes takes 30 + 1 + 5 = 36 bytes,
        // so the second gets offset 36.
        Entry entry{name, crc32(data), quint32(data.size()), quint32(mFile.pos())};
        QByteArray header;
        put32(header, 0x04034b50);
        put16(header, 10);                           // version needed
        put16(header, 0);                            // flags
        put16(header, 0);                            // stored
        put32(header, 0);                            // time, date
        put32(header, entry.crc);
        put32(header, entry.size);
        put32(header, entry.size);
        put16(header, quint16(name.size()));
        put16(header, 0);
        header += name;
        // After a short write finish() adds no directory either.
        mOpen = mFile.write(header) == header.size() && mFile.write(data) == data.size();
        mEntries.append(entry);
        return mOpen;
    }

    // Writes the central directory; false when anything failed.
    bool finish()
    {
        if (!mOpen)
            return false;
        const quint32 start = quint32(mFile.pos());
        QByteArray directory;
        for (const Entry& e : std::as_const(mEntries)) {
            put32(directory, 0x02014b50);
            put16(directory, 0x031E);                // made by Unix
            put16(directory, 10);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, e.crc);
            put32(directory, e.size);
            put32(directory, e.size);
            put16(directory, quint16(e.name.size()));
            put16(directory, 0);                     // extra
            put16(directory, 0);                     // comment
            put16(directory, 0);                     // disk
            put16(directory, 0);                     // internal attributes
            // The Unix mode sits in the high 16 bits: a regular file, rw-r--r--, giving
            // 0x81A40000.
            put32(directory, 0100644u << 16);
            put32(directory, e.offset);
            directory += e.name;
        }
        // Taken before the end record joins the same buffer, because the size it states must not
        // include the record itself.
        const quint32 size = quint32(directory.size());
        put32(directory, 0x06054b50);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, quint16(mEntries.size()));
        put16(directory, quint16(mEntries.size()));
        put32(directory, size);
        put32(directory, start);
        put16(directory, 0);
        const bool written = mFile.write(directory) == directory.size();
        mFile.close();
        mOpen = false;
        return written;
    }

    // The CRC-32 that zip uses, one table lookup per byte; empty data gives 0, "123456789" gives
    // 0xCBF43926.
    static quint32 crc32(const QByteArray& data)
    {
        static const std::array<quint32, 256> table = [] {
            std::array<quint32, 256> t{};
            for (quint32 i = 0; i < 256; ++i) {
                quint32 c = i;
                for (int k = 0; k < 8; ++k)
                    c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data)
            crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };
    static void put16(QByteArray& out, quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    static void put32(QByteArray& out, quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }

    QFile mFile;
    bool mOpen = false;
    QList<Entry> mEntries;
};
