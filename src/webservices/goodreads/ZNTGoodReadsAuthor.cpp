/*
 * Builds an author record from an XML element and reads it back through typed accessors. create()
 * fills the inherited keyed store, and the accessors look their values up there on every call.
 * summary() and objectDescription() are put together from those accessors, so a change to one of
 * them shows in both texts that use it.
 */
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"

#include "webservices/goodreads/GoodReadsValues.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

ZNTGoodReadsAuthorRef ZNTGoodReadsAuthor::create(const XmlNodeRef& element)
{
    auto author = std::make_shared<ZNTGoodReadsAuthor>();
    const QLatin1String kName("author");
    // The children must be read before the attributes: the attribute loop below then overwrites an
    // "id" that a child has stored.
    author->p_readElement(element, {kName});
    if (!p_isNamed(element, kName))
        return author;
    // The attribute is the service's own identifier of the element: it wins
    // over a child of the same name.
    for (const ZNTMetadataLib::XmlNode::Attribute& attribute : element->attributes()) {
        // An empty attribute is passed over, so the "id" of a child stays in place; the first
        // attribute with a value ends the search.
        if (attribute.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && !attribute.value.isEmpty()) {
            author->setValueForKey(QStringLiteral("id"), attribute.value);
            break;
        }
    }
    return author;
}

QString ZNTGoodReadsAuthor::name() const
{
    return textForKey(QStringLiteral("name"));
}

QString ZNTGoodReadsAuthor::biography() const
{
    return withLineEnds(textForKey(QStringLiteral("about")));
}

QString ZNTGoodReadsAuthor::birthDate() const
{
    return textForKey(QStringLiteral("born_at"));
}

QString ZNTGoodReadsAuthor::deathDate() const
{
    return textForKey(QStringLiteral("died_at"));
}

QString ZNTGoodReadsAuthor::hometown() const
{
    return textForKey(QStringLiteral("hometown"));
}

qint64 ZNTGoodReadsAuthor::worksCount() const
{
    return integerForKey(QStringLiteral("works_count"));
}

QString ZNTGoodReadsAuthor::gender() const
{
    return textForKey(QStringLiteral("gender"));
}

QString ZNTGoodReadsAuthor::summary() const
{
    // Collects only what is known, so that the brackets appear only around something. With a town
    // and no birth date the result is "Ann Lee, female(Leeds)", even if a death date is stored.
    // The comma after the name stays when the gender is empty.
    QStringList details;
    const QString town = hometown();
    if (!town.isEmpty())
        details.append(town);
    const QString born = birthDate();
    if (!born.isEmpty()) {
        const QString died = deathDate();
        details.append(died.isEmpty() ? born : born + QStringLiteral(" - ") + died);
    }
    QString out = name() + QStringLiteral(", ") + gender();
    if (!details.isEmpty())
        out += QLatin1Char('(') + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

QString ZNTGoodReadsAuthor::objectDescription() const
{
    QStringList lines{
        ZNTGoodReadsQueryResultItem::objectDescription(),
        QStringLiteral("Name:") + name(),
        QStringLiteral("Gender:") + gender(),
        QStringLiteral("Date Of Birth:") + birthDate(),
        QStringLiteral("Date Of Death:") + deathDate(),
        QStringLiteral("Living in:") + hometown(),
        QStringLiteral("Number Of Works:") + QString::number(worksCount()),
    };
    lines += p_heading(QStringLiteral("Biography"));
    lines.append(biography());
    return p_joinedLines(lines);
}

} // namespace ZNTGoodReadsLib
