/*
 * Holds one answer about a DOI and derives dates, names, identifiers and display texts from it.
 * The JSON constructors hand the members to ZNTWSObject and also store the serialised text under
 * kRawDataKey; the XML and plain-text ones store only the raw text. The getters here look their
 * keys up at each call and cache nothing, so they follow later changes to the values. source() and
 * objectDescription() are built on the other getters, and the latter falls back to the raw text
 * when there is no title.
 */
#include "webservices/doi/ZNTDOINegotiationItem.h"

#include "webservices/catalogue/PersonName.h"

#include <QDate>

using ZNTEBookLib::PublicationDate;

namespace ZNTDOINegotiationLib {

namespace {

// Tests the stored type itself, not whether it converts: a QStringList or a single text doesn't
// count as a list.
bool holdsList(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QVariantList;
}

// Each element of a list as text, empty ones kept; a lone value as one.
QStringList elementTexts(const QVariant& value)
{
    // A service may send one value where a list is usual: "1234-5678" gives a list of one, an
    // absent key an empty list.
    if (!holdsList(value))
        return value.isValid() ? QStringList{ZNTWebServicesCoreLib::ZNTWSObject::textOf(value)} : QStringList();
    QStringList out;
    const QVariantList elements = value.toList();
    out.reserve(elements.size());
    for (const QVariant& element : elements)
        out.append(ZNTWebServicesCoreLib::ZNTWSObject::textOf(element));
    return out;
}

// A CSL date's parts (year, month, day: as many as given) at that precision;
// none for parts that make no date.
std::optional<PublicationDate> dateOfParts(const QVariantList& parts)
{
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    qint64 numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        numbers[i] = ZNTWebServicesCoreLib::ZNTWSObject::integerOf(parts.at(i));
        // One range serves all three parts, so a zero month or day refuses the whole date. The
        // upper bound keeps the year within four digits and the casts to int below lossless;
        // whether the month and day exist is left to the date classes.
        if (numbers[i] < 1 || numbers[i] > 9999)
            return std::nullopt;
    }
    if (parts.size() == 3)
        return PublicationDate::fromDate(QDate(int(numbers[0]), int(numbers[1]), int(numbers[2])));
    // Zero-padded to the ISO form that is handed to parse(): {987} becomes "0987" and {2021, 3}
    // becomes "2021-03", so a missing month or day is never made up.
    QString text = QStringLiteral("%1").arg(numbers[0], 4, 10, QLatin1Char('0'));
    if (parts.size() == 2)
        text += QStringLiteral("-%1").arg(numbers[1], 2, 10, QLatin1Char('0'));
    return PublicationDate::parse(text);
}

} // namespace

