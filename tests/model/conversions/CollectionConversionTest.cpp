// Series records of the services to collections of the library.
#include "ConversionTestSupport.h"

#include "core/SystemBridges.h"
#include "support/TestSupport.h"
#include "model/conversions/AppBookCollectionWSConversion.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"
#include "webservices/marvel/ZNTMarvelSeries.h"

#include <QTemporaryDir>

namespace {

AppBookCollectionRef collectionOf(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    const AppBookCollectionRef collection = AppBookCollectionWSConversion::collectionForWSObject(record);
    // EXPECT marks the test as failed but lets it run on, so the next line supplies an empty
    // collection in place of null. Callers can then use the result without a check of their own. A
    // test that expects null has to call the conversion directly.
    EXPECT_TRUE(collection) << "the record gives no collection";
    return collection ? collection : std::make_shared<AppBookCollection>(QString());
}

QStringList noteLines(const AppBookCollection& collection)
{
    QStringList lines;
    // The description is an annotation too, but notes() leaves it out: the GoodReads series below
    // has a description and still no notes. The order of the notes is kept, as the tests compare
    // whole lists.
    for (const DBAnnotationsRef& note : collection.notes())
        lines.append(note->content());
    return lines;
}

QString sortOf(const AppBookCollection& collection)
{
    // A sort title that was never stored gives an invalid QVariant, shown as "none", so it can be
    // told from one stored as an empty text.
    const QVariant sort = collection.collection()->valueForKey(QStringLiteral("sort"));
    return sort.isValid() ? sort.toString() : QStringLiteral("none");
}


// The static lists with "The" as the one word the system's language skips
// at the start of a title, whatever that language is, installed for the
// life of the scope.
class SkipTheInSystemLanguage {
public:
    // The order matters: the list is written, the variable names its folder, and only then is the
    // Environment built, which reads its lists as it is constructed. The temporary folder and the
    // variable's guard are locals that end with this constructor, so lists read any later would
    // not find the file.
    SkipTheInSystemLanguage()
    {
        QTemporaryDir resources;
        // The entry is filed under the language the system reports, so the test does not depend on
        // the machine's settings. The language is escaped because it is placed in XML text.
        writeFile(resources.filePath(QStringLiteral("lists.plist")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>skippedItemsForSort</key><array><dict>"
                  "<key>language</key><string>" + ZNTCoreLib::OSSystemLanguage().toHtmlEscaped().toUtf8()
                  + "</string><key>list</key><string>The</string></dict></array></dict></plist>");
        ScopedEnv folder("FOLVANE_RESOURCES", resources.path().toUtf8());
        // install() hands back the environment it replaces, which is kept so that the destructor
        // can put it back. Objects of this class must therefore end in the reverse order of their
        // making, as nested scopes do.
        mPrevious = AppModelEnvironment::install(std::make_shared<Environment>());
    }
    ~SkipTheInSystemLanguage() { AppModelEnvironment::install(mPrevious); }

private:
    class Environment : public AppModelEnvironment {
    public:
        const AppLists& lists() const override { return mLists; }

    private:
        // A member held by value is built together with its Environment, which ties the reading of
        // the lists to the make_shared call above.
        const AppLists mLists; // read while the resource folder is named
    };
    std::shared_ptr<const AppModelEnvironment> mPrevious;
};

// Only the id is fixed; the name is left to the caller so that a volume without one can be made.
std::shared_ptr<ZNTComicVineLib::ZNTComicVineCollection> comicVineVolume(const QByteArray& elements)
{
    return ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineCollection>(
        rootOf("<volume><id>2127</id>" + elements + "</volume>"));
}

// Unlike marvelBook, this adds no comma: the members must begin with one, as in ,"startYear":1990,
// or be empty.
std::shared_ptr<ZNTMarvelLib::ZNTMarvelSeries> marvelSeries(const QByteArray& members)
{
    return jsonRecord<ZNTMarvelLib::ZNTMarvelSeries>(R"({"id":600,"title":"Tide Table")" + members + "}");
}

} // namespace

TEST(CollectionConversion, GoodReadsSeriesAndBooks)
{
    // The CDATA section carries the HTML through the XML parser untouched, so the tags and the
    // entity are left for the conversion to deal with.
    const AppBookCollectionRef series = collectionOf(ZNTGoodReadsLib::ZNTGoodReadsSeries::create(rootOf(
        "<series><id>45935</id><title>Dune</title><description><![CDATA[<p>The <b>Dune</b> saga &amp; more.</p>]]></description>"
        "<numbered>true</numbered></series>")));
    EXPECT_EQ(series->collection()->title(), QStringLiteral("Dune"));
    EXPECT_EQ(series->metadataSourceType, QStringLiteral("GOODREADS"));
    EXPECT_EQ(series->description(), QStringLiteral("The Dune saga & more.")) << "tags gone, the entity decoded";
    EXPECT_EQ(sortOf(*series), QStringLiteral("none")) << "no sort title for GoodReads";
    EXPECT_TRUE(series->notes().isEmpty());
    EXPECT_EQ(series->location(), nullptr);

    // Empty title and description elements are not skipped: the title falls back to a fixed text,
    // while the description is stored as it is, empty.
    const AppBookCollectionRef untitled = collectionOf(ZNTGoodReadsLib::ZNTGoodReadsSeries::create(rootOf(
        "<series><id>1</id><title></title><description></description></series>")));
    EXPECT_EQ(untitled->collection()->title(), QStringLiteral("Untitled Collection"));
    // ASSERT stops the test here if the list is empty, because first() on an empty list is not
    // allowed.
    ASSERT_EQ(untitled->annotations().size(), 1) << "an empty description still has its row";
    EXPECT_EQ(untitled->annotations().first()->role(), QStringLiteral("descrpt"));
    EXPECT_EQ(untitled->description(), QString());

    // A GoodReads book is accepted as a series record too and gives a collection with the book's
    // title. Its br tag becomes a line break.
    const AppBookCollectionRef fromBook = collectionOf(ZNTGoodReadsLib::ZNTGoodReadsBook::create(rootOf(
        "<book><id>234225</id><title>Dune</title><description><![CDATA[Arrakis.<br />Spice.]]></description></book>")));
    EXPECT_EQ(fromBook->collection()->title(), QStringLiteral("Dune"));
    EXPECT_EQ(fromBook->description(), QStringLiteral("Arrakis.\nSpice."));
    EXPECT_EQ(fromBook->metadataSourceType, QStringLiteral("GOODREADS"));
}

TEST(CollectionConversion, LibraryThingWorks)
{
    // Every description of the work is used, one to a line, with the tags removed.
    const AppBookCollectionRef collection = collectionOf(std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingWork>(
        libraryThingItem("work", "<title>Salt Roads</title>", {{"description", {"First.", "<i>Second</i>."}}})));
    EXPECT_EQ(collection->collection()->title(), QStringLiteral("Salt Roads"));
    EXPECT_EQ(collection->metadataSourceType, QStringLiteral("LIBRARYTHING"));
    EXPECT_EQ(collection->description(), QStringLiteral("First.\nSecond."));

    const AppBookCollectionRef bare = collectionOf(std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingWork>(
        libraryThingItem("work", "<title>Salt Roads</title>", {})));
    EXPECT_EQ(bare->description(), QString());
}

TEST(CollectionConversion, ComicVineVolumes)
{
    // The object has a name so that it lives to the end of the test: the sort titles are made
    // inside the loop, and a temporary would have put the old environment back before it.
    const SkipTheInSystemLanguage skipThe;
    const QString title = QStringLiteral("The Fantastic Four");
    const QString sort = QStringLiteral("Fantastic Four, The");
    struct Row {
        const char* why;
        QByteArray elements;
        QString title;
        QString sort;
        const char* description;
        QStringList notes;
    };
    // The skipped word moves behind a comma, so "The Fantastic Four" sorts as "Fantastic Four,
    // The"; a title without it sorts as itself. The deck comes before the description, on a line
    // of its own. A start year of 0 counts as no year and gives no note. Without a name the
    // fallback title serves as the sort title as well.
    const Row rows[] = {
        {"a skipped first word, a start year and an issue count",
         "<name>" + title.toUtf8() + "</name><start_year>1963</start_year><count_of_issues>12</count_of_issues>"
         "<deck>The first family.</deck><description><![CDATA[<p>Reed &amp; Sue.</p>]]></description>"
         "<site_detail_url>https://comicvine.example/4050-2127/</site_detail_url>",
         title, sort, "The first family.\nReed & Sue.", {"StartYear:1963", "Total Number Of Issues:12"}},
        {"no year and no issues: no note", "<name>Moon Knight</name><start_year>0</start_year><description>x</description>",
         "Moon Knight", "Moon Knight", "x", {}},
        {"one word", "<name>Daredevil</name><deck>Blind.</deck>", "Daredevil", "Daredevil", "Blind.", {}},
        {"no name", "", "Untitled Collection", "Untitled Collection", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto volume = comicVineVolume(r.elements);
        const AppBookCollectionRef collection = collectionOf(volume);
        EXPECT_EQ(collection->collection()->title(), r.title);
        EXPECT_EQ(sortOf(*collection), r.sort);
        EXPECT_EQ(collection->description(), QString::fromLatin1(r.description));
        EXPECT_EQ(noteLines(*collection), r.notes);
        // The expected text has three parts, the first of them empty for Comic Vine. A volume
        // without a page address therefore gives "||urlType", not "none".
        EXPECT_EQ(locationText(collection->location()), QLatin1Char('|') + volume->url() + QStringLiteral("|urlType"))
            << "always the volume's page, also an empty one";
        EXPECT_EQ(collection->metadataSourceType, QStringLiteral("COMICVINE"));
    }
}

TEST(CollectionConversion, MarvelSeries)
{
    struct Row {
        const char* why;
        QByteArray members;
        const char* description;
        QStringList notes;
        const char* location;
    };
    // The rating goes on a line before the description, and its line break stays even when the
    // description is empty, hence "T+" with a break after it. An endYear of 0 and a null "next"
    // give no note. Of the two urls the one of type "detail" becomes the location, and its type
    // becomes the first part of the location text.
    const Row rows[] = {
        {"an audience and no description", R"(,"rating":"T+","description":"")", "T+\n", {}, "none"},
        {"a start year and a previous series",
         R"(,"description":"<b>Tides</b>","startYear":1990,"endYear":0,"previous":{"name":"Ebb"},"next":null,)"
         R"("urls":[{"type":"detail","url":"https://marvel.example/s/600"},{"type":"wiki","url":"https://wiki.example"}])",
         "Tides", {"StartYear:1990", "Previous Series:Ebb"}, "detail|https://marvel.example/s/600|urlType"},
        {"every note", R"(,"startYear":1990,"endYear":1995,"previous":{"name":"Ebb"},"next":{"name":"Flow"})", "",
         {"StartYear:1990", "EndYear:1995", "Previous Series:Ebb", "Next Series:Flow"}, "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookCollectionRef collection = collectionOf(marvelSeries(r.members));
        EXPECT_EQ(collection->collection()->title(), QStringLiteral("Tide Table"));
        // A Marvel series stores a sort title, where a GoodReads series has none.
        EXPECT_EQ(sortOf(*collection), QStringLiteral("Tide Table"));
        EXPECT_EQ(collection->description(), QString::fromLatin1(r.description));
        EXPECT_EQ(noteLines(*collection), r.notes);
        EXPECT_EQ(locationText(collection->location()), QString::fromLatin1(r.location));
        EXPECT_EQ(collection->metadataSourceType, QStringLiteral("MARVEL"));
    }
}

TEST(CollectionConversion, OtherRecordsGiveNone)
{
    // The array holds the common base type, so null, a Comic Vine issue and a GoodReads author can
    // share one loop. The issue matters most: it comes from a service whose volumes do give
    // collections.
    const ZNTWebServicesCoreLib::ZNTWSObjectRef records[] = {
        nullptr,
        ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineIssue>(
            rootOf("<issue><id>1</id><name>N</name></issue>")),
        ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(rootOf("<author><id>58</id><name>Frank Herbert</name></author>")),
    };
    for (const auto& record : records)
        EXPECT_EQ(AppBookCollectionWSConversion::collectionForWSObject(record), nullptr);
}

TEST(CollectionConversion, EveryCallMakesANewCollection)
{
    const auto series = ZNTGoodReadsLib::ZNTGoodReadsSeries::create(rootOf("<series><id>1</id><title>Dune</title></series>"));
    const AppBookCollectionRef first = collectionOf(series);
    const AppBookCollectionRef second = collectionOf(series);
    // Both collections come from the same record object, so different uids show that the uid is
    // made anew and neither derived from the record nor kept with it.
    EXPECT_NE(first->collection()->valueForKey(QStringLiteral("uid")).toString(),
              second->collection()->valueForKey(QStringLiteral("uid")).toString());
}
