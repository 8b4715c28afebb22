#include "http/ContentDecoder.h"

#include "http/Fetcher.h"

#include <zlib.h>

#include <algorithm>

namespace HTTP {

namespace {

constexpr qsizetype kOutputStep = 64 * 1024;

} // namespace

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
        if (open)
            inflateEnd(&stream);
    }

    bool fail(const QString& why)
    {
        failed = true;
        failure = why;
        return false;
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
    if (piece.isEmpty())
        return true;
    if (m->coding == Coding::Unsupported)
        return m->fail(QStringLiteral("The answer is in a content coding this program does not read."));
    if (m->coding == Coding::Identity) {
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
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    while (z.avail_in > 0) {
        if (m->ended) {
            // Bytes after the end: another gzip member may follow; a
            // deflate stream has nothing after its end.
            if (m->coding != Coding::Gzip)
                return m->fail(QStringLiteral("The answer has bytes after the end of its coded body."));
            if (inflateReset(&z) != Z_OK)
                return m->fail(QStringLiteral("The decoder could not go on."));
            m->ended = false;
        }
        const qsizetype before = out.size();
        qsizetype room = kOutputStep;
        if (m->maxBytes >= 0)
            room = qsizetype(std::min<qint64>(room, m->maxBytes - m->decoded + 1)); // one past the bound tells it
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = room - qsizetype(z.avail_out);
        out.resize(before + produced);
        m->decoded += produced;
        if (m->maxBytes >= 0 && m->decoded > m->maxBytes) {
            out.resize(before);
            m->tooLarge = true;
            return m->fail(QStringLiteral("The answer decodes to more than %1 bytes.").arg(m->maxBytes));
        }
        if (result == Z_STREAM_END) {
            m->ended = true;
            continue;
        }
        if (result == Z_BUF_ERROR && produced == 0)
            return m->fail(QStringLiteral("The coded body does not decode."));
        if (result != Z_OK && result != Z_BUF_ERROR)
            return m->fail(QStringLiteral("The coded body does not decode (%1).").arg(QString::fromLatin1(z.msg ? z.msg : "")));
    }
    // Output may still wait inside the decoder for room: take it.
    while (!m->ended) {
        const qsizetype before = out.size();
        qsizetype room = kOutputStep;
        if (m->maxBytes >= 0)
            room = qsizetype(std::min<qint64>(room, m->maxBytes - m->decoded + 1));
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = room - qsizetype(z.avail_out);
        out.resize(before + produced);
        m->decoded += produced;
        if (m->maxBytes >= 0 && m->decoded > m->maxBytes) {
            out.resize(before);
            m->tooLarge = true;
            return m->fail(QStringLiteral("The answer decodes to more than %1 bytes.").arg(m->maxBytes));
        }
        if (result == Z_STREAM_END)
            m->ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            return m->fail(QStringLiteral("The coded body does not decode (%1).").arg(QString::fromLatin1(z.msg ? z.msg : "")));
        if (produced == 0)
            break;
    }
    return true;
}

bool ContentDecoder::finish()
{
    if (m->failed)
        return false;
    if (m->coding == Coding::Identity || m->coding == Coding::Unsupported || !m->started || m->ended)
        return true; // an empty body is whole in any coding
    return m->fail(QStringLiteral("The coded body was cut short."));
}

bool ContentDecoder::tooLarge() const
{
    return m->tooLarge;
}

qint64 ContentDecoder::decodedBytes() const
{
    return m->decoded;
}

QString ContentDecoder::failure() const
{
    return m->failure;
}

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
