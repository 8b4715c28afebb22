#include "http/Helpers.h"

#include <algorithm>

#include "core/TextUtilities.h"
#include "http/Response.h"
#include "http/TextScan.h"

namespace HTTP::Helpers {

namespace {

using ZNTCoreLib::zntHexDigitValue;

bool keptAsIs(unsigned char c)
{
    return (c >= 0x2B && c <= 0x3F) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool startsEscape(QByteArrayView bytes, qsizetype i)
{
    return i + 2 < bytes.size() && bytes[i] == '%' && zntHexDigitValue(bytes[i + 1]) >= 0 && zntHexDigitValue(bytes[i + 2]) >= 0;
}

void appendEscaped(QByteArray& out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

} // namespace

QByteArray urlEncode(QByteArrayView bytes, UrlPart part)
{
    QByteArray out;
    out.reserve(bytes.size() * 3 / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c) && !(c == '+' && part == UrlPart::Query))
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray urlEncodeOnce(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 3 / 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (keptAsIs(c) || startsEscape(bytes, i))
            out += bytes[i];
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray urlDecode(QByteArrayView bytes, UrlPart part)
{
    // Decoding never lengthens: one buffer of the input's size, cut to what was written.
    // Every request's path comes through here, most with nothing to decode.
    if (!bytes.contains('%') && (part != UrlPart::Query || !bytes.contains('+')))
        return bytes.toByteArray();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char* to = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (startsEscape(bytes, i)) {
            *to++ = char(zntHexDigitValue(bytes[i + 1]) * 16 + zntHexDigitValue(bytes[i + 2]));
            i += 2;
        } else if (bytes[i] == '+' && part == UrlPart::Query) {
            *to++ = ' ';
        } else {
            *to++ = bytes[i];
        }
    }
    out.truncate(to - out.constData());
    return out;
}

std::optional<QByteArray> decodedTargetPath(QByteArrayView target)
{
    const auto stop = std::find_if(target.begin(), target.end(), [](char c) { return c == '?' || c == '#'; });
    QByteArrayView path = target.first(stop - target.begin());
    if (path == "*")
        return QByteArray("*");
    // An absolute target ("http://host/path"); a path of its own begins with "/".
    if (const qsizetype scheme = path.startsWith('/') ? -1 : path.indexOf("://");
        scheme > 0 && !path.first(scheme).contains('/')) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArrayView("/") : path.sliced(slash);
    }
    if (!path.startsWith('/'))
        return std::nullopt;

    const QByteArray decoded = urlDecode(path, UrlPart::Path);
    // One pass over the segments: no byte that ends a path elsewhere, no
    // segment of two dots or more.
    qsizetype length = 0;
    qsizetype dots = 0;
    for (qsizetype i = 0; i <= decoded.size(); ++i) {
        const char c = i < decoded.size() ? decoded[i] : '/';
        if (c == '\0' || c == '\\')
            return std::nullopt;
        if (c == '/') {
            if (length >= 2 && dots == length)
                return std::nullopt;
            length = dots = 0;
            continue;
        }
        ++length;
        dots += c == '.';
    }
    return decoded;
}

bool entityTagListHas(QByteArrayView list, QByteArrayView tag, bool strong)
{
    const bool tagWeak = tag.startsWith("W/");
    const QByteArrayView opaque = tagWeak ? tag.sliced(2) : tag;
    if (strong && tagWeak)
        return false;
    qsizetype at = 0;
    while (at < list.size()) {
        // Blanks and commas between the tags; an opaque tag may hold commas.
        if (list[at] == ' ' || list[at] == '\t' || list[at] == ',') {
            ++at;
            continue;
        }
        const bool weak = list.sliced(at).startsWith("W/");
        const qsizetype open = at + (weak ? 2 : 0);
        if (open >= list.size() || list[open] != '"')
            return false;
        const qsizetype close = list.indexOf('"', open + 1);
        if (close < 0)
            return false;
        if (!(strong && weak) && list.sliced(open, close + 1 - open) == opaque)
            return true;
        at = close + 1;
    }
    return false;
}

void gzipPage(Response& response)
{
    // The body goes out as it is: no coding is named ("identity" is no
    // content coding, and any other would be a lie).
    response.removeHeader("Content-Encoding");
    if (!response.MessageBody.isEmpty() && response.Compressible) {
        response.MessageBody = TextScan::replaceFirstIgnoringCase(response.MessageBody, "%COMPRESSION%",
                                                                  "No compression.");
    }
}

} // namespace HTTP::Helpers
