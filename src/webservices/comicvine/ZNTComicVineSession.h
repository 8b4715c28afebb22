#pragma once
// ZNTComicVineSession: the client of the comic database's XML API. It
// builds each request, starts it through the always-asynchronous session
// base (a GET over HTTPS; one request at a time: a new one ends the one
// under way; cancel(); the time-out is that request's deadline) and turns
// the answer into a ZNTComicVineQueryResult or, for a picture, a QImage.
//
// The calling contract: every request operation starts its request and
// returns none. The caller (a worker) waits with waitForCompletion(), or
// polls requestRunning(), and then takes requestResults(): the page after
// a search, look-up or detail fetch (its "usedQuery" the address asked),
// the picture after imageForObject. There is no synchronous mode
// (synchronousMode() is false): nothing here runs an external program.
//
// The requests, after https://<host[:port] of the "comicvine" "base"
// setting> (see ZNTComicVineLib.h):
//   search           /api/search/?api_key=<key>[&<params' query>]
//   searchEntity     /api/<plural>/?api_key=<key>&filter=name%3A<name>&limit=50
//   entityByID       /api/<plural>/?api_key=<key>&filter=id%3A<id>&limit=10
//   searchComics     /api/issues/?api_key=<key>&filter=<name, volume,
//                    issue_number as given, ","-joined>&limit=10
//   entityDetail     the item's "api_detail_url" path ?api_key=<key>, only
//                    when its scheme, host and port are the endpoint's and
//                    its path starts with "/api/" (a forged answer could
//                    send the key anywhere); its query is dropped
//   imageForObject   the item's imageURL(size), as it stands (no key)
//   further pages    a page's pageUrl(n), at the endpoint only
// Each filter's value is one encoded query value ("&", "#", "=", non-ASCII
// letters stay inside it). lastQueryUsed() and a page's "usedQuery" hold
// the key marker where the key goes; only the copy sent carries the key.
//
// Sending nothing: an empty key, an empty name or identifier, a kind
// outside 1 to 6, no or an invalid item, an empty picture link, a detail
// link elsewhere, a refused time-out. The request under way is then ended
// as well and no answer is kept, so requestResults() gives none rather
// than an older request's page; the status is left as it was (-50 for the
// time-out).
//
// Statuses (error()): 200 from each request's start; the HTTP status of
// the answer, or the fetcher's code without one (time-out: 200 and no
// answer); -50 a time-out of 0 or below other than -1; 1002 a body that is
// not UTF-8. A body that is not XML gives no page and one debug line
// "ZNTComicVineSession parsed XML results error: <the reader's message>"
// (category "folvane.webservices.comicvine"; never the key or the URL).
// A service error ("error" other than "OK") is a page with success() false.
//
// Threads: one thread at a time owns a session (the worker of the remote
// search); requestRunning(), waitForCompletion(), cancel() and error() from
// any thread. Nothing here blocks.

#include "webservices/comicvine/ZNTComicVineLib.h"
#include "webservices/core/ZNTTesselMDSessionObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QUrl>
#include <memory>

namespace ZNTComicVineLib {

class ZNTComicVineQueryParams;
class ZNTComicVineQueryResult;
class ZNTComicVineQueryResultsItem;

class ZNTComicVineSession : public ZNTWebServicesCoreLib::ZNTTesselMDSessionObject {
public:
    static constexpr qint64 kSearchLimit = 50;
    static constexpr qint64 kLookUpLimit = 10;

    // The endpoint from the service settings.
    explicit ZNTComicVineSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // copied
    explicit ZNTComicVineSession(const QString& apiKey);
    // The endpoint given as the setting writes it (a caller that holds the
    // settings already).
    ZNTComicVineSession(const QString& apiKey, const QString& endpoint);

    QUrl endpoint() const { return mmEndpoint; }   // invalid when the setting names no host
    QStringList availableFormats() const;          // "xml", "bin"
    bool synchronousMode() const { return false; }

    // Each starts its request and returns none (see above).
    virtual std::shared_ptr<ZNTComicVineQueryResult> search(const std::shared_ptr<ZNTComicVineQueryParams>& params,
                                                            qint64 timeout);
    virtual QImage imageForObject(const std::shared_ptr<ZNTComicVineQueryResultsItem>& item,
                                  ZNTWebServiceUtilities::imageSizes size, qint64 timeout);
    virtual std::shared_ptr<ZNTComicVineQueryResult> searchEntity(const QString& name, entityTypes kind, qint64 timeout);
    virtual std::shared_ptr<ZNTComicVineQueryResultsItem> entityByID(const QString& identifier, entityTypes kind,
                                                                     qint64 timeout);
    virtual std::shared_ptr<ZNTComicVineQueryResultsItem> entityDetail(const std::shared_ptr<ZNTComicVineQueryResultsItem>& item,
                                                                       qint64 timeout);
    virtual std::shared_ptr<ZNTComicVineQueryResult> searchComics(const QString& name, const QString& volume,
                                                                  qint64 issueNumber, qint64 timeout);

protected:
    // By the format of the request that ran: "xml" the page (an
    // objectVariant of ZNTComicVineQueryResult, its "usedQuery" set), none
    // for a body that is not XML; "bin" the picture (a QImage), none for
    // bytes that are no picture; anything else none with kStatusBadArgument.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // ours only
    // A further page (nextResultsPage, indexedResultsPage): read as a list
    // answer; sent only to the endpoint, as the key goes with it.
    ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef p_requestResultsPage(const QString& url, qint64 timeout) override;

private:
    // "https://<host[:port]>/api/<resource>/?api_key=<marker>", then "&" and
    // query when it is given; empty without an endpoint.
    QString pp_address(const QString& resource, const QString* query) const;
    // Whether address is at the endpoint: its scheme, host and port, no
    // user information, a path under "/api/".
    bool pp_isEndpointAddress(const QUrl& address) const;
    // The detail address of an "api_detail_url"; empty when it is not the endpoint's.
    QString pp_detailAddress(const QString& apiDetailUrl) const;
    void pp_doSearch(const QString& url, bool detail, qint64 timeout);
    // A list request of kind's plural resource with the one filter field:value.
    void pp_searchByFilter(const QString& field, const QString& value, entityTypes kind, qint64 limit, qint64 timeout);
    // Nothing is sent: the request under way ends, no answer is kept.
    void pp_sendNothing();

    QUrl mmEndpoint;
    bool mmIsDetailSearch = false;
};

} // namespace ZNTComicVineLib
