/*
 * Builds a work from an answer's XML element and answers questions about it from what was read.
 * While the element is read, author elements are diverted into mmAuthors and the rest is left to
 * the base class. Most getters then look up one named field in the language asked, and the series
 * indexes are cut out of the series texts themselves. Nothing is cached beyond the author list.
 */
#include "webservices/librarything/ZNTLibraryThingWork.h"

#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTLibraryThingsLib {

// Reading happens in this constructor and not in the base one, because a virtual call from a base
// constructor would not reach the override below, and mmAuthors would not exist yet.
ZNTLibraryThingWork::ZNTLibraryThingWork(const XmlNodeRef& element)
{
    p_readElement(element);
}

void ZNTLibraryThingWork::p_parseXmlTextNodeWithAttributes(const XmlNodeRef& element)
{
    // An author goes into mmAuthors alone; the base class does not see the element, so it keeps no
    // second copy.
    if (ServiceXml::isElementNamed(element, QLatin1String("author")))
        mmAuthors.append(ZNTLibraryThingAuthor::ofWorkAuthor(element));
    else
        ZNTLibraryThingQueryResultItem::p_parseXmlTextNodeWithAttributes(element);
}

QString ZNTLibraryThingWork::title() const
{
    return textForKey(QStringLiteral("title"));
}

QStringList ZNTLibraryThingWork::authorsNames() const
{
    // One name for each author in the order of authors(), with empty or repeated names kept, so
    // positions match in both lists.
    QStringList names;
    for (const ZNTLibraryThingAuthorRef& author : mmAuthors)
        names.append(author->name());
    return names;
}

QStringList ZNTLibraryThingWork::awards(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("awards"), language);
}

QStringList ZNTLibraryThingWork::pubblicationDate(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("originalpublicationdate"), language);
}

QStringList ZNTLibraryThingWork::characters(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("characternames"), language);
}

QStringList ZNTLibraryThingWork::originalLanguage(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("originallanguage"), language);
}

QStringList ZNTLibraryThingWork::originalTitle(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("originaltitle"), language);
}

QStringList ZNTLibraryThingWork::series(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("series"), language);
}

QStringList ZNTLibraryThingWork::synopsis(const QString& language) const
{
    // The fields are tried in order and never merged. Since a lookup falls back to a field's first
    // version, a "description" in another language wins over a "haikusummary" in the language
    // asked.
    for (const char* field : {"description", "haikusummary", "disambiguation"}) {
        const QStringList values = fieldValuesByName(QLatin1String(field), language);
        if (!values.isEmpty())
            return values;
    }
    return QStringList();
}

QStringList ZNTLibraryThingWork::publisherSeries(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("publisherseries"), language);
}

// The indexes match series() by position only when both are asked for the same language.
QStringList ZNTLibraryThingWork::indexesInSeries(const QString& language) const
{
    return indexesOf(series(language));
}

QStringList ZNTLibraryThingWork::indexesInPublisherSeries(const QString& language) const
{
    return indexesOf(publisherSeries(language));
}

QStringList ZNTLibraryThingWork::canonicalTitle(const QString& language) const
{
    return fieldValuesByName(QStringLiteral("canonicaltitle"), language);
}

QList<Pair> ZNTLibraryThingWork::identifiers() const
{
    if (!isValid())
        return {};
    return {Pair(QString(kIdentifierType), uid())};
}

QStringList ZNTLibraryThingWork::indexesOf(const QStringList& seriesValues)
{
    QStringList indexes;
    for (const QString& value : seriesValues) {
        // The first "(" decides, even if a number follows in a later pair: "Saga (new) (3)" gives
        // "new".
        const qsizetype open = value.indexOf(QLatin1Char('('));
        if (open < 0) {
            // A value without an index still adds an entry; skipping it would shift every later
            // index to the wrong series.
            indexes.append(QStringLiteral("-1"));
            continue;
        }
        // The ")" that closes this "(": one standing before it closes nothing.
        qsizetype close = value.indexOf(QLatin1Char(')'), open + 1);
        // An unclosed bracket runs to the end: in "Saga (4" open is 5 and close becomes 7, so one
        // character, "4", is taken.
        if (close < 0)
            close = value.size();
        const QString enclosed = value.mid(open + 1, close - open - 1);
        // For "Saga (2|5)" the enclosed text is "2|5" and section 0 is "2"; a text without "|"
        // comes back whole.
        indexes.append(enclosed.section(QLatin1Char('|'), 0, 0));
    }
    return indexes;
}

QString ZNTLibraryThingWork::objectDescription() const
{
    const QString bar = QStringLiteral(" | ");
    // Fields that depend on a language are read for kEnglish. Synopses are joined by line breaks,
    // so the text can have more lines than labels.
    return QStringList{ZNTLibraryThingQueryResultItem::objectDescription(),
                       QStringLiteral("Title:") + title(),
                       QStringLiteral("Original Title:") + originalTitle(kEnglish).join(bar),
                       QStringLiteral("Canonical Title:") + canonicalTitle(kEnglish).join(bar),
                       QStringLiteral("Authors:") + authorsNames().join(QStringLiteral(", ")),
                       QStringLiteral("Original Language:") + originalLanguage(kEnglish).join(bar),
                       QStringLiteral("Pubblication Date:") + pubblicationDate(kEnglish).join(bar),
                       QStringLiteral("Synopsis:") + synopsis(kEnglish).join(QLatin1Char('\n')),
                       QStringLiteral("Awards:") + awards(kEnglish).join(bar)}
        .join(QLatin1Char('\n'));
}

} // namespace ZNTLibraryThingsLib
