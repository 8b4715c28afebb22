/*
 * Reads a cookie from the text of a "Set-Cookie" line, writes one back, and compares where two
 * cookies belong. fromString fills the named fields and puts unknown attributes into a dictionary
 * that extraParams makes on first use. toString writes only part of what was read, so reading and
 * writing again does not give the same text.
 */
#include "http/Cookie.h"

#include "http/HTTP.h"
#include "http/TextScan.h"

namespace HTTP {

Cookie::Cookie(const QByteArray& name, const QByteArray& value)
    : mName(name), mValue(value)
{
}

// Written by hand so that the extra attributes are cloned and a change to one cookie's does not
// show in the other. A field added to the class must be added to this list too, or copies silently
// get its default.
Cookie::Cookie(const Cookie& other)
    : Domain(other.Domain), Path(other.Path), Expires(other.Expires), Port(other.Port),
      Secure(other.Secure), httpOnly(other.httpOnly), mName(other.mName), mValue(other.mValue),
      mExtraParams(other.mExtraParams.isNull() ? Dictionary() : other.mExtraParams.clone())
{
}

Cookie& Cookie::operator=(const Cookie& other)
{
    if (this != &other) {
        // The copy is finished before this object changes. Moving from it then picks the defaulted
        // move assignment, not this operator, so there is no recursion.
        Cookie copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Cookie Cookie::fromString(const QByteArray& text)
{
    Cookie cookie;
    const QList<QByteArray> pieces = text.split(';');
    const qsizetype equals = pieces[0].indexOf('=');
    // The split is at the first "=", so "id=a=b" has the name "id" and the value "a=b".
    if (text.isEmpty() || equals < 0)
        return cookie; // the attributes of a cookie without a name are not read
    cookie.mName = pieces[0].left(equals);
    cookie.mValue = pieces[0].mid(equals + 1);

    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray name = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        // A repeated attribute replaces the earlier one. Secure and httpOnly are set by their name
        // alone, whatever value follows.
        if (TextScan::equalsIgnoringCase(name, "Domain"))
            cookie.Domain = value;
        else if (TextScan::equalsIgnoringCase(name, "Path"))
            cookie.Path = value;
        else if (TextScan::equalsIgnoringCase(name, "Expires"))
            cookie.Expires = dateString(QByteArrayView(value));
        else if (TextScan::equalsIgnoringCase(name, "Port"))
            cookie.Port = TextScan::leadingInteger(value);
        else if (TextScan::equalsIgnoringCase(name, "Secure"))
            cookie.Secure = true;
        else if (TextScan::equalsIgnoringCase(name, "httpOnly"))
            cookie.httpOnly = true;
        else
            cookie.extraParams().setValue(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return cookie;
}

// fromString stores attributes through the returned dictionary, so it must stay the one this
// cookie holds, not a clone. Being const does not make the first call a pure read: it fills the
// member.
Dictionary Cookie::extraParams() const
{
    if (mExtraParams.isNull())
        mExtraParams = Dictionary::create();
    return mExtraParams;
}

void Cookie::setExtraParams(const Dictionary& params)
{
    mExtraParams = params;
}

QByteArray Cookie::toString() const
{
    return toString(QDateTime::currentDateTimeUtc());
}

QByteArray Cookie::toString(const QDateTime& now) const
{
    QByteArray out = mName + '=' + mValue;
    // An expiry equal to now is left out as well.
    if (Expires.isValid() && Expires > now)
        out += "; expires=" + dateString(Expires);
    if (!Path.isEmpty())
        out += "; path=" + Path;
    if (Port > 0)
        out += "; port=" + QByteArray::number(Port);
    if (Secure)
        out += "; secure";
    return out;
}

// Name, value and expiry play no part, so two different cookies of one origin compare equal.
bool Cookie::originCompare(const Cookie& other) const
{
    return TextScan::equalsIgnoringCase(Domain, other.Domain) && TextScan::equalsIgnoringCase(Path, other.Path)
        && Port == other.Port && Secure == other.Secure;
}

} // namespace HTTP
