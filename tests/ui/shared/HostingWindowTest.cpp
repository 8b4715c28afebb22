// The sheet and the modal window that host one view: where the sheet
// hangs, the tiled background, maximize undone, and Quit reaching them
// while they are modal.
#include "support/ScreenshotSupport.h"
#include "support/SizedScreen.h"
#include "support/TestSupport.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records the quits and whether the window was still open then.
class QuitRecorder {
public:
    // Takes the window by raw pointer, so declare the recorder after its window: it is then
    // destroyed first and removes the hook while the window still exists.
    explicit QuitRecorder(QWidget* window)
    {
        // Visibility is sampled inside the hook, so the list holds both the number of quits and
        // their order against closing: {false} is one quit after the window was gone, {true} would
        // be a quit with it still open.
        HostingWindow::testOnlySetQuitHook([this, window](int) { openAtQuit.append(window->isVisible()); });
    }
    // The hook outlives any one test; left in place it would call into a destroyed recorder and
    // window.
    ~QuitRecorder() { HostingWindow::testOnlySetQuitHook(nullptr); }
    QList<bool> openAtQuit;
};

// The view is returned without a parent and no test deletes it; each caller hands it to
// embedView() at once. Its size matters, because the hosting window takes it over.
QWidget* coloured(const QSize& size, const QColor& colour)
{
    auto* view = new QLabel(QStringLiteral("hosted view"));
    // A child widget shows its parent's background unless it fills its own; the pixel check on the
    // grabbed screen needs this colour really painted.
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, colour);
    view->setPalette(p);
    view->resize(size);
    return view;
}

} // namespace

TEST(PanelUtilsSheetWind, HangsUnderTheParentsTitleAndHostsItsView)
{
    QWidget parent;
    parent.setGeometry(100, 80, 640, 480);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    for (const bool byFrame : {true, false}) {
        SCOPED_TRACE(byFrame ? "made with frame 8" : "made without a frame");
        auto* sheet = byFrame ? new PanelUtilsSheetWind(&parent, 8) : new PanelUtilsSheetWind(&parent);
        // Both constructors must report the same frame, so the 8 passed in the first pass is not
        // what decides it.
        EXPECT_EQ(sheet->frame(), PanelUtilsSheetWind::kSheetFrame);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Untitled"));
        // These are the sizes before a view is embedded; embedView() below replaces 608 x 400 by
        // the view's 320 x 200.
        EXPECT_EQ(sheet->size(), QSize(608, 400));
        EXPECT_EQ(sheet->minimumSize(), QSize(64, 64));
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(sheet->windowFlags() & Qt::WindowCloseButtonHint);
        QWidget* view = coloured(QSize(320, 200), QColor(0x33, 0x66, 0x99));
        sheet->embedView(view);
        EXPECT_EQ(sheet->size(), QSize(320, 200)) << "the sheet takes the view's size";
        sheet->open();
        // Positions are settled only once the window system has shown the sheet, so the geometry
        // is read after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Right under the parent's title area, centred across it.
        EXPECT_EQ(sheet->frameGeometry().top(), parent.geometry().top());
        // For example, a parent at x 100 and 640 wide has its centre at 419; a sheet 320 wide then
        // starts at x 260, provided its frame adds no width.
        EXPECT_EQ(sheet->frameGeometry().center().x(), parent.geometry().center().x());
        sheet->resize(400, 260);
        EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 260)) << "the view follows every resize";
        if (byFrame) {
            // Window 0 stands for the whole screen. The grab may come back null where the platform
            // does not allow it, and the pixel check is then skipped.
            const QImage screen = parent.screen()->grabWindow(0).toImage();
            if (!screen.isNull()) {
                // Geometry is in desktop coordinates while the grab starts at the screen's own
                // corner, hence the subtraction. A sheet at (260, 80) on a screen at (0, 0) is
                // probed at (265, 85), a little inside its edge.
                const QPoint under = sheet->geometry().topLeft() - parent.screen()->geometry().topLeft() + QPoint(5, 5);
                EXPECT_EQ(screen.pixelColor(under).rgb(), QColor(0x33, 0x66, 0x99).rgb()) << "the sheet on the screen";
                saveScreenshot(screen, QStringLiteral("u1b-sheet-on-screen"));
            }
            saveScreenshot(sheet, QStringLiteral("u1b-sheet"));
        }
        // The parent would free the sheet only at the end of the test; deleting it here keeps the
        // first modal sheet from lying over the parent during the second pass.
        delete sheet;
    }
}

