#pragma once
// ZNTSpringerSession: the client of the Springer metadata service: look-ups
// by one identifier (ISBN, ISSN, DOI) and searches built from query parts;
// each answer (JSON) becomes a result page (ZNTSpringerQueryResult) of
// records (ZNTSpringerItem). A metadata session (ZNTMDSessionObject:
// synchronous with a time-out in seconds, asynchronous with -1, one request
// at a time, cancel() from any thread), data format "json" only.
//
// The service's address is the setting "springer"/"base" (https; a base
// without a scheme is https), read when the session is made; the key is
// the caller's (the session factory reads "springer"/"key"). The key goes
// only onto the wire: lastQueryUsed() and a page's "usedQuery" hold the key
// marker instead.
//
// The request, after the base address:
//   /metadata/json?q=<query>&p=<records a page>&s=<first record>&api_key=<key>
// A look-up asks 10 records a page; a search 10 to 100 (a size below 10
// asks 10, above 100 asks 100). The first page starts at s=1.
//
// Query parts. Every word of a value is percent-encoded (UTF-8, A-Z a-z
// 0-9 - . _ ~ kept) before the service's syntax joins the words, so no
// character of a title or name ("&", "#", "+", "=") can add a parameter:
//   one word          field:word                     title:Optics
//   several words     field:%22w1%20w2%22            title:%22Modern%20Optics%22
//                     (the value trimmed, then split at each blank: two
//                     blanks in a row leave an empty word, "%20%20")
//   a list of values  one value: its part; several: the parts (empty ones
//                     kept) joined by "%20OR%20" inside "(" and ")";
//                     none: ""                       (name:Smith%20OR%20name:%22Ann%20Lee%22)
// An empty field, or a value empty after trimming, gives "". A query is its
// parts joined by "%20".
//
// What the operations give (error() holds the status):
//   a kind other than 1 to 3, an empty identifier,   none, nothing sent
//   no parts, no key
//   no service address                               none, -50, nothing sent
//   answer 200 with JSON                             the page
//   any other answer, no answer                      none; its status or the
//                                                    fetcher's code
//   an answer that is not JSON                       none, 1002, one debug line
//   asynchronous (time-out -1)                       none at once; the page from
//                                                    requestResults()
// Synchronous requests block the calling worker.

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/springer/ZNTSpringerQueryResult.h"

namespace ZNTSpringerLib {

class ZNTSpringerSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    enum class identifierTypes : qint64 { isbn = 1, issn = 2, doi = 3 };
    static constexpr QLatin1String kServiceName{"springer"}; // its entry in the service settings
    static constexpr qint64 kLookupPageSize = 10;
    static constexpr qint64 kMinimumPageSize = 10;
    static constexpr qint64 kMaximumPageSize = 100;

    explicit ZNTSpringerSession(const QString& apiKey);
    explicit ZNTSpringerSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // its key copied
    ~ZNTSpringerSession() override;

    QStringList availableFormats() const;                    // "json"
    QString baseAddress() const { return mBase; }

    // The records of one identifier; a DOI that holds "(" goes inside "%22".
    virtual ZNTSpringerQueryResultRef lookupMetadata(const QString& identifier, identifierTypes kind, qint64 timeout);
    // The records of the parts (the builders' texts); openAccessOnly adds
    // the part openaccess:true to the request (never to the caller's list).
    virtual ZNTSpringerQueryResultRef searchMetadata(const QStringList& parts, bool openAccessOnly, qint64 pageSize,
                                                     qint64 timeout);

    static QString createQueryPartForAuthor(const QStringList& names);        // "name"
    static QString createQueryPartForTitle(const QStringList& titles);        // "title"
    static QString createQueryPartForSubject(const QStringList& subjects);    // "subject"
    static QString createQueryPartForKeyword(const QStringList& keywords);    // "keyword"
    static QString createQueryPartForTypeBook();                              // type:Book
    static QString createQueryPartForTypeJournal();                           // type:Journal

protected:
    // The last answer as a page whose "usedQuery" is the last query; none
    // (1002) for an answer that is not JSON.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // Springer pages

private:
    // The request for query, kept as the last query; empty for no query.
    QString p_buildquery(const QString& query, qint64 pageSize);
    ZNTSpringerQueryResultRef pp_send(const QString& query, qint64 pageSize, qint64 timeout);
    static QString p_prepareQueryPart(const QString& field, const QString& value);
    static QString p_prepareQueryPart(const QString& field, const QStringList& values);

    QString mBase;
};

using ZNTSpringerSessionRef = std::shared_ptr<ZNTSpringerSession>;

} // namespace ZNTSpringerLib
