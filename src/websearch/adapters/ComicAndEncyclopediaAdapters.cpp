// The adapters of the two comic services and of the encyclopedia's
// pictures.
//
// Marvel: the session's calls block within the request's time-out; the
// search cancels them when stopped. Records by each "marvel_id" (the last
// first), else by the comic identifiers in one request, else, without any
// identifier, by title or name.
//
// Comic Vine: every call of the session only starts its request (or sends
// nothing, which ends the one under way and keeps no answer); the adapter
// waits for it with waitForCompletion, which the search's cancel on stop
// ends at once. An answer lost on the way ends the wait after the
// request's own time-out and a margin, and counts as none.
//
// The encyclopedia: a session of the adapter's own for one language (the
// primary subtag of the request's language, else of the system's), then
// the English one when that finds no page image. The search does not know
// this session, so the adapter watches the stop flag while it waits.
#include "websearch/RemoteSearchAdapterSet.h"
#include "websearch/adapters/AdapterSteps.h"

#include "core/SystemBridges.h"
#include "core/Variant.h"
#include "webservices/comicvine/ZNTComicVineQueryResult.h"
#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"
#include "webservices/comicvine/ZNTComicVineSession.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelSession.h"
#include "webservices/mediawiki/ZNTWikiQueryResults.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"
#include "webservices/mediawiki/ZNTWikipediaSession.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <optional>

