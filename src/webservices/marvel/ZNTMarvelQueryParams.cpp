/*
 * Collects search filters in the inherited property dictionary and turns them into a query string.
 * Setters test the entity kind and the value, then store under a parameter name; getters read the
 * same entry back, so the dictionary is the only state besides the fixed kind. Encoding happens in
 * query() alone, which leaves the stored values plain for the getters. Filters can be set in any
 * order, but that order shows in the query text.
 */
#include "webservices/marvel/ZNTMarvelQueryParams.h"

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

namespace ZNTMarvelLib {

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace {

const QString kTitle = QStringLiteral("title");
const QString kTitleStartsWith = QStringLiteral("titleStartsWith");
const QString kName = QStringLiteral("name");
const QString kNameStartsWith = QStringLiteral("nameStartsWith");
const QString kCreators = QStringLiteral("creators");
const QString kLimit = QStringLiteral("limit");
const QString kNoVariants = QStringLiteral("noVariants");
const QString kStartYear = QStringLiteral("startYear");
const QString kFormatType = QStringLiteral("formatType");
const QString kSeriesType = QStringLiteral("seriesType");
const QString kDateRange = QStringLiteral("dateRange");

// A value as the query writes it.
QString queryText(const QVariant& value)
{
    // Booleans are handled first so that they are written as words, whatever textOf() makes of
    // them.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A dictionary is flattened to "key:value" parts joined by "," and encoded as a whole,
    // separators included: a = 1 and b = 2 become "a%3A1%2Cb%3A2".
    const Dictionary entries = Dictionary::fromVariant(value);
    if (!entries.isNull()) {
        QStringList parts;
        for (const Dictionary::Entry& entry : entries)
            parts.append(ZNTWSObject::textOf(entry.first) + QLatin1Char(':') + ZNTWSObject::textOf(entry.second));
        return ZNTWebServiceUtilities::queryValue(parts.join(QLatin1Char(',')));
    }
    return ZNTWebServiceUtilities::queryValue(ZNTWSObject::textOf(value));
}

} // namespace

// setType() accepts a type only when it is in this list, so the empty list of the default case is
// what makes it ignore the remaining kinds.
QStringList suitableQueryTypesForEntity(entityTypes entity)
{
    switch (entity) {
    case entityTypes::comics: return {QStringLiteral("comic"), QStringLiteral("collection")};
    case entityTypes::series:
        return {QStringLiteral("collection"), QStringLiteral("one shot"), QStringLiteral("limited"), QStringLiteral("ongoing")};
    default: return {};
    }
}

ZNTMarvelQueryParams::ZNTMarvelQueryParams(entityTypes entity)
    : mmTargetEntity(entity)
{
}

bool ZNTMarvelQueryParams::isValid() const
{
    // The kind is compared as a number because 0 has no enumerator. A number above 6 still counts
    // as valid here, although apiEndPointForEntity() gives no address for it.
    return ZNTObjectWithProperties::isValid() && qint64(mmTargetEntity) != 0;
}

QString ZNTMarvelQueryParams::pp_text(const QString& key) const
{
    return ZNTWSObject::textOf(valueForKey(key));
}

QString ZNTMarvelQueryParams::query() const
{
    if (!isValid())
        return QString();
    QStringList parameters;
    parameters.reserve(mStorage.count());
    for (const Dictionary::Entry& entry : mStorage)
        parameters.append(entry.first.toString() + QLatin1Char('=') + queryText(entry.second));
    return parameters.join(QLatin1Char('&'));
}

// The exact name and the prefix live under different keys, and setting one leaves the other in
// place. After setName(false, "Thor") and setName(true, "Th") on comics, query() writes both
// title=Thor and titleStartsWith=Th, while name() returns "Thor".
void ZNTMarvelQueryParams::setName(bool prefix, const QString& value)
{
    if (!isValid() || value.isEmpty() || pp_is(entityTypes::stories))
        return;
    // Creators are tested before the general case because they have no exact form: prefix is
    // ignored for them and the value goes under nameStartsWith.
    if (pp_isTitled())
        setValueForKey(prefix ? kTitleStartsWith : kTitle, value);
    else if (pp_is(entityTypes::creators))
        setValueForKey(kNameStartsWith, value);
    else
        setValueForKey(prefix ? kNameStartsWith : kName, value);
}

QString ZNTMarvelQueryParams::name() const
{
    if (pp_isTitled()) {
        const QString exact = pp_text(kTitle);
        return exact.isEmpty() ? pp_text(kTitleStartsWith) : exact;
    }
    if (pp_is(entityTypes::creators))
        return pp_text(kNameStartsWith);
    if (pp_is(entityTypes::stories))
        return QString();
    const QString exact = pp_text(kName);
    return exact.isEmpty() ? pp_text(kNameStartsWith) : exact;
}

void ZNTMarvelQueryParams::setIdentifiers(const QList<Pair>& identifiers)
{
    if (!pp_is(entityTypes::comics))
        return;
    for (const Pair& identifier : identifiers) {
        const QString kind = ZNTWSObject::textOf(identifier.left);
        for (const IdentifierKey& known : comicIdentifierKeys()) {
            // Compares with the kind, not the key: "Diamond_Code" matches "diamond_code" and is
            // stored under "diamondCode". The kinds in the table differ, so the search can stop at
            // the first match.
            if (kind.compare(known.kind, Qt::CaseInsensitive) == 0) {
                setValueForKey(QString(known.key), ZNTWSObject::textOf(identifier.right));
                break;
            }
        }
    }
}

QList<Pair> ZNTMarvelQueryParams::identifiers() const
{
    QList<Pair> out;
    if (!pp_is(entityTypes::comics))
        return out;
    // Walks the table rather than the dictionary, so the result has the table's order however the
    // values were set.
    for (const IdentifierKey& known : comicIdentifierKeys()) {
        const QString value = pp_text(known.key);
        if (!value.isEmpty())
            out.append(Pair(QString(known.kind), value));
    }
    return out;
}

void ZNTMarvelQueryParams::setAuthorsIDs(const QStringList& ids)
{
    if (pp_is(entityTypes::creators))
        return;
    // Empty ids are dropped first, as they would leave stray commas in the joined text. A list
    // without usable ids still replaces the stored value, by an empty one.
    QStringList kept;
    for (const QString& id : ids) {
        if (!id.isEmpty())
            kept.append(id);
    }
    setValueForKey(kCreators, kept.join(QLatin1Char(',')));
}

QStringList ZNTMarvelQueryParams::authorsIDs() const
{
    if (pp_is(entityTypes::creators) || !isValid() || !mStorage.hasKey(kCreators))
        return QStringList();
    const QString ids = pp_text(kCreators);
    // The empty text needs its own case: split() would return a list with one empty string instead
    // of an empty list.
    return ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','));
}

