// The report viewer's pages of a library book, a collection and a
// contributor: the title at once, the report from a worker's own
// connection, a later display winning, the page as drawn, and what the
// viewer agrees to load.
#include "ui/shared/BookCoreHTMLViewer.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "support/PictureBytes.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/shared/ReportView.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A cover easy to find in a grab: deep blue with a yellow band.
QImage findableCover()
{
    QImage cover(120, 180, QImage::Format_RGB32);
    cover.fill(QColor(20, 40, 200));
    for (int y = 80; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            cover.setPixelColor(x, y, QColor(250, 220, 20));
    return cover;
}

// The bounds of the pixels near colour in picture; empty when none is.
QRect boundsOf(const QImage& picture, QColor colour)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 30 && qAbs(c.green() - colour.green()) < 30
                && qAbs(c.blue() - colour.blue()) < 30)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

class ItemReportPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mLibrary = std::make_shared<AppDatabase>();
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(mFolder.path()))));
    }

    // A book stored in the library and read back, as a window holds it.
    AppBookRef storedBook(const QString& title, const QStringList& authors)
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        record->setAuthors(authors);
        record->setPublisher(QStringLiteral("Ace"));
        record->setCategory(QStringLiteral("Fiction"));
        record->setRating(4);
        record->setCover(pngOf(findableCover()));
        auto book = std::make_shared<AppBook>(record);
        QList<AppBookRef> books{book};
        EXPECT_EQ(mLibrary->updateBooks(books).size(), 1);
        const AppBookRef stored = mLibrary->bookByID(book->resource()->id());
        EXPECT_TRUE(stored);
        return stored;
    }

    QTemporaryDir mFolder;
    AppDatabaseRef mLibrary;
};

} // namespace

