/*
 * Turns query terms, an identifier or a volume id into one GET address, sends it and wraps the
 * JSON answer in a page or volume object. The searches and fetches all go through p_sendCommand(),
 * which records the address in mLastQueryUsed before sending. A synchronous call gets its answer
 * back there; an asynchronous one gets none, and p_parseRequestContent() builds the object later.
 * Both paths copy mLastQueryUsed into the answer, so it must still be the address of the request
 * being answered at that moment.
 */
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGoogleBooks, "folvane.webservices.googlebooks", QtInfoMsg)

namespace ZNTGoogleBooksLib {

using namespace ZNTWebServicesCoreLib;

namespace {

const QString kKindKey = QStringLiteral("kind");
const QString kVolumesKind = QStringLiteral("books#volumes");
const QString kOneVolumeKind = QStringLiteral("books#volume");

// Every answer of the service names its kind: a page of volumes or one volume.
bool isOfKind(const JsonItem& answer, const QString& kind)
{
    // The whole text is compared, so "books#volumes" does not pass for "books#volume". An answer
    // that is not an object fails before its kind is read.
    return answer.isObject() && ZNTWSObject::textOf(answer.value(kKindKey)).compare(kind, Qt::CaseInsensitive) == 0;
}

QString projectionOf(bool full)
{
    return full ? QStringLiteral("full") : QStringLiteral("lite");
}

} // namespace

ZNTGoogleBooksSession::ZNTGoogleBooksSession(const QString& apiKey)
    : ZNTMDSessionObject(true)
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(apiKey);
    pp_init();
}

ZNTGoogleBooksSession::ZNTGoogleBooksSession(const ZNTWSKeyAuth& credential)
    : ZNTMDSessionObject(true)
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(credential);
    pp_init();
}

ZNTGoogleBooksSession::~ZNTGoogleBooksSession()
{
    // Done in this body because the overrides of this class, p_parseRequestContent() among them,
    // are out of reach once the base destructor runs.
    p_endRunningRequest();
}

void ZNTGoogleBooksSession::pp_init()
{
    // Set here only: the inherited format setter accepts no format for
    // this session.
    mDataFormat = QStringLiteral("json");
    mServiceAddress = WebCatalogue::serviceAddress(QStringLiteral("googlebooks"), QStringLiteral("base"));
}

QStringList ZNTGoogleBooksSession::availableFormats() const
{
    return {QStringLiteral("json")};
}

QString ZNTGoogleBooksSession::queryCreateParam(const QString& field, const QString& value, bool quoted)
{
    // An empty value gives an empty term, not a field name with nothing after it. The title "C++
    // primer", quoted, becomes "intitle%3A%22C%2B%2B+primer%22".
    const QString term = queryCreateFullTextParam(value, quoted);
    return term.isEmpty() ? QString() : field + QStringLiteral("%3A") + term;
}

QString ZNTGoogleBooksSession::queryCreateFullTextParam(const QString& value, bool quoted)
{
    // Tested before the quotes are added; otherwise an empty quoted value would become "%22%22"
    // and queryCreateParam() would take it for a real term.
    if (value.isEmpty())
        return QString();
    const QString encoded = ZNTWebServiceUtilities::formValue(value);
    return quoted ? QStringLiteral("%22") + encoded + QStringLiteral("%22") : encoded;
}

QString ZNTGoogleBooksSession::queryCreateTitleParam(const QString& value, bool quoted)
{
    return queryCreateParam(QStringLiteral("intitle"), value, quoted);
}

QString ZNTGoogleBooksSession::queryCreateAuthorParam(const QString& value, bool quoted)
{
    return queryCreateParam(QStringLiteral("inauthor"), value, quoted);
}

QString ZNTGoogleBooksSession::queryCreatePublisherParam(const QString& value, bool quoted)
{
    return queryCreateParam(QStringLiteral("inpublisher"), value, quoted);
}

QString ZNTGoogleBooksSession::queryCreateSubjectParam(const QString& value, bool quoted)
{
    return queryCreateParam(QStringLiteral("subject"), value, quoted);
}

