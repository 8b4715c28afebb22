// The GoodReads book: the recorded answer read whole, and the rules of its
// identifiers, dates, categories, synopsis and review page.
#include "GoodReadsTestSupport.h"

#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

using namespace ZNTGoodReadsLib;

namespace {

// The children go in as raw XML, so callers escape their own text. The element name counts:
// create() reads nothing from an element such as "author", as the last test shows.
ZNTGoodReadsBookRef bookOf(const QByteArray& children)
{
    return ZNTGoodReadsBook::create(elementOf("<book>" + children + "</book>"));
}

// Writes each pair as "label=value" in the order the book gives them. A list keeps repeated labels
// apart, which the two "isbn" pairs need.
QStringList identifierTexts(const ZNTGoodReadsBook& book)
{
    QStringList out;
    for (const Pair& p : book.identifiers())
        out.append(p.left.toString() + QLatin1Char('=') + p.right.toString());
    return out;
}

// Keeps the order given, which matters where two shelves share a count. An empty list still yields
// the popular_shelves element, without a shelf in it.
QByteArray shelves(const QList<std::pair<QByteArray, QByteArray>>& nameAndCount)
{
    QByteArray out = "<popular_shelves>";
    for (const auto& [name, count] : nameAndCount)
        out += "<shelf name=\"" + name + "\" count=\"" + count + "\"/>";
    return out + "</popular_shelves>";
}

} // namespace

