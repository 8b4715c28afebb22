/*
 * Sorts one answer into its kind and gives its count, its records and the addresses of its other
 * pages. count() and items() look at the answer's members, while the page size comes from the text
 * of the request kept in mQueryUsed. Start, current page and page count all rest on that size.
 * p_getPageUrl() builds no new request: it edits the old address in place, so the other parameters
 * stay as they were sent.
 */
#include "webservices/mediawiki/ZNTWikiQueryResults.h"

#include "webservices/catalogue/CatalogueService.h"
#include "webservices/mediawiki/ZNTWikiError.h"
#include "webservices/mediawiki/ZNTWikiItem.h"
#include "webservices/mediawiki/ZNTWikiPageContent.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"

#include <algorithm>
#include <functional>

using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace ZNTWikiMediaLib {

namespace {

const QLatin1String kQuery("query");
const QLatin1String kOffsetParameter("sroffset=");

// The record of the class a page object asks for.
ZNTWSObjectRef pageRecord(const Dictionary& page)
{
    if (page.hasKey(QStringLiteral("pageimage")) || page.hasKey(QStringLiteral("thumbnail")))
        return std::make_shared<ZNTWikiThumbnail>(page);
    if (page.hasKey(QStringLiteral("contentmodel")))
        return std::make_shared<ZNTWikiPageInfo>(page);
    if (page.hasKey(QStringLiteral("error")))
        return std::make_shared<ZNTWikiError>(page);
    return std::make_shared<ZNTWikiItem>(page);
}

bool isDecimalNumber(const QString& text)
{
    // Only the ASCII digits pass, so a sign or a blank fails. The empty text needs its own test
    // because all_of accepts an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// address with the value that follows key (up to the next "&") passed
// through change; "" when that value is no number or ends the address.
QString withValueAfter(const QString& address, qsizetype keyAt, qsizetype keySize, const std::function<QString(const QString&)>& change)
{
    // The head ends with the key, so the first part is the value: "srlimit=20&titles=A" gives the
    // head "srlimit=" and the parts "20" and "titles=A". A single part means that no "&" follows
    // the value.
    const QString head = address.left(keyAt + keySize);
    QStringList parts = address.mid(keyAt + keySize).split(QLatin1Char('&'));
    if (parts.size() < 2 || !isDecimalNumber(parts.first()))
        return QString();
    parts.first() = change(parts.first());
    return head + parts.join(QLatin1Char('&'));
}

} // namespace

// The base is built before the member, so usedQuery() already has the data to read. The copy is
// taken once: "usedQuery" must be in the data by now, as a later change does not reach mQueryUsed.
ZNTWikiQueryResults::ZNTWikiQueryResults(const Dictionary& data)
    : ZNTWSQueryResults(data),
      mQueryUsed(usedQuery())
{
}

ZNTWikiQueryResults::ZNTWikiQueryResults(const JsonItem& item)
    : ZNTWSQueryResults(item),
      mQueryUsed(usedQuery())
{
}

ZNTWikiQueryResults::ZNTWikiQueryResults(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item)),
      mQueryUsed(usedQuery())
{
}

// mQueryUsed stays empty here, so p_getPageUrl() gives "" for any page.
ZNTWikiQueryResults::ZNTWikiQueryResults(const ZNTMetadataLib::XmlNodeRef& node)
    : ZNTWSQueryResults(node)
{
}

std::shared_ptr<ZNTWikiQueryResults> ZNTWikiQueryResults::empty()
{
    return std::make_shared<ZNTWikiQueryResults>(Dictionary::create());
}

QStringList ZNTWikiQueryResults::allowedKeysForLimits()
{
    // The order counts, as the first key found is used. The search is for plain text, so
    // "srlimit=" is also found inside "gsrlimit=10" and gives 10.
    return {QStringLiteral("srlimit="), QStringLiteral("limit="), QStringLiteral("gsrlimit")};
}

QStringList ZNTWikiQueryResults::allowedKeysForOffsets()
{
    return {QStringLiteral("sroffset"), QStringLiteral("gpsoffset")};
}

bool ZNTWikiQueryResults::p_isError() const
{
    return valueForKey(QStringLiteral("error")).isValid();
}

Dictionary ZNTWikiQueryResults::p_getPagesDictionary() const
{
    return Dictionary::fromVariant(p_valueForDict(kQuery, QStringLiteral("pages")));
}

qint64 ZNTWikiQueryResults::count() const
{
    if (p_isError())
        return 1;
    const Dictionary searchInfo = Dictionary::fromVariant(p_valueForDict(kQuery, QStringLiteral("searchInfo")));
    // "totalhits" is the size of the whole search, not of this page, so count() can be far above
    // the number of records from items(). The page count needs this total.
    if (!searchInfo.isNull())
        return integerOf(searchInfo.value(QStringLiteral("totalhits")));
    const Dictionary parse = Dictionary::fromVariant(valueForKey(QStringLiteral("parse")));
    if (!parse.isNull())
        return parse.count();
    return p_getPagesDictionary().count();
}

QList<ZNTWSObjectRef> ZNTWikiQueryResults::items() const
{
    if (p_isError())
        return {std::make_shared<ZNTWikiError>(data())};
    const Dictionary parse = Dictionary::fromVariant(valueForKey(QStringLiteral("parse")));
    if (!parse.isNull())
        return {std::make_shared<ZNTWikiPageContent>(parse)};
    const QVariant hits = p_valueForDict(kQuery, QStringLiteral("search"));
    // Only a list is taken as search hits; with any other value the pages are tried next.
    if (hits.metaType() == QMetaType::fromType<QVariantList>())
        return WebCatalogue::recordsOf<ZNTWikiItem, ZNTWebServicesCoreLib::ZNTWSObject>(hits, p_stopCheck());
    QList<ZNTWSObjectRef> out;
    const Dictionary pages = p_getPagesDictionary();
    out.reserve(pages.count());
    for (const Dictionary::Entry& entry : pages) {
        // The entry's key is dropped, and an entry that is no object gives no record, though
        // count() includes it.
        const Dictionary page = Dictionary::fromVariant(entry.second);
        if (!page.isNull())
            out.append(pageRecord(page));
    }
    return out;
}

bool ZNTWikiQueryResults::completed() const
{
    return isValid() && data().hasKey(QStringLiteral("batchcomplete"));
}

qint64 ZNTWikiQueryResults::p_maxRecordsCount() const
{
    if (p_isError())
        return 1;
    for (const QString& key : allowedKeysForLimits()) {
        const qsizetype at = mQueryUsed.indexOf(key);
        if (at < 0)
            continue;
        // In "srlimit=20&titles=A" the key is at 0, from is 8 and end is 10, so two characters are
        // read: "20". When the value ends the address, the length -1 makes mid() read to the end.
        const qsizetype from = at + key.size();
        const qsizetype end = mQueryUsed.indexOf(QLatin1Char('&'), from);
        return integerOf(mQueryUsed.mid(from, end < 0 ? -1 : end - from));
    }
    return kDefaultPageSize;
}

qint64 ZNTWikiQueryResults::p_startIndex() const
{
    if (!isValid() || !data().hasKey(QStringLiteral("continue")))
        return 0;
    qint64 offset = 0;
    for (const QString& key : allowedKeysForOffsets()) {
        offset = integerOf(p_valueForDict(QStringLiteral("continue"), key));
        if (offset != 0)
            break;
    }
    const qint64 size = p_maxRecordsCount();
    // The offset in "continue" is where the following page starts, so one page size is taken off.
    // With size 10, an offset of 30 gives 20, which currentPage() turns into page 3; an offset of
    // 10 gives 0, page 1.
    return size < offset ? offset - size : 0;
}

qint64 ZNTWikiQueryResults::currentPage() const
{
    const qint64 size = p_maxRecordsCount();
    // A limit without leading digits, such as "max", reads as 0; the test keeps it out of the
    // division.
    return size <= 0 ? 0 : p_startIndex() / size + 1;
}

qint64 ZNTWikiQueryResults::pageCount() const
{
    const qint64 size = p_maxRecordsCount();
    // With size 10, 95 results make 10 pages, and no results still make one.
    return size <= 0 ? 0 : std::max<qint64>(1, WebCatalogue::pagesFor(count(), size));
}

QString ZNTWikiQueryResults::p_getPageUrl(qint64 page) const
{
    // A page size of 0 makes pageCount() 0, so any page number is then refused here.
    if (mQueryUsed.isEmpty() || page < 1 || page > pageCount())
        return QString();
    const QString offset = QString::number(std::max<qint64>(1, (page - 1) * p_maxRecordsCount() + 1));
    const qsizetype offsetAt = mQueryUsed.indexOf(kOffsetParameter);
    if (offsetAt >= 0)
        return withValueAfter(mQueryUsed, offsetAt, QString(kOffsetParameter).size(), [&offset](const QString&) { return offset; });
    // The first key found decides: if its value is refused, the result is "" and later keys are
    // not tried.
    for (const QString& key : allowedKeysForLimits()) {
        const qsizetype at = mQueryUsed.indexOf(key);
        if (at >= 0) {
            return withValueAfter(mQueryUsed, at, key.size(),
                                  [&offset](const QString& limit) -> QString { return limit + QLatin1Char('&') + kOffsetParameter + offset; });
        }
    }
    return QString();
}

} // namespace ZNTWikiMediaLib
