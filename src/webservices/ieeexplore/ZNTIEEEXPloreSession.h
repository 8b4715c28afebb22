#pragma once
// ZNTIEEEXPloreSession: the client of the IEEE Xplore article-search
// service: searches built from ZNTIEEEXPloreQueryParams, look-ups of one
// article number or of up to 25 DOIs at once; each answer (JSON, or XML
// when the parameters ask for it) becomes a result page
// (ZNTIEEEXPloreQueryResults) of articles (ZNTIEEEXPloreQueryResultItem).
// A metadata session (ZNTMDSessionObject: synchronous with a time-out in
// seconds, asynchronous with -1, one request at a time, cancel() from any
// thread).
//
// The service's address is the setting "ieee"/"base" (https; a base without
// a scheme is https), read when the session is made; the key is the
// caller's (the session factory reads "ieee"/"key"). The key goes only onto
// the wire: lastQueryUsed() and a page's "usedQuery" hold the key marker.
//
// Requests, after the base address (the key always last):
//   search        /api/v1/search/articles?<params' query>&apikey=<key>
//   DOI batch     /api/v1/articles/doi/<DOI>,<DOI>,...?apikey=<key>
//                 (each DOI encoded with its "/" kept, the first 25 only)
// An answer is read as XML when the request holds "&format=xml", else as
// JSON; further pages are read as their first page was.
//
// What the operations give (error() holds the status):
//   no key, no parameters, an empty DOI list,      none, nothing sent
//   an empty identifier or one of a kind other
//   than 1 to 4, an article number that is not
//   digits only
//   no service address                             none, -50, nothing sent
//   answer 200 that reads as a result page         the page (lookupItem: its
//                                                  first article; none when
//                                                  count() is 0)
//   any other answer, no answer                    none; its status or the
//                                                  fetcher's code
//   an answer that is no result page               none, 1002, one debug line
//   asynchronous (time-out -1)                     none at once; the page from
//                                                  requestResults()
// Synchronous requests block the calling worker.

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryParams.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"

namespace ZNTIEEEXPloreLib {

class ZNTIEEEXPloreSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    static constexpr QLatin1String kServiceName{"ieee"}; // its entry in the service settings
    static constexpr qsizetype kMaxDoisARequest = 25;

    explicit ZNTIEEEXPloreSession(const QString& apiKey);
    explicit ZNTIEEEXPloreSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // its key copied
    ~ZNTIEEEXPloreSession() override;

    QStringList availableFormats() const;                   // "xml", "json"
    QString baseAddress() const { return mBase; }

    virtual ZNTIEEEXPloreQueryResultsRef search(const ZNTIEEEXPloreQueryParamsRef& params, qint64 timeout);
    // One request for the first 25 DOIs of the list (the caller's list
    // stays as it is); empty texts in it are left out.
    virtual ZNTIEEEXPloreQueryResultsRef searchByDOIs(const QStringList& dois, qint64 timeout);
    virtual ZNTIEEEXPloreQueryResultItemRef lookupItem(const QString& articleNumber, qint64 timeout);
    virtual ZNTIEEEXPloreQueryResultsRef searchByIdentifier(const QString& value, ieeeidentifierTypes kind, qint64 timeout);

protected:
    // The last answer as a page, by the data format, whose "usedQuery" is
    // the last query; none for an answer that is no result page.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // IEEE pages

private:
    ZNTIEEEXPloreQueryResultsRef pp_doSearch(const QString& url, qint64 timeout);

    QString mBase;
};

using ZNTIEEEXPloreSessionRef = std::shared_ptr<ZNTIEEEXPloreSession>;

} // namespace ZNTIEEEXPloreLib
