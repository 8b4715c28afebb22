// The PDF pane: its outline or its thumbnail strip beside the view, the
// page kept in step between them, its pages drawn on workers as poppler's
// own tool draws them, and a page exported as a one-page PDF or a picture.
#include "support/ScreenshotSupport.h"
#include "ui/reader/PageBookFixtures.h"

#include "core/Pair.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/view/ZNTPDFOutlineView.h"
#include "ebook/pdf/view/ZNTPDFView.h"
#include "ui/reader/PDFBookViewer.h"
#include "ui/reader/PageThumbStrip.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ReaderTest;
using namespace PageBooks;

namespace {

// Runs a real PDFBookViewer on PDFs written into a temporary folder and checks it through what it
// shows. Each test makes a PDF, turns it into a record with pdf() and hands that to setBook(),
// which waits until the pane reports itself opened. Pages, thumbnails and exported files can
// arrive later than the call that asks for them, so the tests spin until they are there before
// reading pixels or files. Page numbers start at 1 and strip rows at 0, so page n belongs to row n
// - 1.
class PdfPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running. The size set next matters too:
        // the geometry literals below add up only for a pane 426 wide and 584 high.
        ASSERT_TRUE(folder.isValid());
        pane.resize(PDFBookViewer::kDesignedSize);
        pane.show();
    }
    ZNTEBookLib::ZNTEBookRef pdf(const QString& path)
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // this helper must return a record. The path is empty when the qpdf step of the fixture
        // writer failed.
        EXPECT_FALSE(path.isEmpty());
        auto record = recordOf(path);
        EXPECT_TRUE(record);
        return record;
    }
    void setBook(const ZNTEBookLib::ZNTEBookRef& record)
    {
        pane.setBook(record);
        ASSERT_TRUE(spinUntil([&] { return pane.isOpened(); }));
    }
    PageThumbStrip* strip() const { return pane.ThumbsList(); }
    ZNTPDFLib::ZNTPDFView* view() const { return pane.PDFDisplay(); }

    // Declared before the pane, so it is destroyed after it: the folder with the open book is
    // removed only once the pane is gone.
    QTemporaryDir folder;
    PDFBookViewer pane;
};

} // namespace

TEST_F(PdfPaneTest, AnOutlinedBookShowsItsOutlineBesideTheView)
{
    // 0 stands for "no page", since real pages count from 1.
    EXPECT_EQ(pane.renderedPageNumber(), 0u);
    EXPECT_EQ(pane.renderModes(), (QList<qint64>{0, 1, 2}));
    setBook(pdf(writeOutlinedPdf(folder.path(), QStringLiteral("Atlas"))));
    EXPECT_EQ(pane.BookTOC()->attachedView(), view());
    EXPECT_EQ(pane.BookTOC()->backGroundColor(), QColor(0xDA, 0xDF, 0xE7));
    EXPECT_EQ(view()->backGroundColor(), QColor(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(pane.renderedPageNumber(), 1u);

    pane.showTOC(true);
    // The outline takes x 0 to 105 and the view starts at 107: 106 + 1 + 319 = 426. The free
    // column at x = 106 is the one sampled below.
    EXPECT_EQ(pane.BookTOC()->geometry(), QRect(0, 0, 106, 584));
    EXPECT_EQ(view()->geometry(), QRect(107, 0, 319, 584));
    EXPECT_TRUE(pane.BookTOC()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return view()->isPageDrawn(1); }));
    EXPECT_EQ(pane.grab().toImage().pixelColor(106, 300), QColor(Qt::white)) << "the pane between list and view";
    saveScreenshot(&pane, QStringLiteral("rd2-pdf-with-outline"));
    pane.showTOC(false);
    EXPECT_EQ(view()->geometry(), QRect(0, 0, 426, 584));
    EXPECT_FALSE(pane.BookTOC()->isVisible());
    EXPECT_TRUE(strip()->isHidden());
    EXPECT_EQ(strip()->rowCount(), 0) << "an outlined book never builds the strip";
}

