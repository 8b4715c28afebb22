#pragma once
// AppLocalization: the application-wide codes of import sources, export
// destinations, cover kinds, cloud and metadata sessions and search targets,
// and four small mappings: the Spotlight query of an import location and the
// book-type code of a scholarly service's item type.
// The values of the enumerations are frozen: they are passed between windows,
// threads and the book model, and some are stored. Pure functions, any thread.

#include "base/CloudService.h"
#include "base/ExportKind.h"
#include "base/IdentifierKind.h"
#include "base/ImportSource.h"

#include <QString>
#include <QtGlobal>

namespace ZNTIEEEXPloreLib {
// The content kind of an IEEE Xplore record, which the IEEE Xplore client
// derives from the record's content type; defined here because the item-type
// mapping below needs it and this layer lies under the client's.
enum class ieeeContentsTypes : qint64 { Other = 0, Journals = 1, Conferences = 2, Books = 3, Courses = 4,
                                        Standards = 5, EarlyAccess = 6 };
} // namespace ZNTIEEEXPloreLib

namespace AppLocalization {

// Where an import comes from: the sources of base/ImportSource.h, under
// the name the windows have used for them.
using wellKnownImportLocations = ::ImportSource;

// Where a selection of books is copied: the kinds of base/ExportKind.h,
// under the name the windows have used for them.
using wellKnownExportLocations = ::ExportKind;

// The kind of generic cover; any other value counts as EBook.
enum class coverType : qint64 { EBook = 0, ComicBook = 1, Pdf = 2 };

// The cloud storage services: base/CloudService.h's, under the name the
// windows have used for them.
using cloudSessionTypes = ::CloudService;

// The metadata services the session factory makes; 4 and any other value make none.
enum class cloudMDSearchSessionTypes : qint64 {
    GoogleBooks = 1,
    WorldCat = 2,
    ITunesStore = 3,
    OpenLibrary = 5,
    LibraryThing = 6,
    DOIContentNegotiation = 7,
    Springer = 8,
    AmazonProductAdvertising = 9,
    GoodReads = 10,
    ComicVine = 11,
    Marvel = 12,
    IEEEXplore = 13,
};

// The identifier kind of a search by identifiers (base/IdentifierKind.h's,
// under the name the windows have used for them); others are not applicable.
using cloudMDSearchSessionIDTypes = ::IdentifierKind;

// What a web metadata search is made for.
enum class cloudMDSearchTargetTypes : qint64 {
    BookCover = 1,
    BookMetadata = 2,
    CollectionImage = 3,
    ContributorImage = 4,
    CollectionMetadata = 5,
    ContributorMetadata = 6,
    BuyableBook = 7,       // editions of a book on sale
};

// The Spotlight queries of the three Spotlight import locations; the empty
// text for any other location.
QString createSpotlightQuery(wellKnownImportLocations location);
QString createSpotlightQuery(qint64 location);
QString spotlightQueryForEBooks();
QString spotlightQueryForPDF();
QString spotlightQueryForComics();

// Book-type codes for a service's item type; types are compared without
// regard to letter case, and a type the table does not list comes back
// unchanged.
QString doiItemTypeToAppLabelType(const QString& itemType);
QString springerItemTypeToAppLabelType(const QString& itemType);
// Never the input: unknown kinds and early access give "docm".
QString ieeeItemTypeToAppLabelType(ZNTIEEEXPloreLib::ieeeContentsTypes kind);
QString ieeeItemTypeToAppLabelType(qint64 kind);

} // namespace AppLocalization
