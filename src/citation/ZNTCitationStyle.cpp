/*
 * Keeps a variant's type codes, format text and data template as plain texts in the inherited
 * property dictionary. Nothing is cached: types() and hasType() take the stored code list apart
 * anew on each call, so a change of the dictionary shows at once.
 */
#include "citation/ZNTCitationStyle.h"

namespace ZNTCitationLib {

namespace {
const QString kTypes = QStringLiteral("types");
const QString kFormat = QStringLiteral("format");
const QString kData = QStringLiteral("data");
} // namespace

ZNTCitationStyle::ZNTCitationStyle(const Dictionary& description)
{
    // Called from a constructor, this reaches the version this class knows, not an override in a
    // derived class.
    deserialize(description);
}

void ZNTCitationStyle::deserialize(const FolderItem&) {}

void ZNTCitationStyle::serialize(const FolderItem&) {}

QStringList ZNTCitationStyle::types() const
{
    const QString text = valueForKey(kTypes).toString();
    // Split on an empty text would give a list of one empty code instead of an empty list.
    if (text.isEmpty())
        return QStringList();
    return text.split(QLatin1Char(','));
}

void ZNTCitationStyle::setTypes(const QStringList& types)
{
    setValueForKey(kTypes, types.join(QLatin1Char(',')));
}

bool ZNTCitationStyle::hasType(const QString& code) const
{
    // types() without its list: each comma-separated piece, empty ones too.
    const QString text = valueForKey(kTypes).toString();
    // Without this an empty text would yield one empty piece, and an empty code would match it.
    if (text.isEmpty())
        return false;
    for (const QStringView piece : QStringView(text).tokenize(u',')) {
        if (piece.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ZNTCitationStyle::format() const
{
    return valueForKey(kFormat).toString();
}

void ZNTCitationStyle::setFormat(const QString& format)
{
    setValueForKey(kFormat, format);
}

QString ZNTCitationStyle::dataTemplate() const
{
    return valueForKey(kData).toString();
}

void ZNTCitationStyle::setDataTemplate(const QString& data)
{
    setValueForKey(kData, data);
}

} // namespace ZNTCitationLib
