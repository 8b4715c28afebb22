/*
 * Carries a value from raw text to a sendable address and turns fetched content into plain Qt
 * values. A value is first encoded by queryValue(), formValue() or pathSegment();
 * prepareGetCommand() then passes it through guarded(), which keeps valid escapes, so that first
 * encoding isn't applied twice. kApiKeyMarker also passes guarded() unchanged, which lets
 * withApiKey() find it in the finished address. The JSON helpers, localFileName() and
 * imageFromUrl() stand apart from that path and report absence through empty or null results.
 */
#include "webservices/core/ZNTWebServiceUtilities.h"

#include "core/FileUtilities.h"
#include "core/PictureService.h"
#include "http/Fetcher.h"

#include <QVariant>
#include <algorithm>

namespace ZNTWebServiceUtilities {

namespace {

constexpr qsizetype kMaxFileNameBytes = 255;
// Counted in UTF-16 units with the dot included, unlike the limit above, which counts UTF-8 bytes.
constexpr qsizetype kLongestKeptExtension = 16;

// name cut to the longest a file name may be, its extension kept when short.
QString fittedFileName(const QString& name)
{
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts no extension. "book.epub" has its dot at 4, and 9 - 4 = 5 units
    // are within the limit, so ".epub" is kept.
    const QString extension = dot > 0 && name.size() - dot <= kLongestKeptExtension ? name.mid(dot) : QString();
    // Each UTF-16 unit needs at least one byte, so this first cut loses nothing that could fit and
    // keeps the loop short. For 300 letters "a" plus ".epub" it leaves 255, and the loop goes down
    // to 250, since 250 + 5 = 255.
    QString stem = name.left(std::min(name.size() - extension.size(), kMaxFileNameBytes));
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxFileNameBytes) {
        stem.chop(1);
        // The unit just removed was the second half of a surrogate pair; its first half must go
        // too, or the name would hold broken text.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem.isEmpty() ? QString() : stem + extension;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The last guard of a name or value in a query: what would change the
// address's meaning or is no URL text is encoded; escapes, "+" and the
// rest stay.
QString guarded(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Unsigned, because a byte from 0x80 up could be negative as char and would then give a
        // wrong index into kHex.
        const uchar c = uchar(bytes.at(i));
        // Only the "%" needs this test; its two digits pass as ordinary characters in the next
        // turns. "50% off&x" becomes "50%25%20off%26x", while "%26" stays "%26".
        const bool escape = c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) && isHexDigit(bytes.at(i + 2));
        if (escape || (c > 0x20 && c < 0x7F && c != '&' && c != '#' && c != '%')) {
            out += char(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return QString::fromLatin1(out);
}

QString textOf(const QVariant& value)
{
    return value.toString();
}

} // namespace

QString queryValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString formValue(const QString& text)
{
    return QString::fromLatin1(HTTP::formValueEncoded(text));
}

QString pathSegment(const QString& text)
{
    // Percent-encoding leaves dots alone, so these two whole texts need their own spelling; a dot
    // inside a longer segment is harmless and stays.
    if (text == QLatin1String("."))
        return QStringLiteral("%2E");
    if (text == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    return queryValue(text);
}

QString withApiKey(const QString& address, const QString& key)
{
    // replace() works in place, so it runs on a copy and the caller's address keeps its marker.
    QString out = address;
    return out.replace(kApiKeyMarker, queryValue(key));
}

QString localFileName(const QString& remoteName)
{
    QString shown;
    shown.reserve(remoteName.size());
    // Walks code points, not UTF-16 units, so a character outside the basic plane is judged whole
    // and not as two surrogates.
    for (const char32_t point : remoteName.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        // A backslash separates folders where the file may be copied next
        // (a shared disk, an archive read on another system).
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
            || point == U'\\')
            shown += QLatin1Char('_');
        else
            shown += QString::fromUcs4(&point, 1);
    }
    if (shown.isEmpty() || shown == QLatin1String(".") || shown == QLatin1String(".."))
        return QString();
    // The cut comes last, so the byte limit holds for the name as checked.
    return fittedFileName(ZNTCoreLib::zntFileNameCheck(shown, QStringLiteral("_")));
}

QUrl toUrl(const QString& address)
{
    return QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
}

QString prepareGetCommand(const QString& baseUrl, const QList<Pair>& parameters)
{
    if (baseUrl.isEmpty())
        return QString();
    QString url = baseUrl;
    // A base without "?" gets one even when there are no pairs. "base?a=1" with the pair q, "x y"
    // gives "base?a=1&q=x%20y".
    if (!url.contains(QLatin1Char('?')))
        url += QLatin1Char('?');
    else if (!parameters.isEmpty() && !url.endsWith(QLatin1Char('?')) && !url.endsWith(QLatin1Char('&')))
        url += QLatin1Char('&');
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            url += QLatin1Char('&');
        url += guarded(textOf(parameters.at(i).left)) + QLatin1Char('=') + guarded(textOf(parameters.at(i).right));
    }
    return url;
}

void addJSONToDictionary(const JsonItem& item, const Dictionary& dictionary)
{
    if (item.isNone() || dictionary.isNull())
        return;
    // The parameter is const, so the writes go through a copy; this relies on copies of a
    // Dictionary sharing their entries.
    Dictionary target = dictionary;
    if (item.isArray()) {
        target.setValue(QStringLiteral("dataarray"), p_jsonToArray(item));
        return;
    }
    for (const Dictionary::Entry& member : item.toDictionary())
        target.setValue(member.first, Dictionary::cloneValue(member.second));
}

QVariantList p_jsonToArray(const JsonItem& array)
{
    if (!array.isArray())
        return QVariantList();
    return Dictionary::cloneValue(array.toVariant()).toList();
}

void addArrayToJSON(const QVariant& key, const QVariantList& values, JsonItem& object)
{
    const QString name = key.toString();
    if (!object.isObject() || name.isEmpty())
        return;
    object.setValue(name, values);
}

QImage imageFromUrl(const QString& url, qint64 timeoutSeconds, const std::function<bool()>& stopCheck)
{
    if (url.isEmpty())
        return QImage();
    HTTP::FetchRequest request = HTTP::FetchRequest::get(toUrl(url));
    // Clamped while still 64 bits wide: zero or less becomes one second, and the upper end,
    // 3,600,000 ms, fits an int.
    request.timeoutMs = int(std::clamp<qint64>(timeoutSeconds, 1, 3600) * 1000);
    request.maxBytes = HTTP::FetchRequest::kMaxPictureBytes;
    request.stopCheck = stopCheck;
    const HTTP::FetchResult result = HTTP::Fetcher::shared().fetch(request);
    if (!result.succeeded() || result.body.isEmpty())
        return QImage();
    // value<QImage>() gives a null picture when the variant holds no image.
    return decodedPicture(result.body).value<QImage>();
}

} // namespace ZNTWebServiceUtilities
