/*
 * Reads and changes one message on top of its Headers. setHeader sorts by name: cookies and
 * accepted types go into lists of their own, other names become plain lines, and getHeader looks
 * at the plain lines alone. The content type and the session id are derived on reading and then
 * kept, so a const read can write to the message. toString first puts a response's content type
 * among its headers, then joins first line, header block and body.
 */
#include "http/HTTPMessage.h"

#include "http/TextScan.h"

namespace HTTP {

QByteArray HTTPMessage::getHeader(QByteArrayView name) const
{
    return mHeaders.value(name);
}

bool HTTPMessage::hasHeader(QByteArrayView name) const
{
    return mHeaders.hasHeader(name);
}

void HTTPMessage::removeHeader(QByteArrayView name)
{
    mHeaders.deleteHeader(name);
}

bool HTTPMessage::setHeader(const QByteArray& name, const QByteArray& value)
{
    if (!Headers::isAcceptableName(name) || !Headers::isAcceptableValue(value))
        return false;
    if (TextScan::equalsIgnoringCase(name, "Set-Cookie")) {
        Cookie cookie = Cookie::fromString(value);
        const QByteArray cookieName = cookie.name().trimmed();
        // Checked before the old cookies of that name are removed, so a refused cookie leaves them
        // in place.
        if (!TextScan::isToken(cookieName))
            return false;
        cookie.setName(cookieName);
        cookie.setValue(cookie.value().trimmed());
        removeCookie(cookieName);
        mHeaders.setCookie(-1, cookie);
        return true;
    }
    if (TextScan::equalsIgnoringCase(name, "Cookie")) {
        bool any = false;
        // "a=1; b=x=y" sets a to "1" and b to "x=y", since only the first "=" divides a piece. A
        // piece without "=" is passed over; one stored cookie is enough for true.
        for (const QByteArray& rawPiece : value.split(';')) {
            const QByteArray piece = rawPiece.trimmed();
            const qsizetype equals = piece.indexOf('=');
            if (equals >= 0 && setCookie(piece.left(equals).trimmed(), piece.mid(equals + 1).trimmed()))
                any = true;
        }
        return any;
    }
    if (TextScan::equalsIgnoringCase(name, "Accept")) {
        mHeaders.AcceptableTypes.append(ContentType::parseTypes(value));
        return true;
    }
    return mHeaders.setHeader(name, value);
}

QByteArray HTTPMessage::getCookie(const QByteArray& name) const
{
    for (qsizetype i = mHeaders.cookieCount() - 1; i >= 0; --i) {
        const Cookie& c = mHeaders.cookie(i);
        if (TextScan::equalsIgnoringCase(c.name(), name))
            return c.value();
    }
    return QByteArray();
}

bool HTTPMessage::hasCookie(const QByteArray& name) const
{
    return !getCookie(name).isEmpty();
}

void HTTPMessage::removeCookie(const QByteArray& name)
{
    // From the end down: removing an entry moves only those behind it, which have been looked at
    // already.
    for (qsizetype i = mHeaders.cookieCount() - 1; i >= 0; --i) {
        if (TextScan::equalsIgnoringCase(mHeaders.cookie(i).name(), name))
            mHeaders.removeCookie(i);
    }
}

bool HTTPMessage::setCookie(const QByteArray& name, const QByteArray& value)
{
    // A ";" would end the value in a cookie line and start another pair.
    if (!TextScan::isToken(name) || TextScan::hasLineBreakOrNul(value) || value.contains(';'))
        return false;
    removeCookie(name);
    mHeaders.setCookie(-1, Cookie(name, value));
    return true;
}

void HTTPMessage::setMethod(RequestMethod m)
{
    mMethod = m;
    // After InvalidMethod the earlier name stays, and methodName() returns it.
    if (m != RequestMethod::InvalidMethod)
        mTrueMethodName = HTTP::methodName(m);
}

QByteArray HTTPMessage::methodName() const
{
    if (mMethod == RequestMethod::InvalidMethod)
        return mTrueMethodName;
    return HTTP::methodName(mMethod);
}

void HTTPMessage::setMethodName(const QByteArray& name)
{
    mMethod = HTTP::method(name);
    mTrueMethodName = name;
}

ContentType HTTPMessage::mimeType() const
{
    if (!mMIMEType) {
        const QByteArray path = Path ? Path->ServerPath : QByteArray();
        // "/books/cover.png" gives "cover.png"; without a "/" lastIndexOf gives -1 and the whole
        // path is taken. The type found is kept even if Path changes, until setMIMEType is given
        // none.
        const QByteArray lastSegment = path.mid(path.lastIndexOf('/') + 1);
        mMIMEType = ContentType::getType(QString::fromUtf8(lastSegment));
    }
    return *mMIMEType;
}

void HTTPMessage::setMIMEType(const std::optional<ContentType>& type)
{
    mMIMEType = type;
}

QDateTime HTTPMessage::expires() const
{
    if (!hasHeader("Expires"))
        return QDateTime();
    return dateString(QByteArrayView(getHeader("Expires")));
}

void HTTPMessage::setExpires(const QDateTime& date)
{
    if (date.isValid())
        setHeader("Expires", dateString(date));
    else
        removeHeader("Expires");
}

ByteRange HTTPMessage::byteRange() const
{
    return ByteRange::fromHeader(getHeader("Range"));
}

std::pair<qint64, qint64> HTTPMessage::p_rangePositions() const
{
    if (!hasHeader("Range"))
        return {-1, -1};
    const QByteArray value = getHeader("Range");
    const qsizetype equals = value.indexOf('=');
    if (equals < 0)
        return {-1, -1};
    // "bytes=100-199,300-" is cut to "100-199" and reads 100 and 199; "bytes=-500" reads -1 and
    // 500. split gives at least one piece even for empty text, so first() has an element.
    const QByteArray first = value.mid(equals + 1).split(',').first();
    const qsizetype dash = first.indexOf('-');
    const QByteArray startText = (dash < 0 ? first : first.left(dash)).trimmed();
    const QByteArray endText = dash < 0 ? QByteArray() : first.mid(dash + 1).trimmed();
    auto position = [](const QByteArray& text) -> qint64 {
        // 18 digits fit a qint64, whose largest value has 19; longer text reads as -1.
        return text.size() <= 18 && TextScan::isDigits(text) ? TextScan::leadingInteger(text) : -1;
    };
    return {position(startText), position(endText)};
}

qint64 HTTPMessage::rangeStart() const
{
    return p_rangePositions().first;
}

qint64 HTTPMessage::rangeEnd() const
{
    return p_rangePositions().second;
}

void HTTPMessage::setRangeStart(qint64 start)
{
    // The other position is read before the header is replaced. Only the first range survives:
    // "bytes=0-9,20-29" with start 5 becomes "bytes=5-9".
    p_writeRange(start, rangeEnd());
}

void HTTPMessage::setRangeEnd(qint64 end)
{
    p_writeRange(rangeStart(), end);
}

void HTTPMessage::p_writeRange(qint64 start, qint64 end)
{
    QByteArray value = "bytes=";
    if (start >= 0)
        value += QByteArray::number(start);
    value += '-';
    if (end >= 0)
        value += QByteArray::number(end);
    setHeader("Range", value);
}

QByteArray HTTPMessage::sessionID() const
{
    // An empty id counts as not set. Once taken from the cookie it is kept, so a later change of
    // the cookie does not show.
    if (mSessionID.isEmpty() && hasCookie("SessionID"))
        mSessionID = getCookie("SessionID");
    return mSessionID;
}

QByteArray HTTPMessage::toString(bool headersOnly, QByteArrayView firstLine)
{
    const QByteArrayView body = headersOnly ? QByteArrayView() : QByteArrayView(MessageBody);
    // Goes before the count below, which has to include this line. It replaces a "Content-Type"
    // set earlier on the response.
    if (!isRequest())
        setHeader("Content-Type", contentTypeText());
    const bool hasHeaders = mHeaders.count() != 0;
    if (!hasHeaders && firstLine.isEmpty())
        return headersOnly ? QByteArray() : MessageBody;
    // One buffer, each part copied into it once: a page's body goes out with
    // every answer, so it is not built up by pieces.
    const QByteArray head = hasHeaders ? mHeaders.source(!isRequest()) : QByteArray();
    QByteArray text;
    text.reserve(firstLine.size() + head.size() + 4 + body.size());
    text.append(firstLine);
    if (hasHeaders) {
        text.append(head);
        text.append("\r\n\r\n");
    }
    text.append(body);
    return text;
}

} // namespace HTTP
