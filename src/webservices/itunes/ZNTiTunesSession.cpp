/*
 * Sends searches and look-ups to the store and turns the JSON answers into result pages. Both
 * operations meet in p_doSearch(), which checks the input, builds the address from the record's
 * pairs and waits for a page or starts an asynchronous request, as the time-out tells.
 * p_parseRequestContent() makes the page from the last answer and also serves
 * lastRequestContent().
 */
#include "webservices/itunes/ZNTiTunesSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcITunes, "folvane.webservices.itunes", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;

namespace ZNTiTunesLib {

namespace {

// The store reads its flags as "True" and "False".
QList<Pair> withStoreBooleans(QList<Pair> pairs)
{
    for (Pair& pair : pairs) {
        // Only values of type bool are rewritten; a text "false" stays as it is. The explicit pair
        // thus goes out as "False".
        if (pair.right.metaType() == QMetaType::fromType<bool>())
            pair.right = pair.right.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return pairs;
}

} // namespace

ZNTiTunesSession::ZNTiTunesSession()
    : ZNTMDSessionObject(true),
      mBase(WebCatalogue::serviceAddress(kServiceName, QStringLiteral("base")))
{
    // Set here only: the inherited format setter accepts none for this session.
    mDataFormat = QStringLiteral("json");
}

ZNTiTunesSession::~ZNTiTunesSession()
{
    // The request has to end while this object is still whole: once the base destructor runs,
    // virtual calls no longer reach the overrides of this class.
    p_endRunningRequest();
}

QStringList ZNTiTunesSession::availableFormats() const
{
    return {QStringLiteral("json")};
}

QList<ZNTWSObjectRef> ZNTiTunesSession::lastRequestContent()
{
    if (!requestCompleted())
        return {};
    // The answer is parsed anew at each call, so two calls give separate item objects.
    const auto page = variantObject<ZNTiTunesQueryResults>(p_parseRequestContent());
    return page ? page->items() : QList<ZNTWSObjectRef>();
}

ZNTiTunesQueryResultsRef ZNTiTunesSession::dbObjectSearch(const ZNTiTunesQueryParamsRef& parameters)
{
    if (!parameters)
        return nullptr;
    return p_doSearch(QStringLiteral("/search"), *parameters);
}

ZNTiTunesQueryResultsRef ZNTiTunesSession::dbObjectLookup(const QStringList& identifiers, identifierTypes kind,
                                                          const ZNTiTunesQueryParamsRef& parameters)
{
    const std::optional<Pair> lead = p_build_api_lookup_id_param(kind, identifiers);
    if (!lead)
        return nullptr;
    // The copy starts without active attributes and setData() brings none. The time-out is among
    // the known names, so it does come along. Without a record the look-up runs on the defaults.
    ZNTiTunesQueryParams copy;
    if (parameters)
        copy.setData(parameters->data());
    return p_doSearch(QStringLiteral("/lookup"), copy, lead);
}

std::optional<Pair> ZNTiTunesSession::p_build_api_lookup_id_param(identifierTypes kind, const QStringList& identifiers) const
{
    // The position is the identifierTypes value, so the order must follow the enum; slot 0 stands
    // for none and is shut out by the range test below.
    static const char* const kNames[] = {nullptr, "id", "isbn", "issn", "amgArtistId", "upc"};
    const qint64 index = qint64(kind);
    if (!isAuthenticated() || identifiers.isEmpty() || index < 1 || index >= qint64(std::size(kNames)))
        return std::nullopt;
    QStringList encoded;
    encoded.reserve(identifiers.size());
    // Encoding comes before joining, so a comma inside an identifier becomes %2C and only the
    // separators stay bare: "a,b" and "c" give "a%2Cb,c".
    for (const QString& identifier : identifiers)
        encoded.append(ZNTWebServiceUtilities::formValue(identifier));
    return Pair(QString::fromLatin1(kNames[index]), encoded.join(QLatin1Char(',')));
}

ZNTiTunesQueryResultsRef ZNTiTunesSession::p_doSearch(const QString& endpoint, const ZNTiTunesQueryParams& parameters,
                                                      const std::optional<Pair>& lead)
{
    // A look-up needs no search text because its lead pair replaces the term. This return leaves
    // the status and mLastQueryUsed as they were.
    if (!lead && !parameters.isValid())
        return nullptr;
    if (mBase.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    const QList<Pair> pairs = lead ? parameters.queryParamsListLedBy(*lead) : parameters.queryParamsList();
    mLastQueryUsed = ZNTWebServiceUtilities::prepareGetCommand(mBase + endpoint, withStoreBooleans(pairs));
    // The cast gives null when no page came back, as with an asynchronous start.
    return std::dynamic_pointer_cast<ZNTiTunesQueryResults>(p_requestResultsPage(mLastQueryUsed, parameters.requestTimeOut()));
}

QVariant ZNTiTunesSession::p_parseRequestContent()
{
    JsonItem answer = p_jsonAnswer(lcITunes());
    if (answer.isNone())
        return QVariant();
    return objectVariant(std::make_shared<ZNTiTunesQueryResults>(std::move(answer)));
}

bool ZNTiTunesSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // A null page casts to null and is refused as well.
    return std::dynamic_pointer_cast<ZNTiTunesQueryResults>(page) != nullptr;
}

} // namespace ZNTiTunesLib
