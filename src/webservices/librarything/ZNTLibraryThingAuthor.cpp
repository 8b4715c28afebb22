/*
 * Turns LibraryThing author XML into a record and derives display values from it. The XML
 * constructor runs the inherited element walk, which hands elements to the two parse overrides
 * here, while ofWorkAuthor() calls the text handler directly and walks nothing. Both routes leave
 * the name and author code as properties under the same two keys. Life facts stay in the inherited
 * Common Knowledge fields and are looked up again at each call, so nothing derived is cached.
 * summary() and objectDescription() sit on top and combine the other accessors for English.
 */
#include "webservices/librarything/ZNTLibraryThingAuthor.h"

#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTLibraryThingsLib {

namespace {

const QLatin1String kAuthorNameKey("name");
const QLatin1String kAuthorCodeKey("authorcode");

QString barJoined(const QStringList& values)
{
    return values.join(QLatin1Char('|'));
}

} // namespace

ZNTLibraryThingAuthor::ZNTLibraryThingAuthor(const XmlNodeRef& element)
{
    // The element is read in this body, not passed to the base constructor: while a base
    // constructor runs, virtual calls reach only the base versions, so the author overrides below
    // would be bypassed and the name and code never picked up.
    p_readElement(element);
}

std::shared_ptr<ZNTLibraryThingAuthor> ZNTLibraryThingAuthor::ofWorkAuthor(const XmlNodeRef& element)
{
    auto author = std::make_shared<ZNTLibraryThingAuthor>();
    // Without an element the default-constructed record is returned, never a null pointer, and
    // "id" and "type" are not set on it.
    if (!element)
        return author;
    author->p_parseXmlTextNodeWithAttributes(element);
    // Calling the handler directly leaves out the last step of p_readElement(), so the two
    // attributes that uid() and type() read are stored here.
    author->setValueForKey(QStringLiteral("id"), ServiceXml::attributeText(element, QLatin1String("id")));
    author->setValueForKey(QStringLiteral("type"), ServiceXml::attributeText(element, QLatin1String("type")));
    return author;
}

void ZNTLibraryThingAuthor::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // Anything but "author" must go on to the base version. That is where "commonknowledge" is
    // recognised; without this call the record would have no fields and all the life facts would
    // come back empty.
    if (!ServiceXml::isElementNamed(node, QLatin1String("author"))) {
        ZNTLibraryThingQueryResultItem::p_parseXmlNotTextNode(node);
        return;
    }
    setValueForKey(kAuthorCodeKey, ServiceXml::attributeText(node, QLatin1String("authorcode")));
    for (const XmlNodeRef& child : node->children()) {
        // An empty "name" element is passed over, so it cannot wipe out a name already stored. If
        // several have content, the last one wins.
        if (ServiceXml::isElementNamed(child, QLatin1String("name")) && child->firstChild())
            setValueForKey(kAuthorNameKey, child->firstChild()->text());
    }
}

void ZNTLibraryThingAuthor::p_parseXmlTextNodeWithAttributes(const XmlNodeRef& element)
{
    if (!ServiceXml::isElementNamed(element, QLatin1String("author"))) {
        ZNTLibraryThingQueryResultItem::p_parseXmlTextNodeWithAttributes(element);
        return;
    }
    // Same keys as in the child-element shape above, so name() and authorCode() need not know
    // which shape was read.
    setValueForKey(kAuthorCodeKey, ServiceXml::attributeText(element, QLatin1String("authorcode")));
    setValueForKey(kAuthorNameKey, ServiceXml::leadingText(element));
}

QString ZNTLibraryThingAuthor::name() const
{
    return textForKey(kAuthorNameKey);
}

QString ZNTLibraryThingAuthor::authorCode() const
{
    return textForKey(kAuthorCodeKey);
}

QString ZNTLibraryThingAuthor::url() const
{
    const QString address = ZNTLibraryThingQueryResultItem::url();
    const QString code = authorCode();
    if (address.isEmpty() || code.isEmpty())
        return address;
    // With code "doejane", "site/author/123" becomes "site/author/doejane". An address ending in
    // "/" has an empty last part, so the code is added after the slash. One with no "/" is a
    // single part and is replaced whole. The split yields at least one part, so last() has an
    // element to assign.
    QStringList parts = address.split(QLatin1Char('/'));
    parts.last() = code;
    return parts.join(QLatin1Char('/'));
}

QStringList ZNTLibraryThingAuthor::awards(const QString& language) const
{
    // The text passed here and in the similar accessors below is the field's "name", not its
    // display name. A record without that field gives an empty list.
    return fieldValuesByName(QStringLiteral("awards"), language);
}

