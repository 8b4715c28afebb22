/*
 * Converts loosely typed variants by testing their kind first, so an unsuitable value ends as
 * empty text or none. The integer and real readers also parse text, after trimming it.
 */
#include "core/VariantConversions.h"

#include "core/Variant.h"

#include <QLocale>
#include <cmath>

QString variantText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    // Integers go first because variantIsNumber() accepts them too, and a double would round
    // 9007199254740993.
    if (variantIsInteger(value))
        return QString::number(value.toLongLong());
    if (variantIsNumber(value))
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

std::optional<qint64> variantInteger(const QVariant& value)
{
    if (variantIsInteger(value))
        return value.toLongLong();
    double number = 0.0;
    if (variantIsNumber(value)) {
        number = value.toDouble();
    } else if (variantIsText(value)) {
        const QString trimmed = value.toString().trimmed();
        bool ok = false;
        // Whole-number parsing comes first to keep every digit; " 12.9 " fails here, parses as
        // 12.9 below and is cut to 12.
        const qint64 whole = trimmed.toLongLong(&ok);
        if (ok)
            return whole;
        number = trimmed.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Casting a real outside the 64-bit range is undefined, so the bound sits just below 2^63.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(number));
}

std::optional<double> variantReal(const QVariant& value)
{
    if (variantIsNumber(value))
        return value.toDouble();
    if (variantIsText(value)) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}
