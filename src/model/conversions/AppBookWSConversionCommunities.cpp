// The conversions of the reading communities: GoodReads books and
// LibraryThing works.
#include "model/conversions/AppBookWSConversion.h"

#include "model/conversions/WSConversionSupport.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"

using namespace ZNTEBookLib;
using ZNTWebServicesCoreLib::ZNTWSObject;

namespace {

// The first numbered series the book belongs to, with its place in it.
void setGoodReadsSeries(ZNTEBook& book, const ZNTGoodReadsLib::ZNTGoodReadsBook& record)
{
    // The walk follows the order the record gives, and the return leaves both loops at the first
    // match. Works with the series X (unnumbered) and then Y (numbered, position 3) give the book
    // Y and 3. Without a match neither property is touched.
    for (const auto& seriesWork : record.seriesWorks()) {
        for (const auto& series : seriesWork->seriesList()) {
            if (series && series->isNumbered()) {
                book.setOwnerCollection(series->title());
                // The place comes from the enclosing series work, so it must be the one whose list
                // held the matching series.
                book.setIndexInOwnerCollection(seriesWork->userPosition());
                return;
            }
        }
    }
}

} // namespace

ZNTEBookRef AppBookWSConversion::pp_GoodReadsBookToEBook(const ZNTGoodReadsLib::ZNTGoodReadsBook& record)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(record.title());
    book->setAuthors(record.authorNames());
    book->setPublisher(record.publisher());
    book->setPubblicationDate(record.publicationDate());
    // "Amazon ID" (asin) and "asin" (kindle_asin) both stay Amazon identifiers.
    book->setIdentifiers(record.identifiers());
    book->setLanguage(record.language());
    book->setSynopsis(WSConversion::plainText(record.synopsis()));
    // A rating counts only from the eleventh vote on: with 10 ratings the book's rating stays as a
    // new record has it, with 11 it is set.
    if (record.ratingsCount() > 10)
        book->setRating(record.rating());
    book->setLocation(record.linkURL());
    book->setType(record.format());
    book->setSource(record.editionInfo());
    book->setCategory(record.category().join(QLatin1Char(';')));
    book->setNumberOfPages(record.numberOfPages());
    setGoodReadsSeries(*book, record);
    book->setMetadataSourceType(kGoodReads);
    return book;
}

ZNTEBookRef AppBookWSConversion::pp_LibraryThingBookToEBook(const ZNTLibraryThingsLib::ZNTLibraryThingWork& work)
{
    // Passed to every lookup below that takes a language, so original title, dates, synopsis,
    // awards and series are all asked for in the same one.
    const QString english = ZNTLibraryThingsLib::ZNTLibraryThingQueryResultItem::kEnglish;
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(work.title());
    book->setAuthors(work.authorsNames());
    book->setSource(work.originalTitle(english).join(QLatin1Char(';')));
    book->setType(work.type());
    // The first original date that reads, at the precision it gives.
    for (const QString& date : work.pubblicationDate(english)) {
        // A text that does not parse is passed over and the next one tried; without the break a
        // later date would replace the first readable one.
        if (const auto read = PublicationDate::parse(date)) {
            book->setPubblicationDate(read);
            break;
        }
    }
    // The work's own id only: the editions' numbers belong to editions.
    book->setIdentifiers({Pair(QStringLiteral("LibraryThing ID"), work.uid())});
    book->setLanguage(work.originalLanguage(english).join(QLatin1String(", ")));
    if (work.rating() > 0)
        book->setRating(work.rating());
    book->setLocation(work.url());
    QStringList synopsis = work.synopsis(english);
    synopsis.append(work.awards(english));
    book->setSynopsis(WSConversion::plainLines(synopsis));
    const QStringList series = work.publisherSeries(english);
    if (!series.isEmpty())
        book->setOwnerCollection(series.first());
    const QStringList indexes = work.indexesInPublisherSeries(english);
    // The index arrives as text, of which only the leading whole number is kept: "7.5" is stored
    // as 7, and a text without a number in front as 0.
    if (!indexes.isEmpty())
        book->setIndexInOwnerCollection(WSConversion::leadingNumber(indexes.first()));
    book->setMetadataSourceType(kLibraryThing);
    return book;
}
