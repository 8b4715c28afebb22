#pragma once
// ZNTWikiMediaSession: the client of a wiki's MediaWiki action API. A
// command and its pairs become one GET of the wiki's "api.php" that always
// asks for JSON and carries the session's user agent; the answer becomes a
// result page (ZNTWikiQueryResults) holding its request under "usedQuery".
// A metadata session (ZNTMDSessionObject), secure, data format "json" only.
// The Wikipedia session (ZNTWikipediaSession) derives from it.
//
// The endpoint of this class is the MediaWiki project's own wiki: the
// setting "mediawiki"/"default" followed by "/w/api.php". The session is
// usable (isValid, isAuthenticated) once it has an endpoint and a user
// agent; until then every command gives none and sends nothing. Callers
// give applicationUserAgent(): "FolvaneApp -" and the program's version.
//
// A command's address, after apiEndPoint() and "?":
//   action=<command>&<the caller's pairs>&format=json&utf8=
// Every name and value is percent-encoded as UTF-8 (queryValue: a blank is
// "%20"), so no "&", "=" or "#" of a title adds or cuts a parameter; a list
// of texts is one value, its texts encoded one by one and joined by "|"
// (MediaWiki's multiple values: titles, properties); an integer is written
// in decimal; a Boolean true is the flag "key=" and false leaves the pair
// out. The User-Agent header stays on the session for its later requests
// (the pages asked through nextResultsPage too).
//
// What a command gives (error() holds the status):
//   not usable                        none, nothing sent
//   answer 200 with JSON              the page (an error answer of the
//                                     service too: its first item is a
//                                     ZNTWikiError)
//   any other answer, no answer       none; its status or the fetcher's code
//   an empty answer, not JSON         none
//   asynchronous (time-out -1)        none at once; the page from requestResults()
// Synchronous commands block the calling worker.

#include "core/Pair.h"
#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/mediawiki/ZNTWikiPageContent.h"
#include "webservices/mediawiki/ZNTWikiQueryResults.h"

#include <initializer_list>

namespace ZNTWikiMediaLib {

class ZNTWikiMediaSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    static constexpr QLatin1String kServiceName{"mediawiki"}; // its entry in the service settings
    static constexpr QLatin1String kApiPath{"/w/api.php"};

    ZNTWikiMediaSession();
    ~ZNTWikiMediaSession() override;

    // "FolvaneApp -" directly followed by the application's version.
    static QString applicationUserAgent();

    bool isValid() const override;             // a socket, an endpoint and a user agent
    bool isAuthenticated() const override { return isValid(); }
    QStringList availableDataFormats() const override; // "json"

    QString userAgent() const { return mUserAgent; }
    void setUserAgent(const QString& agent);   // an empty text changes nothing
    virtual QString apiEndPoint() const { return m_api_endpoint; }

    // The content of the page with that id: its wiki text, or (asHtml) its
    // HTML and head. None for an empty id (nothing sent), a failed command,
    // or an answer that is no page content (an error answer).
    virtual std::shared_ptr<ZNTWikiPageContent> getPageContent(const QString& pageId, qint64 timeout, bool asHtml);

protected:
    ZNTWikiQueryResultsRef p_executeCommand(const QString& command, const QList<Pair>& pairs, qint64 timeout);
    ZNTWikiQueryResultsRef p_executeCommand(const QString& command, qint64 timeout, std::initializer_list<Pair> pairs);
    // The last answer as a page with "usedQuery"; none when it is empty or
    // not JSON.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override; // MediaWiki pages

    QString m_api_endpoint;  // with its scheme; empty when the setting is missing
    QString mUserAgent;
};

} // namespace ZNTWikiMediaLib
