#include "core/TextUtilities.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace ZNTCoreLib {

namespace {

// The address grammar as one pattern (446 characters); kept exactly as the
// system has always used it, the odd last character class included.
const char kMailPattern[] = R"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9]))\.){3}(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9])|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re";

QString sixDigits(quint32 n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

} // namespace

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
    const quint32 first = random->bounded(1u, 100001u);
    const quint32 second = random->bounded(1u, 100001u);
    return testOnlyFormatUID(QDateTime::currentDateTime(), first, second);
}

QString zntBytesLengthToString(double bytes)
{
    static const char* const kUnits[] = {"bytes", "Kb", "Mb", "Gb", "Tb"};
    constexpr int kLastUnit = 4;
    int exponent = 0;
    double shown = bytes;
    while (exponent < kLastUnit && shown >= 1024.0) {
        shown /= 1024.0;
        ++exponent;
    }
    return QLocale::c().toString(shown, 'f', 2) + QLatin1Char(' ') + QLatin1String(kUnits[exponent]);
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

} // namespace ZNTCoreLib
