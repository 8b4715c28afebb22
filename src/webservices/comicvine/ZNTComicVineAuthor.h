#pragma once
// ZNTComicVineAuthor: a person credited on comics ("person" elements, the
// entries of "person_credits", and person details). Besides the base's
// values: birth and death, web site, country, home town, gender, the count
// of issues they appear in, and a biography composed of them. The base's
// nested elements are read as for any record. See
// ZNTComicVineQueryResultsItem for building, threads and neutral values.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineAuthor : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("person"); }

    virtual std::optional<QDateTime> dateOfBirth() const; // "birth"
    virtual std::optional<QDateTime> dateOfDeath() const; // "death"
    virtual QString websiteUrl() const;            // "website"
    virtual QString country() const;               // "country"
    virtual QString gender() const;                // "gender": 1 Male, 2 Female, 3 Other, else ""
    virtual QString hometown() const;              // "hometown"
    virtual qint64 numberOfAppearences() const;    // "count_of_issue_appearances"
    // "<name>, <gender>", then "(<birth>)" or "(<birth> - <death>)" as the
    // texts stand (none without a birth text); then, each on a line of its
    // own: the summary when there is one, "Residences:" with the home town
    // and the country ("(<country>)" when both are there), the description
    // when there is one. "" for a record that is not valid.
    virtual QString biography() const;

protected:
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
