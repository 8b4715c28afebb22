#pragma once
// ZNTDOINegotiationContentSession: asks the DOI resolver for what it knows
// of one DOI by content negotiation: one GET of the resolver's address with
// the DOI as its path, whose "Accept" names the wanted representation. One
// call gives one record (ZNTDOINegotiationItem) or none; there are no
// result pages and no key. A metadata session (ZNTMDSessionObject:
// synchronous with a time-out in seconds, asynchronous with -1, one request
// at a time, cancel() from any thread).
//
// The resolver's address is the setting "doi"/"base" (https; a base without
// a scheme is https), read when the session is made.
//
// Data formats and what goes out ("Accept", kept for every later request
// and every redirect of it):
//   "json"  application/vnd.citationstyles.csl+json, application/rdf+xml
//           the answer read as JSON first (a CSL-JSON record), else as XML
//   "xml"   application/rdf+xml, application/vnd.citationstyles.csl+json
//           the answer read as XML first (a record of the raw text), else JSON
// A JSON answer is a record only as an object whose "DOI" is the one asked
// for (letter case aside); an XML answer only as an RDF document.
//   "txt"   text/x-bibliography; style=<style>   (searchCitation)
//           the answer kept as text: a record of the raw text
// search() in "txt" goes back to "json"; searchCitation() leaves the
// session in "txt".
//
// The DOI: the text passes through requestDoi() ("doi:", resolver addresses
// and trailing punctuation dropped); a text without a DOI gives none and
// sends nothing. It goes into the path encoded by encodedDoi(), its "/"
// kept, so that nothing in it ("?", "#", "%", blanks) changes the request.
//
// What a search gives (error() holds the status):
//   no DOI in the text                    none, nothing sent
//   no resolver address                   none, -50, nothing sent
//   a final answer 2xx that reads         the record
//   any other final status, no answer,    none; the status or the fetcher's
//   more than 5 redirects                 code (-4)
//   an answer that reads neither way      none, 1002
//   asynchronous (time-out -1)            none at once; the record from
//                                         requestResults()
// Redirects are the fetcher's (301, 302, 303, 307, 308, at most 5, never
// from https to http), each hop with the same "Accept".

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/doi/ZNTDOINegotiationItem.h"

namespace ZNTDOINegotiationLib {

class ZNTDOINegotiationContentSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    static constexpr QLatin1String kServiceName{"doi"}; // its entry in the service settings
    static constexpr QLatin1String kJson{"json"};
    static constexpr QLatin1String kXml{"xml"};
    static constexpr QLatin1String kText{"txt"};

    ZNTDOINegotiationContentSession();
    ~ZNTDOINegotiationContentSession() override;

    QStringList availableDataFormats() const override;   // "json", "xml", "txt"
    QString baseAddress() const { return mBase; }

    virtual ZNTDOINegotiationItemRef search(const QString& doi, qint64 timeout);
    // The reference of the DOI as the resolver formats it in style (sent as
    // it is: a style with a line break sends no "Accept" at all).
    virtual ZNTDOINegotiationItemRef searchCitation(const QString& doi, qint64 timeout, const QString& style);

protected:
    // The record of the last answer by the data format; none unless the
    // request ended with a 2xx status.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // none

private:
    ZNTDOINegotiationItemRef p_doSearch(const QString& text, qint64 timeout);
    void pp_accept(const QByteArray& types);

    QString mBase;
    QString mAskedDoi;                               // of the last request sent
};

using ZNTDOINegotiationContentSessionRef = std::shared_ptr<ZNTDOINegotiationContentSession>;

} // namespace ZNTDOINegotiationLib
