#include "webservices/amazon/ZNTAWSSession.h"

#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSQueryResults.h"
#include "webservices/core/ZNTWSObject.h"

#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <string_view>

Q_LOGGING_CATEGORY(lcAmazon, "folvane.webservices.amazon", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;
using ZNTDublinCoreLib::ZNTDublinCoreSet;
using ZNTMetadataLib::XmlNode;

namespace ZNTAWSLib {

namespace {

const QLatin1String kXmlFormat("xml");
const QLatin1String kTimestampName("Timestamp");
const QLatin1String kResponseGroupName("ResponseGroup");
const QLatin1String kItemPageParameter("ItemPage");
const QLatin1String kFullResponseGroup("Images,ItemAttributes,EditorialReview");
const QLatin1String kSearchResponseGroup("ItemAttributes,EditorialReview");
const QLatin1String kImagesResponseGroup("Images");

// The markets and their domains; a code not listed here is "com".
struct MarketDomain {
    const char* code;
    const char* domain;
};
constexpr MarketDomain kMarketDomains[] = {
    {"it", "it"}, {"ca", "ca"},       {"fr", "fr"},       {"cn", "cn"},        {"de", "de"},
    {"in", "in"}, {"es", "es"},       {"uk", "co.uk"},    {"jp", "co.jp"},     {"mx", "com.mx"},
};

// The parameters a look-up kind adds: "IdType" and "SearchIndex" (none for an ASIN).
struct LookupKind {
    ZNTAWSSession::awsIdentifierTypes kind;
    const char* idType;
    const char* searchIndex;
};
constexpr LookupKind kLookupKinds[] = {
    {ZNTAWSSession::awsIdentifierTypes::ISBN, "ISBN", "Books"},
    {ZNTAWSSession::awsIdentifierTypes::UPC, "UPC", "All"},
    {ZNTAWSSession::awsIdentifierTypes::SKU, "SKU", "All"},
    {ZNTAWSSession::awsIdentifierTypes::EAN, "EAN", "Books"},
};

// -1, 0 or 1: bytes compared as unsigned, a text before every longer text
// it begins. The one comparison of canonical entries.
int compareEntryBytes(QByteArrayView a, QByteArrayView b)
{
    // char_traits<char> compares as unsigned char, and a prefix first.
    const int order = std::string_view(a.data(), size_t(a.size())).compare(std::string_view(b.data(), size_t(b.size())));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QByteArray timestampOf(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toLatin1();
}

bool isPairNamed(const QVariant& name, QLatin1String wanted)
{
    return name.toString().compare(wanted, Qt::CaseInsensitive) == 0;
}

// The ISBNs of a set's identifiers: those beginning "isbn" (any case),
// the number after the prefix and one separator, without hyphens.
QStringList isbnsOf(const QStringList& identifiers)
{
    QStringList isbns;
    for (const QString& identifier : identifiers) {
        if (identifier.left(4).compare(QLatin1String("isbn"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype from = identifier.size() > 4 && identifier.at(4).isDigit() ? 4 : 5;
        const QString number = identifier.mid(from).remove(QLatin1Char('-'));
        if (!number.isEmpty())
            isbns.append(number);
    }
    return isbns;
}

// The first four-digit year standing alone in a date text ("c. 1850",
// "2001-05-01"); empty when there is none.
QString yearOf(const QString& date)
{
    static const QRegularExpression year(QStringLiteral("(?<![0-9])[0-9]{4}(?![0-9])"));
    return year.match(date).captured(0);
}

// The power query of a set: the ISBN clause alone when the set names an
// ISBN; else its author, publisher, subject, title, date and language
// clauses, each present when its element is. Plain blanks: the canonical
// query encodes them once.
QString powerQueryOf(const ZNTDublinCoreSet& set)
{
    const QLatin1String kAnd(" and ");
    const QLatin1String kOr(" or ");
    const QStringList isbns = isbnsOf(set.identifier());
    if (!isbns.isEmpty())
        return QStringLiteral("isbn:") + isbns.join(kOr);
    QStringList clauses;
    const auto add = [&clauses](const char* prefix, const QStringList& values, QLatin1String separator) {
        if (!values.isEmpty())
            clauses.append(QLatin1String(prefix) + values.join(separator));
    };
    add("author:", set.creator(), kAnd);
    add("publisher:", set.publisher(), kOr);
    add("subject:", set.subject(), kOr);
    add("title:", set.title().mid(0, 1), kOr);
    const QStringList dates = set.date();
    const QString year = dates.isEmpty() ? QString() : yearOf(dates.first());
    if (!year.isEmpty())
        clauses.append(QStringLiteral("pubdate:during ") + year);
    add("language:", set.language(), kOr);
    return clauses.join(kAnd);
}

} // namespace

// ---- construction and settings ---------------------------------------------------

ZNTAWSSession::ZNTAWSSession(const ZNTWSKeyAuth& credential, const QString& accessKeyId)
    : ZNTAWSSession(credential.clientSecretKey(), accessKeyId)
{
}

ZNTAWSSession::ZNTAWSSession(const QString& secretAccessKey, const QString& accessKeyId)
    : ZNTAWSSession(secretAccessKey, accessKeyId,
                    ZNTApplicationLib::ServiceSettings::webServices().text(kServiceName, QStringLiteral("base")))
{
}

ZNTAWSSession::ZNTAWSSession(const QString& secretAccessKey, const QString& accessKeyId, const QString& hostTemplate)
    : ZNTMDSessionObject(true)
    , mmKeyAuth(std::make_shared<ZNTWSKeyAuth>(secretAccessKey))
    , mmAccessKey(accessKeyId)
{
    mDataFormat = kXmlFormat;
    QString host = hostTemplate.trimmed();
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    mmScheme = QStringLiteral("https");
    if (scheme >= 0) {
        if (host.left(scheme).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
            mmScheme = QStringLiteral("http");
        host.remove(0, scheme + 3);
    }
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    mmHostTemplate = host;
    mUseSSL = mmScheme == QLatin1String("https");
}

std::shared_ptr<ZNTAWSSession> ZNTAWSSession::createFromSettings()
{
    const ZNTApplicationLib::ServiceSettings settings = ZNTApplicationLib::ServiceSettings::webServices();
    const auto entry = [&settings](const char* name) { return settings.text(kServiceName, QLatin1String(name)); };
    auto session = std::make_shared<ZNTAWSSession>(entry("secretkey"), entry("accesskeyid"), entry("base"));
    session->setAssociatedTag(entry("associatetag"));
    session->setMarketLocale(entry("market"));
    return session;
}

QStringList ZNTAWSSession::availableFormats() const
{
    return {kXmlFormat};
}

QStringList ZNTAWSSession::availableDataFormats() const
{
    return availableFormats();
}

bool ZNTAWSSession::isAuthenticated() const
{
    return mmKeyAuth && mmKeyAuth->isAuthenticated() && !mmAccessKey.isEmpty();
}

bool ZNTAWSSession::isValid() const
{
    return ZNTMDSessionObject::isValid() && mmKeyAuth && mmKeyAuth->isValid() && isAuthenticated() && !mmAssociatedTag.isEmpty();
}

void ZNTAWSSession::setMarketLocale(const QString& code)
{
    for (const MarketDomain& row : kMarketDomains) {
        if (code.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0) {
            mmMarketLocale = QLatin1String(row.domain);
            return;
        }
    }
    mmMarketLocale = kDefaultMarket;
}

void ZNTAWSSession::setAssociatedTag(const QString& tag)
{
    if (!tag.isEmpty())
        mmAssociatedTag = tag;
}

QString ZNTAWSSession::endpointHost() const
{
    QString host = mmHostTemplate;
    return host.replace(QLatin1String("^0"), mmMarketLocale);
}

QByteArray ZNTAWSSession::pp_signingKey() const
{
    return mmKeyAuth ? mmKeyAuth->clientSecretKey().toUtf8() : QByteArray();
}

// ---- signing ---------------------------------------------------------------------

QList<Pair> ZNTAWSSession::requiredQueryParams(const ZNTAWSSession* session, const QString& operation)
{
    if (!session || !session->isAuthenticated() || operation.isEmpty())
        return {};
    return {Pair(QStringLiteral("Service"), QStringLiteral("AWSECommerceService")),
            Pair(QStringLiteral("AWSAccessKeyId"), session->mmAccessKey),
            Pair(QStringLiteral("AssociateTag"), session->mmAssociatedTag), Pair(QStringLiteral("Operation"), operation)};
}

QString ZNTAWSSession::createCanonicalString(const QList<Pair>& pairs)
{
    return canonicalStringAt(pairs, QDateTime::currentDateTimeUtc());
}

QString ZNTAWSSession::canonicalStringAt(const QList<Pair>& pairs, const QDateTime& now)
{
    QList<QByteArray> entries;
    entries.reserve(pairs.size() + 1);
    bool stamped = false;
    for (const Pair& pair : pairs) {
        if (!stamped && isPairNamed(pair.left, kTimestampName))
            stamped = true;
        QByteArray entry = pair.left.toString().toUtf8();
        entry += '=';
        entry += QUrl::toPercentEncoding(ZNTWSObject::textOf(pair.right));
        entries.append(std::move(entry));
    }
    if (!stamped)
        entries.append(QByteArray("Timestamp=") + QUrl::toPercentEncoding(QString::fromLatin1(timestampOf(now))));
    std::sort(entries.begin(), entries.end(), [](const QByteArray& a, const QByteArray& b) { return compareEntryBytes(a, b) < 0; });
    return QString::fromUtf8(entries.join('&'));
}

qint64 ZNTAWSSession::pp_sortRequestElements(const QString& a, const QString& b)
{
    return compareEntryBytes(a.toUtf8(), b.toUtf8());
}

QString ZNTAWSSession::createSignature(methodTypes method, const QString& canonical, const ZNTAWSSession* session)
{
    if (!session || !session->isAuthenticated() || canonical.isEmpty())
        return QString();
    QByteArray toSign = method == methodTypes::POST ? QByteArrayLiteral("POST\n") : QByteArrayLiteral("GET\n");
    toSign += session->endpointHost().toUtf8();
    toSign += '\n';
    toSign += QByteArrayView(kRequestPath);
    toSign += '\n';
    toSign += canonical.toUtf8();
    const QByteArray digest = QMessageAuthenticationCode::hash(toSign, session->pp_signingKey(), QCryptographicHash::Sha256);
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(digest.toBase64())));
}

QString ZNTAWSSession::createGetCommandURL(const ZNTAWSSession* session)
{
    if (!session || !session->isAuthenticated())
        return QString();
    return session->endpointHost() + kRequestPath + QLatin1Char('?');
}

QString ZNTAWSSession::signedRequestUrl(const ZNTAWSSession* session, const QList<Pair>& pairs, QString* canonical)
{
    if (!session || !session->isAuthenticated())
        return QString();
    const QString query = createCanonicalString(pairs);
    if (canonical)
        *canonical = query;
    return createGetCommandURL(session) + query + QStringLiteral("&Signature=") + createSignature(methodTypes::GET, query, session);
}

QString ZNTAWSSession::pp_requestUrl(const QString& operation, const QList<Pair>& extra)
{
    if (!isAuthenticated())
        return QString();
    QList<Pair> pairs = requiredQueryParams(this, operation);
    pairs.append(Pair(QStringLiteral("Version"), QString(kVersion)));
    pairs.append(extra);
    QString canonical;
    const QString url = signedRequestUrl(this, pairs, &canonical);
    mLastQueryUsed = canonical;
    return url;
}

// ---- sending and reading ---------------------------------------------------------------

bool ZNTAWSSession::p_executeRestfulRequest(const QString& url, qint64 timeout)
{
    const QString address = url.isEmpty() || url.contains(QLatin1String("://")) ? url : mmScheme + QStringLiteral("://") + url;
    const bool answered = ZNTMDSessionObject::p_executeRestfulRequest(address, timeout);
    // A refusal usually comes with a status of its own (403...): say why.
    if (!answered && timeout != kAsynchronous && !mLastRequestContent.isEmpty()) {
        if (const auto document = XmlNode::parse(mLastRequestContent)) {
            const ZNTAWSQueryResults page(document, {});
            if (page.isServiceError())
                pp_reportServiceError(page);
        }
    }
    return answered;
}

QVariant ZNTAWSSession::p_parseRequestContent()
{
    if (mLastRequestContent.isEmpty() || mDataFormat.compare(kXmlFormat, Qt::CaseInsensitive) != 0)
        return QVariant();
    const auto document = XmlNode::parse(mLastRequestContent);
    const auto root = document ? document->documentElement() : nullptr;
    if (!root)
        return QVariant();
    const auto usedQuery = XmlNode::createElement(QString(ZNTWSQueryResults::kUsedQueryKey));
    usedQuery->appendChild(XmlNode::createText(mLastQueryUsed));
    root->appendChild(usedQuery);
    auto page = std::make_shared<ZNTAWSQueryResults>(document, weak_from_this());
    if (page->isServiceError()) {
        pp_reportServiceError(*page);
        if (error() == 200)
            p_setStatus(kStatusNotAResultPage);
        return QVariant();
    }
    return objectVariant(page);
}

void ZNTAWSSession::pp_reportServiceError(const ZNTAWSQueryResults& page) const
{
    qCDebug(lcAmazon).noquote() << page.serviceErrorCode() + QStringLiteral(": ") + page.serviceErrorMessage();
}

bool ZNTAWSSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return std::dynamic_pointer_cast<ZNTAWSQueryResults>(page) != nullptr;
}

QString ZNTAWSSession::p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index)
{
    const QString url = page->pageUrl(index);
    if (url.isEmpty())
        return url;
    if (const auto ours = std::dynamic_pointer_cast<ZNTAWSQueryResults>(page))
        mLastQueryUsed = ours->usedQuery();
    return url;
}

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::pp_pageAt(const QString& url, qint64 timeout)
{
    if (url.isEmpty())
        return nullptr;
    return std::dynamic_pointer_cast<ZNTAWSQueryResults>(p_requestResultsPage(url, timeout));
}

// ---- item search ---------------------------------------------------------------------

QString ZNTAWSSession::pp_createSearchQuery(const QList<Pair>& pairs)
{
    QList<Pair> extra = pairs;
    if (std::none_of(pairs.begin(), pairs.end(), [](const Pair& pair) { return isPairNamed(pair.left, kItemPageParameter); }))
        extra.append(Pair(QString(kItemPageParameter), 1));
    return pp_requestUrl(QStringLiteral("ItemSearch"), extra);
}

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::search(const QList<Pair>& pairs, qint64 timeout)
{
    if (pairs.isEmpty())
        return nullptr;
    return pp_pageAt(pp_createSearchQuery(pairs), timeout);
}

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::searchImages(QList<Pair>& pairs, qint64 timeout)
{
    const auto group =
        std::find_if(pairs.begin(), pairs.end(), [](const Pair& pair) { return isPairNamed(pair.left, kResponseGroupName); });
    if (group != pairs.end())
        *group = Pair(QString(kResponseGroupName), QString(kImagesResponseGroup));
    else
        pairs.append(Pair(QString(kResponseGroupName), QString(kImagesResponseGroup)));
    return search(pairs, timeout);
}

// ---- Dublin Core searches -----------------------------------------------------------------

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::pp_searchByDCElements(const std::shared_ptr<ZNTDublinCoreSet>& set,
                                                                         const QString& responseGroup, qint64 timeout)
{
    if (!set)
        return nullptr;
    const QList<Pair> pairs{
        Pair(QStringLiteral("SearchIndex"), QStringLiteral("Books")),
        Pair(QString(kResponseGroupName), responseGroup.isEmpty() ? QString(kSearchResponseGroup) : responseGroup),
        Pair(QStringLiteral("Power"), powerQueryOf(*set)),
    };
    return search(pairs, timeout);
}

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::search(const std::shared_ptr<ZNTDublinCoreSet>& set, qint64 timeout)
{
    return pp_searchByDCElements(set, QString(), timeout);
}

std::shared_ptr<ZNTAWSQueryResults> ZNTAWSSession::searchImages(const std::shared_ptr<ZNTDublinCoreSet>& set, qint64 timeout)
{
    return pp_searchByDCElements(set, QString(kImagesResponseGroup), timeout);
}

// ---- look-ups ---------------------------------------------------------------------------

QString ZNTAWSSession::pp_lookupQuery(const QString& identifier, awsIdentifierTypes kind, const QString& responseGroup)
{
    const auto row = std::find_if(std::begin(kLookupKinds), std::end(kLookupKinds), [kind](const LookupKind& r) { return r.kind == kind; });
    const bool typed = row != std::end(kLookupKinds);
    QList<Pair> extra;
    if (typed)
        extra.append(Pair(QStringLiteral("IdType"), QString::fromLatin1(row->idType)));
    extra.append(Pair(QStringLiteral("ItemId"), identifier));
    if (typed)
        extra.append(Pair(QStringLiteral("SearchIndex"), QString::fromLatin1(row->searchIndex)));
    extra.append(Pair(QString(kResponseGroupName), responseGroup));
    return pp_requestUrl(QStringLiteral("ItemLookup"), extra);
}

QString ZNTAWSSession::pp_createLookupQuery(const QString& identifier, awsIdentifierTypes kind, bool picturesOnly)
{
    return pp_lookupQuery(identifier, kind, picturesOnly ? QString(kImagesResponseGroup) : QString(kFullResponseGroup));
}

QString ZNTAWSSession::pp_createLookupQueryForOffers(const QString& identifier, awsIdentifierTypes kind, bool summary)
{
    return pp_lookupQuery(identifier, kind, summary ? QStringLiteral("OfferSummary") : QStringLiteral("Offers"));
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::pp_firstItemAt(const QString& url, qint64 timeout)
{
    const auto page = pp_pageAt(url, timeout);
    const auto items = page ? page->items() : QList<ZNTWSObjectRef>();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<ZNTAWSItem>(items.first());
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItem(const QString& identifier, qint64 timeout, awsIdentifierTypes kind)
{
    if (identifier.isEmpty())
        return nullptr;
    return pp_firstItemAt(pp_createLookupQuery(identifier, kind, false), timeout);
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItem(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout)
{
    return item ? getItem(item->uid(), timeout, awsIdentifierTypes::ASIN) : nullptr;
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItemImage(const QString& identifier, qint64 timeout, awsIdentifierTypes kind)
{
    if (identifier.isEmpty())
        return nullptr;
    return pp_firstItemAt(pp_createLookupQuery(identifier, kind, true), timeout);
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItemImage(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout)
{
    return item ? getItemImage(item->uid(), timeout, awsIdentifierTypes::ASIN) : nullptr;
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItemOffers(const QString& identifier, qint64 timeout, awsIdentifierTypes kind,
                                                         bool summary)
{
    if (identifier.isEmpty())
        return nullptr;
    return pp_firstItemAt(pp_createLookupQueryForOffers(identifier, kind, summary), timeout);
}

std::shared_ptr<ZNTAWSItem> ZNTAWSSession::getItemOffers(const std::shared_ptr<ZNTAWSItem>& item, qint64 timeout, bool summary)
{
    return item ? getItemOffers(item->uid(), timeout, awsIdentifierTypes::ASIN, summary) : nullptr;
}

} // namespace ZNTAWSLib
