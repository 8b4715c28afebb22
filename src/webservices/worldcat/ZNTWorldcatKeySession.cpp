/*
 * Searches the catalogue with CQL queries, looks up single records or citations, and builds the
 * result object from the XML answer. The static builders give clauses that are already encoded.
 * dbObjectSearch() puts the query into an address and remembers the address and the page size,
 * from which p_preparePageUrl() derives the other pages. dbObjectInfo() gets its address from
 * p_build_api_lookup_func() instead. p_parseRequestContent() serves every kind of answer and
 * chooses the result type by element name.
 */
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "ebook/metadata/XmlNode.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {
// QtInfoMsg as the lowest level keeps the debug line of p_parseRequestContent() silent unless a
// logging rule turns debug on for this category.
Q_LOGGING_CATEGORY(lcWorldcat, "folvane.webservices.worldcat", QtInfoMsg)
} // namespace

namespace ZNTWorldcatLib {

using ZNTWebServicesCoreLib::ZNTWSKeyAuth;
using ZNTWebServicesCoreLib::ZNTWSObject;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using ZNTWebServiceUtilities::kApiKeyMarker;

namespace {

// Stored already encoded: the service reads it so.
const QLatin1String kDublinCoreSchema("info%3Asrw%2Fschema%2F1%2Fdc");

// Author and title clauses use Plus, subject and keyword clauses Escape: "Ann Lee" becomes Ann+Lee
// or Ann%20Lee.
enum class BlankAs { Plus, Escape };

// A term inside a CQL phrase ("..."): '\' and '"' escaped so that the term
// cannot close the phrase, then URL-encoded with its blanks as asked.
QString cqlPhraseTerm(QString term, BlankAs blanks)
{
    // The backslash goes first: done second, it would also double the backslash put before a
    // quote, and the quote would end the phrase again. The term a"b becomes a\"b and then
    // a%5C%22b.
    term.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    term.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return blanks == BlankAs::Plus ? ZNTWebServiceUtilities::formValue(term) : ZNTWebServiceUtilities::queryValue(term);
}

} // namespace

ZNTWorldcatKeySession::ZNTWorldcatKeySession(const QString& apiKey)
    : ZNTWorldcatKeySession(std::make_shared<ZNTWSKeyAuth>(apiKey), pp_base())
{
}

ZNTWorldcatKeySession::ZNTWorldcatKeySession(const ZNTWSKeyAuth& credential)
    : ZNTWorldcatKeySession(std::make_shared<ZNTWSKeyAuth>(credential), pp_base())
{
}

// The base class is built before mBase, so the test has to read the parameter. It is true only for
// an address that begins with "https:"; an empty one gives false.
ZNTWorldcatKeySession::ZNTWorldcatKeySession(const std::shared_ptr<ZNTWSKeyAuth>& credential, const QString& base)
    : ZNTMDSessionObject(base.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)),
      mBase(base)
{
    mKeyAuthSession = credential;
    mDataFormat = QStringLiteral("xml");
}

QString ZNTWorldcatKeySession::pp_base()
{
    QString base = ZNTApplicationLib::ServiceSettings::webServices().text(QStringLiteral("worldcat"), QStringLiteral("base"));
    // The paths added later begin with "/", so a slash left at the end would be doubled. The loop
    // removes several in a row.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QStringList ZNTWorldcatKeySession::availableFormats() const
{
    return {QStringLiteral("xml")};
}

// ---- search and pages -----------------------------------------------------

ZNTWorldcatQueryResultsRef ZNTWorldcatKeySession::dbObjectSearch(const QString& query, qint64 maximum, qint64 timeout)
{
    if (query.isEmpty() || !isAuthenticated() || mBase.isEmpty())
        return nullptr;
    // Zero or a negative size asks for the default, not for no records.
    if (maximum < 1)
        maximum = kDefaultMaximum;
    maximum = std::min(maximum, kLargestMaximum);
    const QString url = ZNTWebServiceUtilities::prepareGetCommand(
        mBase + QStringLiteral("/webservices/catalog/search/sru"),
        {Pair(QStringLiteral("query"), query), Pair(QStringLiteral("recordSchema"), QString(kDublinCoreSchema)),
         Pair(QStringLiteral("maximumRecords"), QString::number(maximum)),
         Pair(QStringLiteral("wskey"), QString(kApiKeyMarker))});
    // Set before the request goes out, so that they describe this search even when it fails.
    // p_preparePageUrl() extends this address and falls back on this maximum.
    mLastQueryUsed = url;
    mLastSearchMaximum = maximum;
    mLastQueryRangeUsed = {1, maximum};
    return std::dynamic_pointer_cast<ZNTWorldcatQueryResults>(p_requestResultsPage(url, timeout));
}

bool ZNTWorldcatKeySession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    return std::dynamic_pointer_cast<ZNTWorldcatQueryResults>(page) != nullptr;
}

QString ZNTWorldcatKeySession::p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index)
{
    const auto results = std::dynamic_pointer_cast<ZNTWorldcatQueryResults>(page);
    if (!results || mLastQueryUsed.isEmpty() || index < 1 || index > results->pageCount())
        return QString();
    // The size the page itself reports wins over the one asked for, as the first record of a page
    // depends on the size in use.
    const qint64 maximum = results->maximumRecords() > 0 ? results->maximumRecords() : mLastSearchMaximum;
    // Page 3 at 25 records a page starts at (3 - 1) * 25 + 1 = 51, and the range becomes {51, 25}.
    const qint64 start = (index - 1) * maximum + 1;
    mLastQueryRangeUsed = {start, maximum};
    // The address built by dbObjectSearch() holds no startRecord, so the parameter is appended,
    // not replaced.
    return mLastQueryUsed + QStringLiteral("&startRecord=") + QString::number(start);
}

