#include "webservices/doi/ZNTDOINegotiationContentSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/doi/ZNTDOINegotiationLib.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDoi, "folvane.webservices.doi", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;

namespace ZNTDOINegotiationLib {

namespace {

const QByteArray kCslJson = QByteArrayLiteral("application/vnd.citationstyles.csl+json");
const QByteArray kRdfXml = QByteArrayLiteral("application/rdf+xml");

bool isSuccess(qint64 status)
{
    return status >= 200 && status < 300;
}

ZNTDOINegotiationItemRef recordOfJson(const QByteArray& body)
{
    JsonItem::ParseError failure;
    JsonItem json = JsonItem::parse(body, &failure);
    if (json.isNone())
        return nullptr;
    return std::make_shared<ZNTDOINegotiationItem>(std::move(json));
}

ZNTDOINegotiationItemRef recordOfXml(const QByteArray& body)
{
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(body);
    return document ? std::make_shared<ZNTDOINegotiationItem>(document) : nullptr;
}

} // namespace

ZNTDOINegotiationContentSession::ZNTDOINegotiationContentSession()
    : ZNTMDSessionObject(true),
      mBase(WebCatalogue::serviceAddress(kServiceName, QStringLiteral("base")))
{
    // Set here only: the format setter is for the caller's switches.
    mDataFormat = kJson;
}

ZNTDOINegotiationContentSession::~ZNTDOINegotiationContentSession()
{
    p_endRunningRequest();
}

QStringList ZNTDOINegotiationContentSession::availableDataFormats() const
{
    return {kJson, kXml, kText};
}

bool ZNTDOINegotiationContentSession::p_canHandleIterator(const ZNTWSQueryIteratorRef&) const
{
    return false;
}

void ZNTDOINegotiationContentSession::pp_accept(const QByteArray& types)
{
    mRequestHeaders = {{QByteArrayLiteral("Accept"), types}};
}

ZNTDOINegotiationItemRef ZNTDOINegotiationContentSession::search(const QString& doi, qint64 timeout)
{
    if (mDataFormat.compare(kText, Qt::CaseInsensitive) == 0)
        setDataFormat(kJson);
    if (mDataFormat.compare(kXml, Qt::CaseInsensitive) == 0)
        pp_accept(kRdfXml + ", " + kCslJson);
    else
        pp_accept(kCslJson + ", " + kRdfXml);
    return p_doSearch(doi, timeout);
}

ZNTDOINegotiationItemRef ZNTDOINegotiationContentSession::searchCitation(const QString& doi, qint64 timeout, const QString& style)
{
    setDataFormat(kText);
    pp_accept(QByteArrayLiteral("text/x-bibliography; style=") + style.toUtf8());
    return p_doSearch(doi, timeout);
}

ZNTDOINegotiationItemRef ZNTDOINegotiationContentSession::p_doSearch(const QString& text, qint64 timeout)
{
    const QString doi = requestDoi(text);
    if (doi.isEmpty())
        return nullptr;
    if (mBase.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    p_executeRestfulRequest(mBase + QLatin1Char('/') + encodedDoi(doi), timeout);
    // An asynchronous answer may land at any moment, even before this line:
    // it comes through requestResults() only, never as this call's result.
    if (timeout == kAsynchronous)
        return nullptr;
    return variantObject<ZNTDOINegotiationItem>(p_parseRequestContent());
}

QVariant ZNTDOINegotiationContentSession::p_parseRequestContent()
{
    // An error page is no description of the DOI, whatever it reads as.
    if (!isSuccess(error()))
        return QVariant();
    ZNTDOINegotiationItemRef record;
    if (mDataFormat.compare(kText, Qt::CaseInsensitive) == 0)
        record = std::make_shared<ZNTDOINegotiationItem>(QString::fromUtf8(mLastRequestContent));
    else if (mDataFormat.compare(kXml, Qt::CaseInsensitive) == 0) {
        record = recordOfXml(mLastRequestContent);
        if (!record)
            record = recordOfJson(mLastRequestContent);
    } else if (mDataFormat.compare(kJson, Qt::CaseInsensitive) == 0) {
        record = recordOfJson(mLastRequestContent);
        if (!record)
            record = recordOfXml(mLastRequestContent);
    }
    if (!record) {
        qCDebug(lcDoi) << "ZNTDOINegotiationContentSession: an answer of" << mLastRequestContent.size()
                       << "bytes reads as neither JSON nor XML";
        return QVariant();
    }
    return objectVariant(record);
}

} // namespace ZNTDOINegotiationLib
