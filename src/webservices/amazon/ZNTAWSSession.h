#pragma once
// ZNTAWSSession: the client of the product-advertising service: item
// searches from name/value pairs or from a Dublin Core set, and look-ups
// of one item by identifier (its attributes, pictures or offers), each a
// signed GET of one URL, the answer read into a ZNTAWSQueryResults page.
//
// Settings ("amazon" in webservices.plist, which the user's file overrides):
//   base          the host template, "^0" standing for the market's domain
//                 ("https://webservices.amazon.^0"); a scheme, when given,
//                 says how requests travel (https when none)
//   secretkey     the secret access key: it only feeds the signature
//   accesskeyid   sent as "AWSAccessKeyId"
//   associatetag  sent as "AssociateTag" (ships empty)
//   market        the market code createFromSettings() sets
// The secret is never sent, logged, shown or described: the session keeps
// it in a credential of its own (mmKeyAuth), not the base's, whose key the
// base would write into any address holding the API-key marker.
//
// Signing. A request is the endpoint host (the template without scheme, its
// "^0" the market's domain), "/onca/xml?", the canonical query and
// "&Signature=" with the signature:
//   canonical query   name=value entries (each value RFC 3986 encoded from
//                     UTF-8, names as given), a "Timestamp" added unless one
//                     is given (any letter case), sorted in byte order (a
//                     text before any text it begins), joined by "&"
//   string to sign    "GET" (or "POST" for method 2), host, "/onca/xml" and
//                     the canonical query, joined by line feeds
//   signature         Base64 of its HMAC-SHA256 under the secret, encoded
// The signature covers no scheme. Requests always go with GET.
//
// What the requests give (status: error()):
//   not authenticated (no secret or no access key id)   none, nothing sent
//   empty pairs, an empty identifier, no set            none, nothing sent
//   answer 200 with items                               the page / the first item; 200
//   answer 200 without items                            an empty page / none; 200
//   an error document, or a request marked invalid      none; 1002 (the HTTP status when
//                                                       it is not 200), and one debug line
//                                                       "<service's code>: <its message>"
//   a body that is no XML                               none; 1002
//   any other HTTP status, no answer                    none; that status / the fetcher's code
//   time-out -1                                         none at once; the page through
//                                                       requestResults()
// The session's last query (lastQueryUsed()) is the unsigned canonical
// query of the last request built; the page answering it keeps it as
// "usedQuery", from which it makes the URLs of its other pages.
//
// Make sessions with std::make_shared: a page reaches its session through a
// weak reference to sign its page URLs. Threads: synchronous requests block
// their caller, worker threads only; one thread at a time owns a session;
// cancel() from any thread. The class operations keep no state.

#include "core/Pair.h"
#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <memory>

namespace ZNTDublinCoreLib { class ZNTDublinCoreSet; }

namespace ZNTAWSLib {

class ZNTAWSItem;
class ZNTAWSQueryResults;

class ZNTAWSSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject,
                      public std::enable_shared_from_this<ZNTAWSSession> {
public:
    // The kind of identifier an item is looked up by; any other value is an ASIN.
    enum class awsIdentifierTypes : qint64 { ASIN = 1, ISBN = 2, UPC = 3, SKU = 4, EAN = 5 };
    using methodTypes = ZNTWebServiceUtilities::methodTypes;

    static constexpr QLatin1String kServiceName{"amazon"};   // its entry in the service settings
    static constexpr QLatin1String kVersion{"2013-08-01"};
    static constexpr QLatin1String kRequestPath{"/onca/xml"};
    static constexpr QLatin1String kDefaultMarket{"com"};

    // The host template from the settings.
    ZNTAWSSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential, const QString& accessKeyId); // copied
    ZNTAWSSession(const QString& secretAccessKey, const QString& accessKeyId);
    // The host template given (a caller that holds the settings already).
    ZNTAWSSession(const QString& secretAccessKey, const QString& accessKeyId, const QString& hostTemplate);
    // A session with everything from the settings: keys, tag, market.
    static std::shared_ptr<ZNTAWSSession> createFromSettings();

    QStringList availableFormats() const;          // "xml"
    QStringList availableDataFormats() const override;
    // A secret access key and an access key id.
    bool isAuthenticated() const override;
    // Authenticated, and an associate tag.
    bool isValid() const override;

    // The market's domain ("com", "co.uk"). Set from a market code, letter
    // case ignored: it, ca, fr, cn, de, in, es as they are; uk "co.uk";
    // jp "co.jp"; mx "com.mx"; anything else "com".
    QString marketLocale() const { return mmMarketLocale; }
    void setMarketLocale(const QString& code);
    QString associatedTag() const { return mmAssociatedTag; }
    void setAssociatedTag(const QString& tag);     // the empty text changes nothing
    QString endpointHost() const;                  // "webservices.amazon.com"

