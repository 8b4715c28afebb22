#pragma once
// ZNTMarvelSession: the client of the Marvel comics catalogue: searches for
// comics, series, creators and the other kinds by their query parameters,
// and looks one entity up by its id. Answers are result pages
// (ZNTMarvelQueryResult) of records (ZNTMarvelComic, ZNTMarvelSeries,
// ZNTMarvelAuthor, ZNTMarvelQueryResultItem). A metadata session
// (ZNTMDSessionObject: synchronous with a time-out in seconds, asynchronous
// with -1, one request at a time, cancel() from any thread), secure, data
// format "json".
//
// Keys. Both come from the caller (the session factory reads "marvel"/
// "publickey" and "privatekey" from the service settings); the service's
// address is "marvel"/"base", read when the session is made. Every request
// the session sends ends in three parts made afresh for it, paging
// included:
//   &ts=<microsecond clock, lower-case hexadecimal; never twice the same>
//   &apikey=<public key>
//   &hash=<MD5 of ts + private key + public key, 32 lower-case hex digits>
// The private key is never sent, kept anywhere else, logged or described.
// lastQueryUsed() and a page's "usedQuery" hold the request without these
// parts (and the public key only ever on the wire).
//
// Requests, after the address:
//   search       /v1/public/<kind>?<the parameters' query>&ts=...
//   entityByID   /v1/public/<kind>/<id>?&ts=...  (the id ASCII digits only)
//
// What they give (status: error()):
//   an empty public or private key           none, nothing sent, status kept
//   no parameters, invalid ones, an empty    none, nothing sent
//     query; a kind without endpoint; an
//     id that is not digits
//   answer 200 with JSON                     the page (whatever its "code"),
//                                            or the look-up's first record;
//                                            a look-up whose "total" is 0: none
//   any other answer                         none, its HTTP status
//   no answer                                none, the fetcher's code
//   a body that is not JSON                  none, 1002, and one debug line
//                                            (folvane.webservices.marvel)
//                                            "ZNTMarvelSession parsed JSON
//                                            results error: <parser's message>"
//   asynchronous (time-out -1)               none at once; the page from
//                                            requestResults()
// Further pages (nextResultsPage, indexedResultsPage) are asked with the
// kind of the page they follow.
//
// Synchronous requests block the calling worker; one thread at a time owns
// the session (see ZNTMDSessionBase).

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/core/ZNTWSKeyAuth.h"
#include "webservices/marvel/ZNTMarvelQueryParams.h"
#include "webservices/marvel/ZNTMarvelQueryResult.h"
#include "webservices/marvel/ZNTMarvelQueryResultItem.h"

namespace ZNTMarvelLib {

class ZNTMarvelSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    ZNTMarvelSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential, const QString& privateKey); // the credential copied
    ZNTMarvelSession(const QString& publicKey, const QString& privateKey);

    bool isAuthenticated() const override;         // both keys set
    QStringList availableFormats() const;          // "json"
    QString host() const { return mmHost; }

    ZNTMarvelQueryResultRef search(const ZNTMarvelQueryParamsRef& params, qint64 timeout);
    ZNTMarvelQueryResultItemRef entityByID(const QString& id, entityTypes entity, qint64 timeout);

    // The hash of the request made at ts; "" for no session, one without
    // both keys, or an empty ts.
    static QString createQueryHash(const ZNTMarvelSession* session, const QString& ts);

protected:
    // The page of the last answer, of the kind last asked, its "usedQuery"
    // the last query; none for a body that is not JSON.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // Marvel pages only
    QString p_preparePageUrl(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page, qint64 index) override;
    // Sends url with fresh authentication parts.
    bool p_executeRestfulRequest(const QString& url, qint64 timeout) override;

private:
    // "ts=...&apikey=<key marker>&hash=...", made anew at each call.
    QString pp_authenticationQueryParts() const;
    ZNTMarvelQueryResultRef pp_doSearch(const QString& url, qint64 timeout);
    ZNTMarvelQueryResultItemRef pp_entytByID(const QString& id, entityTypes entity, qint64 timeout);
    void pp_init();

    QString mmAccessKey;                           // the private key: hashed, never sent
    entityTypes mmTargetEntity{0};
    QString mmHost;                                // "marvel"/"base", without a trailing "/"
};

using ZNTMarvelSessionRef = std::shared_ptr<ZNTMarvelSession>;

} // namespace ZNTMarvelLib
