// The adapters of the book stores and open catalogues: Google Books,
// OpenLibrary, the iTunes store and the product advertising store.
//
// Each works on its own copy of the request: it reads the identifiers,
// title and author there, takes out the identifiers of its own kind that
// it used, and appends records or pictures to its work. Between two
// identifiers, records or pictures it checks the search's stop flag and
// ends at once when it is set. A service that fails or finds nothing adds
// nothing; the adapter goes on with its next step.
#include "websearch/RemoteSearchAdapterSet.h"
#include "websearch/adapters/AdapterSteps.h"

#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSQueryResults.h"
#include "webservices/amazon/ZNTAWSSession.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/itunes/ZNTiTunesQueryParams.h"
#include "webservices/itunes/ZNTiTunesSession.h"
#include "webservices/openlibrary/ZNTOpenLibraryQueryResultItem.h"
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"

namespace RemoteSearchAdapterGroups {

// Named apart from the other groups' helpers: the sources are compiled merged.
namespace StoreGroup {
namespace {

using ZNTWebServicesCoreLib::ZNTWSObjectRef;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using Records = QList<ZNTWSObjectRef>;
using namespace RemoteSearchAdapterSteps;

// The OpenLibrary books request of a title-and-author listing asks for at
// most this many ISBNs: an address with hundreds of them is refused.
constexpr qsizetype kMostOpenLibraryKeys = 50;

// The records of a page that reports at least one match.
Records itemsOf(const ZNTWSQueryIteratorRef& page, const RemoteSearchWork& work)
{
    return page && page->count() >= 1 ? recordsOfPage(page, work) : Records();
}

// An ISBN, LCCN or OCLC number's kind in a service's own numbering; none
// for any other identifier.
template <class Kind>
std::optional<Kind> catalogueKindOf(const Pair& identifier, Kind isbn, Kind lccn, Kind oclc)
{
    if (isKind(identifier, QLatin1String("isbn")))
        return isbn;
    if (isKind(identifier, QLatin1String("lccn")))
        return lccn;
    if (isKind(identifier, QLatin1String("oclc")))
        return oclc;
    return std::nullopt;
}

// An adapter of one session class; a session of another class adds nothing.
template <class Session>
RemoteSearchAdapterFunction serving(void (*adapter)(RemoteSearchWork&, Session&))
{
    return [adapter](RemoteSearchWork& work, const RemoteSearchSession& session) {
        if (auto* own = dynamic_cast<Session*>(session.get()))
            adapter(work, *own);
    };
}

// ---- Google Books ----

using ZNTGoogleBooksLib::ZNTGoogleBook;
using ZNTGoogleBooksLib::ZNTGoogleBookRef;
using ZNTGoogleBooksLib::ZNTGoogleBooksSession;

// The volumes of an ISBN, LCCN or OCLC number (the first page); none for
// an identifier of another kind.
Records googleBooksVolumesOf(ZNTGoogleBooksSession& session, const Pair& identifier, const RemoteSearchWork& work)
{
    using T = ZNTGoogleBooksSession::identifierTypes;
    const auto kind = catalogueKindOf(identifier, T::isbn, T::lccn, T::oclc);
    return kind ? itemsOf(session.searchByUID(valueOf(identifier), *kind, work.request.timeout), work) : Records();
}

// The title term first, then the author term; a text that gives no term
// (an empty one) is left out, as an empty term would spoil the query.
QStringList googleBooksTerms(const RemoteSearchRequest& request)
{
    QStringList terms;
    if (request.title)
        terms.append(ZNTGoogleBooksSession::queryCreateTitleParam(request.title->text, request.title->exact));
    if (request.author)
        terms.append(ZNTGoogleBooksSession::queryCreateAuthorParam(request.author->text, request.author->exact));
    terms.removeAll(QString());
    return terms;
}

// The volume's largest cover or, without a cover link, its thumbnail;
// none once stopped.
QImage googleBooksPicture(const ZNTWSObjectRef& record, const RemoteSearchWork& work)
{
    const auto volume = std::dynamic_pointer_cast<ZNTGoogleBook>(record);
    if (!volume || work.stopRequested())
        return QImage();
    if (volume->hasCover())
        return volume->cover(0, work.stopCheck());
    if (volume->hasThumbnail())
        return volume->thumbnail(work.stopCheck());
    return QImage();
}

// Without identifiers: the first page for the title and author. With them:
// the last "google" volume alone when it is found (that entry is taken
// out, found or not); else the volumes of every ISBN, LCCN and OCLC number.
void listItemsByGoogleBooks(RemoteSearchWork& work, ZNTGoogleBooksSession& session)
{
    RemoteSearchRequest& request = work.request;
    if (request.identifiers.isEmpty()) {
        const QStringList terms = googleBooksTerms(request);
        if (!terms.isEmpty())
            work.records.append(itemsOf(session.search(terms, true, request.timeout), work));
        return;
    }
    QList<Pair>& identifiers = request.identifiers;
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (isKind(identifiers.at(i), QLatin1String("google"))) {
            const ZNTGoogleBookRef volume = session.getBook(valueOf(identifiers.at(i)), true);
            identifiers.removeAt(i);
            if (volume) {
                work.records.append(volume);
                return;
            }
            break;
        }
        if (work.stopRequested())
            return;
    }
    for (const Pair& identifier : std::as_const(identifiers)) {
        if (work.stopRequested())
            return;
        for (const ZNTWSObjectRef& volume : googleBooksVolumesOf(session, identifier, work)) {
            if (work.stopRequested())
                return;
            work.records.append(volume);
        }
    }
}

// Without identifiers: a picture of each volume of the first page for the
// title and author. With them: every "google" volume's (all taken out),
// and only when none gave a picture, the first volume's of every ISBN,
// LCCN and OCLC number.
void searchCoverByGoogleBooks(RemoteSearchWork& work, ZNTGoogleBooksSession& session)
{
    RemoteSearchRequest& request = work.request;
    if (request.identifiers.isEmpty()) {
        const QStringList terms = googleBooksTerms(request);
        if (terms.isEmpty())
            return;
        for (const ZNTWSObjectRef& volume : itemsOf(session.search(terms, false, request.timeout), work)) {
            if (work.stopRequested())
                return;
            appendPicture(work, googleBooksPicture(volume, work));
        }
        return;
    }
    QList<Pair>& identifiers = request.identifiers;
    qsizetype found = 0;
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (work.stopRequested())
            return;
        if (!isKind(identifiers.at(i), QLatin1String("google")))
            continue;
        const ZNTGoogleBookRef volume = session.getBook(valueOf(identifiers.at(i)), true);
        identifiers.removeAt(i);
        if (volume && appendPicture(work, googleBooksPicture(volume, work)))
            ++found;
    }
    if (found > 0)
        return;
    for (const Pair& identifier : std::as_const(identifiers)) {
        if (work.stopRequested())
            return;
        const Records volumes = googleBooksVolumesOf(session, identifier, work);
        if (!volumes.isEmpty())
            appendPicture(work, googleBooksPicture(volumes.first(), work));
    }
}

// ---- OpenLibrary ----

using ZNTOpenLibraryLib::olibIdentifierTypes;
using ZNTOpenLibraryLib::ZNTOpenLibraryQueryResultItem;
using ZNTOpenLibraryLib::ZNTOpenLibrarySearchParams;
using ZNTOpenLibraryLib::ZNTOpenLibrarySession;

std::optional<olibIdentifierTypes> openLibraryKindOf(const Pair& identifier)
{
    return catalogueKindOf(identifier, olibIdentifierTypes::isbn, olibIdentifierTypes::lccn, olibIdentifierTypes::oclc);
}

// The first of the authors joined by ",".
QString firstAuthorOf(const RemoteSearchText& author)
{
    return author.text.section(QLatin1Char(','), 0, 0);
}

Pair openLibraryKey(const QString& value, olibIdentifierTypes kind)
{
    return Pair(value, qint64(kind));
}

// The editions of one books request: for the "olid" entries (all taken
// out, the last first); else for every ISBN, LCCN and OCLC number; without
// identifiers, for the first ISBNs of the first page of a search by title
// and first author (both needed).
void listItemsByOpenLibrary(RemoteSearchWork& work, ZNTOpenLibrarySession& session)
{
    RemoteSearchRequest& request = work.request;
    QList<Pair> keys;
    if (request.identifiers.isEmpty()) {
        if (!request.title || !request.author)
            return;
        auto parameters = std::make_shared<ZNTOpenLibrarySearchParams>();
        parameters->setTitle(request.title->text);
        parameters->setAuthor(firstAuthorOf(*request.author));
        const ZNTWSQueryIteratorRef page = session.search(parameters, request.timeout);
        for (const ZNTWSObjectRef& record : recordsOfPage(page, work)) {
            const auto document = std::dynamic_pointer_cast<ZNTOpenLibraryQueryResultItem>(record);
            for (const QString& isbn : document ? document->isbnIDs() : QStringList()) {
                if (keys.size() >= kMostOpenLibraryKeys)
                    break;
                keys.append(openLibraryKey(isbn, olibIdentifierTypes::isbn));
            }
            if (work.stopRequested())
                return;
        }
    } else {
        QList<Pair>& identifiers = request.identifiers;
        for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
            if (isKind(identifiers.at(i), QLatin1String("olid"))) {
                keys.append(openLibraryKey(valueOf(identifiers.at(i)), olibIdentifierTypes::olid));
                identifiers.removeAt(i);
            }
            if (work.stopRequested())
                return;
        }
        if (keys.isEmpty()) {
            for (const Pair& identifier : std::as_const(identifiers)) {
                if (const auto kind = openLibraryKindOf(identifier))
                    keys.append(openLibraryKey(valueOf(identifier), *kind));
                if (work.stopRequested())
                    return;
            }
        }
    }
    if (keys.isEmpty())
        return;
    for (const auto& book : session.bookInfo(keys, request.timeout))
        work.records.append(book);
}

