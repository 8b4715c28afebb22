#pragma once
// ZNTOpenLibrarySession: the client of OpenLibrary: its search service, its
// books service (editions by identifier, and works) and its covers service
// (book covers and author pictures). A metadata session (ZNTMDSessionObject:
// synchronous with a time-out in seconds, asynchronous with -1, one request
// at a time, cancel() from any thread) without a credential.
//
// Addresses: the settings "openlibrary"/"base" (search, books, works) and
// "openlibrary"/"covers" (pictures), read when the session is made (https
// when they name no scheme; the records use the same covers setting):
//   search    <base>/search.json?<params' query>&page=1
//   books     <base>/api/books?bibkeys=isbn:<v>,oclc:<v>,...&format=json&jscmd=data
//   works     <base>/works/<id as one path segment>
//   pictures  see ZNTOpenLibraryLib (pp_imageCoverURL, pp_authorCoverURL)
// Every value is percent-encoded where it enters an address; the ":" and
// "," of the bibkeys are the service's syntax.
//
// Each request records its content format ("json" or "bin") before it is
// sent, and the answer is read by it (p_parseRequestContent): JSON with
// "docs" is a result page (with "usedQuery"), other JSON the item itself as
// a variant, "bin" a picture. Paging a result page always reads JSON.
//
// What the operations answer (error() holds the status):
//   picture address empty or with "$" left in it   none, nothing sent, status kept
//   a picture under 5 pixels wide or high,         none, status kept
//     bytes that are no picture
//   authorImage with a kind other than 3, 4;       none, -50
//     authorImage by an empty name
//   search without parameters                      none, nothing sent
//   search answered by JSON without "docs"         none, 1002
//   bookInfo without an identifier of the kinds    empty, -50, nothing sent
//     1, 2, 4, 5
//   no service address                             none or empty, -50, nothing sent
//   an answer that is not JSON                     none or empty, one debug line
//                                                  (folvane.webservices.openlibrary)
//   an HTTP failure                                none or empty, the base's status
// A picture of size 0 tries large, medium and small, 5 seconds each, and
// stops at the first picture or at a cancel().
// Synchronous requests block the calling worker; one thread at a time owns
// the session (see ZNTMDSessionBase).

#include "core/Pair.h"
#include "webservices/core/ZNTMDSessionObject.h"
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/openlibrary/ZNTOpenLibraryLib.h"
#include "webservices/openlibrary/ZNTOpenLibraryQueryResult.h"
#include "webservices/openlibrary/ZNTOpenLibrarySearchParams.h"

#include <QImage>
#include <functional>

namespace ZNTOpenLibraryLib {

class ZNTOpenLibrarySession : public ZNTWebServicesCoreLib::ZNTMDSessionObject {
public:
    static constexpr qint64 kPictureTryTimeoutSeconds = 5;
    static constexpr qint64 kAuthorSearchTimeoutSeconds = 10;
    static constexpr int kSmallestPictureSide = 5;

    ZNTOpenLibrarySession();
    ~ZNTOpenLibrarySession() override;

    bool isAuthenticated() const override;             // always
    QStringList availableFormats() const;              // "bin", "json"

    // A book's cover by an identifier of any kind; size 0 tries 3, 2, 1.
    QImage coverImage(const QString& value, olibIdentifierTypes kind, qint64 size, qint64 timeout);
    // An author's picture by a picture id (3) or an OLID (4).
    QImage authorImage(const QString& value, olibIdentifierTypes kind, qint64 size, qint64 timeout);
    // The picture of the author of the first search hit by name that names
    // exactly one author (the search waits 10 seconds at most).
    QImage authorImage(const QString& name, qint64 size, qint64 timeout);
    // The first page of a search; a ZNTOpenLibraryQueryResult.
    ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef search(const ZNTOpenLibrarySearchParamsRef& parameters, qint64 timeout);
    // The books of the identifier pairs (left the value, right its kind as
    // an olibIdentifierTypes number) in one request, in the answer's order;
    // an OLID holding "/works" asks for that work alone (the pairs after it
    // are not read). Never none.
    QList<ZNTOpenLibraryBookRef> bookInfo(const QList<Pair>& identifiers, qint64 timeout);

    QString webAddress() const { return mWebAddress; }
    QString coversAddress() const { return mCoversAddress; }
    QString lastRequestContentFormat() const { return mLastRequestContentFormat; }

protected:
    QVariant p_parseRequestContent() override;
    bool p_canHandleIterator(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page) const override;
    // A page is JSON whatever the session asked before it.
    QString p_preparePageUrl(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page, qint64 index) override;

private:
    ZNTOpenLibrarySession(const QString& webAddress, const QString& coversAddress);

    QImage p_doImageSearch(const QString& url, qint64 timeout);
    // works: the answer is one book (the whole object); otherwise one book
    // per member that is an object.
    QList<ZNTOpenLibraryBookRef> p_doBookSearch(const QString& url, qint64 timeout, bool works);
    // One try at size, or for 0 the sizes 3, 2, 1 at 5 seconds each.
    QImage pp_pictureAtSizes(const std::function<QString(qint64 size)>& urlOfSize, qint64 size, qint64 timeout);

    const QString mWebAddress;
    const QString mCoversAddress;
    QString mLastRequestContentFormat;                 // "json", "bin", or "" before the first request
};

using ZNTOpenLibrarySessionRef = std::shared_ptr<ZNTOpenLibrarySession>;

} // namespace ZNTOpenLibraryLib
