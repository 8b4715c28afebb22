/*
 * Builds typed records from the XML elements of an answer and reads their values back out of the
 * property dictionary. Building picks a class from the element's name, or for a detail answer from
 * its link, then walks the children; nested elements arrive at a handler that stores them as
 * records, lists or a dictionary of links. The accessors look up the same keys on each call, so
 * the keys used for storing and for reading must stay in step. The text helpers at the end turn
 * those accessors' results into the lines of a description.
 */
#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

#include "webservices/comicvine/ZNTComicVineAuthor.h"
#include "webservices/comicvine/ZNTComicVineCharacter.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/comicvine/ZNTComicVineLib.h"
#include "webservices/comicvine/ZNTComicVineSeries.h"
#include "webservices/comicvine/ZNTComicVineStoryArc.h"

#include <array>

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTComicVineLib {

namespace {

// These names serve both to recognise an element and as the key its content is stored under, so
// the parsing handler and the accessors have to share them.
const QLatin1String kImage("image");
const QLatin1String kCharacterCredits("character_credits");
const QLatin1String kPersonCredits("person_credits");
const QLatin1String kStoryArcCredits("story_arc_credits");

// The picture links tried for each size, in order.
const QList<QLatin1String>& imageKeysFor(ZNTWebServiceUtilities::imageSizes size)
{
    using imageSizes = ZNTWebServiceUtilities::imageSizes;
    // The lists are static because the function returns a reference, which has to outlive the
    // call.
    static const QList<QLatin1String> small{QLatin1String("thumb_url"), QLatin1String("icon_url"), QLatin1String("tiny_url")};
    static const QList<QLatin1String> medium{QLatin1String("medium_url"), QLatin1String("small_url"), QLatin1String("screen_url")};
    static const QList<QLatin1String> large{QLatin1String("screen_large_url"), QLatin1String("super_url")};
    static const QList<QLatin1String> largest{QLatin1String("super_url")};
    // Reached for a size outside the four named ones: largest first, going down to whatever
    // picture exists.
    static const QList<QLatin1String> any{QLatin1String("super_url"),  QLatin1String("screen_large_url"), QLatin1String("medium_url"),
                                          QLatin1String("small_url"),  QLatin1String("screen_url"),       QLatin1String("thumb_url"),
                                          QLatin1String("icon_url"),   QLatin1String("tiny_url")};
    switch (size) {
    case imageSizes::small:
        return small;
    case imageSizes::medium:
        return medium;
    case imageSizes::large:
        return large;
    case imageSizes::extraLarge:
        return largest;
    }
    return any;
}

// A list of records as the store keeps it; nothing for none.
template <class T>
void storeCreditList(ZNTComicVineQueryResultsItem& owner, const XmlNodeRef& element, const QString& key)
{
    // The class T comes from the list being read, not from the child's name, so a credit becomes a
    // T whatever its element is called.
    QVariantList records;
    for (const XmlNodeRef& child : element->children()) {
        if (!child->isElement())
            continue;
        const auto record = ZNTComicVineQueryResultsItem::fromElement<T>(child);
        // fromElement() always returns an object, so validity is the only test needed.
        if (record->isValid())
            records.append(objectVariant(record));
    }
    // Storing nothing for an empty result leaves the key absent, which p_recordsUnder() answers
    // with an empty list, and does not overwrite a list stored earlier under the same key.
    if (!records.isEmpty())
        owner.setValueForKey(key, records);
}

} // namespace

// ---- building ------------------------------------------------------------

void ZNTComicVineQueryResultsItem::p_readElement(const XmlNodeRef& element)
{
    // Returning here leaves the record without "objtype", which type() then reports as "n/a".
    if (!element)
        return;
    if (const XmlNodeRef first = element->firstChild())
        p_parseXml(first); // this record's own handlers: it is fully built
    // Written after the walk, so the element's own name wins over a child that happens to be
    // called "objtype".
    setValueForKey(QStringLiteral("objtype"), element->name());
}

bool ZNTComicVineQueryResultsItem::p_isNamed(const XmlNodeRef& element, QLatin1String name)
{
    // Accepts a null element and answers false, so callers may pass a node they have not checked.
    return element && element->name().compare(name, Qt::CaseInsensitive) == 0;
}

ZNTComicVineQueryResultsItemRef ZNTComicVineQueryResultsItem::create(const XmlNodeRef& element, const QString& apiHost)
{
    // None comes back in two cases: for a null element, and for a "results" element without a
    // usable link. An unknown name still gives a plain record, so callers have to test for null
    // only because of these.
    if (!element)
        return nullptr;
    if (p_isNamed(element, ZNTComicVineCollection::entityName()))
        return fromElement<ZNTComicVineCollection>(element);
    if (p_isNamed(element, ZNTComicVineIssue::entityName()))
        return fromElement<ZNTComicVineIssue>(element);
    if (p_isNamed(element, ZNTComicVineSeries::entityName()))
        return fromElement<ZNTComicVineSeries>(element);
    if (p_isNamed(element, ZNTComicVineAuthor::entityName()))
        return fromElement<ZNTComicVineAuthor>(element);
    if (p_isNamed(element, ZNTComicVineCharacter::entityName()))
        return fromElement<ZNTComicVineCharacter>(element);
    if (p_isNamed(element, ZNTComicVineStoryArc::entityName()))
        return fromElement<ZNTComicVineStoryArc>(element);
    // A detail answer wraps its record in "results", a name that says nothing about the kind, so
    // the choice is handed on to the link inside it.
    if (p_isNamed(element, QLatin1String("results")))
        return mm_createFromResultsNode(element, apiHost);
    return fromElement<ZNTComicVineQueryResultsItem>(element);
}

ZNTComicVineQueryResultsItemRef ZNTComicVineQueryResultsItem::mm_createFromResultsNode(const XmlNodeRef& results,
                                                                                      const QString& apiHost)
{
    // The record's own link, not a nested publisher's or credit's.
    XmlNodeRef link;
    // Only direct children are looked at, and the first match ends the search.
    for (const XmlNodeRef& child : results->children()) {
        if (child->isElement() && p_isNamed(child, QLatin1String("api_detail_url"))) {
            link = child;
            break;
        }
    }
    const XmlNodeRef text = link ? link->firstChild() : nullptr;
    // Without link text the kind is unknown. The null returned here makes pp_parseSearchResults()
    // of the page drop its values and records.
    if (!text || !text->isText())
        return nullptr;
    // The one-argument form is used when no host was given, leaving the choice of host to
    // entityTypeForURL().
    const QString kind = apiHost.isEmpty() ? entityTypeForURL(text->text()) : entityTypeForURL(text->text(), apiHost);
    const auto is = [&kind](QLatin1String name) { return kind.compare(name, Qt::CaseInsensitive) == 0; };
    // Whichever class is chosen, it is read from the "results" element itself, so "objtype" of a
    // detail record becomes "results" and not the kind found in the link.
    if (is(ZNTComicVineCollection::entityName()))
        return fromElement<ZNTComicVineCollection>(results);
    if (is(ZNTComicVineIssue::entityName()))
        return fromElement<ZNTComicVineIssue>(results);
    if (is(ZNTComicVineSeries::entityName()))
        return fromElement<ZNTComicVineSeries>(results);
    if (is(ZNTComicVineAuthor::entityName()))
        return fromElement<ZNTComicVineAuthor>(results);
    if (is(ZNTComicVineCharacter::entityName()))
        return fromElement<ZNTComicVineCharacter>(results);
    return fromElement<ZNTComicVineQueryResultsItem>(results); // story arcs too
}

void ZNTComicVineQueryResultsItem::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // Other nodes the walk hands over, such as comments, carry nothing to store.
    if (!node->isElement())
        return;
    if (p_isNamed(node, QLatin1String("publisher"))) {
        // The nested element gets a full record of its own, with its own walk, so its "name" or
        // "id" never mixes with those of the surrounding record.
        setValueForKey(node->name(), objectVariant(create(node)));
    } else if (p_isNamed(node, kImage)) {
        Dictionary links = Dictionary::create();
        for (const XmlNodeRef& child : node->children()) {
            // The test for children protects the firstChild() dereference on the next line, which
            // an empty element could not satisfy.
            if (child->isElement() && !child->children().isEmpty())
                links.setValue(child->name(), child->firstChild()->text());
        }
        // Stored even when no link was found, which is why hasImage() checks for entries and not
        // just for the key.
        setValueForKey(kImage, links.toVariant());
    } else if (p_isNamed(node, kCharacterCredits)) {
        // The constant is the key here, not the element's spelling, so the accessors find the list
        // under one fixed name.
        storeCreditList<ZNTComicVineCharacter>(*this, node, kCharacterCredits);
    } else if (p_isNamed(node, kPersonCredits)) {
        storeCreditList<ZNTComicVineAuthor>(*this, node, kPersonCredits);
    } else if (p_isNamed(node, kStoryArcCredits)) {
        storeCreditList<ZNTComicVineStoryArc>(*this, node, kStoryArcCredits);
    }
}

