// Converted books, a contributor and a collection stored in a real library
// and read back in full: what the conversions set survives the library.
#include "ConversionTestSupport.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBook.h"
#include "model/conversions/AppBookCollectionWSConversion.h"
#include "model/conversions/AppBookContributorWSConversion.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/doi/ZNTDOINegotiationItem.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/marvel/ZNTMarvelComic.h"

#include <QTemporaryDir>

using namespace ZNTEBookLib;

namespace {

// Gives each test a new library in a temporary folder of its own, so no test sees records of
// another and the ids start from an empty library.
class ConversionRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The asserts go from folder to connector to connection, each needed by the next. A fatal
        // failure in SetUp makes GoogleTest skip the test body, so the tests can use db without
        // checking it.
        ASSERT_TRUE(mFolder.isValid());
        db = std::make_shared<AppDatabase>();
        const auto connector = AppDatabase::libraryConnector(FolderItem(mFolder.path()));
        ASSERT_TRUE(connector);
        ASSERT_TRUE(db->connect(connector)) << db->error();
    }

    // Declared before db on purpose: members are destroyed in reverse order, so the fixture lets
    // go of its database before the folder and the files in it are removed.
    QTemporaryDir mFolder;
    AppDatabaseRef db;
};

} // namespace

TEST_F(ConversionRoundTrip, BooksOfFourServicesKeepWhatTheConversionSet)
{
    // The four records differ in what could get lost: a date with a month (2005-08), dates with a
    // year alone (2008 and 1961), a full day (2021-05-12), citation fields with two ISSNs, two
    // authors, and identifiers other than ISBN and DOI.
    const ZNTWebServicesCoreLib::ZNTWSObjectRef records[] = {
        jsonRecord<ZNTGoogleBooksLib::ZNTGoogleBook>(
            R"({"kind":"books#volume","id":"v1","volumeInfo":{"title":"Dune","authors":["Frank Herbert"],"publishedDate":"2005-08",)"
            R"("industryIdentifiers":[{"type":"ISBN_13","identifier":"9780441013593"},{"type":"OTHER","identifier":"OCLC:123"}]}})"),
        jsonRecord<ZNTDOINegotiationLib::ZNTDOINegotiationItem>(
            R"({"DOI":"10.1000/Quern.2008.17","title":"River Flow","type":"journal-article","author":[{"given":"Ann","family":"Lee"}],)"
            R"("published-print":{"date-parts":[[2008]]},"ISSN":["1234-5678","8765-4321"],"page":"101-108","volume":"12",)"
            R"("container-title":"Journal of River Studies"})"),
        ZNTGoodReadsLib::ZNTGoodReadsBook::create(rootOf(
            "<book><id>234225</id><title>Salt Roads</title><isbn>0441013597</isbn><publication_year>1961</publication_year>"
            "<authors><author><id>1</id><name>Mara Quillon</name></author><author><id>2</id><name>Olaf Fedden</name></author></authors></book>")),
        jsonRecord<ZNTMarvelLib::ZNTMarvelComic>(
            R"({"id":123,"title":"Tide Table #4","diamondCode":"JAN210001","creators":{"returned":1,"items":[{"name":"Ann Lee"}]},)"
            R"("dates":[{"type":"onsaleDate","date":"2021-05-12T00:00:00-0400"}]})"),
    };
    QList<AppBookRef> books;
    QList<ZNTEBookRef> converted;
    for (const auto& record : records) {
        // The leading :: is needed because the local list has the same name as the helper function
        // and hides it.
        converted.append(::converted(record));
        // Both lists grow together, so index i stands for the same record in books and in
        // converted. The loop below depends on that.
        books.append(std::make_shared<AppBook>(converted.last()));
    }
    // The library gets its own copy of the list. The copy holds the same shared pointers, so the
    // ids given while storing can be read through books, whose order stays as built.
    QList<AppBookRef> toStore = books;
    // Fatal, because the loop below reads each book back by the id that storing gave it.
    ASSERT_EQ(db->updateBooks(toStore).size(), books.size()) << db->error();

    for (qsizetype i = 0; i < books.size(); ++i) {
        const ZNTEBook& sent = *converted.at(i);
        SCOPED_TRACE(sent.metadataSourceType().toStdString());
        ASSERT_GT(books.at(i)->storedID(), 0);
        // Read anew from the library by id, so the comparison is with what was stored and not with
        // the object in hand.
        const AppBookRef stored = db->bookByID(books.at(i)->storedID());
        ASSERT_TRUE(stored);
        const ZNTEBook& read = *stored->book();
        EXPECT_EQ(read.title(), sent.title());
        EXPECT_EQ(read.authors(), sent.authors());
        EXPECT_EQ(identifierTexts(read), identifierTexts(sent));
        EXPECT_EQ(dateText(read), dateText(sent)) << "the precision the service gave";
        // The number of fields is compared first, since the loop below looks at four keys only; a
        // loss of some other field would show here. For records without citation fields both sides
        // read "none" and match.
        EXPECT_EQ(bookCitationDataToDictionary(read.citationData()).count(),
                  bookCitationDataToDictionary(sent.citationData()).count());
        for (const char* key : {"jrnlName", "volume", "issn", "pgrng"})
            EXPECT_EQ(citationField(read, key), citationField(sent, key)) << key;
    }
    // What the rows above must have carried, so that the comparison means something.
    EXPECT_EQ(dateText(*converted.at(0)), QStringLiteral("2005-08"));
    EXPECT_EQ(dateText(*converted.at(1)), QStringLiteral("2008"));
    // The record sends 1234-5678 first, and the conversion has it second. The round trip above
    // must keep this order too.
    EXPECT_EQ(citationField(*converted.at(1), "issn"), QStringLiteral("8765-4321;1234-5678"));
    EXPECT_EQ(converted.at(2)->authors().size(), 2);
    EXPECT_EQ(identifierTexts(*converted.at(3)), QStringList({"Marvel ID|123", "diamond_code|JAN210001"}));
}

