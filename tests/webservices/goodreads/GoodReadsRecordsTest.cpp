// The records of GoodReads answers other than the book: what every record
// shares (identifier, links, pictures, equality, description), authors,
// works with their best book, series and series works.
#include "GoodReadsTestSupport.h"

#include "core/Variant.h"
#include "support/StandInServer.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

#include <QImage>
#include <future>

using namespace ZNTGoodReadsLib;
using imageSizes = ZNTGoodReadsQueryResultItem::imageSizes;

namespace {

// Closes each expected line in the best book test, so that a match covers the whole value: with
// it, an expected UID of 5 cannot pass on a line that reads 55, and an empty UID must really be
// empty.
const QString kNl = QStringLiteral("\n");

// Builds a record of the base class from its children alone, so that a test writes only the
// properties it is about. The base class takes its data from an element named item here, while
// author, work and series work records take nothing from an element of another name.
ZNTGoodReadsQueryResultItemRef itemOf(const QByteArray& children)
{
    return ZNTGoodReadsQueryResultItem::create(elementOf("<item>" + children + "</item>"));
}

} // namespace

TEST(GoodReadsItem, PictureLinksBySize)
{
    // The reason goes to SCOPED_TRACE, so a failing row names itself; an empty expected text
    // stands for no link at that size.
    struct Row {
        const char* why;
        QByteArray links;
        imageSizes size;
        const char* expected;
    };
    const QByteArray all = "<small_image_url>s</small_image_url><image_url>m</image_url><large_image_url>l</large_image_url>";
    // kLargestImage gives the biggest size whose link holds text, while small, medium and large
    // give their own link or nothing. With only "s" present, kLargestImage therefore answers "s"
    // and large answers an empty address. Only extraLarge is treated like kLargestImage.
    const Row rows[] = {
        {"small alone, any size: small", "<small_image_url>s</small_image_url>", ZNTGoodReadsQueryResultItem::kLargestImage, "s"},
        {"small alone, large asked: nothing", "<small_image_url>s</small_image_url>", imageSizes::large, ""},
        {"medium and large, any size: large", "<image_url>m</image_url><large_image_url>l</large_image_url>",
         ZNTGoodReadsQueryResultItem::kLargestImage, "l"},
        {"an empty large link is passed over", "<image_url>m</image_url><large_image_url></large_image_url>",
         ZNTGoodReadsQueryResultItem::kLargestImage, "m"},
        {"small", all, imageSizes::small, "s"},
        {"medium", all, imageSizes::medium, "m"},
        {"large", all, imageSizes::large, "l"},
        {"extra large is no size of this service: the largest", all, imageSizes::extraLarge, "l"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(r.links);
        // A null QString and an empty one compare equal, so the row that expects nothing passes
        // with either.
        EXPECT_EQ(item->imageURL(r.size), QString::fromLatin1(r.expected));
        // Holds for the row without a large link too: hasImage() asks whether there is a link of
        // whatever size, not whether the size just asked for has one.
        EXPECT_TRUE(item->hasImage());
    }
    EXPECT_FALSE(itemOf("<id>1</id>")->hasImage());
}

// Checks image() by what it downloads. The pictures differ in size, so the size alone tells which
// link was followed.
TEST(GoodReadsItem, PicturesAreFetchedExceptTheServicesPlaceholder)
{
    StandInServer server;
    server.route("GET", "/covers/l.png", StandInServer::Answer::ok(pngOf(40, 60), "image/png"));
    // Every other path answers with a real 5 by 5 picture. A placeholder that was fetched by
    // mistake would thus give a picture that is not null, instead of failing quietly like an
    // unknown address.
    server.fallback(StandInServer::Answer::ok(pngOf(5, 5), "image/png"));
    const QByteArray large = server.url(QStringLiteral("/covers/l.png")).toUtf8();
    const auto item = itemOf("<small_image_url>" + server.url(QStringLiteral("/s.png")).toUtf8() + "</small_image_url><large_image_url>"
                             + large + "</large_image_url>");
    // The three links carry the placeholder's mark in different places and cases: as a folder, as
    // a mixed-case folder further down, and inside the file name. All must be recognised.
    const auto placeholders = itemOf("<small_image_url>" + server.url(QStringLiteral("/nophoto/s.png")).toUtf8()
                                     + "</small_image_url><image_url>" + server.url(QStringLiteral("/a/NoPhoto/m.png")).toUtf8()
                                     + "</image_url><large_image_url>" + server.url(QStringLiteral("/x/nophoto-l.png")).toUtf8()
                                     + "</large_image_url>");

    // The pictures are asked for on a second thread. get() holds the test until that thread is
    // done, so the records captured by reference outlive their use.
    const auto [largest, none] = std::async(std::launch::async, [&] {
                                     QList<QImage> placeholderPictures;
                                     for (const imageSizes size : {ZNTGoodReadsQueryResultItem::kLargestImage, imageSizes::small,
                                                                   imageSizes::medium, imageSizes::large})
                                         placeholderPictures.append(placeholders->image(size));
                                     return std::pair(item->image(ZNTGoodReadsQueryResultItem::kLargestImage), placeholderPictures);
                                 }).get();
    // Only the large link leads to a 40 by 60 picture; 5 by 5 would mean the small link was taken.
    EXPECT_EQ(largest.size(), QSize(40, 60)) << "size 0 is the largest link";
    for (const QImage& picture : none)
        EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(placeholders->hasImage()) << "a placeholder is still a link";
    // The list is compared whole, so it also shows that asking for the largest picture did not
    // fetch the small one on the way.
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/covers/l.png"}) << "the placeholders fetched nothing";
}

// A record is valid when it has an identifier, and equality looks at class and identifier alone.
// The rest covers how data enters a record: from an element, from no element and from a
// dictionary.
TEST(GoodReadsItem, ValidityEqualityAndDescription)
{
    const auto withoutId = itemOf("<title>x</title>");
    const auto otherWithoutId = itemOf("<title>y</title>");
    EXPECT_FALSE(withoutId->isValid());
    EXPECT_TRUE(withoutId->equal(otherWithoutId.get())) << "both identifiers empty";

    // The two records share the identifier 42 but differ in rating and link, so equality that
    // compared further properties would fail below.
    const auto a = itemOf("<id>42</id><average_rating>3.85</average_rating>");
    const auto b = itemOf("<id>42</id><average_rating>1</average_rating><url>u</url>");
    const auto c = itemOf("<id>43</id>");
    EXPECT_TRUE(a->isValid());
    EXPECT_TRUE(a->equal(b.get())) << "records of a class are their identifiers";
    EXPECT_FALSE(a->equal(c.get()));
    // Carries the same identifier as a, so only the class can make the two unequal.
    const auto work = ZNTGoodReadsWork::create(elementOf("<work><id>42</id></work>"));
    EXPECT_FALSE(a->equal(work.get())) << "another class";

    // Each label stays in the text when its value is absent. Absent links leave the rest of the
    // line empty, absent counts read 0, and an absent rating reads n/a, which keeps it apart from
    // a rating of zero.
    EXPECT_EQ(a->objectDescription(), QStringLiteral("UID:42\nURL:\nLink:\nSmall Cover URL:\nMedium Cover URL:\nLarge Cover URL:\n"
                                                     "Rating:3.85\nTot. Ratings:0\nTot. Text Reviews:0"));
    EXPECT_TRUE(c->objectDescription().contains(QStringLiteral("\nRating:n/a\n")));

    // Text directly inside the record's element belongs to no child, so it becomes no property and
    // the record stays empty.
    const auto textOnly = ZNTGoodReadsQueryResultItem::create(elementOf("<item>only text</item>"));
    EXPECT_TRUE(textOnly->data().isEmpty());
    EXPECT_FALSE(textOnly->isValid());
    // A null element is accepted and gives an empty record, so a caller need not check before
    // creating one.
    EXPECT_TRUE(ZNTGoodReadsQueryResultItem::create(nullptr)->data().isEmpty());

    // The record keeps the dictionary it is given rather than a snapshot: the values set after the
    // constructor ran are still seen through it. Code that hands over a dictionary must not reuse
    // it for other data.
    Dictionary shared = Dictionary::create();
    ZNTGoodReadsQueryResultItem fromDictionary(shared);
    shared.setValue(QStringLiteral("id"), QStringLiteral("7"));
    // A count is read from the digits the text starts with, so "12 ratings" gives 12.
    shared.setValue(QStringLiteral("ratings_count"), QStringLiteral("12 ratings"));
    EXPECT_EQ(fromDictionary.uid(), QStringLiteral("7"));
    EXPECT_EQ(fromDictionary.ratingsCount(), 12);
}

// Reads a whole author answer from the fixture, from the page down to the description.
TEST(GoodReadsAuthor, ReadsTheAnswer)
{
    const auto author = firstRecordOf<ZNTGoodReadsAuthor>(pageOf(goodReadsFixture(QStringLiteral("author.xml"))));
    // Stops the test here when the page holds no author, since every line below goes through the
    // pointer.
    ASSERT_TRUE(author);
    EXPECT_TRUE(author->isValid());
    EXPECT_EQ(author->uid(), QStringLiteral("58"));
    EXPECT_EQ(author->name(), QStringLiteral("Frank Herbert"));
    // Dates of an author are kept as text and not parsed, so the slashes survive; a work's
    // publication date is handled differently.
    EXPECT_EQ(author->birthDate(), QStringLiteral("1920/10/08")) << "as written";
    EXPECT_EQ(author->deathDate(), QStringLiteral("1986/02/11"));
    EXPECT_EQ(author->worksCount(), 612);
    EXPECT_EQ(author->imageURL(ZNTGoodReadsQueryResultItem::kLargestImage),
              QStringLiteral("https://images.example/authors/1168661521p7/58.jpg"));
    // Line breaks in the answer have become newlines, while other markup such as the italics stays
    // in the text.
    EXPECT_EQ(author->biography(), QStringLiteral("Franklin Patrick Herbert Jr. was an American science fiction author.\n\n"
                                                  "He also worked as a <i>newspaper</i> journalist."));
    // The pattern is name, gender, then home town and dates in parentheses, with no blank before
    // the opening one.
    EXPECT_EQ(author->summary(), QStringLiteral("Frank Herbert, male(Tacoma, Washington, 1920/10/08 - 1986/02/11)"));
    EXPECT_FALSE(author->valueForKey(QStringLiteral("books")).isValid()) << "nested elements are not read";
    // The biography is the last block of the description, after its own heading, so the text must
    // end with exactly what biography() returns.
    EXPECT_TRUE(author->objectDescription().endsWith(QStringLiteral("Number Of Works:612\n==================\nBiography\n"
                                                                    "==================\n")
                                                     + author->biography()));
}

// An author's identifier may stand in the id attribute or in an id child. These rows fix which one
// counts when both, one or neither hold text.
TEST(GoodReadsAuthor, IdentifierFromTheAttribute)
{
    struct Row {
        const char* why;
        QByteArray xml;
        const char* uid;
    };
    // The attribute wins only when it is not empty: id="42" over a child 7 gives 42, and id=""
    // falls back to 7. The last row shows that the element's name is checked first, as a book
    // yields neither its attribute nor its child.
    const Row rows[] = {
        {"the attribute over the child", R"(<author id="42"><id>7</id><name>A</name></author>)", "42"},
        {"no attribute: the child", "<author><id>7</id></author>", "7"},
        {"an empty attribute: the child", R"(<author id=""><id>7</id></author>)", "7"},
        {"the attribute alone", R"(<author id="58"><name>A</name></author>)", "58"},
        {"another element's attribute is not read", R"(<book id="42"><id>7</id></book>)", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTGoodReadsAuthor::create(elementOf(r.xml))->uid(), QString::fromLatin1(r.uid));
    }
    // The element's name decides for all properties, not just for the identifier: the name child
    // is ignored as well.
    const auto book = ZNTGoodReadsAuthor::create(elementOf("<book><id>7</id><name>A</name></book>"));
    EXPECT_FALSE(book->isValid());
    EXPECT_TRUE(book->name().isEmpty());
    // The comma between name and gender is written even when both are empty, so an empty author's
    // summary is not an empty string.
    EXPECT_EQ(book->summary(), QStringLiteral(", "));
    EXPECT_TRUE(ZNTGoodReadsAuthor::create(nullptr)->data().isEmpty());
}

// Shows how the part in parentheses grows and shrinks with the values present, down to leaving the
// parentheses out.
TEST(GoodReadsAuthor, Summary)
{
    struct Row {
        const char* why;
        QByteArray children;
        const char* summary;
    };
    // The death date is written only after a birth date. With born 1900 and died 1980 the dates
    // read "1900 - 1980", with born alone "1900", and with died alone nothing, so no parentheses
    // open either.
    const Row rows[] = {
        {"everything", "<hometown>Leeds</hometown><born_at>1900</born_at><died_at>1980</died_at>", "Ann Lee, female(Leeds, 1900 - 1980)"},
        {"no home town", "<born_at>1900</born_at><died_at>1980</died_at>", "Ann Lee, female(1900 - 1980)"},
        {"born, not dead", "<hometown>Leeds</hometown><born_at>1900</born_at>", "Ann Lee, female(Leeds, 1900)"},
        {"a death date alone never shows", "<died_at>1980</died_at>", "Ann Lee, female"},
        {"neither", "", "Ann Lee, female"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto author = ZNTGoodReadsAuthor::create(
            elementOf("<author><id>1</id><name>Ann Lee</name><gender>female</gender>" + r.children + "</author>"));
        EXPECT_EQ(author->summary(), QString::fromLatin1(r.summary));
    }
    const auto empty = ZNTGoodReadsAuthor::create(elementOf("<author></author>"));
    EXPECT_EQ(empty->summary(), QStringLiteral(", "));
    // The labels stay, each with an empty value, and the count falls back to 0, so the description
    // has the same lines for every author.
    EXPECT_TRUE(empty->objectDescription().contains(QStringLiteral("\nName:\nGender:\nDate Of Birth:\nDate Of Death:\nLiving in:\n"
                                                                   "Number Of Works:0\n")));
    // The tags are escaped in the XML, so the parser hands them over as plain text and biography()
    // does the replacing. The form with a blank before the slash becomes a newline in either case;
    // the form without the blank is left as it is.
    const auto lines = ZNTGoodReadsAuthor::create(elementOf("<author><about>a&lt;br /&gt;b&lt;BR /&gt;c&lt;br/&gt;d</about></author>"));
    EXPECT_EQ(lines->biography(), QStringLiteral("a\nb\nc<br/>d"));
}

// The distribution arrives as one text, with entries parted by bars and the two sides of an entry
// by a colon. The rows check both the pairs read and the lines the description makes of them.
TEST(GoodReadsWork, RatingDistribution)
{
    struct Row {
        const char* why;
        QByteArray children;
        QList<std::pair<QString, QString>> pairs;
        const char* descriptionPart;
    };
    // Entries are split before their sides. "5:10|" splits into "5:10" and an empty entry, which
    // still becomes a pair and prints as "()". "total" has no colon, so its right side is empty,
    // and "5:1:x" keeps just its first two fields.
    const Row rows[] = {
        {"three entries, texts as written", "<rating_dist>5:10|4:3|1:0</rating_dist>",
         {{"5", "10"}, {"4", "3"}, {"1", "0"}}, "Ratings Distribution:\n5(10)\n4(3)\n1(0)\n"},
        {"a trailing bar: a last empty pair", "<rating_dist>5:10|</rating_dist>", {{"5", "10"}, {"", ""}},
         "Ratings Distribution:\n5(10)\n()\n"},
        {"no colon; a third field dropped", "<rating_dist>total|5:1:x</rating_dist>", {{"total", ""}, {"5", "1"}},
         "Ratings Distribution:\ntotal()\n5(1)\n"},
        {"absent", "", {}, "Ratings Distribution: n/a\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto work = ZNTGoodReadsWork::create(elementOf("<work><id>1</id>" + r.children + "</work>"));
        QList<std::pair<QString, QString>> pairs;
        for (const Pair& p : work->ratingsStatistics()) {
            // The left side must stay text. If it became a number, toString() would hide the
            // difference from the comparison below.
            EXPECT_EQ(p.left.metaType().id(), QMetaType::QString);
            pairs.append({p.left.toString(), p.right.toString()});
        }
        EXPECT_EQ(pairs, r.pairs);
        EXPECT_TRUE(work->objectDescription().contains(QString::fromLatin1(r.descriptionPart))) << work->objectDescription().toStdString();
    }
}

// The date is given only as precisely as its parts allow, so that an incomplete answer never gains
// a month or a day it did not state.
TEST(GoodReadsWork, OriginalPublicationDateAtThePrecisionGiven)
{
    struct Row {
        const char* why;
        const char* year;
        const char* month;
        const char* day;
        const char* date; // "" none
    };
    // Each part counts only when the part before it holds. For 1954, 2, 30 the day falls away
    // because February has no such day, leaving 1954-02; for 1954, 13, 1 the month falls away and
    // takes the day with it. A year of 0 counts as no year.
    const Row rows[] = {
        {"year, month and day", "1954", "7", "29", "1954-07-29"},
        {"year alone, month 0: the year, never today's month", "1954", "0", "", "1954"},
        {"year and month", "1954", "7", "", "1954-07"},
        {"no year: none whatever else", "0", "7", "29", ""},
        {"nothing", "", "", "", ""},
        {"a day the month lacks: the month", "1954", "2", "30", "1954-02"},
        {"a month out of range: the year", "1954", "13", "1", "1954"},
        {"a day without a month: the year", "1954", "", "12", "1954"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QByteArray children;
        for (const auto& [name, value] : {std::pair("year", r.year), std::pair("month", r.month), std::pair("day", r.day)}) {
            // An empty value leaves the child out altogether, so "" tests an absent element and
            // "0" tests one that is present but says zero.
            if (*value)
                children += QByteArray("<original_publication_") + name + ">" + value + "</original_publication_" + name + ">";
        }
        const auto work = ZNTGoodReadsWork::create(elementOf("<work>" + children + "</work>"));
        const auto date = work->originalPublicationDate();
        // A missing date is turned into a null QString, which equals the empty text of the rows
        // that expect none.
        EXPECT_EQ(date ? date->text() : QString(), QString::fromLatin1(r.date));
        EXPECT_TRUE(work->objectDescription().endsWith(QStringLiteral("Original Pubblication Date:")
                                                       + (*r.date ? QString::fromLatin1(r.date) : QStringLiteral("n/a"))));
    }
}

// A work can name its best book twice: by a best_book_id child and by a nested best_book. The
// identifier and the book are looked up separately, so they may come from different places.
TEST(GoodReadsWork, BestBook)
{
    struct Row {
        const char* why;
        QByteArray children;
        const char* uid;
        const char* title; // nullptr: no best book
    };
    // In the first row the identifier 5 comes from best_book_id while the title comes from the
    // nested book, whose own id is 99. Without a usable best_book_id the nested id is taken, and
    // of two nested books the later one replaces the earlier.
    const Row rows[] = {
        {"best_book_id wins", "<best_book_id>5</best_book_id><best_book><id>99</id><title>T</title></best_book>", "5", "T"},
        {"no best_book_id: the best book's id", "<best_book_id></best_book_id><best_book><id>99</id><title>T</title></best_book>",
         "99", "T"},
        {"two best books: the last", "<best_book><id>1</id><title>A</title></best_book><best_book><id>2</id><title>B</title></best_book>",
         "2", "B"},
        {"a best book without an id still is one", "<best_book><title>T</title></best_book>", "", "T"},
        {"neither", "<title>x</title>", "", nullptr},
        {"another nested element is not read", "<other><best_book><id>3</id></best_book></other>", "", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto work = ZNTGoodReadsWork::create(elementOf("<work><id>1</id>" + r.children + "</work>"));
        EXPECT_EQ(work->bestBookUID(), QString::fromLatin1(r.uid));
        const QString description = work->objectDescription();
        EXPECT_TRUE(description.contains(QStringLiteral("\nBest Book UID:") + QString::fromLatin1(r.uid) + kNl));
        // An empty title and no best book are different cases, which is why the row uses a null
        // pointer for the second. The description then leaves out the title line but keeps the UID
        // line checked above.
        if (r.title) {
            ASSERT_TRUE(work->bestBook());
            EXPECT_EQ(work->bestBook()->title(), QString::fromLatin1(r.title));
            EXPECT_TRUE(description.contains(QStringLiteral("\nBest Book Title:") + QString::fromLatin1(r.title) + kNl));
        } else {
            EXPECT_FALSE(work->bestBook());
            EXPECT_FALSE(description.contains(QStringLiteral("Best Book Title:")));
        }
    }
    // The counterpart of the last row: the same child name is a property when it holds text and is
    // passed over when it holds elements.
    const auto plain = ZNTGoodReadsWork::create(elementOf("<work><other>text</other></work>"));
    EXPECT_EQ(plain->textForKey(QStringLiteral("other")), QStringLiteral("text")) << "a child holding text is a property";
    EXPECT_FALSE(ZNTGoodReadsWork::create(elementOf("<series><id>1</id></series>"))->isValid());
}

// Walks the fixture from the series through its series works to the works and their best books, so
// each level must have built the next.
TEST(GoodReadsSeries, SeriesWorksNestAsTheAnswerDoes)
{
    const auto series = firstRecordOf<ZNTGoodReadsSeries>(pageOf(goodReadsFixture(QStringLiteral("series.xml"))));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->title(), QStringLiteral("Dune"));
    EXPECT_EQ(series->description(), QStringLiteral("The <b>Dune</b> saga, in order of publication.")) << "markup untouched";
    EXPECT_TRUE(series->isNumbered());
    EXPECT_EQ(series->seriesWorksCount(), 22);
    EXPECT_EQ(series->primaryWorksCount(), 6);
    // Must hold before the entries are taken by index below.
    ASSERT_EQ(series->seriesWorks().size(), 2);
    const auto& first = series->seriesWorks().at(0);
    EXPECT_EQ(first->userPosition(), 1);
    ASSERT_EQ(first->worksList().size(), 1);
    const auto work = first->worksList().first();
    EXPECT_EQ(work->uid(), QStringLiteral("3634639"));
    // The work's three date children are present here, so the date is dereferenced without a check
    // and comes out to the day.
    EXPECT_EQ(work->originalPublicationDate()->text(), QStringLiteral("1965-08-01"));
    EXPECT_EQ(work->bestBookUID(), QStringLiteral("44767458"));
    EXPECT_EQ(series->seriesWorks().at(1)->worksList().first()->bestBook()->title(), QStringLiteral("Dune Messiah"));

    const QString description = series->objectDescription();
    EXPECT_TRUE(description.contains(QStringLiteral("Title:Dune\n==================\nDescription\n==================\n"
                                                    "The <b>Dune</b> saga, in order of publication.\nNote:Prequels are listed apart.\n"
                                                    "Is Numbered:TRUE\nPrimary Works Count:6\nSeries Works Count:22")));
    EXPECT_FALSE(description.contains(QStringLiteral("User Position"))) << "a series does not list its series works";
}

// A series reads its series works only through the series_works wrapper, and a series work sorts
// its own children into works and series.
TEST(GoodReadsSeries, WhichChildrenAreRead)
{
    struct Row {
        const char* why;
        QByteArray children;
        int seriesWorks;
    };
    // In the first row the element between the two series works is skipped and does not end the
    // reading, hence 2. The last row has a series_work outside the wrapper, hence 0.
    const Row rows[] = {
        {"two series works and another element",
         "<series_works><series_work><id>1</id></series_work><other><id>2</id></other><series_work><id>3</id></series_work></series_works>", 2},
        {"no series_works", "<title>T</title>", 0},
        {"an empty series_works", "<series_works></series_works>", 0},
        {"a series_work straight under the series is not read", "<series_work><id>1</id></series_work>", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto series = ZNTGoodReadsSeries::create(elementOf("<series><id>9</id>" + r.children + "</series>"));
        EXPECT_EQ(series->seriesWorks().size(), r.seriesWorks);
    }
    // The description child is present but empty, which must be treated like an absent one.
    const auto bare = ZNTGoodReadsSeries::create(elementOf("<series><id>9</id><description></description></series>"));
    EXPECT_FALSE(bare->isNumbered());
    const QString description = bare->objectDescription();
    EXPECT_FALSE(description.contains(QStringLiteral("Description"))) << "no block for an empty description";
    EXPECT_TRUE(description.contains(QStringLiteral("\nIs Numbered:FALSE\nPrimary Works Count:0\n")));

    // Works and series are mixed on purpose: both kinds must be gathered into their own list, in
    // page order, and the unknown element must end up in neither.
    const auto seriesWork = ZNTGoodReadsSeriesWork::create(
        elementOf("<series_work><id>1</id><user_position>3</user_position><work><id>10</id></work><series><id>20</id>"
                  "<title>S</title></series><work><id>11</id></work><work></work><other><id>5</id></other></series_work>"));
    EXPECT_EQ(seriesWork->userPosition(), 3);
    ASSERT_EQ(seriesWork->worksList().size(), 3) << "an empty work still counts";
    EXPECT_EQ(seriesWork->worksList().at(0)->uid(), QStringLiteral("10"));
    EXPECT_EQ(seriesWork->worksList().at(1)->uid(), QStringLiteral("11"));
    // The empty work takes its place in the list but has no identifier, so callers have to check
    // validity before using an entry.
    EXPECT_FALSE(seriesWork->worksList().at(2)->isValid());
    ASSERT_EQ(seriesWork->seriesList().size(), 1);
    EXPECT_EQ(seriesWork->seriesList().first()->title(), QStringLiteral("S"));
    const QString swDescription = seriesWork->objectDescription();
    // The description puts the series first, although in the element a work comes first.
    EXPECT_LT(swDescription.indexOf(QStringLiteral("Associated Series")), swDescription.indexOf(QStringLiteral("Associated Works")));

    // Here the two names hold plain text instead of nested records. The lists must come out empty
    // rather than hold something made from the text.
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("series"), QStringLiteral("x"));
    data.setValue(QStringLiteral("work"), QStringLiteral("y"));
    const ZNTGoodReadsSeriesWork fromDictionary(data);
    EXPECT_TRUE(fromDictionary.seriesList().isEmpty());
    EXPECT_TRUE(fromDictionary.worksList().isEmpty());
    EXPECT_FALSE(ZNTGoodReadsSeriesWork::create(elementOf("<series><id>1</id></series>"))->isValid());
}
