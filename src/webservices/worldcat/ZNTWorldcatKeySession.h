#pragma once
// ZNTWorldcatKeySession: the client of WorldCat's SRU search (CQL in,
// Dublin Core records out) and of its catalogue content look-up (one
// record, or one formatted citation, by OCLC number, ISBN, ISSN or standard
// number). The address comes from the settings ("worldcat": "base"), the
// key from the caller (the session factory reads it from the same
// settings); only the wire sees the key: kept addresses hold the API-key
// marker.
//
// Requests (K the key):
//   search   <base>/webservices/catalog/search/sru?query=<CQL>
//            &recordSchema=info%3Asrw%2Fschema%2F1%2Fdc&maximumRecords=<1..100>&wskey=K
//   page n   the search's address &startRecord=<(n - 1) x maximum + 1>
//   look-up  <base>/webservices/catalog/content/<path><identifier>
//            ?wskey=K&recordSchema=info%3Asrw%2Fschema%2F1%2Fdc
// The query is sent as given: the clause builders below make it, each term
// encoded and escaped inside its CQL phrase ('"' and '\' behind a '\'), so
// a title can neither end its phrase nor add clauses; callers join clauses
// with "+and+". The look-up's identifier is one path segment.
//
// What callers get (status: error()):
//   no key, an empty query or identifier, a kind outside 1-5
//                              none, nothing sent
//   an answer 200              the object its first top-level element makes:
//                              "searchRetrieveResponse" a page, "oclcdcs" a
//                              record, "p" a citation; 200
//   an answer of anything else none, 1002 (XML that is none of them; a
//                              search answered with a record); text that is
//                              no XML also writes the debug line
//                              "ZNTWorldcatKeySession parsed Xml results error: ..."
//   another HTTP status, no answer  none, not parsed, that status
//   time-out -1 (search, pages)     none at once; the answer through
//                                   requestResults() or lastRequestContent()
// Redirects are the fetcher's. Synchronous requests block (a look-up up to
// 60 seconds): workers only. One request at a time; cancel() from any thread.

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/worldcat/ZNTWorldcatCitation.h"
#include "webservices/worldcat/ZNTWorldcatQueryResults.h"

#include <QPair>
#include <QStringList>

namespace ZNTWorldcatLib {

class ZNTWorldcatKeySession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    // The kinds of content look-up and the path each puts before the identifier.
    enum class identifierTypes : qint64 {
        oclcNumber = 1,      // the identifier alone
        isbn = 2,            // "isbn/"
        issn = 3,            // "issn/"
        standardNumber = 4,  // "sn/"
        citation = 5,        // "citations/"
    };
    static constexpr qint64 kLookupTimeout = 60;    // seconds, whatever the caller's
    static constexpr qint64 kDefaultMaximum = 10;   // records of a search asked for 0 or fewer
    static constexpr qint64 kLargestMaximum = 100;

    explicit ZNTWorldcatKeySession(const QString& apiKey);
    explicit ZNTWorldcatKeySession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // copies the key

    QStringList availableFormats() const;          // "xml"

    // The first page of the search; maximum records per page clamped to
    // 1..100 (0 or below: 10).
    ZNTWorldcatQueryResultsRef dbObjectSearch(const QString& query, qint64 maximum, qint64 timeout);
    // A record, a citation or a page, as the answer is; synchronous.
    ZNTWebServicesCoreLib::ZNTWSObjectRef dbObjectInfo(const QString& identifier, identifierTypes kind);
    // The last answer's object once the request has completed; none before.
    ZNTWebServicesCoreLib::ZNTWSObjectRef lastRequestContent();
    // (first record, records asked) of the last request: (1, maximum) after
    // a search, (start, maximum) after a page, (1, 10) after a look-up.
    QPair<qint64, qint64> lastQueryRangeUsed() const { return mLastQueryRangeUsed; }

    // The CQL clauses, in URL form.
    //   author    srw.au+all+%22<given>+<surname>%22 (the surname alone
    //             without a given name; empty without a surname)
    //   title     srw.ti+all+%22<title, blanks as +>%22 (empty for none)
    //   subjects  srw.su+%3D+%22<term, blanks as %20>%22 per term, joined
    //             by +and+ (all) or +or+; empty for no terms
    //   keywords  the same with srw.kw
    static QString createQueryPartForAuthor(const QString& surname, const QString& givenName);
    static QString createQueryPartForTitle(const QString& title);
    static QString createQueryPartForSubjects(const QStringList& terms, bool all);
    static QString createQueryPartForKeywords(const QStringList& terms, bool all);

protected:
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override;
    // Page index of page's search: the last search's address with its
    // start record; empty for an index outside the page's pages. The
    // session keeps the search's address as it was.
    QString p_preparePageUrl(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page, qint64 index) override;

private:
    ZNTWorldcatKeySession(const std::shared_ptr<ZNTWebServicesCoreLib::ZNTWSKeyAuth>& credential, const QString& base);
    static QString pp_base();
    QString p_build_api_lookup_func(identifierTypes kind, const QString& identifier) const;
    static QString p_createQueryPartForSubOrKeyw(const QStringList& terms, const QString& index, bool all);

    const QString mBase;
    QPair<qint64, qint64> mLastQueryRangeUsed{1, kDefaultMaximum};
    qint64 mLastSearchMaximum = kDefaultMaximum;
};

} // namespace ZNTWorldcatLib
