// The reports of a book, a collection and a contributor: golden texts over a
// real library, the short description's cut, the placeholders, and no
// markup from the library's data in any of them.
#include "reports/BookCoreHTMLReports.h"

#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppModelEnvironment.h"
#include "reports/BookCoreHTMLBlocks.h"
#include "support/PictureBytes.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Shared by the two helpers below, so that what one blanks out is what the other decodes. It is
// compiled once, on first use; group 2 holds the data.
const QRegularExpression& dataAddress()
{
    static const QRegularExpression address(QStringLiteral("src='data:image/(png|jpg);base64,([^']*)'"));
    return address;
}

// The report with each picture's data written "src='…'", for golden texts.
QString withoutPictureData(const QString& report)
{
    QString out = report;
    // The picture type goes along with the data, so the golden texts don't tell PNG from JPG.
    // Elements without src keep their form and would show up as a difference.
    return out.replace(dataAddress(), QStringLiteral("src='…'"));
}

// The pictures of the report's img elements, in order.
QList<QImage> picturesOf(const QString& report)
{
    QList<QImage> pictures;
    // Elements without data are skipped, so a position in the list counts pictures with data, not
    // img elements. Data that can't be decoded still takes its place, as a null image.
    for (auto it = dataAddress().globalMatch(report); it.hasNext();) {
        QByteArray base64 = it.next().captured(2).toLatin1();
        base64.replace("\r\n", "");
        pictures.append(QImage::fromData(QByteArray::fromBase64(base64)));
    }
    return pictures;
}

QImage filled(int width, int height, QColor colour)
{
    // A new QImage has undefined pixels, so it must be filled before use.
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QImage resourcePicture(const char* name)
{
    // The result is null when the resource can't be loaded. Tests check for that before they
    // compare with it.
    return QImage(AppModelEnvironment::shared()->resource(QLatin1String(name), QStringLiteral("png"), QString()).path());
}

// The img element of the item reports' picture cell for that picture.
QString pictureCell(const QImage& picture)
{
    // Uses the size and the alt text that the reports use, so the result can be searched for in a
    // report as a whole, data included. This is how a test tells which picture was chosen.
    return BookCoreHTMLBlocks::htmlImageFromPicture(picture, QSize(100, 100), QStringLiteral("Collection's Image"), QString());
}

DBLocationRef webLocation(const QString& url, const QString& label)
{
    auto location = std::make_shared<DBLocation>(url.toUtf8(), QStringLiteral("urlType"));
    // An empty label is allowed; the link then reads "Show Url for Info".
    location->setLabel(label);
    return location;
}

// The opening of a collection's or contributor's report with its picture,
// the picture's data left out.
const QString kPictureTable = QStringLiteral(
    "<table width='100%' class='dbreport' id='dbreport' > <tr><td width='105' height='100%' align='center' "
    "valign='top'> <img alt='Collection&#39;s Image' src='…' /> </td><td> ");

// A small RTF text: "Spice must flow." in bold.
const char* const kRtfSynopsis = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\b Spice must flow.}";

// Gives each test a fresh, connected library in a folder of its own. The usual path is to fill a
// record, store it, read it back, and compare its report with a golden text built from the ids the
// library gave out.
class ItemReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mLibrary = std::make_shared<AppDatabase>();
        // Assertions in SetUp end the test before its body runs, so the tests can use the library
        // without checking it again.
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(mFolder.path()))));
    }

    // A record with what every book report here shows.
    static ZNTEBookLib::ZNTEBookRef record(const QString& title)
    {
        // Needs no library, so books outside one can be built from it too. Tests change single
        // values afterwards, and each call gives a new record.
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        record->setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
        record->setPublisher(QStringLiteral("Ace"));
        record->setCategory(QStringLiteral("Fiction"));
        record->setLanguage(QStringLiteral("en"));
        record->setPubblicationDate(QDate(1965, 8, 1));
        record->setRating(3.5);
        record->setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593"))});
        return record;
    }

    // The book stored, then read back as the library hands it out.
    AppBookRef store(const AppBookRef& book)
    {
        QList<AppBookRef> books{book};
        // The functions that return a value can't use the ASSERT macros, which need a void
        // function, so failures are recorded here and the test goes on. The caller has to check
        // the result before using it.
        EXPECT_EQ(mLibrary->updateBooks(books).size(), 1);
        // The id is read after the update, as the stored book is looked up by it. Reading back
        // makes the reports show what the library kept, not what the test put in.
        const AppBookRef stored = mLibrary->bookByID(book->resource()->id());
        EXPECT_TRUE(stored);
        return stored;
    }

    AppBookRef storedDune()
    {
        const ZNTEBookLib::ZNTEBookRef dune = record(QStringLiteral("Dune"));
        dune->setCover(pngOf(filled(60, 90, Qt::red)));
        dune->setSynopsis(QString::fromLatin1(kRtfSynopsis));
        auto book = std::make_shared<AppBook>(dune);
        book->addReview(std::make_shared<DBReviews>(QStringLiteral("Vast.")));
        return store(book);
    }

    // Declared before the library, and so destroyed after it: the library lets go of its files
    // before the folder is removed.
    QTemporaryDir mFolder;
    AppDatabaseRef mLibrary;
};

} // namespace

