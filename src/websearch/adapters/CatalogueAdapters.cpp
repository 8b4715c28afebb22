// The adapters of the catalogue services: GoodReads, LibraryThing,
// WorldCat, the DOI resolver, Springer and IEEE Xplore. Each reads its
// copy of the request, asks its session, and appends records or pictures
// in the order the service gives them. Identifier kinds are matched with
// letter case ignored; a value is sent whole (a list of numbers joined by
// "," is never split).
//
// Stops: every adapter looks at work.stopRequested() after each identifier
// entry it walks and after each record or picture it takes from a list,
// and returns at once when it is set (what it appended stays). A request in
// flight is cancelled by the search, not here.

#include "websearch/RemoteSearchAdapterSet.h"
#include "websearch/adapters/AdapterSteps.h"

#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSearchParams.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"
#include "webservices/librarything/ZNTLibraryThingAuthor.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"
#include "webservices/springer/ZNTSpringerSession.h"
#include "webservices/worldcat/ZNTWorldcatItem.h"
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

namespace RemoteSearchAdapterGroups {

namespace CatalogueGroup {
namespace {

using namespace RemoteSearchAdapterSteps;

using ZNTWebServicesCoreLib::ZNTWSObjectRef;
using ZNTWebServiceUtilities::imageSizes;

constexpr QLatin1String kIsbn{"isbn"};
constexpr QLatin1String kOclc{"oclc"};
constexpr QLatin1String kLccn{"lccn"};
constexpr QLatin1String kDoi{"doi"};
constexpr QLatin1String kGoodReadsId{"id_goodreads"};
constexpr QLatin1String kLibraryThingId{"id_librarything"};
constexpr QLatin1String kIeeeId{"ieee_id"};

// An author's picture on GoodReads is waited for this long, whatever the search's time-out.
constexpr qint64 kAuthorPictureTimeout = 10;
// Records a Springer search by title and author asks for.
constexpr qint64 kSpringerPageSize = 30;
// Records a WorldCat search by title and author asks for.
constexpr qint64 kWorldCatMaximum = 10;

// Appends every record of list; false when the search was stopped on the way.
template <class Record>
bool appendRecords(RemoteSearchWork& work, const QList<std::shared_ptr<Record>>& list)
{
    for (const std::shared_ptr<Record>& record : list) {
        if (record)
            work.records.append(record);
        if (work.stopRequested())
            return false;
    }
    return true;
}

// The records of a page that reports at least one match; false when stopped.
template <class Page>
bool appendPage(RemoteSearchWork& work, const std::shared_ptr<Page>& page)
{
    if (!page || page->count() < 1)
        return true;
    return appendRecords(work, recordsOfPage(page, work));
}

// ---------------------------------------------------------------- GoodReads

using ZNTGoodReadsLib::goodReadsIdentifierTypes;
using ZNTGoodReadsLib::ZNTGoodReadsQueryResultItem;
using ZNTGoodReadsLib::ZNTGoodReadsSession;

// The title query of a book or collection search: the title, and the
// authors of the request split at ",".
std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsSearchParams> goodReadsTitleQuery(const RemoteSearchRequest& request)
{
    auto params = std::make_shared<ZNTGoodReadsLib::ZNTGoodReadsSearchParams>();
    params->setTitle(request.title->text);
    if (request.author)
        params->setAuthors(request.author->text.split(QLatin1Char(',')));
    return params;
}

// Books by GoodReads id (the last entry first; every one taken out), and
// only when they give none, by ISBN (first to last; kept). Without
// identifiers: books by title for book and collection searches, the author
// by name for author searches.
void listItemsByGoodReads(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTGoodReadsSession>(base);
    if (!session)
        return;
    RemoteSearchRequest& request = work.request;
    if (!request.identifiers.isEmpty()) {
        for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
            if (isKind(request.identifiers.at(i), kGoodReadsId)) {
                const QString value = valueOf(request.identifiers.at(i));
                const auto books = session->bookInfo(value, goodReadsIdentifierTypes::goodReadsId, request.timeout);
                request.identifiers.removeAt(i);
                if (!appendRecords(work, books))
                    return;
            }
            if (work.stopRequested())
                return;
        }
        if (!work.records.isEmpty())
            return;
        const QList<Pair> identifiers = request.identifiers;
        for (const Pair& identifier : identifiers) {
            if (isKind(identifier, kIsbn)) {
                const auto books = session->bookInfo(valueOf(identifier), goodReadsIdentifierTypes::isbn, request.timeout);
                if (!appendRecords(work, books))
                    return;
            }
            if (work.stopRequested())
                return;
        }
        return;
    }
    if (!request.title)
        return;
    switch (request.searchType) {
    case RemoteSearchType::bookMetadata:
    case RemoteSearchType::collectionMetadata:
        appendRecords(work, session->bookInfo(goodReadsTitleQuery(request), request.timeout));
        break;
    case RemoteSearchType::authorMetadata:
        if (const auto author = session->authorByName(request.title->text, request.timeout))
            work.records.append(author);
        break;
    default:
        break;
    }
}

// Covers by GoodReads id (the last entry first), and only when none was
// kept, by ISBN; pictures 10 px wide or narrower are dropped. Without
// identifiers: the author's picture for an author-picture search, else the
// pictures of the books the title query finds, whatever their width.
// Identifiers stay as they are.
void searchImageByGoodReads(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTGoodReadsSession>(base);
    if (!session)
        return;
    const RemoteSearchRequest& request = work.request;
    const std::function<bool()> stopped = work.stopCheck();
    if (!request.identifiers.isEmpty()) {
        int kept = 0;
        for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
            const Pair& identifier = request.identifiers.at(i);
            if (isKind(identifier, kGoodReadsId)) {
                const QImage cover = session->coverImage(valueOf(identifier), goodReadsIdentifierTypes::goodReadsId,
                                                         request.timeout, stopped);
                if (appendWidePicture(work, cover))
                    ++kept;
            }
            if (work.stopRequested())
                return;
        }
        if (kept > 0)
            return;
        for (const Pair& identifier : request.identifiers) {
            if (isKind(identifier, kIsbn)) {
                const QImage cover = session->coverImage(valueOf(identifier), goodReadsIdentifierTypes::isbn,
                                                         request.timeout, stopped);
                appendWidePicture(work, cover);
            }
            if (work.stopRequested())
                return;
        }
        return;
    }
    if (!request.title)
        return;
    if (request.searchType == RemoteSearchType::authorImage) {
        if (const auto author = session->authorByName(request.title->text, kAuthorPictureTimeout))
            appendPicture(work, author->image(ZNTGoodReadsQueryResultItem::kLargestImage, stopped));
        return;
    }
    for (const auto& book : session->bookInfo(goodReadsTitleQuery(request), request.timeout)) {
        appendPicture(work, book->image(ZNTGoodReadsQueryResultItem::kLargestImage, stopped));
        if (work.stopRequested())
            return;
    }
}

// ------------------------------------------------------------- LibraryThing

using ZNTLibraryThingsLib::libraryThingIdentifierTypes;
using ZNTLibraryThingsLib::ZNTLibraryThingSession;

// The works of one request: every LibraryThing id (taken out, whatever the
// search), or when there is none the ISBNs, LCCNs and OCLC numbers in
// their order, or without identifiers the title as a work's name. Author
// searches ask for the author by name; other searches ask nothing.
void listItemsByLibraryThing(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTLibraryThingSession>(base);
    if (!session)
        return;
    RemoteSearchRequest& request = work.request;
    const auto queryPair = [](const QString& value, libraryThingIdentifierTypes kind) {
        return Pair(value, qint64(kind));
    };
    QList<Pair> query;
    if (!request.identifiers.isEmpty()) {
        for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
            if (isKind(request.identifiers.at(i), kLibraryThingId)) {
                query.append(queryPair(valueOf(request.identifiers.at(i)), libraryThingIdentifierTypes::ltID));
                request.identifiers.removeAt(i);
            }
            if (work.stopRequested())
                return;
        }
        if (query.isEmpty()) {
            for (const Pair& identifier : std::as_const(request.identifiers)) {
                if (isKind(identifier, kIsbn))
                    query.append(queryPair(valueOf(identifier), libraryThingIdentifierTypes::isbn));
                else if (isKind(identifier, kLccn))
                    query.append(queryPair(valueOf(identifier), libraryThingIdentifierTypes::lccn));
                else if (isKind(identifier, kOclc))
                    query.append(queryPair(valueOf(identifier), libraryThingIdentifierTypes::oclc));
                if (work.stopRequested())
                    return;
            }
        }
    } else if (request.title) {
        query.append(queryPair(request.title->text, libraryThingIdentifierTypes::name));
    }
    switch (request.searchType) {
    case RemoteSearchType::bookMetadata:
        if (!query.isEmpty())
            appendRecords(work, session->worksInfo(query, request.timeout));
        break;
    case RemoteSearchType::authorMetadata:
        if (!request.title)
            break;
        if (const auto author = session->authorByName(request.title->text, request.timeout))
            work.records.append(author);
        break;
    default:
        break;
    }
}

