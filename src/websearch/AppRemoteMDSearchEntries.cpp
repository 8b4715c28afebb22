// The entry points that fill a request, and the identifier routing.
#include "websearch/AppRemoteMDSearch.h"

#include "database/generic/ZNTDBController.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppModelEnvironment.h"

#include <optional>

namespace {

// The kinds the services look identifiers up by, each chosen by the first
// keyword found in the lower-cased type text, in this order.
struct IdentifierKind {
    // Looked for anywhere in the type text, so "ISBN-13" and "isbn_10" both lead to "isbn".
    QLatin1String keyword;
    QLatin1String kind;
};
// Keywords are compared with lower-case text, so they must be in lower case here or they would
// never match. Every kind contains its own keyword, so a kind given as type text leads back to
// itself: "id_goodreads" is found by "goodreads".
constexpr IdentifierKind kIdentifierKinds[] = {
    {QLatin1String("isbn"), QLatin1String("isbn")},
    {QLatin1String("ean"), QLatin1String("ean")},
    {QLatin1String("lccn"), QLatin1String("lccn")},
    {QLatin1String("oclc"), QLatin1String("oclc")},
    {QLatin1String("google"), QLatin1String("google")},
    {QLatin1String("amazon"), QLatin1String("asin")},
    {QLatin1String("asin"), QLatin1String("asin")},
    {QLatin1String("itunes"), QLatin1String("itunes")},
    {QLatin1String("olid"), QLatin1String("olid")},
    {QLatin1String("goodreads"), QLatin1String("id_goodreads")},
    {QLatin1String("librarything"), QLatin1String("id_librarything")},
    {QLatin1String("doi"), QLatin1String("doi")},
    {QLatin1String("ieee"), QLatin1String("ieee_id")},
    {QLatin1String("comicvine"), QLatin1String("comicvine_id")},
    {QLatin1String("marvel"), QLatin1String("marvel_id")},
};

// The kinds the stores of a buyable-book search take.
const QStringList& buyableKinds()
{
    // These are kinds as the table gives them, not type texts: compare them with what
    // knownIdentifier returns, which makes "asin" of an "Amazon" type.
    static const QStringList kinds = {QStringLiteral("isbn"),   QStringLiteral("ean"),  QStringLiteral("lccn"),
                                      QStringLiteral("oclc"),   QStringLiteral("google"), QStringLiteral("asin"),
                                      QStringLiteral("itunes"), QStringLiteral("marvel_id")};
    return kinds;
}

// The identifier given as the services know it: its kind by the first keyword of its type
// text, an ISBN or EAN without hyphens; none for a kind no service knows or
// an ISBN too short to be one.
std::optional<Pair> knownIdentifier(const Pair& given)
{
    const QString type = given.left.toString().toLower();
    const IdentifierKind* found = nullptr;
    for (const IdentifierKind& k : kIdentifierKinds) {
        if (type.contains(k.keyword)) {
            found = &k;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    // Kinds other than ISBN and EAN keep their value as given, since a hyphen can be part of a
    // DOI.
    QVariant value = given.right;
    if (found->kind == QLatin1String("isbn") || found->kind == QLatin1String("ean")) {
        const QString text = given.right.toString().remove(QLatin1Char('-'));
        // The length is taken once the hyphens are gone: "0-306-40615-2" leaves ten characters and
        // passes, "0-306-40615" leaves nine and is dropped. Neither the digits nor an EAN's length
        // is looked at.
        if (found->kind == QLatin1String("isbn") && text.size() <= 9)
            return std::nullopt;
        value = text;
    }
    return Pair(QString(found->kind), value);
}

// The type code of a book: "jrnal" with citation data, else the code whose
// label the record's type is (the type itself when no label is).
QString typeCodeOf(const ZNTEBookLib::ZNTEBook& record, bool citationMakesJournal)
{
    // A buyable-book search passes false, so that citation data alone do not make the book a
    // "jrnal".
    if (citationMakesJournal && !record.citationData().isEmpty())
        return QStringLiteral("jrnal");
    return AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(record.type());
}

// An owner that is no library, or none at all, gives an empty folder.
FolderItem libraryFolderOf(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner)
{
    if (const auto library = std::dynamic_pointer_cast<AppBookOwnerLibrary>(owner))
        return library->rootFolder();
    return FolderItem();
}

} // namespace

// With searchType back at none, foundCount() gives 0 although the last results are still held. An
// entry point that resets and then finds nothing to search for leaves it so.
void AppRemoteMDSearch::p_reset()
{
    mRequest.identifiers.clear();
    mRequest.author.reset();
    mRequest.title.reset();
    mRequest.type.clear();
    mRequest.searchType = RemoteSearchType::none;
    mRequest.language.clear();
    mmLibraryFolder = FolderItem();
}

bool AppRemoteMDSearch::p_canHandleIdentifier(QList<Pair>& identifiers)
{
    // An empty list gives false even when the request already holds identifiers from an earlier
    // call.
    if (identifiers.isEmpty())
        return false;
    while (!identifiers.isEmpty()) {
        // Taking from the end reverses the order: an ISBN, a DOI and an OCLC number given in that
        // order stand in the request as OCLC, DOI, ISBN.
        const std::optional<Pair> identifier = knownIdentifier(identifiers.takeLast());
        if (!identifier)
            continue;
        // This replaces a type set before, "comic" included.
        if (identifier->left.toString() == QLatin1String("doi"))
            mRequest.type = QStringLiteral("jrnal");
        // The comparison is made on the converted identifier, so an ISBN given once with and once
        // without hyphens is kept once.
        if (pp_indexOfIdentifier(*identifier) < 0)
            mRequest.identifiers.append(*identifier);
    }
    return !mRequest.identifiers.isEmpty();
}

qsizetype AppRemoteMDSearch::pp_indexOfIdentifier(const Pair& identifier) const
{
    return mRequest.indexOfIdentifier(identifier.left.toString(), identifier.right.toString());
}

// Expects a request just reset, as it leaves the author untouched when there is none to set. The
// type must be set before the author, because isComic() reads it, and the identifiers come last,
// because a DOI among them may change the type.
void AppRemoteMDSearch::pp_setBookRequest(const AppBook& book, bool useIdentifiers, bool comicWithoutAuthor)
{
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    mRequest.type = typeCodeOf(*record, true);
    mRequest.language = record->language();
    mRequest.title = RemoteSearchText{record->title(), true};
    if (!(comicWithoutAuthor && mRequest.isComic())) {
        // One author is sought as that exact name; several, joined, loosely.
        const QStringList authors = record->authors();
        // The authors "A" and "B" become the one loose text "A,B"; a book without authors leaves
        // the field unset.
        if (authors.size() == 1)
            mRequest.author = RemoteSearchText{authors.first(), true};
        else if (authors.size() > 1)
            mRequest.author = RemoteSearchText{authors.join(QLatin1Char(',')), false};
    }
    if (useIdentifiers) {
        // The routing empties the list it is given, so it works on a local copy and the book keeps
        // its identifiers.
        QList<Pair> identifiers = record->identifiers();
        p_canHandleIdentifier(identifiers);     // no usable identifier: by title and author
    }
}

void AppRemoteMDSearch::searchBookMetadata(const AppBookRef& book, bool useIdentifiers)
{
    // A call turned away here leaves the previous request and results as they were.
    if (isRunning() || !book || !book->isValid())
        return;
    // isRunning() is already false while a stopped run winds up, and that run may still write to
    // the request in its joins. Resetting before it has ended would be a data race.
    pp_settle();
    p_reset();
    pp_setBookRequest(*book, useIdentifiers, true); // comics by title and identifiers only
    pp_start(RemoteSearchType::bookMetadata);
}

void AppRemoteMDSearch::searchBookCover(const AppBookRef& book, bool useIdentifiers)
{
    if (isRunning() || !book || !book->isValid())
        return;
    pp_settle();
    p_reset();
    // Unlike the metadata search, a cover search keeps the author of a comic.
    pp_setBookRequest(*book, useIdentifiers, false);
    pp_start(RemoteSearchType::bookCover);
}

void AppRemoteMDSearch::searchMetadataByIdentifier(QList<Pair> identifiers)
{
    if (isRunning())
        return;
    pp_settle();
    p_reset();
    // The request holds no title or author here, so without a usable identifier there would be
    // nothing to ask for.
    if (!p_canHandleIdentifier(identifiers))
        return;
    pp_start(RemoteSearchType::bookMetadata);
}

void AppRemoteMDSearch::searchCollectionMetadata(const AppBookCollectionRef& collection, bool comics)
{
    pp_searchCollection(collection, comics, RemoteSearchType::collectionMetadata);
}

void AppRemoteMDSearch::searchCollectionImage(const AppBookCollectionRef& collection, bool comics)
{
    pp_searchCollection(collection, comics, RemoteSearchType::collectionImage);
}

void AppRemoteMDSearch::pp_searchCollection(const AppBookCollectionRef& collection, bool comics, RemoteSearchType type)
{
    if (isRunning() || !collection || !collection->isValid())
        return;
    pp_settle();
    p_reset();
    // The code isComic() tests for; otherwise the type stays empty.
    if (comics)
        mRequest.type = QStringLiteral("comic");
    // Set for pictures alone; for a metadata search the folder stays empty, as the reset left it.
    if (type == RemoteSearchType::collectionImage)
        mmLibraryFolder = libraryFolderOf(collection->collection()->owner());
    mRequest.title = RemoteSearchText{collection->collection()->title(), true};
    pp_start(type);
}

void AppRemoteMDSearch::searchAuthorMetadata(const AppBookContributorRef& contributor)
{
    pp_searchAuthor(contributor, RemoteSearchType::authorMetadata);
}

void AppRemoteMDSearch::searchAuthorImage(const AppBookContributorRef& contributor)
{
    pp_searchAuthor(contributor, RemoteSearchType::authorImage);
}

void AppRemoteMDSearch::pp_searchAuthor(const AppBookContributorRef& contributor, RemoteSearchType type)
{
    if (isRunning() || !contributor
        || contributor->role.compare(AppBookContributor::kRoleAuthor, Qt::CaseInsensitive) != 0)
        return;
    pp_settle();
    p_reset();
    // Read after the reset: a contributor without a record starts no run but leaves the request
    // cleared.
    const DBContributorRef record = contributor->contributor();
    if (!record)
        return;
    if (type == RemoteSearchType::authorImage)
        mmLibraryFolder = libraryFolderOf(record->owner());
    // The name goes into the title field, as a collection's does, and author stays unset; the
    // search type tells the two apart.
    mRequest.title = RemoteSearchText{record->name(), true};
    pp_start(type);
}

bool AppRemoteMDSearch::canSearchForOffers(const AppBookRef& book)
{
    if (!book || !book->isValid() || AppBook::isBookAcademicWork(book))
        return false;
    for (const Pair& given : book->book()->identifiers()) {
        // The same conversion as the search itself uses, so a type text or a short ISBN is judged
        // alike in both. A book with only a DOI gives false.
        const std::optional<Pair> identifier = knownIdentifier(given);
        if (identifier && buyableKinds().contains(identifier->left.toString(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void AppRemoteMDSearch::searchBuyableBookMetadata(const AppBookRef& book)
{
    if (isRunning() || !canSearchForOffers(book))
        return;
    pp_settle();
    p_reset();
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    mRequest.type = typeCodeOf(*record, false);
    QList<Pair> identifiers = record->identifiers();
    p_canHandleIdentifier(identifiers);
    // Goes from the end because removeAt() moves the later entries down; counting upwards would
    // skip the one after each removal.
    for (qsizetype i = mRequest.identifiers.size() - 1; i >= 0; --i) {
        if (!buyableKinds().contains(mRequest.identifiers.at(i).left.toString(), Qt::CaseInsensitive))
            mRequest.identifiers.removeAt(i);
    }
    if (!mRequest.identifiers.isEmpty())
        pp_start(RemoteSearchType::buyableBook);
}
