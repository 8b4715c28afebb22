#include "http/Request.h"

#include "http/Helpers.h"
#include "http/TextScan.h"
#include "http/UnsupportedFormatException.h"

namespace HTTP {

namespace {

// "HTTP/1.1" gives 1.1, "HTTP/1.0" 1; anything unreadable 0.
float versionOf(QByteArrayView field)
{
    QByteArrayView text = field.trimmed();
    if (text == "HTTP/1.1")
        return 1.1f;                     // as nearly every request says
    if (TextScan::startsWithIgnoringCase(text, "HTTP/"))
        text = text.sliced(5);
    double value = 0;
    if (!TextScan::leadingNumber(text, &value) || value < 0)
        return 0;
    return float(value);
}

bool hasControlBytes(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

} // namespace

Request::Request(bool useSessions)
{
    if (!useSessions)
        setSessionID(kNoSessionID);
}

Request::Request(const QByteArray& text, bool useSessions)
{
    // The request line: the first line after any leading white space.
    qsizetype lineStart = 0;
    while (lineStart < text.size() && QByteArrayView(" \t\r\n").contains(text[lineStart]))
        ++lineStart;
    // The connection's framing skips empty lines only, so for it a line of
    // blanks would be the request line: a head that the two read differently
    // gets no path (checkedPath).
    qsizetype firstBlank = 0;
    while (firstBlank < lineStart && (text[firstBlank] == '\r' || text[firstBlank] == '\n'))
        ++firstBlank;
    const bool blankLineFirst = QByteArrayView(text).sliced(firstBlank, lineStart - firstBlank).contains("\r\n");
    const qsizetype lineEnd = TextScan::indexOfCrLf(text, lineStart);
    const QByteArrayView line =
        QByteArrayView(text).sliced(lineStart, (lineEnd < 0 ? text.size() : lineEnd) - lineStart).trimmed();
    if (hasControlBytes(line))
        throw UnsupportedFormatException(QStringLiteral("Request line holds control characters"));
    // Method, target and version: three fields between exactly two blanks.
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype secondSpace = firstSpace < 0 ? -1 : line.indexOf(' ', firstSpace + 1);
    if (firstSpace <= 0 || secondSpace <= firstSpace + 1 || secondSpace + 1 >= line.size()
        || line.indexOf(' ', secondSpace + 1) >= 0)
        throw UnsupportedFormatException(QStringLiteral("Request line is not three fields"));
    const QByteArray method = line.first(firstSpace).toByteArray();
    const QByteArray target = line.sliced(firstSpace + 1, secondSpace - firstSpace - 1).toByteArray();
    const QByteArrayView version = line.sliced(secondSpace + 1);

    // The header block runs to the first empty line; what follows is the
    // body. Found in place: only the block and the body are copied out.
    const qsizetype restAt = lineEnd < 0 ? text.size() : lineEnd + 2;
    const QByteArrayView rest = QByteArrayView(text).sliced(restAt);
    if (rest.startsWith("\r\n")) {
        MessageBody = text.mid(restAt + 2);
    } else {
        qsizetype blank = TextScan::indexOfCrLf(rest);
        while (blank >= 0 && !rest.sliced(blank + 2).startsWith("\r\n"))
            blank = TextScan::indexOfCrLf(rest, blank + 1);
        setHeaders(Headers(text.mid(restAt, blank < 0 ? -1 : blank)));
        if (blank >= 0 && restAt + blank + 4 < text.size())
            MessageBody = text.mid(restAt + blank + 4);
    }

    setMethodName(method);
    Path = URI(target);
    ProtocolVersion = versionOf(version);

    // The target passes the check as it came, before its dot segments are
    // resolved (so ".." is refused, never climbed), and then its resolved
    // path is the one decoded: in the common target the two are the same
    // bytes, decoded only once.
    mParsed = true;
    mCheckedFrom = Path->ServerPath;
    const qsizetype n = mCheckedFrom.size();
    const bool samePath = target.startsWith(mCheckedFrom)
                          && (target.size() == n || target[n] == '?' || target[n] == '#');
    const std::optional<QByteArray> targetPath = blankLineFirst ? std::nullopt : Helpers::decodedTargetPath(target);
    if (!targetPath || samePath)
        mCheckedPath = targetPath;
    else // the target passed: its resolved path can name nothing, but is not refused
        mCheckedPath = p_checked(mCheckedFrom).value_or(QByteArray());

    const QByteArray authorization = getHeader("Authorization").trimmed();
    if (TextScan::startsWithIgnoringCase(authorization, "Basic ")) {
        const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(6).trimmed(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            const QByteArray credentials = *decoded;
            const qsizetype colon = credentials.indexOf(':');
            AuthUsername = colon < 0 ? credentials : credentials.left(colon);
            AuthPassword = colon < 0 ? QByteArray() : credentials.mid(colon + 1);
        }
    }

    if (!useSessions)
        setSessionID(kNoSessionID);
}

std::optional<QByteArray> Request::checkedPath() const
{
    if (!Path)
        return std::nullopt;
    if (mParsed && Path->ServerPath == mCheckedFrom)
        return mCheckedPath;
    return p_checked(Path->ServerPath);
}

std::optional<QByteArray> Request::p_checked(const QByteArray& serverPath)
{
    // A ServerPath is empty only for an absolute-form target without a path.
    if (serverPath.isEmpty())
        return QByteArray();
    return Helpers::decodedTargetPath(serverPath);
}

QByteArray Request::cacheDirective() const
{
    return getHeader("Cache-Control");
}

QList<Cookie> Request::cookies() const
{
    QList<Cookie> list;
    for (qsizetype i = 0; i < headers().cookieCount(); ++i)
        list.append(headers().cookie(i));
    return list;
}

bool Request::isModifiedSince(const QDateTime& date) const
{
    if (!date.isValid())
        return false;
    const qint64 seconds = date.toSecsSinceEpoch();
    const QDateTime modifiedSince = dateString(QByteArrayView(getHeader("If-Modified-Since")));
    if (modifiedSince.isValid())
        return seconds > modifiedSince.toSecsSinceEpoch();
    const QDateTime unmodifiedSince = dateString(QByteArrayView(getHeader("If-Unmodified-Since")));
    if (unmodifiedSince.isValid())
        return seconds < unmodifiedSince.toSecsSinceEpoch();
    return false;
}

QByteArray Request::toString()
{
    QByteArray line = methodName() + ' ';
    if (Path) {
        line += Helpers::urlEncodeOnce(Path->ServerPath);
        if (!Path->Arguments.isEmpty()) {
            line += '?';
            for (qsizetype i = 0; i < Path->Arguments.size(); ++i) {
                if (i > 0)
                    line += '&';
                line += Helpers::urlEncodeOnce(Path->Arguments[i]);
            }
        }
    } else {
        line += '/';
    }
    line += " HTTP/" + QByteArray::number(double(ProtocolVersion), 'f', 1) + CRLF();

    if (MultiPart) {
        MessageBody = MultiPart->toString();
        setHeader("Content-Type", "multipart/form-data; boundary=" + MultiPart->Boundary);
        setHeader("Content-Length", QByteArray::number(MessageBody.size()));
    }
    return HTTPMessage::toString(false, line);
}

} // namespace HTTP