// Sheets (the forms, the import pane, the duplicates manager) and modal
// windows lie whole in the screen's available area, title bar included,
// whatever their view's size and wherever their parent stands; one that fits
// keeps its size.
TEST(HostingWindowsOnScreen, TheWholeFrameLiesInTheAvailableArea)
{
    // Outside a child run the test only hands the two screen sizes to runEach() and returns;
    // everything below it is executed where inChild() is true.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto drawn = SizedScreen::drawnFrame;
    QWidget parent;
    // The parent is asked to stick out of the area at the right and bottom. With an area 1280 wide
    // starting at 0 it begins at x 779, so a sheet 500 wide centred on it would span 849 to 1348,
    // past the last column 1279, and has to be moved in.
    parent.setGeometry(area.right() - 500, area.bottom() - 300, 640, 480);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Larger in both directions, so moving the window cannot be enough and it has to shrink: an
    // area of 1280 x 720 gives a view of 1480 x 870.
    const QSize tooLarge = area.size() + QSize(200, 150);
    enum class Kind { SheetOverParent, SheetAlone, FixedModal, ResizableModal };
    struct Row {
        const char* why;
        Kind kind;
        QSize view;
        bool keepsItsSize;
    };
    const Row rows[] = {
        {"a sheet taller than the screen, its parent near the corner", Kind::SheetOverParent, QSize(900, tooLarge.height()), false},
        {"a small sheet, its parent near the corner", Kind::SheetOverParent, QSize(500, 300), true},
        {"a sheet without a parent, larger than the screen", Kind::SheetAlone, tooLarge, false},
        {"a fixed modal window larger than the screen", Kind::FixedModal, tooLarge, false},
        {"a small resizable modal window", Kind::ResizableModal, QSize(600, 400), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QDialog* window = nullptr;
        if (r.kind == Kind::SheetOverParent || r.kind == Kind::SheetAlone) {
            auto* sheet = new PanelUtilsSheetWind(r.kind == Kind::SheetOverParent ? &parent : nullptr);
            sheet->embedView(coloured(r.view, Qt::darkCyan));
            window = sheet;
        } else {
            auto* modal = new PanelUtilsModalWindow();
            // The fixed row shows that a window the user cannot resize is still cut down to the
            // screen.
            modal->setResizeable(r.kind == Kind::ResizableModal);
            modal->embedView(coloured(r.view, Qt::darkCyan));
            window = modal;
        }
        window->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Moves and resizes that showing the window has queued are delivered before the frame is
        // measured.
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(drawn(window))) << "frame " << drawn(window).x() << "," << drawn(window).y() << " "
                                                  << drawn(window).width() << "x" << drawn(window).height();
        // Only views that fit have a size known beforehand; for the others the result depends on
        // the available area and the title bar, so just the containment is checked.
        if (r.keepsItsSize)
            EXPECT_EQ(window->size(), r.view);
        delete window;
    }
}

TEST(PanelUtilsSheetWind, QuitClosesTheSheetThenTheApplication)
{
    QWidget parent;
    parent.resize(640, 480);
    parent.show();
    struct Row { const char* why; std::function<void(PanelUtilsSheetWind&)> quit; };
    const Row rows[] = {
        {"the menu entry", [](PanelUtilsSheetWind& sheet) {
             // The front window is named by hand so that choose() reaches this sheet, and reset
             // afterwards because the sheet is destroyed at the end of the row.
             MenuCommands::testOnlySetFrontWindow(&sheet);
             EXPECT_TRUE(MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("FileQuit"))));
             MenuCommands::testOnlySetFrontWindow(nullptr);
         }},
        {"the shortcut", [](PanelUtilsSheetWind& sheet) {
             sheet.activateWindow();
             // The key press counts only once the sheet is active. A failure here leaves just this
             // lambda; the checks after r.quit() still run.
             ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &sheet; }));
             QTest::keySequence(&sheet, QKeySequence(Qt::CTRL | Qt::Key_Q));
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Although it has a parent, the sheet may live on the stack: it is destroyed before the
        // parent and takes itself off the parent's list of children.
        PanelUtilsSheetWind sheet(&parent);
        sheet.embedView(coloured(QSize(300, 200), Qt::white));
        QuitRecorder quits(&sheet);
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        r.quit(sheet);
        // Checked without running the event loop in between, so the sheet has to be closed by the
        // time the quit call returns.
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(quits.openAtQuit, QList<bool>{false}) << "closed first, then one quit";
    }
}