// The large cover of every ISBN, in order; 10 px wide or narrower dropped.
// Nothing without identifiers.
void searchCoverByLibraryThing(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTLibraryThingSession>(base);
    if (!session)
        return;
    const RemoteSearchRequest& request = work.request;
    for (const Pair& identifier : request.identifiers) {
        if (isKind(identifier, kIsbn))
            appendWidePicture(work, session->coverImage(valueOf(identifier), imageSizes::large, request.timeout));
        if (work.stopRequested())
            return;
    }
}

// ----------------------------------------------------------------- WorldCat

using ZNTWorldcatLib::ZNTWorldcatKeySession;

// The CQL clause of the first author (the text before the first ","): its
// first word as the given name and its last as the surname, the words
// between left out; one word is the surname alone.
QString worldCatAuthorClause(const QString& authors)
{
    const QString firstAuthor = authors.section(QLatin1Char(','), 0, 0);
    if (firstAuthor.isEmpty())
        return QString();
    const QStringList words = firstAuthor.split(QLatin1Char(' '));
    if (words.size() == 1)
        return ZNTWorldcatKeySession::createQueryPartForAuthor(words.first(), QString());
    return ZNTWorldcatKeySession::createQueryPartForAuthor(words.last(), words.first());
}

// The record of every ISBN and OCLC number, in order (nothing taken out);
// without identifiers one search by title and first author.
void listItemsByWorldCat(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTWorldcatKeySession>(base);
    if (!session)
        return;
    const RemoteSearchRequest& request = work.request;
    if (!request.identifiers.isEmpty()) {
        for (const Pair& identifier : request.identifiers) {
            ZNTWSObjectRef found;
            if (isKind(identifier, kIsbn))
                found = session->dbObjectInfo(valueOf(identifier), ZNTWorldcatKeySession::identifierTypes::isbn);
            else if (isKind(identifier, kOclc))
                found = session->dbObjectInfo(valueOf(identifier), ZNTWorldcatKeySession::identifierTypes::oclcNumber);
            // A look-up may answer with a citation or a page: only a record is one.
            if (const auto record = std::dynamic_pointer_cast<ZNTWorldcatLib::ZNTWorldcatItem>(found))
                work.records.append(record);
            if (work.stopRequested())
                return;
        }
        return;
    }
    if (!request.title && !request.author)
        return;
    // An empty clause (a title or surname of nothing) is left out: joined,
    // it would leave a dangling "+and+" the service refuses.
    QStringList clauses;
    if (request.title)
        clauses.append(ZNTWorldcatKeySession::createQueryPartForTitle(request.title->text));
    if (request.author)
        clauses.append(worldCatAuthorClause(request.author->text));
    clauses.removeAll(QString());
    appendPage(work, session->dbObjectSearch(clauses.join(QLatin1String("+and+")), kWorldCatMaximum, request.timeout));
}

