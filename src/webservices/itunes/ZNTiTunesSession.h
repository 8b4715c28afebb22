#pragma once
// ZNTiTunesSession: the client of the iTunes store's public search and
// look-up services (no key, no account). A parameter record
// (ZNTiTunesQueryParams) becomes one GET; the JSON answer one page
// (ZNTiTunesQueryResults) of items (ZNTiTunesItem). A metadata session
// (ZNTMDSessionObject), secure, data format "json" only.
//
// The store's address is the setting "itunes"/"base" (https when it names
// no scheme), read when the session is made. Requests, after it:
//   search   /search?term=<search text>&<the record's other pairs>
//   look-up  /lookup?<name>=<identifiers>&<the record's other pairs>
// The pairs are the record's queryParamsList() (see there), a Boolean
// written "True" or "False". A look-up's name follows its kind (1 "id",
// 2 "isbn", 3 "issn", 4 "amgArtistId", 5 "upc"); its identifiers are
// encoded one by one (UTF-8, blanks as "+") and joined by ",". It copies
// the caller's record (the nine known names: an attribute is never sent)
// and leaves it alone. For example the ids 123 and 456 with media type
// ebook give /lookup?id=123,456&media=ebook.
//
// The time-out is the record's requestTimeOut(): seconds, or -1 (unset)
// for an asynchronous request, known by that time-out alone: the call
// gives none at once and the page comes through requestResults().
//
// What the operations give (error() holds the status):
//   no record, a record without search text,      none, nothing sent
//   no identifiers, a kind outside 1 to 5
//   no service address                            none, -50, nothing sent
//   answer 200 with JSON                          the page (whatever it holds:
//                                                 an error object is a page
//                                                 without items)
//   any other answer, no answer                   none; its status or the
//                                                 fetcher's code
//   an answer that is not JSON                    none, 1002
// Synchronous requests block the calling worker.

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/itunes/ZNTiTunesQueryParams.h"
#include "webservices/itunes/ZNTiTunesQueryResults.h"

#include <optional>

namespace ZNTiTunesLib {

class ZNTiTunesSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    enum class identifierTypes : qint64 { none = 0, id = 1, isbn = 2, issn = 3, amgArtistId = 4, upc = 5 };
    static constexpr QLatin1String kServiceName{"itunes"}; // its entry in the service settings

    ZNTiTunesSession();
    ~ZNTiTunesSession() override;

    bool isAuthenticated() const override { return true; }
    QStringList availableFormats() const;              // "json"
    QString baseAddress() const { return mBase; }

    // The items of the last answer; empty while a request is under way, and
    // when the last answer gave no page.
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> lastRequestContent();
    virtual ZNTiTunesQueryResultsRef dbObjectLookup(const QStringList& identifiers, identifierTypes kind,
                                                    const ZNTiTunesQueryParamsRef& parameters);
    virtual ZNTiTunesQueryResultsRef dbObjectSearch(const ZNTiTunesQueryParamsRef& parameters);

protected:
    // The last answer as a page; none for an answer that is not JSON.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // iTunes pages

private:
    // (query name, identifiers encoded and joined by ","), or none.
    std::optional<Pair> p_build_api_lookup_id_param(identifierTypes kind, const QStringList& identifiers) const;
    // One request to the endpoint (a path) with the record's pairs, led by
    // lead in place of the term when given.
    ZNTiTunesQueryResultsRef p_doSearch(const QString& endpoint, const ZNTiTunesQueryParams& parameters,
                                        const std::optional<Pair>& lead = std::nullopt);

    QString mBase;
};

using ZNTiTunesSessionRef = std::shared_ptr<ZNTiTunesSession>;

} // namespace ZNTiTunesLib
