// The HTML building blocks and book detail blocks that every report shares.
#include "reports/BookCoreHTMLBlocks.h"

#include "base/AppLocalizedLists.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "model/book/AppModelEnvironment.h"
#include "core/ZNTDataReference.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Expected labels are fetched by key from the shared environment, so the tests compare with the
// text of the language in use and not with fixed English.
QString label(const char* key)
{
    return AppModelEnvironment::shared()->localizedString(QLatin1String(key));
}

// The picture of an img element's data URL; none when it has no src.
QImage pictureOf(const QString& element)
{
    // Group 1 is the picture type and group 2 the data, which runs up to the closing single quote.
    // A single match is made, so of several pictures in a block the first is returned.
    const QRegularExpression src(QStringLiteral("src='data:image/(png|jpg);base64,([^']*)'"));
    const auto match = src.match(element);
    if (!match.hasMatch())
        return QImage();
    QByteArray base64 = match.captured(2).toLatin1();
    // The data can be broken into lines; the breaks are taken out so that one unbroken run is
    // decoded.
    base64.replace("\r\n", "");
    // The picture type is detected from the bytes. Bytes that are no picture give a null image,
    // which the callers notice by its size.
    return QImage::fromData(QByteArray::fromBase64(base64));
}

// Builds a format row without touching the disk, so a test decides on its own whether the file
// exists. A language makes the row a localized copy: the marker and the code go into the
// description, and localizedLanguage() later gives the code back.
DBResourceFormatRef format(const QString& extension, const QString& path, const QString& language = QString())
{
    auto row = std::make_shared<DBResourceFormat>();
    row->setFormat(extension);
    row->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(FolderItem(path), QStringLiteral("urlType")));
    if (!language.isEmpty())
        row->setDescription(QString(DBResourceFormat::kLocalizedMarker) + language);
    return row;
}

} // namespace

