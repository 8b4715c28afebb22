/*
 * Compares, searches, trims and reads numbers in raw bytes, with two small helpers for lower case
 * and digits beneath most of it. The searches narrow down to equalsIgnoringCase, and the
 * replacement builds on the search. The number readers stop at the first byte that does not fit
 * and ignore what follows. No state is kept between calls; the only shared data is a constant
 * table of token bytes.
 */
#include "http/TextScan.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace HTTP::TextScan {

namespace {

// Only A to Z change; bytes above 127 pass through, so UTF-8 sequences are compared exactly.
char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowered(a[i]) != lowered(b[i]))
            return false;
    }
    return true;
}

bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.first(prefix.size()), prefix);
}

// A negative `from` counts as 0. An empty needle is found at `from` itself, as long as that is not
// past the end.
qsizetype indexOfIgnoringCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    if (from < 0)
        from = 0;
    if (needle.isEmpty())
        return from <= text.size() ? from : -1;
    for (qsizetype i = from; i + needle.size() <= text.size(); ++i) {
        // Comparing the first byte beforehand spares most positions the slice and the full
        // comparison.
        if (lowered(text[i]) == lowered(needle[0]) && equalsIgnoringCase(text.sliced(i, needle.size()), needle))
            return i;
    }
    return -1;
}

QByteArray replaceFirstIgnoringCase(const QByteArray& text, QByteArrayView needle, QByteArrayView replacement)
{
    if (needle.isEmpty())
        return text;
    const qsizetype at = indexOfIgnoringCase(text, needle);
    if (at < 0)
        return text;
    QByteArray out = text.left(at);
    out.append(replacement);
    out.append(QByteArrayView(text).sliced(at + needle.size()));
    return out;
}

// Reads "-12.7" as -12 and "abc" as 0, so a caller that must tell 0 from no number has to check
// with isDigits first.
qint64 leadingInteger(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    qint64 value = 0;
    const qint64 limit = std::numeric_limits<qint64>::max();
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. After 922337203685477580 a 7
        // still fits and gives the maximum, while an 8 saturates; the remaining digits are then
        // skipped. Negating the maximum is also in range.
        if (value > (limit - digit) / 10) {
            value = limit;
            while (i < text.size() && isDigit(text[i]))
                ++i;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Measures the number by hand first: the sign is skipped because from_chars takes no "+", and an
// exponent is left out, so "1e5" reads as 1. A lone "." has no digit and fails. On failure *value
// is left untouched.
bool leadingNumber(QByteArrayView text, double* value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const qsizetype start = i;
    bool any = false;
    for (; i < text.size() && isDigit(text[i]); ++i)
        any = true;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            any = true;
    }
    if (!any)
        return false;
    // from_chars reads in the C convention whatever the locale, and rounds exactly.
    double result = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + i;
    // Digits that do not fit a double also end here, with an out-of-range error.
    if (std::from_chars(first, last, result).ec != std::errc())
        return false;
    *value = negative ? -result : result;
    return true;
}

QByteArray trimmedBlanks(QByteArrayView text)
{
    return trimmedBlanksView(text).toByteArray();
}

QByteArrayView trimmedBlanksView(QByteArrayView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    // Stops at `start`, so a text of blanks alone gives an empty view rather than a negative
    // length.
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(start, end - start);
}

qsizetype indexOfCrLf(QByteArrayView text, qsizetype from)
{
    for (qsizetype at = from; at + 1 < text.size(); ++at) {
        // The last byte is left out of the search, which keeps text[at + 1] in range. In
        // "a\rb\r\n" the CR at 1 is followed by "b", so the search resumes at 2 and returns 3.
        const void* cr = std::memchr(text.data() + at, '\r', size_t(text.size() - 1 - at));
        if (!cr)
            return -1;
        at = static_cast<const char*>(cr) - text.data();
        if (text[at + 1] == '\n')
            return at;
    }
    return -1;
}

bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

namespace {

// The bytes a token may hold: visible ASCII but the separators.
struct TokenBytes {
    bool allowed[256] = {};
    constexpr TokenBytes()
    {
        for (int c = 33; c < 127; ++c)
            allowed[c] = true;
        // The loop also visits the literal's closing NUL, which is not allowed anyway. Bytes from
        // 127 up were never set, so they stay refused.
        for (const char c : "()<>@,;:\\\"/[]?={}")
            allowed[static_cast<unsigned char>(c)] = false;
    }
};
constexpr TokenBytes kTokenBytes;

} // namespace

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        // The cast matters where char is signed: a byte above 127 would otherwise be a negative
        // index.
        if (!kTokenBytes.allowed[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

bool hasLineBreakOrNul(QByteArrayView text)
{
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

} // namespace HTTP::TextScan
