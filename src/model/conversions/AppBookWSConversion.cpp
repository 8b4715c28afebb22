// The dispatcher, and the conversions of the catalogues and the stores:
// Google Books, iTunes, WorldCat, OpenLibrary and Amazon.
#include "model/conversions/AppBookWSConversion.h"

#include "ebook/record/BookIdentifier.h"
#include "model/conversions/WSConversionSupport.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/doi/ZNTDOINegotiationItem.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResultItem.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/springer/ZNTSpringerItem.h"
#include "webservices/worldcat/ZNTWorldcatItem.h"

#include <QRegularExpression>
#include <limits>

using namespace ZNTEBookLib;
using ZNTWebServicesCoreLib::ZNTWSObject;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// The conversion of T when record is one (or derives from one).
template <class T>
bool convertsAs(const ZNTWSObjectRef& record, ZNTEBookRef (*conversion)(const T&), ZNTEBookRef& book)
{
    const auto typed = std::dynamic_pointer_cast<T>(record);
    if (!typed)
        return false;
    book = conversion(*typed);
    return true;
}

// A catalogue's extent in its own words ("xii, 345 p. ; 24 cm"): the number
// before "p." or "pages" in any of the texts; else, text by text, the first
// word that begins with a number above 0, cut to a whole number (which may
// be a count of volumes or a size); 0 when nothing gives one.
qint64 worldcatPageCount(const QStringList& formats)
{
    static const QRegularExpression pages(QStringLiteral("(\\d+)\\s*(?:p\\.|pages?\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& format : formats) {
        const QRegularExpressionMatch match = pages.match(format);
        if (match.hasMatch() && match.captured(1).toLongLong() > 0)
            return match.captured(1).toLongLong();
    }
    for (const QString& format : formats) {
        for (const QString& word : format.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const double value = ZNTWSObject::doubleOf(word);
            if (value <= 0)
                continue;
            const qint64 count = value >= double(std::numeric_limits<qint64>::max())
                                     ? std::numeric_limits<qint64>::max()
                                     : qint64(value);
            if (count > 0)
                return count;
            break; // a first positive word below 1 gives nothing: the next text is tried
        }
    }
    return 0;
}

// An identifier text of a catalogue record that is an ISBN-10 or an ISBN-13.
bool isIsbnText(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(?:\\d{9}[\\dX]|\\d{13})$"));
    return shape.match(normalisedIsbn(text)).hasMatch();
}

} // namespace

ZNTEBookRef AppBookWSConversion::ebookForWSObject(const ZNTWSObjectRef& record)
{
    ZNTEBookRef book;
    if (!record)
        return book;
    convertsAs<ZNTGoogleBooksLib::ZNTGoogleBook>(record, &pp_googleBookToEBook, book)
        || convertsAs<ZNTiTunesLib::ZNTiTunesItem>(record, &p_iTunesItemToEBook, book)
        || convertsAs<ZNTWorldcatLib::ZNTWorldcatItem>(record, &p_WorldcatItemToEBook, book)
        || convertsAs<ZNTOpenLibraryLib::ZNTOpenLibraryBook>(record, &p_OpenLibBookToEBook, book)
        || convertsAs<ZNTDOINegotiationLib::ZNTDOINegotiationItem>(record, &pp_DOINegotiatedItemToEBook, book)
        || convertsAs<ZNTSpringerLib::ZNTSpringerItem>(record, &p_SpringerItemToEBook, book)
        || convertsAs<ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultItem>(record, &pp_IEEEXploreItemToEBook, book)
        || convertsAs<ZNTAWSLib::ZNTAWSItem>(record, &pp_amazonBookToEBook, book)
        || convertsAs<ZNTGoodReadsLib::ZNTGoodReadsBook>(record, &pp_GoodReadsBookToEBook, book)
        || convertsAs<ZNTLibraryThingsLib::ZNTLibraryThingWork>(record, &pp_LibraryThingBookToEBook, book)
        || convertsAs<ZNTComicVineLib::ZNTComicVineIssue>(record, &pp_ComicVineComicToEBook, book)
        || convertsAs<ZNTMarvelLib::ZNTMarvelComic>(record, &pp_MarvelComicToEBook, book);
    return book;
}