TEST(PanelUtilsModalWindow, TilesItsBackgroundPicture)
{
    PanelUtilsModalWindow window;
    EXPECT_EQ(window.size(), QSize(600, 400));
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Not a multiple of 64 in either direction: the second column has 36 pixels left and the
    // second row 6, so cut tiles are covered too.
    window.resize(100, 70);

    // A 64 x 64 tile: red left half, blue right half.
    QImage tile(64, 64, QImage::Format_ARGB32);
    tile.fill(Qt::red);
    // The temporary painter ends with this statement, so the picture is complete before it is
    // handed over.
    QPainter(&tile).fillRect(32, 0, 32, 64, Qt::blue);
    window.setBackgroundImage(tile);
    // At ratio 2 the image has 200 x 140 pixels for the same 100 x 70 window; the tiles must keep
    // their size in window coordinates.
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::green);
        // DrawChildren without DrawWindowBackground leaves out the background Qt would fill in
        // itself. Pixels the window's own painting does not touch stay green.
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_EQ(at(10, 10), QColor(Qt::red)) << "first tile";
        EXPECT_EQ(at(40, 10), QColor(Qt::blue));
        EXPECT_EQ(at(70, 10), QColor(Qt::red)) << "second column from x 64";
        EXPECT_EQ(at(10, 66), QColor(Qt::red)) << "second row from y 64";
        // Column 99 is 35 into the second tile, past its middle at 32, so it is blue.
        EXPECT_EQ(at(99, 69), QColor(Qt::blue)) << "the last tile is cut at the edge";
    }
    window.resize(300, 200);
    saveScreenshot(&window, QStringLiteral("u1b-modal-tiled"));

    // Without a picture the window paints nothing of its own.
    window.setBackgroundImage(QImage());
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::green);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::green));
}

TEST(PanelUtilsModalWindow, MaximizingAResizableWindowGivesItsSizeBack)
{
    struct Row { const char* why; bool resizeable; bool staysMaximized; };
    for (const Row& r : {Row{"resizable", true, false}, Row{"not resizable", false, true}}) {
        SCOPED_TRACE(r.why);
        PanelUtilsModalWindow window;
        window.embedView(coloured(QSize(420, 300), Qt::white));
        window.setResizeable(r.resizeable);
        // Set before show(), since a change of modality does not take effect on a window already
        // visible.
        window.setWindowModality(Qt::NonModal); // a test window that blocks nothing
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSize before = window.size();
        EXPECT_EQ(before, QSize(420, 300));
        // The second round shows that giving the size back once does not spoil the next maximize.
        for (int time = 0; time < 2; ++time) {
            window.showMaximized();
            // State and size may change in separate events, so each gets its own wait. Neither
            // wait is checked; the expectations below judge the outcome in both rows.
            spinUntil([&] { return !(window.windowState() & Qt::WindowMaximized) || r.staysMaximized; });
            spinUntil([&] { return window.size() == before; });
            EXPECT_EQ(bool(window.windowState() & Qt::WindowMaximized), r.staysMaximized) << "time " << time;
            if (!r.staysMaximized)
                EXPECT_EQ(window.size(), before) << "time " << time;
            // Brings the window back to normal so that the next round maximizes it anew.
            if (r.staysMaximized)
                window.showNormal();
        }
    }
}

TEST(PanelUtilsModalWindow, QuitClosesTheWindowThenTheApplication)
{
    PanelUtilsModalWindow window;
    window.embedView(coloured(QSize(300, 200), Qt::white));
    QuitRecorder quits(&window);
    // open() returns at once, where exec() would hold the test in an event loop of its own.
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The action is looked up among the window's own children, by the menu entry's name: while a
    // modal window blocks the others, the shortcut has to live in the modal window itself.
    QAction* quit = window.findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(window.menuHandlers().binds(QStringLiteral("FileQuit")));
    quit->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits.openAtQuit, QList<bool>{false});
}
