#pragma once
// ZNTIEEEXPloreQueryResults: one page of an IEEE Xplore answer, JSON or
// XML, with its articles as ZNTIEEEXPloreQueryResultItem. What is read:
//   JSON   the object's members; "articles", an array, gives one item per
//          object in it (others skipped) and then leaves the store; an
//          "articles" of another kind stays and gives no item
//   XML    the root "articles" (given itself or as its document): each child
//          with text under its name, each "article" child an item
//   "usedQuery"  the request's address, put in by the session (with the key
//          marker, never the key)
// count: "total_records", else "totalfound" (the first that is not 0);
// totalSearched: "total_searched", else "totalsearched".
//
// Paging reads the page size and start from the used query, its parameters
// matched by name: m = "max_records" (25 when absent or 0), s =
// "start_record" (1 when absent).
//   pageCount    count / m rounded up; 1 when nothing was found
//   currentPage  (s - 1) / m + 1; 1 when there is one page
//   page k       the used query with "start_record" set to (k - 1) * m + 1
//                (appended when it has none); empty for k outside 1 to
//                pageCount or a page without a used query
// bof, eof and nextPageUrl follow (ZNTWSQueryResults).
// The page owns its items; items() hands out the same ones each time.
// Built once (the session then sets "usedQuery"), then read; one thread at
// a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResultItem.h"

namespace ZNTIEEEXPloreLib {

class ZNTIEEEXPloreQueryResults : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kDefaultRecordsPerPage = 25;

    explicit ZNTIEEEXPloreQueryResults(const Dictionary& data);   // shared; no items
    explicit ZNTIEEEXPloreQueryResults(const JsonItem& item);     // copied
    explicit ZNTIEEEXPloreQueryResults(JsonItem&& item);          // handed over when sole owner
    // The document or its root "articles"; anything else gives an empty page.
    explicit ZNTIEEEXPloreQueryResults(const ZNTMetadataLib::XmlNodeRef& node);

    qint64 count() const override;
    virtual qint64 totalSearched() const;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override { return mmItems; }

protected:
    QString p_getPageUrl(qint64 page) const override;
    // An "article" element becomes an item; other elements are ignored.
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_takeArticles();
    qint64 pp_getParamFromQuery(const QString& name) const;
    qint64 pp_recordsCount() const;
    qint64 pp_startIndex() const;
    qint64 pp_firstNumber(const QString& name, const QString& otherName) const;

    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mmItems;
};

using ZNTIEEEXPloreQueryResultsRef = std::shared_ptr<ZNTIEEEXPloreQueryResults>;

} // namespace ZNTIEEEXPloreLib