// ---------------------------------------------------------- DOI and Springer

// The record of every DOI, in order; nothing else is asked.
void listItemsByDOI(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>(base);
    if (!session)
        return;
    const RemoteSearchRequest& request = work.request;
    for (const Pair& identifier : request.identifiers) {
        if (isKind(identifier, kDoi)) {
            if (const auto record = session->search(valueOf(identifier), request.timeout))
                work.records.append(record);
        }
        if (work.stopRequested())
            return;
    }
}

using ZNTSpringerLib::ZNTSpringerSession;

// The surname of each author of authors (joined by ","): the last word of
// each; a name ending in a blank has none and is left out.
QStringList springerSurnames(const RemoteSearchWork& work, const QString& authors)
{
    QStringList surnames;
    for (const QString& name : authors.split(QLatin1Char(','))) {
        const QString surname = name.split(QLatin1Char(' ')).last();
        if (!surname.isEmpty())
            surnames.append(surname);
        if (work.stopRequested())
            break;
    }
    return surnames;
}

// The records of every ISBN and DOI look-up, in order; without identifiers
// one search by the title and the authors' surnames, 30 records at most.
void listItemsBySpringer(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTSpringerSession>(base);
    if (!session)
        return;
    const RemoteSearchRequest& request = work.request;
    if (!request.identifiers.isEmpty()) {
        for (const Pair& identifier : request.identifiers) {
            ZNTSpringerLib::ZNTSpringerQueryResultRef page;
            if (isKind(identifier, kIsbn))
                page = session->lookupMetadata(valueOf(identifier), ZNTSpringerSession::identifierTypes::isbn, request.timeout);
            else if (isKind(identifier, kDoi))
                page = session->lookupMetadata(valueOf(identifier), ZNTSpringerSession::identifierTypes::doi, request.timeout);
            if (!appendPage(work, page) || work.stopRequested())
                return;
        }
        return;
    }
    if (!request.title && !request.author)
        return;
    QStringList parts;
    if (request.title)
        parts.append(ZNTSpringerSession::createQueryPartForTitle({request.title->text}));
    if (request.author) {
        const QStringList surnames = springerSurnames(work, request.author->text);
        if (work.stopRequested())
            return;
        parts.append(ZNTSpringerSession::createQueryPartForAuthor(surnames));
    }
    // An empty part would leave a dangling separator in the query.
    parts.removeAll(QString());
    if (parts.isEmpty())
        return;
    appendPage(work, session->searchMetadata(parts, false, kSpringerPageSize, request.timeout));
}