void ZNTComicVineQueryResultsItem::p_storeIssuesOf(const XmlNodeRef& element)
{
    // The element's own name becomes the key, so a subclass must pass that same name to
    // p_recordsUnder() or p_issuesNameAndNumberUnder() to read the list back.
    storeCreditList<ZNTComicVineIssue>(*this, element, element->name());
}

// ---- accessors -----------------------------------------------------------

QString ZNTComicVineQueryResultsItem::uid() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTComicVineQueryResultsItem::summary() const
{
    return textForKey(QStringLiteral("deck"));
}

QString ZNTComicVineQueryResultsItem::description() const
{
    return textForKey(QStringLiteral("description"));
}

QString ZNTComicVineQueryResultsItem::name() const
{
    return textForKey(QStringLiteral("name"));
}

QString ZNTComicVineQueryResultsItem::type() const
{
    const QString type = textForKey(QStringLiteral("objtype"));
    // The fallback covers records that were never read from an element, for example one made over
    // a dictionary without this entry.
    return type.isEmpty() ? QStringLiteral("n/a") : type;
}

QString ZNTComicVineQueryResultsItem::url() const
{
    return textForKey(QStringLiteral("site_detail_url"));
}

QString ZNTComicVineQueryResultsItem::apiUrl() const
{
    return textForKey(QStringLiteral("api_detail_url"));
}

