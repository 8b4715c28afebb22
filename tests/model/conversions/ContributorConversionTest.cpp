// Author records of the services to contributors of the library.
#include "ConversionTestSupport.h"

#include "model/conversions/AppBookContributorWSConversion.h"
#include "webservices/comicvine/ZNTComicVineAuthor.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/librarything/ZNTLibraryThingAuthor.h"
#include "webservices/marvel/ZNTMarvelAuthor.h"

namespace {

// Lets the tests dereference the result without a check of their own. A missing contributor is
// reported here and replaced by an empty one, so the test goes on and fails on its values instead
// of crashing.
AppBookContributorRef contributorOf(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    const AppBookContributorRef contributor = AppBookContributorWSConversion::contributorForWSObject(record);
    // EXPECT and not ASSERT, because the fatal form returns without a value and so compiles only
    // in functions that return void.
    EXPECT_TRUE(contributor) << "never none";
    return contributor ? contributor : std::make_shared<AppBookContributor>(QString());
}


// The extra elements follow a fixed id, name and gender. An empty argument is fine and gives an
// author with neither biography nor link.
std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsAuthor> goodReadsAuthor(const QByteArray& elements)
{
    return ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(
        rootOf("<author><id>58</id><name>Frank Herbert</name><gender>male</gender>" + elements + "</author>"));
}

std::shared_ptr<ZNTComicVineLib::ZNTComicVineAuthor> comicVinePerson(const QByteArray& elements)
{
    return ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineAuthor>(
        rootOf("<person><id>5628</id><name>Doug Moench</name>" + elements + "</person>"));
}

// The members follow a comma, so at least one is needed: an empty argument would leave {"id":30,}
// which is not valid JSON.
std::shared_ptr<ZNTMarvelLib::ZNTMarvelAuthor> marvelCreator(const QByteArray& members)
{
    return jsonRecord<ZNTMarvelLib::ZNTMarvelAuthor>(R"({"id":30,)" + members + "}");
}

} // namespace

TEST(ContributorConversion, GoodReadsAuthors)
{
    const auto author = goodReadsAuthor("<about><![CDATA[Born in Tacoma.<br />Wrote Dune.]]></about>"
                                        "<link>https://www.goodreads.example/author/show/58</link>");
    const AppBookContributorRef contributor = contributorOf(author);
    EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Frank Herbert"));
    // The sort name puts the last word in front, followed by a comma and the rest: "Frank Herbert"
    // becomes "Herbert, Frank".
    EXPECT_EQ(contributor->contributor()->valueForKey(QStringLiteral("sort")).toString(), QStringLiteral("Herbert, Frank"));
    EXPECT_EQ(contributor->metadataSourceType, QStringLiteral("GOODREADS"));
    // The summary is taken from the record itself, so this checks how the parts are joined and not
    // the wording of the summary. The br in the biography becomes a line end, which makes two
    // lines of it.
    EXPECT_EQ(contributor->description, author->summary() + QStringLiteral("\nBorn in Tacoma.\nWrote Dune."));
    EXPECT_EQ(locationText(contributor->location()), QStringLiteral("GoodReads|https://www.goodreads.example/author/show/58|urlType"));

    // Without about and link both optional parts drop out: the description ends with the summary
    // and there is no location object at all.
    const auto bare = goodReadsAuthor("");
    const AppBookContributorRef plain = contributorOf(bare);
    EXPECT_EQ(plain->description, bare->summary()) << "the summary alone, no line end after it";
    EXPECT_EQ(locationText(plain->location()), QStringLiteral("none"));
}

