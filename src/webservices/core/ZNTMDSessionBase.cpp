/*
 * Keeps the state of one web request at a time for the session classes built on it: a status, a
 * body and the flags for done and running. A request starts in p_beginRequest or
 * beginAsyncRequest, an asynchronous answer is stored by p_finishRequest, and requestResults hands
 * the body to the subclass's parser. Methods here take the slot's lock again while a caller
 * already holds it, so that lock has to be re-entrant for one thread.
 */
#include "webservices/core/ZNTMDSessionBase.h"

#include "core/Variant.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <algorithm>

namespace ZNTWebServicesCoreLib {

ZNTMDSessionBase::~ZNTMDSessionBase()
{
    // Has to come before the members go, because the callback of a request under way points at
    // this object.
    mSlot.endRunning();
}

bool ZNTMDSessionBase::isValid() const
{
    return !mKeyAuthSession || mKeyAuthSession->isValid();
}

qint64 ZNTMDSessionBase::error() const
{
    const auto lock = mSlot.lock();
    return libraryError;
}

bool ZNTMDSessionBase::isAuthenticated() const
{
    return !mKeyAuthSession || mKeyAuthSession->isAuthenticated();
}

QStringList ZNTMDSessionBase::availableDataFormats() const
{
    return QStringList();
}

void ZNTMDSessionBase::setDataFormat(const QString& format)
{
    for (const QString& accepted : availableDataFormats()) {
        if (accepted.compare(format, Qt::CaseInsensitive) == 0) {
            mDataFormat = accepted;
            return;
        }
    }
}

QString ZNTMDSessionBase::dataFormat() const
{
    return mDataFormat;
}

bool ZNTMDSessionBase::requestCompleted() const
{
    return mRequestDone.load();
}

bool ZNTMDSessionBase::requestRunning() const
{
    return mRequestRunning.load();
}

QVariant ZNTMDSessionBase::requestResults()
{
    // The flag is read before the body: p_finishRequest raises it only after storing the content,
    // so a body read past this test is complete.
    if (!requestCompleted() || mLastRequestContent.isEmpty())
        return QVariant();
    const QVariant parsed = p_parseRequestContent();
    if (!parsed.isValid())
        p_refuseAnswer();
    return parsed;
}

bool ZNTMDSessionBase::beginAsyncRequest()
{
    // Tested before anything is touched, so a refusal here leaves the request under way and its
    // flags alone.
    if (!isAuthenticated())
        return false;
    const auto lock = mSlot.lock();
    p_endRunningRequest();
    mLastRequestContent.clear();
    mRequestDone = false;
    mRequestRunning = true;
    return true;
}

ZNTWSQueryIteratorRef ZNTMDSessionBase::indexedResultsPage(const ZNTWSQueryIteratorRef& page, qint64 index, qint64 timeout)
{
    // The handler test runs first because it keeps a null page from being dereferenced by
    // pageCount; an override has to refuse null too. With a page count of 5, indexes 1 to 5 pass,
    // while 0 and 6 give no page.
    if (!p_canHandleIterator(page) || index < 1 || index > page->pageCount())
        return nullptr;
    return p_requestResultsPage(p_preparePageUrl(page, index), timeout);
}

ZNTWSQueryIteratorRef ZNTMDSessionBase::nextResultsPage(const ZNTWSQueryIteratorRef& page, qint64 timeout)
{
    if (!p_canHandleIterator(page) || page->eof())
        return nullptr;
    return p_requestResultsPage(p_preparePageUrl(page, page->currentPage() + 1), timeout);
}

QString ZNTMDSessionBase::lastQueryUsed() const
{
    return mLastQueryUsed;
}

void ZNTMDSessionBase::cancel()
{
    mSlot.cancel();
}

bool ZNTMDSessionBase::waitForCompletion(int milliseconds)
{
    return mSlot.waitUntil([this] { return mRequestDone.load(); }, std::max(0, milliseconds));
}

QVariant ZNTMDSessionBase::p_parseRequestContent()
{
    return QVariant();
}

bool ZNTMDSessionBase::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return page != nullptr;
}