TEST_F(PdfPaneTest, TheStripFollowsTheViewsProgramMovesOnly)
{
    setBook(pdf(writeNumberedPdf(folder.path(), QStringLiteral("Twelve"), 12)));
    EXPECT_EQ(strip()->rowCount(), 12);
    EXPECT_TRUE(strip()->isHidden());
    // Opening a book selects no row; the first selection comes from a later page move.
    EXPECT_EQ(strip()->selectedRow(), -1);
    const MenuItemRef none = MenuItem::create(QString());
    EXPECT_FALSE(pane.ThumbsList_ConstructContextualMenu(none)) << "no row selected";

    // The move is made while the strip is still hidden, yet row 4 is found selected once it is
    // shown.
    ASSERT_TRUE(pane.renderPage(5));
    pane.showTOC(true);
    EXPECT_EQ(strip()->geometry(), QRect(0, 0, 190, 584));
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->selectedRow(), 4);
    EXPECT_EQ(view()->geometry(), QRect(191, 0, 426 - 191, 584));
    EXPECT_EQ(strip()->thumbnailBox().height(), 256 - strip()->textHeight() - 20);

    QSignalSpy changes(view(), &ZNTPDFLib::ZNTPDFView::PageChanged);
    // The other direction: choosing row 7 turns the view to page 8.
    strip()->selectRow(7);
    EXPECT_EQ(pane.renderedPageNumber(), 8u);
    EXPECT_TRUE(pane.renderPage(3));
    EXPECT_EQ(strip()->selectedRow(), 2);
    view()->goToPage(ZNTPDFLib::ZNTPDFView::nextPage);
    EXPECT_EQ(strip()->selectedRow(), 3) << "the view's own move";
    const int before = int(changes.count());
    // Differs from the text pane, whose renderPage answers false for the page already current.
    EXPECT_TRUE(pane.renderPage(4)) << "the page shown: true, and nothing raised";
    EXPECT_EQ(changes.count(), before);

    // Scrolled by the reader to page 10: the selection stays.
    view()->verticalScrollBar()->setValue(int(view()->pageRectInViewport(10).top()) + view()->verticalScrollBar()->value());
    // pageRectInViewport is relative to the present scroll offset, so adding that offset gave the
    // scroll value that puts the top of page 10 at the top of the viewport. The page number
    // follows the scroll at once, while row 3 (page 4) stays selected.
    EXPECT_EQ(pane.renderedPageNumber(), 10u);
    EXPECT_EQ(strip()->selectedRow(), 3);

    ASSERT_TRUE(spinUntil([&] { return strip()->hasThumbnail(3); }));
    const QImage thumb = strip()->thumbnail(3);
    EXPECT_EQ(thumb.height(), strip()->thumbnailBox().height());
    // Pages are 300 x 400 pt, so the width is three quarters of the height, cut to a whole number:
    // a height of 201 gives 150.75, hence 150.
    EXPECT_EQ(thumb.width(), int(thumb.height() * 300.0 / 400.0));
    ASSERT_TRUE(spinUntil([&] { return view()->isPageDrawn(10); }));
    saveScreenshot(&pane, QStringLiteral("rd2-pdf-with-strip"));

    // Modes are stored, nothing else; a record of another class is refused;
    // none empties the view and leaves the lists.
    pane.setRenderMode(1);
    // 3 is not among the modes 0, 1 and 2, so it is ignored and 1 remains.
    pane.setRenderMode(3);
    EXPECT_EQ(pane.renderMode(), 1);
    const auto record = pane.book();
    pane.setBook(recordOf(writeFile(folder.filePath(QStringLiteral("Notes.txt")), plainBook(3))));
    EXPECT_EQ(pane.book(), record);
    pane.setBook(nullptr);
    EXPECT_FALSE(view()->document());
    EXPECT_EQ(pane.renderedPageNumber(), 0u);
    EXPECT_EQ(strip()->rowCount(), 12);
}

TEST_F(PdfPaneTest, PageOneIsDrawnAsPdftoppmDrawsIt)
{
    const QString path = writeNumberedPdf(folder.path(), QStringLiteral("Colours"), 3);
    setBook(pdf(path));
    ASSERT_TRUE(spinUntil([&] { return view()->isPageDrawn(1); }));
    const QRect page = view()->pageRectInViewport(1).toRect();
    // A PDF point is 1/72 inch, so this resolution makes the tool's page as large as the view's:
    // at a scale of 1.25 it is 90 dpi, and 300 x 400 pt become 375 x 500 pixels.
    const double dpi = 72.0 * view()->scaleFactor();
    const QString prefix = folder.filePath(QStringLiteral("peer"));
    ASSERT_TRUE(pdftest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi, 'f', 6),
                                                              QStringLiteral("-f"), QStringLiteral("1"),
                                                              QStringLiteral("-l"), QStringLiteral("1"),
                                                              QStringLiteral("-singlefile"), QStringLiteral("-png"),
                                                              path, prefix}));
    // With -singlefile the tool adds only the extension to the prefix, no page number.
    const QImage peer(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(peer.isNull());
    const QImage shown = view()->viewport()->grab().toImage();
    // Rounding can make the two pictures differ slightly in size, and the page may run past the
    // viewport. Only the area present in both is compared, taken from each page's own top left
    // corner so that the pixels line up.
    const QSize common = page.size().boundedTo(peer.size()).boundedTo(shown.size() - QSize(page.left(), page.top()));
    // Guards against a comparison that would pass on a sliver of page.
    ASSERT_GT(common.width(), 100);
    EXPECT_LT(meanDifferenceIn(shown, QRect(page.topLeft(), common), peer, QRect(QPoint(0, 0), common)), 2.0);
}

