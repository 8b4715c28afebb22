#pragma once
// ZNTComicVineCollection: one volume, a numbered run of issues ("volume"
// elements, and volume details). Besides the base's values: its issue
// count and start year, its first and last issues (nested elements read as
// ZNTComicVineIssue records) and the issues its "issues" element lists, in
// document order. The base's nested elements are read too. See
// ZNTComicVineQueryResultsItem for building, threads and neutral values.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineCollection : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("volume"); }

    virtual qint64 numberOfIssues() const;         // "count_of_issues"
    virtual qint64 firstIssueNumber() const;       // the first issue's number; 0 without one
    virtual qint64 lastIssueNumber() const;
    virtual qint64 startYear() const;              // "start_year"
    virtual std::shared_ptr<ZNTComicVineIssue> firstIssue() const;
    virtual std::shared_ptr<ZNTComicVineIssue> lastIssue() const;
    virtual QList<std::shared_ptr<ZNTComicVineIssue>> issues() const;
    virtual QList<Pair> issuesNameAndNumber() const; // (name, number) of each issue, in order

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
