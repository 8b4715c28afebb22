/*
 * Collects request parameters in the inherited property dictionary and renders them as query text.
 * The add and remove methods for filters, fields and sort orders go through one pair of private
 * helpers, which change a nested dictionary held under the group's name. No text is kept between
 * calls: query() walks the storage afresh, so it reflects the changes made up to that moment.
 */
#include "webservices/comicvine/ZNTComicVineQueryParams.h"

#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QStringList>

using ZNTWebServiceUtilities::queryValue;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kFilter("filter");
const QLatin1String kFieldList("field_list");
const QLatin1String kSort("sort");
const QLatin1String kLimit("limit");

// The type test alone would let through a null Dictionary wrapped in a variant, which can take no
// entries, so both conditions are needed.
bool holdsDictionary(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Dictionary>() && !value.value<Dictionary>().isNull();
}

} // namespace

void ZNTComicVineQueryParams::pp_addToDict(const QString& group, const QString& key, const QString& value)
{
    if (!isValid())
        return;
    const QVariant entry = valueForKey(group);
    if (holdsDictionary(entry)) {
        // The write goes through a temporary handle taken out of the variant and nothing is stored
        // back, so this relies on copies of a Dictionary sharing their contents.
        entry.value<Dictionary>().setValue(key, value);
        return;
    }
    if (entry.isValid())
        return; // something else stands under the group's name
    Dictionary created = Dictionary::create();
    created.setValue(key, value);
    setValueForKey(group, created.toVariant());
}

void ZNTComicVineQueryParams::pp_removeFromDict(const QString& group, const QString& key)
{
    // An absent group is not created here, and an emptied one is not dropped, so query() still
    // renders it, with no texts.
    const QVariant entry = valueForKey(group);
    if (holdsDictionary(entry))
        entry.value<Dictionary>().remove(key);
}

void ZNTComicVineQueryParams::filterAdd(const QString& field, const QString& value)
{
    pp_addToDict(kFilter, field, value);
}

void ZNTComicVineQueryParams::filterRemove(const QString& field)
{
    pp_removeFromDict(kFilter, field);
}

void ZNTComicVineQueryParams::fieldAdd(const QString& key, const QString& fieldName)
{
    pp_addToDict(kFieldList, key, fieldName);
}

void ZNTComicVineQueryParams::fieldRemove(const QString& key)
{
    pp_removeFromDict(kFieldList, key);
}

void ZNTComicVineQueryParams::sortAdd(const QString& field, bool ascending)
{
    pp_addToDict(kSort, field, ascending ? QStringLiteral("asc") : QStringLiteral("desc"));
}

void ZNTComicVineQueryParams::sortRemove(const QString& field)
{
    pp_removeFromDict(kSort, field);
}

qint64 ZNTComicVineQueryParams::limit() const
{
    const QVariant value = valueForKey(kLimit);
    // toLongLong() also yields 0 for a stored value that is no number.
    return value.isValid() ? value.toLongLong() : 0;
}

void ZNTComicVineQueryParams::setLimit(qint64 pageSize)
{
    // A refused value leaves the earlier one standing: 50 followed by 500 keeps 50.
    if (pageSize >= 1 && pageSize <= kMaxLimit)
        setValueForKey(kLimit, pageSize);
}

QString ZNTComicVineQueryParams::query() const
{
    if (!isValid())
        return QString();
    QStringList parts;
    for (const Dictionary::Entry& entry : mStorage) {
        const QString name = entry.first.toString();
        QString value;
        if (holdsDictionary(entry.second)) {
            // The keys of this group serve only to find an entry again for fieldRemove(), so they
            // are left out of the request.
            const bool fieldNamesOnly = name.compare(kFieldList, Qt::CaseInsensitive) == 0;
            QStringList texts;
            for (const Dictionary::Entry& member : entry.second.value<Dictionary>()) {
                const QString memberValue = member.second.toString();
                texts.append(fieldNamesOnly ? memberValue : member.first.toString() + QLatin1Char(':') + memberValue);
            }
            // Joining comes before encoding, so the separators are encoded along with the texts:
            // name -> Moon and volume -> 7 reach queryValue() as the single string
            // "name:Moon,volume:7".
            value = texts.join(QLatin1Char(','));
        } else {
            value = entry.second.toString();
        }
        parts.append(queryValue(name) + QLatin1Char('=') + queryValue(value));
    }
    return parts.join(QLatin1Char('&'));
}

} // namespace ZNTComicVineLib