TEST(GoodReadsBook, ReadsTheAnswer)
{
    const auto page = pageOf(goodReadsFixture(QStringLiteral("book.xml")));
    ASSERT_EQ(page->items().size(), 1);
    const auto book = firstRecordOf<ZNTGoodReadsBook>(page);
    // The record must be there before the reads below go through the pointer.
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->isValid());
    EXPECT_EQ(book->title(), QStringLiteral("Dune (Dune Chronicles, #1)"));
    EXPECT_EQ(book->originalTitle(), QStringLiteral("Dune (Dune Chronicles, #1)")) << "no title_without_series";
    EXPECT_EQ(book->publisher(), QStringLiteral("Ace Books"));
    ASSERT_TRUE(book->publicationDate());
    EXPECT_EQ(book->publicationDate()->text(), QStringLiteral("2005-08-02"));
    EXPECT_EQ(book->language(), QStringLiteral("eng"));
    EXPECT_EQ(book->countryCode(), QStringLiteral("US"));
    EXPECT_FALSE(book->isEBook());
    EXPECT_EQ(book->numberOfPages(), 896);
    EXPECT_EQ(book->format(), QStringLiteral("Paperback"));
    EXPECT_EQ(book->editionInfo(), QStringLiteral("40th Anniversary Edition"));
    EXPECT_DOUBLE_EQ(book->rating(), 4.25);
    EXPECT_EQ(book->ratingsCount(), 748034);
    EXPECT_EQ(book->linkURL(), QStringLiteral("https://www.goodreads.example/book/show/234225.Dune"));
    // ISBN-10 and ISBN-13 share the label "isbn". The "asin" pair comes from kindle_asin; a filled
    // asin element would show up as "Amazon ID".
    EXPECT_EQ(identifierTexts(*book), (QStringList{"id_goodreads=234225", "isbn=0441013597", "isbn=9780441013593", "asin=B00B7NPRY8",
                                                   "marketplace_id=A1F83G8C2ARO7P"}))
        << "an empty asin gives no pair";
    EXPECT_EQ(book->authorNames(), (QStringList{"Frank Herbert", "Brian Herbert", "Kevin J. Anderson"}));
    EXPECT_EQ(book->authors().at(1)->uid(), QStringLiteral("16091"));
    // The names run from the highest shelf count to the lowest, after owning and reading shelves
    // are passed over; the category test below works through the rules.
    EXPECT_EQ(book->category(), (QStringList{"fantasy", "fiction", "favorites", "young-adult", "series", "magic"}));
    // Paragraphs are parted by an empty line, while the "<br/>" further on stays in the text as it
    // is.
    EXPECT_EQ(book->synopsis(), QStringLiteral("Set on the desert planet Arrakis.\n\nA stunning blend of adventure and mysticism."
                                               "<br/>Still one line."));

    const auto work = book->associatedWork();
    ASSERT_TRUE(work);
    EXPECT_EQ(work->uid(), QStringLiteral("3634639"));
    EXPECT_EQ(work->originalPublicationDate()->text(), QStringLiteral("1965")) << "a year without its month";
    // The work's own element is empty, so the identifier is taken from the best_book nested in the
    // work.
    EXPECT_EQ(work->bestBookUID(), QStringLiteral("44767458")) << "an empty best_book_id: the best book's";
    EXPECT_EQ(work->ratingsStatistics().size(), 6);
    EXPECT_EQ(work->type(), QStringLiteral("book"));

    const auto seriesWorks = book->seriesWorks();
    ASSERT_EQ(seriesWorks.size(), 2);
    EXPECT_EQ(seriesWorks.at(0)->userPosition(), 1);
    ASSERT_EQ(seriesWorks.at(0)->seriesList().size(), 1);
    EXPECT_EQ(seriesWorks.at(0)->seriesList().first()->title(), QStringLiteral("Dune"));
    EXPECT_TRUE(seriesWorks.at(0)->seriesList().first()->isNumbered());
    EXPECT_EQ(seriesWorks.at(1)->userPosition(), 0);
    EXPECT_FALSE(seriesWorks.at(1)->seriesList().first()->isNumbered());

    // The pieces checked span several lines with their breaks, so they fix the order of
    // neighbouring entries as well as the labels. Authors are joined by a bare comma, categories
    // by a semicolon and a blank.
    const QString description = book->objectDescription();
    EXPECT_TRUE(description.contains(QStringLiteral("\nAuthors:Frank Herbert,Brian Herbert,Kevin J. Anderson\nPublisher:Ace Books\n"
                                                    "Pub Date:2005-08-02\n")));
    EXPECT_TRUE(description.contains(QStringLiteral("\nIDs:\n\tid_goodreads:234225\n\tisbn:0441013597\n")));
    EXPECT_TRUE(description.contains(QStringLiteral("\nCategory:fantasy; fiction; favorites; young-adult; series; magic\n"
                                                    "==================\nAssociated Series Works\n")));
    // endsWith makes the synopsis the last section: anything added after it in the description
    // fails here.
    EXPECT_TRUE(description.endsWith(QStringLiteral("==================\nSynopsis\n==================\n") + book->synopsis()));
}