// Without identifiers: an author's portrait by name (the title's text) in
// an author search, else the medium cover of each document found by title
// and author. With them: the cover of every "olid" entry, and only when
// none was wide enough, those of every ISBN, LCCN and OCLC number. No
// entry is taken out.
void searchImageByOpenLibrary(RemoteSearchWork& work, ZNTOpenLibrarySession& session)
{
    constexpr qint64 anySize = 0;     // large, else medium, else small
    constexpr qint64 largeSize = 3;
    const RemoteSearchRequest& request = work.request;
    if (request.identifiers.isEmpty()) {
        if (!request.title && !request.author)
            return;
        if (request.searchType == RemoteSearchType::authorImage) {
            if (request.title)
                appendPicture(work, session.authorImage(request.title->text, largeSize, request.timeout));
            return;
        }
        auto parameters = std::make_shared<ZNTOpenLibrarySearchParams>();
        if (request.title)
            parameters->setTitle(request.title->text);
        if (request.author)
            parameters->setAuthor(firstAuthorOf(*request.author));
        const ZNTWSQueryIteratorRef page = session.search(parameters, request.timeout);
        for (const ZNTWSObjectRef& record : recordsOfPage(page, work)) {
            if (work.stopRequested())
                return;
            if (const auto document = std::dynamic_pointer_cast<ZNTOpenLibraryQueryResultItem>(record))
                appendPicture(work, document->cover(anySize, work.stopCheck()));
        }
        return;
    }
    const QList<Pair>& identifiers = request.identifiers;
    qsizetype found = 0;
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (work.stopRequested())
            return;
        if (isKind(identifiers.at(i), QLatin1String("olid"))
            && appendWidePicture(work, session.coverImage(valueOf(identifiers.at(i)), olibIdentifierTypes::olid, anySize,
                                                          request.timeout)))
            ++found;
    }
    if (found > 0)
        return;
    for (const Pair& identifier : identifiers) {
        if (work.stopRequested())
            return;
        if (const auto kind = openLibraryKindOf(identifier))
            appendWidePicture(work, session.coverImage(valueOf(identifier), *kind, anySize, request.timeout));
    }
}

