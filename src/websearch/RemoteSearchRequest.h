#pragma once
// RemoteSearchRequest: what one remote metadata search looks for, and
// RemoteSearchWork, what one service adapter works with during a pass: its
// own copy of the request (the identifiers it takes out of that copy are
// then taken out of the search's), the search's stop flag, and the records
// and pictures it finds.
//
// The adapters are named (RemoteSearchAdapter) and looked up in an
// RemoteSearchAdapters table that the search holds; the routing tables
// (RemoteSearchRoutes) say which one serves which session. An adapter that
// is not in the table adds nothing.
//
// An adapter runs on a worker of its own, alone with its session (a
// blocking call there is fine); it checks stopRequested() wherever it
// could give way (between identifiers, records, requests) and ends soon
// after it turns true. Its session's request in flight is cancelled for it.
// It appends to records or pictures only; what it throws ends it, keeping
// what it appended.

#include "core/Pair.h"
#include "webservices/core/ZNTMDSessionBase.h"
#include "webservices/core/ZNTWSObject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What a run of the search looks for (stored as a 64-bit integer).
enum class RemoteSearchType : qint64 {
    none = 0,
    bookMetadata = 1,
    bookCover = 2,
    authorImage = 3,
    collectionImage = 4,
    collectionMetadata = 5,
    authorMetadata = 6,
    buyableBook = 7,
};

// A text sought, and whether a service should match it as one exact phrase.
struct RemoteSearchText {
    QString text;
    bool exact = false;
    bool operator==(const RemoteSearchText&) const = default;
};

struct RemoteSearchRequest {
    RemoteSearchType searchType = RemoteSearchType::none;
    // (kind, value): the kinds of the identifier routing ("isbn", "google"...),
    // in the order they were added, no two equal.
    QList<Pair> identifiers;
    std::optional<RemoteSearchText> title;  // an author's name or a collection's title in their searches
    std::optional<RemoteSearchText> author; // several authors joined by ",", not exact
    QString type;                           // "comic", "jrnal" or the code of a book-type label
    QString language;
    qint64 timeout = 10;                    // seconds, for every service request

    bool isComic() const;                   // type is "comic", letter case ignored
    bool isAcademic() const;                // type is among the static lists' academic types
    // Where (kind, value) stands in identifiers, both compared as texts with
    // letter case ignored; -1 when it does not.
    qsizetype indexOfIdentifier(const QString& kind, const QString& value) const;
    // The values of one kind, in order.
    QStringList identifiersOf(const QString& kind) const;
    // Takes every identifier of kind out.
    void takeOutIdentifiers(const QString& kind);
};

// A service a run could not reach: its session's class name, the status of
// its last request (the fetcher's code when no answer came, or the HTTP
// status of a server error) and that status in words.
struct RemoteSearchFailure {
    QString service;
    qint64 status = 0;
    QString reason;
};

// Whether a session's status says that its service could not be reached: no
// answer (refused, no connection, a time-out, too many redirects, too large,
// a body that failed) or a server error (500 and above, but the readers' own
// 1002). A cancelled request, a bad argument and an answer (a 404 for
// "no such record" included) are not.
bool remoteSearchUnreachable(qint64 status);

class RemoteSearchWork {
public:
    RemoteSearchWork(RemoteSearchRequest request, const std::atomic<bool>& stop)
        : request(std::move(request)), mStop(stop) {}

    RemoteSearchRequest request;            // this adapter's own copy
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> records;
    QList<QImage> pictures;

    bool stopRequested() const { return mStop.load(std::memory_order_acquire); }
    // stopRequested() for a blocking download that takes a stop check; it
    // refers to this work, which must outlive the call.
    std::function<bool()> stopCheck() const
    {
        return [this] { return stopRequested(); };
    }

private:
    const std::atomic<bool>& mStop;
};

// The service adapters, by name.
enum class RemoteSearchAdapter {
    listItemsByGoogleBooks,
    listItemsByiTunes,
    listItemsByAmazon,
    listItemsByOpenLibrary,
    listItemsByGoodReads,
    listItemsByLibraryThing,
    listItemsByWorldCat,
    listItemsByDOI,
    listItemsBySpringer,
    listItemsByIEEEXPlore,
    listItemsByMarvel,
    searchMetaByComicVine,   // lists, then gives each new record's detail record where it can
    searchCoverByGoogleBooks,
    searchCoverByiTunes,
    searchCoverByAmazon,
    searchCoverByLibraryThing,
    searchImageByOpenLibrary,
    searchImageByGoodReads,
    searchImageByMarvel,
    searchImageByComicVine,
    searchImageByWikipedia,  // no session: it makes its own, in the request's language
};

using RemoteSearchSession = std::shared_ptr<ZNTWebServicesCoreLib::ZNTMDSessionBase>;
using RemoteSearchAdapterFunction = std::function<void(RemoteSearchWork& work, const RemoteSearchSession& session)>;
using RemoteSearchAdapters = QHash<RemoteSearchAdapter, RemoteSearchAdapterFunction>;

inline size_t qHash(RemoteSearchAdapter adapter, size_t seed = 0) noexcept
{
    return ::qHash(int(adapter), seed);
}

// The adapter's name as the code writes it ("listItemsByGoogleBooks").
QString remoteSearchAdapterName(RemoteSearchAdapter adapter);
