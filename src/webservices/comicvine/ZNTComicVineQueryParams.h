#pragma once
// ZNTComicVineQueryParams: the parameters of one comic database request:
// its filters, the fields the answer is to carry, its sort orders and its
// page size, rendered by query() as the query text the session appends
// after "&".
//
// The whole state is the property dictionary, whose insertion order is the
// order of the parameters:
//   "filter"      dictionary field -> value         filterAdd, filterRemove
//   "field_list"  dictionary key -> field name      fieldAdd, fieldRemove
//   "sort"        dictionary field -> "asc"/"desc"  sortAdd, sortRemove
//   "limit"       integer 1 to 100                  setLimit
// A group is made by its first add and stays (empty) after its last remove.
// Keys of a group are matched without regard to letter case, as every
// Dictionary's. Any other entry a caller stores is rendered as name=value.
//
// query(): the entries in order, joined by "&"; a group is
// name=<its texts joined by ",", encoded as one query value>, each text
// "key:value" ("field_list": the field names alone); any other entry
// name=<its value, encoded>. Names are encoded the same way (the group
// names need no escape). So the filter name -> "Moon" and the limit 50 give
// "filter=name%3AMoon&limit=50". Empty for a set without a dictionary.
// One thread at a time.

#include "core/ZNTObjectWithProperties.h"

namespace ZNTComicVineLib {

class ZNTComicVineQueryParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr qint64 kMaxLimit = 100;

    ZNTComicVineQueryParams() = default;

    virtual void filterAdd(const QString& field, const QString& value);
    virtual QString query() const;
    virtual void filterRemove(const QString& field);
    virtual void fieldAdd(const QString& key, const QString& fieldName);
    virtual void fieldRemove(const QString& key);
    virtual void sortAdd(const QString& field, bool ascending);
    virtual void sortRemove(const QString& field);

    qint64 limit() const;              // 0 when none was set
    void setLimit(qint64 pageSize);    // kept when 1 to kMaxLimit; anything else is ignored

private:
    // A group that holds something other than a dictionary takes no change.
    void pp_addToDict(const QString& group, const QString& key, const QString& value);
    void pp_removeFromDict(const QString& group, const QString& key);
};

} // namespace ZNTComicVineLib