// Pieces of the golden texts below.
const QString kStars35 = QStringLiteral(
    "<table  height='20'><tr>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='HST' src='…' /></td></tr></table>");
// A rating of 4.0 gives four whole stars and no further cell, since nothing is left over for a
// half.
const QString kStars4 = QStringLiteral(
    "<table  height='20'><tr>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
    "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td></tr></table>");

// Each part of the report is built once as a golden text and then combined for the four forms, so
// a row shows at a glance which parts a form has and in what order.
TEST_F(ItemReports, BookReportInEachFormOfALibraryBook)
{
    const QString epub = writeFile(QDir(mFolder.path()).filePath(QStringLiteral("elsewhere/dune.epub")), "epub");
    const ZNTEBookLib::ZNTEBookRef dune = record(QStringLiteral("Dune"));
    dune->setCover(pngOf(filled(60, 90, Qt::red)));
    dune->setSynopsis(QString::fromLatin1(kRtfSynopsis));
    auto made = std::make_shared<AppBook>(dune);
    made->addFormat(std::make_shared<DBResourceFormat>(FolderItem(epub), QString()));
    made->addReview(std::make_shared<DBReviews>(QStringLiteral("Vast.")));
    const AppBookRef book = store(made);
    ASSERT_TRUE(book);
    const QString id = QString::number(book->resource()->id());
    // Storing the book made contributors of the record's names. Their ids can't be known in
    // advance, so they are read from the library for the links expected below.
    const QList<AppBookContributorRef> authors =
        LibraryContributors(*mLibrary).listOfContributorsForBook(book, QStringLiteral("aut"), BookDetail::Full);
    const QList<AppBookContributorRef> publishers =
        LibraryContributors(*mLibrary).listOfContributorsForBook(book, QStringLiteral("pbl"), BookDetail::Full);
    // The lists are indexed further down, so their sizes must be right first: two authors and one
    // publisher.
    ASSERT_EQ(authors.size(), 2);
    ASSERT_EQ(publishers.size(), 1);
    const auto idOf = [](const AppBookContributorRef& c) { return QString::number(c->contributor()->id()); };

    // This piece ends with the separating blank, while the pieces after the head begin with
    // theirs. The head can therefore open the report with or without a cover. The alt text is the
    // same even when there is a cover.
    const QString cover = QStringLiteral("<center> <img alt='No cover available' src='…' /> </center> ");
    const QString head = QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'><a href='book://") + id
        + QStringLiteral("'>Dune</a></p> <strong>ID</strong>:  ") + id;
    const QString formats = QStringLiteral(" <p> <a href=\"") + QUrl::fromLocalFile(epub).toString(QUrl::FullyEncoded)
        + QStringLiteral("\">EPUB</a> </p>");
    // The ISBN has its own paragraph, and the rest shares a second one. A contributor's link holds
    // its id and its role, joined by an underscore, so a person in two roles has two addresses.
    const QString details = QStringLiteral(" <p> ISBN: 9780441013593 </p> <p> <strong>Author(s)</strong>:  "
                                           "<a href='contributor://")
        + idOf(authors[0]) + QStringLiteral("_aut'>Frank Herbert</a>, <a href='contributor://") + idOf(authors[1])
        + QStringLiteral("_aut'>Brian Herbert</a> <br/> <strong>Publisher</strong>:  <a href='contributor://")
        + idOf(publishers[0])
        + QStringLiteral("_pbl'>Ace</a> <br/> <strong>Published</strong>:  1965 <br/> "
                         "<strong>Language</strong>:  English <br/> <strong>Genre</strong>:  Fiction  ")
        + kStars35 + QStringLiteral(" </p>");
    // The rich text is expected as HTML, with its bold and its font carried over as styles.
    const QString synopsis = QStringLiteral(" <p class='bookbeginsection' id='bookbeginsection'>Synopsis</p> "
                                            "<p><span style=\"font-weight: bold;font-family: Helvetica\">Spice must flow.</span></p>");
    // The review was made from its text alone, and the report then signs it "My Review".
    const QString reviews = QStringLiteral(" <p class='bookbeginsection' id='bookbeginsection'>Review</p> "
                                           "<p class='bookreview' id='bookreview'> <i>Vast.</i> <br/> "
                                           "<strong class='bookreviewsource' id='bookreviewsource'> My Review </strong> </p>");
    const QString briefReviews = QStringLiteral(" <strong>Review</strong>: 1");

    struct Row {
        const char* why;
        ReportForms form;
        QString expected;
    };
    // Picture without Brief means the full form with the cover. Brief takes away the formats and
    // the synopsis and replaces the reviews with their number; the details stay the same in each
    // form.
    const Row rows[] = {
        {"full with the cover", ReportForm::Picture, cover + head + formats + details + synopsis + reviews},
        {"full without the cover", ReportForm::Full, head + formats + details + synopsis + reviews},
        {"brief with the cover: no formats, no synopsis, reviews counted", ReportForm::Brief | ReportForm::Picture,
         cover + head + details + briefReviews},
        {"brief without the cover", ReportForm::Brief, head + details + briefReviews},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString report = BookCoreHTMLReports::reportForBook(book, mLibrary.get(), r.form, 400);
        // The picture data is blanked out here and the cover itself is checked below by its
        // pixels.
        EXPECT_EQ(withoutPictureData(report).toStdString(), r.expected.toStdString());
        // Without the cover, the first picture of the report would be a star.
        if (!r.form.testFlag(ReportForm::Picture))
            continue;
        // The cover, fitted into 85 % of the viewer's 400 pixels by 282, centred.
        const QImage drawn = picturesOf(report).value(0);
        // 85 % of 400 is 340. The cover of 60 x 90 is limited by the height: 282 / 90 is about
        // 3.13, which makes it 188 x 282, with 76 clear pixels on each side.
        ASSERT_EQ(drawn.size(), QSize(340, 282));
        // The middle of the drawn picture, well inside the cover, whose columns run from about 76
        // to 264.
        const QColor middle = drawn.pixelColor(170, 141);    // the stored cover is a JPEG: nearly red
        EXPECT_GT(middle.red(), 240);
        EXPECT_LT(middle.green() + middle.blue(), 20);
        // Column 10 is within the left margin, so it must be transparent and not painted with a
        // background.
        EXPECT_EQ(qAlpha(drawn.pixel(10, 141)), 0) << "the margins beside a narrow cover stay clear";
    }
}

