#pragma once
// ZNTGoogleBooksSession: the client of the Google Books volumes service:
// searches volumes by query terms or by one identifier and fetches one
// volume by its id; answers are result pages (ZNTGoogleBooksQueryResult)
// of volume records (ZNTGoogleBook). A metadata session (ZNTMDSessionObject:
// synchronous with a time-out in seconds, asynchronous with -1, one request
// at a time, cancel() from any thread), secure, data format "json".
//
// The service's address is the setting "googlebooks"/"base" (read when the
// session is made; an address without a scheme is https); the API key is
// the caller's (the session factory reads "googlebooks"/"key"). The key
// reaches only the wire: every address the session keeps (lastQueryUsed(),
// a page's "usedQuery") holds the key marker instead.
//
// Requests, after the base address:
//   search      /books/v1/volumes?q=<terms joined by "+%2B+">&projection=full|lite
//               &maxResults=40&startIndex=0[&langRestrict=<l>]&orderBy=relevance|newest
//               [&source=<s>]&key=<key>
//   getBook     /books/v1/volumes/<id as one path segment>?&projection=full|lite
//               [&source=<s>]&key=<key>        (always synchronous, 60 seconds)
// The term builders percent-encode the value (blanks as "+"), so no
// character of a title can change the query ("C++" goes as "C%2B%2B");
// "%3A", "%22" and the "+%2B+" joiner are the service's own syntax.
//
// What the operations answer (error() holds the status):
//   no key, no terms, empty id, an identifier kind     none, nothing sent
//     other than 1 to 3, no volume
//   no service address                                 none, -50, nothing sent
//   answer 200 with JSON of the kind asked for         the page ("books#volumes")
//                                                      or the volume ("books#volume")
//   any other answer                                   none, its HTTP status
//   an answer 200 that is not JSON, or JSON of         none, 1002, one debug line
//     another kind                                     (folvane.webservices.googlebooks)
//   asynchronous (time-out -1)                         none at once; the page or
//                                                      volume from requestResults()
// Synchronous requests block the calling worker; one thread at a time owns
// the session (see ZNTMDSessionBase).

#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/core/ZNTWSKeyAuth.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"

#include "core/JsonItem.h"
#include "core/Pair.h"

namespace ZNTGoogleBooksLib {

class ZNTGoogleBooksSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    // The identifier kinds of searchByUID.
    enum class identifierTypes : qint64 { oclc = 1, isbn = 2, lccn = 3 };
    static constexpr qint64 kGetBookTimeoutSeconds = 60;
    static constexpr qint64 kResultsPerPage = ZNTGoogleBooksQueryResult::kPageSize;

    explicit ZNTGoogleBooksSession(const QString& apiKey);
    explicit ZNTGoogleBooksSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // a copy
    ~ZNTGoogleBooksSession() override;

    // A page of volumes for terms (made by the term builders below); full
    // asks for the full projection, else the lite one.
    ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef search(const QStringList& terms, bool full, qint64 timeout);
    // The one term "isbn:", "oclc:" or "lccn:" and the identifier, with the
    // full projection.
    ZNTGoogleBooksQueryResultRef searchByUID(const QString& identifier, identifierTypes kind, qint64 timeout);
    ZNTGoogleBookRef getBook(const QString& id, bool full);
    ZNTGoogleBookRef getBook(const ZNTGoogleBookRef& volume);   // the volume again, full
    QStringList availableFormats() const;                      // "json"

    QString source() const { return mSource; }
    void setSource(const QString& source) { mSource = source; }
    // Sent as "langRestrict" when not empty.
    QString languageForSearch() const { return mLanguageForSearch; }
    void setLanguageForSearch(const QString& language) { mLanguageForSearch = language; }
    // "orderBy" "newest" when true, else "relevance".
    bool orderByNovelty() const { return mOrderByNovelty; }
    void setOrderByNovelty(bool newest) { mOrderByNovelty = newest; }
    QString serviceAddress() const { return mServiceAddress; }

    // Query terms: "" for an empty value; otherwise the field name, "%3A"
    // and the value encoded (blanks as "+"), inside "%22" when quoted.
    static QString queryCreateParam(const QString& field, const QString& value, bool quoted);
    static QString queryCreateTitleParam(const QString& value, bool quoted);      // "intitle"
    static QString queryCreateAuthorParam(const QString& value, bool quoted);     // "inauthor"
    static QString queryCreatePublisherParam(const QString& value, bool quoted);  // "inpublisher"
    static QString queryCreateSubjectParam(const QString& value, bool quoted);    // "subject"
    static QString queryCreateFullTextParam(const QString& value, bool quoted);   // no field name

protected:
    // The one place that sends: url, "&", the parameters (values encoded
    // by the caller), "source" when set, "key" last, stored as the last
    // query; synchronously, the answer as JSON with "usedQuery" set when
    // its "kind" is expectedKind (else none, 1002).
    JsonItem p_sendCommand(const QString& url, qint64 timeout, const QList<Pair>& parameters, const QString& expectedKind);
    // Asynchronous and page answers: a page for "books#volumes" (with
    // "usedQuery"), a volume for "books#volume", none for anything else.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override;

private:
    void pp_init();

    QString mServiceAddress;     // "googlebooks"/"base", without a trailing "/"
    QString mSource;
    QString mLanguageForSearch;
    bool mOrderByNovelty = false;
};

using ZNTGoogleBooksSessionRef = std::shared_ptr<ZNTGoogleBooksSession>;

} // namespace ZNTGoogleBooksLib
