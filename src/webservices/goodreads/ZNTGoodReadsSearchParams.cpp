/*
 * Keeps the terms of a search and writes them as a request. The title and the rating live in the
 * property store of the base class, while authors and ISBNs are lists held beside it. query()
 * chooses the form by kind and reads both places at the moment of the call, so the setters must
 * come first. Each search term goes through plusEncoded, the key marker does not.
 */
#include "webservices/goodreads/ZNTGoodReadsSearchParams.h"

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/goodreads/GoodReadsValues.h"

namespace ZNTGoodReadsLib {

namespace {

const QLatin1String kAnd(" and ");

QStringList nonEmpty(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts) {
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// The text as one query value the service reads: encoded, blanks as "+".
QString plusEncoded(const QString& text)
{
    // The replacement has to follow the encoding: a "%20" typed in a title has become "%2520" by
    // then and is not mistaken for a blank.
    return ZNTWebServiceUtilities::queryValue(text).replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace

QString ZNTGoodReadsSearchParams::title() const
{
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(valueForKey(QStringLiteral("title")));
}

void ZNTGoodReadsSearchParams::setTitle(const QString& title)
{
    setValueForKey(QStringLiteral("title"), title);
}

qint64 ZNTGoodReadsSearchParams::rating() const
{
    return ZNTWebServicesCoreLib::ZNTWSObject::integerOf(valueForKey(QStringLiteral("rating")));
}

void ZNTGoodReadsSearchParams::setRating(qint64 rating)
{
    setValueForKey(QStringLiteral("rating"), rating);
}

void ZNTGoodReadsSearchParams::setAuthors(const QStringList& names)
{
    // Dropping empty names keeps the join from writing " and " with nothing beside it; if all are
    // empty, the author part is left out.
    mmauthors = nonEmpty(names);
}

void ZNTGoodReadsSearchParams::setIsbns(const QStringList& isbns)
{
    mmISBN = nonEmpty(isbns);
}

QString ZNTGoodReadsSearchParams::pp_searchValue() const
{
    QStringList parts;
    const QString searched = title();
    if (!searched.isEmpty())
        parts.append(searched);
    if (!mmauthors.isEmpty())
        parts.append(mmauthors.join(kAnd));
    if (!mmISBN.isEmpty())
        parts.append(mmISBN.join(kAnd));
    // Joining comes before encoding, so the separator is encoded too: the title "Emma" and the
    // author "Jane Austen" give "q=Emma%26Jane+Austen". With nothing set the result is "q=".
    return QStringLiteral("q=") + plusEncoded(parts.join(QLatin1Char('&')));
}

QString ZNTGoodReadsSearchParams::query(const QString& kind)
{
    const QString key = ZNTWebServiceUtilities::kApiKeyMarker;
    if (kind.compare(kSearchIndex, Qt::CaseInsensitive) == 0)
        return QStringLiteral("/search.xml?key=") + key + QLatin1Char('&') + pp_searchValue();
    if (kind.compare(kBookTitle, Qt::CaseInsensitive) != 0)
        return pp_searchValue();

    const QString searched = title();
    if (searched.isEmpty())
        return QString();
    QString url = QStringLiteral("/book/title.xml?");
    if (!mmauthors.isEmpty()) {
        // The loop variable is a reference, so a later "search_index" request sends the
        // title-cased names as well.
        for (QString& name : mmauthors)
            name = titleCased(name);
        url += QStringLiteral("author=") + plusEncoded(mmauthors.join(kAnd));
    }
    url += QStringLiteral("&key=") + key + QStringLiteral("&title=") + plusEncoded(searched);
    if (rating() > 0)
        url += QStringLiteral("&rating=") + QString::number(rating());
    return url;
}

} // namespace ZNTGoodReadsLib