namespace RemoteSearchAdapterGroups {

// The groups' sources are compiled together: each keeps its helpers in its own namespace.
namespace ComicGroup {
namespace {

using ZNTWebServicesCoreLib::ZNTWSObjectRef;
using Records = QList<ZNTWSObjectRef>;
using T = RemoteSearchType;

using namespace RemoteSearchAdapterSteps;

constexpr QLatin1String kMarvelId{"marvel_id"};
constexpr QLatin1String kComicVineId{"comicvine_id"};

bool holdsEqual(const Records& records, const ZNTWSObjectRef& record)
{
    return std::any_of(records.begin(), records.end(), [&record](const ZNTWSObjectRef& known) {
        return known->equal(record.get());
    });
}

// The kind of entity a comic service searches in a search of type: one
// for book metadata and covers, one for authors, one for collections; none
// for offers.
template <class Kind>
std::optional<Kind> entityFor(RemoteSearchType type, Kind book, Kind author, Kind collection)
{
    switch (type) {
    case T::bookMetadata:
    case T::bookCover: return book;
    case T::authorImage:
    case T::authorMetadata: return author;
    case T::collectionImage:
    case T::collectionMetadata: return collection;
    case T::buyableBook:
    case T::none: break;
    }
    return std::nullopt;
}

// ---- Marvel

// Appends the page's records to records; false once the search is stopped.
bool appendMarvelPage(const ZNTMarvelLib::ZNTMarvelQueryResultRef& page, Records& records, const RemoteSearchWork& work)
{
    if (!page)
        return !work.stopRequested();
    for (const ZNTWSObjectRef& record : recordsOfPage(page, work)) {
        records.append(record);
        if (work.stopRequested())
            return false;
    }
    return true;
}

Records marvelListing(RemoteSearchWork& work, ZNTMarvelLib::ZNTMarvelSession& session)
{
    using namespace ZNTMarvelLib;
    Records records;
    RemoteSearchRequest& request = work.request;
    const std::optional<entityTypes> entity =
        entityFor(request.searchType, entityTypes::comics, entityTypes::creators, entityTypes::series);
    if (!entity || work.stopRequested())
        return records;
    if (request.identifiers.isEmpty()) {
        if (!request.title)
            return records;
        auto params = std::make_shared<ZNTMarvelQueryParams>(*entity);
        params->setName(false, request.title->text);
        appendMarvelPage(session.search(params, request.timeout), records, work);
        return records;
    }
    for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
        if (!isKind(request.identifiers.at(i), kMarvelId))
            continue;
        const ZNTWSObjectRef found = session.entityByID(request.identifiers.at(i).right.toString(), *entity, request.timeout);
        if (found && !holdsEqual(records, found))
            records.append(found);
        request.identifiers.removeAt(i);
        if (work.stopRequested())
            return records;
    }
    if (!records.isEmpty())
        return records;
    // Only comics take identifiers; parameters without one send nothing.
    auto params = std::make_shared<ZNTMarvelQueryParams>(*entity);
    params->setIdentifiers(request.identifiers);
    appendMarvelPage(session.search(params, request.timeout), records, work);
    return records;
}

void listItemsByMarvel(RemoteSearchWork& work, const RemoteSearchSession& session)
{
    if (const auto marvel = std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelSession>(session))
        work.records.append(marvelListing(work, *marvel));
}

// The full-size pictures of the comics listed; series and creators bring none.
void searchImageByMarvel(RemoteSearchWork& work, const RemoteSearchSession& session)
{
    using namespace ZNTMarvelLib;
    const auto marvel = std::dynamic_pointer_cast<ZNTMarvelSession>(session);
    if (!marvel)
        return;
    for (const ZNTWSObjectRef& record : marvelListing(work, *marvel)) {
        if (work.stopRequested())
            return;
        const auto comic = std::dynamic_pointer_cast<ZNTMarvelComic>(record);
        if (!comic || !comic->hasImage())
            continue;
        for (const QImage& picture : comic->images(ZNTMarvelQueryResultItem::imageSizes{0}, imageOrientation{0}, work.stopCheck())) {
            if (work.stopRequested())
                return;
            work.pictures.append(picture);
        }
    }
}

// ---- Comic Vine

constexpr qint64 kComicVineDetailTimeout = 10;   // seconds
constexpr int kLostAnswerMarginMs = 5000;

// What the request the session started last gave: none when it failed,
// sent nothing, was cancelled, or outlived its time-out and the margin.
QVariant comicVineAnswer(ZNTComicVineLib::ZNTComicVineSession& session, qint64 timeout, const RemoteSearchWork& work)
{
    const int waitMs = int(std::clamp<qint64>(timeout, 1, 3600) * 1000) + kLostAnswerMarginMs;
    if (!session.waitForCompletion(waitMs)) {
        session.cancel();
        return QVariant();
    }
    if (work.stopRequested())
        return QVariant();
    return session.requestResults();
}

ZNTComicVineLib::ZNTComicVineQueryResultRef comicVinePageOf(const QVariant& answer)
{
    return std::dynamic_pointer_cast<ZNTComicVineLib::ZNTComicVineQueryResult>(variantObject<ZNTCoreLib::ZNTObject>(answer));
}

bool appendComicVinePage(const QVariant& answer, Records& records, const RemoteSearchWork& work)
{
    if (const auto page = comicVinePageOf(answer)) {
        for (const ZNTWSObjectRef& record : recordsOfPage(page, work)) {
            records.append(record);
            if (work.stopRequested())
                return false;
        }
    }
    return !work.stopRequested();
}

Records comicVineListing(RemoteSearchWork& work, ZNTComicVineLib::ZNTComicVineSession& session)
{
    using namespace ZNTComicVineLib;
    Records records;
    RemoteSearchRequest& request = work.request;
    const std::optional<entityTypes> entity =
        entityFor(request.searchType, entityTypes::issue, entityTypes::person, entityTypes::volume);
    if (!entity || work.stopRequested())
        return records;
    if (request.identifiers.isEmpty()) {
        if (!request.title)
            return records;
        session.searchEntity(request.title->text, *entity, request.timeout);
        appendComicVinePage(comicVineAnswer(session, request.timeout, work), records, work);
        return records;
    }
    for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
        if (!isKind(request.identifiers.at(i), kComicVineId))
            continue;
        session.entityByID(request.identifiers.at(i).right.toString(), *entity, request.timeout);
        const bool goOn = appendComicVinePage(comicVineAnswer(session, request.timeout, work), records, work);
        request.identifiers.removeAt(i);
        if (!goOn)
            return records;
    }
    return records;
}

// The records listed, each new one as its detail record where the service
// gives a valid one (else as listed); a record found before costs no request.
void searchMetaByComicVine(RemoteSearchWork& work, const RemoteSearchSession& session)
{
    using namespace ZNTComicVineLib;
    const auto comicVine = std::dynamic_pointer_cast<ZNTComicVineSession>(session);
    if (!comicVine)
        return;
    for (const ZNTWSObjectRef& record : comicVineListing(work, *comicVine)) {
        if (work.stopRequested())
            return;
        if (holdsEqual(work.records, record))
            continue;
        comicVine->entityDetail(std::dynamic_pointer_cast<ZNTComicVineQueryResultsItem>(record), kComicVineDetailTimeout);
        ZNTWSObjectRef detail;
        if (const auto page = comicVinePageOf(comicVineAnswer(*comicVine, kComicVineDetailTimeout, work)); page && !page->items().isEmpty())
            detail = page->items().first();
        if (work.stopRequested())
            return;
        work.records.append(detail && detail->isValid() ? detail : record);
    }
}

// The largest picture of each record listed, whatever its size.
void searchImageByComicVine(RemoteSearchWork& work, const RemoteSearchSession& session)
{
    using namespace ZNTComicVineLib;
    const auto comicVine = std::dynamic_pointer_cast<ZNTComicVineSession>(session);
    if (!comicVine)
        return;
    const qint64 timeout = work.request.timeout;
    for (const ZNTWSObjectRef& record : comicVineListing(work, *comicVine)) {
        if (work.stopRequested())
            return;
        const auto item = std::dynamic_pointer_cast<ZNTComicVineQueryResultsItem>(record);
        if (!item)
            continue;
        comicVine->imageForObject(item, ZNTWebServiceUtilities::imageSizes{0}, timeout);
        const QVariant answer = comicVineAnswer(*comicVine, timeout, work);
        if (answer.typeId() == QMetaType::QImage)
            work.pictures.append(answer.value<QImage>());
    }
}

// ---- The encyclopedia

constexpr qint64 kCollectionThumbnailSize = 600;
constexpr qint64 kAuthorThumbnailSize = 350;
constexpr int kStopLookMs = 10;                  // how often a wait looks at the stop flag
const QString kEnglish = QStringLiteral("en");

// The page images asked in the session's language: none when the session
// sent nothing, the request failed, the search was stopped, or the page's
// first item is no thumbnail.
ZNTWikiMediaLib::ZNTWikiQueryResultsRef wikipediaImages(ZNTWikiMediaLib::ZNTWikipediaSession& session, const QString& title,
                                                        qint64 size, const RemoteSearchWork& work)
{
    using namespace ZNTWikiMediaLib;
    const qint64 timeout = work.request.timeout;
    session.searchImage({title}, size, ZNTWikipediaSession::kAsynchronous);
    const QDeadlineTimer deadline(std::clamp<qint64>(timeout, 1, 3600) * 1000 + kLostAnswerMarginMs);
    while (!session.waitForCompletion(kStopLookMs)) {
        if (work.stopRequested() || deadline.hasExpired()) {
            session.cancel();
            return nullptr;
        }
    }
    const auto page = variantObject<ZNTWikiQueryResults>(session.requestResults());
    if (!page || page->count() <= 0 || page->items().isEmpty()
        || !std::dynamic_pointer_cast<ZNTWikiThumbnail>(page->items().first()))
        return nullptr;
    return page;
}

// Asks the encyclopedia of language, then the English one when that found
// no page image.
void searchWikipediaIn(RemoteSearchWork& work, const QString& language)
{
    using namespace ZNTWikiMediaLib;
    const RemoteSearchRequest& request = work.request;
    const qint64 size = request.searchType == T::collectionImage ? kCollectionThumbnailSize : kAuthorThumbnailSize;
    const auto session = std::make_shared<ZNTWikipediaSession>(kEnglish);
    session->setActiveLanguage(language);    // a code it does not take leaves English
    session->setUserAgent(ZNTWikiMediaSession::applicationUserAgent());
    const ZNTWikiQueryResultsRef page = wikipediaImages(*session, request.title->text, size, work);
    if (work.stopRequested())
        return;
    if (!page) {
        if (session->activeLanguage().compare(kEnglish, Qt::CaseInsensitive) != 0)
            searchWikipediaIn(work, kEnglish);
        return;
    }
    for (const ZNTWSObjectRef& item : page->items()) {
        const auto thumbnail = std::dynamic_pointer_cast<ZNTWikiThumbnail>(item);
        if (!thumbnail)
            return;                          // pages after one of another kind are not thumbnails
        const QImage picture = thumbnail->image(work.stopCheck());
        if (work.stopRequested())
            return;
        if (!picture.isNull())
            work.pictures.append(picture);
    }
}

void searchImageByWikipedia(RemoteSearchWork& work, const RemoteSearchSession&)
{
    if (!work.request.title || work.stopRequested())
        return;
    const QString& language = work.request.language;
    searchWikipediaIn(work, ZNTCoreLib::primaryLanguageSubtag(language.isEmpty() ? ZNTCoreLib::OSSystemLanguage() : language));
}

} // namespace
} // namespace ComicGroup

void addComicAndEncyclopediaAdapters(RemoteSearchAdapters& adapters)
{
    using A = RemoteSearchAdapter;
    adapters.insert(A::listItemsByMarvel, ComicGroup::listItemsByMarvel);
    adapters.insert(A::searchImageByMarvel, ComicGroup::searchImageByMarvel);
    adapters.insert(A::searchMetaByComicVine, ComicGroup::searchMetaByComicVine);
    adapters.insert(A::searchImageByComicVine, ComicGroup::searchImageByComicVine);
    adapters.insert(A::searchImageByWikipedia, ComicGroup::searchImageByWikipedia);
}

} // namespace RemoteSearchAdapterGroups