bool ZNTComicVineQueryResultsItem::hasImage() const
{
    const Dictionary links = Dictionary::fromVariant(valueForKey(kImage));
    // The null test must come first: a missing or different value yields no dictionary to ask for
    // its entries. An entry with an empty text still counts, so true here does not promise a link
    // from imageURL().
    return !links.isNull() && !links.isEmpty();
}

QString ZNTComicVineQueryResultsItem::imageURL(imageSizes size) const
{
    if (!hasImage())
        return QString();
    const Dictionary links = Dictionary::fromVariant(valueForKey(kImage));
    // The row is tried in order and there is no fallback to another size. With only "thumb_url"
    // present, small returns it, while large returns an empty string although hasImage() is true.
    for (const QLatin1String key : imageKeysFor(size)) {
        const QString link = textOf(links.value(key));
        if (!link.isEmpty())
            return link;
    }
    return QString();
}

QImage ZNTComicVineQueryResultsItem::image(imageSizes size, const std::function<bool()>& stopCheck) const
{
    const QString link = imageURL(size);
    // Without a link no download is started. The picture is not kept, so each call with a link
    // fetches it again.
    return link.isEmpty() ? QImage() : ZNTWebServiceUtilities::imageFromUrl(link, kImageTimeout, stopCheck);
}

