#pragma once
// Bodies in a content coding, for stand-ins that answer with one: gzip,
// zlib's deflate, and a gzip bomb. Header only; the test program links
// zlib through the fetcher's library.

#include <QByteArray>
#include <zlib.h>

// data in a content coding: gzip (windowBits 31) or zlib's deflate (15).
inline QByteArray codedOf(const QByteArray& data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const qsizetype before = out.size();
        out.resize(before + 64 * 1024);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = 64 * 1024;
        result = deflate(&z, Z_FINISH);
        out.resize(out.size() - z.avail_out);
    }
    deflateEnd(&z);
    return out;
}

inline QByteArray gzipOf(const QByteArray& data) { return codedOf(data, 15 + 16); }

// 400 MiB of zeros, gzipped to some 400 KiB: one stream, made a block at a time.
inline const QByteArray& gzipBomb()
{
    static const QByteArray bomb = [] {
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        QByteArray out;
        for (int block = 0; block < 100; ++block) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = uInt(zeros.size());
            const int flush = block == 99 ? Z_FINISH : Z_NO_FLUSH;
            do {
                const qsizetype before = out.size();
                out.resize(before + 64 * 1024);
                z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
                z.avail_out = 64 * 1024;
                deflate(&z, flush);
                out.resize(out.size() - z.avail_out);
            } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
        }
        deflateEnd(&z);
        return out;
    }();
    return bomb;
}

