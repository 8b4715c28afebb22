/*
 * Undoes the gzip or deflate coding of a body that arrives in pieces, and holds the result to a
 * size bound. codingOf picks the coding from the headers; decode is then called for each piece,
 * and finish once after the last to tell a cut body from a whole one. Identity bodies are only
 * counted and passed on, the others go through zlib in steps. The first failure is kept: later
 * calls to decode and finish return false.
 */
#include "http/ContentDecoder.h"

#include "http/Fetcher.h"

#include <zlib.h>

#include <algorithm>

namespace HTTP {

namespace {

constexpr qsizetype kOutputStep = 64 * 1024;

} // namespace

// Held through a pointer, so the z_stream keeps its address: zlib's state points back to it, and
// it must not be moved after begin().
struct ContentDecoder::Private {
    Coding coding = Coding::Identity;
    qint64 maxBytes = -1;
    z_stream stream{};
    bool open = false;       // inflateInit2 done
    bool started = false;    // a byte has come
    bool ended = false;      // the coded stream ended, nothing pending
    bool failed = false;
    bool tooLarge = false;
    qint64 decoded = 0;
    QString failure;

    ~Private()
    {
        // Only a stream that inflateInit2 has set up may be ended.
        if (open)
            inflateEnd(&stream);
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString& why)
    {
        failed = true;
        failure = why;
        return false;
    }

    // One call of the decoder into room at the end of out (at most one
    // byte past the bound, which tells it): its result and what it gave;
    // false, failed, when that passes the bound.
    bool step(QByteArray& out, int& result, qsizetype& produced)
    {
        const qsizetype before = out.size();
        qsizetype room = kOutputStep;
        // With a bound of 100 and 90 bytes decoded, the room is 11: filling it proves that the
        // body is too long, while exactly 100 bytes pass. The lower limit of 1 leaves inflate some
        // room even if setMaxBytes has set the bound below what is already decoded.
        if (maxBytes >= 0)
            room = qsizetype(std::clamp<qint64>(maxBytes - decoded + 1, 1, room));
        out.resize(before + room);
        // Set after the resize, which may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(room);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = room - qsizetype(stream.avail_out);
        out.resize(before + produced);
        decoded += produced;
        if (maxBytes >= 0 && decoded > maxBytes) {
            // Takes back the output of this step only; what earlier steps appended stays in out.
            out.resize(before);
            tooLarge = true;
            return fail(QStringLiteral("The answer decodes to more than %1 bytes.").arg(maxBytes));
        }
        return true;
    }

    bool begin()
    {
        // gzip: its own header and trailer; deflate: the zlib format, as
        // the protocol names it.
        const int windowBits = coding == Coding::Gzip ? 15 + 16 : 15;
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return fail(QStringLiteral("The decoder could not start."));
        open = true;
        return true;
    }
};

ContentDecoder::Coding ContentDecoder::codingOf(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // Goes through all headers, since the coding may be spread over several lines. "identity,
    // gzip" gives Gzip, "gzip, deflate" gives Unsupported, and no such header gives Identity.
    Coding found = Coding::Identity;
    for (const auto& header : headers) {
        if (header.first.compare("Content-Encoding", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : header.second.split(',')) {
            const QByteArray name = part.trimmed().toLower();
            if (name.isEmpty() || name == "identity")
                continue;
            if (found != Coding::Identity)
                return Coding::Unsupported; // codings upon codings: not what we asked for
            if (name == "gzip" || name == "x-gzip")
                found = Coding::Gzip;
            else if (name == "deflate")
                found = Coding::Deflate;
            else
                return Coding::Unsupported;
        }
    }
    return found;
}

bool ContentDecoder::isAsked(QByteArrayView acceptEncoding, Coding coding)
{
    // An uncoded body is always acceptable, and a request that named no codings has ruled none
    // out.
    if (coding == Coding::Identity || acceptEncoding.trimmed().isEmpty())
        return true;
    for (const QByteArray& entry : QByteArray(acceptEncoding.data(), acceptEncoding.size()).split(',')) {
        const QList<QByteArray> parts = entry.split(';');
        const QByteArray name = parts.first().trimmed().toLower();
        bool refused = false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                const double weight = parameter.mid(2).trimmed().toDouble(&ok);
                // A weight that cannot be read counts as a refusal, like 0. For Gzip, "gzip;q=0.5"
                // gives true and "deflate, gzip;q=0" gives false.
                refused = !ok || weight <= 0;
            }
        }
        if (refused)
            continue;
        if (name == "*" || (coding == Coding::Gzip && (name == "gzip" || name == "x-gzip"))
            || (coding == Coding::Deflate && name == "deflate"))
            return true;
    }
    return false;
}

