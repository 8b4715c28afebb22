#pragma once
// HTTP::Headers: the header block of one message. Keeps three things apart:
// the plain header lines (name and value, in the order added), the cookies
// ("Set-Cookie" and "Cookie" lines) and the content types of "Accept" lines.
// A plain value, used by one thread at a time.
//
// No header injection: a name that is not an HTTP token, or a name or value
// holding CR, LF or NUL, is refused when read from text and when added, and
// source() never writes a line that holds one.
//
// Fails only when a cookie is read at an index outside the list
// (ZNTException); nothing else throws.

#include "http/ContentType.h"
#include "http/Cookie.h"

#include <QByteArray>
#include <QList>
#include <utility>

namespace HTTP {

class Headers {
public:
    Headers() = default;
    // Reads a header section: lines end at CR LF; each line is name ":"
    // value (a blank after the colon is not required); names and values are
    // trimmed of blanks and tabs. Lines without ":" and refused lines
    // (folded lines among them) are dropped.
    explicit Headers(const QByteArray& text);

    // Every "Accept" entry read or added, in order.
    QList<ContentType> AcceptableTypes;

    // The plain header lines. Names compare without regard to case.
    bool appendHeader(const QByteArray& name, const QByteArray& value); // false when refused
    bool setHeader(const QByteArray& name, const QByteArray& value);    // replaces every line of that name
    void deleteHeader(QByteArrayView name);                              // removes every line of that name
    qsizetype count() const { return mEntries.size(); }                 // plain lines only
    QByteArray name(qsizetype index) const;                             // empty outside the list
    QByteArray value(qsizetype index) const;
    QByteArray value(QByteArrayView name) const;                         // the first of that name; empty when none
    bool hasHeader(QByteArrayView name) const;

    // Removes the plain lines, the cookies and the accepted types.
    void deleteAllHeaders();

    // The cookies, in the order read or added.
    qsizetype cookieCount() const { return mCookies.size(); }
    const Cookie& cookie(qsizetype index) const;            // throws outside 0..cookieCount()-1
    void setCookie(qsizetype index, const Cookie& cookie);  // replaces, or appends outside the list (-1)
    void removeCookie(qsizetype index);                     // nothing outside the list

    // The plain lines as "name: value" joined by CR LF, no line end after
    // the last.
    QByteArray source() const;
    // The whole block: the plain lines, then one line per cookie
    // ("Set-Cookie: " and its text for a response, "Cookie: name=value" for a
    // request), then one "Accept" line; no line end after the last.
    QByteArray source(bool setCookieForm) const;

    // Whether this block and `other` are copies of one block, neither changed
    // since the copy: their lines, cookies and accepted types are the very
    // same data. False says nothing of the contents.
    bool sharesWith(const Headers& other) const
    {
        return mEntries.constData() == other.mEntries.constData() && mCookies.constData() == other.mCookies.constData()
            && AcceptableTypes.constData() == other.AcceptableTypes.constData();
    }

    static bool isAcceptableName(QByteArrayView name);
    static bool isAcceptableValue(QByteArrayView value);

private:
    void p_readLine(QByteArrayView line);

    QList<std::pair<QByteArray, QByteArray>> mEntries;
    QList<Cookie> mCookies;
};

} // namespace HTTP