    // Item search with the caller's pairs (after the required ones and the
    // version; "ItemPage" 1 added unless given): its first page.
    virtual std::shared_ptr<ZNTAWSQueryResults> search(const QList<Pair>& pairs, qint64 timeout);
    // The item again by its ASIN, with getItem's response group.
    virtual std::shared_ptr<ZNTAWSItem> getItem(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout);
    // The first item of a look-up with "Images,ItemAttributes,EditorialReview".
    virtual std::shared_ptr<ZNTAWSItem> getItem(const QString& identifier, qint64 timeout, awsIdentifierTypes kind);
    // Item search in "Books" with set's power query and "ItemAttributes,EditorialReview".
    virtual std::shared_ptr<ZNTAWSQueryResults> search(const std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet>& set,
                                                       qint64 timeout);
    // search(pairs) with the response group "Images": the first
    // "ResponseGroup" pair of the caller's list becomes it (or it is added),
    // so the caller's list changes.
    virtual std::shared_ptr<ZNTAWSQueryResults> searchImages(QList<Pair>& pairs, qint64 timeout);
    virtual std::shared_ptr<ZNTAWSQueryResults> searchImages(const std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet>& set,
                                                             qint64 timeout);
    // Look-ups with "Images".
    virtual std::shared_ptr<ZNTAWSItem> getItemImage(const QString& identifier, qint64 timeout, awsIdentifierTypes kind);
    virtual std::shared_ptr<ZNTAWSItem> getItemImage(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout);
    // Look-ups with "OfferSummary" (summary) or "Offers".
    virtual std::shared_ptr<ZNTAWSItem> getItemOffers(const QString& identifier, qint64 timeout, awsIdentifierTypes kind,
                                                      bool summary);
    virtual std::shared_ptr<ZNTAWSItem> getItemOffers(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout, bool summary);

    // ---- class operations (a missing or unauthenticated session: empty results) ----

    // ("Service", "AWSECommerceService"), ("AWSAccessKeyId", id),
    // ("AssociateTag", tag, also empty), ("Operation", operation); none
    // without an operation.
    static QList<Pair> requiredQueryParams(const ZNTAWSSession* session, const QString& operation);
    // The canonical query of pairs, stamped now when they hold no Timestamp.
    static QString createCanonicalString(const QList<Pair>& pairs);
    template <class... More>
    static QString createCanonicalString(const Pair& first, const More&... more)
    {
        return createCanonicalString(QList<Pair>{first, more...});
    }
    // The same, stamped with now (UTC) where a Timestamp is added.
    static QString canonicalStringAt(const QList<Pair>& pairs, const QDateTime& now);
    // Byte order of the two texts' UTF-8: -1, 0 (the same text) or 1; a
    // text sorts before every text it begins.
    static qint64 pp_sortRequestElements(const QString& a, const QString& b);
    // The URL-encoded signature of the canonical query; "" without a
    // session that is authenticated or without a query.
    static QString createSignature(methodTypes method, const QString& canonical, const ZNTAWSSession* session);
    // The endpoint host, "/onca/xml" and "?", without scheme; "" without a
    // session that is authenticated.
    static QString createGetCommandURL(const ZNTAWSSession* session);
    // The request of pairs as they are (canonical, signed); "" without a
    // session that is authenticated. canonical, when given, receives the
    // canonical query.
    static QString signedRequestUrl(const ZNTAWSSession* session, const QList<Pair>& pairs, QString* canonical = nullptr);

protected:
    bool p_executeRestfulRequest(const QString& url, qint64 timeout) override; // adds the scheme
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override;
    // The page's own URL for index; the session's last query becomes the
    // page's "usedQuery" (unchanged when the page gives no URL).
    QString p_preparePageUrl(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page, qint64 index) override;

private:
    QString pp_createSearchQuery(const QList<Pair>& pairs);
    QString pp_createLookupQuery(const QString& identifier, awsIdentifierTypes kind, bool picturesOnly);
    QString pp_createLookupQueryForOffers(const QString& identifier, awsIdentifierTypes kind, bool summary);
    QString pp_lookupQuery(const QString& identifier, awsIdentifierTypes kind, const QString& responseGroup);
    // The signed URL of operation with the required pairs, the version and
    // extra; the canonical query becomes the last query.
    QString pp_requestUrl(const QString& operation, const QList<Pair>& extra);
    std::shared_ptr<ZNTAWSQueryResults> pp_pageAt(const QString& url, qint64 timeout);
    std::shared_ptr<ZNTAWSItem> pp_firstItemAt(const QString& url, qint64 timeout);
    std::shared_ptr<ZNTAWSQueryResults> pp_searchByDCElements(const std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet>& set,
                                                              const QString& responseGroup, qint64 timeout);
    // The debug line of a service's refusal.
    void pp_reportServiceError(const ZNTAWSQueryResults& page) const;
    QByteArray pp_signingKey() const;

    std::shared_ptr<ZNTWebServicesCoreLib::ZNTWSKeyAuth> mmKeyAuth; // the secret access key
    QString mmAccessKey;
    QString mmMarketLocale{kDefaultMarket};
    QString mmAssociatedTag;
    QString mmHostTemplate;                        // without scheme
    QString mmScheme;                              // "https", or "http" when the template says so
};

using ZNTAWSSessionRef = std::shared_ptr<ZNTAWSSession>;

} // namespace ZNTAWSLib