ZNTDOINegotiationItem::ZNTDOINegotiationItem(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTDOINegotiationItem::ZNTDOINegotiationItem(const JsonItem& item)
    : ZNTWSObject(item)
{
    setValueForKey(QString(kRawDataKey), QString::fromUtf8(item.toJson()));
}

// The text has to be taken while the item is still full. std::move() here only passes a reference,
// so whichever argument is evaluated first, the content moves later, in the base initialiser of
// the constructor below.
ZNTDOINegotiationItem::ZNTDOINegotiationItem(JsonItem&& item)
    : ZNTDOINegotiationItem(QString::fromUtf8(item.toJson()), std::move(item))
{
}

// Takes the text ready-made, because item has been given away to the base by the time the body
// runs.
ZNTDOINegotiationItem::ZNTDOINegotiationItem(const QString& json, JsonItem&& item)
    : ZNTWSObject(std::move(item))
{
    setValueForKey(QString(kRawDataKey), json);
}

// A null node is accepted and leaves the object without raw data.
ZNTDOINegotiationItem::ZNTDOINegotiationItem(const ZNTMetadataLib::XmlNodeRef& node)
{
    if (node)
        setValueForKey(QString(kRawDataKey), node->toString());
}

ZNTDOINegotiationItem::ZNTDOINegotiationItem(const QString& text)
{
    setValueForKey(QString(kRawDataKey), text);
}

QString ZNTDOINegotiationItem::rawData() const
{
    return textForKey(kRawDataKey);
}

// Reads the print date only; a record without "published-print" gives none, even if it carries
// other dates.
std::optional<PublicationDate> ZNTDOINegotiationItem::pubblicationDate() const
{
    return p_dateFromDateParts(QStringLiteral("published-print"));
}

std::optional<PublicationDate> ZNTDOINegotiationItem::creationDate() const
{
    return p_dateFromDateParts(QStringLiteral("created"));
}

// Expects a list of lists below the key: "date-parts" [[2021, 3, 5]] gives 5 March 2021. A flat
// [2021, 3, 5] gives none, because its first element is no list; an empty inner list is refused by
// dateOfParts().
std::optional<PublicationDate> ZNTDOINegotiationItem::p_dateFromDateParts(const QString& key) const
{
    const QVariant dates = p_valueForDict(key, QStringLiteral("date-parts"));
    if (!holdsList(dates))
        return std::nullopt;
    const QVariantList ranges = dates.toList();
    // A range gives two dates; the first is the one published.
    if (ranges.isEmpty() || !holdsList(ranges.first()))
        return std::nullopt;
    return dateOfParts(ranges.first().toList());
}

QStringList ZNTDOINegotiationItem::authors() const
{
    QStringList names;
    const QVariant list = valueForKey(QStringLiteral("author"));
    if (!holdsList(list))
        return names;
    const QVariantList entries = list.toList();
    for (const QVariant& entry : entries) {
        const Dictionary author = Dictionary::fromVariant(entry);
        // An entry that is no dictionary is passed over, and so is one whose parts make no name,
        // so the result can be shorter than "author"; the order of the rest is kept.
        if (author.isNull())
            continue;
        const QString name = WebCatalogue::personName(textOf(author.value(QStringLiteral("given"))),
                                                       textOf(author.value(QStringLiteral("family"))));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Gives one pair per number, the DOI first, then ISSNs, then ISBNs. Repeated or empty list
// elements are passed on as they came.
QList<Pair> ZNTDOINegotiationItem::identifiers() const
{
    QList<Pair> out;
    const QString doiText = doi();
    if (!doiText.isEmpty())
        out.append(Pair(QStringLiteral("doi"), doiText));
    for (const QString& issn : elementTexts(valueForKey(QStringLiteral("ISSN"))))
        out.append(Pair(QStringLiteral("ISSN"), issn));
    for (const QString& isbn : elementTexts(valueForKey(QStringLiteral("ISBN"))))
        out.append(Pair(QStringLiteral("ISBN"), isbn));
    return out;
}

QString ZNTDOINegotiationItem::category() const
{
    // Joined without a blank, and empty elements keep their place: "a", "" and "b" give "a,,b".
    return elementTexts(valueForKey(QStringLiteral("subject"))).join(QLatin1Char(','));
}

// Container "Acta", volume "12", issue "3" and pages "45-67" give "Acta 12 (3) pp. 45-67". Without
// a container the result is empty, whatever else is known.
QString ZNTDOINegotiationItem::source() const
{
    const QString container = ownerCollection();
    if (container.isEmpty())
        return QString();
    // The volume always has its place, so a missing one shows as two blanks.
    QStringList parts{container, volume()};
    const QString issueText = issue();
    if (!issueText.isEmpty())
        parts.append(QLatin1Char('(') + issueText + QLatin1Char(')'));
    const QString pages = pageRange();
    if (!pages.isEmpty())
        parts << QStringLiteral("pp.") << pages;
    return parts.join(QLatin1Char(' '));
}

QString ZNTDOINegotiationItem::objectDescription() const
{
    const QString titleText = title();
    if (titleText.isEmpty())
        return rawData();
    // These lines appear even when their value is empty, so a label can stand alone; the date line
    // below is left out when there is no date.
    QStringList lines{
        QStringLiteral("Title: ") + titleText,
        QStringLiteral("Authors: ") + authors().join(QLatin1Char(',')),
        QStringLiteral("Publisher: ") + publisher(),
    };
    if (const auto date = pubblicationDate())
        lines.append(QStringLiteral("Pubblicated: ") + date->text());
    lines << QStringLiteral("Subject: ") + category() << QStringLiteral("Type: ") + type()
          << QStringLiteral("Collection: ") + ownerCollection() << QStringLiteral("Index in Collection: ") + volume()
          << QStringLiteral("Issue: ") + issue() << QStringLiteral("Page: ") + pageRange();
    // Adds a line per identifier, labelled with the pair's left side, so several ISSNs give
    // several lines.
    for (const Pair& id : identifiers())
        lines.append(id.left.toString() + QStringLiteral(": ") + id.right.toString());
    lines << QStringLiteral("URL: ") + url() << QStringLiteral("Reference Count: ") + QString::number(referenceCount())
          << QStringLiteral("Score: ") + textOf(score());
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ZNTDOINegotiationItem::p_identity() const
{
    // DOIs ignore letter case, so "10.1000/ABC" and "10.1000/abc" must give the same identity.
    return doi().toCaseFolded();
}

} // namespace ZNTDOINegotiationLib