TEST_F(ItemReports, BookReportDetailsOfTheEdgeCases)
{
    // A book of no library: the record's names, escaped, no links.
    const ZNTEBookLib::ZNTEBookRef loose = record(QStringLiteral("Loose"));
    loose->setAuthors({QStringLiteral("A & B"), QStringLiteral("C <D>")});
    loose->setPublisher(QStringLiteral("Q & A"));
    // With no library to ask, the names come from the record and stand as escaped text. A book
    // that was never stored shows the id 0.
    const QString outside = BookCoreHTMLReports::reportForBook(std::make_shared<AppBook>(loose), nullptr,
                                                               ReportForm::Brief, 400);
    EXPECT_TRUE(outside.startsWith(QStringLiteral(
        "<p class='bookbeginsection' id='bookbeginsection'>Loose</p> <strong>ID</strong>:  0 <p> ISBN: 9780441013593 </p> "
        "<p> <strong>Author(s)</strong>:  A &amp; B, C &lt;D&gt; <br/> <strong>Publisher</strong>:  Q &amp; A <br/> ")))
        << outside.toStdString();

    // No date: the label alone, never the current year.
    const ZNTEBookLib::ZNTEBookRef undated = record(QStringLiteral("Undated"));
    // The shared record has a date, so it is taken out again by its key.
    undated->setValueForKey(QStringLiteral("date"), QVariant());
    // Had the date stayed, the report would rightly show 1965 and the check for an empty label
    // would fail for the wrong reason.
    ASSERT_FALSE(undated->pubblicationDate());
    const QString noYear = BookCoreHTMLReports::reportForBook(std::make_shared<AppBook>(undated), nullptr,
                                                              ReportForm::Brief, 400);
    EXPECT_TRUE(noYear.contains(QStringLiteral("<strong>Published</strong>:   <br/> <strong>Language</strong>")))
        << noYear.toStdString();
    // Catches a missing date that is replaced by today's somewhere on the way.
    EXPECT_FALSE(noYear.contains(QString::number(QDate::currentDate().year())));

    // Ratings: whole stars and a half; no row below one star.
    struct Rating { const char* why; double rating; QString row; };
    // A rating of 0 leaves no table. The two blanks before it and the one after it then stand
    // together between the genre and the end of the paragraph.
    const Rating ratings[] = {{"three and a half", 3.5, kStars35}, {"four", 4.0, kStars4}, {"none", 0.0, QString()}};
    for (const Rating& r : ratings) {
        SCOPED_TRACE(r.why);
        // The same record serves all the ratings, and each round wraps it in a new book.
        undated->setRating(r.rating);
        const QString report = withoutPictureData(BookCoreHTMLReports::reportForBook(
            std::make_shared<AppBook>(undated), nullptr, ReportForm::Brief, 400));
        EXPECT_TRUE(report.contains(QStringLiteral("<strong>Genre</strong>:  Fiction  ") + r.row + QStringLiteral(" </p>")))
            << report.toStdString();
    }

    // The synopsis: none shows no heading; a plain or rich one is shown as HTML.
    struct Synopsis { const char* why; QString stored; QString tail; };
    // Each tail starts at the end of the star table, which shows that nothing stands between the
    // details and the heading. With no synopsis, the report ends right after the details and a
    // blank.
    const Synopsis synopses[] = {
        {"empty: no heading", QString(), QStringLiteral("</table> </p> ")},
        {"plain text, escaped", QStringLiteral("Worms <and> spice"),
         QStringLiteral("</table> </p> <p class='bookbeginsection' id='bookbeginsection'>Synopsis</p> "
                        "<p>Worms &lt;and&gt; spice</p> ")},
        {"rich text", QString::fromLatin1(kRtfSynopsis),
         QStringLiteral("</table> </p> <p class='bookbeginsection' id='bookbeginsection'>Synopsis</p> "
                        "<p><span style=\"font-weight: bold;font-family: Helvetica\">Spice must flow.</span></p> ")},
    };
    for (const Synopsis& r : synopses) {
        SCOPED_TRACE(r.why);
        // The last rating above was 0. The tails begin with the end of a star table, so there has
        // to be a rating again.
        undated->setRating(4.0);
        undated->setSynopsis(r.stored);
        const QString report = BookCoreHTMLReports::reportForBook(std::make_shared<AppBook>(undated), nullptr,
                                                                  ReportForm::Full, 400);
        // These books have no reviews, so the synopsis is the last part and the end of the report
        // can be compared.
        EXPECT_TRUE(report.endsWith(r.tail)) << report.toStdString();
    }
    // The library is given, so the empty result comes from the missing book alone.
    EXPECT_TRUE(BookCoreHTMLReports::reportForBook(nullptr, mLibrary.get(), ReportForm::Full, 400).isEmpty());
}

