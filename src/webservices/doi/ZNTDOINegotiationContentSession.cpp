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

// A CSL-JSON record describes the DOI it names: any other JSON (an object
// without it, of another DOI, an array) is no answer to the look-up.
ZNTDOINegotiationItemRef recordOfJson(const QByteArray& body, const QString& doi)
{
    JsonItem json = JsonItem::parse(body);
    if (!json.isObject()
        || ZNTWebServicesCoreLib::ZNTWSObject::textOf(json.value(QStringLiteral("DOI"))).compare(doi, Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_shared<ZNTDOINegotiationItem>(std::move(json));
}

// An RDF document, not any XML (a page of XHTML reads as XML too).
ZNTDOINegotiationItemRef recordOfXml(const QByteArray& body)
{
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(body);
    const ZNTMetadataLib::XmlNodeRef root = document ? document->documentElement() : nullptr;
    if (!root || root->localName().compare(QLatin1String("RDF"), Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_shared<ZNTDOINegotiationItem>(document);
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
    mAskedDoi = doi;
    p_executeRestfulRequest(mBase + QLatin1Char('/') + encodedDoi(doi), timeout);
    // An asynchronous answer may land at any moment, even before this line:
    // it comes through requestResults() only, never as this call's result.
    if (timeout == kAsynchronous)
        return nullptr;
    return p_parsedAs<ZNTDOINegotiationItem>();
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
            record = recordOfJson(mLastRequestContent, mAskedDoi);
    } else if (mDataFormat.compare(kJson, Qt::CaseInsensitive) == 0) {
        record = recordOfJson(mLastRequestContent, mAskedDoi);
        if (!record)
            record = recordOfXml(mLastRequestContent);
    }
    if (!record) {
        qCDebug(lcDoi) << "ZNTDOINegotiationContentSession: an answer of" << mLastRequestContent.size()
                       << "bytes is neither a CSL-JSON record of the DOI asked for nor RDF/XML";
        return QVariant();
    }
    return objectVariant(record);
}

} // namespace ZNTDOINegotiationLib
