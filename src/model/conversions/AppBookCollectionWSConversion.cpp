/*
 * Builds an unsaved collection from a series-like record of a web service. collectionForWSObject
 * finds the record's class by trying casts one after the other; the two comic services have a
 * function of their own, the others are filled in place. Each branch sets the source key and the
 * title first, then the description. The comic functions also gather note lines in a local list
 * and hand it over once, at the end.
 */
#include "model/conversions/AppBookCollectionWSConversion.h"

#include "core/ZNTDataReference.h"
#include "model/book/AppBook.h"
#include "model/conversions/AppBookWSConversion.h"
#include "model/conversions/WSConversionSupport.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"
#include "webservices/marvel/ZNTMarvelSeries.h"

namespace {

using Notes = AppBookCollection::AnnotationList;

// Label and value share one text, as in "StartYear:1998", and each line becomes an annotation of
// its own.
void addCollectionNote(Notes& notes, const QString& line)
{
    notes.append(std::make_shared<DBAnnotations>(line, QString(DBAnnotations::kRoleNote)));
}

// The description parts, the empty ones left out, without their tags; set
// also when empty, so that the collection has its description row.
void setCollectionDescription(AppBookCollection& collection, const QStringList& parts)
{
    // With {"", "A volume"} only "A volume" reaches plainLines, so no blank line stands before it;
    // with nothing but empty parts the list passed on is empty.
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    collection.setDescription(WSConversion::plainLines(kept));
}

// The comic services' sort title: a first word the sort skips moves to the
// end, in the system's language.
void setComicSortTitle(AppBookCollection& collection)
{
    // The title is read back from the record, so setTitle must have run before; called earlier,
    // this would derive the sort title from the title the new record started with.
    const DBCollectionRef record = collection.collection();
    record->setSort(AppBook::adjustTitleForSort(record->title(), QString()));
}

void collectionFromComicVine(AppBookCollection& collection, const ZNTComicVineLib::ZNTComicVineCollection& volume)
{
    collection.metadataSourceType = AppBookWSConversion::kComicVine;
    collection.collection()->setTitle(volume.name());
    setComicSortTitle(collection);
    collection.setLocation(std::make_shared<DBLocation>(volume.url().toUtf8(), ZNTCoreLib::ZNTDataReference::kUrlType));
    setCollectionDescription(collection, {volume.summary(), volume.description()});
    Notes notes;
    // A year or a count of 0 or less is taken as not given and leaves no line, rather than a note
    // such as "StartYear:0".
    if (volume.startYear() > 0)
        addCollectionNote(notes, QLatin1String("StartYear:") + QString::number(volume.startYear()));
    if (volume.numberOfIssues() > 0)
        addCollectionNote(notes, QLatin1String("Total Number Of Issues:") + QString::number(volume.numberOfIssues()));
    collection.setNotes(notes);
}

void collectionFromMarvel(AppBookCollection& collection, const ZNTMarvelLib::ZNTMarvelSeries& series)
{
    collection.metadataSourceType = AppBookWSConversion::kMarvel;
    collection.collection()->setTitle(series.title());
    setComicSortTitle(collection);
    // The audience line, then the description, which stands even when empty.
    QStringList parts;
    if (!series.audience().isEmpty())
        parts.append(series.audience());
    // setCollectionDescription would drop an empty description. Here the audience "Ages 9+" with
    // no description passes two parts to plainLines, where that function would pass one.
    parts.append(series.description());
    collection.setDescription(WSConversion::plainLines(parts));
    Notes notes;
    if (series.startYear() > 0)
        addCollectionNote(notes, QLatin1String("StartYear:") + QString::number(series.startYear()));
    if (series.endYear() > 0)
        addCollectionNote(notes, QLatin1String("EndYear:") + QString::number(series.endYear()));
    if (!series.previousSeries().isEmpty())
        addCollectionNote(notes, QLatin1String("Previous Series:") + series.previousSeries());
    if (!series.nextSeries().isEmpty())
        addCollectionNote(notes, QLatin1String("Next Series:") + series.nextSeries());
    collection.setNotes(notes);
    // Only the first link is kept, and a series without links sets no location. Holding the list
    // in urls keeps it alive while first() is read.
    if (const auto urls = series.urls(); !urls.isEmpty())
        collection.setLocation(std::make_shared<DBLocation>(urls.first()));
}

} // namespace

AppBookCollectionRef AppBookCollectionWSConversion::collectionForWSObject(
    const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    auto collection = std::make_shared<AppBookCollection>(QString());
    // A null record fails every cast, so it needs no test of its own and ends in the last branch.
    // A branch for a class derived from one tested here must come before that one, or it is never
    // reached.
    if (const auto series = std::dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsSeries>(record)) {
        collection->metadataSourceType = AppBookWSConversion::kGoodReads;
        collection->collection()->setTitle(series->title());
        setCollectionDescription(*collection, {series->description()});
    } else if (const auto work = std::dynamic_pointer_cast<ZNTLibraryThingsLib::ZNTLibraryThingWork>(record)) {
        collection->metadataSourceType = AppBookWSConversion::kLibraryThing;
        collection->collection()->setTitle(work->title());
        // synopsis() answers a list of lines, which are treated like the parts of the other
        // services: empty ones are left out.
        setCollectionDescription(*collection, work->synopsis(ZNTLibraryThingsLib::ZNTLibraryThingQueryResultItem::kEnglish));
    } else if (const auto volume = std::dynamic_pointer_cast<ZNTComicVineLib::ZNTComicVineCollection>(record)) {
        collectionFromComicVine(*collection, *volume);
    } else if (const auto marvel = std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelSeries>(record)) {
        collectionFromMarvel(*collection, *marvel);
    } else if (const auto book = std::dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsBook>(record)) {
        // A single book can stand for a collection too: its own title becomes the collection's
        // title, and its synopsis the description.
        collection->metadataSourceType = AppBookWSConversion::kGoodReads;
        collection->collection()->setTitle(book->title());
        setCollectionDescription(*collection, {book->synopsis()});
    } else {
        // The collection made at the top is released here, so an unknown record leaves nothing
        // behind.
        return nullptr;
    }
    return collection;
}