TEST_F(PdfPaneTest, TheMenuExportsAOnePagePdfOrAPicture)
{
    // Must be installed before any export, so that file dialogs are answered from its list; the
    // previous service returns when the test ends.
    ScopedAnswerer dialogs;
    const QString path = writeNumberedPdf(folder.path(), QStringLiteral("Atlas"), 4);
    setBook(pdf(path));
    pane.showTOC(true);
    ASSERT_TRUE(pane.renderPage(3));
    const MenuItemRef base = MenuItem::create(QString());
    // The menu is built under base: its first child is the submenu, whose children are the
    // formats. Each entry's tag is a Pair with the format in its right half.
    ASSERT_TRUE(pane.ThumbsList_ConstructContextualMenu(base));
    QStringList entries;
    for (const MenuItemRef& entry : base->child(0)->children())
        entries << entry->text + u'=' + entry->tag.value<Pair>().right.toString();
    EXPECT_EQ(entries, (QStringList{"PDF=PDF", "PNG=public.png", "JPEG=public.jpeg", "TIFF=public.tiff",
                                    "BMP=com.microsoft.bmp"}));
    // A tag whose left half is "open" is still answered with true, but no file is asked for.
    EXPECT_TRUE(pane.ThumbsList_ContextualMenuAction(
        *MenuItem::create(QStringLiteral("x"), Pair(QStringLiteral("open"), QStringLiteral("PDF")).toVariant())));
    EXPECT_TRUE(dialogs.answerer->requests.isEmpty());

    const QString onePage = folder.filePath(QStringLiteral("one.pdf"));
    dialogs.answerer->files = {onePage};
    ASSERT_TRUE(pane.ThumbsList_ContextualMenuAction(*base->child(0)->child(0)));
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(onePage); }));
    // Exactly one request: the "open" item added none and the export asked once.
    ASSERT_EQ(dialogs.answerer->requests.size(), 1);
    EXPECT_TRUE(dialogs.answerer->requests.last().suggestedName.endsWith(QStringLiteral("Atlaspag_3.pdf")));
    ASSERT_TRUE(QFileInfo::exists(onePage));
    EXPECT_TRUE(pdftest::qpdfChecks(onePage));
    EXPECT_EQ(pdftest::pdfinfoField(onePage, QStringLiteral("Pages")), QStringLiteral("1"));
    // The same size as in the source shows that the page was extracted without being rescaled.
    EXPECT_EQ(pdftest::pdfinfoField(onePage, QStringLiteral("Page size")), pdftest::pdfinfoField(path, QStringLiteral("Page size")));

    const QString picture = folder.filePath(QStringLiteral("page.png"));
    dialogs.answerer->files = {picture};
    ASSERT_TRUE(pane.ThumbsList_ContextualMenuAction(*base->child(0)->child(1)));
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(picture); }));
    EXPECT_TRUE(dialogs.answerer->requests.last().suggestedName.endsWith(QStringLiteral("Atlaspag_3.png")));
    const QImage written(picture);
    EXPECT_EQ(written.size(), QSize(300, 400)) << "one pixel per point";
    // Page 3 has hue 3 * 37 = 111. The point (10, 10) lies in the corner, clear of the centred
    // number, and the margin of 6 degrees allows for small colour shifts in drawing.
    EXPECT_LT(qAbs(written.pixelColor(10, 10).hue() - pageColour(3).hue()), 6);
}

TEST_F(PdfPaneTest, AMissingFileGivesRowsFromTheRecordedCount)
{
    const QString path = writeNumberedPdf(folder.path(), QStringLiteral("Gone"), 5);
    // The record has to be made while the file exists, because the count of 5 is read from it;
    // only then is the file removed.
    const auto record = pdf(path);
    ASSERT_EQ(record->numberOfPages(), 5);
    ASSERT_TRUE(QFile::remove(path));
    // The pane must report itself opened even without a document, or this wait would fail.
    setBook(record);
    EXPECT_FALSE(view()->document());
    EXPECT_EQ(strip()->rowCount(), 5);
    pane.showTOC(true);
    ASSERT_TRUE(spinUntil([&] { return strip()->thumbnailFailed(0); }));
    const QRect cell = strip()->visualRect(strip()->model()->index(1, 0));
    const QImage bare = strip()->viewport()->grab(cell).toImage();
    // The sampled point is in the middle of the cell, 3 pixels above the label's baseline, where a
    // centred number would leave ink.
    EXPECT_EQ(bare.pixelColor(cell.width() / 2, strip()->labelBaseline() - 3), PageThumbStrip::kCellColour)
        << "no number in a bare cell";
}