QStringList ZNTComicVineQueryResultsItem::aliases() const
{
    // The doubled backslash in the literal makes the separator two characters, not a line feed.
    // Skipping empty parts turns an absent value into an empty list instead of a list with one
    // empty string.
    return textForKey(QStringLiteral("aliases")).split(QLatin1String("\\n"), Qt::SkipEmptyParts);
}

ZNTComicVineQueryResultsItemRef ZNTComicVineQueryResultsItem::publisher() const
{
    return p_recordUnder<ZNTComicVineQueryResultsItem>(QStringLiteral("publisher"));
}

QString ZNTComicVineQueryResultsItem::publisherName() const
{
    // The record is held in a local so that it is looked up once and stays alive while its name is
    // read.
    const auto owner = publisher();
    return owner ? owner->name() : QString();
}

std::optional<QDateTime> ZNTComicVineQueryResultsItem::creationDate() const
{
    return stringDateToDate(textForKey(QStringLiteral("date_added")));
}

std::optional<QDateTime> ZNTComicVineQueryResultsItem::modificationDate() const
{
    return stringDateToDate(textForKey(QStringLiteral("date_last_updated")));
}

// The header only forward-declares the typed records, so this accessor and the next two are
// defined here, where the complete classes are included.
QList<std::shared_ptr<ZNTComicVineCharacter>> ZNTComicVineQueryResultsItem::characters() const
{
    return p_recordsUnder<ZNTComicVineCharacter>(kCharacterCredits);
}

QList<std::shared_ptr<ZNTComicVineAuthor>> ZNTComicVineQueryResultsItem::authors() const
{
    // The list is assembled anew on each call, but its entries are the stored records themselves,
    // shared and not copied.
    return p_recordsUnder<ZNTComicVineAuthor>(kPersonCredits);
}

QList<std::shared_ptr<ZNTComicVineStoryArc>> ZNTComicVineQueryResultsItem::storyArcs() const
{
    return p_recordsUnder<ZNTComicVineStoryArc>(kStoryArcCredits);
}

QStringList ZNTComicVineQueryResultsItem::pp_namesList(const QString& key) const
{
    QStringList names;
    // Just these two keys are known; any other gives an empty list. The names come through the
    // virtual accessors, so a subclass that overrides authors() or characters() changes the result
    // as well.
    if (key.compare(kPersonCredits, Qt::CaseInsensitive) == 0) {
        for (const auto& author : authors())
            names.append(author->name());
    } else if (key.compare(kCharacterCredits, Qt::CaseInsensitive) == 0) {
        for (const auto& character : characters())
            names.append(character->name());
    }
    return names;
}

QStringList ZNTComicVineQueryResultsItem::charactersNames() const
{
    return pp_namesList(kCharacterCredits);
}

QStringList ZNTComicVineQueryResultsItem::authorsNames() const
{
    return pp_namesList(kPersonCredits);
}

QStringList ZNTComicVineQueryResultsItem::storyArcsNames() const
{
    QStringList names;
    // Walks the arcs directly because pp_namesList() has no branch for their key.
    for (const auto& arc : storyArcs())
        names.append(arc->name());
    return names;
}

// ---- what several kinds share ----------------------------------------------

QList<Pair> ZNTComicVineQueryResultsItem::p_issuesNameAndNumberUnder(const QString& key) const
{
    QList<Pair> pairs;
    // The name goes left and the number right; p_issuesBlock() reads the sides in that order,
    // taking the right one as an integer. The order of the stored list is kept.
    for (const auto& issue : p_recordsUnder<ZNTComicVineIssue>(key))
        pairs.append(Pair(issue->name(), issue->indexInOwnerCollection()));
    return pairs;
}

qint64 ZNTComicVineQueryResultsItem::p_numberOfAppearances() const
{
    return integerForKey(QStringLiteral("count_of_issue_appearances"));
}

QString ZNTComicVineQueryResultsItem::p_gender() const
{
    // An absent value reads as 0 and so ends in the default branch with an empty string.
    switch (integerForKey(QStringLiteral("gender"))) {
    case 1:
        return QStringLiteral("Male");
    case 2:
        return QStringLiteral("Female");
    case 3:
        return QStringLiteral("Other");
    default:
        return QString();
    }
}

