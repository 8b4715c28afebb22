/*
 * Turns one search answer into a page of article items and works out its place among all pages.
 * The constructors fill the item list, from the JSON array or by walking the XML root's children,
 * while the remaining members stay in the inherited store. Totals are read from that store at call
 * time, and page size and start come from the used query in the same way. Paging therefore gives
 * meaningful values only once "usedQuery" has been set after construction.
 */
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"

#include "webservices/catalogue/CatalogueService.h"
#include "webservices/servicexml/ServiceXml.h"

#include <algorithm>

using namespace ZNTWebServicesCoreLib;
using ZNTMetadataLib::XmlNodeRef;

namespace ZNTIEEEXPloreLib {

namespace {

const QString kArticles = QStringLiteral("articles");
const QString kStartRecord = QStringLiteral("start_record");

} // namespace

ZNTIEEEXPloreQueryResults::ZNTIEEEXPloreQueryResults(const Dictionary& data)
    : ZNTWSQueryResults(data)
{
}

ZNTIEEEXPloreQueryResults::ZNTIEEEXPloreQueryResults(const JsonItem& item)
    : ZNTWSQueryResults(item)
{
    pp_takeArticles();
}

ZNTIEEEXPloreQueryResults::ZNTIEEEXPloreQueryResults(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item))
{
    pp_takeArticles();
}

ZNTIEEEXPloreQueryResults::ZNTIEEEXPloreQueryResults(const XmlNodeRef& node)
{
    XmlNodeRef root = node;
    if (root && root->isDocument())
        root = root->documentElement();
    // The walk runs here, where it reaches this class's own handlers.
    if (ServiceXml::isElementNamed(root, QLatin1String("articles")) && root->firstChild())
        p_parseXml(root->firstChild());
}

// Each item is built on its article's own dictionary, so removing the array from the store
// afterwards leaves the items intact. A value that is not a list returns before the removal and
// stays readable under its key.
void ZNTIEEEXPloreQueryResults::pp_takeArticles()
{
    const QVariant articles = valueForKey(kArticles);
    if (articles.metaType().id() != QMetaType::QVariantList)
        return;
    const QVariantList elements = articles.toList();
    mmItems.reserve(elements.size());
    for (const QVariant& element : elements) {
        const Dictionary article = Dictionary::fromVariant(element);
        if (!article.isNull())
            mmItems.append(std::make_shared<ZNTIEEEXPloreQueryResultItem>(article));
    }
    mStorage.remove(kArticles);
}

void ZNTIEEEXPloreQueryResults::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (ServiceXml::isElementNamed(node, QLatin1String("article")))
        mmItems.append(std::make_shared<ZNTIEEEXPloreQueryResultItem>(node));
}

// Zero counts as absent here: an answer with "total_records" 0 and "totalfound" 12 gives 12.
qint64 ZNTIEEEXPloreQueryResults::pp_firstNumber(const QString& name, const QString& otherName) const
{
    const qint64 number = integerForKey(name);
    return number != 0 ? number : integerForKey(otherName);
}

qint64 ZNTIEEEXPloreQueryResults::count() const
{
    return pp_firstNumber(QStringLiteral("total_records"), QStringLiteral("totalfound"));
}

qint64 ZNTIEEEXPloreQueryResults::totalSearched() const
{
    return pp_firstNumber(QStringLiteral("total_searched"), QStringLiteral("totalsearched"));
}

qint64 ZNTIEEEXPloreQueryResults::pp_getParamFromQuery(const QString& name) const
{
    const auto value = WebCatalogue::queryParameter(usedQuery(), name);
    return value ? integerOf(*value) : 0;
}

// Never returns 0 or less, which lets currentPage divide by it.
qint64 ZNTIEEEXPloreQueryResults::pp_recordsCount() const
{
    const qint64 perPage = pp_getParamFromQuery(QStringLiteral("max_records"));
    return perPage > 0 ? perPage : kDefaultRecordsPerPage;
}

qint64 ZNTIEEEXPloreQueryResults::pp_startIndex() const
{
    return std::max<qint64>(1, pp_getParamFromQuery(kStartRecord));
}

qint64 ZNTIEEEXPloreQueryResults::pageCount() const
{
    return std::max<qint64>(1, WebCatalogue::pagesFor(count(), pp_recordsCount()));
}

// Integer division maps every start within a page to that page: at 25 a page, starts 26 to 50 give
// 2, and 51 gives 3.
qint64 ZNTIEEEXPloreQueryResults::currentPage() const
{
    if (pageCount() == 1)
        return 1;
    return (pp_startIndex() - 1) / pp_recordsCount() + 1;
}

QString ZNTIEEEXPloreQueryResults::p_getPageUrl(qint64 page) const
{
    const QString query = usedQuery();
    if (query.isEmpty() || page < 1 || page > pageCount())
        return QString();
    // The inverse of currentPage: page 3 at 25 a page starts at record 51.
    const qint64 start = (page - 1) * pp_recordsCount() + 1;
    return WebCatalogue::withQueryParameter(query, kStartRecord, QString::number(start));
}

} // namespace ZNTIEEEXPloreLib