TEST(ContributorConversion, LibraryThingAuthorsHaveSixLines)
{
    // Two nationalities and two awards show the separators, and residences is left out to show
    // that its label stays. The biography holds a br, so its single entry splits into two lines
    // and the list below has seven items instead of six.
    const auto author = std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingAuthor>(libraryThingItem(
        "author", R"(<author authorcode="quillonmara"><name>Mara Quillon</name></author><url>https://lt.example/author/301</url>)",
        {{"nationality", {"A", "B"}}, {"education", {"Quern College"}}, {"awards", {"A", "B"}}, {"biography", {"Sailed.<br />Wrote."}}}));
    const AppBookContributorRef contributor = contributorOf(author);
    EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Mara Quillon"));
    EXPECT_EQ(contributor->metadataSourceType, QStringLiteral("LIBRARYTHING"));
    // The separators differ and are checked to the space: nationalities are joined with a
    // semicolon and two spaces, awards with a semicolon and one.
    EXPECT_EQ(contributor->description.split(QLatin1Char('\n')),
              QStringList({author->summary(), "Nationality:A;  B", "Education:Quern College", "Awards:A; B", "Residences:", "Sailed.",
                           "Wrote."}));
    // The record's url ends in 301, but the expected address ends in the author code quillonmara,
    // which takes the place of the last path segment.
    EXPECT_EQ(locationText(contributor->location()), QStringLiteral("LibraryThing|https://lt.example/author/quillonmara|urlType"));

    // Even with no facts the four labels stay, and the last item is the empty biography, so the
    // description ends with a line end. GoodReads differs here: it drops the line end when there
    // is no biography.
    const auto bare = std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingAuthor>(
        libraryThingItem("author", R"(<author authorcode="x"><name>Ann</name></author>)", {}));
    EXPECT_EQ(contributorOf(bare)->description.split(QLatin1Char('\n')),
              QStringList({bare->summary(), "Nationality:", "Education:", "Awards:", "Residences:", ""}));
    // The author code alone makes no address; without a url element there is no location.
    EXPECT_EQ(locationText(contributorOf(bare)->location()), QStringLiteral("none"));
}

