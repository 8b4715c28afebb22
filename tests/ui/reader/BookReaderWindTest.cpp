// The reader window: its placement on the screen's available area, its
// toolbar and keys driving the pane through the controller, the note for a
// book no pane shows, and unpacking a package into a chosen folder.
#include "support/SizedScreen.h"
#include "support/ScreenshotSupport.h"
#include "ui/reader/ReaderTestSupport.h"

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/viewer/ZNTEBookViewer.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/ReaderPane.h"
#include "ui/reader/TextBasedBookViewer.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/HTMLBookFixtures.h"
#include "ui/reader/PageBookFixtures.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ui/shared/ToolbarReader.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace ReaderTest;
using Kind = ToolbarReader::ToolKind;

namespace {

// A pane that records what the window asks of it.
class StandInPane final : public ReaderPane {
public:
    // The flag is fixed for the pane's life and comes back through canDisplayTOC, and with it the
    // window's toolbar gains or lacks ToolItemTOC.
    explicit StandInPane(bool toc) : mToc(toc) {}
    // Accepts whatever record it is given, so a test can put a window around a book without a real
    // viewer for its format.
    bool canRenderBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>&) const override { return true; }
    std::shared_ptr<ZNTEBookLib::ZNTEBook> book() const override { return mBook; }
    void setBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) override { mBook = book; }
    // The request is recorded before it is judged, so asked also holds the pages that were
    // refused. With 9 pages and page 9 shown, a request for 10 is appended, false comes back and
    // page 9 stays.
    bool renderPage(qint64 page) override
    {
        asked.append(page);
        // Without a book the count is 0, which refuses every page. The page already shown is
        // refused too, so true means that the page really changed.
        if (page < 1 || page > (mBook ? mBook->numberOfPages() : 0) || page == mPage)
            return false;
        mPage = page;
        return true;
    }
    QColor backgroundColor() const override { return Qt::white; }
    void setBackgroundColor(const QColor&) override {}
    qint64 renderMode() const override { return 2; }
    void setRenderMode(qint64) override {}
    QList<qint64> renderModes() const override { return {0, 1, 2}; }
    bool canDisplayTOC() const override { return mToc; }
    void showTOC(bool show) override { tocShown.append(show); }
    // Gives 0 until a first page has been accepted, since pages count from 1.
    quint32 renderedPageNumber() const override { return quint32(mPage); }

    // Requests in the order they came; tests clear the list before each step to see that step's
    // request alone.
    QList<qint64> asked;
    QList<bool> tocShown;

private:
    bool mToc;
    // 0 stands for no page yet and can never equal a valid request, so the first page asked for in
    // range is accepted.
    qint64 mPage = 0;
    std::shared_ptr<ZNTEBookLib::ZNTEBook> mBook;
};

// "name:kind:tag:help:icon size" per item, spaces by kind alone.
QStringList describe(const ToolbarReader* toolbar)
{
    // Indexed by the numeric value of ToolKind, so the words must stay in the order of that enum's
    // values.
    static const char* kinds[] = {"push", "toggle", "dropdown", "fixed", "flexible"};
    QStringList rows;
    for (QAction* item : toolbar->items()) {
        const Kind kind = ToolbarReader::kindOf(item);
        // A space is told by its kind alone and has no name, tag or icon worth comparing, so its
        // row is the bare word, such as "fixed".
        if (kind == Kind::FixedSpace || kind == Kind::FlexibleSpace) {
            rows.append(QLatin1String(kinds[int(kind)]));
            continue;
        }
        // An icon without sizes gives a default QSize, which prints as -1x-1, so a missing icon
        // shows up in the row instead of failing here.
        const QSize icon = item->icon().availableSizes().value(0);
        // The four strings are filled in by one call and the two numbers take the places left. An
        // empty tool tip leaves two colons side by side, as in
        // "ToolItemFirstPage:push:go_first::32x32".
        rows.append(QStringLiteral("%1:%2:%3:%4:%5x%6")
                        .arg(item->objectName(), QLatin1String(kinds[int(kind)]), item->data().toString(), item->toolTip())
                        .arg(icon.width())
                        .arg(icon.height()));
    }
    return rows;
}

using SizedScreen::drawnFrame;

