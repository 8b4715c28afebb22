/*
 * Holds one table of Dublin Core names in standard spelling and answers from it alone: as a list
 * of small-letter keys, or by a caseless search for one name.
 */
#include "ebook/metadata/DublinCoreKeys.h"

namespace ZNTDublinCoreLib {

namespace {

// Alphabetical, as dcElementKeys() lists them; the terms keep their inner
// capitals here.
constexpr const char* kStandardNames[] = {
    "accrualMethod", "accrualPeriodicity", "accrualPolicy", "audience", "contributor", "coverage",
    "creator", "date", "description", "format", "identifier", "instructionalMethod", "language",
    "provenance", "publisher", "relation", "rights", "rightsHolder", "source", "subject", "title", "type",
};

} // namespace

QStringList dcElementKeys()
{
    QStringList keys;
    keys.reserve(std::size(kStandardNames));
    for (const char* name : kStandardNames)
        keys.append(QString::fromLatin1(name).toLower());
    return keys;
}

QString dcStandardName(const QString& key)
{
    // Only the whole name matches: "dc:title" gives the empty text, so a prefix has to be stripped
    // beforehand.
    for (const char* name : kStandardNames) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name);
    }
    return QString();
}

} // namespace ZNTDublinCoreLib