TEST_F(ItemReportPages, ABookShowsItsTitleAtOnceThenItsReportDrawnWithItsCover)
{
    const AppBookRef dune = storedBook(QStringLiteral("Dune"), {QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
    ASSERT_TRUE(dune);
    QWidget window;
    window.resize(400, 620);
    auto* view = new ReportView(&window);
    view->setGeometry(0, 0, 400, 620);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BookCoreHTMLViewer* viewer = view->ReportViewer();

    QSignalSpy shown(viewer, &BookCoreHTMLViewer::reportShown);
    view->display(objectVariant(dune), false, true);
    EXPECT_EQ(viewer->documentTitle(), QStringLiteral("Dune")) << "the title at once";
    EXPECT_TRUE(viewer->reportPending());
    ASSERT_TRUE(shown.wait(10000));
    const QString text = viewer->toPlainText();
    for (const char* expected : {"Dune", "Author(s): Frank Herbert, Brian Herbert", "Publisher: Ace", "Genre: Fiction"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();

    // The page as drawn: the cover fitted into 85 % of the viewer's width by
    // 282, at the top, centred; the text below it.
    const QImage grab = view->grab().toImage();
    saveScreenshot(grab, QStringLiteral("rp-book-report"));
    const QRect cover = boundsOf(grab, QColor(20, 40, 200));
    ASSERT_FALSE(cover.isEmpty()) << "the cover's pixels are on show";
    EXPECT_NEAR(cover.height(), 282 * grab.devicePixelRatio(), 4 * grab.devicePixelRatio());
    const QImage stored = dune->imageForCover();     // as the library keeps it
    ASSERT_FALSE(stored.isNull());
    // The library keeps the cover in its own proportions (2:3), centred in
    // its picture: the cover shows as wide as that.
    EXPECT_NEAR(cover.width(), 282.0 * 120 / 180 * grab.devicePixelRatio(), 4 * grab.devicePixelRatio());
    EXPECT_NEAR(cover.center().x(), grab.width() / 2.0, 12 * grab.devicePixelRatio()) << "centred";
    EXPECT_FALSE(boundsOf(grab, QColor(250, 220, 20)).isEmpty()) << "its band too";
    QTextCursor title = viewer->document()->find(QStringLiteral("Frank Herbert"));
    ASSERT_FALSE(title.isNull());
    EXPECT_GT(viewer->cursorRect(title).top() * grab.devicePixelRatio(), cover.bottom()) << "the text lies below the cover";
}

TEST_F(ItemReportPages, ALaterDisplayWinsAndItemsOfNoLibraryAreReportedToo)
{
    const AppBookRef dune = storedBook(QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")});
    const AppBookRef emma = storedBook(QStringLiteral("Emma"), {QStringLiteral("Jane Austen")});
    BookCoreHTMLViewer viewer;
    viewer.resize(400, 500);
    QSignalSpy shown(&viewer, &BookCoreHTMLViewer::reportShown);
    viewer.displayReport(dune, false, true);
    viewer.displayReport(emma, false, true);
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_TRUE(workersSettled());                   // an earlier build, had it run, has arrived
    EXPECT_EQ(viewer.documentTitle(), QStringLiteral("Emma"));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Jane Austen")));
    EXPECT_FALSE(viewer.toPlainText().contains(QStringLiteral("Frank Herbert")));

    struct Row {
        const char* why;
        std::function<void()> show;
        QString title;
        QString shown;
        QColor picture;                              // a colour of the picture in the left cell
        const char* grab;
    };
    // The collection has no picture of its own: the placeholder (a red book in front).
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga <One>"));
    saga->setDescription(QStringLiteral("A long saga."));
    auto author = std::make_shared<AppBookContributor>(QStringLiteral("Herbert & Sons"));
    author->description = QStringLiteral("Wrote it.");
    QImage portrait(80, 80, QImage::Format_RGB32);
    portrait.fill(QColor(30, 160, 60));
    author->setImage(portrait);
    const Row rows[] = {
        {"a collection", [&] { viewer.displayReport(saga, false, true); }, QStringLiteral("Saga <One>"),
         QStringLiteral("A long saga."), QColor(220, 75, 55), "rp-collection-report"},
        {"a contributor", [&] { viewer.displayReport(author, false, true); }, QStringLiteral("Herbert & Sons"),
         QStringLiteral("Wrote it."), QColor(30, 160, 60), "rp-contributor-report"},
        {"a contributor's summary: its first sentence", [&] {
             author->description = QStringLiteral("Wrote it. Then wrote more, for years.");
             viewer.displayReport(author, true, true);
         },
         QStringLiteral("Herbert & Sons"), QStringLiteral("Wrote it (...)"), QColor(30, 160, 60), "rp-contributor-summary"},
    };
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.show();
        EXPECT_EQ(viewer.documentTitle(), r.title);
        ASSERT_TRUE(shown.wait(10000));
        EXPECT_TRUE(viewer.toPlainText().contains(r.title)) << "the name, as text";
        EXPECT_TRUE(viewer.toPlainText().contains(r.shown)) << viewer.toPlainText().toStdString();

        // As drawn: the picture in the narrow left cell, the name to its right.
        const QImage grab = viewer.grab().toImage();
        saveScreenshot(grab, QLatin1String(r.grab));
        const qreal ratio = grab.devicePixelRatio();
        const QRect picture = boundsOf(grab, r.picture);
        ASSERT_FALSE(picture.isEmpty()) << "the picture is on show";
        EXPECT_LE(picture.right(), 110 * ratio) << "inside the left cell";
        EXPECT_LE(picture.width(), 100 * ratio);
        QTextCursor name = viewer.document()->find(r.title);
        ASSERT_FALSE(name.isNull());
        EXPECT_GT(viewer.cursorRect(name).left() * ratio, picture.right()) << "the name beside the picture";
    }
}

TEST(BookCoreHTMLViewer, LoadsOnlyDataAddressesAndItsOwnResources)
{
    QTemporaryDir folder;
    QImage green(60, 60, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    const QString outside = writeFile(QDir(folder.path()).filePath(QStringLiteral("outside.png")), pngOf(green));
    const FolderItem star = AppModelEnvironment::shared()->resource(QStringLiteral("rating"), QStringLiteral("png"), QString());
    ASSERT_FALSE(star.isNull());

    BookCoreHTMLViewer viewer;
    EXPECT_TRUE(viewer.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(outside)).toByteArray().isEmpty());
    EXPECT_TRUE(viewer.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://example.org/x.png")))
                    .toByteArray().isEmpty());
    EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(star.path())).toByteArray(),
              readFile(star.path()));
    EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("data:text/plain;base64,aGk=")))
                  .toByteArray(), QByteArray("hi"));

    // As drawn: a picture from elsewhere on the disk stays out of the page,
    // one given as data is in it.
    viewer.resize(300, 200);
    viewer.show();
    viewer.setHtml(QStringLiteral("<img src='") + QUrl::fromLocalFile(outside).toString() + QStringLiteral("' />"));
    EXPECT_TRUE(boundsOf(viewer.grab().toImage(), QColor(0, 200, 0)).isEmpty());
    viewer.setHtml(QStringLiteral("<img src='data:image/png;base64,") + QString::fromLatin1(pngOf(green).toBase64())
                   + QStringLiteral("' />"));
    EXPECT_FALSE(boundsOf(viewer.grab().toImage(), QColor(0, 200, 0)).isEmpty());
}
