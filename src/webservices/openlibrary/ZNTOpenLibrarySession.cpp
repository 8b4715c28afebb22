/*
 * Sends searches, book look-ups and picture requests, and reads their answers. A public operation
 * builds an address, notes the expected format in mLastRequestContentFormat and hands the address
 * to p_executeRestfulRequest(); p_parseRequestContent() then picks JSON or picture by that note.
 * The format therefore has to be set before the request goes out. An asynchronous call returns
 * empty-handed once the request is started. The author picture by name chains two requests, a
 * search and then a picture by OLID.
 */
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"

#include "core/PictureService.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLoggingCategory>

// QtInfoMsg is the lowest level shown by default, so debug lines of this category appear only once
// a logging rule enables them.
Q_LOGGING_CATEGORY(lcOpenLibrary, "folvane.webservices.openlibrary", QtInfoMsg)

namespace ZNTOpenLibraryLib {

using namespace ZNTWebServicesCoreLib;

namespace {

const QString kJsonFormat = QStringLiteral("json");
const QString kPictureFormat = QStringLiteral("bin");

} // namespace

ZNTOpenLibrarySession::ZNTOpenLibrarySession()
    : ZNTOpenLibrarySession(WebCatalogue::serviceAddress(QStringLiteral("openlibrary"), QStringLiteral("base")),
                            ZNTOpenLibraryLib::coversAddress())
{
}

ZNTOpenLibrarySession::ZNTOpenLibrarySession(const QString& webAddress, const QString& coversAddress)
    : ZNTMDSessionObject(webAddress.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)),
      mWebAddress(webAddress),
      mCoversAddress(coversAddress)
{
}

ZNTOpenLibrarySession::~ZNTOpenLibrarySession()
{
    // Ended here and not left to the base destructor: once this body is done the strings above are
    // destroyed and virtual calls no longer reach the overrides of this class.
    p_endRunningRequest();
}

bool ZNTOpenLibrarySession::isAuthenticated() const
{
    return true;
}

QStringList ZNTOpenLibrarySession::availableFormats() const
{
    return {kPictureFormat, kJsonFormat};
}

QVariant ZNTOpenLibrarySession::p_parseRequestContent()
{
    if (mLastRequestContentFormat == kJsonFormat) {
        JsonItem answer = p_jsonAnswer(lcOpenLibrary());
        if (answer.isNone())
            return QVariant();
        // Without "docs" the bare tree is handed on, which is the form p_doBookSearch() takes
        // apart.
        if (!answer.hasMember(QStringLiteral("docs")))
            return std::move(answer).takeTree();
        // Has to come before the next line, which moves the answer away into the result page.
        answer.setValue(ZNTWSQueryResults::kUsedQueryKey, mLastQueryUsed);
        return objectVariant(std::make_shared<ZNTOpenLibraryQueryResult>(std::move(answer)));
    }
    if (mLastRequestContentFormat == kPictureFormat) {
        if (mLastRequestContent.isEmpty())
            return QVariant();
        const QVariant picture = decodedPicture(mLastRequestContent);
        // Anything that does not convert to a QImage becomes an empty variant, from which
        // p_doImageSearch() gets a null image.
        return picture.canConvert<QImage>() ? picture : QVariant();
    }
    // Reached when the format is neither of the two, as it is before the first request, when it is
    // still "".
    p_setStatus(kStatusBadArgument);
    return QVariant();
}

bool ZNTOpenLibrarySession::p_canHandleIterator(const ZNTWSQueryIteratorRef& page) const
{
    // A null page fails the cast as well and is refused like a page of another class.
    return std::dynamic_pointer_cast<ZNTOpenLibraryQueryResult>(page) != nullptr;
}

QString ZNTOpenLibrarySession::p_preparePageUrl(const ZNTWSQueryIteratorRef& page, qint64 index)
{
    // A page request does not pass through search(), so the format is set here; after coverImage()
    // it would still be "bin" and the page would be decoded as a picture.
    mLastRequestContentFormat = kJsonFormat;
    return ZNTMDSessionObject::p_preparePageUrl(page, index);
}