QString ZNTComicVineQueryResultsItem::p_issueText(const std::shared_ptr<ZNTComicVineIssue>& issue)
{
    if (!issue)
        return QStringLiteral("n/a");
    // No space before the bracket: an issue "Dawn" with number 3 gives "Dawn(3)", whereas the
    // lines of p_issuesBlock() have one.
    return issue->name() + QLatin1Char('(') + QString::number(issue->indexInOwnerCollection()) + QLatin1Char(')');
}

QStringList ZNTComicVineQueryResultsItem::p_issuesBlock(const QList<Pair>& issues)
{
    // Returning no lines at all, not even the heading, lets a subclass append the result without
    // checking for issues first.
    if (issues.isEmpty())
        return {};
    const QString rule(22, QLatin1Char('='));
    QStringList lines{rule, QStringLiteral("ISSUES"), rule};
    // The pair ("Dawn", 3) becomes a tab followed by "Dawn (3)".
    for (const Pair& issue : issues)
        lines.append(QLatin1Char('\t') + issue.left.toString() + QLatin1String(" (") + QString::number(issue.right.toLongLong())
                     + QLatin1Char(')'));
    return lines;
}

QString ZNTComicVineQueryResultsItem::p_dayText(const std::optional<QDateTime>& date)
{
    // Formats the date as the QDateTime holds it, with no change of time zone, so the day shown is
    // the one in its own zone.
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("n/a");
}

QString ZNTComicVineQueryResultsItem::p_momentText(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("n/a");
}

QString ZNTComicVineQueryResultsItem::p_flagText(bool flag)
{
    return flag ? QStringLiteral("YES") : QStringLiteral("NO");
}

// ---- equality and description ------------------------------------------------

std::optional<QString> ZNTComicVineQueryResultsItem::p_identity() const
{
    // Case folding makes two ids that differ only in letter case yield the same identity, which
    // equality is based on.
    return uid().toCaseFolded();
}

QStringList ZNTComicVineQueryResultsItem::p_descriptionLines() const
{
    // The values come from virtual accessors, so a subclass's overrides show up here. Upper-casing
    // applies to the fallback too, so a record without a type prints "N/A".
    QStringList lines{
        QStringLiteral("Type:") + type().toUpper(),
        QStringLiteral("API URL:") + apiUrl(),
        QStringLiteral("Added:") + p_momentText(creationDate()),
        QStringLiteral("Modified:") + p_momentText(modificationDate()),
        QStringLiteral("Name:") + name(),
        QStringLiteral("Summary:") + summary(),
        QStringLiteral("UID:") + uid(),
        QStringLiteral("URL:") + url(),
        QStringLiteral("Publisher:") + publisherName(),
        QStringLiteral("Has Image:") + p_flagText(hasImage()),
        QStringLiteral("Aliases:") + aliases().join(QLatin1String("; ")),
        QStringLiteral("Authors:") + authorsNames().join(QLatin1String(", ")),
        QStringLiteral("Characters:") + charactersNames().join(QLatin1String(", ")),
        QStringLiteral("Story Arcs:") + storyArcsNames().join(QLatin1String(", ")),
    };
    const QString text = description();
    // The block appears only when there is text. Its heading is 11 + 11 + 11 = 33 characters wide,
    // matching the closing rule of 33, so a changed heading needs a changed rule.
    if (!text.isEmpty()) {
        lines.append(QString(11, QLatin1Char('=')) + QLatin1String("DESCRIPTION") + QString(11, QLatin1Char('=')));
        lines.append(text);
        lines.append(QString(33, QLatin1Char('=')));
    }
    return lines;
}

QString ZNTComicVineQueryResultsItem::objectDescription() const
{
    // Joins whatever the virtual p_descriptionLines() returns, so a subclass extends the
    // description by overriding that method and not this one.
    return p_descriptionLines().join(QLatin1Char('\n'));
}

} // namespace ZNTComicVineLib
