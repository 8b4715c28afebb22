// The decoder of coded bodies (gzip, deflate) on arbitrary bytes, as the
// fetcher feeds it whatever a server sends: no crash; a body decoded in
// pieces of any size gives what it gives decoded whole (the same bytes,
// the same failure); what it gives never passes its bound, a fixed one or
// one that grows with the coded bytes, as a streamed transfer's does; and
// it reads the body as zlib's own one-call decoding does.
//
// Input: a byte that picks the coding and the pieces' sizes, two that pick
// the bound, then the body.
#include "http/ContentDecoder.h"

#include <QByteArray>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using HTTP::ContentDecoder;

namespace {

enum class Reading { Decoded, TooLarge, Failed };

struct Decoded {
    Reading reading = Reading::Failed;
    QByteArray out;
};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// body through one decoder, in pieces whose sizes follow from seed (0:
// whole); growth > 0 raises the bound before each piece to growth times
// the coded bytes so far (at least bound), as a streamed answer's is.
Decoded decodeInPieces(ContentDecoder::Coding coding, const QByteArray& body, qint64 bound, unsigned seed, qint64 growth)
{
    ContentDecoder decoder(coding, bound);
    Decoded result;
    bool ok = true;
    qsizetype at = 0;
    unsigned state = seed;
    while (ok && at < body.size()) {
        qsizetype piece = body.size() - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            piece = std::min<qsizetype>(piece, 1 + qsizetype((state >> 16) % 97));
        }
        qint64 limit = bound;
        if (growth > 0) {
            limit = std::max<qint64>(bound, growth * (at + piece));
            decoder.setMaxBytes(limit);
        }
        ok = decoder.decode(QByteArrayView(body).sliced(at, piece), result.out);
        check(result.out.size() <= limit);
        at += piece;
    }
    ok = ok && decoder.finish();
    check(ok == decoder.failure().isEmpty());
    result.reading = ok ? Reading::Decoded : decoder.tooLarge() ? Reading::TooLarge : Reading::Failed;
    return result;
}

// zlib's own reading, in one call over the whole body with room for one
// byte past the bound: uncompress2 for deflate (the zlib format, no byte
// after its end); for gzip one inflate to the end of each member, members
// following one another.
Decoded zlibReading(ContentDecoder::Coding coding, const QByteArray& body, qint64 bound)
{
    Decoded result;
    if (body.isEmpty()) {
        result.reading = Reading::Decoded; // an empty body is whole in any coding
        return result;
    }
    QByteArray room(qsizetype(bound + 1), '\0');
    if (coding == ContentDecoder::Coding::Deflate) {
        uLongf produced = uLongf(room.size());
        uLong taken = uLong(body.size());
        const int status = uncompress2(reinterpret_cast<Bytef*>(room.data()), &produced,
                                       reinterpret_cast<const Bytef*>(body.constData()), &taken);
        result.out = room.left(qsizetype(produced));
        // Past the bound is too large, whatever follows (a check value that
        // is wrong is read with no room left).
        if (status == Z_BUF_ERROR || qint64(produced) > bound)
            result.reading = Reading::TooLarge;
        else if (status == Z_OK && taken == uLong(body.size()))
            result.reading = Reading::Decoded;
        return result;
    }
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        std::abort();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef*>(room.data());
    z.avail_out = uInt(room.size());
    for (;;) {
        const int status = inflate(&z, Z_FINISH);
        const qint64 produced = qint64(room.size()) - qint64(z.avail_out);
        if (produced > bound) {
            result.reading = Reading::TooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) {
                result.reading = Reading::Decoded;
                break;
            }
            inflateReset(&z);
            continue;
        }
        break; // corrupt, or cut short
    }
    result.out = room.left(qsizetype(room.size()) - qsizetype(z.avail_out));
    inflateEnd(&z);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const ContentDecoder::Coding codings[] = {ContentDecoder::Coding::Gzip, ContentDecoder::Coding::Deflate,
                                              ContentDecoder::Coding::Identity, ContentDecoder::Coding::Unsupported};
    const ContentDecoder::Coding coding = codings[data[0] & 3];
    const unsigned seed = 1u + (data[0] >> 2);
    const qint64 bound = qint64((data[1] << 8) | data[2]) * 64; // up to 4 MiB
    const QByteArray body(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));

    const Decoded whole = decodeInPieces(coding, body, bound, 0, 0);
    check(whole.out.size() <= bound);
    const Decoded pieces = decodeInPieces(coding, body, bound, seed, 0);
    check(pieces.reading == whole.reading);
    if (whole.reading == Reading::Decoded)
        check(pieces.out == whole.out);
    // A bound that grows with the coded bytes holds at every piece.
    (void)decodeInPieces(coding, body, std::min<qint64>(bound, 4096), seed, 8);

    switch (coding) {
    case ContentDecoder::Coding::Gzip:
    case ContentDecoder::Coding::Deflate: {
        const Decoded reference = zlibReading(coding, body, bound);
        check(whole.reading == reference.reading);
        if (whole.reading == Reading::Decoded)
            check(whole.out == reference.out);
        break;
    }
    case ContentDecoder::Coding::Identity:
        check(whole.reading == (body.size() <= bound ? Reading::Decoded : Reading::TooLarge));
        if (whole.reading == Reading::Decoded)
            check(whole.out == body);
        break;
    case ContentDecoder::Coding::Unsupported:
        check(whole.reading == (body.isEmpty() ? Reading::Decoded : Reading::Failed));
        break;
    }
    return 0;
}
