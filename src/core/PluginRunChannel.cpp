#include "core/PluginRunChannel.h"

#include <QDataStream>
#include <QIODevice>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

namespace PluginRunChannel {

namespace {

quint32 lengthAt(const char* bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

std::optional<Record> decode(const QByteArray& payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 kind = 0;
    Record record;
    in >> kind >> record.text >> record.query >> record.language >> record.separator >> record.line >> record.code;
    if (in.status() != QDataStream::Ok || kind < quint8(Kind::Start) || kind > quint8(Kind::RuntimeError))
        return std::nullopt;
    record.kind = Kind(kind);
    return record;
}

} // namespace

QByteArray encode(const Record& record)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint8(record.kind) << record.text << record.query << record.language << record.separator << record.line
            << record.code;
    }
    const quint32 size = quint32(payload.size());
    QByteArray framed(4, Qt::Uninitialized);
    framed[0] = char(size >> 24);
    framed[1] = char(size >> 16);
    framed[2] = char(size >> 8);
    framed[3] = char(size);
    return framed + payload;
}

bool takeRecords(QByteArray& buffer, QList<Record>& records)
{
    qsizetype at = 0;
    bool sound = true;
    while (buffer.size() - at >= 4) {
        const quint32 size = lengthAt(buffer.constData() + at);
        if (size > kMaxRecordBytes) {
            sound = false;
            break;
        }
        if (buffer.size() - at - 4 < qsizetype(size))
            break;
        const std::optional<Record> record = decode(buffer.mid(at + 4, size));
        if (!record) {
            sound = false;
            break;
        }
        records.append(*record);
        at += 4 + size;
    }
    buffer.remove(0, at);
    return sound;
}

namespace {

bool readExactly(int descriptor, char* into, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(descriptor, into + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            return false;
    }
    return true;
}

} // namespace

std::optional<Record> readRecord(int descriptor)
{
    char head[4];
    if (!readExactly(descriptor, head, 4))
        return std::nullopt;
    const quint32 size = lengthAt(head);
    if (size > kMaxRecordBytes)
        return std::nullopt;
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (!readExactly(descriptor, payload.data(), payload.size()))
        return std::nullopt;
    return decode(payload);
}

bool writeRecord(int descriptor, const Record& record)
{
    const QByteArray bytes = encode(record);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            return false;
    }
    return true;
}

bool isWebAddress(const QString& text)
{
    if (text.size() > kMaxAddressLength)
        return false;                        // before reading it: a script may print megabytes
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    // "https://bank.test@evil.test/" shows one host and opens another.
    if (!url.userInfo().isEmpty() || text.section(QLatin1Char('/'), 2, 2).contains(QLatin1Char('@')))
        return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace PluginRunChannel
