#pragma once
// AppBookWSConversion: a record found by a web service becomes an e-book
// metadata record (ZNTEBook) that the search results, the book form and the
// import list can show and merge. The book model may not include the web
// services, so the conversions live here, one row up, as statics.
//
// ebookForWSObject picks the conversion by the record's class, tested in
// this order (a derived class takes its base's branch: the MediaWiki
// records are Amazon items):
//    1 Google Books volume      GOOGLE_BOOKS       7 IEEE Xplore article  IEEEXPLORE_META
//    2 iTunes store item        ITUNES_BOOKS       8 Amazon item          AMAZON_BOOKS
//    3 WorldCat record          WORLDCAT_META      9 GoodReads book       GOODREADS
//    4 OpenLibrary edition      OPENLIBRARY       10 LibraryThing work    LIBRARYTHING
//    5 DOI negotiation item     DOI_NEGOTIATOR    11 Comic Vine issue     COMICVINE
//    6 Springer record          SPRINGER_META     12 Marvel comic         MARVEL
// and gives none for none or any other record. The key on the right goes to
// the book's metadataSourceType (frozen: stored with books and shown as the
// book's source icon).
//
// What every conversion keeps:
//  1. A new record with no file behind it; nothing is stored or downloaded.
//  2. Values go through the record's setters, so their rules hold: an empty
//     title is not stored, identifiers become "scheme|value" texts (a pair
//     bookUIDToString rejects is dropped).
//  3. Dates keep the precision the service gives; a record without a date
//     leaves the book's date unset, never today.
//  4. Remote texts stay text: descriptions lose their tags where the
//     service sends HTML (htmlTextToPlainText), nothing else is interpreted.
//  5. The scholarly services move every ISSN out of the identifiers into
//     the citation data ("issn", the last first, joined by "^").
//
// Pure functions of their argument: any thread, several at once. Nothing
// here fails; an absent value leaves its property as a new record has it.

#include "ebook/record/ZNTEBook.h"
#include "webservices/core/ZNTWSObject.h"

namespace ZNTGoogleBooksLib { class ZNTGoogleBook; }
namespace ZNTiTunesLib { class ZNTiTunesItem; }
namespace ZNTWorldcatLib { class ZNTWorldcatItem; }
namespace ZNTOpenLibraryLib { class ZNTOpenLibraryBook; }
namespace ZNTDOINegotiationLib { class ZNTDOINegotiationItem; }
namespace ZNTSpringerLib { class ZNTSpringerItem; }
namespace ZNTIEEEXPloreLib { class ZNTIEEEXPloreQueryResultItem; }
namespace ZNTAWSLib { class ZNTAWSItem; }
namespace ZNTGoodReadsLib { class ZNTGoodReadsBook; }
namespace ZNTLibraryThingsLib { class ZNTLibraryThingWork; }
namespace ZNTComicVineLib { class ZNTComicVineIssue; }
namespace ZNTMarvelLib { class ZNTMarvelComic; }

class AppBookWSConversion {
public:
    // Source keys (frozen, see above).
    static constexpr QLatin1String kGoogleBooks{"GOOGLE_BOOKS"};
    static constexpr QLatin1String kITunes{"ITUNES_BOOKS"};
    static constexpr QLatin1String kWorldcat{"WORLDCAT_META"};
    static constexpr QLatin1String kOpenLibrary{"OPENLIBRARY"};
    static constexpr QLatin1String kDOI{"DOI_NEGOTIATOR"};
    static constexpr QLatin1String kSpringer{"SPRINGER_META"};
    static constexpr QLatin1String kIEEEXplore{"IEEEXPLORE_META"};
    static constexpr QLatin1String kAmazon{"AMAZON_BOOKS"};
    static constexpr QLatin1String kGoodReads{"GOODREADS"};
    static constexpr QLatin1String kLibraryThing{"LIBRARYTHING"};
    static constexpr QLatin1String kComicVine{"COMICVINE"};
    static constexpr QLatin1String kMarvel{"MARVEL"};

    // A new book from the record; none for none or a record no conversion fits.
    static ZNTEBookLib::ZNTEBookRef ebookForWSObject(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record);

private:
    // Catalogues (AppBookWSConversion.cpp).
    static ZNTEBookLib::ZNTEBookRef pp_googleBookToEBook(const ZNTGoogleBooksLib::ZNTGoogleBook& volume);
    static ZNTEBookLib::ZNTEBookRef p_iTunesItemToEBook(const ZNTiTunesLib::ZNTiTunesItem& item);
    static ZNTEBookLib::ZNTEBookRef p_WorldcatItemToEBook(const ZNTWorldcatLib::ZNTWorldcatItem& item);
    static ZNTEBookLib::ZNTEBookRef p_OpenLibBookToEBook(const ZNTOpenLibraryLib::ZNTOpenLibraryBook& edition);
    static ZNTEBookLib::ZNTEBookRef pp_amazonBookToEBook(const ZNTAWSLib::ZNTAWSItem& item);
    // Reading communities (AppBookWSConversionCommunities.cpp).
    static ZNTEBookLib::ZNTEBookRef pp_GoodReadsBookToEBook(const ZNTGoodReadsLib::ZNTGoodReadsBook& book);
    static ZNTEBookLib::ZNTEBookRef pp_LibraryThingBookToEBook(const ZNTLibraryThingsLib::ZNTLibraryThingWork& work);
    // Scholarly services (AppBookWSConversionScholarly.cpp).
    static ZNTEBookLib::ZNTEBookRef pp_DOINegotiatedItemToEBook(const ZNTDOINegotiationLib::ZNTDOINegotiationItem& item);
    static ZNTEBookLib::ZNTEBookRef p_SpringerItemToEBook(const ZNTSpringerLib::ZNTSpringerItem& item);
    static ZNTEBookLib::ZNTEBookRef pp_IEEEXploreItemToEBook(const ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultItem& item);
    // Comics (AppBookWSConversionComics.cpp).
    static ZNTEBookLib::ZNTEBookRef pp_ComicVineComicToEBook(const ZNTComicVineLib::ZNTComicVineIssue& issue);
    static ZNTEBookLib::ZNTEBookRef pp_MarvelComicToEBook(const ZNTMarvelLib::ZNTMarvelComic& comic);
};
