/*
 * Builds the request addresses for the comic service, starts them through the session base and
 * turns the body that comes back into a page or a picture. The public operations check their
 * arguments, compose an address that holds a marker in place of the key, and pass it to
 * pp_doSearch; a picture request goes to the base directly. Each start records the data format and
 * the detail flag, and p_parseRequestContent later reads these to decide how to treat the body.
 * Every refusal goes through pp_sendNothing, so an older answer is never taken for the new
 * request's.
 */
#include "webservices/comicvine/ZNTComicVineSession.h"

#include "base/ServiceSettings.h"
#include "core/PictureService.h"
#include "core/Variant.h"
#include "webservices/comicvine/ZNTComicVineQueryParams.h"
#include "webservices/comicvine/ZNTComicVineQueryResult.h"
#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

#include <QLoggingCategory>

// The threshold is info, so the debug line about a body that is not XML appears only when logging
// rules turn this category's debug output on.
Q_LOGGING_CATEGORY(lcComicVine, "folvane.webservices.comicvine", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;
using ZNTWebServiceUtilities::kApiKeyMarker;

namespace ZNTComicVineLib {

namespace {

const QLatin1String kXmlFormat("xml");
const QLatin1String kPictureFormat("bin");
const QLatin1String kSearchResource("search");

// An address from an answer, with every "$" written %24: it can never
// stand for the key marker, so the key never joins it.
QString withoutKeyMarker(const QString& address)
{
    // replace() edits in place, so it works on a copy and the caller's address stays as it was.
    QString out = address;
    return out.replace(QLatin1Char('$'), QLatin1String("%24"));
}

} // namespace

ZNTComicVineSession::ZNTComicVineSession(const ZNTWSKeyAuth& credential)
    : ZNTComicVineSession(credential.clientSecretKey())
{
}

// Reads the endpoint from the settings once, at construction; a later change of the setting does
// not reach this session.
ZNTComicVineSession::ZNTComicVineSession(const QString& apiKey)
    : ZNTComicVineSession(apiKey, ZNTApplicationLib::ServiceSettings::webServices().text(kServiceName, QStringLiteral("base")))
{
}

ZNTComicVineSession::ZNTComicVineSession(const QString& apiKey, const QString& endpoint)
    : ZNTTesselMDSessionObject(true)
    , mmEndpoint(apiEndpointOf(endpoint))
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(apiKey);
    mDataFormat = kXmlFormat;
}

QStringList ZNTComicVineSession::availableFormats() const
{
    return {kXmlFormat, kPictureFormat};
}

// A null query leaves out the "&" part altogether, which is how search() asks without parameters.
// An empty result means there is no endpoint, and pp_doSearch takes that as a refusal.
QString ZNTComicVineSession::pp_address(const QString& resource, const QString* query) const
{
    if (!mmEndpoint.isValid())
        return QString();
    QString address = QStringLiteral("https://") + apiHostOf(mmEndpoint) + QLatin1String("/api/") + resource
                      + QLatin1String("/?api_key=") + kApiKeyMarker;
    if (query)
        address += QLatin1Char('&') + *query;
    return address;
}

bool ZNTComicVineSession::pp_isEndpointAddress(const QUrl& address) const
{
    // port(443) fills in the HTTPS default, so an address without a port and one with ":443" count
    // as the same endpoint, while ":8443" does not. The path is compared in its encoded form, the
    // same form pp_detailAddress sends.
    return address.isValid() && mmEndpoint.isValid()
           && address.scheme().compare(mmEndpoint.scheme(), Qt::CaseInsensitive) == 0
           && address.host().compare(mmEndpoint.host(), Qt::CaseInsensitive) == 0 && address.port(443) == mmEndpoint.port(443)
           && address.userInfo().isEmpty() && address.path(QUrl::FullyEncoded).startsWith(QLatin1String("/api/"));
}

QString ZNTComicVineSession::pp_detailAddress(const QString& apiDetailUrl) const
{
    const QUrl given(apiDetailUrl.trimmed(), QUrl::StrictMode);
    if (!pp_isEndpointAddress(given))
        return QString();
    // Only the path comes from the answer; the scheme and host are rebuilt from the endpoint.
    return QStringLiteral("https://") + apiHostOf(mmEndpoint) + withoutKeyMarker(given.path(QUrl::FullyEncoded))
           + QLatin1String("?api_key=") + kApiKeyMarker;
}

void ZNTComicVineSession::pp_sendNothing()
{
    // The lock covers both steps, so no completion can store an answer between ending the request
    // and clearing the content.
    const auto lock = p_slot().lock();
    p_endRunningRequest();
    mLastRequestContent.clear();
}

// An empty url is the refusal signal of the address builders, so callers pass their result on
// unchecked. The format, flag and address are set before the start because the answer is read by
// them.
void ZNTComicVineSession::pp_doSearch(const QString& url, bool detail, qint64 timeout)
{
    if (!isAuthenticated() || url.isEmpty()) {
        pp_sendNothing();
        return;
    }
    mmIsDetailSearch = detail;
    mDataFormat = kXmlFormat;
    mLastQueryUsed = url;
    // A start that is refused must also end the previous request; otherwise its answer would be
    // read with the settings just made for this one.
    if (!p_executeRestfulRequest(url, timeout))
        pp_sendNothing();
}

std::shared_ptr<ZNTComicVineQueryResult> ZNTComicVineSession::search(const std::shared_ptr<ZNTComicVineQueryParams>& params,
                                                                     qint64 timeout)
{
    const QString query = params ? params->query() : QString();
    pp_doSearch(pp_address(kSearchResource, params ? &query : nullptr), false, timeout);
    return nullptr;
}

// Shared by the look-ups by name and by identifier, which differ only in field and limit. A kind
// without a plural resource gives an empty fragment and sends nothing.
void ZNTComicVineSession::pp_searchByFilter(const QString& field, const QString& value, entityTypes kind, qint64 limit,
                                            qint64 timeout)
{
    const QString resource = urlFragmentForEntity(kind, true);
    if (value.isEmpty() || resource.isEmpty()) {
        pp_sendNothing();
        return;
    }
    ZNTComicVineQueryParams params;
    params.filterAdd(field, value);
    params.setLimit(limit);
    const QString query = params.query();
    pp_doSearch(pp_address(resource, &query), false, timeout);
}

std::shared_ptr<ZNTComicVineQueryResult> ZNTComicVineSession::searchEntity(const QString& name, entityTypes kind, qint64 timeout)
{
    pp_searchByFilter(QStringLiteral("name"), name, kind, kSearchLimit, timeout);
    return nullptr;
}

// Asks for a filtered list and not a detail page, so the answer is read as a list that holds at
// most ten entries.
std::shared_ptr<ZNTComicVineQueryResultsItem> ZNTComicVineSession::entityByID(const QString& identifier, entityTypes kind,
                                                                              qint64 timeout)
{
    pp_searchByFilter(QStringLiteral("id"), identifier, kind, kLookUpLimit, timeout);
    return nullptr;
}

std::shared_ptr<ZNTComicVineQueryResult> ZNTComicVineSession::searchComics(const QString& name, const QString& volume,
                                                                           qint64 issueNumber, qint64 timeout)
{
    // An issue number of 0 or below counts as not given. With a name, no volume and issue 5, the
    // filter holds the name and issue_number 5; with all three missing there would be no filter
    // left, so nothing is sent.
    if (name.isEmpty() && volume.isEmpty() && issueNumber <= 0) {
        pp_sendNothing();
        return nullptr;
    }
    ZNTComicVineQueryParams params;
    if (!name.isEmpty())
        params.filterAdd(QStringLiteral("name"), name);
    if (!volume.isEmpty())
        params.filterAdd(QStringLiteral("volume"), volume);
    if (issueNumber > 0)
        params.filterAdd(QStringLiteral("issue_number"), QString::number(issueNumber));
    params.setLimit(kLookUpLimit);
    const QString query = params.query();
    pp_doSearch(pp_address(urlFragmentForEntity(entityTypes::issue, true), &query), false, timeout);
    return nullptr;
}

std::shared_ptr<ZNTComicVineQueryResultsItem> ZNTComicVineSession::entityDetail(const std::shared_ptr<ZNTComicVineQueryResultsItem>& item,
                                                                               qint64 timeout)
{
    // A missing item, an invalid one and a link outside the endpoint all come down to an empty
    // address, which pp_doSearch refuses.
    const QString address = item && item->isValid() ? pp_detailAddress(item->apiUrl()) : QString();
    pp_doSearch(address, true, timeout);
    return nullptr;
}

QImage ZNTComicVineSession::imageForObject(const std::shared_ptr<ZNTComicVineQueryResultsItem>& item,
                                           ZNTWebServiceUtilities::imageSizes size, qint64 timeout)
{
    const QString link = item ? item->imageURL(size) : QString();
    if (link.isEmpty() || !isAuthenticated()) {
        pp_sendNothing();
        return QImage();
    }
    // This format makes p_parseRequestContent decode the body as a picture. pp_doSearch sets it
    // back to XML for the next search.
    mDataFormat = kPictureFormat;
    mmIsDetailSearch = false;
    if (!p_executeRestfulRequest(withoutKeyMarker(link), timeout))
        pp_sendNothing();
    return QImage();
}

QVariant ZNTComicVineSession::p_parseRequestContent()
{
    // The format, detail flag and address read here are those of the latest request, so an answer
    // has to be taken before another request is started.
    if (mDataFormat.compare(kPictureFormat, Qt::CaseInsensitive) == 0) {
        const QVariant picture = decodedPicture(mLastRequestContent);
        return variantIsPicture(picture) ? picture : QVariant();
    }
    if (mDataFormat.compare(kXmlFormat, Qt::CaseInsensitive) != 0) {
        p_setStatus(kStatusBadArgument);
        return QVariant();
    }
    const auto document = p_xmlAnswer(lcComicVine());
    if (!document)
        return QVariant();
    const auto page = ZNTComicVineQueryResult::create(document, mmIsDetailSearch, apiHostOf(mmEndpoint));
    page->setValueForKey(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return objectVariant(page);
}

ZNTWSQueryIteratorRef ZNTComicVineSession::p_requestResultsPage(const QString& url, qint64 timeout)
{
    // The key travels with the address, so one outside the endpoint is refused before anything is
    // started.
    if (!pp_isEndpointAddress(ZNTWebServiceUtilities::toUrl(url))) {
        pp_sendNothing();
        return nullptr;
    }
    pp_doSearch(url, false, timeout);
    return nullptr;
}

bool ZNTComicVineSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // The cast of a null page is null too, so a missing page is refused like one of another
    // service.
    return std::dynamic_pointer_cast<ZNTComicVineQueryResult>(page) != nullptr;
}

} // namespace ZNTComicVineLib
