/*
 * Keeps a volume's first, last and listed issues as nested issue records and derives numbers and
 * text from them. Parsing stores these under their element names, and the accessors look them up
 * by the same constants. An issue's number comes from the issue record itself, not from a value of
 * the volume.
 */
#include "webservices/comicvine/ZNTComicVineCollection.h"

#include "webservices/comicvine/ZNTComicVineIssue.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kFirstIssue("first_issue");
const QLatin1String kLastIssue("last_issue");
const QLatin1String kVolumeIssues("issues");

} // namespace

void ZNTComicVineCollection::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // The volume's own elements are tested first; the rest must still go to the base, or the
    // publisher, image and credits would be lost.
    if (p_isNamed(node, kFirstIssue) || p_isNamed(node, kLastIssue))
        p_storeRecordOf<ZNTComicVineIssue>(node);
    else if (p_isNamed(node, kVolumeIssues))
        p_storeIssuesOf(node);
    else
        ZNTComicVineQueryResultsItem::p_parseXmlNotTextNode(node);
}

qint64 ZNTComicVineCollection::numberOfIssues() const
{
    // This is the count the service states, not the size of issues(), so the two can differ.
    return integerForKey(QStringLiteral("count_of_issues"));
}

qint64 ZNTComicVineCollection::startYear() const
{
    return integerForKey(QStringLiteral("start_year"));
}

std::shared_ptr<ZNTComicVineIssue> ZNTComicVineCollection::firstIssue() const
{
    return p_recordUnder<ZNTComicVineIssue>(kFirstIssue);
}

std::shared_ptr<ZNTComicVineIssue> ZNTComicVineCollection::lastIssue() const
{
    return p_recordUnder<ZNTComicVineIssue>(kLastIssue);
}

qint64 ZNTComicVineCollection::firstIssueNumber() const
{
    const auto issue = firstIssue();
    // 0 can mean that there is no first issue, or that its number text is "0" or has no leading
    // number. Callers that must tell these apart should test firstIssue().
    return issue ? issue->indexInOwnerCollection() : 0;
}

qint64 ZNTComicVineCollection::lastIssueNumber() const
{
    const auto issue = lastIssue();
    return issue ? issue->indexInOwnerCollection() : 0;
}

QList<std::shared_ptr<ZNTComicVineIssue>> ZNTComicVineCollection::issues() const
{
    return p_recordsUnder<ZNTComicVineIssue>(kVolumeIssues);
}

QList<Pair> ZNTComicVineCollection::issuesNameAndNumber() const
{
    // Reads the stored issues by key rather than through issues(), so overriding issues() does not
    // change this list.
    return p_issuesNameAndNumberUnder(kVolumeIssues);
}

QStringList ZNTComicVineCollection::p_descriptionLines() const
{
    QStringList lines = ZNTComicVineQueryResultsItem::p_descriptionLines();
    // Either issue can be null and is passed on untested, so p_issueText() has to accept a null
    // pointer.
    lines << QStringLiteral("Authors:") + authorsNames().join(QLatin1String(", "))
          << QStringLiteral("Characters:") + charactersNames().join(QLatin1String(", "))
          << QStringLiteral("Total Issues:") + QString::number(numberOfIssues())
          << QStringLiteral("First-Last Issue:") + p_issueText(firstIssue()) + QLatin1String(" - ") + p_issueText(lastIssue())
          << QStringLiteral("Start Year:") + QString::number(startYear());
    return lines + p_issuesBlock(issuesNameAndNumber());
}

} // namespace ZNTComicVineLib