// An EPUB of one chapter, "Tales".
HTMLBookFixtures::Entries talesEpub()
{
    // The test that unpacks this EPUB reads the page back as OEBPS/one.xhtml and looks for
    // "Chapter one", so the name and the text here must stay in step with it.
    const HTMLBookFixtures::Entries files = {
        {QStringLiteral("one.xhtml"), HTMLBookFixtures::page("One", "<p>Chapter one</p>")}};
    return HTMLBookFixtures::epub(QStringLiteral("Tales"), files, {QStringLiteral("one.xhtml")});
}

// Shared ground for the window tests: a fixed available area to compute placements from, a fresh
// folder for the book files, and an answerer that stands in for the dialogs. Tests may leave their
// windows open, as TearDown closes what remains.
class ReaderWindowTest : public ::testing::Test {
protected:
    // The area starts at y = 25, not 0, so a window placed at the top of the screen rather than at
    // the top of the area fails the checks on top().
    void SetUp() override { ScreenFit::testOnlySetAvailableArea(QRect(0, 25, 1280, 800)); }
    void TearDown() override
    {
        // Also catches the windows of tests that stopped early at a failed ASSERT.
        for (BookReaderWind* w : readerWindows())
            w->close();
        // A closed reader window is deleted through a deferred event, and no event loop runs
        // between tests, so the deletions are carried out here, before the area is given back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenFit::testOnlySetAvailableArea(std::nullopt);
    }
    // A record of that title with a page count and, when asked, a package reader.
    static ZNTEBookLib::ZNTEBookRef standInRecord(bool archive)
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Stand-in"));
        record->setNumberOfPages(9);
        if (archive)
            record->setArchiveConsumer(std::make_shared<ZNTArchiveLib::ZNTBundledArchiveConsumer>());
        return record;
    }
    QTemporaryDir dir;
    // Holds the answers to give (files) and what was asked or told (requests, alerts). The
    // recorded lists grow over a test, so a check that counts them clears them first.
    ScopedAnswerer dialogs;
};

} // namespace

TEST_F(ReaderWindowTest, AnRtfBookSpansTheAvailableHeightAtNineteenTwentyFirsts)
{
    // Long enough to fill more than two pages, which the key checks further down depend on.
    const QString path = writeFile(dir.filePath(QStringLiteral("Styled.rtf")), styledBook(300));
    const ZNTEBookLib::ZNTEBookRef record = recordOf(path);
    BookReaderWind* window = BookReaderWind::open(ReaderBook::of(record));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->windowTitle(), record->title());
    EXPECT_EQ(drawnFrame(window).top(), 25);
    EXPECT_EQ(drawnFrame(window).height(), 800);
    const QSize content = window->pane()->size();
    // The width follows from the height, and integer division drops the fraction: a pane 800 high
    // would be 15200 / 21 = 723 wide.
    EXPECT_EQ(content.width(), content.height() * 19 / 21);
    // Centred across the area, whose left edge is 0. A frame 723 wide would start at (1280 - 723)
    // / 2 = 278.
    EXPECT_EQ(drawnFrame(window).left(), (1280 - drawnFrame(window).width()) / 2);

    // The toolbar, in order: the page list's toggle (the text pane has one),
    // then the pages; no unpacking (an RTF file holds no package).
    EXPECT_EQ(describe(window->NavigationToolbar()),
              (QStringList{"ToolItemTOC:toggle:showTOC:Show/Hide Table Of Contents:32x32", "fixed",
                           "ToolItemFirstPage:push:go_first::32x32", "ToolItemPrevPage:push:go_prev::32x32",
                           "ToolItemNextPage:push:go_next::32x32", "ToolItemLastPage:push:go_last::32x32"}));

    // The text arrives from its worker; the keys the area leaves reach the window.
    auto* pane = qobject_cast<TextBasedBookViewer*>(window->pane());
    ASSERT_TRUE(pane);
    // The page count is only known once the text is in. Waiting for more than two pages also keeps
    // the next page (2) apart from the last one in the checks below.
    ASSERT_TRUE(spinUntil([pane] { return pane->hasText() && pane->pageCount() > 2; }));
    EXPECT_NE(pane->book(), record) << "the reader works on its own copy";
    EXPECT_EQ(pane->book()->archiveConsumer(), record->archiveConsumer()) << "sharing the package reader";
    EXPECT_EQ(record->numberOfPages(), 0) << "the page count stays in the reader's copy";
    // The keys are sent to the text area, not to the window, so this covers the way a key takes
    // when the focus is inside the pane.
    pane->TextContent()->setFocus();
    QTest::keyClick(pane->TextContent(), Qt::Key_D);
    // The book opens on its first page, so one step forward is page 2.
    EXPECT_EQ(pane->renderedPageNumber(), 2u);
    QTest::keyClick(pane->TextContent(), Qt::Key_Z);
    EXPECT_EQ(qint64(pane->renderedPageNumber()), pane->pageCount());
    window->bookViewer()->showTOC(true);
    // Lets the list just shown be laid out and painted before the picture is taken.
    QCoreApplication::processEvents();
    saveScreenshot(window, QStringLiteral("rd1-reader-window"));
}