// ---- look-ups --------------------------------------------------------------

QString ZNTWorldcatKeySession::p_build_api_lookup_func(identifierTypes kind, const QString& identifier) const
{
    if (!isAuthenticated() || identifier.isEmpty() || mBase.isEmpty())
        return QString();
    QString path;
    switch (kind) {
    // An OCLC number follows "content/" directly, with no path word of its own.
    case identifierTypes::oclcNumber:
        break;
    case identifierTypes::isbn:
        path = QStringLiteral("isbn/");
        break;
    case identifierTypes::issn:
        path = QStringLiteral("issn/");
        break;
    case identifierTypes::standardNumber:
        path = QStringLiteral("sn/");
        break;
    case identifierTypes::citation:
        path = QStringLiteral("citations/");
        break;
    // A kind without a path gives an empty text, which dbObjectInfo() takes as the sign to send
    // nothing.
    default:
        return QString();
    }
    return mBase + QStringLiteral("/webservices/catalog/content/") + path + ZNTWebServiceUtilities::pathSegment(identifier);
}

ZNTWSObjectRef ZNTWorldcatKeySession::dbObjectInfo(const QString& identifier, identifierTypes kind)
{
    const QString lookup = p_build_api_lookup_func(kind, identifier);
    if (lookup.isEmpty())
        return nullptr;
    const QString url = ZNTWebServiceUtilities::prepareGetCommand(
        lookup, {Pair(QStringLiteral("wskey"), QString(kApiKeyMarker)),
                 Pair(QStringLiteral("recordSchema"), QString(kDublinCoreSchema))});
    mLastQueryRangeUsed = {1, kDefaultMaximum};
    if (!p_executeRestfulRequest(url, kLookupTimeout))
        return nullptr;
    return p_parsedAs<ZNTWSObject>();
}

ZNTWSObjectRef ZNTWorldcatKeySession::lastRequestContent()
{
    // Past this check the stored answer is parsed anew on each call, so two calls give two
    // separate objects.
    if (!requestCompleted())
        return nullptr;
    return variantObject<ZNTWSObject>(p_parseRequestContent());
}

QVariant ZNTWorldcatKeySession::p_parseRequestContent()
{
    QString message;
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(mLastRequestContent, nullptr, &message);
    if (!document) {
        qCDebug(lcWorldcat).noquote() << QStringLiteral("ZNTWorldcatKeySession parsed Xml results error: ") + message;
        return QVariant();
    }
    // The first child with a known name decides and later ones are not looked at. A document
    // without one gives an invalid QVariant, just as unreadable XML does, but with no debug line.
    for (const ZNTMetadataLib::XmlNodeRef& node : document->children()) {
        if (ServiceXml::isElementNamed(node, QLatin1String("searchRetrieveResponse")))
            return objectVariant(std::make_shared<ZNTWorldcatQueryResults>(node));
        if (ServiceXml::isElementNamed(node, QLatin1String("oclcdcs")))
            return objectVariant(std::make_shared<ZNTWorldcatItem>(node));
        if (ServiceXml::isElementNamed(node, QLatin1String("p")))
            return objectVariant(std::make_shared<ZNTWorldcatCitation>(node));
    }
    return QVariant();
}

// ---- CQL clauses -----------------------------------------------------------

QString ZNTWorldcatKeySession::createQueryPartForAuthor(const QString& surname, const QString& givenName)
{
    // A given name alone gives no clause.
    if (surname.isEmpty())
        return QString();
    QString name = cqlPhraseTerm(surname, BlankAs::Plus);
    // The names are encoded one by one, as the plus between them is already in encoded form and
    // would itself be escaped otherwise. Surname "Lee" with given name "Ann" gives
    // srw.au+all+%22Ann+Lee%22.
    if (!givenName.isEmpty())
        name = cqlPhraseTerm(givenName, BlankAs::Plus) + QLatin1Char('+') + name;
    return QStringLiteral("srw.au+all+%22") + name + QStringLiteral("%22");
}

QString ZNTWorldcatKeySession::createQueryPartForTitle(const QString& title)
{
    if (title.isEmpty())
        return QString();
    return QStringLiteral("srw.ti+all+%22") + cqlPhraseTerm(title, BlankAs::Plus) + QStringLiteral("%22");
}

QString ZNTWorldcatKeySession::createQueryPartForSubjects(const QStringList& terms, bool all)
{
    return p_createQueryPartForSubOrKeyw(terms, QStringLiteral("srw.su"), all);
}

QString ZNTWorldcatKeySession::createQueryPartForKeywords(const QStringList& terms, bool all)
{
    return p_createQueryPartForSubOrKeyw(terms, QStringLiteral("srw.kw"), all);
}

QString ZNTWorldcatKeySession::p_createQueryPartForSubOrKeyw(const QStringList& terms, const QString& index, bool all)
{
    QStringList clauses;
    // Each term gets the index and a phrase of its own, with %3D for "=". The terms "Optics" and
    // "Light waves" with all set give srw.su+%3D+%22Optics%22+and+srw.su+%3D+%22Light%20waves%22.
    for (const QString& term : terms)
        clauses.append(index + QStringLiteral("+%3D+%22") + cqlPhraseTerm(term, BlankAs::Escape) + QStringLiteral("%22"));
    // One term gives its clause without a joining word, and an empty list gives an empty text.
    return clauses.join(all ? QStringLiteral("+and+") : QStringLiteral("+or+"));
}

} // namespace ZNTWorldcatLib
