/*
 * Tests single pages and selections of a PDF: boxes, rotation, rendering, plain and styled text,
 * and character positions. Two fixtures carry most of it: a drawn page with known words and a
 * black box, and a page whose media box starts at (100, 200), which shows up code that takes the
 * origin for zero. Rendered images have their top row first while page space has y going up, so
 * pagePoint turns distances from the top into page coordinates. Some results are also held against
 * qpdf and pdftoppm, which must be installed for those tests to pass.
 */
#include "ebook/pdf/PdfFixtures.h"

#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "ebook/pdf/ZNTPDFSelection.h"

using namespace ZNTPDFLib;
using namespace pdftest;

namespace {

std::shared_ptr<ZNTPDFDocument> openPdf(const QString& path)
{
    return std::make_shared<ZNTPDFDocument>(FolderItem(path));
}

// Page space of the drawn fixture: y up from the bottom.
QPointF pagePoint(double x, double yFromTop)
{
    // On a page 400 points high, 105 from the top becomes y 295.
    return QPointF(x, kPageHeight - yFromTop);
}

} // namespace

TEST(PdfPage, InvalidPageAnswersNeutrally)
{
    ZNTPDFPage page;
    EXPECT_FALSE(page.isValid());
    EXPECT_EQ(page.ownerDocument(), nullptr);
    EXPECT_EQ(page.toPDFDocument(), nullptr);
    EXPECT_TRUE(page.text().isEmpty());
    EXPECT_TRUE(page.textStyled().isEmpty());
    EXPECT_TRUE(page.textForRect(QRectF(0, 0, 100, 100)).isEmpty());
    EXPECT_EQ(page.charactersCount(), 0u);
    EXPECT_EQ(page.charIndexAtXY(QPointF(1, 1)), -1);
    EXPECT_EQ(page.charBoundsAtIndex(0), QRectF());
    EXPECT_EQ(page.bounds(ZNTPDFPage::mediaBox), QRectF());
    EXPECT_EQ(page.rotation(), 0);
    EXPECT_FALSE(page.annotationsVisible());
    // With no page behind the wrapper the setter has nowhere to keep the value, so the rotation
    // must still read 0.
    page.setRotation(90);
    EXPECT_EQ(page.rotation(), 0);
}

