// The conversions of the comic services: Comic Vine issues and Marvel comics.
#include "model/conversions/AppBookWSConversion.h"

#include "model/conversions/WSConversionSupport.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/marvel/ZNTMarvelComic.h"

using namespace ZNTEBookLib;

namespace {

// The day a comic service dated the issue (its cover or on-sale day, as
// written: the offset the service gave is not applied).
std::optional<PublicationDate> comicDay(const std::optional<QDateTime>& moment)
{
    // An undated comic passes the empty value on to setPubblicationDate, so both conversions can
    // hand over the result unchecked.
    if (!moment)
        return std::nullopt;
    // date() reads the calendar day in the moment's own offset: 2020-01-01 00:00 at +02:00 stays 1
    // January 2020, where a change to UTC first would give 31 December 2019.
    return PublicationDate::fromDate(moment->date());
}

} // namespace

ZNTEBookRef AppBookWSConversion::pp_ComicVineComicToEBook(const ZNTComicVineLib::ZNTComicVineIssue& issue)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(issue.name());
    book->setAuthors(issue.authorsNames());
    book->setPublisher(issue.publisherName());
    book->setPubblicationDate(comicDay(issue.published()));
    book->setIdentifiers(issue.identifiers());
    // The synopsis is gathered in a fixed order: summary, description, characters, story arcs.
    // Each part is added only when it has text, so an absent one leaves neither an empty line nor
    // a bare label.
    QStringList lines;
    if (!issue.summary().isEmpty())
        lines.append(issue.summary());
    if (!issue.description().isEmpty())
        lines.append(issue.description());
    // Joining an empty list gives an empty string, so one test after the join covers an issue
    // without characters; the names A and B give "Characters:A, B".
    if (const QString characters = issue.charactersNames().join(QLatin1String(", ")); !characters.isEmpty())
        lines.append(QLatin1String("Characters:") + characters);
    if (const QString arcs = issue.storyArcsNames().join(QLatin1String(", ")); !arcs.isEmpty())
        lines.append(QLatin1String("Story Arcs:") + arcs);
    book->setSynopsis(WSConversion::plainLines(lines));
    book->setLocation(issue.url());
    book->setOwnerCollection(issue.ownerCollectionName());
    book->setIndexInOwnerCollection(issue.indexInOwnerCollection());
    book->setMetadataSourceType(kComicVine);
    return book;
}

ZNTEBookRef AppBookWSConversion::pp_MarvelComicToEBook(const ZNTMarvelLib::ZNTMarvelComic& comic)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(comic.title());
    book->setAuthors(comic.authors());
    book->setPublisher(comic.publisher());
    // No on-sale day: no date (the moment of the search is no publication date).
    book->setPubblicationDate(comicDay(comic.published()));
    book->setIdentifiers(comic.identifiers());
    book->setLanguage(QStringLiteral("en"));
    // The description takes the first place in the list untested; the variant's text and the
    // characters follow only when there are some.
    QStringList lines{comic.description()};
    if (!comic.descriptionForVariant().isEmpty())
        lines.append(comic.descriptionForVariant());
    if (const QStringList characters = comic.characters(); !characters.isEmpty())
        lines.append(QLatin1String("Characters:") + characters.join(QLatin1String(", ")));
    book->setSynopsis(WSConversion::plainLines(lines));
    // first() needs a list with at least one entry, so the location is set only behind this test;
    // further addresses are not used.
    if (const auto urls = comic.urls(); !urls.isEmpty())
        book->setLocation(urls.first()->url());
    book->setType(comic.format());
    book->setNumberOfPages(comic.numberOfPages());
    book->setOwnerCollection(comic.ownerCollection());
    book->setIndexInOwnerCollection(comic.indexInOwnerCollection());
    book->setMetadataSourceType(kMarvel);
    return book;
}