TEST_F(ConversionRoundTrip, AContributorAndACollectionKeepWhatTheConversionSet)
{
    const auto author = ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(
        rootOf("<author><id>58</id><name>Frank Herbert</name><gender>male</gender><about>Wrote Dune.</about>"
               "<link>https://www.goodreads.example/author/show/58</link></author>"));
    const AppBookContributorRef contributor = AppBookContributorWSConversion::contributorForWSObject(author);
    // The id used in the next line is read from this same contributor after the update, so storing
    // must come first.
    ASSERT_TRUE(LibraryContributors(*db).updateContributors(contributor)) << db->error();
    const AppBookContributorRef storedContributor = LibraryContributors(*db).contributorByID(contributor->contributor()->id(), QStringLiteral("aut"));
    ASSERT_TRUE(storedContributor);
    EXPECT_EQ(storedContributor->contributor()->name(), QStringLiteral("Frank Herbert"));
    EXPECT_EQ(storedContributor->contributor()->valueForKey(QStringLiteral("sort")).toString(), QStringLiteral("Herbert, Frank"));
    EXPECT_EQ(storedContributor->description, contributor->description);
    // The location is null for an author without a web address, and the lines below dereference
    // it.
    ASSERT_TRUE(storedContributor->location());
    EXPECT_EQ(storedContributor->location()->label(), QStringLiteral("GoodReads"));
    // content() is an optional value, so this comparison also fails when no content came back at
    // all.
    EXPECT_EQ(storedContributor->location()->content(), QByteArray("https://www.goodreads.example/author/show/58"));
    EXPECT_EQ(storedContributor->location()->dataType(), QStringLiteral("urlType"));

    // The elements end up in different places: the deck becomes the description, the start year
    // and the issue count become notes, and the detail address becomes the location.
    const auto volume = ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineCollection>(
        rootOf("<volume><id>2127</id><name>Moon Knight</name><start_year>1980</start_year><count_of_issues>38</count_of_issues>"
               "<deck>Fist of Khonshu.</deck><site_detail_url>https://comicvine.example/4050-2127/</site_detail_url></volume>"));
    const AppBookCollectionRef collection = AppBookCollectionWSConversion::collectionForWSObject(volume);
    ASSERT_TRUE(collection);
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection)) << db->error();
    const AppBookCollectionRef storedCollection = LibraryCollections(*db).collectionByID(collection->collection()->id());
    ASSERT_TRUE(storedCollection);
    EXPECT_EQ(storedCollection->collection()->title(), QStringLiteral("Moon Knight"));
    // A collection title sorts as it stands; the last word is not moved to the front as it is with
    // the contributor above.
    EXPECT_EQ(storedCollection->collection()->valueForKey(QStringLiteral("sort")).toString(), QStringLiteral("Moon Knight"));
    EXPECT_EQ(storedCollection->description(), QStringLiteral("Fist of Khonshu."));
    QStringList notes;
    for (const DBAnnotationsRef& note : storedCollection->notes())
        notes.append(note->content());
    // The texts and their order are both checked, with the label and the colon as part of the
    // stored note.
    EXPECT_EQ(notes, QStringList({"StartYear:1980", "Total Number Of Issues:38"}));
    ASSERT_TRUE(storedCollection->location());
    EXPECT_EQ(storedCollection->location()->content(), QByteArray("https://comicvine.example/4050-2127/"));
    EXPECT_EQ(storedCollection->location()->dataType(), QStringLiteral("urlType"));
}