QImage ZNTOpenLibrarySession::p_doImageSearch(const QString& url, qint64 timeout)
{
    if (url.isEmpty() || url.contains(QLatin1Char('$')))
        return QImage();
    mLastRequestContentFormat = kPictureFormat;
    // The order of the two tests matters: the request must be started before the asynchronous case
    // returns, since there is no answer to read yet.
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return QImage();
    const QImage picture = p_parseRequestContent().value<QImage>();
    // A null image has width and height 0, so this also catches bytes that gave no picture. 4 by
    // 200 is refused, 5 by 5 passes.
    if (picture.width() < kSmallestPictureSide || picture.height() < kSmallestPictureSide)
        return QImage();
    return picture;
}

QImage ZNTOpenLibrarySession::pp_pictureAtSizes(const std::function<QString(qint64 size)>& urlOfSize, qint64 size, qint64 timeout)
{
    if (size != 0)
        return p_doImageSearch(urlOfSize(size), timeout);
    // The caller's timeout is not used on this path. The next size depends on the answer to the
    // one before, so the tries are synchronous even for a timeout of -1 and may block for about 3
    // x 5 = 15 seconds.
    for (const qint64 each : {3, 2, 1}) {
        const QImage picture = p_doImageSearch(urlOfSize(each), kPictureTryTimeoutSeconds);
        // Without the test for a cancel, cancel() would end one try and the loop would go on to
        // send the next size.
        if (!picture.isNull() || error() == HTTP::Fetcher::kStatusCancelled)
            return picture;
    }
    return QImage();
}

QImage ZNTOpenLibrarySession::coverImage(const QString& value, olibIdentifierTypes kind, qint64 size, qint64 timeout)
{
    // The lambda captures by reference, which holds because pp_pictureAtSizes() calls it before
    // returning and does not keep it.
    return pp_pictureAtSizes([&](qint64 each) { return pp_imageCoverURL(kind, value, each, mCoversAddress); }, size, timeout);
}

QImage ZNTOpenLibrarySession::authorImage(const QString& value, olibIdentifierTypes kind, qint64 size, qint64 timeout)
{
    if (kind != olibIdentifierTypes::olid && kind != olibIdentifierTypes::pictureId) {
        p_setStatus(kStatusBadArgument);
        return QImage();
    }
    return pp_pictureAtSizes([&](qint64 each) { return pp_authorCoverURL(kind, value, each, mCoversAddress); }, size, timeout);
}

QImage ZNTOpenLibrarySession::authorImage(const QString& name, qint64 size, qint64 timeout)
{
    if (name.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return QImage();
    }
    auto parameters = std::make_shared<ZNTOpenLibrarySearchParams>();
    parameters->setAuthor(name);
    // The search is synchronous whatever timeout the caller gave, because the OLID must be known
    // before the picture can be asked for; the caller's timeout goes to the picture request.
    if (const ZNTWSQueryIteratorRef page = search(parameters, kAuthorSearchTimeoutSeconds)) {
        for (const ZNTWSObjectRef& item : page->items()) {
            const auto document = std::dynamic_pointer_cast<ZNTOpenLibraryQueryResultItem>(item);
            const QStringList keys = document ? document->authorsOLID() : QStringList();
            // With two keys it is open which one belongs to the name, so such a hit is passed
            // over: hits with keys [A, B], [] and [C] lead to the picture of C. The result for C
            // is final, even when it is a null image.
            if (keys.size() == 1)
                return authorImage(keys.first(), olibIdentifierTypes::olid, size, timeout);
        }
    }
    // Left as a picture request that found nothing.
    const auto lock = p_slot().lock();
    // The search left "json" and its own answer behind. With "bin" and no content,
    // p_parseRequestContent() gives an empty variant instead of a result page.
    mLastRequestContentFormat = kPictureFormat;
    mLastRequestContent.clear();
    mRequestDone = true;
    return QImage();
}