qint64 ZNTMarvelQueryParams::limit() const
{
    return ZNTWSObject::integerOf(valueForKey(kLimit));
}

void ZNTMarvelQueryParams::setLimit(qint64 limit)
{
    // A value out of range is not clamped to the nearest bound: 150 is stored as 0, not as 100.
    setValueForKey(kLimit, limit >= 0 && limit <= 100 ? limit : qint64(0));
}

bool ZNTMarvelQueryParams::variantsAccepted() const
{
    return !ZNTWSObject::booleanOf(valueForKey(kNoVariants));
}

void ZNTMarvelQueryParams::setVariantsAccepted(bool accepted)
{
    // The parameter says the opposite of the property, so the value is negated here and again in
    // variantsAccepted().
    if (pp_is(entityTypes::comics))
        setValueForKey(kNoVariants, !accepted);
}

qint64 ZNTMarvelQueryParams::startYear() const
{
    return ZNTWSObject::integerOf(valueForKey(kStartYear));
}

void ZNTMarvelQueryParams::setStartYear(qint64 year)
{
    if (pp_isTitled() && year > 1900)
        setValueForKey(kStartYear, year);
}

QString ZNTMarvelQueryParams::type() const
{
    if (pp_is(entityTypes::comics))
        return pp_text(kFormatType);
    if (pp_is(entityTypes::series))
        return pp_text(kSeriesType);
    return QString();
}

void ZNTMarvelQueryParams::setType(const QString& type)
{
    // The comparison ignores letter case, yet the caller's spelling is stored. Only comics and
    // series have a list that is not empty, so past this test a kind other than comics must be
    // series.
    if (!suitableQueryTypesForEntity(mmTargetEntity).contains(type, Qt::CaseInsensitive))
        return;
    setValueForKey(pp_is(entityTypes::comics) ? kFormatType : kSeriesType, type);
}

std::optional<DateRange> ZNTMarvelQueryParams::dateRange() const
{
    if (!mStorage.hasKey(kDateRange))
        return DateRange{};
    const QStringList parts = pp_text(kDateRange).split(QLatin1Char(','));
    DateRange range;
    // Position decides the side: the first day is the start, the second the end, and further parts
    // are ignored. "2019-08-01" alone leaves the end open. One unreadable day among the two gives
    // up the whole range.
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 2); ++i) {
        const std::optional<QDate> day = sqlDateToDate(parts.at(i));
        if (!day)
            return std::nullopt;
        (i == 0 ? range.start : range.end) = day;
    }
    return range;
}

void ZNTMarvelQueryParams::setDateRange(const DateRange& range)
{
    if (!pp_is(entityTypes::comics))
        return;
    QStringList days;
    for (const std::optional<QDate>& day : {range.start, range.end}) {
        // A QDate that is present but invalid gives an empty text and so counts as an open side.
        // When no day remains, a range stored earlier stays as it is.
        const QString text = day ? dateToSqlText(*day) : QString();
        if (!text.isEmpty())
            days.append(text);
    }
    if (!days.isEmpty())
        setValueForKey(kDateRange, days.join(QLatin1Char(',')));
}

} // namespace ZNTMarvelLib