ContentDecoder::ContentDecoder(Coding coding, qint64 maxBytes)
    : m(std::make_unique<Private>())
{
    m->coding = coding;
    m->maxBytes = maxBytes;
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(QByteArrayView piece, QByteArray& out)
{
    if (m->failed)
        return false;
    // An empty piece does not mark the body as started, so finish still takes it for an empty one.
    if (piece.isEmpty())
        return true;
    if (m->coding == Coding::Unsupported)
        return m->fail(QStringLiteral("The answer is in a content coding this program does not read."));
    if (m->coding == Coding::Identity) {
        // Counted before appending, so a piece that passes the bound is left out entirely.
        m->decoded += piece.size();
        if (m->maxBytes >= 0 && m->decoded > m->maxBytes) {
            m->tooLarge = true;
            return m->fail(QStringLiteral("The answer is larger than %1 bytes.").arg(m->maxBytes));
        }
        out.append(piece);
        return true;
    }
    if (!m->open && !m->begin())
        return false;
    m->started = true;
    z_stream& z = m->stream;
    // The cast only suits zlib's signature; inflate does not write to its input. The pointer is
    // good for this call alone, which is enough, as a successful return leaves no input unread.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    for (;;) {
        // The end may fall on the last byte of a piece. The flag then lasts until the next call,
        // where further bytes either open a new gzip member or are an error.
        if (m->ended) {
            if (z.avail_in == 0)
                break;
            // Bytes after the end: another gzip member may follow; a
            // deflate stream has nothing after its end.
            if (m->coding != Coding::Gzip)
                return m->fail(QStringLiteral("The answer has bytes after the end of its coded body."));
            if (inflateReset(&z) != Z_OK)
                return m->fail(QStringLiteral("The decoder could not go on."));
            m->ended = false;
        }
        int result = Z_OK;
        qsizetype produced = 0;
        // Kept to see below whether this step took any input.
        const uInt waiting = z.avail_in;
        if (!m->step(out, result, produced))
            return false;
        if (result == Z_STREAM_END) {
            m->ended = true;
            continue;
        }
        // Z_BUF_ERROR only says that no progress was possible; whether that is an error depends on
        // the input left, which is tested next.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return m->fail(QStringLiteral("The coded body does not decode (%1).").arg(QString::fromLatin1(z.msg ? z.msg : "")));
        // The loop goes on after the input is used up, because output may still wait inside zlib
        // when the room was full. A step that neither takes nor gives anything ends it.
        if (produced == 0 && z.avail_in == waiting) {
            if (z.avail_in > 0) // no way forward with bytes left
                return m->fail(QStringLiteral("The coded body does not decode."));
            break;              // all taken, nothing waiting inside
        }
    }
    return true;
}

bool ContentDecoder::finish()
{
    // Call it after the last piece: only then does a stream without its end mean that the body was
    // cut.
    if (m->failed)
        return false;
    if (m->coding == Coding::Identity || m->coding == Coding::Unsupported || !m->started || m->ended)
        return true; // an empty body is whole in any coding
    return m->fail(QStringLiteral("The coded body was cut short."));
}

void ContentDecoder::setMaxBytes(qint64 maxBytes)
{
    // Takes effect from the next step on; a negative value removes the bound. Bytes already
    // decoded still count.
    m->maxBytes = maxBytes;
}

bool ContentDecoder::tooLarge() const
{
    return m->tooLarge;
}

qint64 ContentDecoder::decodedBytes() const
{
    // After a failure on the bound this includes the bytes that passed it, so it can be larger
    // than the bound.
    return m->decoded;
}

QString ContentDecoder::failure() const
{
    return m->failure;
}

// Returns 0 for success or one of the two Fetcher status values. On failure out is emptied, so a
// partly decoded body does not reach the caller.
qint64 ContentDecoder::decodeWhole(Coding coding, const QByteArray& body, qint64 maxBytes, QByteArray& out, QString* why)
{
    ContentDecoder decoder(coding, maxBytes);
    out.clear();
    if (decoder.decode(body, out) && decoder.finish())
        return 0;
    out.clear();
    if (why)
        *why = decoder.failure();
    return decoder.tooLarge() ? Fetcher::kStatusTooLarge : Fetcher::kStatusUndecodable;
}

} // namespace HTTP
