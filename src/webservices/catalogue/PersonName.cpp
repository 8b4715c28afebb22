#include "webservices/catalogue/PersonName.h"

namespace WebCatalogue {

QString personName(const QString& given, const QString& family)
{
    const QString first = given.trimmed();
    const QString last = family.trimmed();
    if (first.isEmpty() || last.isEmpty())
        return first.isEmpty() ? last : first;
    return first + QLatin1Char(' ') + last;
}

} // namespace WebCatalogue