JsonItem ZNTGoogleBooksSession::p_sendCommand(const QString& url, qint64 timeout, const QList<Pair>& parameters,
                                              const QString& expectedKind)
{
    // Leaves before mLastQueryUsed is touched, so that still holds the address of the request
    // before.
    if (mServiceAddress.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return JsonItem();
    }
    QList<Pair> all = parameters;
    if (!mSource.isEmpty())
        all.append(Pair(QStringLiteral("source"), ZNTWebServiceUtilities::queryValue(mSource)));
    all.append(Pair(QStringLiteral("key"), ZNTWebServiceUtilities::kApiKeyMarker));
    // Joined with "&" after url whatever it ends with: a volume's address
    // ends in "?", so its query starts "?&".
    mLastQueryUsed = ZNTWebServiceUtilities::prepareGetCommand(url + QLatin1Char('&'), all);
    // The request is started first and the time-out looked at afterwards, so with kAsynchronous
    // the request may well be under way when none is returned. For such a call none does not mean
    // failure.
    if (!p_executeRestfulRequest(mLastQueryUsed, timeout) || timeout == kAsynchronous)
        return JsonItem();
    JsonItem answer = p_jsonAnswer(lcGoogleBooks());
    if (answer.isNone())
        return JsonItem();
    if (!isOfKind(answer, expectedKind)) {
        qCDebug(lcGoogleBooks).noquote() << QStringLiteral("ZNTGoogleBooksSession: an answer of kind \"%1\" where \"%2\" was asked for")
                                                .arg(ZNTWSObject::textOf(answer.value(kKindKey)), expectedKind);
        // The request itself succeeded, so the status has to be changed here; otherwise error()
        // would still report success for an answer the caller does not get.
        p_refuseAnswer();
        return JsonItem();
    }
    // Must come before the result object is made: ZNTGoogleBooksQueryResult reads the address in
    // its constructor and does not look again.
    answer.setValue(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return answer;
}

ZNTWSQueryIteratorRef ZNTGoogleBooksSession::search(const QStringList& terms, bool full, qint64 timeout)
{
    if (!isAuthenticated() || terms.isEmpty())
        return nullptr;
    // startIndex is sent even though it is 0, because a page can make addresses for other pages
    // only when its used query has that parameter. maxResults must equal the page size that the
    // page arithmetic divides by, which is why kResultsPerPage is defined from kPageSize.
    QList<Pair> parameters = {
        Pair(QStringLiteral("projection"), projectionOf(full)),
        Pair(QStringLiteral("maxResults"), kResultsPerPage),
        Pair(QStringLiteral("startIndex"), 0),
    };
    if (!mLanguageForSearch.isEmpty())
        parameters.append(Pair(QStringLiteral("langRestrict"), ZNTWebServiceUtilities::queryValue(mLanguageForSearch)));
    parameters.append(Pair(QStringLiteral("orderBy"), mOrderByNovelty ? QStringLiteral("newest") : QStringLiteral("relevance")));
    // The terms come encoded from the builders; the query's own guard still
    // encodes what a raw term could end or split the query with.
    const QString url = ZNTWebServiceUtilities::prepareGetCommand(mServiceAddress + QStringLiteral("/books/v1/volumes"),
                                                                 {Pair(QStringLiteral("q"), terms.join(QStringLiteral("+%2B+")))});
    JsonItem answer = p_sendCommand(url, timeout, parameters, kVolumesKind);
    if (answer.isNone())
        return nullptr;
    return std::make_shared<ZNTGoogleBooksQueryResult>(std::move(answer));
}

ZNTGoogleBooksQueryResultRef ZNTGoogleBooksSession::searchByUID(const QString& identifier, identifierTypes kind, qint64 timeout)
{
    // The kind is settled before anything is sent; a value outside the three cases returns at once
    // and leaves the status and the last query as they were.
    QString prefix;
    switch (kind) {
    case identifierTypes::oclc: prefix = QStringLiteral("oclc:"); break;
    case identifierTypes::isbn: prefix = QStringLiteral("isbn:"); break;
    case identifierTypes::lccn: prefix = QStringLiteral("lccn:"); break;
    default: return nullptr;
    }
    const QString term = prefix + ZNTWebServiceUtilities::formValue(identifier);
    // search() is declared to return the general iterator type but makes a
    // ZNTGoogleBooksQueryResult, so the cast recovers the concrete type. A null from search()
    // stays null, which is also what an asynchronous call gives here.
    return std::dynamic_pointer_cast<ZNTGoogleBooksQueryResult>(search({term}, true, timeout));
}

ZNTGoogleBookRef ZNTGoogleBooksSession::getBook(const QString& id, bool full)
{
    if (!isAuthenticated() || id.isEmpty())
        return nullptr;
    const QString url = mServiceAddress + QStringLiteral("/books/v1/volumes/") + ZNTWebServiceUtilities::pathSegment(id)
                        + QLatin1Char('?');
    JsonItem answer = p_sendCommand(url, kGetBookTimeoutSeconds, {Pair(QStringLiteral("projection"), projectionOf(full))},
                                    kOneVolumeKind);
    // The status is checked as well as the answer, so a volume is made only from an answer with
    // status 200.
    if (answer.isNone() || error() != 200)
        return nullptr;
    return std::make_shared<ZNTGoogleBook>(std::move(answer));
}

ZNTGoogleBookRef ZNTGoogleBooksSession::getBook(const ZNTGoogleBookRef& volume)
{
    // Fetches by id and returns a new object; the volume passed in is not updated. An empty id
    // gives null through the other overload.
    return volume ? getBook(volume->id(), true) : nullptr;
}

QVariant ZNTGoogleBooksSession::p_parseRequestContent()
{
    // The kind that was asked for is not kept with the request, so the answer's own kind decides
    // which object to make. Answers of a different kind end as an empty variant.
    JsonItem answer = p_jsonAnswer(lcGoogleBooks());
    if (isOfKind(answer, kVolumesKind)) {
        answer.setValue(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
        return objectVariant(std::make_shared<ZNTGoogleBooksQueryResult>(std::move(answer)));
    }
    if (isOfKind(answer, kOneVolumeKind))
        return objectVariant(std::make_shared<ZNTGoogleBook>(std::move(answer)));
    return QVariant();
}

bool ZNTGoogleBooksSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // The cast gives null for a null page and for pages of another service's class, so both are
    // turned down.
    return std::dynamic_pointer_cast<ZNTGoogleBooksQueryResult>(page) != nullptr;
}

} // namespace ZNTGoogleBooksLib