// ---- iTunes store ----

using ZNTiTunesLib::ZNTiTunesItem;
using ZNTiTunesLib::ZNTiTunesQueryParams;
using ZNTiTunesLib::ZNTiTunesSession;

// E-books for the "itunes" entries (all taken out, the last first) in one
// look-up; else for every ISBN in one look-up; without identifiers, by
// the title. Nothing once stopped.
Records iTunesItems(RemoteSearchWork& work, ZNTiTunesSession& session)
{
    using Media = ZNTiTunesQueryParams::mediaTypes;
    RemoteSearchRequest& request = work.request;
    auto parameters = std::make_shared<ZNTiTunesQueryParams>();
    if (request.identifiers.isEmpty()) {
        if (!request.title)
            return Records();
        parameters->setSearchString(request.title->text);
        parameters->setRequestTimeOut(request.timeout);
        parameters->setMediaType(Media::ebook);
        parameters->setEntity(QStringLiteral("ebook"));
        parameters->setAttribute(QStringLiteral("titleTerm"));
        const auto results = session.dbObjectSearch(parameters);
        return recordsOfPage(results, work);
    }
    QList<Pair>& identifiers = request.identifiers;
    QStringList values;
    auto kind = ZNTiTunesSession::identifierTypes::id;
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (isKind(identifiers.at(i), QLatin1String("itunes"))) {
            values.append(valueOf(identifiers.at(i)));
            identifiers.removeAt(i);
        }
        if (work.stopRequested())
            return Records();
    }
    if (values.isEmpty()) {
        kind = ZNTiTunesSession::identifierTypes::isbn;
        for (const Pair& identifier : std::as_const(identifiers)) {
            if (isKind(identifier, QLatin1String("isbn")))
                values.append(valueOf(identifier));
            if (work.stopRequested())
                return Records();
        }
    }
    parameters->setRequestTimeOut(request.timeout);
    parameters->setMediaType(Media::ebook);
    const auto results = session.dbObjectLookup(values, kind, parameters);
    return recordsOfPage(results, work);
}