QString ZNTMDSessionBase::p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index)
{
    mLastQueryUsed = page->pageUrl(index);
    return mLastQueryUsed;
}

QUrl ZNTMDSessionBase::p_wireUrl(const QString& address) const
{
    if (!mKeyAuthSession)
        return ZNTWebServiceUtilities::toUrl(address);
    return ZNTWebServiceUtilities::toUrl(ZNTWebServiceUtilities::withApiKey(address, mKeyAuthSession->clientSecretKey()));
}

HTTP::FetchRequest ZNTMDSessionBase::p_getRequest(const QString& address, qint64 timeout) const
{
    HTTP::FetchRequest request = HTTP::FetchRequest::get(p_wireUrl(address));
    request.headers = mRequestHeaders;
    request.timeoutMs = WSRequestSlot::timeoutMilliseconds(timeout);
    return request;
}

ZNTMetadataLib::XmlNodeRef ZNTMDSessionBase::p_xmlAnswer(const QLoggingCategory& category)
{
    QString message;
    ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(mLastRequestContent, nullptr, &message);
    if (!document)
        pp_unreadAnswer(category, QStringLiteral(" parsed XML results error: "), message);
    return document;
}

JsonItem ZNTMDSessionBase::p_jsonAnswer(const QLoggingCategory& category)
{
    JsonItem::ParseError failure;
    JsonItem answer = JsonItem::parse(mLastRequestContent, &failure);
    if (answer.isNone())
        pp_unreadAnswer(category, QStringLiteral(" parsed JSON results error: "), failure.message);
    return answer;
}

void ZNTMDSessionBase::pp_unreadAnswer(const QLoggingCategory& category, const QString& what, QString message)
{
    const QString key = mKeyAuthSession ? mKeyAuthSession->clientSecretKey() : QString();
    // An empty key is skipped because Qt's replace finds an empty text at every position and would
    // scatter asterisks through the message.
    if (!key.isEmpty())
        message.replace(key, QStringLiteral("***"));
    qCDebug(category).noquote() << classname() + what + message;
    p_refuseAnswer();
}

void ZNTMDSessionBase::p_refuseAnswer()
{
    const auto lock = mSlot.lock();
    // Just a success is turned into a refusal: 200 becomes 1002, while 404 or -3 stays and still
    // tells the first cause. A second call changes nothing, as 1002 lies outside the range.
    if (libraryError >= 200 && libraryError < 300)
        libraryError = kStatusNotAResultPage;
}

void ZNTMDSessionBase::p_beginRequest()
{
    const auto lock = mSlot.lock();
    p_endRunningRequest();
    libraryError = 200;
    // Counted after the status is reset; the release order pairs with the acquire in
    // requestsBegun, so a thread that sees the new count does not read the previous request's
    // status.
    mRequestsBegun.fetch_add(1, std::memory_order_acq_rel);
}

void ZNTMDSessionBase::p_setStatus(qint64 status)
{
    const auto lock = mSlot.lock();
    libraryError = status;
}

void ZNTMDSessionBase::p_finishRequest(qint64 status, const QByteArray& content)
{
    const auto lock = mSlot.lock();
    libraryError = status;
    mLastRequestContent = content;
    mRequestDone = true;
    mRequestRunning = false;
}

void ZNTMDSessionBase::p_endRunningRequest()
{
    const auto lock = mSlot.lock();
    // A request that has already finished keeps its body; one still marked running loses it. The
    // slot is told to stop in both cases.
    if (mRequestRunning) {
        mLastRequestContent.clear();
        mRequestDone = true;
        mRequestRunning = false;
    }
    mSlot.endRunning();
}

} // namespace ZNTWebServicesCoreLib