QString ZNTLibraryThingAuthor::biography(const QString& language) const
{
    QStringList values = fieldValuesByName(QStringLiteral("biography"), language);
    // The fallback depends on the list being empty, not on its text: a "biography" field holding
    // one blank fact still keeps "disambiguation" from being used.
    if (values.isEmpty())
        values = fieldValuesByName(QStringLiteral("disambiguation"), language);
    if (values.isEmpty())
        return QString();
    QString text = values.join(QLatin1Char('\n'));
    text.replace(QLatin1String("<br />"), QLatin1String("\n"), Qt::CaseInsensitive);
    // The marker is looked for without its "<", as it stands in the text: "![CDATA[Born in
    // Ohio.]]>" becomes "Born in Ohio.". The 8 and 3 are the lengths of the opening and closing
    // markers and must change with them. The closing marker is dropped only when the text began
    // with "!".
    if (text.startsWith(QLatin1Char('!'))) {
        const qsizetype open = text.indexOf(QLatin1String("![CDATA["), 0, Qt::CaseInsensitive);
        if (open >= 0)
            text.remove(open, 8);
        if (text.endsWith(QLatin1String("]]>")))
            text.chop(3);
    }
    // Trimming comes last so that line ends made from leading or trailing "<br />" tags go too, as
    // does blank space just inside the wrapper.
    return text.trimmed();
}

QStringList ZNTLibraryThingAuthor::placeOfBirth(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("birthplace"), language);
}

QStringList ZNTLibraryThingAuthor::placeOfDeath(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("deathplace"), language);
}

QStringList ZNTLibraryThingAuthor::gender(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("gender"), language);
}

QStringList ZNTLibraryThingAuthor::birthDate(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("birthdate"), language);
}

QStringList ZNTLibraryThingAuthor::deathDate(const QString& language) const
{
    // The key is "dateofdeath", although its counterpart is "birthdate". Whole names are compared,
    // so a key formed by analogy would find nothing.
    return fieldValuesByName(QStringLiteral("dateofdeath"), language);
}

QStringList ZNTLibraryThingAuthor::nationality(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("nationality"), language);
}

QStringList ZNTLibraryThingAuthor::otherNames(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("othernames"), language);
}

QStringList ZNTLibraryThingAuthor::legalName(const QString& language) const
{
    QStringList names;
    for (const QString& value : fieldValuesByName(QStringLiteral("legalname"), language)) {
        QStringList parts = value.split(QLatin1Char(','));
        // A value without a comma is taken to be in reading order already and is kept exactly as
        // it is, untrimmed.
        if (parts.size() < 2) {
            names.append(value);
            continue;
        }
        for (QString& part : parts)
            part = part.trimmed();
        // The first part moves to the end and the others keep their order. For "Doe," the parts
        // are "Doe" and an empty text, which join as " Doe"; the outer trim removes that leading
        // space.
        parts.append(parts.takeFirst());
        names.append(parts.join(QLatin1Char(' ')).trimmed());
    }
    return names;
}

QStringList ZNTLibraryThingAuthor::occupations(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("occupations"), language);
}

QStringList ZNTLibraryThingAuthor::residences(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("placesofresidence"), language);
}

QStringList ZNTLibraryThingAuthor::education(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("education"), language);
}

QString ZNTLibraryThingAuthor::summary() const
{
    QStringList names = legalName(kEnglish);
    if (names.isEmpty())
        names.append(name());
    // The comma is written even when no gender is known, so the head is then "Jane Doe, ".
    const QString head = barJoined(names) + QStringLiteral(", ") + barJoined(gender(kEnglish));

    QStringList facts;
    const QString birthPlace = barJoined(placeOfBirth(kEnglish));
    if (!birthPlace.isEmpty())
        facts.append(birthPlace);
    const QString born = barJoined(birthDate(kEnglish));
    if (!born.isEmpty()) {
        const QString died = barJoined(deathDate(kEnglish));
        if (died.isEmpty()) {
            facts.append(born);
        } else {
            const QString deathPlace = barJoined(placeOfDeath(kEnglish));
            // With gender "female", birthplace "Boston", birth "1900", death place "Paris" and
            // death "1980", the result is "Jane Doe, female(Boston, 1900 - Paris, 1980)". Without
            // the death place, this fact is "1900 - 1980".
            facts.append(born + QStringLiteral(" - ") + (deathPlace.isEmpty() ? QString() : deathPlace + QStringLiteral(", "))
                         + died);
        }
    }
    if (facts.isEmpty())
        return head;
    return head + QLatin1Char('(') + facts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString ZNTLibraryThingAuthor::objectDescription() const
{
    const QString bar = QStringLiteral(" | ");
    // The base version is named with its class, since an unqualified call would recurse into this
    // one. A biography may hold line ends of its own, so the number of lines is not fixed.
    return QStringList{ZNTLibraryThingQueryResultItem::objectDescription(),
                       QStringLiteral("Author Code:") + authorCode(),
                       summary(),
                       QStringLiteral("Nationality:") + nationality(kEnglish).join(bar),
                       QStringLiteral("Education:") + education(kEnglish).join(bar),
                       QStringLiteral("Awards:") + awards(kEnglish).join(bar),
                       QStringLiteral("Residences:") + residences(kEnglish).join(bar),
                       QStringLiteral("Biography:") + biography(kEnglish)}
        .join(QLatin1Char('\n'));
}

} // namespace ZNTLibraryThingsLib