void listItemsByiTunes(RemoteSearchWork& work, ZNTiTunesSession& session)
{
    work.records.append(iTunesItems(work, session));
}

// The artwork of each item the listing finds.
void searchCoverByiTunes(RemoteSearchWork& work, ZNTiTunesSession& session)
{
    for (const ZNTWSObjectRef& record : iTunesItems(work, session)) {
        if (work.stopRequested())
            return;
        const auto item = std::dynamic_pointer_cast<ZNTiTunesItem>(record);
        if (item && item->hasThumbnail())
            appendPicture(work, item->thumbnail(work.stopCheck()));
    }
}

// ---- the product advertising store ----

using ZNTAWSLib::ZNTAWSItem;
using ZNTAWSLib::ZNTAWSItemRef;
using ZNTAWSLib::ZNTAWSSession;
using AWSKind = ZNTAWSSession::awsIdentifierTypes;

// The title as one value and each of the authors (split at ",", not
// trimmed) as a creator; none without title and author.
std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> amazonSearchSet(const RemoteSearchRequest& request)
{
    if (!request.title && !request.author)
        return nullptr;
    auto set = std::make_shared<ZNTDublinCoreLib::ZNTDublinCoreSet>();
    if (request.title)
        set->setTitle(request.title->text);
    if (request.author)
        set->setCreator(request.author->text.split(QLatin1Char(',')));
    return set;
}

std::optional<AWSKind> amazonSecondKindOf(const Pair& identifier)
{
    if (isKind(identifier, QLatin1String("isbn")))
        return AWSKind::ISBN;
    if (isKind(identifier, QLatin1String("ean")))
        return AWSKind::EAN;
    return std::nullopt;
}

// getItem or getItemImage.
using AmazonLookUp = ZNTAWSItemRef (ZNTAWSSession::*)(const QString&, qint64, AWSKind);

