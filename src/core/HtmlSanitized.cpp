// htmlSanitized: one pass over the fragment, a tag at a time, keeping a
// stack of the elements it let through so that every one is closed.
#include "core/HtmlEntities.h"
#include "core/HtmlEscape.h"
#include "core/WebAddress.h"

#include <QList>
#include <initializer_list>
#include <optional>

namespace {
namespace sanitizing {

constexpr int kMaxOpen = 100;

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The white space that separates the parts of a tag.
bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* one : names)
        if (name == QLatin1String(one))
            return true;
    return false;
}

bool isKept(const QString& name)
{
    return isOneOf(name, {"a",  "b",  "big", "blockquote", "br",    "cite",   "code", "dd",   "del",   "div",
                          "dl", "dt", "em",  "h1",         "h2",    "h3",     "h4",   "h5",   "h6",    "hr",
                          "i",  "ins", "kbd", "li",        "mark",  "ol",     "p",    "pre",  "q",     "s",
                          "small", "span", "strike", "strong", "sub", "sup", "tt",   "u",    "ul",    "var"});
}

bool isVoid(const QString& name)
{
    return name == QLatin1String("br") || name == QLatin1String("hr");
}

// Elements a browser reads as raw text up to their own end tag.
bool isRawText(const QString& name)
{
    return isOneOf(name, {"script", "style", "iframe", "textarea", "title", "noscript", "noembed", "noframes", "xmp",
                          "plaintext"});
}

// Elements that go with everything inside them.
bool dropsContent(const QString& name)
{
    return isRawText(name)
        || isOneOf(name, {"object", "applet", "svg", "math", "form", "template", "select", "head", "canvas",
                          "audio", "video"});
}

// Elements that close an open paragraph, as a browser does.
bool closesParagraph(const QString& name)
{
    return isOneOf(name, {"blockquote", "dd", "div", "dl", "dt", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "ol",
                          "p", "pre", "ul"});
}

// The length of the entity reference at `at` ("&amp;", "&#233;", "&#xE9;"),
// 0 when the "&" starts none.
qsizetype entityLength(const QString& text, qsizetype at)
{
    qsizetype i = at + 1;
    const qsizetype n = text.size();
    if (i < n && text.at(i) == u'#') {
        ++i;
        const bool hex = i < n && (text.at(i) == u'x' || text.at(i) == u'X');
        if (hex)
            ++i;
        const qsizetype first = i;
        while (i < n && i - first < 8 && (hex ? isHexDigit(text.at(i)) : isAsciiDigit(text.at(i))))
            ++i;
        return i > first && i < n && text.at(i) == u';' ? i + 1 - at : 0;
    }
    const qsizetype first = i;
    while (i < n && i - first < 32 && (isAsciiLetter(text.at(i)) || (i > first && isAsciiDigit(text.at(i)))))
        ++i;
    return i > first && i < n && text.at(i) == u';' ? i + 1 - at : 0;
}

// An attribute value with its character references decoded, as a browser
// hands it to the URL parser: only a reference closed by its ";" counts.
QString decodedAttribute(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype length = value.at(i) == u'&' ? entityLength(value, i) : 0;
        if (length == 0) {
            out += value.at(i++);
            continue;
        }
        out += ZNTCoreLib::htmlEntitiesDecoded(value.mid(i, length));
        i += length;
    }
    return out;
}

// The address of an href when it is an http, https or mailto one; empty
// otherwise (a relative address too: it would point into our own site).
QString safeHref(const QString& value)
{
    return linkableWebAddress(decodedAttribute(value));
}

struct Tag {
    QString name;                          // lower case
    bool end = false;
    bool selfClosing = false;
    QString href;                          // the raw value of an href attribute, when there is one
    bool hasHref = false;
};

class Sanitizer {
public:
    explicit Sanitizer(const QString& html) : mIn(html) {}

