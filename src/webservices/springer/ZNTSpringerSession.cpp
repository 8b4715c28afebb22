/*
 * Turns field values into encoded query parts, joins the parts into one request address, sends it
 * and wraps the JSON answer in a result page. The parts are encoded when they are built, so
 * searchMetadata() only joins them. lookupMetadata() and searchMetadata() both end in pp_send(),
 * which has p_buildquery() store the address in mLastQueryUsed before sending.
 * p_parseRequestContent() later copies that address into the page, which derives its neighbours'
 * addresses from it.
 */
#include "webservices/springer/ZNTSpringerSession.h"

#include "core/Variant.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSpringer, "folvane.webservices.springer", QtInfoMsg)

using namespace ZNTWebServicesCoreLib;

namespace ZNTSpringerLib {

namespace {

const QString kQuote = QStringLiteral("%22");
const QString kBlank = QStringLiteral("%20");

// The value's words, trimmed and split at each blank, each encoded.
QStringList encodedWords(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringList();
    // The split comes before the encoding, which would turn the blanks into %20 and leave nothing
    // to split at. Only the blank splits: a tab inside the value stays in its word and is encoded
    // with it.
    QStringList words = trimmed.split(QLatin1Char(' '));
    for (QString& word : words)
        word = ZNTWebServiceUtilities::queryValue(word);
    return words;
}

// field:word, or field:%22w1%20w2%22 for several words; "" for none.
QString partOfWords(const QString& field, const QStringList& words)
{
    if (field.isEmpty() || words.isEmpty())
        return QString();
    if (words.size() == 1)
        return field + QLatin1Char(':') + words.first();
    return field + QLatin1Char(':') + kQuote + words.join(kBlank) + kQuote;
}

} // namespace

// An empty service address does not stop the construction; it shows at the first request, which
// pp_send() refuses with kStatusBadArgument.
ZNTSpringerSession::ZNTSpringerSession(const QString& apiKey)
    : ZNTMDSessionObject(true),
      mBase(WebCatalogue::serviceAddress(kServiceName, QStringLiteral("base")))
{
    mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(apiKey);
    // Set here only: the inherited format setter accepts none for this session.
    mDataFormat = QStringLiteral("json");
}

ZNTSpringerSession::ZNTSpringerSession(const ZNTWSKeyAuth& credential)
    : ZNTSpringerSession(credential.clientSecretKey())
{
}

ZNTSpringerSession::~ZNTSpringerSession()
{
    // Done here, while this class's p_parseRequestContent() can still be reached: once this body
    // has ended, virtual calls on the object go to the base class.
    p_endRunningRequest();
}

QStringList ZNTSpringerSession::availableFormats() const
{
    return {QStringLiteral("json")};
}

QString ZNTSpringerSession::p_prepareQueryPart(const QString& field, const QString& value)
{
    return partOfWords(field, encodedWords(value));
}

QString ZNTSpringerSession::p_prepareQueryPart(const QString& field, const QStringList& values)
{
    if (values.size() == 1)
        return p_prepareQueryPart(field, values.first());
    if (values.isEmpty())
        return QString();
    QStringList parts;
    parts.reserve(values.size());
    for (const QString& value : values)
        parts.append(p_prepareQueryPart(field, value));
    // The brackets hold the alternatives together when searchMetadata() sets this text beside
    // other parts.
    return QLatin1Char('(') + parts.join(QStringLiteral("%20OR%20")) + QLatin1Char(')');
}

QString ZNTSpringerSession::createQueryPartForAuthor(const QStringList& names)
{
    return p_prepareQueryPart(QStringLiteral("name"), names);
}

QString ZNTSpringerSession::createQueryPartForTitle(const QStringList& titles)
{
    return p_prepareQueryPart(QStringLiteral("title"), titles);
}

QString ZNTSpringerSession::createQueryPartForSubject(const QStringList& subjects)
{
    return p_prepareQueryPart(QStringLiteral("subject"), subjects);
}

QString ZNTSpringerSession::createQueryPartForKeyword(const QStringList& keywords)
{
    return p_prepareQueryPart(QStringLiteral("keyword"), keywords);
}

QString ZNTSpringerSession::createQueryPartForTypeBook()
{
    return p_prepareQueryPart(QStringLiteral("type"), QStringList{QStringLiteral("Book")});
}

QString ZNTSpringerSession::createQueryPartForTypeJournal()
{
    return p_prepareQueryPart(QStringLiteral("type"), QStringList{QStringLiteral("Journal")});
}

QString ZNTSpringerSession::p_buildquery(const QString& query, qint64 pageSize)
{
    // mLastQueryUsed keeps its former value when nothing can be built.
    if (query.isEmpty() || mBase.isEmpty())
        return QString();
    // s=1 has to be in the address even for the first page: ZNTSpringerQueryResult::p_getPageUrl()
    // replaces this parameter and gives no address without it.
    mLastQueryUsed = ZNTWebServiceUtilities::prepareGetCommand(mBase + QStringLiteral("/metadata/json"), {
        Pair(QStringLiteral("q"), query),
        Pair(QStringLiteral("p"), pageSize),
        Pair(QStringLiteral("s"), 1),
        Pair(QStringLiteral("api_key"), ZNTWebServiceUtilities::kApiKeyMarker),
    });
    return mLastQueryUsed;
}

ZNTSpringerQueryResultRef ZNTSpringerSession::pp_send(const QString& query, qint64 pageSize, qint64 timeout)
{
    // Checked before p_buildquery(), whose empty text would not tell a missing address from an
    // empty query.
    if (mBase.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    const QString url = p_buildquery(query, pageSize);
    // An asynchronous answer may land at any moment, even before this line:
    // it comes through requestResults() only, never as this call's result.
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return nullptr;
    return std::dynamic_pointer_cast<ZNTSpringerQueryResult>(p_parsedPage());
}

ZNTSpringerQueryResultRef ZNTSpringerSession::lookupMetadata(const QString& identifier, identifierTypes kind, qint64 timeout)
{
    QString part;
    switch (kind) {
    case identifierTypes::isbn:
        part = p_prepareQueryPart(QStringLiteral("isbn"), identifier);
        break;
    case identifierTypes::issn:
        part = p_prepareQueryPart(QStringLiteral("issn"), identifier);
        break;
    case identifierTypes::doi: {
        // A DOI with "(" is quoted, as the service would read the bracket
        // as its own syntax.
        QStringList words = encodedWords(identifier);
        // partOfWords() quotes several words anyway, so only a single word is quoted here;
        // otherwise the quotes would double. The bracket is looked for in the raw identifier
        // because its encoded form is %28: "10.1000/a(1)" becomes doi:%2210.1000%2Fa%281%29%22.
        if (words.size() == 1 && identifier.contains(QLatin1Char('(')))
            words.first() = kQuote + words.first() + kQuote;
        part = partOfWords(QStringLiteral("doi"), words);
        break;
    }
    }
    // An identifier that is empty after trimming and a kind for which no case ran both leave the
    // part empty.
    if (part.isEmpty())
        return nullptr;
    return pp_send(part, kLookupPageSize, timeout);
}

ZNTSpringerQueryResultRef ZNTSpringerSession::searchMetadata(const QStringList& parts, bool openAccessOnly, qint64 pageSize,
                                                             qint64 timeout)
{
    if (!isAuthenticated() || parts.isEmpty())
        return nullptr;
    QStringList query = parts;
    if (openAccessOnly)
        query.append(p_prepareQueryPart(QStringLiteral("openaccess"), QStringLiteral("true")));
    // The part title:Optics with openAccessOnly and a size of 5 goes out as
    // title:Optics%20openaccess:true with p=10.
    return pp_send(query.join(kBlank), std::clamp(pageSize, kMinimumPageSize, kMaximumPageSize), timeout);
}

QVariant ZNTSpringerSession::p_parseRequestContent()
{
    JsonItem answer = p_jsonAnswer(lcSpringer());
    if (answer.isNone())
        return QVariant();
    // Must come before the move: the page's constructor reads this entry, and without it the page
    // could give no address for other pages.
    answer.setValue(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
    return objectVariant(std::make_shared<ZNTSpringerQueryResult>(std::move(answer)));
}

bool ZNTSpringerSession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // A null page fails the cast too and is refused.
    return std::dynamic_pointer_cast<ZNTSpringerQueryResult>(page) != nullptr;
}

} // namespace ZNTSpringerLib
