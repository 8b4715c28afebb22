/*
 * Keeps a column's description as entries of the inherited dictionary and turns SQLite type
 * declarations into type codes. The constructor copies a description only once its name and code
 * have passed; after a refusal no name is stored, which is what makes isValid() false. The two
 * static functions only read the declaration text and touch no object, so the caller has to store
 * their results.
 */
#include "database/generic/ZNTDBFieldInfo.h"

#include <QRegularExpression>

namespace ZNTDatabaseLib {

namespace {
const QString kColumnName = QStringLiteral("ColumnName");
const QString kFieldType = QStringLiteral("FieldType");
const QString kIsPrimary = QStringLiteral("IsPrimary");
const QString kNotNull = QStringLiteral("NotNull");
const QString kLength = QStringLiteral("Length");
} // namespace

ZNTDBFieldInfo::ZNTDBFieldInfo(const Dictionary& description)
{
    const QString name = description.value(kColumnName, QString()).toString();
    if (name.isEmpty())
        return;
    bool ok = false;
    // The default of -1 gets a description without a type refused; a default of 0 would pass as
    // the valid code kNull.
    const QVariant code = description.value(kFieldType, qint64(-1));
    const qint64 type = code.toLongLong(&ok);
    // ok catches text such as "abc", which converts to 0 and would otherwise pass as kNull.
    if (!ok || type < 0)
        return;
    // The code is copied as it comes, without the setter's range check.
    for (const auto& [key, value] : description)
        setValueForKey(key, value);
}

bool ZNTDBFieldInfo::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !fieldName().isEmpty();
}

bool ZNTDBFieldInfo::isBinaryField() const
{
    const qint64 code = type();
    return code == kBinary || code == kLongText || code == kLongBinary || code == kPicture;
}

QString ZNTDBFieldInfo::fieldName() const
{
    return valueForKey(kColumnName).toString();
}

void ZNTDBFieldInfo::setFieldName(const QString& name)
{
    setValueForKey(kColumnName, name);
}

bool ZNTDBFieldInfo::primaryKey() const
{
    return valueForKey(kIsPrimary).toBool();
}

void ZNTDBFieldInfo::setPrimaryKey(bool primary)
{
    setValueForKey(kIsPrimary, primary);
}

qint64 ZNTDBFieldInfo::type() const
{
    return valueForKey(kFieldType).toLongLong();
}

void ZNTDBFieldInfo::setType(qint64 code)
{
    // The bounds are the lowest and highest codes of the enum, so a code added above kInteger64 is
    // ignored until this test is widened.
    if (code >= kNull && code <= kInteger64)
        setValueForKey(kFieldType, code);
}

bool ZNTDBFieldInfo::valueRequired() const
{
    return valueForKey(kNotNull).toBool();
}

void ZNTDBFieldInfo::setValueRequired(bool required)
{
    setValueForKey(kNotNull, required);
}

qint64 ZNTDBFieldInfo::length() const
{
    return valueForKey(kLength).toLongLong();
}

void ZNTDBFieldInfo::setLength(qint64 length)
{
    setValueForKey(kLength, length);
}

qint64 ZNTDBFieldInfo::typeCodeForDeclaredType(const QString& declaredType, const QString& columnName)
{
    // SQLite keeps any declared type; read it the way SQLite's own affinity
    // rules do, with finer kinds where the declaration names one.
    const QString t = declaredType.trimmed().toUpper();
    // Looks for a word anywhere in the upper-cased text, so the order of the tests below matters:
    // TINYINT must come before INT, DATETIME and TIMESTAMP before DATE and TIME, VARCHAR before
    // CHAR. "VARCHAR(80)" gives kString, "CHAR(10)" gives kCharacter.
    const auto has = [&t](const char* word) { return t.contains(QLatin1String(word)); };
    if (t.isEmpty())
        return kNull;
    if (has("PICTURE") || has("IMAGE"))
        return kPicture;
    if (has("BLOB"))
        return columnName.compare(QLatin1String("picture"), Qt::CaseInsensitive) == 0 ? kPicture : kLongBinary;
    if (has("BINARY"))
        return kBinary;
    if (has("BOOL"))
        return kBoolean;
    // INT1 is compared whole because "INT16" contains it too; that declaration goes on to the
    // general INT test and gives kInteger64.
    if (has("TINYINT") || t == QLatin1String("INT1"))
        return kByte;
    if (has("SMALLINT") || t == QLatin1String("INT2"))
        return kSmallInteger;
    if (has("MEDIUMINT") || t == QLatin1String("INT4"))
        return kInteger;
    if (has("INT"))
        return kInteger64;                          // SQLite integers are 64-bit
    if (has("DATETIME") || has("TIMESTAMP"))
        return kTimeStamp;
    if (has("DATE"))
        return kDate;
    if (has("TIME"))
        return kTime;
    if (has("CURRENCY") || has("MONEY"))
        return kCurrency;
    if (has("DECIMAL") || has("NUMERIC"))
        return kDecimal;
    if (has("DOUBLE") || has("REAL"))
        return kDouble;
    if (has("FLOAT"))
        return kFloat;
    if (has("VARCHAR") || has("STRING"))
        return kString;
    if (has("CHAR"))
        return kCharacter;
    return kText;
}

qint64 ZNTDBFieldInfo::lengthOfDeclaredType(const QString& declaredType)
{
    // Captures the digits after an opening parenthesis: "DECIMAL(10, 2)" gives 10, and "TEXT" has
    // no match and gives 0.
    static const QRegularExpression length(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = length.match(declaredType);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace ZNTDatabaseLib