    QString run()
    {
        mOut.reserve(mIn.size());
        const qsizetype n = mIn.size();
        while (mAt < n) {
            const QChar c = mIn.at(mAt);
            if (c == u'<') {
                p_markup();
                continue;
            }
            if (mDropDepth == 0) {
                if (c == u'&') {
                    const qsizetype length = entityLength(mIn, mAt);
                    if (length > 0) {
                        mOut += QStringView(mIn).mid(mAt, length);
                        mAt += length;
                        continue;
                    }
                    mOut += QLatin1String("&amp;");
                } else if (c == u'>') {
                    mOut += QLatin1String("&gt;");
                } else if (c != QChar(0)) {
                    mOut += c;
                }
            }
            ++mAt;
        }
        while (!mOpen.isEmpty())
            p_pop();
        return mOut;
    }

private:
    struct Open {
        QString name;
        bool shown = true;                 // false: an "a" without a safe address, left out
    };

    bool p_startsWith(QLatin1String what) const
    {
        return QStringView(mIn).mid(mAt).startsWith(what, Qt::CaseInsensitive);
    }

    // Moves past the next `what` (or to the end when there is none).
    void p_skipPast(QLatin1String what, qsizetype from)
    {
        const qsizetype found = mIn.indexOf(what, from, Qt::CaseInsensitive);
        mAt = found < 0 ? mIn.size() : found + what.size();
    }

    // At a "<": a comment, a declaration, a tag, or a plain "<" of the text.
    void p_markup()
    {
        const qsizetype n = mIn.size();
        if (p_startsWith(QLatin1String("<!--"))) {
            p_skipPast(QLatin1String("-->"), mAt + 2);
            return;
        }
        if (p_startsWith(QLatin1String("<!")) || p_startsWith(QLatin1String("<?"))) {
            p_skipPast(QLatin1String(">"), mAt + 2);
            return;
        }
        const bool end = mAt + 1 < n && mIn.at(mAt + 1) == u'/';
        const qsizetype nameAt = mAt + (end ? 2 : 1);
        if (nameAt >= n || !isAsciiLetter(mIn.at(nameAt))) {
            if (mDropDepth == 0)
                mOut += QLatin1String("&lt;");
            ++mAt;
            return;
        }
        const std::optional<Tag> tag = p_readTag(nameAt, end);
        if (!tag) {
            mAt = n;                       // broken off by the end of the text
            return;
        }
        p_handle(*tag);
    }

    // The tag whose name starts at `at`; mAt moves past its ">". None when
    // the text ends inside it.
    std::optional<Tag> p_readTag(qsizetype at, bool end)
    {
        const qsizetype n = mIn.size();
        Tag tag;
        tag.end = end;
        qsizetype i = at;
        while (i < n && !isTagSpace(mIn.at(i)) && mIn.at(i) != u'/' && mIn.at(i) != u'>')
            ++i;
        tag.name = mIn.mid(at, i - at).toLower();
        while (true) {
            while (i < n && (isTagSpace(mIn.at(i)) || mIn.at(i) == u'/')) {
                tag.selfClosing = mIn.at(i) == u'/';
                ++i;
            }
            if (i >= n)
                return std::nullopt;
            if (mIn.at(i) == u'>') {
                mAt = i + 1;
                return tag;
            }
            tag.selfClosing = false;
            const qsizetype nameStart = i;
            ++i; // a name may start with "=" (a browser reads it so)
            while (i < n && !isTagSpace(mIn.at(i)) && mIn.at(i) != u'/' && mIn.at(i) != u'>' && mIn.at(i) != u'=')
                ++i;
            const QString name = mIn.mid(nameStart, i - nameStart).toLower();
            while (i < n && isTagSpace(mIn.at(i)))
                ++i;
            QString value;
            if (i < n && mIn.at(i) == u'=') {
                ++i;
                while (i < n && isTagSpace(mIn.at(i)))
                    ++i;
                if (i >= n)
                    return std::nullopt;
                const QChar quote = mIn.at(i);
                if (quote == u'"' || quote == u'\'') {
                    const qsizetype close = mIn.indexOf(quote, i + 1);
                    if (close < 0)
                        return std::nullopt;
                    value = mIn.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype first = i;
                    while (i < n && !isTagSpace(mIn.at(i)) && mIn.at(i) != u'>')
                        ++i;
                    value = mIn.mid(first, i - first);
                }
            }
            // The first of repeated attributes counts, as in a browser.
            if (name == QLatin1String("href") && !tag.hasHref) {
                tag.hasHref = true;
                tag.href = value;
            }
        }
    }

