#include "core/JsonScanner.h"

#include "core/JsonTreeBuilder.h"
#include "core/TextUtilities.h"

#include <QVarLengthArray>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isJsonDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The four hex digits at p as a number; -1 when they are not.
int jsonHexUnit(const char* p)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = ZNTCoreLib::zntHexDigitValue(p[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Where a plain run of a string's bytes stops: the first quote, backslash,
// control character or byte of a longer UTF-8 sequence at or after p, or
// end. Sixteen bytes at a time: as signed bytes, both control characters
// and bytes from 0x80 up are below a space.
const char* plainRunEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(' ');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p) {
        const uchar c = uchar(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            return p;
    }
    return end;
}

// The code point of the UTF-8 sequence starting at p (a byte of 0x80 or
// more), p moved past it; -1 when the sequence is not well-formed (RFC 3629:
// no overlong form, no surrogate, nothing past U+10FFFF).
qint32 utf8CodePoint(const char*& p, const char* end)
{
    const uchar lead = uchar(*p);
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    qint32 point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    if (end - p < length)
        return -1;
    for (int k = 1; k < length; ++k) {
        const uchar next = uchar(p[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return -1;
        point = (point << 6) | (next & 0x3F);
    }
    p += length;
    return point;
}

class ScanOfText {
public:
    ScanOfText(QByteArrayView bytes, JsonTreeBuilder& builder)
        : p(bytes.data()), mEnd(bytes.data() + bytes.size()), mBuilder(builder)
    {
    }

    bool run();

private:
    void skipSpace()
    {
        while (p < mEnd && isJsonSpace(*p))
            ++p;
    }
    bool word(const char* text, qsizetype length)
    {
        if (mEnd - p < length || std::memcmp(p, text, size_t(length)) != 0)
            return false;
        p += length;
        return true;
    }
    bool member();
    bool scalar();
    bool number();
    bool decode(const char* from);

    const char* p;
    const char* const mEnd;
    JsonTreeBuilder& mBuilder;
    QVarLengthArray<char16_t, 256> mUnits; // a string that needed decoding
};

bool ScanOfText::run()
{
    skipSpace();
    for (;;) {
        // A value starts at p.
        if (p == mEnd)
            return false;
        const char c = *p;
        if (c == '{' || c == '[') {
            ++p;
            const bool object = c == '{';
            if (!(object ? mBuilder.startObject() : mBuilder.startArray()))
                return false;
            skipSpace();
            if (p == mEnd || *p != (object ? '}' : ']')) {
                if (object && !member())
                    return false;
                continue; // its first value
            }
            ++p;
            if (object)
                mBuilder.endObject();
            else
                mBuilder.endArray();
        } else if (!scalar()) {
            return false;
        }
        // After a value: close what ends here, then on to the next value.
        for (;;) {
            skipSpace();
            if (mBuilder.depth() == 0)
                return p == mEnd;
            if (p == mEnd)
                return false;
            const char next = *p++;
            const bool object = mBuilder.inObject();
            if (next == ',') {
                skipSpace();
                if (object && !member())
                    return false;
                break;
            }
            if (next != (object ? '}' : ']'))
                return false;
            if (object)
                mBuilder.endObject();
            else
                mBuilder.endArray();
        }
    }
}

// A member's name and its colon, up to its value.
bool ScanOfText::member()
{
    if (p == mEnd || *p != '"')
        return false;
    const char* start = ++p;
    const char* stop = plainRunEnd(start, mEnd);
    if (stop < mEnd && *stop == '"') {
        mBuilder.key(QByteArrayView(start, stop - start));
        p = stop + 1;
    } else {
        if (!decode(start))
            return false;
        mBuilder.key(QStringView(mUnits.data(), mUnits.size()).toUtf8());
    }
    skipSpace();
    if (p == mEnd || *p != ':')
        return false;
    ++p;
    skipSpace();
    return true;
}

bool ScanOfText::scalar()
{
    switch (*p) {
    case '"': {
        const char* start = ++p;
        const char* stop = plainRunEnd(start, mEnd);
        if (stop < mEnd && *stop == '"') {
            mBuilder.asciiText(start, stop - start);
            p = stop + 1;
            return true;
        }
        if (!decode(start))
            return false;
        mBuilder.text(QStringView(mUnits.data(), mUnits.size()));
        return true;
    }
    case 't':
        if (!word("true", 4))
            return false;
        mBuilder.boolean(true);
        return true;
    case 'f':
        if (!word("false", 5))
            return false;
        mBuilder.boolean(false);
        return true;
    case 'n':
        if (!word("null", 4))
            return false;
        mBuilder.null();
        return true;
    default:
        return number();
    }
}

// The string from its first byte to its closing quote, decoded into
// mUnits; p ends past the quote. False at anything JSON does not allow in
// a string: a control character, an unknown escape, a surrogate escape
// without its other half, UTF-8 that is not well-formed.
bool ScanOfText::decode(const char* from)
{
    mUnits.clear();
    const char* at = from;
    for (;;) {
        const char* stop = plainRunEnd(at, mEnd);
        const qsizetype plain = stop - at;
        const qsizetype had = mUnits.size();
        mUnits.resize(had + plain);
        for (qsizetype i = 0; i < plain; ++i)
            mUnits[had + i] = char16_t(uchar(at[i]));
        at = stop;
        if (at == mEnd)
            return false;
        const uchar c = uchar(*at);
        if (c == '"') {
            p = at + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            const qint32 point = utf8CodePoint(at, mEnd);
            if (point < 0)
                return false;
            if (point > 0xFFFF) {
                mUnits.append(QChar::highSurrogate(char32_t(point)));
                mUnits.append(QChar::lowSurrogate(char32_t(point)));
            } else {
                mUnits.append(char16_t(point));
            }
            continue;
        }
        // A backslash.
        if (mEnd - at < 2)
            return false;
        const char escaped = at[1];
        at += 2;
        switch (escaped) {
        case '"': mUnits.append(u'"'); continue;
        case '\\': mUnits.append(u'\\'); continue;
        case '/': mUnits.append(u'/'); continue;
        case 'b': mUnits.append(u'\b'); continue;
        case 'f': mUnits.append(u'\f'); continue;
        case 'n': mUnits.append(u'\n'); continue;
        case 'r': mUnits.append(u'\r'); continue;
        case 't': mUnits.append(u'\t'); continue;
        case 'u': break;
        default: return false;
        }
        if (mEnd - at < 4)
            return false;
        const int unit = jsonHexUnit(at);
        at += 4;
        if (unit < 0 || QChar::isLowSurrogate(char32_t(unit)))
            return false;
        mUnits.append(char16_t(unit));
        if (!QChar::isHighSurrogate(char32_t(unit)))
            continue;
        if (mEnd - at < 6 || at[0] != '\\' || at[1] != 'u')
            return false;
        const int low = jsonHexUnit(at + 2);
        if (low < 0 || !QChar::isLowSurrogate(char32_t(low)))
            return false;
        mUnits.append(char16_t(low));
        at += 6;
    }
}

// A number: its form checked here, its value made by the builder. Forms
// the full parser refuses whatever their value (an exponent past 308, an
// integer part of hundreds of digits) are left to it, so that it refuses
// them as it always has.
bool ScanOfText::number()
{
    const char* start = p;
    if (*p == '-')
        ++p;
    if (p == mEnd || !isJsonDigit(*p))
        return false;
    const char* digits = p;
    if (*p == '0')
        ++p;
    else
        while (p < mEnd && isJsonDigit(*p))
            ++p;
    if (p - digits > JsonScanner::kMaxIntegerDigits)
        return false;
    if (p < mEnd && *p == '.') {
        ++p;
        if (p == mEnd || !isJsonDigit(*p))
            return false;
        while (p < mEnd && isJsonDigit(*p))
            ++p;
    }
    if (p < mEnd && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < mEnd && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        const char* exponentDigits = p;
        int exponent = 0;
        while (p < mEnd && isJsonDigit(*p) && p - exponentDigits < 4)
            exponent = exponent * 10 + (*p++ - '0');
        if (p == exponentDigits || (p < mEnd && isJsonDigit(*p)))
            return false; // none, or more than the bound below is sure of
        if (!negative && exponent > JsonScanner::kMaxExponent)
            return false;
    }
    return mBuilder.number(start, p - start);
}

} // namespace

bool JsonScanner::read(QByteArrayView bytes, JsonTreeBuilder& builder)
{
    return ScanOfText(bytes, builder).run();
}
