/*
 * Builds the address of a catalogue search or of a look-up by id, signs it and turns the answer
 * into a page of records. Both kinds of request settle the entity asked for in mmTargetEntity,
 * then meet in pp_doSearch, which notes the unsigned address in mLastQueryUsed and sends it
 * through p_executeRestfulRequest, where time stamp, key marker and hash are added.
 * p_parseRequestContent reads those two members to make the page, so both must be set before
 * anything is sent.
 */
#include "webservices/marvel/ZNTMarvelSession.h"

#include "core/Variant.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <atomic>
#include <chrono>

Q_LOGGING_CATEGORY(lcMarvel, "folvane.webservices.marvel", QtInfoMsg)

namespace ZNTMarvelLib {

using namespace ZNTWebServicesCoreLib;

namespace {

// The microsecond clock, made strictly increasing across the program, so
// that no two requests carry the same time stamp.
QString nextTimeStamp()
{
    static std::atomic<qint64> last{0};
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    qint64 previous = last.load();
    qint64 stamp = 0;
    // A failed exchange reloads previous, so the stamp is worked out again from the value another
    // thread stored. With last at 100, a clock at 100 gives 101, returned as "65"; a clock at 250
    // gives 250, returned as "fa".
    do {
        stamp = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, stamp));
    return QString::number(stamp, 16);
}

} // namespace

ZNTMarvelSession::ZNTMarvelSession(const ZNTWSKeyAuth& credential, const QString& privateKey)
    : ZNTMDSessionObject(true), mmAccessKey(privateKey)
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(credential);
    pp_init();
}

ZNTMarvelSession::ZNTMarvelSession(const QString& publicKey, const QString& privateKey)
    : ZNTMDSessionObject(true), mmAccessKey(privateKey)
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(publicKey);
    pp_init();
}

void ZNTMarvelSession::pp_init()
{
    // Set here only: the inherited format setter accepts no format for
    // this session.
    mDataFormat = QStringLiteral("json");
    mmHost = apiHost();
}

bool ZNTMarvelSession::isAuthenticated() const
{
    return mKeyAuthSession && mKeyAuthSession->isAuthenticated() && !mmAccessKey.isEmpty();
}

QStringList ZNTMarvelSession::availableFormats() const
{
    return {QStringLiteral("json")};
}

QString ZNTMarvelSession::createQueryHash(const ZNTMarvelSession* session, const QString& ts)
{
    if (!session || !session->isAuthenticated() || ts.isEmpty())
        return QString();
    // The service computes the same digest from the ts it receives and its own copy of the keys,
    // so the order of the three texts must stay as it is.
    const QByteArray input = (ts + session->mmAccessKey + session->mKeyAuthSession->clientSecretKey()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex());
}

QString ZNTMarvelSession::pp_authenticationQueryParts() const
{
    // One stamp serves both the ts part and the hash; a second call to nextTimeStamp() would give
    // a different one and the hash would no longer match.
    const QString ts = nextTimeStamp();
    return QStringLiteral("ts=") + ts + QStringLiteral("&apikey=") + ZNTWebServiceUtilities::kApiKeyMarker
           + QStringLiteral("&hash=") + createQueryHash(this, ts);
}

bool ZNTMarvelSession::p_executeRestfulRequest(const QString& url, qint64 timeout)
{
    // Without both keys the base refuses to send, so no parts are made.
    const QString sent = isAuthenticated() ? url + QLatin1Char('&') + pp_authenticationQueryParts() : url;
    return ZNTMDSessionObject::p_executeRestfulRequest(sent, timeout);
}

ZNTMarvelQueryResultRef ZNTMarvelSession::pp_doSearch(const QString& url, qint64 timeout)
{
    if (!isAuthenticated() || url.isEmpty())
        return nullptr;
    mLastQueryUsed = url;
    // An asynchronous request gets past the send before its answer has come, so nothing may be
    // parsed here yet.
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous || requestRunning())
        return nullptr;
    return std::dynamic_pointer_cast<ZNTMarvelQueryResult>(p_parsedPage());
}

ZNTMarvelQueryResultRef ZNTMarvelSession::search(const ZNTMarvelQueryParamsRef& params, qint64 timeout)
{
    // The checks come before mmTargetEntity is touched, so a search refused here leaves the last
    // kind and query as they were.
    if (!params || !params->isValid())
        return nullptr;
    const QString query = params->query();
    const QString endpoint = apiEndPointForEntity(params->targetEntity(), mmHost);
    if (query.isEmpty() || endpoint.isEmpty())
        return nullptr;
    mmTargetEntity = params->targetEntity();
    return pp_doSearch(endpoint + QLatin1Char('?') + query, timeout);
}

ZNTMarvelQueryResultItemRef ZNTMarvelSession::entityByID(const QString& id, entityTypes entity, qint64 timeout)
{
    return pp_entytByID(id, entity, timeout);
}

ZNTMarvelQueryResultItemRef ZNTMarvelSession::pp_entytByID(const QString& id, entityTypes entity, qint64 timeout)
{
    const QString url = apiEndPointForIndexedEntity(entity, id, mmHost);
    if (url.isEmpty())
        return nullptr;
    mmTargetEntity = entity;
    // The bare "?" opens the query, since the authentication parts are appended with "&": an
    // address ending in /12 goes out as /12?&ts=...
    const ZNTMarvelQueryResultRef page = pp_doSearch(url + QLatin1Char('?'), timeout);
    if (!page || page->count() < 1)
        return nullptr;
    // The count and the list are tested separately, because first() on an empty list is undefined
    // even when count() is positive.
    const QList<ZNTWSObjectRef> items = page->items();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<ZNTMarvelQueryResultItem>(items.first());
}

QVariant ZNTMarvelSession::p_parseRequestContent()
{
    JsonItem answer = p_jsonAnswer(lcMarvel());
    if (answer.isNone())
        return QVariant();
    auto page = std::make_shared<ZNTMarvelQueryResult>(std::move(answer), mmTargetEntity);
    page->setValueForKey(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return objectVariant(page);
}

bool ZNTMarvelSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // A null page, or one of another class, fails the cast and is refused.
    return std::dynamic_pointer_cast<ZNTMarvelQueryResult>(page) != nullptr;
}

QString ZNTMarvelSession::p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index)
{
    // Another page of the same answer holds records of the same kind,
    // whatever was asked since.
    if (const auto marvelPage = std::dynamic_pointer_cast<ZNTMarvelQueryResult>(page))
        mmTargetEntity = marvelPage->targetEntity();
    return ZNTMDSessionObject::p_preparePageUrl(page, index);
}

} // namespace ZNTMarvelLib
