#pragma once
// ZNTComicVineStoryArc: a story arc ("story_arc" elements and the entries
// of "story_arc_credits"; a story arc's detail answer makes a plain record,
// as the detail kinds leave story arcs out). Besides the base's values: the
// count of issues it appears in, the issue it first appeared in and the
// issues its "issues" element lists, in document order. Only those nested
// elements are read: no publisher, picture or credit lists. See
// ZNTComicVineQueryResultsItem for building, threads and neutral values.

#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

namespace ZNTComicVineLib {

class ZNTComicVineStoryArc : public ZNTComicVineQueryResultsItem {
public:
    using ZNTComicVineQueryResultsItem::ZNTComicVineQueryResultsItem;

    static QLatin1String entityName() { return QLatin1String("story_arc"); }

    virtual qint64 numberOfAppearences() const;    // "count_of_issue_appearances"
    virtual std::shared_ptr<ZNTComicVineIssue> firstIssueOfAppearence() const; // "first_appeared_in_issue"
    virtual QList<Pair> issuesNameAndNumber() const; // (name, number) of each issue, in order
    virtual QList<std::shared_ptr<ZNTComicVineIssue>> issues() const;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    QStringList p_descriptionLines() const override;
};

} // namespace ZNTComicVineLib