// The record's publisher text decides whether publishers are shown at all; the linked contributors
// are used only when that text is there.
TEST_F(ItemReports, BookReportOfALibraryBookWithoutPublisherTextHidesItsLinkedPublishers)
{
    const AppBookRef book = store(std::make_shared<AppBook>(record(QStringLiteral("Dune"))));
    // Makes sure that a publisher is linked, or its absence from the report would prove nothing.
    ASSERT_EQ(LibraryContributors(*mLibrary).listOfContributorsForBook(book, QStringLiteral("pbl"), BookDetail::Full).size(), 1);
    // Changes just the record in memory. Nothing is stored, so the link in the library remains.
    book->book()->setPublisher(QString());
    const QString report = BookCoreHTMLReports::reportForBook(book, mLibrary.get(), ReportForm::Brief, 400);
    EXPECT_TRUE(report.contains(QStringLiteral("<strong>Publisher</strong>:   <br/> <strong>Published</strong>")))
        << report.toStdString();
    // The suffix "_pbl" is part of each publisher's link, so this finds a link whatever its id.
    EXPECT_FALSE(report.contains(QStringLiteral("_pbl'")));
}

// Compares the three forms as whole texts first, then checks where the picture comes from: the
// collection itself, the library, or the placeholder.
TEST_F(ItemReports, CollectionReportInItsForms)
{
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga & Co"));
    saga->collection()->setRating(2.5);
    saga->collection()->setAccrualPolicy(QStringLiteral("closed"));
    saga->collection()->setAccrualPeriodicity(QStringLiteral("annual"));
    // The line break separates the forms: the full one makes two paragraphs of the text, the brief
    // one stops at the break and adds the mark.
    saga->setDescription(QStringLiteral("First line.\nSecond."));
    saga->setLocation(webLocation(QStringLiteral("https://example.org/saga"), QStringLiteral("Home page")));
    const QImage own = filled(40, 20, Qt::green);
    saga->setImage(own);
    ASSERT_TRUE(LibraryCollections(*mLibrary).updateCollections(saga));
    // The id is read after the update, since the brief title links to the stored collection.
    const QString id = QString::number(saga->collection()->id());

    const QString stars = QStringLiteral(
        "<table  height='20'><tr>"
        "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
        "<td align='center' valign='center' width='18'><img alt='ST' src='…' /></td>"
        "<td align='center' valign='center' width='18'><img alt='HST' src='…' /></td></tr></table>");
    // The part that stays the same in each form: the link with its label, the stars for 2.5, and
    // the two policy lines, where "closed" and "annual" appear as readable names.
    const QString rest = QStringLiteral(" <a href=\"https://example.org/saga\">Home page</a> <p> ") + stars
        + QStringLiteral(" Status:  Closed <br/> Periodicity:  Annual </p>");
    struct Row {
        const char* why;
        ReportForms form;
        QString expected;
    };
    // Only the brief form makes a link of the title. In the form with the picture, the table
    // closes before the description, which then uses the full width.
    const Row rows[] = {
        {"full with the picture", ReportForm::Picture,
         kPictureTable + QStringLiteral("<h4>Saga &amp; Co</h4>") + rest
             + QStringLiteral(" </td></tr></table> <p><p>First line.</p>\n<p>Second.</p></p>")},
        {"full without it", ReportForm::Full,
         QStringLiteral("<h4>Saga &amp; Co</h4>") + rest + QStringLiteral(" <p><p>First line.</p>\n<p>Second.</p></p>")},
        {"brief: the title links, the description is its first line", ReportForm::Brief,
         QStringLiteral("<h4><a href='collection://") + id + QStringLiteral("'>Saga &amp; Co</a></h4>") + rest
             + QStringLiteral(" <p>First line. (...)</p>")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(withoutPictureData(BookCoreHTMLReports::reportForCollection(saga, mLibrary.get(), r.form)).toStdString(),
                  r.expected.toStdString());
    }

    // The picture: the collection's own, the stored one of a collection
    // read without it, the placeholder for none.
    const QString withOwn = BookCoreHTMLReports::reportForCollection(saga, nullptr, ReportForm::Picture);
    EXPECT_TRUE(withOwn.contains(pictureCell(own)));
    // The basic list leaves pictures out, which the assertion confirms. The report then has to
    // fetch the stored one through the library. On an empty list value(0) gives a null reference,
    // and the assertion catches that too.
    const AppBookCollectionRef listed = LibraryCollections(*mLibrary).listOfCollections(QString(), BookDetail::Basic).value(0);
    ASSERT_TRUE(listed && listed->image().isNull());
    // The picture opens the report, ahead of the stars, so it is the first in the list.
    const QImage stored = picturesOf(BookCoreHTMLReports::reportForCollection(listed, mLibrary.get(), ReportForm::Picture)).value(0);
    ASSERT_EQ(stored.size(), QSize(100, 100));
    // The stored 40 x 20 picture is enlarged to 100 x 50 and covers rows 25 to 74, so the middle
    // is green. Limits are used in place of an exact colour, as storing may change it a little.
    EXPECT_GT(stored.pixelColor(50, 50).green(), 200) << "the stored cover, drawn in the middle";
    EXPECT_LT(stored.pixelColor(50, 50).red(), 60);
    const QString placeholder = BookCoreHTMLReports::reportForCollection(
        std::make_shared<AppBookCollection>(QStringLiteral("Bare")), nullptr, ReportForm::Picture);
    // The placeholder must have loaded, or the comparison below would not be made with a real
    // picture.
    ASSERT_FALSE(resourcePicture("mycollection_512").isNull());
    EXPECT_TRUE(placeholder.contains(pictureCell(resourcePicture("mycollection_512"))));
    EXPECT_TRUE(BookCoreHTMLReports::reportForCollection(nullptr, mLibrary.get(), ReportForm::Full).isEmpty());
}

// Runs without a library: the collections are built in memory and never stored. The table goes
// through the kinds of address, then through the status and periodicity lines.
TEST(CollectionReport, WebLocationAndDetailsParagraph)
{
    struct Row {
        const char* why;
        DBLocationRef location;
        QString policy;
        QString periodicity;
        QString expected;
    };
    // The web and mail addresses become links, and the address of any other scheme tested here is
    // shown as escaped text without its label. The details paragraph is there even when empty: its
    // two blanks are the separators around the missing star row. A policy outside the lists is
    // shown as its own type, escaped.
    const Row rows[] = {
        {"a web location with its label",
         webLocation(QStringLiteral("https://example.org/a?b=1&c=2"), QStringLiteral("Info & more")), {}, {},
         QStringLiteral("<h4>Saga</h4> <a href=\"https://example.org/a?b=1&amp;c=2\">Info &amp; more</a> <p>  </p>")},
        {"a web location without label", webLocation(QStringLiteral("https://example.org/"), QString()), {}, {},
         QStringLiteral("<h4>Saga</h4> <a href=\"https://example.org/\">Show Url for Info</a> <p>  </p>")},
        {"another kind of location",
         std::make_shared<DBLocation>(QByteArray("/home/x"), QStringLiteral("pathType")), {}, {},
         QStringLiteral("<h4>Saga</h4> <p>  </p>")},
        {"an address without scheme: its text", webLocation(QStringLiteral("example.org"), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> example.org <p>  </p>")},
        {"a mail address is a link", webLocation(QStringLiteral("mailto:ann@example.org"), QStringLiteral("Write")), {}, {},
         QStringLiteral("<h4>Saga</h4> <a href=\"mailto:ann@example.org\">Write</a> <p>  </p>")},
        {"a scheme in capitals with spaces around", webLocation(QStringLiteral(" HTTPS://example.org/ "), QString()), {}, {},
         QStringLiteral("<h4>Saga</h4> <a href=\"HTTPS://example.org/\">Show Url for Info</a> <p>  </p>")},
        {"javascript with slashes: text", webLocation(QStringLiteral("javascript://x%0Aalert(1)"), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> javascript://x%0Aalert(1) <p>  </p>")},
        {"javascript split by a tab: text",
         webLocation(QStringLiteral("java\tscript://x/<b>\"'"), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> java\tscript://x/&lt;b&gt;\"' <p>  </p>")},
        {"data: text", webLocation(QStringLiteral("data://text/html,<script>1</script>"), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> data://text/html,&lt;script&gt;1&lt;/script&gt; <p>  </p>")},
        {"a file address: text", webLocation(QStringLiteral("file:///etc/passwd"), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> file:///etc/passwd <p>  </p>")},
        {"an empty address: nothing", webLocation(QString(), QStringLiteral("x")), {}, {},
         QStringLiteral("<h4>Saga</h4> <p>  </p>")},
        {"no policy: no status line", nullptr, {}, QStringLiteral("annual"),
         QStringLiteral("<h4>Saga</h4> <p>  Periodicity:  Annual </p>")},
        {"no periodicity", nullptr, QStringLiteral("passive"), {},
         QStringLiteral("<h4>Saga</h4> <p>  Status:  Passive <br/> </p>")},
        {"a policy the lists do not know: the type itself, escaped", nullptr, QStringLiteral("odd<type>"), {},
         QStringLiteral("<h4>Saga</h4> <p>  Status:  odd&lt;type&gt; <br/> </p>")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga"));
        // Some rows pass no location at all, which must give the same result as one that can't be
        // shown.
        saga->setLocation(r.location);
        saga->collection()->setAccrualPolicy(r.policy);
        saga->collection()->setAccrualPeriodicity(r.periodicity);
        EXPECT_EQ(BookCoreHTMLReports::reportForCollection(saga, nullptr, ReportForm::Full).toStdString(),
                  r.expected.toStdString());
    }
}

// The short report of a collection cuts its description as an author's
// is cut: its plain text up to its first line end, else its first ".",
// followed by " (...)".
TEST(CollectionReport, BriefDescriptionIsItsFirstLineOrSentence)
{
    struct Row {
        const char* why;
        QString description;
        // Null and empty differ here: a null string means that the report has no paragraph.
        QString shown;                               // the paragraph's inner HTML; none: no paragraph
    };
    // The line end is looked for before the period. "Alpha. Beta." has no line end and is cut at
    // its period, position 5, to "Alpha". With "\nGamma" after it, the line end at position 12
    // wins and both periods stay. A cut at position 0 leaves the mark alone, and a text that isn't
    // cut gets no mark.
    const Row rows[] = {
        {"two lines: the first", QStringLiteral("Alpha\nBeta"), QStringLiteral("Alpha (...)")},
        {"two sentences: the first, without its period", QStringLiteral("Alpha. Beta."), QStringLiteral("Alpha (...)")},
        {"a first line holding a period, then a second line: cut at the line end, the period stays",
         QStringLiteral("Alpha. Beta.\nGamma"), QStringLiteral("Alpha. Beta. (...)")},
        {"neither a line end nor a period: whole", QStringLiteral("Alpha and Beta"), QStringLiteral("Alpha and Beta")},
        {"beginning with a line end: the mark alone", QStringLiteral("\nAlpha"), QStringLiteral(" (...)")},
        {"one character: no paragraph", QStringLiteral("A"), QString()},
        {"none: no paragraph", QString(), QString()},
        {"two characters: shown", QStringLiteral("AB"), QStringLiteral("AB")},
        {"rich text: its plain text, cut at its first paragraph's end", QStringLiteral("{\\rtf1\\ansi First.\\par Second.}"),
         QStringLiteral("First. (...)")},
        {"markup stays text", QStringLiteral("A <b>bold</b> claim. More."), QStringLiteral("A &lt;b&gt;bold&lt;/b&gt; claim (...)")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga"));
        saga->setDescription(r.description);
        // The heading and the empty details paragraph are the same for each row, so the paragraph
        // of the description is the one part that varies.
        const QString expected = QStringLiteral("<h4>Saga</h4> <p>  </p>")
            + (r.shown.isNull() ? QString() : QStringLiteral(" <p>") + r.shown + QStringLiteral("</p>"));
        EXPECT_EQ(BookCoreHTMLReports::reportForCollection(saga, nullptr, ReportForm::Brief).toStdString(),
                  expected.toStdString());
    }
}

// Compares whole reports first, then the placeholder for each role, and last a portrait that was
// stored in the library.
TEST_F(ItemReports, ContributorReportInItsForms)
{
    auto author = std::make_shared<AppBookContributor>(QStringLiteral("Frank <Herbert>"));
    // Has neither a line end nor a period, so the brief form has nowhere to cut and shows it
    // whole, without the mark.
    author->description = QStringLiteral("Wrote Dune! Did he? Yes");
    author->setLocation(webLocation(QStringLiteral("https://example.org/fh"), QString()));
    ASSERT_TRUE(LibraryContributors(*mLibrary).updateContributors(author));
    // The brief heading links to this id, which is read after storing.
    const QString id = QString::number(author->contributor()->id());
    const QString link = QStringLiteral(" <a href=\"https://example.org/fh\">Show Url for Info</a>");
    struct Row {
        const char* why;
        ReportForms form;
        QString expected;
    };
    // No role was set, and the link still ends in "_aut": a new contributor counts as an author.
    // The picture cell is the one used for collections, alt text included.
    const Row rows[] = {
        {"full with the picture", ReportForm::Picture,
         kPictureTable + QStringLiteral("<h4>Frank &lt;Herbert&gt;</h4>") + link
             + QStringLiteral(" </td></tr></table> <p><p>Wrote Dune! Did he? Yes</p></p>")},
        {"brief: a link, and the description's first sentence as plain text (\"!\" and \"?\" end none: whole)", ReportForm::Brief,
         QStringLiteral("<h4><a href='contributor://") + id + QStringLiteral("_aut'>Frank &lt;Herbert&gt;</a></h4>") + link
             + QStringLiteral(" <p>Wrote Dune! Did he? Yes</p>")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(withoutPictureData(BookCoreHTMLReports::reportForContributor(author, mLibrary.get(), r.form)).toStdString(),
                  r.expected.toStdString());
    }

    // Without a picture of its own: the placeholder of its role.
    struct Role { const char* role; const char* picture; };
    // Authors and publishers have a picture each. Another role, or an empty one, falls back to the
    // same neutral picture.
    for (const Role& r : {Role{"aut", "author"}, Role{"pbl", "publisher"}, Role{"edt", "dottedrect"}, Role{"", "dottedrect"}}) {
        SCOPED_TRACE(r.role);
        auto someone = std::make_shared<AppBookContributor>(QStringLiteral("Someone"));
        someone->role = QLatin1String(r.role);
        // A picture that failed to load would leave nothing real to compare with below.
        ASSERT_FALSE(resourcePicture(r.picture).isNull());
        EXPECT_TRUE(BookCoreHTMLReports::reportForContributor(someone, nullptr, ReportForm::Picture)
                        .contains(pictureCell(resourcePicture(r.picture))));
    }
    // A portrait stored in the library, read through it.
    auto painted = std::make_shared<AppBookContributor>(QStringLiteral("Painted"));
    // A square picture fills the 100 x 100 cell completely, so its middle is blue whatever the
    // margins.
    painted->setImage(filled(30, 30, Qt::blue));
    ASSERT_TRUE(LibraryContributors(*mLibrary).updateContributors(painted));
    AppBookContributorRef listed;
    // The library already holds another author, so the right one is picked by its id; the other
    // entries leave the result as it was.
    for (const AppBookContributorRef& c : LibraryContributors(*mLibrary).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Full))
        listed = c->contributor()->id() == painted->contributor()->id() ? c : listed;
    // If the list did not have it, it is read by id, so the check of the portrait doesn't depend
    // on the listing.
    const AppBookContributorRef read = listed ? listed : LibraryContributors(*mLibrary).contributorByID(painted->contributor()->id(), QStringLiteral("aut"));
    ASSERT_TRUE(read);
    const QImage portrait = picturesOf(BookCoreHTMLReports::reportForContributor(read, mLibrary.get(), ReportForm::Picture)).value(0);
    ASSERT_EQ(portrait.size(), QSize(100, 100));
    // A limit in place of the exact blue, since the stored picture may differ slightly from the
    // one given.
    EXPECT_GT(portrait.pixelColor(50, 50).blue(), 200);
    EXPECT_TRUE(BookCoreHTMLReports::reportForContributor(nullptr, mLibrary.get(), ReportForm::Full).isEmpty());
}

// The short report of a contributor (Show Summary's) gives its
// description's first line or sentence and " (...)".
TEST(ContributorReport, BriefDescriptionIsItsFirstLineOrSentence)
{
    struct Row {
        const char* why;
        QString description;
        // Null stands for no paragraph, and each other value is the exact inner HTML.
        QString shown;                               // the paragraph's inner HTML; none: no paragraph
    };
    // The order of the searches shows in "Dr. Frank\nWrote Dune.": the period at position 2 is
    // ignored because there is a line end later on. In "Only one. Two." the closing paragraph mark
    // of the rich text is not taken as a line end, so the period at position 8 cuts it.
    const Row rows[] = {
        {"two sentences: the first, without its stop", QStringLiteral("Wrote Dune. Lived in Tacoma."),
         QStringLiteral("Wrote Dune (...)")},
        {"a first line ending in a stop keeps it: the line break is looked for first",
         QStringLiteral("Wrote Dune.\nLived in Tacoma."), QStringLiteral("Wrote Dune. (...)")},
        {"a line break anywhere wins over a stop before it", QStringLiteral("Dr. Frank\nWrote Dune."),
         QStringLiteral("Dr. Frank (...)")},
        {"a description opening with a stop: only the mark", QStringLiteral(".net writer"), QStringLiteral(" (...)")},
        {"\"!\" and \"?\" end no sentence: whole", QStringLiteral("Wrote Dune! Did he? Yes"),
         QStringLiteral("Wrote Dune! Did he? Yes")},
        {"rich text: its plain text, cut at its first paragraph's end", QStringLiteral("{\\rtf1\\ansi First one.\\par Second.\\par}"),
         QStringLiteral("First one. (...)")},
        {"rich text of one paragraph: the mark that ends it is no break", QStringLiteral("{\\rtf1\\ansi Only one. Two.\\par}"),
         QStringLiteral("Only one (...)")},
        {"markup stays text", QStringLiteral("A <b>bold</b> claim. More."), QStringLiteral("A &lt;b&gt;bold&lt;/b&gt; claim (...)")},
        {"one character: no paragraph", QStringLiteral("A"), QString()},
        {"two characters: shown", QStringLiteral("AB"), QStringLiteral("AB")},
        {"none: no paragraph", QString(), QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto author = std::make_shared<AppBookContributor>(QStringLiteral("Frank"));
        author->description = r.description;
        const QString report = BookCoreHTMLReports::reportForContributor(author, nullptr, ReportForm::Brief);
        const QString heading = QStringLiteral("<h4>");
        ASSERT_TRUE(report.startsWith(heading)) << report.toStdString();
        // The brief report has the description right after the heading, so its paragraph is found
        // by the two tags together. The result is -1 when there is none.
        const qsizetype paragraph = report.indexOf(QStringLiteral("</h4> <p>"));
        // Without a paragraph there is no text to compare, so the checks below are skipped for
        // these rows.
        if (r.shown.isNull()) {
            EXPECT_LT(paragraph, 0) << report.toStdString();
            continue;
        }
        // Comparing the end of the report also shows that nothing follows the description.
        EXPECT_TRUE(report.endsWith(QStringLiteral("</h4> <p>") + r.shown + QStringLiteral("</p>"))) << report.toStdString();
        // The full form keeps the whole description.
        EXPECT_FALSE(BookCoreHTMLReports::reportForContributor(author, nullptr, ReportForm::Full).contains(QStringLiteral("(...)")));
    }
}

// Puts the same text into the fields of a book, a collection and a contributor and makes their
// reports in two forms. Each report is then checked twice: as source, where no tag may come from
// the data, and as a page, where the text must read exactly as it was stored.
TEST_F(ItemReports, NoMarkupFromTheLibraryInAnyReport)
{
    // A script element, an image with a handler, and both kinds of quotes with an ampersand and a
    // tag. None has a line end or a period, so the brief forms don't cut them and they can be
    // looked for whole in each report.
    const QString hostile[] = {
        QStringLiteral("<script>alert(1)</script>"),
        QStringLiteral("<img src=x onerror=alert(1)>"),
        QStringLiteral("\"quoted\" & 'single' <b>"),
    };
    // Every img element of ours, which the data must never add to.
    const QRegularExpression ours(QStringLiteral(
        "<img alt='[^'<>]*'( src='data:image/(png|jpg);base64,[A-Za-z0-9+/=\\r\\n]*')? />"));
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        // The text serves as the title. The rating of the shared record stays, so the report also
        // has img elements of its own among the data.
        const ZNTEBookLib::ZNTEBookRef bad = record(text);
        bad->setAuthors({text, QStringLiteral("Plain Name")});
        bad->setPublisher(text);
        bad->setCategory(text);
        bad->setOwnerCollection(text);
        bad->setIndexInOwnerCollection(2);
        // The stored book takes the path through the library, with links for its contributors. The
        // unstored one made from the same record below takes the path with plain names, so both
        // ways of writing a name are tested.
        const AppBookRef stored = store(std::make_shared<AppBook>(bad));
        ASSERT_TRUE(stored);

        auto collection = std::make_shared<AppBookCollection>(text);
        collection->setDescription(text);
        // The address begins as a proper web address, so it does become a link, and its quote and
        // tags then land inside the href. This one tries a single quote, the contributor's a
        // double one.
        collection->setLocation(webLocation(QStringLiteral("https://x.org/'><script>x</script>"), text));
        // The lists don't know this policy, so the text itself reaches the report as the status.
        collection->collection()->setAccrualPolicy(text);
        auto contributor = std::make_shared<AppBookContributor>(text);
        contributor->description = text;
        contributor->setLocation(webLocation(QStringLiteral("https://x.org/\"><b>"), text));
        ASSERT_TRUE(LibraryCollections(*mLibrary).updateCollections(collection));
        ASSERT_TRUE(LibraryContributors(*mLibrary).updateContributors(contributor));

        QStringList reports;
        // Picture alone is the full form, the other is the brief one, both with the picture. With
        // four reports for each form, every text is checked in eight.
        for (ReportForms form : {ReportForms(ReportForm::Picture), ReportForm::Brief | ReportForm::Picture}) {
            reports << BookCoreHTMLReports::reportForBook(stored, mLibrary.get(), form, 300)
                    << BookCoreHTMLReports::reportForBook(std::make_shared<AppBook>(bad), nullptr, form, 300)
                    << BookCoreHTMLReports::reportForCollection(collection, mLibrary.get(), form)
                    << BookCoreHTMLReports::reportForContributor(contributor, mLibrary.get(), form);
        }
        for (const QString& report : reports) {
            QString rest = report;
            // Removes the report's own img elements, which have just an alt text without quotes or
            // angle brackets and perhaps picture data. An "<img" that is still there must come
            // from the data.
            rest.remove(ours);
            EXPECT_FALSE(rest.contains(QStringLiteral("<img"), Qt::CaseInsensitive)) << report.toStdString();
            EXPECT_FALSE(rest.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << report.toStdString();
            // The reports write their own bold text as "strong", so a "<b>" can only be the
            // data's.
            EXPECT_FALSE(rest.contains(QStringLiteral("<b>"), Qt::CaseInsensitive)) << report.toStdString();
            // Read as a page, the text is there as written, and every link is one of ours.
            QTextDocument page;
            // Reading the HTML turns the escaped characters back into text. One escaped twice, or
            // taken for a tag, would no longer match what was stored.
            page.setHtml(report);
            EXPECT_TRUE(page.toPlainText().contains(text)) << page.toPlainText().toStdString();
            for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
                // A block is split into fragments of equal format, and a link is a property of
                // that format, so each fragment has to be looked at to find the links.
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QString href = it.fragment().charFormat().anchorHref();
                    if (href.isEmpty())
                        continue;
                    const QUrl url(href);
                    // Three schemes are the reports' own and "https" is that of the two web
                    // locations. No book here has a format, so a file link is not expected.
                    EXPECT_TRUE(QStringList({"book", "contributor", "collection", "https"}).contains(url.scheme()))
                        << href.toStdString();
                }
            }
        }
    }
}