TEST(HtmlBlocks, TagsAndBookParagraphs)
{
    // The column got is filled while the table is built, so the calls have all been made before
    // the first comparison. The trace with why therefore covers a wrong result, not a crash inside
    // a call.
    struct Row {
        const char* why;
        QString got;
        QString expected;
    };
    const Row rows[] = {
        {"a tag with class and content",
         BookCoreHTMLBlocks::htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("bookbeginsection"),
                                                    QStringLiteral("Review")),
         QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'>Review</p>")},
        {"no content: the opening tag", BookCoreHTMLBlocks::htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("x"), {}),
         QStringLiteral("<p class='x' id='x'>")},
        {"no class: no attribute", BookCoreHTMLBlocks::htmlCreateTagWithClass(QStringLiteral("p"), {}, {}), QStringLiteral("<p>")},
        {"no tag: nothing", BookCoreHTMLBlocks::htmlCreateTagWithClass({}, QStringLiteral("x"), QStringLiteral("y")), QString()},
        {"a book with an id", BookCoreHTMLBlocks::htmlLinkFromBook(12, QStringLiteral("Salt & Pepper")),
         QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'><a href='book://12'>Salt &amp; Pepper</a></p>")},
        {"a book without an id", BookCoreHTMLBlocks::htmlLinkFromBook(-3, QStringLiteral("Salt & Pepper")),
         QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'>Salt &amp; Pepper</p>")},
        {"a title that is markup", BookCoreHTMLBlocks::htmlLinkFromBook(0, QStringLiteral("<script>x</script>")),
         QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'>&lt;script&gt;x&lt;/script&gt;</p>")},
        {"an apostrophe stays in text", BookCoreHTMLBlocks::htmlLinkFromBook(0, QStringLiteral("Ender's Game")),
         QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'>Ender's Game</p>")},
        {"an empty title", BookCoreHTMLBlocks::htmlLinkFromBook(5, QString()), QString()},
        {"a web link", BookCoreHTMLBlocks::htmlLinkFromUrlPath(QStringLiteral("https://example.org/a?b=1&c=\"2\""), {}),
         QStringLiteral("<a href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\">example.org/a?b=1&amp;c=\"2\"</a>")},
        {"a link twice schemed", BookCoreHTMLBlocks::htmlLinkFromUrlPath(QStringLiteral("a://b://c"), {}),
         QStringLiteral("<a href=\"a://b://c\">b</a>")},
        {"a mail link", BookCoreHTMLBlocks::htmlLinkFromUrlPath(QStringLiteral("mailto:x@y"), {}), QString()},
        {"a missing file", BookCoreHTMLBlocks::htmlLinkFromFolderitem(FolderItem(QStringLiteral("/no/such/file"))), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Compared as standard strings, so a failure prints readable text. A null and an empty
        // result become the same here.
        EXPECT_EQ(row.got.toStdString(), row.expected.toStdString());
    }
}

TEST(HtmlBlocks, PicturesAreFittedIntoTheirSize)
{
    // Twice as wide as high, so that fitting it into a square must leave bands free: 200 x 100
    // halves to 100 x 50, and the other 50 rows are split into 25 above and 25 below.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    // An empty type gives PNG, which can carry the transparent bands checked below.
    const QString png = BookCoreHTMLBlocks::htmlImageFromPicture(wide, QSize(100, 100), QStringLiteral("A 'cover'"), {});
    // The attribute stands in single quotes, so the apostrophes of the text must become "&#39;" or
    // the first one would end it.
    EXPECT_TRUE(png.startsWith(QStringLiteral("<img alt='A &#39;cover&#39;' src='data:image/png;base64,")));
    EXPECT_TRUE(png.endsWith(QStringLiteral("' />")));
    const QImage drawn = pictureOf(png);
    // The pixels below are read at fixed places, so a wrong size has to stop the test here.
    ASSERT_EQ(drawn.size(), QSize(100, 100));
    // Drawn 100 x 50 at top 25: transparent above and below.
    EXPECT_EQ(qAlpha(drawn.pixel(50, 10)), 0);
    // Row 50 lies within the drawn band, rows 25 to 74; rows 10 and 90 lie outside it.
    EXPECT_EQ(drawn.pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(drawn.pixel(50, 90)), 0);

    // JPEG has no transparency, so the size is checked and the bands are not. With no description
    // the alt attribute is left out altogether.
    const QString jpeg = BookCoreHTMLBlocks::htmlImageFromPicture(wide, QSize(10, 10), {}, QStringLiteral("public.jpeg"));
    EXPECT_TRUE(jpeg.startsWith(QStringLiteral("<img src='data:image/jpg;base64,")));
    EXPECT_EQ(pictureOf(jpeg).size(), QSize(10, 10));

    // A size without width, or no size at all, still gives an element, but one without src. A
    // missing cover record, by contrast, gives no element.
    EXPECT_EQ(BookCoreHTMLBlocks::htmlImageFromPicture(wide, QSize(0, 18), {}, {}), QStringLiteral("<img />"));
    EXPECT_EQ(BookCoreHTMLBlocks::htmlImageFromPicture(wide, std::nullopt, QStringLiteral("x"), {}),
              QStringLiteral("<img alt='x' />"));
    EXPECT_EQ(BookCoreHTMLBlocks::htmlImageFromBookCover(nullptr, QSize(10, 10), {}), QString());
}

// A rating comes as whole stars and a remainder. With fewer than one whole star there is no row at
// all, so 0 and 0.5 give nothing, while 2 and 0.5 give two stars and a half.
TEST(HtmlBlocks, RatingRows)
{
    struct Row {
        const char* why;
        qint64 whole;
        double fraction;
        int stars;
        int halves;
    };
    const Row rows[] = {{"less than a star", 0, 0.5, 0, 0}, {"a negative count", -1, 0, 0, 0},
                        {"one star", 1, 0, 1, 0},          {"two and a half", 2, 0.5, 2, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString block = BookCoreHTMLBlocks::ratingHTMLBlock(row.whole, row.fraction);
        if (row.stars == 0) {
            EXPECT_TRUE(block.isEmpty());
            continue;
        }
        EXPECT_TRUE(block.startsWith(QStringLiteral("<table  height='20'><tr><td align='center' valign='center' width='18'><img alt='ST' src='data:image/png;base64,")));
        EXPECT_TRUE(block.endsWith(QStringLiteral("</td></tr></table>")));
        // Each cell opens with "<td " and its attributes, so the count is that of the stars: for
        // two and a half, 2 + 1 = 3 cells.
        EXPECT_EQ(block.count(QStringLiteral("<td ")), row.stars + row.halves);
        // The opening quote is part of the search, which keeps the alt text of a whole star, 'ST',
        // apart from that of a half, 'HST'.
        EXPECT_EQ(block.count(QStringLiteral("alt='HST'")), row.halves);
        // This measures the first picture of the row, a whole star fitted to the 18 pixels of its
        // cell.
        EXPECT_EQ(pictureOf(block).size(), QSize(18, 18));
    }
}

TEST(HtmlBlocks, DetailBlocksOfABook)
{
    QTemporaryDir dir;
    // The name has a blank and an ampersand, so its link needs both address encoding and HTML
    // escaping.
    const QString epub = dir.filePath(QStringLiteral("book & co.epub"));
    // Opening for writing creates the file, and the temporary object closes it at once. An empty
    // file is enough, for the link depends on its being there.
    QFile(epub).open(QIODevice::WriteOnly);
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("A <Book>"));
    record->setLanguage(QStringLiteral("en"));
    // The ISBN loses its hyphens and gets a label in capitals. A kind the block does not know
    // keeps its name, and both name and value are escaped.
    record->setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("978-0-306-40615-7")),
                            Pair(QStringLiteral("x<y"), QStringLiteral("1&2"))});
    // No place in the series is set, and the block shows that as "(-1)".
    record->setOwnerCollection(QStringLiteral("A & B"));
    // The book keeps this very record, so emptying the series in it at the end of the test changes
    // what the book reports.
    auto book = std::make_shared<AppBook>(record);
    book->addFormat(format(QStringLiteral("epub"), epub));
    // This file is never created, which is why the format is named in bold further down.
    book->addFormat(format(QStringLiteral("pdf"), dir.filePath(QStringLiteral("missing.pdf"))));
    // The copies in other languages belong to the language block. The formats block leaves them
    // out, so it ends with PDF although they were added after it.
    book->addFormat(format(QStringLiteral("epub"), dir.filePath(QStringLiteral("it.epub")), QStringLiteral("it")));
    book->addFormat(format(QStringLiteral("epub"), dir.filePath(QStringLiteral("de.epub")), QStringLiteral("de")));
    book->setAvailableReviews({std::make_shared<DBReviews>(QStringLiteral("Good <b>"))});
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();

    // Language: the short form names the copies; the long form links them
    // through the maker the caller gives.
    const QStringList brief = BookCoreHTMLBlocks::bookLanguageHTMLBlock(book, true);
    // The size is asserted before pieces are taken by position, since reading past the end of the
    // list would abort. Piece 0 is the label, 1 the book's own language and 4 the joined copies.
    ASSERT_EQ(brief.size(), 6);
    EXPECT_EQ(brief.at(0), QStringLiteral("<strong>") + label("Language") + QStringLiteral("</strong>: "));
    EXPECT_EQ(brief.at(1), lists.longLanguageName(QStringLiteral("en")));
    EXPECT_EQ(brief.at(4), lists.longLanguageName(QStringLiteral("it")) + QStringLiteral(", ")
                               + lists.longLanguageName(QStringLiteral("de")));
    // The maker is asked about each copy and returns nothing for the German one. That copy must
    // vanish together with its comma, leaving the Italian link alone.
    const QStringList linked = BookCoreHTMLBlocks::bookLanguageHTMLBlock(
        book, false, [](const DBResourceFormatRef& copy) {
            return copy->localizedLanguage() == QLatin1String("it") ? QStringLiteral("<a>it</a>") : QString();
        });
    ASSERT_EQ(linked.size(), 6);
    EXPECT_EQ(linked.at(4), QStringLiteral("<a>it</a>"));

    // Formats: a link for the file there, bold for the one missing.
    const QStringList formats = BookCoreHTMLBlocks::bookFormatsHTMLBlock(book);
    ASSERT_EQ(formats.size(), 3);
    EXPECT_TRUE(formats.at(1).startsWith(QStringLiteral("<a href=\"file://")));
    // Both ways of writing the ampersand are accepted: left as it is in the address and then
    // escaped for HTML, or encoded as %26. The blanks must be %20 either way.
    EXPECT_TRUE(formats.at(1).contains(QStringLiteral("book%20&amp;%20co.epub\">EPUB</a>")) ||
                formats.at(1).contains(QStringLiteral("book%20%26%20co.epub\">EPUB</a>")))
        << qPrintable(formats.at(1));
    EXPECT_TRUE(formats.at(1).endsWith(QStringLiteral(", <strong>PDF</strong>")));

    EXPECT_EQ(BookCoreHTMLBlocks::bookIdentifiersHTMLBlock(record),
              (QStringList{QStringLiteral("<p>"), QStringLiteral("ISBN: 9780306406157<br/>x&lt;y: 1&amp;2"),
                           QStringLiteral("</p>")}));
    // Without identifiers the list is empty, so no empty paragraph is left in a report.
    EXPECT_TRUE(BookCoreHTMLBlocks::bookIdentifiersHTMLBlock(std::make_shared<ZNTEBookLib::ZNTEBook>()).isEmpty());

    // The short form gives the number of reviews as text, the long form their texts.
    EXPECT_EQ(BookCoreHTMLBlocks::bookReviewsHTMLBlock(book, true),
              (QStringList{QStringLiteral("<strong>") + label("Review") + QStringLiteral("</strong>:"), QStringLiteral("1")}));
    const QStringList reviews = BookCoreHTMLBlocks::bookReviewsHTMLBlock(book, false);
    ASSERT_EQ(reviews.size(), 8);
    // Piece 2 is the review itself, escaped before the italic tags are put around it.
    EXPECT_EQ(reviews.at(2), QStringLiteral("<i>Good &lt;b&gt;</i>"));

    // A book of no library names its series from its record.
    EXPECT_EQ(BookCoreHTMLBlocks::bookCollectionHTMLBlock(book),
              (QStringList{QStringLiteral("<br/>"), QStringLiteral("<strong>") + label("Collection") + QStringLiteral("</strong>: "),
                           QStringLiteral("A &amp; B (-1)")}));
    record->setOwnerCollection(QString());
    EXPECT_TRUE(BookCoreHTMLBlocks::bookCollectionHTMLBlock(book).isEmpty());
}