TEST(PdfPage, BoxesWithTheirOrigin)
{
    PdfFolder folder;
    const auto drawn = openPdf(folder.drawn())->page(1);
    EXPECT_EQ(drawn->bounds(ZNTPDFPage::mediaBox), QRectF(0, 0, 300, 400));
    // This media box does not start at zero, so a box returned relative to the page's corner would
    // fail the rows below.
    const auto off = openPdf(folder.write(QStringLiteral("off.pdf"), offOriginPdf()))->page(1);
    struct Row { const char* why; ZNTPDFPage::PDFBoxTypes box; QRectF expected; };
    const Row rows[] = {
        {"media box as stored", ZNTPDFPage::mediaBox, QRectF(100, 200, 300, 400)},
        {"crop box falls back to the media box", ZNTPDFPage::cropBox, QRectF(100, 200, 300, 400)},
        {"bleed box falls back to the crop box", ZNTPDFPage::bleedBox, QRectF(100, 200, 300, 400)},
        {"trim box", ZNTPDFPage::trimBox, QRectF(100, 200, 300, 400)},
        {"art box", ZNTPDFPage::artBox, QRectF(100, 200, 300, 400)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(off->bounds(r.box), r.expected);
    }
    // Setting the crop box must reach the trim box, which has no value of its own and falls back
    // to it, and must leave the media box alone.
    off->setBounds(ZNTPDFPage::cropBox, QRectF(110, 210, 200, 300));
    EXPECT_EQ(off->bounds(ZNTPDFPage::cropBox), QRectF(110, 210, 200, 300));
    EXPECT_EQ(off->bounds(ZNTPDFPage::trimBox), QRectF(110, 210, 200, 300)) << "falls back to the new crop box";
    EXPECT_EQ(off->bounds(ZNTPDFPage::mediaBox), QRectF(100, 200, 300, 400));
    // Once the art box has its own value, that value wins over the fallback.
    off->setBounds(ZNTPDFPage::artBox, QRectF(120, 220, 10, 10));
    EXPECT_EQ(off->bounds(ZNTPDFPage::artBox), QRectF(120, 220, 10, 10));
}

TEST(PdfPage, RotationSetter)
{
    PdfFolder folder;
    const auto page = openPdf(folder.drawn())->page(1);
    // The rows run in order on one page, so an ignored value leaves the rotation of the row
    // before: 45 and 360 both still read -90. Reordering the rows changes what they must expect.
    struct Row { const char* why; qint64 set; qint64 expected; };
    const Row rows[] = {
        {"90 kept", 90, 90},       {"-90 kept as given", -90, -90}, {"45 ignored", 45, -90},
        {"360 ignored", 360, -90}, {"180 kept", 180, 180},           {"0 kept", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        page->setRotation(r.set);
        EXPECT_EQ(page->rotation(), r.expected);
    }
    page->setAnnotationsVisible(false);
    EXPECT_FALSE(page->annotationsVisible());
    page->setAnnotationsVisible(true);
    EXPECT_TRUE(page->annotationsVisible());
}

TEST(PdfPage, RenderingPutsTheBoxAtItsPixels)
{
    PdfFolder folder;
    const auto drawn = openPdf(folder.drawn());
    // The page is 300 by 400 points, so at this size one pixel is one point and the probes below
    // can be read as points from the top left corner.
    const QImage plain = drawn->renderPage(1, QSize(300, 400));
    ASSERT_EQ(plain.size(), QSize(300, 400));
    // The black probes lie just inside two opposite corners and the white ones just outside two
    // edges, so a shift of about five pixels, or a flipped y axis, is noticed.
    EXPECT_TRUE(isBlack(plain, 52, 252));
    EXPECT_TRUE(isBlack(plain, 147, 297));
    EXPECT_TRUE(isWhite(plain, 47, 275)) << "left of the box";
    EXPECT_TRUE(isWhite(plain, 100, 303)) << "below the box";
    // An empty size gives a null image, but a page number outside 1 to 3 gives an image of the
    // asked size that stays transparent.
    EXPECT_TRUE(drawn->renderPage(1, QSize(0, 10)).isNull());
    EXPECT_EQ(drawn->renderPage(4, QSize(10, 10)).pixelColor(5, 5).alpha(), 0) << "past the pages: nothing drawn";
    EXPECT_EQ(drawn->renderPage(0, QSize(10, 10)).pixelColor(5, 5).alpha(), 0);
    const QImage larger = drawn->renderPage(1, QSize(320, 420));
    EXPECT_TRUE(isWhite(larger, 310, 410)) << "white beyond the page";

    const auto off = openPdf(folder.write(QStringLiteral("off.pdf"), offOriginPdf()));
    const QImage offImage = off->renderPage(1, QSize(300, 400));
    // User (x, y) shows at (x - 100, 600 - y) here, as the media box reaches from y 200 to 600.
    // Pixel (52, 102) is therefore user (152, 498).
    EXPECT_TRUE(isBlack(offImage, 52, 102));
    EXPECT_TRUE(isBlack(offImage, 147, 147));
    EXPECT_TRUE(isWhite(offImage, 52, 155));

    const QString source = folder.write(QStringLiteral("upright.pdf"), offOriginPdf());
    const QString turned = folder.path(QStringLiteral("turned.pdf"));
    // qpdf writes a turned copy to a second file, so the rotation comes from the file and not from
    // setRotation.
    ASSERT_TRUE(runTool(QStringLiteral("qpdf"), {source, QStringLiteral("--rotate=+90:1"), turned}));
    const auto rotated = openPdf(turned);
    EXPECT_EQ(rotated->page(1)->rotation(), 90);
    // Width and height are swapped because a quarter turn makes the page 400 wide and 300 high.
    const QImage rotatedImage = rotated->renderPage(1, QSize(400, 300));
    // Turned clockwise: user (x, y) shows at (y - 200, x - 100).
    EXPECT_TRUE(isBlack(rotatedImage, 252, 52));
    // Pixel (297, 147) is user (247, 497), which the upright image shows at (147, 103), inside the
    // box.
    EXPECT_TRUE(isBlack(rotatedImage, 297, 147));
    EXPECT_TRUE(isWhite(rotatedImage, 52, 52));
}

TEST(PdfPage, RenderingMatchesPdftoppm)
{
    PdfFolder folder;
    const QString path = folder.drawn();
    // At 72 dots per inch pdftoppm draws one pixel per point, the scale renderPage is asked for
    // below.
    ASSERT_TRUE(runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                     QStringLiteral("-png"), path, folder.path(QStringLiteral("ref"))}));
    // pdftoppm adds the page number to the name, padded to the digits of the page count, so a
    // fixture of ten or more pages would give "ref-01.png".
    const QImage reference(folder.path(QStringLiteral("ref-1.png")));
    // A missing or unreadable reference loads as a null image of size 0 by 0 and ends the test
    // here.
    ASSERT_EQ(reference.size(), QSize(300, 400));
    const QImage ours = openPdf(path)->renderPage(1, QSize(300, 400));
    // A mean is compared because two renderers may smooth edges differently, so single pixels need
    // not match.
    EXPECT_LT(meanDifference(ours, reference), 2.0);
}

