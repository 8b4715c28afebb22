#include "ebook/metadata/XmlUtf8Scanner.h"

#include "core/TextUtilities.h"

#include <QByteArrayView>
#include <array>
#include <cstring>
#include <string_view>

namespace ZNTMetadataLib {

namespace {

using ZNTCoreLib::zntHexDigitValue;

// Spacing and attribute values up to this many bytes are shared spellings
// (names of any length); longer ones are made each time.
constexpr qsizetype kInternedLimit = 16;
// More attributes than this on one element is no service answer: the
// stream reader takes it (and the duplicate check here stays short).
constexpr qsizetype kMaxAttributes = 256;

// Bytes that character data holds as they stand: printable ASCII other
// than '<', '&' and ']' (which may end "]]>"), tab and line feed.
constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[c] = c != '<' && c != '&' && c != ']';
    plain['\t'] = plain['\n'] = true;
    return plain;
}();

// Bytes that an attribute value holds as they stand: printable ASCII other
// than '<', '&' and the quotes (white space becomes a blank).
constexpr std::array<bool, 256> kPlainValue = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[c] = c != '<' && c != '&' && c != '"' && c != '\'';
    return plain;
}();

bool isAsciiNameStart(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr std::array<bool, 256> kAsciiNameChar = [] {
    std::array<bool, 256> name{};
    for (int c = 'a'; c <= 'z'; ++c)
        name[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        name[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        name[c] = true;
    name['_'] = name['-'] = name['.'] = true;
    return name;
}();

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Short runs of blanks, tabs and line feeds: the layout between elements,
// which repeats all through a document.
bool isSpacing(const char* from, const char* to)
{
    if (to - from > kInternedLimit)
        return false;
    for (const char* p = from; p != to; ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t')
            return false;
    }
    return true;
}

bool bytesStartWith(const char* at, const char* end, std::string_view word)
{
    return end - at >= qsizetype(word.size()) && std::memcmp(at, word.data(), word.size()) == 0;
}

// The XML character whose UTF-8 form starts at p (a byte of 0x80 or more),
// moving p past it; 0 when the bytes are not well-formed UTF-8 (overlong,
// a surrogate, past U+10FFFF, cut short) or the character is one XML
// cannot hold (U+FFFE, U+FFFF).
char32_t utf8At(const char*& p, const char* end)
{
    const qsizetype left = end - p;
    const auto at = [p](int i) { return uchar(p[i]); };
    const auto follows = [&](int i) { return (at(i) & 0xC0) == 0x80; };
    const uchar lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !follows(1))
            return 0;
        const char32_t u = (char32_t(lead & 0x1F) << 6) | (at(1) & 0x3F);
        p += 2;
        return u;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !follows(1) || !follows(2) || (lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F))
            return 0;
        const char32_t u = (char32_t(lead & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        if (u == 0xFFFE || u == 0xFFFF)
            return 0;
        p += 3;
        return u;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !follows(1) || !follows(2) || !follows(3) || (lead == 0xF0 && at(1) < 0x90)
            || (lead == 0xF4 && at(1) > 0x8F))
            return 0;
        const char32_t u = (char32_t(lead & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6)
                           | (at(3) & 0x3F);
        p += 4;
        return u;
    }
    return 0;
}

// Whether a character reference may stand for u. U+FEFF is left to the
// stream reader, which treats it as a byte order mark.
bool isReferableChar(char32_t u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD && u != 0xFEFF)
           || (u >= 0x10000 && u <= 0x10FFFF);
}

// The character that the reference at p ("&amp;", "&#38;", "&#x26;")
// stands for, moving p past it; 0 for any other reference.
char32_t referenceAt(const char*& p, const char* end)
{
    static constexpr std::pair<std::string_view, char32_t> predefined[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
    };
    const char* q = p + 1;
    for (const auto& [word, u] : predefined) {
        if (bytesStartWith(q, end, word)) {
            p = q + word.size();
            return u;
        }
    }
    if (q == end || *q != '#')
        return 0;
    ++q;
    const bool hex = q < end && *q == 'x';
    if (hex)
        ++q;
    char32_t u = 0;
    const char* const digits = q;
    for (; q < end; ++q) {
        const int digit = hex ? zntHexDigitValue(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
        if (digit < 0)
            break;
        u = u * (hex ? 16 : 10) + char32_t(digit);
        if (u > 0x10FFFF)
            return 0;
    }
    if (q == digits || q == end || *q != ';' || !isReferableChar(u))
        return 0;
    p = q + 1;
    return u;
}

void putUtf16(char16_t*& w, char32_t u)
{
    if (u > 0xFFFF) {
        *w++ = QChar::highSurrogate(u);
        *w++ = QChar::lowSurrogate(u);
    } else {
        *w++ = char16_t(u);
    }
}

// Eight bytes at a time: names and spacing are short.
size_t hashOf(const char* at, qsizetype size)
{
    quint64 hash = quint64(size) * 0x9E3779B97F4A7C15ull;
    for (; size >= 8; at += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    // The last bytes, read as overlapping words where there are enough.
    quint64 tail = 0;
    if (size >= 4) {
        quint32 first;
        quint32 last;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + size - 4, 4);
        tail = (quint64(last) << 32) | first;
    } else {
        for (qsizetype i = 0; i < size; ++i)
            tail |= quint64(uchar(at[i])) << (8 * i);
    }
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return size_t(hash ^ (hash >> 29));
}

} // namespace

XmlUtf8Scanner::XmlUtf8Scanner(const QByteArray& bytes)
    : mAt(bytes.constData()), mEnd(bytes.constData() + bytes.size())
{
}

XmlNodeRef XmlUtf8Scanner::read()
{
    // Character data cannot come to more characters than there are bytes:
    // below that, the limit on the document's text needs no counting.
    if (mEnd - mAt > XmlNode::kMaxTextLength)
        return nullptr;
    if (bytesStartWith(mAt, mEnd, "\xEF\xBB\xBF"))
        mAt += 3;
    if (!p_declaration() || !p_misc() || mAt == mEnd || *mAt != '<' || !p_startTag())
        return nullptr;
    while (!mOpenNames.isEmpty()) {
        if (mAt == mEnd)
            return nullptr;
        bool read = false;
        if (*mAt != '<')
            read = p_text();
        else if (mEnd - mAt > 1 && mAt[1] == '/')
            read = p_endTag();
        else if (bytesStartWith(mAt, mEnd, "<!--"))
            read = p_comment();
        else if (bytesStartWith(mAt, mEnd, "<![CDATA["))
            read = p_cdata();
        else
            read = p_startTag(); // "<?" and "<!" of other kinds fail as names
        if (!read)
            return nullptr;
    }
    if (!p_misc() || mAt != mEnd)
        return nullptr;
    return mBuilder.finish();
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two
// optional; none at all is UTF-8 too.
bool XmlUtf8Scanner::p_declaration()
{
    const auto take = [this](std::string_view word) {
        if (!bytesStartWith(mAt, mEnd, word))
            return false;
        mAt += word.size();
        return true;
    };
    const auto equals = [&] {
        p_skipSpace();
        if (!take("="))
            return false;
        p_skipSpace();
        return true;
    };
    if (!take("<?xml"))
        return true;
    if (!p_skipSpace() || !take("version") || !equals() || !(take("\"1.0\"") || take("'1.0'")))
        return false;
    bool spaced = p_skipSpace();
    if (spaced && take("encoding")) {
        if (!equals() || mEnd - mAt < 7 || (*mAt != '"' && *mAt != '\'') || mAt[6] != *mAt
            || qstrnicmp(mAt + 1, "utf-8", 5) != 0)
            return false;
        mAt += 7;
        spaced = p_skipSpace();
    }
    if (spaced && take("standalone")) {
        if (!equals() || !(take("\"yes\"") || take("'yes'") || take("\"no\"") || take("'no'")))
            return false;
        p_skipSpace();
    }
    return take("?>");
}

// White space and comments, before and after the document element.
bool XmlUtf8Scanner::p_misc()
{
    for (;;) {
        p_skipSpace();
        if (!bytesStartWith(mAt, mEnd, "<!--"))
            return true;
        if (!p_comment())
            return false;
    }
}

bool XmlUtf8Scanner::p_startTag()
{
    if (mBuilder.depth() >= XmlNode::kMaxDepth)
        return false;
    const char* const nameAt = mAt + 1;
    const char* const nameEnd = p_nameEnd(nameAt);
    if (!nameEnd)
        return false;
    const QString name = p_interned(nameAt, nameEnd - nameAt);
    mAt = nameEnd;
    QVarLengthArray<XmlNode::Attribute, 8> attributes;
    for (;;) {
        const bool spaced = p_skipSpace();
        if (mAt == mEnd)
            return false;
        if (*mAt == '>' || *mAt == '/') {
            const bool empty = *mAt == '/';
            if (empty && (mEnd - mAt < 2 || mAt[1] != '>'))
                return false;
            mAt += empty ? 2 : 1;
            QList<XmlNode::Attribute> list;
            if (!attributes.isEmpty()) { // an empty list is no allocation
                list.reserve(attributes.size());
                for (XmlNode::Attribute& a : attributes)
                    list.append(std::move(a));
            }
            mBuilder.startElement(name, std::move(list));
            if (empty)
                mBuilder.endElement();
            else
                mOpenNames.append(OpenName{nameAt, nameEnd - nameAt});
            return true;
        }
        const char* const attributeEnd = spaced ? p_nameEnd(mAt) : nullptr;
        if (!attributeEnd || attributes.size() >= kMaxAttributes)
            return false;
        XmlNode::Attribute attribute;
        attribute.name = p_interned(mAt, attributeEnd - mAt);
        for (const XmlNode::Attribute& earlier : attributes) {
            if (earlier.name.constData() == attribute.name.constData()) // one shared spelling per name
                return false;
        }
        mAt = attributeEnd;
        p_skipSpace();
        if (mAt == mEnd || *mAt != '=')
            return false;
        ++mAt;
        p_skipSpace();
        if (mAt == mEnd || (*mAt != '"' && *mAt != '\''))
            return false;
        const char quote = *mAt;
        const char* const valueAt = mAt + 1;
        const char* p = valueAt;
        while (p < mEnd && kPlainValue[uchar(*p)])
            ++p;
        if (p == mEnd)
            return false;
        if (*p == quote) {
            attribute.value = p - valueAt <= kInternedLimit ? p_interned(valueAt, p - valueAt)
                                                            : QString::fromLatin1(valueAt, p - valueAt);
        } else {
            p = static_cast<const char*>(std::memchr(p, quote, mEnd - p));
            if (!p || !p_decode(valueAt, p, Run::AttributeValue, &attribute.value))
                return false;
        }
        mAt = p + 1;
        attributes.append(std::move(attribute));
    }
}

bool XmlUtf8Scanner::p_endTag()
{
    const OpenName open = mOpenNames.last();
    const char* const nameAt = mAt + 2;
    if (mEnd - nameAt < open.size || std::memcmp(nameAt, open.at, open.size) != 0)
        return false;
    mAt = nameAt + open.size;
    p_skipSpace(); // "</ab>" does not close <a>: 'b' is neither space nor '>'
    if (mAt == mEnd || *mAt != '>')
        return false;
    ++mAt;
    mOpenNames.removeLast();
    mBuilder.endElement();
    return true;
}

bool XmlUtf8Scanner::p_comment()
{
    // The first "--" ends a comment and must be followed by '>'.
    QString text;
    if (!p_enclosed(4, "--", ">", Run::Comment, &text))
        return false;
    mBuilder.comment(std::move(text));
    return true;
}

bool XmlUtf8Scanner::p_cdata()
{
    QString text;
    if (!p_enclosed(9, "]]>", "", Run::CData, &text))
        return false;
    mBuilder.characters(std::move(text), true);
    return true;
}

// The text of what opens at mAt with opening bytes and ends at the first
// closing, which then must be followed by after; mAt goes past it all.
bool XmlUtf8Scanner::p_enclosed(qsizetype opening, QByteArrayView closing, QByteArrayView after, Run run, QString* text)
{
    const char* const from = mAt + opening;
    const qsizetype length = QByteArrayView(from, mEnd - from).indexOf(closing);
    if (length < 0)
        return false;
    const char* const to = from + length;
    const QByteArrayView rest(to + closing.size(), mEnd - to - closing.size());
    if (!rest.startsWith(after) || !p_decode(from, to, run, text))
        return false;
    mAt = rest.data() + after.size();
    return true;
}

// Character data up to the next '<'.
bool XmlUtf8Scanner::p_text()
{
    const char* const from = mAt;
    const char* p = from;
    while (p < mEnd && kPlainText[uchar(*p)])
        ++p;
    if (p == mEnd)
        return false;
    QString text;
    if (*p == '<') {
        text = isSpacing(from, p) ? p_interned(from, p - from) : QString::fromLatin1(from, p - from);
    } else {
        p = static_cast<const char*>(std::memchr(p, '<', mEnd - p));
        if (!p || !p_decode(from, p, Run::Text, &text))
            return false;
    }
    mAt = p;
    mBuilder.characters(std::move(text), false);
    return true;
}

// The end of the name at at: ASCII letters, digits, '_', '-' and '.', with
// at most one ':' inside, each part starting with a letter or '_'; nullptr
// for anything else, and for a name that goes on in other letters.
const char* XmlUtf8Scanner::p_nameEnd(const char* at) const
{
    bool colon = false;
    const char* p = at;
    for (;;) {
        if (p == mEnd || !isAsciiNameStart(uchar(*p)))
            return nullptr;
        ++p;
        while (p < mEnd && kAsciiNameChar[uchar(*p)])
            ++p;
        if (p == mEnd || *p != ':' || colon)
            break;
        colon = true;
        ++p;
    }
    if (p < mEnd && (uchar(*p) >= 0x80 || *p == ':'))
        return nullptr;
    return p;
}

bool XmlUtf8Scanner::p_skipSpace()
{
    const char* const from = mAt;
    while (mAt < mEnd && isXmlSpace(*mAt))
        ++mAt;
    return mAt != from;
}

// The characters of from..to as the run holds them: UTF-8 checked and
// decoded; references expanded in text and values; line ends ("\r\n",
// "\r") one line feed, and in values every white space character a blank.
// False for anything not well formed, and for what is left to the reader.
bool XmlUtf8Scanner::p_decode(const char* from, const char* to, Run run, QString* out) const
{
    const bool references = run == Run::Text || run == Run::AttributeValue;
    const bool value = run == Run::AttributeValue;
    QString text(to - from, Qt::Uninitialized); // never more characters than bytes
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* w = begin;
    // What stands as it is in every run, a stretch at a time; the rest
    // (which includes '&', ']', '<' and white space in values) one by one.
    const std::array<bool, 256>& plain = value ? kPlainValue : kPlainText;
    const char* p = from;
    while (p < to) {
        while (p < to && plain[uchar(*p)])
            *w++ = char16_t(uchar(*p++));
        if (p == to)
            break;
        const uchar c = uchar(*p);
        if (c >= 0x80) {
            const char32_t u = utf8At(p, to);
            if (!u)
                return false;
            putUtf16(w, u);
        } else if (c == '&' && references) {
            const char32_t u = referenceAt(p, to);
            if (!u)
                return false;
            putUtf16(w, u);
        } else if (c == '\r') {
            *w++ = value ? u' ' : u'\n';
            ++p;
            if (p < to && *p == '\n')
                ++p;
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n')
                return false;
            *w++ = value ? u' ' : char16_t(c);
            ++p;
        } else {
            if (c == '<' && value)
                return false;
            if (c == ']' && run == Run::Text && to - p >= 3 && p[1] == ']' && p[2] == '>')
                return false;
            *w++ = char16_t(c);
            ++p;
        }
    }
    text.truncate(w - begin);
    *out = std::move(text);
    return true;
}

// The shared spelling of ASCII bytes.
QString XmlUtf8Scanner::p_interned(const char* at, qsizetype size)
{
    if (mInterned.empty())
        mInterned.resize(128);
    const size_t hash = hashOf(at, size);
    const size_t mask = mInterned.size() - 1;
    size_t i = hash & mask;
    for (; mInterned[i].at; i = (i + 1) & mask) {
        const Interned& slot = mInterned[i];
        if (slot.hash == hash && slot.size == size && std::memcmp(slot.at, at, size) == 0)
            return slot.text;
    }
    const QString text = QString::fromLatin1(at, size);
    mInterned[i] = Interned{at, size, hash, text};
    if (++mInternedCount * 2 > qsizetype(mInterned.size())) {
        std::vector<Interned> grown(mInterned.size() * 2);
        const size_t grownMask = grown.size() - 1;
        for (Interned& entry : mInterned) {
            if (!entry.at)
                continue;
            size_t j = entry.hash & grownMask;
            while (grown[j].at)
                j = (j + 1) & grownMask;
            grown[j] = std::move(entry);
        }
        mInterned.swap(grown);
    }
    return text;
}

} // namespace ZNTMetadataLib
