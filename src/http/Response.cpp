#include "http/Response.h"

#include "http/FileBody.h"
#include "http/TextScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HTTP {

std::shared_ptr<const HeldFile> HeldFile::open(const QByteArray& encodedPath, quint64 device, quint64 inode,
                                               qint64 size, qint64 modifiedNs, qint64 changedNs)
{
    const int descriptor = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    std::shared_ptr<const HeldFile> file(new HeldFile(descriptor, size));
    // What was opened must be the file described, not one put in its place since.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != device
        || quint64(info.st_ino) != inode || qint64(info.st_size) != size
        || qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec != modifiedNs
        || qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec != changedNs)
        return nullptr;
    return file;
}

namespace {

std::optional<ContentType> typeSetOn(const Response& response)
{
    return response.hasMIMEType() ? std::optional<ContentType>(response.mimeType()) : std::nullopt;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

PreparedHeads::PreparedHeads(const Response& answer)
    : mStatusCode(answer.StatusCode)
    , mHeaders(answer.headers())
    , mBody(answer.MessageBody)
    , mMarkerFreeBody(answer.MarkerFreeBody)
    , mType(typeSetOn(answer))
{
}

PreparedHeads::~PreparedHeads()
{
    for (auto& head : mHeads)
        delete head.load(std::memory_order_acquire);
}

bool PreparedHeads::describes(const Response& response) const
{
    // Copies share their data until one of them changes: the same data is
    // the same contents, found without comparing them.
    if (response.StatusCode != mStatusCode || !response.headers().sharesWith(mHeaders) || response.StreamedBody
        || !response.RangeBoundary.isEmpty() || mBody.isEmpty() || !sameBytes(response.MessageBody, mBody)
        || !sameBytes(mMarkerFreeBody, mBody) || !sameBytes(response.MarkerFreeBody, mBody)
        || response.hasMIMEType() != mType.has_value())
        return false;
    if (!mType)
        return true;
    const ContentType type = response.mimeType();
    return type.SuperType == mType->SuperType && type.SubType == mType->SubType && type.Weight == mType->Weight
        && type.CharSet == mType->CharSet;
}

QByteArray PreparedHeads::head(bool keepAlive) const
{
    const QByteArray* head = mHeads[keepAlive ? 1 : 0].load(std::memory_order_acquire);
    return head ? *head : QByteArray();
}

void PreparedHeads::keep(bool keepAlive, const QByteArray& head) const
{
    auto* kept = new QByteArray(head);
    const QByteArray* none = nullptr;
    if (!mHeads[keepAlive ? 1 : 0].compare_exchange_strong(none, kept, std::memory_order_acq_rel))
        delete kept;
}

HeldFile::~HeldFile()
{
    ::close(mDescriptor);
}

Response::Response(const QByteArray& text)
{
    QByteArray head;
    const qsizetype blank = text.indexOf("\r\n\r\n");
    if (blank < 0) {
        MessageBody = text;
    } else {
        MessageBody = text.mid(blank + 4);
        head = text.left(blank).trimmed();
    }

    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray statusLine = lineEnd < 0 ? head : head.left(lineEnd);
    setHeaders(Headers(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2)));

    const QList<QByteArray> fields = statusLine.split(' ');
    const QByteArray firstWord = fields[0].trimmed();
    setMethodName(firstWord); // a status line names no method: InvalidMethod and "HTTP/1.1"

    QByteArray version = firstWord;
    if (TextScan::startsWithIgnoringCase(version, "HTTP/"))
        version = version.mid(5);
    double value = 0;
    ProtocolVersion = TextScan::leadingNumber(version, &value) ? float(value) : 0;
    StatusCode = TextScan::leadingInteger(fields.value(1));
}

qint64 Response::bodySize() const
{
    return MessageBody.size() + (StreamedBody ? StreamedBody->size() : 0);
}

QByteArray Response::contentTypeText() const
{
    if (RangeBoundary.isEmpty())
        return HTTPMessage::contentTypeText();
    return "multipart/byteranges; boundary=" + RangeBoundary;
}

QByteArray Response::toString()
{
    const QByteArray statusLine = replyString(StatusCode) + CRLF();
    return HTTPMessage::toString(false, statusLine);
}

QByteArray Response::headString()
{
    const QByteArray statusLine = replyString(StatusCode) + CRLF();
    return HTTPMessage::toString(true, statusLine);
}

} // namespace HTTP