ZNTWSQueryIteratorRef ZNTOpenLibrarySession::search(const ZNTOpenLibrarySearchParamsRef& parameters, qint64 timeout)
{
    if (!parameters)
        return nullptr;
    if (mWebAddress.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return nullptr;
    }
    mLastRequestContentFormat = kJsonFormat;
    // Kept in the member because p_parseRequestContent() later writes it into the result page as
    // the query used.
    mLastQueryUsed = mWebAddress + QStringLiteral("/search.json?") + parameters->query() + QStringLiteral("&page=1");
    if (!p_executeRestfulRequest(mLastQueryUsed, timeout) || timeout == kAsynchronous)
        return nullptr;
    return p_parsedAs<ZNTOpenLibraryQueryResult>();
}

QList<ZNTOpenLibraryBookRef> ZNTOpenLibrarySession::p_doBookSearch(const QString& url, qint64 timeout, bool works)
{
    QList<ZNTOpenLibraryBookRef> books;
    if (url.isEmpty())
        return books;
    mLastRequestContentFormat = kJsonFormat;
    mLastQueryUsed = url;
    if (!p_executeRestfulRequest(url, timeout) || timeout == kAsynchronous)
        return books;
    const Dictionary answer = Dictionary::fromVariant(p_parseRequestContent());
    // An answer that does not read as a dictionary is refused explicitly, so that it is not taken
    // for a look-up without hits.
    if (answer.isNull()) {
        p_refuseAnswer();
        return books;
    }
    if (works) {
        books.append(std::make_shared<ZNTOpenLibraryBook>(answer));
        return books;
    }
    // The member's key is dropped and members that are no objects are skipped, so a position in
    // the list does not tell which identifier a book belongs to.
    for (const Dictionary::Entry& member : answer) {
        const Dictionary book = Dictionary::fromVariant(member.second);
        if (!book.isNull())
            books.append(std::make_shared<ZNTOpenLibraryBook>(book));
    }
    return books;
}

QList<ZNTOpenLibraryBookRef> ZNTOpenLibrarySession::bookInfo(const QList<Pair>& identifiers, qint64 timeout)
{
    QStringList keys;
    QString work;
    // Kept apart from work, so that "/works/", which leaves work empty, is refused below instead
    // of being taken for a list of editions.
    bool works = false;
    for (const Pair& identifier : identifiers) {
        const QString value = ZNTWSObject::textOf(identifier.left);
        const QString encoded = ZNTWebServiceUtilities::queryValue(value);
        switch (olibIdentifierTypes(ZNTWSObject::integerOf(identifier.right))) {
        case olibIdentifierTypes::isbn: keys.append(QStringLiteral("isbn:") + encoded); break;
        case olibIdentifierTypes::oclc: keys.append(QStringLiteral("oclc:") + encoded); break;
        case olibIdentifierTypes::lccn: keys.append(QStringLiteral("lccn:") + encoded); break;
        case olibIdentifierTypes::olid:
            if (value.contains(QLatin1String("/works"), Qt::CaseInsensitive)) {
                // Keeps what follows the last "/": "/works/OL45W" gives "OL45W".
                work = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
                works = true;
                // Leaves the switch alone; the test of works after it ends the loop.
                break;
            }
            keys.append(QStringLiteral("olid:") + encoded);
            break;
        // A pair of another kind is skipped and does not fail the call as long as a usable one
        // remains.
        default: break;
        }
        if (works)
            break;
    }
    if ((works && work.isEmpty()) || (!works && keys.isEmpty()) || mWebAddress.isEmpty()) {
        p_setStatus(kStatusBadArgument);
        return {};
    }
    // Keys collected from pairs before the work are dropped here: an ISBN followed by a work OLID
    // asks for the work alone.
    if (works)
        return p_doBookSearch(mWebAddress + QStringLiteral("/works/") + ZNTWebServiceUtilities::pathSegment(work), timeout, true);
    const QString url = ZNTWebServiceUtilities::prepareGetCommand(mWebAddress + QStringLiteral("/api/books"),
                                                                 {Pair(QStringLiteral("bibkeys"), keys.join(QLatin1Char(','))),
                                                                  Pair(QStringLiteral("format"), kJsonFormat),
                                                                  Pair(QStringLiteral("jscmd"), QStringLiteral("data"))});
    return p_doBookSearch(url, timeout, false);
}

} // namespace ZNTOpenLibraryLib
