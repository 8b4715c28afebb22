#include "core/PluginRunChannel.h"

#include <QDataStream>
#include <QIODevice>
#include <QUrl>

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <arpa/inet.h>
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

namespace {

// IPv4 networks of this machine and of the networks it is on: "this
// network" (0.0.0.0 reaches the machine's own services), private, shared
// (carrier), loopback, link-local.
struct Network {
    quint32 address;
    int prefix;
};
constexpr Network kLocalNetworks[] = {
    {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
    {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0A80000, 16},
};

// Names that stand for this machine (RFC 6761) or its link (RFC 6762).
constexpr QLatin1String kLocalNames[] = {QLatin1String("localhost"), QLatin1String("local")};

bool isLocalIPv4(quint32 address)
{
    for (const Network& network : kLocalNetworks) {
        const quint32 mask = ~quint32(0) << (32 - network.prefix);
        if ((address & mask) == network.address)
            return true;
    }
    return false;
}

// A dotted quad of decimal numbers, as QUrl writes every IPv4 address it
// reads ("0x7f.1" and "2130706433" become "127.0.0.1").
std::optional<quint32> dottedQuad(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255 || part.isEmpty() || !part.at(0).isDigit())
            return std::nullopt;
        address = address << 8 | value;
    }
    return address;
}

// The 16 bytes of an IPv6 address as QUrl writes it ("::1",
// "::ffff:127.0.0.1", "fe80::1%eth0"); none when it does not read.
std::optional<std::array<quint8, 16>> ipv6Bytes(const QString& host)
{
    const QByteArray text = host.section(QLatin1Char('%'), 0, 0).toLatin1(); // the zone names no other host
    std::array<quint8, 16> bytes{};
    if (inet_pton(AF_INET6, text.constData(), bytes.data()) != 1)
        return std::nullopt;
    return bytes;
}

bool isLocalIPv6(const std::array<quint8, 16>& b)
{
    const auto zeros = [&b](int count) { return std::all_of(b.begin(), b.begin() + count, [](quint8 x) { return x == 0; }); };
    const quint32 embedded = quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 | b[15];
    if (zeros(16) || (zeros(15) && b[15] == 1))                   // unspecified, loopback
        return true;
    if (b[0] == 0xfe && (b[1] & 0x80) == 0x80)                    // link-local fe80::/10, site-local fec0::/10
        return true;
    if ((b[0] & 0xfe) == 0xfc)                                    // unique local fc00::/7
        return true;
    // An IPv4 address inside: mapped (::ffff:a.b.c.d), compatible (::a.b.c.d), NAT64 (64:ff9b::a.b.c.d).
    const bool mapped = zeros(10) && b[10] == 0xff && b[11] == 0xff;
    const bool nat64 = b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b
                       && std::all_of(b.begin() + 4, b.begin() + 12, [](quint8 x) { return x == 0; });
    return (mapped || zeros(12) || nat64) && isLocalIPv4(embedded);
}

// The host as the address writes it: after "//", before the path, query or
// fragment, without the port.
QString writtenHost(const QString& text)
{
    const qsizetype start = text.indexOf(QLatin1String("//")) + 2;
    qsizetype end = start;
    while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'?' && text.at(end) != u'#'
           && text.at(end) != u'\\')
        ++end;
    QString host = text.mid(start, end - start);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && colon > host.lastIndexOf(QLatin1Char(']')))
        host.truncate(colon);
    return host;
}

// Whether the last label reads as a number: a browser then reads the whole
// host as an IPv4 address ("foo.0x7f", "1.2.3.999" do not read as one).
bool endsInNumber(const QString& name)
{
    const QString last = name.section(QLatin1Char('.'), -1);
    if (last.isEmpty())
        return false;
    const bool hex = last.startsWith(QLatin1String("0x"));
    const QStringView digits = QStringView(last).mid(hex ? 2 : 0);
    return std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

// A name's two forms by UTS 46 (non-transitional, bidi and joiner rules):
// the ASCII one a browser asks the DNS for, and the one it shows.
struct MappedName {
    QString ascii;
    QString shown;
};

const UIDNA* uts46()
{
    static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII
                                          | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                      &status);
        return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(status) ? made : nullptr, uidna_close);
    }();
    return idna.get();
}

// Whether a character may stand in a label as shown: ASCII letters,
// digits, "-" and "_", and beyond ASCII only letters, marks and digits
// (what IDNA2008 allows; UTS 46 alone passes symbols and punctuation such
// as U+2044 FRACTION SLASH, and "evil.test\u2044bank.test" reads as a
// host and a path).
bool isLabelCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'_';
    switch (QChar::category(c)) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Other:
    case QChar::Letter_Modifier:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// name mapped and checked by UTS 46; none when UTS 46 finds an error in it
// (but for "--" in the third and fourth place, which browsers take) or a
// label of its shown form holds a character IDNA2008 does not allow.
std::optional<MappedName> mappedName(const QString& name)
{
    const UIDNA* idna = uts46();
    if (!idna || name.isEmpty())
        return std::nullopt;
    const auto convert = [&](auto function) -> std::optional<QString> {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        QString out(name.size() * 4 + 64, Qt::Uninitialized);
        const int32_t length = function(idna, reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()),
                                        reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &info, &status);
        if (U_FAILURE(status) || (info.errors & ~uint32_t(UIDNA_ERROR_HYPHEN_3_4)) != 0)
            return std::nullopt;
        out.truncate(length);
        return out;
    };
    const std::optional<QString> ascii = convert(uidna_nameToASCII);
    const std::optional<QString> shown = convert(uidna_nameToUnicode);
    if (!ascii || !shown)
        return std::nullopt;
    for (const char32_t c : shown->toUcs4()) {
        if (c != U'.' && !isLabelCharacter(c))
            return std::nullopt;
    }
    return MappedName{*ascii, *shown};
}

// Whether the address's host lies outside this machine and its networks,
// checked in its IDNA form, and is written as that form reads.
bool isPublicHost(const QUrl& url, const QString& text)
{
    const QString ace = url.host(QUrl::EncodeUnicode).toLower();
    if (ace.contains(QLatin1Char(':'))) {
        const std::optional<std::array<quint8, 16>> bytes = ipv6Bytes(ace);
        return bytes && !isLocalIPv6(*bytes);
    }
    if (const std::optional<quint32> v4 = dottedQuad(ace))
        return !isLocalIPv4(*v4);
    // A name is read as UTS 46 reads it, and must read the same to Qt: two
    // readers that differ would show one host and open another.
    const QString written = writtenHost(text).toLower();
    const std::optional<MappedName> mapped = mappedName(written);
    if (!mapped || mapped->ascii != ace)
        return false;
    const QString name = ace.endsWith(QLatin1Char('.')) ? ace.chopped(1) : ace;
    if (endsInNumber(name))
        return false;
    for (const QLatin1String local : kLocalNames) {
        if (name == local || name.endsWith(QLatin1Char('.') + local))
            return false;
    }
    // "bank.test\u3002evil.test" is the host bank.test.evil.test, and a
    // full-width "localhost" is localhost: a name IDNA maps onto another
    // shows one host and opens another.
    return written == mapped->ascii || written == mapped->shown;
}

} // namespace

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
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                     || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return web && isPublicHost(url, text);
}

} // namespace PluginRunChannel
