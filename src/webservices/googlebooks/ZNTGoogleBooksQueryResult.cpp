#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"

#include "webservices/catalogue/CatalogueService.h"

namespace ZNTGoogleBooksLib {

namespace {
const QString kStartIndex = QStringLiteral("startIndex");
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const Dictionary& data)
    : ZNTWSQueryResults(data), mQueryUsed(usedQuery())
{
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const JsonItem& item)
    : ZNTWSQueryResults(item), mQueryUsed(usedQuery())
{
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(JsonItem&& item)
    : ZNTWSQueryResults(std::move(item)), mQueryUsed(usedQuery())
{
}

ZNTGoogleBooksQueryResult::ZNTGoogleBooksQueryResult(const QString& usedQuery)
    : mQueryUsed(usedQuery)
{
}

qint64 ZNTGoogleBooksQueryResult::count() const
{
    return integerForKey(QStringLiteral("totalItems"));
}

qint64 ZNTGoogleBooksQueryResult::pageCount() const
{
    return WebCatalogue::pagesFor(count(), kPageSize);
}

qint64 ZNTGoogleBooksQueryResult::currentPage() const
{
    if (const auto index = WebCatalogue::queryParameter(mQueryUsed, kStartIndex)) {
        const qint64 page = integerOf(*index) / kPageSize + 1;
        if (page != 0)
            return page;
    }
    return count() >= 1 ? 1 : 0;
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> ZNTGoogleBooksQueryResult::items() const
{
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> out;
    const QVariantList elements = valueForKey(QStringLiteral("items")).toList();
    out.reserve(elements.size());
    for (const QVariant& element : elements) {
        const Dictionary volume = Dictionary::fromVariant(element);
        if (!volume.isNull())
            out.append(std::make_shared<ZNTGoogleBook>(volume));
    }
    return out;
}

QString ZNTGoogleBooksQueryResult::p_getPageUrl(qint64 page) const
{
    if (mQueryUsed.isEmpty() || page < 1 || page > pageCount()
        || !WebCatalogue::queryParameter(mQueryUsed, kStartIndex))
        return QString();
    return WebCatalogue::withQueryParameter(mQueryUsed, kStartIndex, QString::number((page - 1) * kPageSize));
}

} // namespace ZNTGoogleBooksLib
