/*
 * Picks out the nested elements a character keeps while its XML is parsed, and reads them back on
 * request. The origin and the first issue are stored as records, the powers as a plain list of
 * names. Each constant below names both the XML element and the store key, so parsing and reading
 * stay matched through it.
 */
#include "webservices/comicvine/ZNTComicVineCharacter.h"

#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/comicvine/ZNTComicVineLib.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kOrigin("origin");
const QLatin1String kCharacterFirstIssue("first_appeared_in_issue");
const QLatin1String kPowers("powers");

} // namespace

void ZNTComicVineCharacter::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (p_isNamed(node, kOrigin)) {
        p_storeRecordOf<ZNTComicVineQueryResultsItem>(node);
    } else if (p_isNamed(node, kCharacterFirstIssue)) {
        p_storeRecordOf<ZNTComicVineIssue>(node);
    } else if (p_isNamed(node, kPowers)) {
        QStringList names;
        for (const XmlNodeRef& child : node->children()) {
            // The children can include nodes that are not elements, such as text between the tags,
            // and these cannot be read as records.
            if (!child->isElement())
                continue;
            // The child is read as a full record to test it and get its name; only the name is
            // kept.
            const auto power = fromElement<ZNTComicVineQueryResultsItem>(child);
            if (power->isValid())
                names.append(power->name());
        }
        // Without a single valid power the key is left untouched, and powers() then finds no list
        // and returns an empty one.
        if (!names.isEmpty())
            setValueForKey(kPowers, names);
    }
    // Anything else (publisher, image, credits) is not read for a character.
}

std::optional<QDateTime> ZNTComicVineCharacter::dateOfBirth() const
{
    return stringDateToDate(textForKey(QStringLiteral("birth")));
}

QString ZNTComicVineCharacter::gender() const
{
    return p_gender();
}

QString ZNTComicVineCharacter::realName() const
{
    return textForKey(QStringLiteral("real_name"));
}

QString ZNTComicVineCharacter::origin() const
{
    const auto record = p_recordUnder<ZNTComicVineQueryResultsItem>(kOrigin);
    return record ? record->name() : QString();
}

qint64 ZNTComicVineCharacter::numberOfAppearences() const
{
    return p_numberOfAppearances();
}

std::shared_ptr<ZNTComicVineIssue> ZNTComicVineCharacter::firstIssueOfAppearence() const
{
    return p_recordUnder<ZNTComicVineIssue>(kCharacterFirstIssue);
}

QStringList ZNTComicVineCharacter::powers() const
{
    if (!isValid())
        return {};
    const QVariant value = valueForKey(kPowers);
    // The type is tested because toStringList() also converts a single string: a text "Flight"
    // under this key would otherwise read as a list of one power. Only a list stored as such
    // counts.
    return value.metaType().id() == QMetaType::QStringList ? value.toStringList() : QStringList();
}

QStringList ZNTComicVineCharacter::p_descriptionLines() const
{
    QStringList lines = ZNTComicVineQueryResultsItem::p_descriptionLines();
    // The birth line is left out when there is no date; the lines after it are added even when
    // their values are empty.
    if (const auto birth = dateOfBirth())
        lines << QStringLiteral("Birth:") + p_dayText(birth);
    lines << QStringLiteral("Real Name:") + realName()
          << QStringLiteral("Gender:") + gender()
          << QStringLiteral("Origin:") + origin()
          << QStringLiteral("Appearences: ") + QString::number(numberOfAppearences())
          << QStringLiteral("First Appeared In:") + p_issueText(firstIssueOfAppearence())
          << QStringLiteral("Powers:") + powers().join(QLatin1String(", "));
    return lines;
}

} // namespace ZNTComicVineLib
