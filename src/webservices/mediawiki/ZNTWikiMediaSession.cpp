/*
 * Sends MediaWiki commands as GET addresses and turns the JSON answers into result pages. A
 * command goes through p_executeCommand, which encodes its pairs with wireValue, stores the full
 * address in mLastQueryUsed and sends it; p_parseRequestContent then writes that address into the
 * answer before the page is built. getPageContent is one such command, reduced to the first item
 * of its page. The endpoint is looked up at construction, while the user agent is put into the
 * headers anew for each command.
 */
#include "webservices/mediawiki/ZNTWikiMediaSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcWikiMedia, "folvane.webservices.mediawiki", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;
using ZNTWebServiceUtilities::queryValue;

namespace ZNTWikiMediaLib {

namespace {

// A pair's value as it enters the address; none for a pair left out.
std::optional<QString> wireValue(const QVariant& value)
{
    // MediaWiki takes a flag as set by its mere presence, whatever its value, so true is sent with
    // an empty value and false has to be left out altogether.
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? std::optional<QString>(QString()) : std::nullopt;
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        // Each text is encoded before the join, so the separators themselves do not pass through
        // queryValue: the list "text", "headhtml" becomes text|headhtml.
        QStringList encoded;
        for (const QString& text : value.toStringList())
            encoded.append(queryValue(text));
        return encoded.join(QLatin1Char('|'));
    }
    return queryValue(ZNTWSObject::textOf(value));
}

} // namespace

ZNTWikiMediaSession::ZNTWikiMediaSession()
    : ZNTMDSessionObject(true)
{
    // Set here only: the format setter admits "json" alone, which it is.
    mDataFormat = QStringLiteral("json");
    const QString wiki = WebCatalogue::serviceAddress(kServiceName, QStringLiteral("default"));
    if (!wiki.isEmpty())
        m_api_endpoint = wiki + kApiPath;
}

ZNTWikiMediaSession::~ZNTWikiMediaSession()
{
    // Ended here, while this class's members and overrides still exist; once the base destructor
    // runs they are gone, and a virtual call would no longer reach them.
    p_endRunningRequest();
}

QString ZNTWikiMediaSession::applicationUserAgent()
{
    return QStringLiteral("FolvaneApp -") + QCoreApplication::applicationVersion();
}

bool ZNTWikiMediaSession::isValid() const
{
    return ZNTMDSessionObject::isValid() && !apiEndPoint().isEmpty() && !mUserAgent.isEmpty();
}

QStringList ZNTWikiMediaSession::availableDataFormats() const
{
    return {QStringLiteral("json")};
}

void ZNTWikiMediaSession::setUserAgent(const QString& agent)
{
    if (!agent.isEmpty())
        mUserAgent = agent;
}

ZNTWikiQueryResultsRef ZNTWikiMediaSession::p_executeCommand(const QString& command, qint64 timeout, std::initializer_list<Pair> pairs)
{
    return p_executeCommand(command, QList<Pair>(pairs), timeout);
}

ZNTWikiQueryResultsRef ZNTWikiMediaSession::p_executeCommand(const QString& command, const QList<Pair>& pairs, qint64 timeout)
{
    if (!isAuthenticated())
        return nullptr;
    mRequestHeaders = {{QByteArrayLiteral("User-Agent"), mUserAgent.toUtf8()}};
    QList<Pair> sent{Pair(QStringLiteral("action"), queryValue(command))};
    for (const Pair& pair : pairs) {
        // An empty text is still sent as a value; only nullopt drops the pair.
        if (const std::optional<QString> value = wireValue(pair.right))
            sent.append(Pair(queryValue(pair.left.toString()), *value));
    }
    sent.append(Pair(QStringLiteral("format"), mDataFormat));
    mLastQueryUsed = ZNTWebServiceUtilities::prepareGetCommand(apiEndPoint(), sent) + QStringLiteral("&utf8=");
    // An asynchronous answer comes through requestResults() only.
    if (!p_executeRestfulRequest(mLastQueryUsed, timeout) || timeout == kAsynchronous)
        return nullptr;
    return p_parsedAs<ZNTWikiQueryResults>();
}

std::shared_ptr<ZNTWikiPageContent> ZNTWikiMediaSession::getPageContent(const QString& pageId, qint64 timeout, bool asHtml)
{
    if (pageId.isEmpty())
        return nullptr;
    const QVariant wanted = asHtml ? QVariant(QStringList{QStringLiteral("text"), QStringLiteral("headhtml")})
                                   : QVariant(QStringLiteral("wikitext"));
    const ZNTWikiQueryResultsRef page = p_executeCommand(QStringLiteral("parse"), timeout,
                                                         {Pair(QStringLiteral("pageid"), pageId), Pair(QStringLiteral("prop"), wanted)});
    if (!page || page->count() <= 0)
        return nullptr;
    // The cast gives null when the first item is of another class, so the caller gets either page
    // content or nothing.
    const QList<ZNTWSObjectRef> items = page->items();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<ZNTWikiPageContent>(items.first());
}

QVariant ZNTWikiMediaSession::p_parseRequestContent()
{
    if (mLastRequestContent.isEmpty() || mDataFormat != QLatin1String("json"))
        return QVariant();
    JsonItem answer = p_jsonAnswer(lcWikiMedia());
    // A JSON array or a bare value can parse without being an object; it has no members to hold
    // the used query, so it gives no page.
    if (!answer.isObject())
        return QVariant();
    answer.setValue(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return objectVariant(std::make_shared<ZNTWikiQueryResults>(std::move(answer)));
}

bool ZNTWikiMediaSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return std::dynamic_pointer_cast<ZNTWikiQueryResults>(page) != nullptr;
}

} // namespace ZNTWikiMediaLib
