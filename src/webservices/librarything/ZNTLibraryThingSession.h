#pragma once
// ZNTLibraryThingSession: the client of LibraryThing's Common Knowledge
// service (works and authors) and of its cover service (pictures by ISBN),
// with the developer key as its credential. Addresses come from the
// settings ("librarything": "base" for the service, "covers" for the
// pictures, the base when it has none); the key from the caller (the
// session factory reads it from the same settings).
//
// Requests (K is the key, which only the wire sees: every kept address
// holds the API-key marker; values are percent-encoded):
//   works    <base>/services/rest/1.1/?method=librarything.ck.getwork
//            &<param>=<value>...&apikey=K        one request for all pairs
//   author   <base>/services/rest/1.1/?method=librarything.ck.getauthor
//            &<param>=<value>&apikey=K
//   cover    <covers>/devkey/K/<small|medium|large>/isbn/<isbn>
// The identifier kinds and their parameters: idTypeToQueryParam(). An
// author's name is sent as "Surname,Given%20Middle" (each part encoded).
//
// What callers get (status: error()):
//   no key                        nothing sent; empty list or none, 200
//   an answer 200 with "ok"       the works / the author / the picture, 200
//   "stat" other than "ok"        empty list or none, 1002, one debug line
//                                 with the service's code and message
//   an item of another class      the works before it, 1002
//   a body that is no XML         empty or none, 1002, the debug line
//                                 "ZNTLibraryThingSession parsed XML results error: ..."
//   another HTTP status, no answer  empty or none, that status (ZNTMDSessionObject)
//   time-out -1                   empty or none at once; only a cover comes
//                                 later, through requestResults()
// Redirects are the fetcher's. Synchronous requests block: workers only.
// One request at a time; cancel() from any thread ends it (a cover of no
// particular size then tries no further size).

#include "core/Pair.h"
#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/librarything/ZNTLibraryThingQueryResult.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"

#include <QImage>
#include <optional>

namespace ZNTLibraryThingsLib {

// The kinds of identifier the Common Knowledge service takes.
enum class libraryThingIdentifierTypes : qint64 {
    isbn = 1,        // "isbn"
    ltID = 2,        // "id": a work's or an author's LibraryThing id
    oclc = 3,        // "oclc"
    lccn = 4,        // "lccn"
    authorCode = 5,  // "authorcode"
    name = 6,        // "name": a work's title or an author's name
};

// (parameter name, value) of a kind, the value as given; none for an empty
// value or a kind outside the table.
std::optional<Pair> idTypeToQueryParam(libraryThingIdentifierTypes kind, const QString& value);

class ZNTLibraryThingSession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    // Each try of a cover of no particular size waits this many seconds.
    static constexpr qint64 kCoverTryTimeout = 5;

    explicit ZNTLibraryThingSession(const QString& developerKey);
    explicit ZNTLibraryThingSession(const ZNTWebServicesCoreLib::ZNTWSKeyAuth& credential); // copies the key

    QStringList availableFormats() const;          // "bin", "xml", "json"

    // The works the identifiers name: each pair is (value, kind as a
    // number); pairs without a value or a known kind are left out, and
    // nothing is sent when none is left.
    QList<ZNTLibraryThingWorkRef> worksInfo(const QList<Pair>& identifiers, qint64 timeout);
    // The author of that name ("Given Middle Surname"); none, nothing sent,
    // for a blank name.
    ZNTLibraryThingAuthorRef authorByName(const QString& name, qint64 timeout);
    // By author code when isAuthorCode, else by LibraryThing id.
    ZNTLibraryThingAuthorRef authorByID(const QString& identifier, bool isAuthorCode, qint64 timeout);
    // The cover of isbn: size small, medium, large (any other size but 0
    // large); 0 tries large, medium and small, kCoverTryTimeout seconds
    // each, and gives the first picture (asynchronously, large alone).
    // None for an empty ISBN or one holding "^", without a key, or when no
    // picture comes.
    QImage coverImage(const QString& isbn, ZNTWebServiceUtilities::imageSizes size, qint64 timeout);

    // The picture of a completed asynchronous cover request; none for
    // anything else.
    QVariant requestResults() override;

protected:
    // By the data format: "xml" the answer's page (objectVariant, with
    // "usedQuery"), "bin" the picture, "json" the JSON item's tree; -50
    // and none for another format.
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override;

private:
    struct Addresses {
        QString service;
        QString covers;
    };
    ZNTLibraryThingSession(const std::shared_ptr<ZNTWebServicesCoreLib::ZNTWSKeyAuth>& credential,
                           const Addresses& addresses);
    static Addresses pp_addresses();

    // value already in wire form.
    ZNTLibraryThingAuthorRef pp_getAuthor(libraryThingIdentifierTypes kind, const QString& value, qint64 timeout);
    ZNTLibraryThingQueryResultRef pp_doSearch(const QString& url, qint64 timeout);
    QImage pp_doImageSearch(const QString& url, qint64 timeout);
    // parameters: (name, value in wire form).
    QString pp_commonKnowledgeUrl(const QString& method, const QList<Pair>& parameters) const;
    QString pp_coverUrl(const QString& isbn, const QString& sizeWord) const;

    const Addresses mAddresses;
};

} // namespace ZNTLibraryThingsLib
