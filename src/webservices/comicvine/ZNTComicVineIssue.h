#pragma once
// ZNTComicVineIssue: one comic issue ("issue" elements, and issue details).
// Besides the base's values: its cover and store dates, its number within
// its volume, the volume itself (a nested "volume" element, read as a
// ZNTComicVineCollection), whether the service reviewed it, and its
// identifier as the program exchanges it. The base's nested elements
// (publisher, image, credits) are read too. See ZNTComicVineQueryResultsItem
// for building, threads and the neutral values of absent ones.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineCollection;

class ZNTComicVineIssue : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("issue"); }

    virtual std::optional<QDateTime> published() const;        // "cover_date"
    // "issue_number"'s leading whole number ("12" 12, "12.5" 12, "x" 0).
    virtual qint64 indexInOwnerCollection() const;
    virtual std::shared_ptr<ZNTComicVineCollection> ownerCollection() const; // "volume"
    virtual std::optional<QDateTime> sold() const;             // "store_date"
    virtual QString ownerCollectionName() const;               // "" without a volume
    virtual bool hasReview() const;                            // "has_staff_review": "true" or "1"
    // ("comicvine_id", uid()) for a valid record; none otherwise.
    virtual QList<Pair> identifiers() const;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