TEST_F(ReaderWindowTest, PlacementFollowsThePageProportion)
{
    // Pages wider than high: the frame as wide as the area, the content 9/16
    // as high as it is wide.
    auto* wide = new BookReaderWind(ReaderBook{standInRecord(false), 9.0 / 16.0}, new StandInPane(false));
    // The proportion is height over width. Here the width is the limit: a pane 1280 wide is 1280 *
    // 9 / 16 = 720 high.
    wide->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wide));
    EXPECT_EQ(drawnFrame(wide).width(), 1280);
    EXPECT_EQ(wide->pane()->height(), wide->pane()->width() * 9 / 16);
    EXPECT_EQ(drawnFrame(wide).left(), 0);
    // Removed before the next window is made, so the two placements are measured one at a time.
    delete wide;

    // The default proportion, 21 high for 19 wide: the frame spans the height.
    auto* tall = new BookReaderWind(ReaderBook{standInRecord(false)}, new StandInPane(false));
    // No proportion is given here, so ReaderBook's default applies, and the height of the area
    // becomes the limit instead of its width.
    tall->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tall));
    EXPECT_EQ(drawnFrame(tall).top(), 25);
    EXPECT_EQ(drawnFrame(tall).height(), 800);
    EXPECT_EQ(tall->pane()->width(), tall->pane()->height() * 19 / 21);
    delete tall;
}

// On the screens people have, the window and its title bar are on the
// screen, whatever the proportion of the pages.
TEST(ReaderWindowOnScreen, TheWholeFrameLiesInTheAvailableArea)
{
    // Outside a child the test only starts the runs, one for each screen size, and returns. The
    // checks below belong to the child, which uses the area of its own screen and not the one the
    // fixture pins.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Height over width: a little taller than wide, wider than tall, and a narrow strip. The
    // second is the tight one: on 1280x720 a content as wide as the screen would be 1280 * 9 / 16
    // = 720 high, which leaves nothing for the toolbar and title bar unless the content gives way.
    for (const double ratio : {21.0 / 19.0, 9.0 / 16.0, 3.0}) {
        SCOPED_TRACE(ratio);
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Stand-in"));
        auto* window = new BookReaderWind(ReaderBook{record, ratio}, new StandInPane(false));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The whole frame has to fit, not just the content, so a title bar above the area's top
        // edge fails the check.
        EXPECT_TRUE(area.contains(drawnFrame(window))) << "frame " << drawnFrame(window).top() << "+"
                                                       << drawnFrame(window).height() << " on " << area.height();
        delete window;
    }
}