// Looks up every "asin" entry (all taken out, the last first) and, only
// when keep kept none of their items, every ISBN and EAN; keep adds what
// an item gives and says whether it gave something.
void walkAmazonIdentifiers(RemoteSearchWork& work, ZNTAWSSession& session, AmazonLookUp lookUp,
                           const std::function<bool(const ZNTAWSItemRef&)>& keep)
{
    QList<Pair>& identifiers = work.request.identifiers;
    const qint64 timeout = work.request.timeout;
    qsizetype kept = 0;
    for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
        if (isKind(identifiers.at(i), QLatin1String("asin"))) {
            const ZNTAWSItemRef item = (session.*lookUp)(valueOf(identifiers.at(i)), timeout, AWSKind::ASIN);
            identifiers.removeAt(i);
            if (item && keep(item))
                ++kept;
        }
        if (work.stopRequested())
            return;
    }
    if (kept > 0)
        return;
    for (const Pair& identifier : std::as_const(identifiers)) {
        if (const auto kind = amazonSecondKindOf(identifier)) {
            if (const ZNTAWSItemRef item = (session.*lookUp)(valueOf(identifier), timeout, *kind))
                keep(item);
        }
        if (work.stopRequested())
            return;
    }
}

// Without identifiers: the first page of a search by title and authors.
// With them: the items of the "asin" entries; when none is valid, those of
// every ISBN and EAN.
void listItemsByAmazon(RemoteSearchWork& work, ZNTAWSSession& session)
{
    if (work.request.identifiers.isEmpty()) {
        if (const auto set = amazonSearchSet(work.request))
            work.records.append(itemsOf(session.search(set, work.request.timeout), work));
        return;
    }
    walkAmazonIdentifiers(work, session, &ZNTAWSSession::getItem, [&work](const ZNTAWSItemRef& item) {
        if (!item->isValid())
            return false;
        work.records.append(item);
        return true;
    });
}

// The same ways as the listing, with the items' pictures: the covers
// wider than 10 pixels. The ISBN and EAN look-ups follow when no "asin"
// item gave such a cover.
void searchCoverByAmazon(RemoteSearchWork& work, ZNTAWSSession& session)
{
    const auto coverOf = [&work](const ZNTAWSItemRef& item) {
        return item && item->hasImages() && !work.stopRequested()
               && appendWidePicture(work, item->cover(work.stopCheck()));
    };
    if (work.request.identifiers.isEmpty()) {
        const auto set = amazonSearchSet(work.request);
        if (!set)
            return;
        for (const ZNTWSObjectRef& record : itemsOf(session.searchImages(set, work.request.timeout), work)) {
            if (work.stopRequested())
                return;
            const auto item = std::dynamic_pointer_cast<ZNTAWSItem>(record);
            if (item)
                appendWidePicture(work, item->cover(work.stopCheck()));
        }
        return;
    }
    walkAmazonIdentifiers(work, session, &ZNTAWSSession::getItemImage, coverOf);
}

} // namespace
} // namespace StoreGroup

void addStoreAdapters(RemoteSearchAdapters& adapters)
{
    using A = RemoteSearchAdapter;
    adapters.insert(A::listItemsByGoogleBooks, StoreGroup::serving(&StoreGroup::listItemsByGoogleBooks));
    adapters.insert(A::searchCoverByGoogleBooks, StoreGroup::serving(&StoreGroup::searchCoverByGoogleBooks));
    adapters.insert(A::listItemsByOpenLibrary, StoreGroup::serving(&StoreGroup::listItemsByOpenLibrary));
    adapters.insert(A::searchImageByOpenLibrary, StoreGroup::serving(&StoreGroup::searchImageByOpenLibrary));
    adapters.insert(A::listItemsByiTunes, StoreGroup::serving(&StoreGroup::listItemsByiTunes));
    adapters.insert(A::searchCoverByiTunes, StoreGroup::serving(&StoreGroup::searchCoverByiTunes));
    adapters.insert(A::listItemsByAmazon, StoreGroup::serving(&StoreGroup::listItemsByAmazon));
    adapters.insert(A::searchCoverByAmazon, StoreGroup::serving(&StoreGroup::searchCoverByAmazon));
}

} // namespace RemoteSearchAdapterGroups