// ------------------------------------------------------------- IEEE Xplore

using ZNTIEEEXPloreLib::ieeeidentifierTypes;

// The article of the last IEEE article number (taken out, found or not),
// and only when it is not found, the articles of every ISBN and DOI in
// order. Without identifiers one search by article title and author.
void listItemsByIEEEXPlore(RemoteSearchWork& work, const RemoteSearchSession& base)
{
    const auto session = std::dynamic_pointer_cast<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>(base);
    if (!session)
        return;
    RemoteSearchRequest& request = work.request;
    if (request.identifiers.isEmpty()) {
        if (!request.title && !request.author)
            return;
        auto params = std::make_shared<ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryParams>();
        if (request.title)
            params->setTitle(request.title->text);
        if (request.author)
            params->setAuthor(request.author->text);
        appendPage(work, session->search(params, request.timeout));
        return;
    }
    for (qsizetype i = request.identifiers.size() - 1; i >= 0; --i) {
        if (isKind(request.identifiers.at(i), kIeeeId)) {
            if (const auto article = session->lookupItem(valueOf(request.identifiers.at(i)), request.timeout))
                work.records.append(article);
            request.identifiers.removeAt(i);
            break;
        }
        if (work.stopRequested())
            return;
    }
    if (!work.records.isEmpty() || work.stopRequested())
        return;
    for (const Pair& identifier : std::as_const(request.identifiers)) {
        ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultsRef page;
        if (isKind(identifier, kIsbn))
            page = session->searchByIdentifier(valueOf(identifier), ieeeidentifierTypes::isbn, request.timeout);
        else if (isKind(identifier, kDoi))
            page = session->searchByIdentifier(valueOf(identifier), ieeeidentifierTypes::doi, request.timeout);
        if (!appendPage(work, page) || work.stopRequested())
            return;
    }
}

} // namespace
} // namespace CatalogueGroup

void addCatalogueAdapters(RemoteSearchAdapters& adapters)
{
    using A = RemoteSearchAdapter;
    using namespace CatalogueGroup;
    adapters.insert(A::listItemsByGoodReads, listItemsByGoodReads);
    adapters.insert(A::searchImageByGoodReads, searchImageByGoodReads);
    adapters.insert(A::listItemsByLibraryThing, listItemsByLibraryThing);
    adapters.insert(A::searchCoverByLibraryThing, searchCoverByLibraryThing);
    adapters.insert(A::listItemsByWorldCat, listItemsByWorldCat);
    adapters.insert(A::listItemsByDOI, listItemsByDOI);
    adapters.insert(A::listItemsBySpringer, listItemsBySpringer);
    adapters.insert(A::listItemsByIEEEXPlore, listItemsByIEEEXPlore);
}

} // namespace RemoteSearchAdapterGroups
