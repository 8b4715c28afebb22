#pragma once
// ZNTWSQueryResults: one page of a service's results, the base of every
// service's result page. A record (ZNTWSObject) holding the answer, plus
// "usedQuery": the address of the request that produced it, as the session
// keeps it (with the API-key marker, never the key: see
// ZNTWebServiceUtilities), so that any page can be asked for again.
//
// Neutral answers here: count, currentPage and pageCount 0, no items, no
// page addresses. A service's page overrides count, currentPage, pageCount,
// items and p_getPageUrl; bof, eof, nextPageUrl and pageUrl follow from
// them:
//   bof          currentPage() == 1
//   eof          currentPage() == pageCount()
//   nextPageUrl  p_getPageUrl(currentPage() + 1)
//   pageUrl(n)   p_getPageUrl(n)
// Only the services' pages construct it. Built once, then read; shared by
// reference; one thread at a time.

#include "webservices/core/ZNTWSQueryIterator.h"

#include <functional>

namespace ZNTWebServicesCoreLib {

class ZNTWSQueryResults : public ZNTWSObject, public ZNTWSQueryIterator {
public:
    static constexpr QLatin1String kUsedQueryKey{"usedQuery"};

    bool bof() const override;
    bool eof() const override;
    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWSObjectRef> items() const override;
    QString nextPageUrl() const override;
    QString pageUrl(qint64 page) const override;

    QString usedQuery() const { return textForKey(kUsedQueryKey); }

    // A check the conversion of the page into records (items()) looks at
    // before each record: once it holds, items() gives the records made so
    // far (a very long answer need not be converted for a search that was
    // stopped). None, as made: items() converts every record.
    void setStopCheck(std::function<bool()> stopped) { mStopCheck = std::move(stopped); }

protected:
    ZNTWSQueryResults() = default;
    explicit ZNTWSQueryResults(const Dictionary& data) : ZNTWSObject(data) {}
    explicit ZNTWSQueryResults(const JsonItem& item) : ZNTWSObject(item) {}
    explicit ZNTWSQueryResults(JsonItem&& item) : ZNTWSObject(std::move(item)) {}
    explicit ZNTWSQueryResults(const ZNTMetadataLib::XmlNodeRef& node) : ZNTWSObject(node) {}

    // The address of that page, from "usedQuery" or what the answer
    // repeats of the request; empty when that page cannot be asked for.
    virtual QString p_getPageUrl(qint64 page) const;
    // What items() hands to WebCatalogue::recordsOf.
    const std::function<bool()>& p_stopCheck() const { return mStopCheck; }

private:
    std::function<bool()> mStopCheck;
};

using ZNTWSQueryResultsRef = std::shared_ptr<ZNTWSQueryResults>;

} // namespace ZNTWebServicesCoreLib