TEST(ContributorConversion, ComicVinePersonsLocation)
{
    struct Row {
        const char* why;
        QByteArray elements;
        const char* location;
    };
    // The first row sends both addresses, so it checks precedence and not only presence. The label
    // changes with the choice: the author's own site gets a label of its own, the page address
    // gets the name of the service.
    const Row rows[] = {
        {"a web site wins", "<website>https://moench.example</website><site_detail_url>https://comicvine.example/4040-5628/</site_detail_url>",
         "Official Author WebSite|https://moench.example|urlType"},
        {"the page address", "<site_detail_url>https://comicvine.example/4040-5628/</site_detail_url>",
         "ComicVine|https://comicvine.example/4040-5628/|urlType"},
        {"neither", "", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row gets the same description, so that only the location differs between them.
        const auto person = comicVinePerson(r.elements + "<description>Writer.</description>");
        const AppBookContributorRef contributor = contributorOf(person);
        EXPECT_EQ(contributor->contributor()->name(), QStringLiteral("Doug Moench"));
        EXPECT_EQ(contributor->metadataSourceType, QStringLiteral("COMICVINE"));
        EXPECT_EQ(contributor->description, person->biography());
        EXPECT_EQ(locationText(contributor->location()), QString::fromLatin1(r.location));
    }
}

TEST(ContributorConversion, MarvelCreatorsNames)
{
    struct Row {
        const char* why;
        QByteArray members;
        const char* name;
        const char* sort;
        const char* location;
    };
    // The sort name goes by the last word of the joined name, not by the lastName member: with a
    // suffix, "Ann B. Lee Jr." sorts as "Jr., Ann B. Lee". Empty parts are skipped without leaving
    // double spaces, and a single word sorts as itself, without a comma. The location takes the
    // first of the two urls and uses its type, "detail", as the label. An empty urls list and a
    // missing one both give none.
    const Row rows[] = {
        {"four parts", R"("firstName":"Ann","middleName":"B.","lastName":"Lee","suffix":"Jr.","urls":[{"type":"detail","url":"https://marvel.example/c/30"},{"type":"wiki","url":"https://wiki.example"}])",
         "Ann B. Lee Jr.", "Jr., Ann B. Lee", "detail|https://marvel.example/c/30|urlType"},
        {"no middle name nor suffix", R"("firstName":"Ann","middleName":"","lastName":"Lee","suffix":"","urls":[])", "Ann Lee", "Lee, Ann",
         "none"},
        {"a last name alone", R"("lastName":"Moebius")", "Moebius", "Moebius", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookContributorRef contributor = contributorOf(marvelCreator(r.members));
        EXPECT_EQ(contributor->contributor()->name(), QString::fromLatin1(r.name));
        EXPECT_EQ(contributor->contributor()->valueForKey(QStringLiteral("sort")).toString(), QString::fromLatin1(r.sort));
        EXPECT_EQ(contributor->metadataSourceType, QStringLiteral("MARVEL"));
        EXPECT_EQ(contributor->description, QString()) << "Marvel gives no description";
        EXPECT_EQ(locationText(contributor->location()), QString::fromLatin1(r.location));
    }
}

TEST(ContributorConversion, OtherRecordsGiveAnEmptyContributor)
{
    // Three kinds of input that are no author record: a null reference, a book, and an issue from
    // a service whose persons are converted. The element type is written out because nullptr and
    // the two record pointers have no type in common that could be deduced.
    const ZNTWebServicesCoreLib::ZNTWSObjectRef records[] = {
        nullptr,
        ZNTGoodReadsLib::ZNTGoodReadsBook::create(rootOf("<book><id>1</id><title>Dune</title></book>")),
        ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineIssue>(
            rootOf("<issue><id>1</id><name>N</name></issue>")),
    };
    for (const auto& record : records) {
        const AppBookContributorRef contributor = contributorOf(record);
        EXPECT_EQ(contributor->contributor()->name(), QString());
        // The result is not null but empty, so a caller has to ask isStorable() to learn that
        // there is nothing to store.
        EXPECT_FALSE(contributor->contributor()->isStorable());
        EXPECT_EQ(contributor->metadataSourceType, QString());
        EXPECT_EQ(contributor->description, QString());
        // An empty contributor has a null location, which must be checked before use.
        EXPECT_EQ(contributor->location(), nullptr);
    }
}

// What a form takes of an author record by itself: the description and the
// web page, composed exactly as the conversion composes them.
TEST(ContributorConversion, DescriptionsAndWebPagesForAForm)
{
    using Conversion = AppBookContributorWSConversion;
    // Birth and death dates are given because they reach the text through the summary, not through
    // a labelled line. Education, residences and biography are left out, so the row below sees
    // their empty forms.
    const auto dupont = std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingAuthor>(libraryThingItem(
        "author", R"(<author authorcode="dupontjean"><name>Jean Dupont</name></author>)",
        {{"birthdate", {"1901"}}, {"dateofdeath", {"1980"}}, {"nationality", {"French", "Belgian"}}, {"awards", {"Prix A", "Prix B"}}}));
    const auto told = goodReadsAuthor("<about>Born in Tacoma.</about>");
    const auto silent = goodReadsAuthor("");
    struct Row {
        const char* why;
        QString description;
        QStringList lines;
    };
    const Row rows[] = {
        {"LibraryThing: six lines, empty fields bare labels", Conversion::libraryThingDescription(*dupont),
         {dupont->summary(), "Nationality:French;  Belgian", "Education:", "Awards:Prix A; Prix B", "Residences:", ""}},
        {"GoodReads with a biography: two lines", Conversion::goodReadsDescription(*told), {told->summary(), "Born in Tacoma."}},
        {"GoodReads without biography: the summary alone", Conversion::goodReadsDescription(*silent), {silent->summary()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // split() keeps empty parts by default. That is why the empty biography after the last
        // line end counts as the sixth item in the LibraryThing row.
        EXPECT_EQ(r.description.split(QLatin1Char('\n')), r.lines);
        // The expected lines take the summary from the same record, so an empty one would match
        // itself and pass unnoticed without this check.
        EXPECT_FALSE(r.lines.first().isEmpty()) << "a summary is there";
    }
    EXPECT_TRUE(dupont->summary().contains(QStringLiteral("Jean Dupont")) && dupont->summary().contains(QStringLiteral("1980")))
        << dupont->summary().toStdString();
    // Compares the function a form calls with the full conversion of the same record, so the two
    // texts cannot drift apart.
    EXPECT_EQ(Conversion::libraryThingDescription(*dupont), contributorOf(dupont)->description) << "one composition";

    EXPECT_EQ(locationText(Conversion::webPage(QStringLiteral("https://lt.example/author/dupontjean"), QStringLiteral("LibraryThing"))),
              QStringLiteral("LibraryThing|https://lt.example/author/dupontjean|urlType"));
    // A page made this way has id 0, the value of a location that no library has stored yet.
    EXPECT_EQ(Conversion::webPage(QStringLiteral("https://x.example"), QStringLiteral("GoodReads"))->id(), 0) << "not stored";
}
