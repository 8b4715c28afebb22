#pragma once
// HTTP::Cookie: one cookie, a name and a value with the attributes of a
// "Set-Cookie" line. A plain value (copies are independent, the extra
// attributes included), used by one thread at a time. Parsing never fails:
// text it cannot use gives empty or default fields.

#include "core/Dictionary.h"

#include <QByteArray>
#include <QDateTime>

namespace HTTP {

class Cookie {
public:
    Cookie() = default;
    Cookie(const QByteArray& name, const QByteArray& value); // no attributes
    Cookie(const Cookie& other);
    Cookie& operator=(const Cookie& other);
    Cookie(Cookie&&) noexcept = default;
    Cookie& operator=(Cookie&&) noexcept = default;

    // Reads a cookie string (the value of a "Set-Cookie" line): the first
    // ";"-piece is name=value (neither trimmed; an empty cookie when it holds
    // no "="), the later pieces are attributes, matched without regard to
    // case: Domain, Path, Expires (an HTTP date; none when unreadable), Port,
    // Secure, httpOnly; any other goes to extraParams().
    static Cookie fromString(const QByteArray& text);

    QByteArray name() const { return mName; }
    QByteArray value() const { return mValue; }
    void setName(const QByteArray& name) { mName = name; }
    void setValue(const QByteArray& value) { mValue = value; }

    QByteArray Domain;
    QByteArray Path;
    QDateTime Expires;        // invalid for none
    qint64 Port = -1;         // 0 or less: no port
    bool Secure = false;
    bool httpOnly = false;

    // The other attributes, name to value (never null: made on first read).
    Dictionary extraParams() const;
    void setExtraParams(const Dictionary& params);

    // The value of a "Set-Cookie" line: name=value, then "; expires=" (only
    // when Expires lies after now), "; path=", "; port=" (when above 0) and
    // "; secure". Domain, httpOnly and the extra attributes are not written.
    QByteArray toString() const;
    QByteArray toString(const QDateTime& now) const;

    // Whether Domain, Path (both without regard to case), Port and Secure are
    // equal.
    bool originCompare(const Cookie& other) const;

private:
    QByteArray mName;
    QByteArray mValue;
    mutable Dictionary mExtraParams; // null until first read or set
};

} // namespace HTTP
