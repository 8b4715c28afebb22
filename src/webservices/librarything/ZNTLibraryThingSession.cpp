/*
 * Turns lookups of works, authors and covers into addresses, sends them and makes objects or
 * pictures of the answers. Both search helpers set mDataFormat before they send, and
 * p_parseRequestContent() picks its parser by that same field, so the two must agree. Works and
 * authors go through pp_commonKnowledgeUrl() and pp_doSearch(), covers through pp_coverUrl() and
 * pp_doImageSearch(). The addresses carry a marker in the key's place. Since format and last query
 * are shared state, a new search replaces what an earlier one left.
 */
#include "webservices/librarything/ZNTLibraryThingSession.h"

#include "base/ServiceSettings.h"
#include "core/PictureService.h"
#include "core/Variant.h"
#include "ebook/metadata/XmlNode.h"
#include "http/Fetcher.h"

#include <QLoggingCategory>

namespace {
// The threshold is Info, so the qCDebug lines of this category stay silent until a logging rule
// turns them on.
Q_LOGGING_CATEGORY(lcLibraryThing, "folvane.webservices.librarything", QtInfoMsg)
} // namespace

namespace ZNTLibraryThingsLib {

using ZNTWebServicesCoreLib::ZNTWSKeyAuth;
using ZNTWebServicesCoreLib::ZNTWSObject;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using ZNTWebServiceUtilities::imageSizes;
using ZNTWebServiceUtilities::kApiKeyMarker;
using ZNTWebServiceUtilities::queryValue;

namespace {

// The values mDataFormat takes; p_parseRequestContent() has one branch for each of the three.
const QLatin1String kXmlFormat("xml");
const QLatin1String kBinFormat("bin");
const QLatin1String kJsonFormat("json");

// The paths appended later begin with "/", so a slash kept here would be doubled: "host//" becomes
// "host". An address of slashes alone ends up empty, which counts as not configured.
QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

std::optional<Pair> idTypeToQueryParam(libraryThingIdentifierTypes kind, const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    // There is no default case, so a compiler can warn when a new kind is added without a
    // parameter name. A number outside the enumeration, which worksInfo() can cast from its input,
    // matches no case and reaches the final return.
    switch (kind) {
    case libraryThingIdentifierTypes::isbn:
        return Pair(QStringLiteral("isbn"), value);
    case libraryThingIdentifierTypes::ltID:
        return Pair(QStringLiteral("id"), value);
    case libraryThingIdentifierTypes::oclc:
        return Pair(QStringLiteral("oclc"), value);
    case libraryThingIdentifierTypes::lccn:
        return Pair(QStringLiteral("lccn"), value);
    case libraryThingIdentifierTypes::authorCode:
        return Pair(QStringLiteral("authorcode"), value);
    case libraryThingIdentifierTypes::name:
        return Pair(QStringLiteral("name"), value);
    }
    return std::nullopt;
}

ZNTLibraryThingSession::ZNTLibraryThingSession(const QString& developerKey)
    : ZNTLibraryThingSession(std::make_shared<ZNTWSKeyAuth>(developerKey), pp_addresses())
{
}

ZNTLibraryThingSession::ZNTLibraryThingSession(const ZNTWSKeyAuth& credential)
    : ZNTLibraryThingSession(std::make_shared<ZNTWSKeyAuth>(credential), pp_addresses())
{
}

// The base class is built before mAddresses, so the https test has to read the parameter and not
// the member. Both public constructors end here.
ZNTLibraryThingSession::ZNTLibraryThingSession(const std::shared_ptr<ZNTWSKeyAuth>& credential,
                                               const Addresses& addresses)
    : ZNTMDSessionObject(addresses.service.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)),
      mAddresses(addresses)
{
    mKeyAuthSession = credential;
    // Only a start value: the searches set their own format. Until a cover is asked for,
    // requestResults() therefore gives nothing.
    mDataFormat = kJsonFormat;
}

// Static because the constructors call it while delegating, before an object exists. The result is
// kept in a const member, so a later change of the settings reaches new sessions only.
ZNTLibraryThingSession::Addresses ZNTLibraryThingSession::pp_addresses()
{
    const ZNTApplicationLib::ServiceSettings settings = ZNTApplicationLib::ServiceSettings::webServices();
    Addresses addresses;
    addresses.service = withoutTrailingSlash(settings.text(QStringLiteral("librarything"), QStringLiteral("base")));
    addresses.covers = withoutTrailingSlash(settings.text(QStringLiteral("librarything"), QStringLiteral("covers")));
    if (addresses.covers.isEmpty())
        addresses.covers = addresses.service;
    return addresses;
}

QStringList ZNTLibraryThingSession::availableFormats() const
{
    return {kBinFormat, kXmlFormat, kJsonFormat};
}

// ---- Common Knowledge ---------------------------------------------------

QString ZNTLibraryThingSession::pp_commonKnowledgeUrl(const QString& method, const QList<Pair>& parameters) const
{
    // Without a configured service the empty address makes pp_doSearch() stop before it sends
    // anything.
    if (mAddresses.service.isEmpty())
        return QString();
    QList<Pair> pairs{Pair(QStringLiteral("method"), method)};
    pairs += parameters;
    // The marker is added here and not the key, because this address is also kept in
    // mLastQueryUsed and handed on with the page.
    pairs.append(Pair(QStringLiteral("apikey"), QString(kApiKeyMarker)));
    return ZNTWebServiceUtilities::prepareGetCommand(mAddresses.service + QStringLiteral("/services/rest/1.1/"), pairs);
}

QList<ZNTLibraryThingWorkRef> ZNTLibraryThingSession::worksInfo(const QList<Pair>& identifiers, qint64 timeout)
{
    QList<Pair> parameters;
    for (const Pair& identifier : identifiers) {
        // The incoming pair is (value, kind), the reverse of the outgoing (name, value): left is
        // the text and right the number.
        const QString value = ZNTWSObject::textOf(identifier.left);
        const auto kind = libraryThingIdentifierTypes(ZNTWSObject::integerOf(identifier.right));
        // The raw value serves to check for emptiness and a known kind; only the encoded one goes
        // into the request.
        if (const std::optional<Pair> parameter = idTypeToQueryParam(kind, value))
            parameters.append(Pair(parameter->left, queryValue(value)));
    }
    QList<ZNTLibraryThingWorkRef> works;
    if (!isAuthenticated() || parameters.isEmpty())
        return works;
    const ZNTLibraryThingQueryResultRef page =
        pp_doSearch(pp_commonKnowledgeUrl(QStringLiteral("librarything.ck.getwork"), parameters), timeout);
    // Also the normal way out for an asynchronous request, which has no page yet.
    if (!page)
        return works;
    for (const ZNTLibraryThingQueryResultItemRef& item : page->resultItems()) {
        auto work = std::dynamic_pointer_cast<ZNTLibraryThingWork>(item);
        // The items come as a common base type, so the class is checked one by one. With work,
        // work, author, work the caller gets two works, and the status tells that the list is cut
        // short.
        if (!work) {
            p_setStatus(kStatusNotAResultPage);
            break;
        }
        works.append(std::move(work));
    }
    return works;
}

ZNTLibraryThingAuthorRef ZNTLibraryThingSession::authorByName(const QString& name, qint64 timeout)
{
    // Skipping empty parts makes repeated, leading and trailing spaces harmless, and leaves no
    // parts for a blank name.
    QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    // The last word is taken as the surname: "Ann B Smith" becomes "Smith,Ann%20B". A single word
    // "Homer" is sent as "Homer,".
    const QString surname = parts.takeLast();
    // Each part is encoded before joining, so the comma and the "%20" put in below stay as
    // written.
    for (QString& part : parts)
        part = queryValue(part);
    const QString wireName = queryValue(surname) + QLatin1Char(',') + parts.join(QStringLiteral("%20"));
    return pp_getAuthor(libraryThingIdentifierTypes::name, wireName, timeout);
}

ZNTLibraryThingAuthorRef ZNTLibraryThingSession::authorByID(const QString& identifier, bool isAuthorCode, qint64 timeout)
{
    return pp_getAuthor(isAuthorCode ? libraryThingIdentifierTypes::authorCode : libraryThingIdentifierTypes::ltID,
                        queryValue(identifier), timeout);
}

// Takes a value that is already encoded; encoding it again would turn "%20" into "%2520". Only the
// first item of the answer counts.
ZNTLibraryThingAuthorRef ZNTLibraryThingSession::pp_getAuthor(libraryThingIdentifierTypes kind, const QString& value,
                                                              qint64 timeout)
{
    const std::optional<Pair> parameter = idTypeToQueryParam(kind, value);
    if (!isAuthenticated() || !parameter)
        return nullptr;
    const ZNTLibraryThingQueryResultRef page =
        pp_doSearch(pp_commonKnowledgeUrl(QStringLiteral("librarything.ck.getauthor"), {*parameter}), timeout);
    if (!page || page->resultItems().isEmpty())
        return nullptr;
    auto author = std::dynamic_pointer_cast<ZNTLibraryThingAuthor>(page->resultItems().first());
    if (!author)
        p_setStatus(kStatusNotAResultPage);
    return author;
}

ZNTLibraryThingQueryResultRef ZNTLibraryThingSession::pp_doSearch(const QString& url, qint64 timeout)
{
    if (!isAuthenticated() || url.isEmpty())
        return nullptr;
    // Set before sending, since the parser depends on the format and stores mLastQueryUsed in the
    // page it builds.
    mDataFormat = kXmlFormat;
    mLastQueryUsed = url;
    // An asynchronous request that started well has no answer to parse yet, so it leaves here as a
    // failed one does.
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return nullptr;
    auto page = std::dynamic_pointer_cast<ZNTLibraryThingQueryResult>(p_parsedPage());
    if (!page) {
        // Only a status still at 200 is replaced; a more precise error set earlier is kept.
        if (error() == 200)
            p_setStatus(kStatusNotAResultPage);
        return nullptr;
    }
    if (!page->success()) {
        // The service's own refusal (a bad key, an unknown work): a failure,
        // not an empty success. Its message could repeat the key.
        QString message = page->errorMessage();
        const QString key = mKeyAuthSession ? mKeyAuthSession->clientSecretKey() : QString();
        // QString::replace() with an empty search text would insert the asterisks around every
        // character.
        if (!key.isEmpty())
            message.replace(key, QStringLiteral("***"));
        // One arg() call fills both places at once, so a "%1" inside the service's message is left
        // as it is.
        qCDebug(lcLibraryThing).noquote() << QStringLiteral("ZNTLibraryThingSession answer error %1: %2")
                                                 .arg(page->errorCode(), message);
        p_setStatus(kStatusNotAResultPage);
    }
    // A refused page is returned too, so a page that is not null does not prove success: error()
    // does.
    return page;
}

// ---- covers ---------------------------------------------------------------

QString ZNTLibraryThingSession::pp_coverUrl(const QString& isbn, const QString& sizeWord) const
{
    if (mAddresses.covers.isEmpty())
        return QString();
    return mAddresses.covers + QStringLiteral("/devkey/") + kApiKeyMarker + QLatin1Char('/') + sizeWord
           + QStringLiteral("/isbn/") + ZNTWebServiceUtilities::pathSegment(isbn);
}

QImage ZNTLibraryThingSession::coverImage(const QString& isbn, imageSizes size, qint64 timeout)
{
    // A "^" was a placeholder of the cover template: such an ISBN is no ISBN.
    if (!isAuthenticated() || isbn.isEmpty() || isbn.contains(QLatin1Char('^')))
        return QImage();
    switch (size) {
    case imageSizes::small:
        return pp_doImageSearch(pp_coverUrl(isbn, QStringLiteral("small")), timeout);
    case imageSizes::medium:
        return pp_doImageSearch(pp_coverUrl(isbn, QStringLiteral("medium")), timeout);
    default:
        // Trying the sizes in turn means waiting for each: an asynchronous
        // request, which must not wait, asks the large one alone.
        if (qint64(size) != 0 || timeout == kAsynchronous)
            return pp_doImageSearch(pp_coverUrl(isbn, QStringLiteral("large")), timeout);
        break;
    }
    // The caller's timeout is not used in this loop: three tries of kCoverTryTimeout make 3 x 5 =
    // 15 seconds of waiting at most by that limit.
    for (const char* word : {"large", "medium", "small"}) {
        const QImage picture = pp_doImageSearch(pp_coverUrl(isbn, QLatin1String(word)), kCoverTryTimeout);
        // Without the test for a cancelled request, cancel() would end only the current try and
        // the next size would still be requested.
        if (!picture.isNull() || error() == HTTP::Fetcher::kStatusCancelled)
            return picture;
    }
    return QImage();
}

QImage ZNTLibraryThingSession::pp_doImageSearch(const QString& url, qint64 timeout)
{
    if (url.isEmpty())
        return QImage();
    mDataFormat = kBinFormat;
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return QImage();
    // An invalid variant, as from an empty body, converts to a null QImage, so callers need to
    // test isNull() only.
    return p_parseRequestContent().value<QImage>();
}

QVariant ZNTLibraryThingSession::requestResults()
{
    // The format is that of the latest search, so a cover must be collected before a work or
    // author search sets it to XML.
    if (mDataFormat != kBinFormat || error() != 200)
        return QVariant();
    const QVariant picture = ZNTMDSessionObject::requestResults();
    return variantIsPicture(picture) ? picture : QVariant();
}

// ---- answers ------------------------------------------------------------

QVariant ZNTLibraryThingSession::p_parseRequestContent()
{
    if (mDataFormat == kJsonFormat) {
        return p_jsonAnswer(lcLibraryThing()).toVariant();
    }
    if (mDataFormat == kXmlFormat) {
        const ZNTMetadataLib::XmlNodeRef document = p_xmlAnswer(lcLibraryThing());
        if (!document)
            return QVariant();
        auto page = std::make_shared<ZNTLibraryThingQueryResult>(document);
        page->setValueForKey(ZNTLibraryThingQueryResult::kUsedQueryKey, mLastQueryUsed);
        return objectVariant(page);
    }
    // An empty body is answered without calling the decoder.
    if (mDataFormat == kBinFormat)
        return mLastRequestContent.isEmpty() ? QVariant() : decodedPicture(mLastRequestContent);
    p_setStatus(kStatusBadArgument);
    return QVariant();
}

bool ZNTLibraryThingSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // The cast of a null page is null as well, so null gives false.
    return std::dynamic_pointer_cast<ZNTLibraryThingQueryResult>(page) != nullptr;
}

} // namespace ZNTLibraryThingsLib
