/*
 * Reads the first issue and the issue list of a story arc into nested records and gives them back
 * through typed getters that look under the same element names. The description adds the
 * appearance count, the first issue and the issue block to the base's lines.
 */
#include "webservices/comicvine/ZNTComicVineStoryArc.h"

#include "webservices/comicvine/ZNTComicVineIssue.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kArcFirstIssue("first_appeared_in_issue");
const QLatin1String kArcIssues("issues");

} // namespace

// The base is not called here, so a further nested element needs its own branch to be read.
void ZNTComicVineStoryArc::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (p_isNamed(node, kArcFirstIssue))
        p_storeRecordOf<ZNTComicVineIssue>(node);
    else if (p_isNamed(node, kArcIssues))
        p_storeIssuesOf(node);
    // Anything else (publisher, image, credits) is not read for a story arc.
}

qint64 ZNTComicVineStoryArc::numberOfAppearences() const
{
    return p_numberOfAppearances();
}

std::shared_ptr<ZNTComicVineIssue> ZNTComicVineStoryArc::firstIssueOfAppearence() const
{
    return p_recordUnder<ZNTComicVineIssue>(kArcFirstIssue);
}

QList<std::shared_ptr<ZNTComicVineIssue>> ZNTComicVineStoryArc::issues() const
{
    // An invalid record gives an empty list without looking for nested records.
    return isValid() ? p_recordsUnder<ZNTComicVineIssue>(kArcIssues) : QList<std::shared_ptr<ZNTComicVineIssue>>();
}

QList<Pair> ZNTComicVineStoryArc::issuesNameAndNumber() const
{
    return p_issuesNameAndNumberUnder(kArcIssues);
}

QStringList ZNTComicVineStoryArc::p_descriptionLines() const
{
    QStringList lines = ZNTComicVineQueryResultsItem::p_descriptionLines();
    // A count of 12 gives the line "Appearences: 12".
    lines << QStringLiteral("Appearences: ") + QString::number(numberOfAppearences())
          << QStringLiteral("First Appeared In:") + p_issueText(firstIssueOfAppearence());
    return lines + p_issuesBlock(issuesNameAndNumber());
}

} // namespace ZNTComicVineLib
