#pragma once
// ZNTMarvelQueryParams: the filters of one search for one kind of Marvel
// entity, and the query text they make. The kind is fixed when the object
// is made; a filter the kind does not take is ignored, so callers set
// filters without looking at the kind first. Parameters only accumulate:
// a setter replaces its own key's value and never removes a key.
//
// The property dictionary holds one entry per query parameter, under the
// parameter's name, in the order first set; query() writes them in that
// order, "name=value" joined by "&". Values are percent-encoded as one
// URL component (queryValue: UTF-8, all but A-Z a-z 0-9 - . _ ~; the ","
// that joins "creators" and "dateRange" too); Booleans are written "true"
// or "false", and names as they are.
//
//   parameter            setter, what is stored             kinds
//   title, titleStartsWith  setName (exact, prefix)         comics, series
//   name, nameStartsWith setName (exact, prefix)            characters, events, others
//   nameStartsWith       setName, always                    creators
//   (nothing)            setName                            stories
//   isbn issn upc ean    setIdentifiers (kind any case)     comics
//   diamondCode          setIdentifiers ("diamond_code")    comics
//   creators             setAuthorsIDs, non-empty ids       all but creators
//                        joined by ","
//   limit                setLimit: 0 to 100, else 0         all
//   noVariants           setVariantsAccepted, negated       comics
//   startYear            setStartYear, above 1900           comics, series
//   formatType           setType, as suitableQueryTypes...  comics
//   seriesType           setType, as suitableQueryTypes...  series
//   dateRange            setDateRange, "YYYY-MM-DD[,...]"   comics
// An empty name is ignored; so are a type outside the list, a year of
// 1900 or before and a range without a date. A kind of 0 makes the object
// invalid: its query is empty and setName stores nothing.
//
// One object per search, made, filled and read by one thread.

#include "core/Pair.h"
#include "core/ZNTObjectWithProperties.h"
#include "webservices/marvel/ZNTMarvelLib.h"

#include <QDate>
#include <QStringList>
#include <memory>
#include <optional>

namespace ZNTMarvelLib {

// The values the type filter of kind takes, in order: comics "comic",
// "collection"; series "collection", "one shot", "limited", "ongoing";
// none for the others.
QStringList suitableQueryTypesForEntity(entityTypes entity);

// A range of on-sale dates; either side may be open.
struct DateRange {
    std::optional<QDate> start;
    std::optional<QDate> end;
};

class ZNTMarvelQueryParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    explicit ZNTMarvelQueryParams(entityTypes entity);

    bool isValid() const override;                 // a dictionary and a kind other than 0
    entityTypes targetEntity() const { return mmTargetEntity; }
    QString query() const;

    void setName(bool prefix, const QString& value);
    // The exact name when set, else the prefix (creators: the prefix;
    // stories: "").
    QString name() const;
    // (kind, value) pairs; kinds other than those above are skipped, a
    // later pair of a kind replaces an earlier one.
    void setIdentifiers(const QList<Pair>& identifiers);
    // The stored non-empty identifiers in the order isbn, issn, upc, ean,
    // diamond_code; none but for comics.
    QList<Pair> identifiers() const;
    void setAuthorsIDs(const QStringList& ids);
    QStringList authorsIDs() const;                // "creators" split at ","

    qint64 limit() const;
    void setLimit(qint64 limit);
    bool variantsAccepted() const;                 // true while nothing is stored
    void setVariantsAccepted(bool accepted);
    qint64 startYear() const;
    void setStartYear(qint64 year);
    QString type() const;
    void setType(const QString& type);
    // The stored range; (none, none) when none is stored, none at all when
    // a stored date is not a valid "YYYY-MM-DD".
    std::optional<DateRange> dateRange() const;
    void setDateRange(const DateRange& range);

private:
    bool pp_is(entityTypes entity) const { return mmTargetEntity == entity; }
    bool pp_isTitled() const { return pp_is(entityTypes::comics) || pp_is(entityTypes::series); }
    QString pp_text(const QString& key) const;

    const entityTypes mmTargetEntity;
};

using ZNTMarvelQueryParamsRef = std::shared_ptr<ZNTMarvelQueryParams>;

} // namespace ZNTMarvelLib
