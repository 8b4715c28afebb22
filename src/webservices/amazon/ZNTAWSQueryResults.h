#pragma once
// ZNTAWSQueryResults: one answer of the product-advertising service to an
// item search or look-up: its totals, the page it answers, what it repeats
// of the request, its items (ZNTAWSItem), and "usedQuery", the unsigned
// canonical query of the request, from which any other page of the same
// search is asked for.
//
// What is read, from the document the session gives (its root among the
// document's children; names as written, letter case ignored):
//   ItemSearchResponse | ItemLookupResponse   the answer; any other root
//                                             leaves the page empty
//     Items/Request/ItemSearchRequest/<x>     "Request" dictionary entry x ("ItemPage")
//     Items/Request/<x> with text             "Request" entry x ("IsValid")
//     Items/Request/Errors/Error              serviceError(), when IsValid is false
//     Items/Item                              an item, in document order
//     Items/<x> with text                     under x ("TotalResults", "TotalPages",
//                                             "MoreSearchResultsUrl")
//     OperationRequest/Argument               "OperationRequest" entry (Name, Value);
//                                             only those directly under it
//     OperationRequest/<x> with text          "OperationRequest" entry x
//     usedQuery                               under "usedQuery" (the session appends it)
//     <x> with text                           under x
//   <...>ErrorResponse/Error                  serviceError(): the service refused
//                                             the request (a bad signature, ...)
//
// Page addresses (p_getPageUrl, so pageUrl and nextPageUrl): made afresh
// at each call from "usedQuery" with "ItemPage" set to the page (in place
// of the one there, else added), a new Timestamp, sorted and signed again
// by the session that made the page. None for a page outside 1 to 10 (the
// service gives no more), without "usedQuery", or once that session is
// gone: the page holds it weakly. The page itself never changes.
// Built once, then read; one thread at a time (the session's).

#include "webservices/core/ZNTWSQueryResults.h"

#include <QStringList>
#include <memory>

namespace ZNTAWSLib {

class ZNTAWSItem;
class ZNTAWSSession;

class ZNTAWSQueryResults : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kLastPage = 10;        // the service answers no page after it

    // The answer document and the session that asked (may be none).
    ZNTAWSQueryResults(const ZNTMetadataLib::XmlNodeRef& document, const std::weak_ptr<ZNTAWSSession>& session);

    qint64 count() const override;                 // "TotalResults"; 0 when absent
    qint64 currentPage() const override;           // the request's "ItemPage"; 1 when absent or 0
    qint64 pageCount() const override;             // "TotalPages"; 0 when absent
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override { return mmItems; }
    bool completed() const;                        // the request's "IsValid"
    QString moreSearchResultsPage() const;         // "MoreSearchResultsUrl"
    QString typeOfOperation() const;               // the operation request's "Operation"

    // The service's refusal, when the answer is an error document or marks
    // the request invalid: its error code and message ("" when neither).
    bool isServiceError() const { return mmServiceError; }
    QString serviceErrorCode() const { return mmErrorCode; }
    QString serviceErrorMessage() const { return mmErrorMessage; }

    // Keys that the encyclopedia client's pages share with this one.
    static QStringList allowedKeysForLimits();     // "srlimit=", "limit=", "gsrlimit"
    static QStringList allowedKeysForOffsets();    // "sroffset", "gpsoffset"

protected:
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& document) override;
    QString p_getPageUrl(qint64 page) const override;

private:
    void pp_parseItems(const ZNTMetadataLib::XmlNodeRef& items);
    void pp_parseRequestInfo(const ZNTMetadataLib::XmlNodeRef& request);
    void pp_parseOpRequest(const ZNTMetadataLib::XmlNodeRef& operation);
    void pp_parseError(const ZNTMetadataLib::XmlNodeRef& error);

    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> mmItems;
    std::weak_ptr<ZNTAWSSession> mmSessionRef;
    bool mmServiceError = false;
    QString mmErrorCode;
    QString mmErrorMessage;
};

using ZNTAWSQueryResultsRef = std::shared_ptr<ZNTAWSQueryResults>;

} // namespace ZNTAWSLib
