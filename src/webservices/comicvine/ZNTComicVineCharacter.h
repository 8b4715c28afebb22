#pragma once
// ZNTComicVineCharacter: a character ("character" elements, the entries of
// "character_credits", and character details). Besides the base's values:
// birth, gender, real name, origin (a nested record's name), the count of
// issues it appears in, the issue it first appeared in and its powers (the
// names of the "powers" element's children). Only those nested elements
// are read: a character has no publisher, picture or credit lists. See
// ZNTComicVineQueryResultsItem for building, threads and neutral values.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineCharacter : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("character"); }

    virtual std::optional<QDateTime> dateOfBirth() const; // "birth"
    virtual QString gender() const;                // as a person's
    virtual QString realName() const;              // "real_name"
    virtual QString origin() const;                // the name of the "origin" record
    virtual qint64 numberOfAppearences() const;    // "count_of_issue_appearances"
    virtual std::shared_ptr<ZNTComicVineIssue> firstIssueOfAppearence() const; // "first_appeared_in_issue"
    virtual QStringList powers() const;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