TEST(GoodReadsBook, Identifiers)
{
    struct Row {
        const char* why;
        QByteArray children;
        QStringList pairs;
    };
    // The first row lists the elements backwards to show that the order of the pairs does not
    // follow the answer. The last row shows that "id_goodreads" is given even with an empty value,
    // whereas other identifiers without a value are left out.
    const Row rows[] = {
        {"every kind, in the table's order",
         "<marketplace_id>M</marketplace_id><kindle_asin>K</kindle_asin><asin>A</asin><isbn13>13</isbn13><isbn>10</isbn><id>1</id>",
         {"id_goodreads=1", "isbn=10", "isbn=13", "Amazon ID=A", "asin=K", "marketplace_id=M"}},
        {"isbn, isbn13 and kindle_asin", "<id>1</id><isbn>10</isbn><isbn13>13</isbn13><kindle_asin>K</kindle_asin><asin></asin>",
         {"id_goodreads=1", "isbn=10", "isbn=13", "asin=K"}},
        {"no id: the pair still leads", "<isbn>10</isbn>", {"id_goodreads=", "isbn=10"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(identifierTexts(*bookOf(r.children)), r.pairs);
    }
}

TEST(GoodReadsBook, PublicationDateIsNeverInvented)
{
    struct Row {
        const char* why;
        QByteArray children;
        const char* date; // "" none
    };
    // The date grows from the year: 2005 gives "2005", and with month 8 it becomes "2005-08",
    // padded to two digits. Without a readable year the month and day are dropped, so no date
    // exists at all.
    const Row rows[] = {
        {"year only", "<publication_year>2005</publication_year>", "2005"},
        {"year and month", "<publication_year>2005</publication_year><publication_month>8</publication_month>", "2005-08"},
        {"absent", "<title>T</title>", ""},
        {"month and day without a year", "<publication_month>8</publication_month><publication_day>2</publication_day>", ""},
        {"a year that is no number", "<publication_year>soon</publication_year>", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto book = bookOf("<id>1</id>" + r.children);
        const auto date = book->publicationDate();
        // A null and an empty QString compare equal, so a missing date matches the "" of the row.
        EXPECT_EQ(date ? date->text() : QString(), QString::fromLatin1(r.date));
        // The line break at the end keeps "2005" from being satisfied by "2005-08". A missing date
        // is written as "n/a".
        EXPECT_TRUE(book->objectDescription().contains(QStringLiteral("\nPub Date:") + (*r.date ? QString::fromLatin1(r.date) : QStringLiteral("n/a")) + QLatin1Char('\n')));
    }
}

TEST(GoodReadsBook, CategoriesFromThePopularShelves)
{
    struct Row {
        const char* why;
        QList<std::pair<QByteArray, QByteArray>> shelves;
        // Tells a stored empty list from no entry. category() returns an empty list for both, so
        // the test looks at the stored value too.
        std::optional<QStringList> stored; // none: no "category" entry
    };
    // "crown" is dropped because it contains "own". Shelves with the same whole count take one
    // place, and the later one wins: with a = 12.9 cut to 12, b = 12, c = 0 and d = 13, b replaces
    // a and the order by count is d, b, c.
    const Row rows[] = {
        {"owning and reading shelves passed over, any case, anywhere in the name",
         {{"Read-Later", "90"}, {"crown", "80"}, {"OWNED", "70"}, {"poetry", "60"}}, QStringList{"poetry"}},
        {"of two shelves with one count the later", {{"first", "10"}, {"second", "10"}, {"third", "5"}}, QStringList{"second", "third"}},
        {"a count of 12.9 is 12; a missing or unreadable one 0",
         {{"a", "12.9"}, {"b", "12"}, {"c", "x"}, {"d", "13"}}, QStringList{"d", "b", "c"}},
        {"all passed over: an empty list", {{"to-read", "5"}, {"own", "3"}}, QStringList{}},
        {"no shelves: nothing stored", {}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto book = bookOf("<id>1</id>" + shelves(r.shelves));
        EXPECT_EQ(book->valueForKey(QStringLiteral("category")).isValid(), r.stored.has_value());
        EXPECT_EQ(book->category(), r.stored.value_or(QStringList()));
    }
    // The child has a name and a count, but its element is not "shelf", so it does not count and
    // nothing is stored.
    const auto other = bookOf(R"(<id>1</id><popular_shelves><other name="x" count="9"/></popular_shelves>)");
    EXPECT_FALSE(other->valueForKey(QStringLiteral("category")).isValid());

    Dictionary data = Dictionary::create();
    // One entry that is not text spoils the whole list; "a" is not returned by itself.
    data.setValue(QStringLiteral("category"), QVariantList{QStringLiteral("a"), 3});
    EXPECT_TRUE(ZNTGoodReadsBook(data).category().isEmpty()) << "a list of something else is no list of names";
}

TEST(GoodReadsBook, ReviewWidgetPage)
{
    const QString widget = QStringLiteral("<div id=\"goodreads-widget\"><iframe src=\"https://w.example/r\"></iframe></div>");
    struct Row {
        const char* why;
        // As it stands in the XML answer, so already escaped once. Reading undoes that, and the
        // page must escape the text again for HTML.
        QByteArray title;
        const char* titleElement;
    };
    // In the last row the title holds the names of the page's own places. It must come out
    // unchanged: if the title were put in first and the widget's place searched for afterwards,
    // the widget would land inside the title element.
    const Row rows[] = {
        {"a plain title", "Dune", "<title>Dune</title>"},
        {"a script in the title stays text", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co", "<title>&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co</title>"},
        {"the page's own place names in the title are text", "$gdreads_review_widget $book_title",
         "<title>$gdreads_review_widget $book_title</title>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // CDATA brings the widget's markup in as text; without it the parser would turn it into
        // child elements.
        const auto book = bookOf("<id>1</id><title>" + r.title + "</title><reviews_widget><![CDATA[" + widget.toUtf8() + "]]></reviews_widget>");
        EXPECT_EQ(book->reviewsWidget(), widget);
        // The page is compared in full, so a change to its frame has to be repeated here. The
        // title goes in escaped, the widget as it is.
        EXPECT_EQ(book->reviewsWidgetAsHTML(),
                  QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\" />") + QString::fromUtf8(r.titleElement)
                      + QStringLiteral("<meta name=\"generator\" content=\"Brennick\"/></head><body>") + widget
                      + QStringLiteral("</body></html>"));
    }
    EXPECT_TRUE(bookOf("<id>1</id><title>Dune</title>")->reviewsWidgetAsHTML().isEmpty()) << "no widget, no page";
}

TEST(GoodReadsBook, WithoutAnIdOrOfAnotherName)
{
    // The nested author, series work and work have identifiers of their own, so if they are
    // missing below, the cause is the missing id of the book. The empty title_without_series makes
    // originalTitle() fall back to the title.
    const QByteArray children = "<title>T</title><title_without_series></title_without_series><publisher>P</publisher>"
                                "<authors><author><id>1</id><name>A</name></author></authors>"
                                "<series_works><series_work><id>2</id></series_work></series_works><work><id>3</id></work>";
    // Without an id the plain fields are still read, but the nested records are not made.
    const auto withoutId = bookOf(children);
    EXPECT_FALSE(withoutId->isValid());
    EXPECT_EQ(withoutId->publisher(), QStringLiteral("P"));
    EXPECT_EQ(withoutId->originalTitle(), QStringLiteral("T"));
    EXPECT_TRUE(withoutId->authors().isEmpty());
    EXPECT_TRUE(withoutId->seriesWorks().isEmpty());
    EXPECT_FALSE(withoutId->associatedWork());
    EXPECT_EQ(identifierTexts(*withoutId), QStringList{"id_goodreads="});

    // The same children with an id in front: now the nested records appear.
    const auto withId = bookOf("<id>9</id>" + children);
    EXPECT_EQ(withId->authorNames(), QStringList{"A"});
    EXPECT_EQ(withId->seriesWorks().size(), 1);
    ASSERT_TRUE(withId->associatedWork());

    const auto invalidAuthors = bookOf("<id>9</id><authors><author><name>no id</name></author><book><id>4</id></book></authors>");
    EXPECT_TRUE(invalidAuthors->authors().isEmpty()) << "invalid authors and other elements drop out";

    // An element of another name is not read at all, even though its id, title and year would fit
    // a book. The identifier pair remains, with nothing in it.
    const auto author = ZNTGoodReadsBook::create(elementOf("<author><id>1</id><title>T</title><publication_year>2005</publication_year></author>"));
    EXPECT_FALSE(author->isValid());
    EXPECT_TRUE(author->title().isEmpty());
    EXPECT_FALSE(author->publicationDate());
    EXPECT_EQ(identifierTexts(*author), QStringList{"id_goodreads="});
    // A null element gives an empty book and not a null reference.
    EXPECT_TRUE(ZNTGoodReadsBook::create(nullptr)->data().isEmpty());
    // "best_book" is the second element name taken as a book.
    EXPECT_EQ(ZNTGoodReadsBook::create(elementOf("<best_book><id>5</id></best_book>"))->uid(), QStringLiteral("5"));
}
