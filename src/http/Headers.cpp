/*
 * Splits header text into lines and sorts each into plain entries, cookies or accepted types, then
 * writes the three back in that order. Names and values are checked on the way in, and lines are
 * checked again on the way out, because cookies and accepted types can be added without passing
 * the first check. Reading appends and keeps duplicates; only setHeader replaces.
 */
#include "http/Headers.h"

#include "http/HTTP.h"
#include "http/TextScan.h"

#include "core/ZNTException.h"

namespace HTTP {

Headers::Headers(const QByteArray& text)
{
    qsizetype start = 0;
    // In "A: 1\r\nB: 2" the first line is bytes 0 to 3 and the next starts at 6; with no further
    // line end it runs to the end of the text, and start moves past it to stop the loop. Empty
    // lines have no colon and are dropped by p_readLine.
    while (start <= text.size()) {
        qsizetype end = TextScan::indexOfCrLf(text, start);
        if (end < 0)
            end = text.size();
        p_readLine(QByteArrayView(text).sliced(start, end - start));
        start = end + 2;
    }
}

void Headers::p_readLine(QByteArrayView line)
{
    // Only the first colon divides: "Host: a:80" has the value "a:80".
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return;
    const QByteArrayView name = line.first(colon);
    const QByteArray value = TextScan::trimmedBlanks(QByteArrayView(line).sliced(colon + 1));
    // A name with blanks around it is refused, not trimmed: a folded
    // continuation line must never pass for a header of its own.
    if (!isAcceptableName(name) || !isAcceptableValue(value))
        return;

    if (TextScan::equalsIgnoringCase(name, "Set-Cookie")) {
        mCookies.append(Cookie::fromString(value));
    } else if (TextScan::equalsIgnoringCase(name, "Cookie")) {
        // "a=1; a=2" keeps both cookies, in this order; HTTPMessage::getCookie searches from the
        // end and so gives "2".
        for (const QByteArray& rawPiece : value.split(';')) {
            const QByteArray piece = rawPiece.trimmed();
            const qsizetype equals = piece.indexOf('=');
            if (equals < 0)
                continue;
            mCookies.append(Cookie(piece.left(equals), piece.mid(equals + 1)));
        }
    } else if (TextScan::equalsIgnoringCase(name, "Accept")) {
        AcceptableTypes.append(ContentType::parseTypes(value));
    } else {
        mEntries.append({name.toByteArray(), value});
    }
}

bool Headers::isAcceptableName(QByteArrayView name)
{
    return TextScan::isToken(name);
}

bool Headers::isAcceptableValue(QByteArrayView value)
{
    return !TextScan::hasLineBreakOrNul(value);
}

bool Headers::appendHeader(const QByteArray& name, const QByteArray& value)
{
    if (!isAcceptableName(name) || !isAcceptableValue(value))
        return false;
    mEntries.append({name, value});
    return true;
}

bool Headers::setHeader(const QByteArray& name, const QByteArray& value)
{
    if (!isAcceptableName(name) || !isAcceptableValue(value))
        return false;
    // Deleting comes after the checks, so a refused call keeps the old lines. The new line goes to
    // the end of the list, not to the place of the old one.
    deleteHeader(name);
    mEntries.append({name, value});
    return true;
}

void Headers::deleteHeader(QByteArrayView name)
{
    mEntries.removeIf([&](const auto& entry) { return TextScan::equalsIgnoringCase(entry.first, name); });
}

QByteArray Headers::name(qsizetype index) const
{
    return index >= 0 && index < mEntries.size() ? mEntries[index].first : QByteArray();
}

QByteArray Headers::value(qsizetype index) const
{
    return index >= 0 && index < mEntries.size() ? mEntries[index].second : QByteArray();
}

QByteArray Headers::value(QByteArrayView name) const
{
    for (const auto& [entryName, entryValue] : mEntries) {
        if (TextScan::equalsIgnoringCase(entryName, name))
            return entryValue;
    }
    return QByteArray();
}

bool Headers::hasHeader(QByteArrayView name) const
{
    for (const auto& entry : mEntries) {
        if (TextScan::equalsIgnoringCase(entry.first, name))
            return true;
    }
    return false;
}

void Headers::deleteAllHeaders()
{
    mEntries.clear();
    mCookies.clear();
    AcceptableTypes.clear();
}

const Cookie& Headers::cookie(qsizetype index) const
{
    // The result is a reference into the list, so a bad index has no empty value to return. The
    // reference must not be used after the list changes.
    if (index < 0 || index >= mCookies.size())
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("Cookie index %1 out of bounds").arg(index));
    return mCookies[index];
}

void Headers::setCookie(qsizetype index, const Cookie& cookie)
{
    // The cookie is stored unchecked here; source(bool) leaves out a line that would break the
    // block.
    if (index >= 0 && index < mCookies.size())
        mCookies[index] = cookie;
    else
        mCookies.append(cookie);
}

void Headers::removeCookie(qsizetype index)
{
    if (index >= 0 && index < mCookies.size())
        mCookies.removeAt(index);
}

QByteArray Headers::source() const
{
    qsizetype size = 0;
    // The 4 bytes are the ": " and the CR LF between lines.
    for (const auto& [name, value] : mEntries)
        size += name.size() + value.size() + 4;
    QByteArray out;
    out.reserve(size);
    for (const auto& [name, value] : mEntries) {
        if (!isAcceptableName(name) || !isAcceptableValue(value))
            continue;
        // The line end goes in front of each line but the first written, so a skipped entry leaves
        // no empty line, which would end the header section early.
        if (!out.isEmpty())
            out += "\r\n";
        out += name;
        out += ": ";
        out += value;
    }
    return out;
}

QByteArray Headers::source(bool setCookieForm) const
{
    const QByteArray plain = source();
    // A response's usual case: its headers alone.
    if (mCookies.isEmpty() && AcceptableTypes.isEmpty())
        return plain;
    QList<QByteArray> lines;
    // An empty piece would make the joined block begin with CR LF.
    if (!plain.isEmpty())
        lines.append(plain);
    for (const Cookie& c : mCookies) {
        // The request form carries name and value alone, without the attributes. With a plain
        // "Host: a" and a cookie b of value 1, the block is "Host: a", CR LF, "Cookie: b=1".
        const QByteArray line = setCookieForm ? QByteArray("Set-Cookie: " + c.toString())
                                              : QByteArray("Cookie: " + c.name() + '=' + c.value());
        if (isAcceptableValue(line))
            lines.append(line);
    }
    if (!AcceptableTypes.isEmpty()) {
        QList<QByteArray> types;
        for (const ContentType& type : AcceptableTypes)
            types.append(type.toString());
        const QByteArray line = "Accept: " + types.join(',');
        // AcceptableTypes is public and can be filled directly, so the finished line is tested as
        // a whole.
        if (isAcceptableValue(line))
            lines.append(line);
    }
    return lines.join(CRLF());
}

} // namespace HTTP