    void p_handle(const Tag& tag)
    {
        if (mDropDepth > 0) {
            // Inside an element that goes whole: only its own nesting counts.
            if (tag.name == mDropName) {
                if (tag.end)
                    --mDropDepth;
                else if (!tag.selfClosing)
                    ++mDropDepth;
            }
            return;
        }
        if (tag.end) {
            if (isKept(tag.name) && !isVoid(tag.name))
                p_closeTo(tag.name);
            return;
        }
        if (isRawText(tag.name)) {
            // Its text is not markup: it ends at the first end tag of its name.
            const QString closing = QStringLiteral("</") + tag.name;
            for (qsizetype at = mIn.indexOf(closing, mAt, Qt::CaseInsensitive); ;
                 at = mIn.indexOf(closing, at + 1, Qt::CaseInsensitive)) {
                if (at < 0) {
                    mAt = mIn.size();
                    return;
                }
                const qsizetype after = at + closing.size();
                if (after >= mIn.size() || isTagSpace(mIn.at(after)) || mIn.at(after) == u'/' || mIn.at(after) == u'>') {
                    p_skipPast(QLatin1String(">"), after);
                    return;
                }
            }
        }
        if (dropsContent(tag.name)) {
            if (!tag.selfClosing) {
                mDropName = tag.name;
                mDropDepth = 1;
            }
            return;
        }
        if (!isKept(tag.name))
            return;
        p_open(tag);
    }

    void p_open(const Tag& tag)
    {
        const QString& name = tag.name;
        if (closesParagraph(name))
            p_closeNearest(QStringLiteral("p"), {});
        if (name == QLatin1String("li"))
            p_closeNearest(QStringLiteral("li"), {"ul", "ol"});
        if (name == QLatin1String("dt") || name == QLatin1String("dd")) {
            p_closeNearest(QStringLiteral("dt"), {"dl"});
            p_closeNearest(QStringLiteral("dd"), {"dl"});
        }
        if (name == QLatin1String("a"))
            p_closeNearest(QStringLiteral("a"), {});   // links do not nest
        if (isVoid(name)) {
            mOut += QLatin1Char('<') + name + QLatin1String("/>");
            return;
        }
        if (mOpen.size() >= kMaxOpen)
            return;
        Open open{name, true};
        if (name == QLatin1String("a")) {
            const QString address = tag.hasHref ? safeHref(tag.href) : QString();
            open.shown = !address.isEmpty();
            if (open.shown)
                mOut += QLatin1String("<a href=\"") + htmlEscaped(address) + QLatin1String("\">");
        } else {
            mOut += QLatin1Char('<') + name + QLatin1Char('>');
        }
        mOpen.append(open);
    }

    // Closes the nearest open element of that name and everything above it,
    // unless one of `boundaries` comes first.
    void p_closeNearest(const QString& name, std::initializer_list<const char*> boundaries)
    {
        for (qsizetype i = mOpen.size() - 1; i >= 0; --i) {
            if (mOpen.at(i).name == name) {
                while (mOpen.size() > i)
                    p_pop();
                return;
            }
            if (isOneOf(mOpen.at(i).name, boundaries))
                return;
        }
    }

    void p_closeTo(const QString& name)
    {
        p_closeNearest(name, {});
    }

    void p_pop()
    {
        const Open open = mOpen.takeLast();
        if (open.shown)
            mOut += QLatin1String("</") + open.name + QLatin1Char('>');
    }

    const QString& mIn;
    qsizetype mAt = 0;
    QString mOut;
    QList<Open> mOpen;
    QString mDropName;                     // the element going whole, while mDropDepth > 0
    int mDropDepth = 0;
};

} // namespace sanitizing
} // namespace

QString htmlSanitized(const QString& html)
{
    return sanitizing::Sanitizer(html).run();
}
