/*
 * Builds request addresses for article searches and DOI batches, sends them through one common
 * path and turns the answers into result pages. The public look-ups end in pp_doSearch, which
 * records the expected format and the address before the request starts. The inherited session
 * code runs the request, and p_parseRequestContent reads the answer by those two recorded values.
 * Both must therefore stay unchanged until the answer has been parsed.
 */
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/doi/ZNTDOINegotiationLib.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcIeee, "folvane.webservices.ieeexplore", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;

namespace ZNTIEEEXPloreLib {

namespace {

const QString kJsonFormat = QStringLiteral("json");
const QString kXmlFormat = QStringLiteral("xml");

// Accepts ASCII digits alone; QChar::isDigit would also let through the decimal digits of other
// scripts. Empty text gives false, so callers that allow an empty number test for that first.
bool isDigitsOnly(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

ZNTIEEEXPloreSession::ZNTIEEEXPloreSession(const QString& apiKey)
    : ZNTMDSessionObject(true),
      mBase(WebCatalogue::serviceAddress(kServiceName, QStringLiteral("base")))
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(apiKey);
    // Changed per request only: the inherited format setter accepts none.
    mDataFormat = kJsonFormat;
}

ZNTIEEEXPloreSession::ZNTIEEEXPloreSession(const ZNTWSKeyAuth& credential)
    : ZNTIEEEXPloreSession(credential.clientSecretKey())
{
}

// The running request is ended while this class's overrides still exist; once this destructor has
// finished, a virtual call to p_parseRequestContent would no longer reach the version here.
ZNTIEEEXPloreSession::~ZNTIEEEXPloreSession()
{
    p_endRunningRequest();
}

QStringList ZNTIEEEXPloreSession::availableFormats() const
{
    return {kXmlFormat, kJsonFormat};
}

ZNTIEEEXPloreQueryResultsRef ZNTIEEEXPloreSession::pp_doSearch(const QString& url, qint64 timeout)
{
    if (!isAuthenticated())
        return nullptr;
    if (mBase.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    // Values are encoded, so only the parameters' own switch can write this.
    mDataFormat = url.contains(QLatin1String("&format=xml")) ? kXmlFormat : kJsonFormat;
    // Set before the request starts, because p_parseRequestContent copies it into the page and an
    // asynchronous answer may be parsed before this method returns.
    mLastQueryUsed = url;
    // An asynchronous answer may land at any moment, even before this line:
    // it comes through requestResults() only, never as this call's result.
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return nullptr;
    return std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResults>(p_parsedPage());
}

ZNTIEEEXPloreQueryResultsRef ZNTIEEEXPloreSession::search(const ZNTIEEEXPloreQueryParamsRef& params, qint64 timeout)
{
    if (!params || !params->isValid())
        return nullptr;
    // An empty number passes, since the parameters may search by other criteria; "12a" is turned
    // down before anything is sent.
    const QString number = params->identifier(ieeeidentifierTypes::articleNumber);
    if (!number.isEmpty() && !isDigitsOnly(number))
        return nullptr;
    return pp_doSearch(mBase + QStringLiteral("/api/v1/search/articles?") + params->query() + QStringLiteral("&apikey=")
                           + ZNTWebServiceUtilities::kApiKeyMarker,
                       timeout);
}

ZNTIEEEXPloreQueryResultsRef ZNTIEEEXPloreSession::searchByDOIs(const QStringList& dois, qint64 timeout)
{
    QStringList encoded;
    // The limit counts the DOIs kept, not list positions: with 3 empty texts among the first 28
    // entries, all 25 others of those 28 are sent.
    for (const QString& doi : dois) {
        if (encoded.size() == kMaxDoisARequest)
            break;
        if (!doi.isEmpty())
            encoded.append(ZNTDOINegotiationLib::encodedDoi(doi));
    }
    if (encoded.isEmpty())
        return nullptr;
    // This address carries no format switch, so pp_doSearch expects JSON.
    return pp_doSearch(mBase + QStringLiteral("/api/v1/articles/doi/") + encoded.join(QLatin1Char(',')) + QStringLiteral("?apikey=")
                           + ZNTWebServiceUtilities::kApiKeyMarker,
                       timeout);
}

ZNTIEEEXPloreQueryResultItemRef ZNTIEEEXPloreSession::lookupItem(const QString& articleNumber, qint64 timeout)
{
    auto params = std::make_shared<ZNTIEEEXPloreQueryParams>();
    params->setIdentifier(ieeeidentifierTypes::articleNumber, articleNumber);
    const ZNTIEEEXPloreQueryResultsRef page = search(params, timeout);
    // The reported total and the items are checked separately, as an answer can state a total
    // above 0 and still carry no article. An asynchronous call ends here with none, because search
    // returns no page for it.
    if (!page || page->count() < 1)
        return nullptr;
    const QList<ZNTWSObjectRef> items = page->items();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResultItem>(items.first());
}

ZNTIEEEXPloreQueryResultsRef ZNTIEEEXPloreSession::searchByIdentifier(const QString& value, ieeeidentifierTypes kind, qint64 timeout)
{
    // A kind the service has no parameter for would send a search without
    // criteria, whose articles are no answer to the identifier.
    if (value.isEmpty() || ZNTIEEEXPloreQueryParams::identifierKey(kind).isEmpty())
        return nullptr;
    auto params = std::make_shared<ZNTIEEEXPloreQueryParams>();
    params->setIdentifier(kind, value);
    return search(params, timeout);
}

// A null document or an answer of kind none returns without a debug line from here; only content
// that was read but has the wrong shape is logged.
QVariant ZNTIEEEXPloreSession::p_parseRequestContent()
{
    ZNTIEEEXPloreQueryResultsRef page;
    if (mDataFormat == kXmlFormat) {
        const ZNTMetadataLib::XmlNodeRef document = p_xmlAnswer(lcIeee());
        if (!document || !ServiceXml::isElementNamed(document->documentElement(), QLatin1String("articles"))) {
            if (document)
                qCDebug(lcIeee).noquote() << QStringLiteral("ZNTIEEEXPloreSession parsed XML results error: no \"articles\" root");
            return QVariant();
        }
        page = std::make_shared<ZNTIEEEXPloreQueryResults>(document);
    } else {
        JsonItem answer = p_jsonAnswer(lcIeee());
        if (!answer.isObject()) {
            if (!answer.isNone())
                qCDebug(lcIeee).noquote() << QStringLiteral("ZNTIEEEXPloreSession parsed JSON results error: not an object");
            return QVariant();
        }
        // Moving the answer lets the page take over the parsed data instead of copying it when
        // nothing else holds it. The answer must not be read after this.
        page = std::make_shared<ZNTIEEEXPloreQueryResults>(std::move(answer));
    }
    // Paging depends on this value: without it the page size falls back to 25, the start to 1, and
    // no page addresses can be built.
    page->setValueForKey(QString(ZNTWSQueryResults::kUsedQueryKey), mLastQueryUsed);
    return objectVariant(page);
}

// A null page fails the cast as well and gives false.
bool ZNTIEEEXPloreSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResults>(page) != nullptr;
}

} // namespace ZNTIEEEXPloreLib