TEST(PdfPage, TextOfThePageAndOfRectangles)
{
    PdfFolder folder;
    const auto page = openPdf(folder.drawn())->page(1);
    const QString text = page->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello Title\nBody text here\nRed words"))) << text.toStdString();
    // Line ends count as characters too, so a position in text() serves as a character index, as
    // the next test uses it.
    EXPECT_EQ(page->charactersCount(), quint32(text.size()));
    EXPECT_EQ(page->textForRect(page->bounds(ZNTPDFPage::mediaBox)), text) << "the whole page";
    struct Row { const char* why; QRectF rect; const char* expected; };
    // The first rectangle spans y 295 to 312 on the 400 point page and so encloses the line whose
    // baseline is at y 300. The third has the same height but ends at x 60, which cuts the line
    // after "Body".
    const Row rows[] = {
        {"one line", QRectF(pagePoint(25, 105), pagePoint(200, 88)).normalized(), "Body text here"},
        {"two lines", QRectF(pagePoint(25, 135), pagePoint(200, 85)).normalized(), "Body text here\nRed words"},
        {"part of a line", QRectF(pagePoint(25, 105), pagePoint(60, 88)).normalized(), "Body"},
        {"no text", QRectF(pagePoint(0, 399), pagePoint(20, 380)).normalized(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(page->textForRect(r.rect), QString::fromUtf8(r.expected));
    }
}

TEST(PdfPage, CharacterIndexAndBounds)
{
    PdfFolder folder;
    const auto page = openPdf(folder.drawn())->page(1);
    const qsizetype body = page->text().indexOf(QStringLiteral("Body"));
    const QRectF b = page->charBoundsAtIndex(body);
    EXPECT_NEAR(b.left(), 30, 1.5) << "drawn from x 30";
    // Page space has y going up while QRectF calls the smaller y its top, so top() is the glyph's
    // lower edge and bottom() its upper one.
    EXPECT_LT(b.top(), kPageHeight - 100 + 1) << "the glyph sits on the baseline at 100 from the top";
    EXPECT_GT(b.bottom(), kPageHeight - 100 + 5);
    EXPECT_EQ(page->charIndexAtXY(b.center()), body);
    EXPECT_EQ(page->charIndexAtXY(QPointF(290, 10)), -1) << "where no character is";
    EXPECT_EQ(page->charBoundsAtIndex(-1), QRectF());
    // The count itself is the first index past the end.
    EXPECT_EQ(page->charBoundsAtIndex(page->charactersCount()), QRectF());
}

TEST(PdfPage, StyledRunsCarryFontSizeBoldAndColour)
{
    PdfFolder folder;
    const StyledText runs = openPdf(folder.drawn())->page(1)->textStyled();
    // Gives the first run that contains the words. If none does, it records a failure and returns
    // an empty run, so the checks that follow still execute.
    const auto runWith = [&](const QString& words) {
        for (const StyleRun& run : runs) {
            if (run.text.contains(words))
                return run;
        }
        ADD_FAILURE() << "no run holds " << words.toStdString();
        return StyleRun();
    };
    const StyleRun title = runWith(QStringLiteral("Hello Title"));
    EXPECT_TRUE(title.font.contains(QStringLiteral("Serif"))) << title.font.toStdString();
    // Embedded subset fonts carry a tag such as "ABCDEF+" before their name, which must be gone
    // here.
    EXPECT_FALSE(title.font.contains(QLatin1Char('+'))) << "no subset prefix";
    EXPECT_NEAR(title.size, 24, 0.5);
    EXPECT_TRUE(title.bold);
    EXPECT_FALSE(title.italic);
    EXPECT_EQ(title.textColor, 0u);
    const StyleRun body = runWith(QStringLiteral("Body text here"));
    EXPECT_TRUE(body.font.contains(QStringLiteral("Sans"))) << body.font.toStdString();
    EXPECT_NEAR(body.size, 12, 0.5);
    EXPECT_FALSE(body.bold);
    const StyleRun red = runWith(QStringLiteral("Red words"));
    // Colours read as 0xRRGGBB: 0xC8 is red 200, with no green and no blue.
    EXPECT_EQ(red.textColor, 0xC80000u);
    EXPECT_EQ(styledTextToPlainText(runs), openPdf(folder.drawn())->page(1)->text()) << "the runs hold the page's text";
}

TEST(PdfSelection, WholeDocumentPagesBoundsAndLines)
{
    PdfFolder folder;
    const auto document = openPdf(folder.drawn());
    ZNTPDFSelection all(document);
    ASSERT_TRUE(all.isValid());
    EXPECT_EQ(all.text(), document->text());
    const auto pages = all.pages();
    ASSERT_EQ(pages.size(), 3);
    // List positions start at 0 and page numbers at 1, so position 2 holds page 3.
    EXPECT_EQ(document->indexOfPage(pages.at(2)), 3u);

    ZNTPDFSelection lines(*document->page(1), QRectF(pagePoint(25, 135), pagePoint(200, 88)).normalized());
    const auto split = lines.splitByLine();
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split.at(0)->text(), QStringLiteral("Body text here"));
    EXPECT_EQ(split.at(1)->text(), QStringLiteral("Red words"));
    // Splitting a selection of one line gives that one line again, not an empty list.
    EXPECT_EQ(split.at(1)->splitByLine().size(), 1);
    const QRectF bounds = split.at(0)->boundsForPage(document->page(1));
    EXPECT_NEAR(bounds.left(), 30, 1.5);
    EXPECT_TRUE(bounds.contains(pagePoint(60, 95)));
    EXPECT_EQ(split.at(0)->boundsForPage(document->page(2)), QRectF()) << "not on that page";
    EXPECT_EQ(lines.textStyled().size(), 2) << "black and red";

    EXPECT_EQ(lines.selectionColor(), QColor(0, 0, 0, 0));
    // A copy shares its state with the selection it came from, so a colour set through either
    // shows in both.
    ZNTPDFSelection same = lines;
    same.setSelectionColor(Qt::yellow);
    EXPECT_EQ(lines.selectionColor(), QColor(Qt::yellow)) << "one selection, seen by both";
}

TEST(PdfSelection, InvalidSelections)
{
    PdfFolder folder;
    const auto document = openPdf(folder.drawn());
    // Two ways to hold nothing, an empty document and a rectangle in a corner without text, must
    // give the same answers, including a colour setter that has no effect.
    ZNTPDFSelection none(std::make_shared<ZNTPDFDocument>());
    ZNTPDFSelection empty(*document->page(1), QRectF(0, 0, 5, 5));
    for (ZNTPDFSelection* s : {&none, &empty}) {
        EXPECT_FALSE(s->isValid());
        EXPECT_TRUE(s->text().isEmpty());
        EXPECT_TRUE(s->textStyled().isEmpty());
        EXPECT_TRUE(s->pages().isEmpty());
        EXPECT_TRUE(s->splitByLine().isEmpty());
        EXPECT_EQ(s->boundsForPage(document->page(1)), QRectF());
        EXPECT_EQ(s->boundsForPage(nullptr), QRectF());
        s->setSelectionColor(Qt::red);
        EXPECT_EQ(s->selectionColor(), QColor(0, 0, 0, 0));
    }
}
