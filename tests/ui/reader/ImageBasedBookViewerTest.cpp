// The picture pane: a comic of numbered pages (one tall, one wide, one
// broken) and a DjVu book, turned, drawn in the three modes, with its
// thumbnail strip, exporting a page; and the strip's own geometry.
#include "support/PictureBytes.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/reader/PageBookFixtures.h"

#include "core/Pair.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/reader/ImageBasedBookViewer.h"
#include "ui/reader/PageThumbStrip.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ReaderTest;
using namespace PageBooks;

namespace {

// Magenta is none of page 1's blue, red and green, so a pixel of it means that no page was drawn
// there.
const QColor kBackground(255, 0, 255);

// Each channel has to be within the tolerance by itself, and alpha is not compared. With the
// default, (10, 0, 250) is near pure blue and (13, 0, 255) is not. Scaled and JPEG pictures need
// this slack.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

class ImagePaneTest : public ::testing::Test {
protected:
    // The pane is shown without a book, and each test sets its own. The 600 x 600 size is what the
    // probe points of the tests that do not resize it are worked out for, and the pane must be
    // visible for paints to be counted.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        comic = recordOf(writeComic(folder.path()));
        ASSERT_TRUE(comic);
        ASSERT_EQ(comic->classname(), QStringLiteral("ZNTEBookComic"));
        pane.setBackgroundColor(kBackground);
        pane.resize(600, 600);
        pane.show();
    }
    // The menu's answer is static and would outlive the test, so it is cleared here, or one test's
    // choice would answer the next test's menu.
    void TearDown() override { ZNTMenuPopup::testOnlySetAnswer({}); }

    // This is false when the time runs out, so callers wrap it in an assertion before they look at
    // pixels.
    bool waitForPage() { return spinUntil([&] { return pane.isPageReady(); }); }
    QImage shot() { return pane.grab().toImage(); }
    int paintsDuring(const std::function<void()>& act)
    {
        // A paint the page's arrival asked for is not the act's.
        deliverQueued();
        // The filter sits on the pane alone, so paints of the strip, a widget of its own, are not
        // counted. It goes away with the counter at the end of the function.
        PaintCounter counter(&pane);
        act();
        deliverQueued();                             // the paints the act asked for
        return counter.paints;
    }
    // A failed thumbnail ends the wait too, so true means that the row is settled. A test that
    // needs the picture asks hasThumbnail() as well.
    bool waitForThumbnail(int row)
    {
        return spinUntil([&] { return strip()->hasThumbnail(row) || strip()->thumbnailFailed(row); });
    }
    PageThumbStrip* strip() const { return pane.ThumbsList(); }

    struct PaintCounter : QObject {
        explicit PaintCounter(QWidget* w) : widget(w) { widget->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The comparison adds 1 for a paint and 0 for other events. Returning false passes the
            // event on, so the pane still draws itself while it is counted.
            paints += e->type() == QEvent::Paint;
            return false;
        }
        QWidget* widget;
        int paints = 0;
    };

    // Members are destroyed in reverse order, so the pane goes before the record it shows, and the
    // record before the folder that holds its file.
    QTemporaryDir folder;
    ZNTEBookLib::ZNTEBookRef comic;
    ImageBasedBookViewer pane;
};

} // namespace