ZNTEBookRef AppBookWSConversion::pp_googleBookToEBook(const ZNTGoogleBooksLib::ZNTGoogleBook& volume)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(volume.title());
    book->setAuthors(volume.authors());
    book->setPublisher(volume.publisher());
    book->setPubblicationDate(ZNTWSObject::dateStringToDate(volume.publishedDate()));
    QList<Pair> identifiers = volume.identifiers();
    identifiers.append(Pair(QStringLiteral("Google ID"), volume.id()));
    book->setIdentifiers(identifiers);
    book->setLanguage(volume.language());
    book->setSynopsis(WSConversion::plainText(volume.synopsis()));
    book->setLocation(volume.linkToInfo());
    // The editions the store offers; the search view shows them, the book
    // form never takes them as the book's type.
    QStringList editions;
    if (volume.isEPUBAvailable())
        editions.append(QStringLiteral("EPUB"));
    if (volume.isPDFAvailable())
        editions.append(QStringLiteral("PDF"));
    book->setType(editions.join(QLatin1String(", ")));
    book->setCategory(volume.category());
    // A handful of ratings says little: the average counts from 11 on.
    if (volume.ratingCount() > 10)
        book->setRating(volume.rating());
    book->setNumberOfPages(volume.numberOfPages());
    book->setMetadataSourceType(kGoogleBooks);
    return book;
}

ZNTEBookRef AppBookWSConversion::p_iTunesItemToEBook(const ZNTiTunesLib::ZNTiTunesItem& item)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(item.title());
    QStringList authors;
    for (const QString& name : item.artistName().split(QLatin1Char(','))) {
        if (!name.trimmed().isEmpty())
            authors.append(name.trimmed());
    }
    book->setAuthors(authors);
    book->setPubblicationDate(ZNTWSObject::dateStringToDate(item.releaseDate()));
    book->setIdentifiers({Pair(QStringLiteral("iTunes ID"), item.uid())});
    book->setSynopsis(WSConversion::plainText(item.synopsis()));
    // No language: the store's country ("USA") names no language. No page
    // count: "trackTimeMillis" is a playing time, not pages.
    book->setLocation(item.viewUrl());
    book->setCategory(item.genres().join(QLatin1String(", ")));
    book->setOwnerCollection(item.collectionName());
    book->setMetadataSourceType(kITunes);
    return book;
}

ZNTEBookRef AppBookWSConversion::p_WorldcatItemToEBook(const ZNTWorldcatLib::ZNTWorldcatItem& item)
{
    // Every record the catalogue client reads carries its set; one without
    // reads as an empty set.
    auto elements = item.dcElements();
    if (!elements)
        elements = std::make_shared<ZNTDublinCoreLib::ZNTDublinCoreSet>();
    const QLatin1Char blank(' ');

    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(elements->title().join(blank));
    book->setAuthors(elements->creator());
    book->setLanguage(elements->language().join(blank));
    book->setPublisher(elements->publisher().join(blank));
    const QStringList dates = elements->date();
    if (!dates.isEmpty())
        book->setPubblicationDate(ZNTWSObject::dateStringToDate(dates.first()));
    // The OCLC number, then the identifier texts that are ISBNs: the
    // catalogue lists ISSNs and other numbers there too.
    QList<Pair> identifiers;
    if (!item.oclcUID().isEmpty())
        identifiers.append(Pair(QStringLiteral("OCLC"), item.oclcUID()));
    for (const QString& text : elements->identifier()) {
        if (isIsbnText(text))
            identifiers.append(Pair(QStringLiteral("ISBN"), text));
    }
    book->setIdentifiers(identifiers);
    book->setSynopsis(elements->description().join(blank));
    book->setCategory(elements->subject().join(blank));
    book->setType(elements->type().join(blank));
    book->setOwnerCollection(elements->relation().join(blank));
    if (const qint64 pages = worldcatPageCount(elements->format()); pages > 0)
        book->setNumberOfPages(pages);
    book->setMetadataSourceType(kWorldcat);
    return book;
}

ZNTEBookRef AppBookWSConversion::p_OpenLibBookToEBook(const ZNTOpenLibraryLib::ZNTOpenLibraryBook& edition)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(edition.title());
    book->setAuthors(edition.authors());
    book->setPublisher(edition.publishers().join(QLatin1Char(';')));
    book->setCategory(edition.genres().join(QLatin1Char(';')));
    book->setIdentifiers(edition.identifiers());
    book->setSynopsis(WSConversion::plainLines(edition.description()));
    book->setLocation(edition.bookUrl());
    book->setNumberOfPages(edition.numberOfPages());
    book->setMetadataSourceType(kOpenLibrary);
    return book;
}

ZNTEBookRef AppBookWSConversion::pp_amazonBookToEBook(const ZNTAWSLib::ZNTAWSItem& item)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(item.title());
    book->setAuthors(item.authors());
    book->setPublisher(item.publisher());
    book->setPubblicationDate(item.publicationDate());
    book->setIdentifiers(item.identifiers());
    book->setLanguage(item.languages().join(QLatin1String(", ")));
    book->setSynopsis(WSConversion::plainText(item.summary()));
    book->setAudience(item.audience());
    book->setLocation(item.detailPage());
    book->setType(item.type());
    book->setCategory(item.category());
    book->setNumberOfPages(item.numberOfPages());
    book->setMetadataSourceType(kAmazon);
    return book;
}
