/*
 * Reads one metadata record through accessors that look up the underlying store on demand. Lists
 * are gathered from nested entries with blank ones left out, and source() and objectDescription()
 * are assembled from the other accessors. Those are virtual, so a subclass that overrides one
 * changes the composed texts too.
 */
#include "webservices/springer/ZNTSpringerItem.h"

#include "webservices/catalogue/PersonName.h"

namespace ZNTSpringerLib {

namespace {

// A creator as the service writes it, family name first ("Smith, John");
// the given names first, with nothing but single blanks between the parts.
QString creatorName(const QString& written)
{
    // Splitting yields at least one piece, even for an empty text, so a size of 1 means no comma,
    // and past that test pieces 0 and 1 both exist.
    const QStringList pieces = written.split(QLatin1Char(','));
    if (pieces.size() == 1)
        return written.trimmed();
    // Given names go first: "Smith, John" is passed as " John" and "Smith".
    return WebCatalogue::personName(pieces.at(1), pieces.at(0));
}

} // namespace

ZNTSpringerItem::ZNTSpringerItem(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTSpringerItem::ZNTSpringerItem(const JsonItem& item)
    : ZNTWSObject(item)
{
}

QList<Pair> ZNTSpringerItem::identifiers() const
{
    QList<Pair> out;
    // The order is fixed, and the names double as line labels in objectDescription().
    for (const QString& name : {QStringLiteral("issn"), QStringLiteral("doi"), QStringLiteral("isbn")}) {
        const QString value = textForKey(name);
        if (!value.isEmpty())
            out.append(Pair(name, value));
    }
    return out;
}

QStringList ZNTSpringerItem::authors() const
{
    QStringList names;
    for (const QVariant& creator : p_valuesForArrayOfDict(QStringLiteral("creators"), QStringLiteral("creator"))) {
        const QString name = creatorName(textOf(creator));
        // Tested after the formatting, so a creator of blanks alone, trimmed to "", is dropped
        // too.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList ZNTSpringerItem::urls() const
{
    QStringList links;
    for (const QVariant& value : p_valuesForArrayOfDict(QStringLiteral("url"), QStringLiteral("value"))) {
        const QString link = textOf(value);
        if (!link.isEmpty())
            links.append(link);
    }
    return links;
}

QString ZNTSpringerItem::source() const
{
    const QString name = publicationName();
    // The other parts mean little without the publication they refer to, so they are not even
    // read.
    if (name.isEmpty())
        return QString();
    QStringList parts{name};
    if (const QString v = volume(); !v.isEmpty())
        parts.append(QStringLiteral("vol. ") + v);
    if (const QString i = issue(); !i.isEmpty())
        parts.append(QLatin1Char('(') + i + QLatin1Char(')'));
    // The record gives no last page: the range stays open.
    if (const QString p = startingPage(); !p.isEmpty())
        parts.append(QStringLiteral("p. ") + p + QLatin1Char('-'));
    // Takes what stands before the first "-": "2014-05-01" gives "2014", and a date without "-" is
    // kept whole. With volume 12, issue 3 and page 45 the result is "J, vol. 12, (3), p. 45-,
    // 2014".
    if (const QString date = publicationDate(); !date.isEmpty())
        parts.append(date.section(QLatin1Char('-'), 0, 0));
    return parts.join(QStringLiteral(", "));
}

QString ZNTSpringerItem::objectDescription() const
{
    // These lines are added without a test, so an empty value still leaves its label and the fixed
    // lines keep their order.
    QStringList lines{
        QStringLiteral("Title: ") + title(),
        QStringLiteral("Authors: ") + authors().join(QLatin1Char(',')),
        QStringLiteral("Publisher: ") + publisher(),
        QStringLiteral("Pubblicated: ") + publicationDate(),
    };
    for (const Pair& id : identifiers())
        lines.append(id.left.toString() + QStringLiteral(": ") + id.right.toString());
    // "+" binds tighter than "<<", so label and value are joined before the line is appended.
    lines << QStringLiteral("Copyright: ") + rights() << QStringLiteral("Type: ") + type()
          << QStringLiteral("Collection: ") + publicationName() << QStringLiteral("Journal ID: ") + journalID()
          << QStringLiteral("Index in Collection: ") + volume() << QStringLiteral("Issue: ") + issue()
          << QStringLiteral("Starting Page: ") + startingPage() << QStringLiteral("Topical Collection: ") + topicalCollection()
          << QStringLiteral("Source: ") + source() << QStringLiteral("Abstract: ") + synopsis()
          << QStringLiteral("Open Access: ") + (openAccess() ? QStringLiteral("YES") : QStringLiteral("NO"))
          << QStringLiteral("URL: ") + urls().join(QLatin1Char('\n'));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ZNTSpringerItem::p_identity() const
{
    // Folding makes "DOI:10.1/AB" and "doi:10.1/ab" the same identity. The optional is filled even
    // for a record without an identifier, with "".
    return id().toCaseFolded();
}

} // namespace ZNTSpringerLib