TEST_F(ImagePaneTest, AComicGivesARowAPageAndTurnsOnlyWithinIt)
{
    // This pane gets no book, so it shows the starting state: mode 2, and page number 0 for no
    // page.
    ImageBasedBookViewer fresh;
    EXPECT_EQ(fresh.renderMode(), 2);
    EXPECT_EQ(fresh.renderModes(), (QList<qint64>{0, 1, 2}));
    EXPECT_TRUE(fresh.canDisplayTOC());
    EXPECT_EQ(fresh.renderedPageNumber(), 0u);
    EXPECT_FALSE(fresh.renderPage(1)) << "no book";

    // Setting the book opens page 1 without a call of renderPage(), and fills the strip although
    // it is hidden.
    pane.setBook(comic);
    EXPECT_EQ(strip()->rowCount(), kComicPages);
    EXPECT_EQ(pane.renderedPageNumber(), 1u);
    EXPECT_EQ(strip()->selectedRow(), 0);
    EXPECT_TRUE(strip()->isHidden());

    struct Row {
        const char* why;
        qint64 page;
        bool turns;
        quint32 shown;
    };
    // The rows run in order, each starting from the page that the one before left, so 20 stays
    // through the four refusals. The large number is what 0 - 1 gives in 32 unsigned bits; passed
    // as 64 bits it is simply past the last page, not -1.
    const Row rows[] = {
        {"the last page", 20, true, 20},
        {"past the last", 21, false, 20},
        {"page 0", 0, false, 20},
        {"the page shown", 20, false, 20},
        {"the controller's wrap of 0 - 1", 4294967295LL, false, 20},
        {"a page between", 5, true, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(pane.renderPage(r.page), r.turns);
        EXPECT_EQ(pane.renderedPageNumber(), r.shown);
        EXPECT_EQ(strip()->selectedRow(), int(r.shown) - 1);
    }

    // Another class is refused after the strip was emptied; none leaves the background.
    const auto text = recordOf(writeFile(folder.filePath(QStringLiteral("Notes.txt")), plainBook(3)));
    // The refused book leaves the pane holding the comic but with no rows, so the comic has to be
    // set again to fill the strip.
    pane.setBook(text);
    EXPECT_EQ(pane.book(), comic);
    EXPECT_EQ(strip()->rowCount(), 0);
    pane.setBook(comic);
    EXPECT_EQ(pane.renderedPageNumber(), 1u) << "a book set again opens on page 1";
    // Page 1 must have arrived before the book is taken away; otherwise the background below could
    // merely mean that nothing had been drawn yet.
    ASSERT_TRUE(waitForPage());
    pane.setBook(nullptr);
    EXPECT_EQ(strip()->rowCount(), 0);
    EXPECT_EQ(shot().pixelColor(300, 300), kBackground);
}

// Page 1 (1000 x 2000: blue square top left, red band at the bottom, green
// elsewhere) in a 600 x 600 area.
TEST_F(ImagePaneTest, TheThreeModesDrawThePageTheirWay)
{
    pane.setBook(comic);
    ASSERT_TRUE(waitForPage());
    struct Probe {
        QPoint at;
        QColor colour;
    };
    struct Row {
        qint64 mode;
        QList<Probe> probes;
    };
    // Mode 2 fits the page at scale 0.3, so it covers x 150 to 449. Mode 1 stretches it by 0.6
    // across and 0.3 down, which makes the 500-pixel blue square 300 x 150. Mode 0 draws it
    // unscaled from the top left, so the square ends at 500 and the red band lies below the area.
    // The last row goes back to mode 2 to show that nothing of mode 0 is left behind.
    const Row rows[] = {
        {2, {{{149, 300}, kBackground}, {{151, 5}, Qt::blue}, {{448, 595}, Qt::red}, {{448, 300}, Qt::green},
             {{451, 300}, kBackground}}},
        {1, {{{5, 5}, Qt::blue}, {{295, 145}, Qt::blue}, {{305, 155}, Qt::green}, {{595, 595}, Qt::red}}},
        {0, {{{5, 5}, Qt::blue}, {{498, 498}, Qt::blue}, {{502, 502}, Qt::green}, {{599, 599}, Qt::green}}},
        {2, {{{149, 300}, kBackground}, {{151, 5}, Qt::blue}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        pane.setRenderMode(r.mode);
        // Changing the mode can call for a new copy of the page, so the wait is repeated for each
        // row.
        ASSERT_TRUE(waitForPage());
        const QImage picture = shot();
        for (const Probe& p : r.probes)
            EXPECT_TRUE(near(picture.pixelColor(p.at), p.colour))
                << p.at.x() << "," << p.at.y() << " is " << picture.pixelColor(p.at).name().toStdString();
    }
    // Mode 2's copy is made for the area: 300 x 600, 150 from its left.
    EXPECT_EQ(pane.drawingArea(), QRect(0, 0, 600, 600));

    // A mode that does not exist is refused without a repaint and leaves mode 2 set, which the
    // next two checks build on.
    EXPECT_EQ(paintsDuring([&] { pane.setRenderMode(3); }), 0);
    EXPECT_EQ(pane.renderMode(), 2);
    EXPECT_EQ(paintsDuring([&] { pane.setRenderMode(2); }), 0) << "the mode already set";
    EXPECT_GT(paintsDuring([&] { pane.setRenderMode(1); }), 0);
}

// A page that its EXIF header turns (exiftool's tag) shows as a viewer
// shows it: upright, red above blue, as tall as the area and two thirds as
// wide; its thumbnail too.
TEST_F(ImagePaneTest, ATurnedPageShowsUpright)
{
    QString why;
    const QByteArray turned = turnedJpeg(folder.path(), &why);
    ASSERT_FALSE(turned.isEmpty()) << why.toStdString();
    const QString path = folder.filePath(QStringLiteral("Turned.cbz"));
    StoredZipWriter zip(path);
    zip.add("p01.jpg", turned);
    zip.add("p02.png", encoded(numberedPage(2), "PNG"));
    // The archive has to be finished before it is opened as a book.
    ASSERT_TRUE(zip.finish());
    pane.setBook(recordOf(path));
    ASSERT_TRUE(waitForPage());
    // Two thirds of 600 is 400, which leaves 100 at each side, so x 50 and x 550 lie in the middle
    // of the margins. The points at y 150 and y 450 are the centres of the upper and lower halves.
    // JPEG does not keep colours exactly, hence the wider tolerance of 40.
    const QImage picture = shot();
    saveScreenshot(picture, QStringLiteral("reader-turned-page"));
    EXPECT_TRUE(near(picture.pixelColor(50, 300), kBackground)) << "a portrait page leaves room at its sides";
    EXPECT_TRUE(near(picture.pixelColor(550, 300), kBackground));
    EXPECT_TRUE(near(picture.pixelColor(300, 150), Qt::red, 40)) << picture.pixelColor(300, 150).name().toStdString();
    EXPECT_TRUE(near(picture.pixelColor(300, 450), Qt::blue, 40)) << picture.pixelColor(300, 450).name().toStdString();

    pane.showTOC(true);
    // Rows get their thumbnails when they are painted, so the strip is shown and row 0 brought
    // into view before the wait.
    strip()->scrollToTop();
    ASSERT_TRUE(waitForThumbnail(0));
    ASSERT_TRUE(strip()->hasThumbnail(0));
    const QImage thumbnail = strip()->thumbnail(0);
    ASSERT_GT(thumbnail.height(), thumbnail.width()) << thumbnail.width() << "x" << thumbnail.height();
    EXPECT_TRUE(near(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 4), Qt::red, 40));
}

TEST_F(ImagePaneTest, TheStripShownPutsThePageToItsRight)
{
    pane.resize(800, 600);
    pane.setBook(comic);
    pane.showTOC(true);
    // The strip takes 190 points and one more stays free, so the area starts at 191 and has 800 -
    // 191 = 609 left.
    EXPECT_EQ(strip()->geometry(), QRect(0, 0, 190, 600));
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(pane.drawingArea(), QRect(191, 0, 609, 600));
    ASSERT_TRUE(waitForPage());
    // 1000 x 2000 fitted into 609 x 600: 300 x 600, (609 - 300) / 2 = 154 into the area.
    const QImage withStrip = shot();
    EXPECT_EQ(withStrip.pixelColor(190, 300), kBackground) << "one point between strip and area";
    // The page's left edge is at 191 + 154 = 345. The point one to its left must be plain
    // background, while the blue probe stands two inside, clear of a smoothed edge.
    EXPECT_EQ(withStrip.pixelColor(191 + 153, 300), kBackground);
    EXPECT_TRUE(near(withStrip.pixelColor(191 + 156, 5), Qt::blue));
    ASSERT_TRUE(waitForThumbnail(0));
    saveScreenshot(&pane, QStringLiteral("rd2-comic-with-strip"));

    pane.showTOC(false);
    EXPECT_EQ(pane.drawingArea(), QRect(0, 0, 800, 600));
    ASSERT_TRUE(waitForPage());
    // With 800 points to use, the page starts at (800 - 300) / 2 = 250, so x 251 is just inside
    // it.
    EXPECT_TRUE(near(shot().pixelColor(251, 5), Qt::blue)) << "the page uses the whole width again";
    EXPECT_EQ(strip()->geometry(), QRect(0, 0, 190, 600)) << "hiding leaves the strip's place";
}

TEST_F(ImagePaneTest, ABrokenPageShowsTheBackgroundAndIsNotReadAgain)
{
    pane.setBook(comic);
    pane.showTOC(true);
    // The turn itself succeeds, because the page number is valid; the failure shows later, when
    // the picture cannot be read.
    ASSERT_TRUE(pane.renderPage(kBrokenPage));
    ASSERT_TRUE(spinUntil([&] { return pane.isPageFailed(kBrokenPage); }));
    const QImage picture = shot();
    const QRect area = pane.drawingArea();
    for (const QPoint& p : {area.topLeft(), area.center(), area.bottomRight()})
        EXPECT_EQ(picture.pixelColor(p), kBackground);
    // Row numbers count from 0 and pages from 1, hence the - 1.
    ASSERT_TRUE(waitForThumbnail(kBrokenPage - 1));
    EXPECT_TRUE(strip()->thumbnailFailed(kBrokenPage - 1));

    // Turned away and back: still failed, and no worker reads it again.
    ASSERT_TRUE(pane.renderPage(kBrokenPage + 3));
    // Waiting for the work to end as well keeps a read begun for this page from being mistaken for
    // a new read of the broken one.
    ASSERT_TRUE(spinUntil([&] { return pane.isPageReady() && !pane.isWorking(); }));
    ASSERT_TRUE(pane.renderPage(kBrokenPage));
    // Work alone is allowed, since a neighbour may be read ahead. Work while this page is neither
    // ready nor failed would mean that it is being read again.
    EXPECT_FALSE(pane.isWorking() && !pane.isPageReady() && !pane.isPageFailed(kBrokenPage));
    deliverQueued();
    EXPECT_TRUE(pane.isPageFailed(kBrokenPage));
    EXPECT_FALSE(pane.isPageReady());
}

TEST_F(ImagePaneTest, OnlyThePageShownAndItsNeighboursStayDecoded)
{
    pane.setBook(comic);
    // The loop starts at 2 because setBook() already shows page 1. A page that fails also ends the
    // wait, so a broken page within the range does not stop the run.
    for (qint64 page = 2; page <= 12; ++page) {
        ASSERT_TRUE(pane.renderPage(page));
        ASSERT_TRUE(spinUntil([&] { return pane.isPageReady() || pane.isPageFailed(page); }));
        // At most the page before, the page itself and the page after may be held. The check runs
        // after every turn, so a page that lingers for one step is caught.
        for (const qint64 kept : pane.decodedPages())
            EXPECT_LE(qAbs(kept - page), 1) << "page " << kept << " kept while " << page << " is shown";
    }
    // Reading ahead goes on after page 12 is ready, so page 13 can be asked for once the pane is
    // idle.
    ASSERT_TRUE(spinUntil([&] { return !pane.isWorking(); }));
    EXPECT_TRUE(pane.decodedPages().contains(13)) << "the next page is read ahead";
}

TEST_F(ImagePaneTest, TheStripsMenuExportsTheWholePage)
{
    ScopedAnswerer dialogs;
    pane.setBook(comic);
    // The strip is still hidden, so row 11, the row of page 12, has not been painted and has no
    // thumbnail. The menu is then refused and the base item stays empty.
    const MenuItemRef none = MenuItem::create(QString());
    ASSERT_TRUE(pane.renderPage(12));
    EXPECT_FALSE(pane.ThumbsList_ConstructContextualMenu(none)) << "the row's thumbnail is not made yet";
    EXPECT_EQ(none->count(), 0);

    pane.showTOC(true);
    ASSERT_TRUE(waitForThumbnail(11));
    const MenuItemRef base = MenuItem::create(QString());
    ASSERT_TRUE(pane.ThumbsList_ConstructContextualMenu(base));
    ASSERT_EQ(base->count(), 1);
    const MenuItemRef exportItem = base->child(0);
    EXPECT_EQ(exportItem->text, QStringLiteral("Export"));
    QStringList entries;
    for (const MenuItemRef& entry : exportItem->children()) {
        // The tag carries the action on its left and the picture type on its right. Each entry is
        // flattened to the form text=left/right, so one comparison checks names, tags and order.
        const Pair tag = entry->tag.value<Pair>();
        entries << entry->text + u'=' + tag.left.toString() + u'/' + tag.right.toString();
    }
    EXPECT_EQ(entries, (QStringList{"PNG=export/public.png", "JPEG=export/public.jpeg", "TIFF=export/public.tiff",
                                    "BMP=export/com.microsoft.bmp"}));

    // Tags that are not an export: not handled, or handled by doing nothing.
    EXPECT_FALSE(pane.ThumbsList_ContextualMenuAction(*MenuItem::create(QStringLiteral("x"), QStringLiteral("export"))));
    EXPECT_TRUE(pane.ThumbsList_ContextualMenuAction(
        *MenuItem::create(QStringLiteral("x"), Pair(QStringLiteral("other"), QStringLiteral("public.png")).toVariant())));
    EXPECT_TRUE(dialogs.answerer->requests.isEmpty());

    // Right-clicked on the strip, JPEG chosen: the save dialog proposes the
    // name, and the whole 200 x 300 page is written.
    const QString target = folder.filePath(QStringLiteral("out/chosen.jpg"));
    QDir().mkpath(folder.filePath(QStringLiteral("out")));
    dialogs.answerer->files = {target};
    // The answer stands in for the user's choice. It looks one level down, because JPEG is inside
    // the Export submenu, and a null result chooses nothing.
    ZNTMenuPopup::testOnlySetAnswer([](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* top : menu->actions())
            if (top->menu())
                for (QAction* entry : top->menu()->actions())
                    if (entry->text() == QLatin1String("JPEG"))
                        return entry;
        return nullptr;
    });
    // Row 11 has to be in view for its centre to lie inside the viewport. The event goes to the
    // viewport, so the point is in its coordinates, with the global one beside it.
    const QPoint inRow = strip()->visualRect(strip()->model()->index(11, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, inRow, strip()->viewport()->mapToGlobal(inRow));
    QApplication::sendEvent(strip()->viewport(), &click);
    // The file is waited for, since it need not be there when the click returns.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(target); }));
    ASSERT_EQ(dialogs.answerer->requests.size(), 1);
    // The proposed name carries the page number 12, not the row number 11, and ends in .jpg
    // although the type is public.jpeg.
    EXPECT_TRUE(dialogs.answerer->requests.first().suggestedName.endsWith(QStringLiteral("Mothpag_12.jpg")))
        << dialogs.answerer->requests.first().suggestedName.toStdString();
    const QImage written(target);
    EXPECT_EQ(written.size(), kSmallPage) << "the page, not its thumbnail";
    EXPECT_TRUE(near(written.pixelColor(5, 5), pageColour(12), 16));
}

TEST_F(ImagePaneTest, ADjvuPageIsDdjvusPicture)
{
    const QString book = writeDjvu(folder.path());
    // An empty path means that the tools to build the book are not there, which skips the test
    // instead of failing it.
    if (book.isEmpty())
        GTEST_SKIP() << "c44 and djvm are needed";
    const auto record = recordOf(book);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->classname(), QStringLiteral("ZNTEBookDejaVu"));
    // The pane has the page's own size and mode 0 does not scale, so the picture can be compared
    // with the peer point for point.
    pane.resize(400, 500);
    pane.setRenderMode(0);
    pane.setBook(record);
    EXPECT_EQ(strip()->rowCount(), 3);
    ASSERT_TRUE(pane.renderPage(2));
    // Decoding DjVu gets a longer limit than a comic page.
    ASSERT_TRUE(spinUntil([&] { return pane.isPageReady(); }, 30000));
    const QString ppm = folder.filePath(QStringLiteral("peer.ppm"));
    ASSERT_TRUE(pdftest::runTool(QStringLiteral("ddjvu"), {QStringLiteral("-format=ppm"), QStringLiteral("-page=2"), book, ppm}));
    const QImage peer(ppm);
    // The size is checked first, so that a difference found below comes from the drawing and not
    // from a peer of another scale.
    ASSERT_EQ(peer.size(), QSize(400, 500));
    EXPECT_LT(meanDifferenceIn(shot(), QRect(0, 0, 400, 500), peer, peer.rect()), 2.0);
}

TEST_F(ImagePaneTest, AFittedDjvuPageIsDrawnByDdjvuAtTheAreasSize)
{
    const QString book = writeDjvu(folder.path());
    if (book.isEmpty())
        GTEST_SKIP() << "c44 and djvm are needed";
    const auto record = recordOf(book);
    ASSERT_TRUE(record);
    // The smaller of 400 / 400 and 300 / 500 is 0.6, which gives 240 x 300, and (400 - 240) / 2 =
    // 80.
    pane.resize(400, 300);                           // a 400 x 500 page fits as 240 x 300 at x 80
    pane.setBook(record);
    ASSERT_TRUE(pane.renderPage(2));
    ASSERT_TRUE(spinUntil([&] { return pane.isPageReady(); }, 30000));
    const QString ppm = folder.filePath(QStringLiteral("fitted.ppm"));
    // The peer is asked for the area's size, not the page's, and ddjvu keeps the proportions
    // itself, so it has to come out as 240 x 300.
    ASSERT_TRUE(pdftest::runTool(QStringLiteral("ddjvu"),
                                 {QStringLiteral("-format=ppm"), QStringLiteral("-page=2"), QStringLiteral("-size=400x300"), book, ppm}));
    const QImage peer(ppm);
    ASSERT_EQ(peer.size(), QSize(240, 300));
    const QImage drawn = shot();
    EXPECT_LT(meanDifferenceIn(drawn, QRect(80, 0, 240, 300), peer, peer.rect()), 2.0);
    // The margins cover x 0 to 79 and 320 to 399, so these two points stand in the middle of them.
    EXPECT_TRUE(near(drawn.pixelColor(40, 150), kBackground));
    EXPECT_TRUE(near(drawn.pixelColor(360, 150), kBackground));
}

// ---- The strip

TEST_F(ImagePaneTest, StripCellsFitTheirThumbnailsAndKeepThem)
{
    pane.resize(800, 600);
    pane.setBook(comic);
    pane.showTOC(true);
    ASSERT_TRUE(pane.renderPage(2));                 // row 0 not selected: its cell shows DADFE7
    // A column 170 wide.
    strip()->resize(strip()->width() - strip()->columnWidth() + 170, strip()->height());
    ASSERT_EQ(strip()->columnWidth(), 170);
    EXPECT_EQ(strip()->thumbnailBox(), QSize(170, 236));
    strip()->scrollToTop();
    ASSERT_TRUE(waitForThumbnail(0));
    // Page 1 is twice as tall as wide, so the box's height of 236 is the limit and the width is
    // 118.
    EXPECT_EQ(strip()->thumbnail(0).size(), QSize(118, 236));

    // The division drops the half: a text height of 15 gives 256 - 7 = 249.
    const int baseline = 256 - strip()->textHeight() / 2;
    EXPECT_EQ(strip()->labelBaseline(), baseline);
    // Finds the lowest row with a dark pixel by scanning upwards, and gives -1 when there is none
    // down to the row from. The callers start at 237, below the thumbnail box, so that the
    // picture's own dark pixels are not taken for the number.
    const auto lowestInk = [](const QImage& cell, int from) {
        for (int y = cell.height() - 1; y >= from; --y)
            for (int x = 0; x < cell.width(); ++x)
                if (qGray(cell.pixel(x, y)) < 128)
                    return y;
        return -1;
    };
    {
        const QRect cell = strip()->visualRect(strip()->model()->index(0, 0));
        const QImage picture = strip()->viewport()->grab(cell).toImage();
        // Drawn from x - 59: the blue square's 59 pixels, then green.
        EXPECT_TRUE(near(picture.pixelColor(85 - 59 - 1, 5), PageThumbStrip::kCellColour, 2));
        EXPECT_TRUE(near(picture.pixelColor(85 - 59 + 1, 5), Qt::blue, 40));
        EXPECT_TRUE(near(picture.pixelColor(85 + 58, 230), Qt::red, 40));
        EXPECT_TRUE(near(picture.pixelColor(85 + 61, 230), PageThumbStrip::kCellColour, 2));
        const int ink = lowestInk(picture, 237);
        EXPECT_GE(ink, baseline - 2);
        EXPECT_LE(ink, baseline);
    }

    // The wide last page: 170 x 85 at the top, its number at the same height.
    strip()->scrollToBottom();
    ASSERT_TRUE(waitForThumbnail(kComicPages - 1));
    // This page is twice as wide as tall, so here the column's width is the limit, and y 90 is
    // already below the picture.
    EXPECT_EQ(strip()->thumbnail(kComicPages - 1).size(), QSize(170, 85));
    {
        const QRect cell = strip()->visualRect(strip()->model()->index(kComicPages - 1, 0));
        const QImage picture = strip()->viewport()->grab(cell).toImage();
        EXPECT_TRUE(near(picture.pixelColor(2, 2), pageColour(kComicPages), 30));
        EXPECT_TRUE(near(picture.pixelColor(2, 90), PageThumbStrip::kCellColour, 2));
        const int ink = lowestInk(picture, 237);
        EXPECT_GE(ink, baseline - 2);
        EXPECT_LE(ink, baseline);
    }

    // Narrowed: rows painted before keep theirs, new rows get narrower ones.
    strip()->resize(strip()->width() - strip()->columnWidth() + 100, strip()->height());
    EXPECT_FALSE(strip()->hasThumbnail(4)) << "a row not painted yet";
    strip()->scrollTo(strip()->model()->index(4, 0));
    ASSERT_TRUE(waitForThumbnail(4));
    EXPECT_EQ(strip()->thumbnail(0).size(), QSize(118, 236));
    EXPECT_EQ(strip()->thumbnail(4).size(), QSize(100, 150));
}

TEST_F(ImagePaneTest, ChoosingARowTurnsToItsPage)
{
    pane.setBook(comic);
    pane.showTOC(true);
    // The row is scrolled into view first, because the centre of a row outside the viewport would
    // make the click miss it.
    const auto click = [&](int row) {
        strip()->scrollTo(strip()->model()->index(row, 0));
        const QPoint at = strip()->visualRect(strip()->model()->index(row, 0)).center();
        QTest::mouseClick(strip()->viewport(), Qt::LeftButton, {}, at);
    };
    click(0);
    EXPECT_EQ(pane.renderedPageNumber(), 1u) << "the row of the page shown changes nothing";
    EXPECT_EQ(strip()->selectedRow(), 0);
    click(3);
    EXPECT_EQ(pane.renderedPageNumber(), 4u);
    EXPECT_EQ(strip()->selectedRow(), 3);
    // A click with Control takes a row out of the selection in many lists. Here row 3 must stay
    // selected, as the page shown needs its row.
    QTest::mouseClick(strip()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      strip()->visualRect(strip()->model()->index(3, 0)).center());
    EXPECT_EQ(strip()->selectedRow(), 3) << "a selection is required";
    // The key moves the selection from row 3 to row 4, and the pane must follow to page 5 just as
    // it does after a click.
    QTest::keyClick(strip(), Qt::Key_Down);
    EXPECT_EQ(pane.renderedPageNumber(), 5u);
}
