/*
 * These functions build and check short texts; apart from the mail pattern kept per thread and
 * Qt's global random generator, they share no state. The number formatter does the most work. It
 * reads its pattern once to collect literals and digit limits, rounds the number as decimal text,
 * then trims or pads both halves before adding sign and separator. Rounding and trimming must come
 * before the sign is decided, because a small negative number can end up as zero.
 */
#include "core/TextUtilities.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ZNTCoreLib {

namespace {

// The address grammar as one pattern (446 characters); kept exactly as the
// system has always used it, the odd last character class included.
const char kMailPattern[] = R"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9]))\.){3}(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9])|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re";

// Pads with zeros but never shortens: 4211 gives "004211", and 100000, the largest draw, fills the
// width exactly.
QString sixDigits(quint32 n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

} // namespace

// Milliseconds are not written, so identifiers made within the same second differ only by their
// two numbers.
QString testOnlyFormatUID(const QDateTime& when, quint32 first, quint32 second)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + two(date.month()) + two(date.day()) + two(time.hour())
        + two(time.minute()) + two(time.second()) + QLatin1Char('.') + sixDigits(first)
        + QLatin1Char('.') + sixDigits(second);
}

QString zntCreateUID()
{
    // The global generator is seeded by the system, so calls in quick
    // succession draw independently.
    QRandomGenerator* random = QRandomGenerator::global();
    // The upper bound is exclusive, so this draws 1 to 100000.
    const quint32 first = random->bounded(1u, 100001u);
    const quint32 second = random->bounded(1u, 100001u);
    return testOnlyFormatUID(QDateTime::currentDateTime(), first, second);
}

QString zntBytesLengthToString(double bytes)
{
    static const char* const kUnits[] = {"bytes", "kB", "MB", "GB", "TB"};
    constexpr int kLastUnit = 4;
    int exponent = 0;
    double shown = bytes;
    // 1536 is divided once and gives "1.50 kB". The exponent test keeps the index inside kUnits
    // for huge counts.
    while (exponent < kLastUnit && shown >= 1024.0) {
        shown /= 1024.0;
        ++exponent;
    }
    return QLocale::c().toString(shown, 'f', 2) + QLatin1Char(' ') + QLatin1String(kUnits[exponent]);
}

namespace {

// The digits of a non-negative decimal text rounded to at most decimals
// places, half away from zero: ("2.675", 2) gives "2.68", ("9.99", 1) "10.0".
std::pair<QString, QString> roundedDigits(const QString& shortest, int decimals)
{
    const qsizetype point = shortest.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? shortest : shortest.left(point);
    QString fraction = point < 0 ? QString() : shortest.mid(point + 1);
    // Short fractions return unpadded, since the caller fills up to its own minimum. Past this
    // point the digit at index decimals exists.
    if (fraction.size() <= decimals)
        return {whole, fraction};
    // This one digit decides. Working on text matters: the double nearest 2.675 lies slightly
    // below it, yet its digits round up to 2.68.
    const bool up = fraction.at(decimals) >= QLatin1Char('5');
    fraction.truncate(decimals);
    if (!up)
        return {whole, fraction};
    // Whole and fraction are joined so that a carry can cross the point: "9.99" to one place
    // becomes "99", then "00", then "100", split into "10" and "0".
    QString digits = whole + fraction;
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
        digits[i] = QLatin1Char('0');
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return {digits.left(digits.size() - decimals), digits.right(decimals)};
}

} // namespace

QString zntFormatNumber(double value, const QString& pattern, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString before;
    QString after;
    int minWhole = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool inNumber = false;
    bool inFraction = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        QString& literal = inNumber ? after : before;
        // The escaped character is consumed here, so it never counts as a digit or separator; a
        // lone backslash at the end writes nothing.
        if (c == QLatin1Char('\\')) {
            if (++i < pattern.size())
                literal += pattern.at(i);
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            inNumber = true;
            if (inFraction) {
                ++maxDecimals;
                minDecimals += c == QLatin1Char('0') ? 1 : 0;
            } else if (c == QLatin1Char('0')) {
                ++minWhole;
            }
        } else if (c == QLatin1Char('.') && !inFraction) {
            // A second point fails the test above and is kept as literal text after the number.
            inNumber = true;
            inFraction = true;
        } else if (c != QLatin1Char(',')) {
            literal += c;
        }
    }

    // The 'f' format avoids an exponent, which roundedDigits could not split.
    const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    auto [whole, fraction] = roundedDigits(shortest, maxDecimals);
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (fraction.size() < minDecimals)
        fraction += QLatin1Char('0');
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    while (whole.size() < minWhole)
        whole.prepend(QLatin1Char('0'));
    const QString digits = whole + fraction;
    // Tested on the rounded digits, where an empty text counts as zero: -0.001 with "#.#" leaves
    // none and is written "0", without a sign.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar d) { return d == QLatin1Char('0'); });
    if (whole.isEmpty() && fraction.isEmpty())
        whole = QStringLiteral("0"); // something must stand for the number
    QString number = whole;
    if (!fraction.isEmpty())
        number += locale.decimalPoint() + fraction;
    if (value < 0 && !zero)
        number.prepend(QLatin1Char('-'));
    // The sign belongs to the number, so it follows any leading literal: -5 with "$0" gives "$-5".
    return before + number + after;
}

QString zntTesselTextToString(const QString& text)
{
    return QString::fromUtf8(text.toUtf8());
}

bool zntMailAddressCheck(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Compiled once per thread: a QRegularExpression is not shared across threads.
    thread_local const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QString::fromLatin1(kMailPattern)),
        QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return false;
    return pattern.match(text).hasMatch();
}

QString zntReplacedFirst(QString text, const QString& placeholder, const QString& value)
{
    // The inserted value is not searched again, so a placeholder inside it stays as written.
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

} // namespace ZNTCoreLib