// Under a window manager whose frame has a 20-pixel title bar, every
// reader (the HTML ones too) has its frame, title bar first, on the screen:
// as it opens, and after the window system made the window anew with its
// content where the frame was (as an HTML pane's page view can make it).
TEST(ReaderWindowOnScreen, EveryReaderIsPlacedByItsFrameUnderAWindowManager)
{
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    // Must stay alive for the whole test, since every window opened below is measured against
    // these frames.
    const SizedScreen::TitledFrames frames;
    const QMargins manager = frames.margins;
    // This test has no fixture, so it brings its own answerer for any dialog that opening a book
    // may raise.
    ScopedAnswerer dialogs;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The class of the record stands for the format here. The records get a title but no file, as
    // only the placement matters.
    const std::pair<const char*, std::shared_ptr<ZNTEBookLib::ZNTEBook>> rows[] = {
        {"EPUB", std::make_shared<ZNTEBookLib::ZNTEBookEPUB>()},
        {"MOBI", std::make_shared<ZNTEBookLib::AppEBookMOBI>()},
        {"AZW3", std::make_shared<ZNTEBookLib::AppEBookKindle>()},
        {"HTMLZ", std::make_shared<ZNTEBookLib::ZNTEBookHTMLZ>()},
        {"ODT", std::make_shared<ZNTEBookLib::ZNTEBookODT>()},
        {"CHM", std::make_shared<ZNTEBookLib::ZNTEBookCHM>()},
        {"RTF", std::make_shared<ZNTEBookLib::ZNTEBookRTF>()},
        {"PDF", std::make_shared<ZNTEBookLib::ZNTEBookPDF>()},
        {"comic", std::make_shared<ZNTEBookLib::ZNTEBookComic>()},
    };
    for (const auto& [kind, record] : rows) {
        SCOPED_TRACE(kind);
        record->setTitle(QStringLiteral("Stand-in"));
        // Goes through open() so that the window picks its own pane for the format. The guarded
        // pointer is there because closing the window deletes it.
        QPointer<BookReaderWind> window = BookReaderWind::open(ReaderBook{record});
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        // geometry() is the content without its frame, so the manager's margins are added to get
        // the outer rectangle. With a 20-pixel title bar, content at y = 20 means a frame top at
        // 0. Computed anew at each call, so it follows the window as it moves.
        const auto frame = [&] { return window->geometry().marginsAdded(manager); };
        // Pages taller than wide: the frame spans the area's height from its top.
        EXPECT_EQ(frame().top(), area.top()) << "content at " << window->geometry().top();
        EXPECT_EQ(frame().height(), area.height());
        EXPECT_TRUE(area.contains(frame()));
        saveScreenshot(window, QStringLiteral("reader-%1-%2").arg(QString::fromLatin1(kind)).arg(area.width()));

        // Taken before the window is disturbed; the window has to come back to exactly this frame.
        const QRect before = frame();
        // Gives the content the rectangle the frame had, which pushes the title bar 20 pixels
        // above its place.
        window->setGeometry(before);
        // Sent by hand, this is the event Qt gives a widget whose native window was replaced, so
        // the case needs no real replacement.
        QEvent remade(QEvent::WinIdChange);
        QCoreApplication::sendEvent(window, &remade);
        // The window may put itself right only after events have been handled, hence the wait of
        // up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == before; }, 5000))
            << "frame at " << frame().top() << " after the window was made anew";
        window->close();
        // Carries out the deletion now, so the next format starts without this window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReaderWindowTest, ToolbarAndKeysDriveThePane)
{
    auto* pane = new StandInPane(false);
    // Guarded, so that the last check can ask whether the window was deleted without touching
    // freed memory.
    QPointer<BookReaderWind> window = new BookReaderWind(ReaderBook{standInRecord(false)}, pane);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // No contents, no package reader: the four page buttons alone.
    EXPECT_EQ(describe(window->NavigationToolbar()),
              (QStringList{"ToolItemFirstPage:push:go_first::32x32", "ToolItemPrevPage:push:go_prev::32x32",
                           "ToolItemNextPage:push:go_next::32x32", "ToolItemLastPage:push:go_last::32x32"}));

    struct Row {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Whether the window accepts the event, so that it goes no further.
        bool handled;
        qint64 asked;                                // the page asked of the pane; 0: none
        quint32 shown;                               // afterwards
    };
    // The rows form one walk through a 9-page book on one pane, so their order matters: each
    // starts on the page the row before left shown. The pages shown run 1, 2, 3, 9, 9, 8, 1, 9, 8,
    // 8.
    const Row rows[] = {
        {"w: the first page", Qt::Key_W, Qt::NoModifier, true, 1, 1},
        {"d: the next page", Qt::Key_D, Qt::NoModifier, true, 2, 2},
        {"D (shift): the next page", Qt::Key_D, Qt::ShiftModifier, true, 3, 3},
        {"z: the last page", Qt::Key_Z, Qt::NoModifier, true, 9, 9},
        {"d past the last: asked, refused", Qt::Key_D, Qt::NoModifier, true, 10, 9},
        {"a: the previous page", Qt::Key_A, Qt::NoModifier, true, 8, 8},
        {"W (shift): the first page", Qt::Key_W, Qt::ShiftModifier, true, 1, 1},
        {"Z (shift): the last page", Qt::Key_Z, Qt::ShiftModifier, true, 9, 9},
        {"A (shift): the previous page", Qt::Key_A, Qt::ShiftModifier, true, 8, 8},
        {"x: not the window's", Qt::Key_X, Qt::NoModifier, false, 0, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        pane->asked.clear();
        // The text is the small letter even where Shift is set, so the Shift rows differ from the
        // plain ones by the modifier alone.
        QKeyEvent event(QEvent::KeyPress, r.key, r.modifiers, QKeySequence(r.key).toString().toLower());
        // Qt creates events as accepted. Cleared first, the flag is true afterwards only if a
        // handler took the key.
        event.setAccepted(false);
        QCoreApplication::sendEvent(window, &event);
        EXPECT_EQ(event.isAccepted(), r.handled);
        // A 0 in the row means an empty list: the pane must not have been asked at all.
        EXPECT_EQ(pane->asked, r.asked ? QList<qint64>{r.asked} : QList<qint64>{});
        EXPECT_EQ(pane->renderedPageNumber(), r.shown);
    }

    // The buttons, by tag.
    const auto click = [&](const char* name) {
        // Cleared at each click, so the list returned holds what this one button asked for and
        // nothing earlier.
        pane->asked.clear();
        window->NavigationToolbar()->itemNamed(QString::fromLatin1(name))->trigger();
        return pane->asked;
    };
    // Continues from page 8, where the key rows ended. The clicks then lead to 1, 2, 9 and 8, so
    // their order matters as well.
    EXPECT_EQ(click("ToolItemFirstPage"), QList<qint64>{1});
    EXPECT_EQ(click("ToolItemNextPage"), QList<qint64>{2});
    EXPECT_EQ(click("ToolItemLastPage"), QList<qint64>{9});
    EXPECT_EQ(click("ToolItemPrevPage"), QList<qint64>{8});

    // Ctrl+W closes the window, and it goes.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Closing only posts the deletion; it has to be delivered before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ReaderWindowTest, TheContentsToggleShowsThenHidesThePanesList)
{
    auto* pane = new StandInPane(true);
    auto* window = new BookReaderWind(ReaderBook{standInRecord(true)}, pane);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QAction* toggle = window->NavigationToolbar()->itemNamed(QStringLiteral("ToolItemTOC"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(window->NavigationToolbar()->items().first(), toggle);
    // Triggered twice on the same item: the list starts hidden, so the first asks to show it and
    // the second to hide it. The exact comparison also means that opening the window asked for
    // neither.
    toggle->trigger();
    toggle->trigger();
    EXPECT_EQ(pane->tocShown, (QList<bool>{true, false}));
    delete window;
}

TEST_F(ReaderWindowTest, BooksNoPaneShowsGetANoteAndNoWindow)
{
    struct Row {
        const char* why;
        ZNTEBookLib::ZNTEBookRef record;
    };
    // One record comes from a file of a format without a pane, the other is the plain base class
    // that belongs to no format. Both must end in the same note.
    const Row rows[] = {
        {"a LIT book", recordOf(writeFile(dir.filePath(QStringLiteral("Old.lit")), "ITOLITLS"))},
        {"a plain record", standInRecord(false)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(r.record);
        // Cleared for each row, so the count of one below is this row's own alert.
        dialogs.answerer->alerts.clear();
        EXPECT_EQ(BookReaderWind::open(ReaderBook::of(r.record)), nullptr);
        ASSERT_EQ(dialogs.answerer->alerts.size(), 1);
        EXPECT_EQ(dialogs.answerer->alerts.first().icon, DialogService::AlertIcon::Note);
        EXPECT_EQ(dialogs.answerer->alerts.first().message, QStringLiteral("This book cannot be shown in the reader."));
        EXPECT_TRUE(readerWindows().isEmpty());
    }
    // No record at all gives no window either, and must not crash.
    EXPECT_EQ(BookReaderWind::open(ReaderBook::of(nullptr)), nullptr);
}

// HTML books, a folder of pages or one file, open in the HTML pane.
TEST_F(ReaderWindowTest, HtmlBooksOpenInTheHtmlPane)
{
    // The folder itself is handed over as the book, with index.html as its page.
    const QString htmlFolder = dir.filePath(QStringLiteral("Site"));
    writeFile(htmlFolder + QStringLiteral("/index.html"), "<html><body>Hello</body></html>");
    struct Row {
        const char* why;
        ZNTEBookLib::ZNTEBookRef record;
    };
    const Row rows[] = {
        {"an HTML folder", recordOf(htmlFolder)},
        {"an HTML file", recordOf(writeFile(dir.filePath(QStringLiteral("Page.html")), "<html></html>"))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(r.record);
        dialogs.answerer->alerts.clear();
        QPointer<BookReaderWind> window = BookReaderWind::open(ReaderBook::of(r.record));
        ASSERT_TRUE(window);
        EXPECT_TRUE(qobject_cast<HTMLBasedBookViewer*>(window->pane()));
        EXPECT_TRUE(dialogs.answerer->alerts.isEmpty()) << dialogs.answerer->alerts.value(0).message.toStdString();
        window->close();
        // Waits for the deletion to happen through the event loop, so the next row does not open
        // over this window.
        ASSERT_TRUE(spinUntil([&] { return window.isNull(); }));
    }
}

// An RTFD package unpacked into a chosen folder: one new folder inside it,
// named after the title made safe, whole; nothing on failure or cancel.
TEST_F(ReaderWindowTest, UnpackingLandsInsideTheChosenFolderOnly)
{
    // An RTFD book is a folder rather than a single file; these two entries are what each unpacked
    // copy has to contain.
    const QString package = dir.filePath(QStringLiteral("Tales.rtfd"));
    writeFile(package + QStringLiteral("/TXT.rtf"), styledBook(20));
    writeFile(package + QStringLiteral("/picture.png"), QByteArray("not really a picture"));
    const ZNTEBookLib::ZNTEBookRef record = recordOf(package);
    ASSERT_TRUE(record && record->archiveConsumer());

    // Runs one unpacking from start to end in a window of its own. An empty chosen folder stands
    // for a cancelled prompt.
    const auto unpack = [&](const QString& title, const QString& chosen) {
        ReaderBook book = ReaderBook::of(record);
        // The title is set before the window is made, since it decides the name of the new folder
        // and the text of the failure alert.
        book.record->setValueForKey(QString(ZNTEBookLib::kKeyTitle), title);
        auto* window = new BookReaderWind(book, new StandInPane(false));
        window->show();
        // What the folder prompt will answer, so it has to be set before the button is triggered.
        dialogs.answerer->files = chosen.isEmpty() ? QStringList() : QStringList{chosen};
        bool ended = false;
        // The unpacking goes on after trigger() returns, and this handler marks its end, whether
        // it worked or failed.
        window->unpackedHandler = [&ended](const FolderItem&) { ended = true; };
        window->NavigationToolbar()->itemNamed(QStringLiteral("ToolItemExportToFolder"))->trigger();
        // After a cancelled prompt no unpacking starts, so there is no end to wait for.
        if (!chosen.isEmpty()) {
            EXPECT_TRUE(spinUntil([&] { return ended; }));
        }
        // Deleted before the lambda returns, so the handler cannot run once the local flag it
        // refers to is gone.
        delete window;
    };
    const auto entries = [](const QString& folder) {
        // Hidden entries are listed too, so a leftover with a leading dot is not missed. Sorting
        // by name puts capitals first, which is why TXT.rtf comes before picture.png in the
        // expected lists.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };

    struct Row {
        const char* title;
        const char* folder;
    };
    // Colons and slashes become "-", a dot at the start becomes "_", and an empty title becomes
    // "Book". So "../../x" turns into "..-..-x" and then "_.-..-x", a single name that leads
    // nowhere else.
    const Row rows[] = {
        {"Tales: 1/2", "Tales- 1-2"},
        {"../../x", "_.-..-x"},
        {".hidden", "_hidden"},
        {"", "Book"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        QTemporaryDir outside;
        // The chosen folder lies alone inside another temporary one, so anything written one level
        // too high would show up beside it.
        const QString chosen = outside.filePath(QStringLiteral("Chosen"));
        QDir().mkpath(chosen);
        dialogs.answerer->alerts.clear();
        unpack(QString::fromUtf8(r.title), chosen);
        EXPECT_TRUE(dialogs.answerer->alerts.isEmpty());
        EXPECT_EQ(entries(chosen), QStringList{QString::fromLatin1(r.folder)});
        EXPECT_EQ(entries(chosen + u'/' + QString::fromLatin1(r.folder)), (QStringList{"TXT.rtf", "picture.png"}));
        EXPECT_EQ(entries(outside.path()), QStringList{"Chosen"}) << "nothing beside the chosen folder";
    }

    // Asked again, the title's folder is taken: the next free name.
    QTemporaryDir twice;
    unpack(QStringLiteral("Tales"), twice.path());
    unpack(QStringLiteral("Tales"), twice.path());
    const QStringList both = entries(twice.path());
    ASSERT_EQ(both.size(), 2);
    // The plain name sorts before any longer name that begins with it, so the first entry is the
    // first unpacking. Of the second only the beginning is checked, not the form of its number.
    EXPECT_EQ(both.first(), QStringLiteral("Tales"));
    EXPECT_TRUE(both.last().startsWith(QStringLiteral("Tales")));
    // So too for a title as long as a name may be (cut at a whole letter):
    // the taken name's number still fits.
    QTemporaryDir longTwice;
    // Each é takes two bytes in UTF-8, so these 200 letters alone are 400 bytes, beyond the 255
    // that many file systems allow for a name. As 255 is odd, a cut made there by bytes would
    // split a letter.
    const QString longTitle = QString(200, QChar(0x00E9)) + QStringLiteral("🙂 تست");
    unpack(longTitle, longTwice.path());
    unpack(longTitle, longTwice.path());
    // Covers the two short unpackings above as well, since the alerts were last cleared in the
    // final row of the loop.
    EXPECT_EQ(dialogs.answerer->alertMessages(), QStringList());
    const QStringList longBoth = entries(longTwice.path());
    ASSERT_EQ(longBoth.size(), 2) << longBoth.join(u'|').toStdString();
    for (const QString& name : longBoth) {
        // Asks for 100 letters, 200 bytes, which leaves room for a different cutting point and for
        // the number of the second folder.
        EXPECT_TRUE(name.startsWith(QString(100, QChar(0x00E9))));
        EXPECT_EQ(entries(longTwice.path() + u'/' + name), (QStringList{"TXT.rtf", "picture.png"}));
    }

    // The prompt, its button; cancelled, nothing at all.
    dialogs.answerer->requests.clear();
    dialogs.answerer->alerts.clear();
    unpack(QStringLiteral("Tales"), QString());
    // The requests were cleared just above because every earlier unpacking left its own prompt in
    // the list.
    ASSERT_EQ(dialogs.answerer->requests.size(), 1);
    EXPECT_EQ(dialogs.answerer->requests.first().kind, DialogService::FileDialogKind::ChooseFolder);
    EXPECT_EQ(dialogs.answerer->requests.first().prompt,
              QStringLiteral("Please, choose the folder where putting the uncompressed book"));
    EXPECT_EQ(dialogs.answerer->requests.first().actionCaption, QStringLiteral("Extract"));
    EXPECT_TRUE(dialogs.answerer->alerts.isEmpty());

    // A folder that cannot be written: the alert, and nothing left in it.
    QTemporaryDir locked;
    ScopedUnwritable unwritable(locked.path());
    // The skip leaves the test at once, so this part comes last: the checks above have already run
    // by then.
    if (!unwritable.works())
        GTEST_SKIP() << "no way here to make a folder unwritable";
    unpack(QStringLiteral("Tales: 1/2"), locked.path());
    // The alert names the book by its title as written, not by the folder name "Tales- 1-2" made
    // from it.
    EXPECT_EQ(dialogs.answerer->alertMessages(), QStringList{QStringLiteral("Extraction of Tales: 1/2 failed!")});
    EXPECT_TRUE(entries(locked.path()).isEmpty());
}


// Unpack To Folder is offered where the book has a package of files to
// unpack (an EPUB, a comic archive, an RTFD package), never for a book that
// is its own content (a PDF, a text, an RTF file), where it could only fail.
TEST_F(ReaderWindowTest, UnpackToFolderIsOfferedOnlyForAPackage)
{
    const QString rtfd = dir.filePath(QStringLiteral("Tales.rtfd"));
    writeFile(rtfd + QStringLiteral("/TXT.rtf"), styledBook(5));
    struct Row { const char* why; QString path; bool offered; };
    const Row rows[] = {
        {"an EPUB", HTMLBookFixtures::writeZip(dir.filePath(QStringLiteral("Tales.epub")), talesEpub()), true},
        {"a comic archive", PageBooks::writeComic(dir.path()), true},
        {"an RTFD package", rtfd, true},
        {"a PDF", PageBooks::writeNumberedPdf(dir.path(), QStringLiteral("Paged"), 2), false},
        {"a text", writeFile(dir.filePath(QStringLiteral("Plain.txt")), plainBook(5)), false},
        {"an RTF file", writeFile(dir.filePath(QStringLiteral("Styled.rtf")), styledBook(5)), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_FALSE(r.path.isEmpty());
        const ZNTEBookLib::ZNTEBookRef record = recordOf(r.path);
        // A PDF or a text has a package reader as well, so its mere presence cannot decide whether
        // the button is offered.
        ASSERT_TRUE(record && record->archiveConsumer()) << "every file has its package reader";
        auto* window = new BookReaderWind(ReaderBook::of(record), new StandInPane(false));
        // Checked before the window is shown: the toolbar is complete once the constructor has
        // run.
        EXPECT_EQ(window->NavigationToolbar()->itemNamed(QStringLiteral("ToolItemExportToFolder")) != nullptr, r.offered);
        window->show();
        saveScreenshot(window->NavigationToolbar(), QStringLiteral("reader-toolbar-%1").arg(QFileInfo(r.path).suffix()));
        delete window;
    }
}

// An EPUB open in the reader's own pane, unpacked into a chosen folder: its
// files, whole; a failure says why in words.
TEST_F(ReaderWindowTest, AnEpubUnpackedFromTheReaderWritesItsFiles)
{
    const QString path = HTMLBookFixtures::writeZip(dir.filePath(QStringLiteral("Tales.epub")), talesEpub());
    const ZNTEBookLib::ZNTEBookRef record = recordOf(path);
    ASSERT_TRUE(record && record->archiveConsumer());
    // The pane is the reader's real one, but its page view comes from this factory, which puts a
    // recording view in place of the usual one.
    auto* pane = new HTMLBasedBookViewer(
        nullptr, [](QWidget* parent, const QString&) { return new HTMLBookFixtures::RecordingView(parent); });
    bool loaded = false;
    // Set before the window is made, so that the end of loading cannot be missed.
    pane->loadedHandler = [&loaded] { loaded = true; };
    auto* window = new BookReaderWind(ReaderBook::of(record), pane);
    // A failed ASSERT returns from the middle of the test, and the guard still deletes the window.
    // Being declared after the loaded flag it runs before that flag goes, so the handler never
    // outlives what it refers to.
    const auto close = qScopeGuard([window] { delete window; });
    window->show();
    // The export is tried only after the pane has its own unpacked copy, to show that the one does
    // not get in the way of the other.
    ASSERT_TRUE(spinUntil([&] { return loaded; })) << "the pane has unpacked it for itself";
    QAction* unpack = window->NavigationToolbar()->itemNamed(QStringLiteral("ToolItemExportToFolder"));
    ASSERT_TRUE(unpack);
    saveScreenshot(window, QStringLiteral("reader-epub-unpack-offered"));
    // Works on the same window each time, so the second call also shows that the button can be
    // used again after a finished unpacking.
    const auto unpackInto = [&](const QString& chosen) {
        dialogs.answerer->files = {chosen};
        bool ended = false;
        window->unpackedHandler = [&ended](const FolderItem&) { ended = true; };
        unpack->trigger();
        EXPECT_TRUE(spinUntil([&] { return ended; }));
    };

    QTemporaryDir chosen;
    unpackInto(chosen.path());
    EXPECT_TRUE(dialogs.answerer->alerts.isEmpty()) << dialogs.answerer->alertMessages().join(u'|').toStdString();
    // The new folder takes the book's title, which talesEpub sets to "Tales".
    const QString folder = chosen.filePath(QStringLiteral("Tales"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/mimetype")), QByteArray("application/epub+zip"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/META-INF/container.xml")).isFile());
    EXPECT_TRUE(readFile(folder + QStringLiteral("/OEBPS/one.xhtml")).contains("Chapter one"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/OEBPS/content.opf")).isFile());

    // A disk that would keep too little free space: nothing written, and the alert says why.
    ExtractionLimits::testOnlySetFreeSpaceReserve(std::numeric_limits<qint64>::max() / 2);
    // The reserve just set is about 4.6 * 10^18 bytes, more than any disk has free, so the space
    // check has to refuse. It is a setting of the whole process, and the guard resets it even when
    // an ASSERT below ends the test early.
    const auto reset = qScopeGuard([] { ExtractionLimits::testOnlyReset(); });
    QTemporaryDir full;
    unpackInto(full.path());
    // The list was empty after the first unpacking, so this single alert belongs to the refused
    // one.
    ASSERT_EQ(dialogs.answerer->alerts.size(), 1);
    EXPECT_EQ(dialogs.answerer->alerts.first().message, QStringLiteral("Extraction of Tales failed!"));
    EXPECT_TRUE(dialogs.answerer->alerts.first().explanation.contains(QStringLiteral("free on the folder's disk")))
        << dialogs.answerer->alerts.first().explanation.toStdString();
    EXPECT_EQ(dialogs.answerer->alerts.first().window.data(), window) << "over the reader";
    // Hidden entries count here too, so even a half-made folder under a dotted name would fail the
    // check.
    EXPECT_TRUE(QDir(full.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
