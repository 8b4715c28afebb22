// The image well: the picture and its events, drops, the clipboard and its
// keys, drags out, export, and what it paints at ratio 1 and 2.
#include "ControlTestSupport.h"

#include "support/TestSupport.h"
#include "ui/controls/ZNTImageWell.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QImage filled(int w, int h, const QColor& colour)
{
    // QImage leaves its pixels uninitialised, so the fill is needed before anything samples or
    // compares the picture.
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

struct WellFixture : ::testing::Test {
    QWidget window;
    // The window is declared first because this initialiser takes its address. As the parent, the
    // window also deletes the well, so no test may delete it.
    ZNTImageWell* well = new ZNTImageWell(&window);
    QList<QImage> changes;
    int dropObjects = 0;
    QStringList keys;
    int mouseDowns = 0, mouseDrags = 0, mouseUps = 0;
    QList<FolderItem> draggedTo;
    QTemporaryDir folder;

    void SetUp() override
    {
        window.resize(200, 200);
        well->setGeometry(10, 10, 60, 60);
        // The handlers only record what the well reports, and the tests compare the counts and
        // lists. They capture the fixture, so anything a test triggers adds to the same totals,
        // and the expected numbers run on through the whole test.
        well->pictureChangedHandler = [this](const QImage& p) { changes.append(p); };
        well->dropObjectHandler = [this](const QMimeData*, Qt::DropAction) { ++dropObjects; };
        well->keyDownHandler = [this](const QString& key) {
            keys.append(key);
            // The recorder answers false, and the clipboard test shows that Ctrl-C and Ctrl-V
            // still do their work in the well after that answer.
            return false;
        };
        well->mouseDownHandler = [this](int, int) {
            ++mouseDowns;
            return true;
        };
        well->mouseDragHandler = [this](int, int) { ++mouseDrags; };
        well->mouseUpHandler = [this](int, int) { ++mouseUps; };
        well->itemDraggedToHandler = [this](const FolderItem& f) { draggedTo.append(f); };
        window.show();
        window.activateWindow();
        // Key events and focus need an active window. A failed assertion in SetUp makes the test
        // framework skip the test body, so no test runs against an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The clipboard is shared by the whole process. Without this, a picture copied by an
        // earlier test could satisfy a later check.
        QApplication::clipboard()->clear();
    }
    // The runner is static and outlives the fixture, while the one set in the drag test captures
    // that test's locals by reference. It has to be dropped here, before another test could call
    // it with those locals gone.
    void TearDown() override { ZNTImageWell::testOnlySetDragRunner({}); }

    // A drop arrives only after the well took the drag's entry.
    void dropData(QMimeData* data)
    {
        QDragEnterEvent entry(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &entry);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &event);
    }
    void dropFile(const QString& path)
    {
        // The data can live on the stack because sendEvent delivers both events before it returns.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        dropData(&data);
    }
    QString pngFile(const QString& name, const QColor& colour)
    {
        // The file lies in the fixture's temporary folder, which is removed together with the
        // fixture, so names need to be unique only within one test.
        const QString path = folder.filePath(name);
        filled(8, 8, colour).save(path, "PNG");
        return path;
    }
};

} // namespace

TEST_F(WellFixture, TheSamePictureOrAnEqualCopyChangesNothing)
{
    const QImage red = filled(20, 10, Qt::red);
    well->setImage(red);
    // copy() makes a separate image with equal pixels, so the well has to compare contents and not
    // just identity to stay silent here.
    well->setImage(red.copy());
    EXPECT_EQ(changes.size(), 1);
    well->clear();
    well->clear();
    // One change came from the red picture and one from the first clear, which reports a null
    // picture. The second clear finds the well empty and reports nothing.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.last().isNull());
}

TEST_F(WellFixture, DropsOfPicturesAndFiles)
{
    QMimeData picture;
    picture.setImageData(filled(8, 8, Qt::blue));
    dropData(&picture);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::blue));

    dropFile(pngFile(QStringLiteral("green.png"), Qt::green));
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::green));
    // A drop that the well can show as a picture is used up by the well, and the owner's drop
    // handler is not called for it.
    EXPECT_EQ(dropObjects, 0);

    // A file that is no picture keeps the cover and goes to the owner,
    // whatever its type; so does a drag with neither picture nor file.
    const QString bogus = writeFile(folder.filePath(QStringLiteral("notes.png")), "not a picture");
    dropFile(bogus);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(dropObjects, 1);
    dropFile(writeFile(folder.filePath(QStringLiteral("notes.txt")), "a text file"));
    EXPECT_EQ(dropObjects, 2) << "a text file reaches the owner";
    QMimeData text;
    text.setText(QStringLiteral("words"));
    dropData(&text);
    EXPECT_EQ(dropObjects, 3);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::green));
    // The two changes are the blue and the green picture. The three drops handed to the owner
    // added none.
    EXPECT_EQ(changes.size(), 2);

    // The same three kinds of drop are repeated. While read-only, the well neither takes the
    // picture nor passes the others on, so the owner's count stays at 3.
    well->readOnly = true;
    dropData(&picture);
    dropFile(bogus);
    dropData(&text);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(dropObjects, 3);
}

TEST_F(WellFixture, EveryDragIsTakenUnlessTheWellIsReadOnly)
{
    // Each call builds a fresh event, so the accepted state of one drag cannot carry over to the
    // next.
    const auto accepted = [this](QMimeData* data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &event);
        return event.isAccepted();
    };
    QMimeData png, textFile, gif, picture, text;
    // The test creates none of these files. A drag is accepted on entry without reading its file;
    // whether the file holds a picture matters only at the drop, as with notes.png above.
    png.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.PNG"))});
    textFile.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    gif.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.gif"))}); // no entry in the file-type table
    picture.setImageData(filled(2, 2, Qt::red));
    text.setText(QStringLiteral("words"));
    for (QMimeData* data : {&png, &textFile, &gif, &picture, &text})
        EXPECT_TRUE(accepted(data)) << data->formats().join(u' ').toStdString();
    well->readOnly = true;
    for (QMimeData* data : {&png, &textFile, &gif, &picture, &text})
        EXPECT_FALSE(accepted(data)) << data->formats().join(u' ').toStdString();
    EXPECT_EQ(ZNTImageWell::supportedImageTypes().size(), 7);
    EXPECT_EQ(ZNTImageWell::supportedImageTypes().first(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(ZNTImageWell::supportedImageTypes().last(), QStringLiteral("image/jpeg2000"));
}

TEST_F(WellFixture, ClipboardByCallsAndByCtrlCAndCtrlV)
{
    well->setFocus();
    well->setImage(filled(8, 8, Qt::red));
    QTest::keyClick(well, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::red));

    // Blue differs from the red already in the well, so the paste shows in the pixel check.
    QApplication::clipboard()->setImage(filled(8, 8, Qt::blue));
    QTest::keyClick(well, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::blue));

    // Setting text replaces the picture on the clipboard. The paste then finds no image and must
    // leave the blue one alone instead of emptying the well.
    QApplication::clipboard()->setText(QStringLiteral("text"));
    QTest::keyClick(well, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(keys.size(), 3); // every key reaches the owner too
    EXPECT_EQ(keys.first(), QStringLiteral("c"));

    // Cutting puts the blue picture on the clipboard in place of the text and then empties the
    // well.
    well->cut();
    EXPECT_TRUE(well->image().isNull());
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(WellFixture, ReadOnlyCopiesButNeitherPastesNorCutsNorClears)
{
    // The picture goes in before the well is made read-only; this is the single change counted at
    // the end.
    well->setImage(filled(8, 8, Qt::red));
    well->readOnly = true;
    well->setFocus();
    QTest::keyClick(well, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::red));
    // With a blue picture waiting on the clipboard, a paste that slipped through by key or by call
    // would turn the well blue.
    QApplication::clipboard()->setImage(filled(8, 8, Qt::blue));
    QTest::keyClick(well, Qt::Key_V, Qt::ControlModifier);
    well->paste();
    well->cut();
    well->clear();
    EXPECT_EQ(well->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(WellFixture, ADragStartsAfterMoreThanTenPointsAndCarriesAPrivatePngFile)
{
    well->dragEnabled = true;
    well->setImage(filled(30, 20, Qt::red));
    QList<QUrl> carried;
    int drags = 0;
    // The runner stands in for the real drag, and its return value is the drop action the well
    // sees. The URLs are copied out here because the drag object is only looked at during the
    // call.
    ZNTImageWell::testOnlySetDragRunner([&](QDrag* drag) {
        ++drags;
        carried = drag->mimeData()->urls();
        return Qt::CopyAction;
    });
    press(well, QPoint(20, 20));
    // The straight distance is about 14 points, yet no drag starts, so the limit applies to each
    // axis on its own. The move goes to the owner's drag handler instead.
    drag(well, QPoint(30, 30)); // exactly 10 both ways
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(mouseDrags, 1);
    // 11 points across and 0 down: one axis beyond 10 is enough.
    drag(well, QPoint(31, 20));
    EXPECT_EQ(drags, 1);
    release(well, QPoint(31, 20)); // the drag took the release already
    EXPECT_EQ(mouseUps, 1);
    ASSERT_EQ(draggedTo.size(), 1);
    ASSERT_EQ(carried.size(), 1);
    // The file is examined after the drag has ended, so the well must not delete it as soon as the
    // runner returns.
    const QFileInfo file(carried.first().toLocalFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("wellimage.png"));
    EXPECT_NE(QDir(file.absolutePath()), QDir(QDir::tempPath())); // a private folder
    EXPECT_EQ(draggedTo.first().path(), file.absoluteFilePath());
    EXPECT_EQ(QImage(file.absoluteFilePath()).pixelColor(5, 5), QColor(Qt::red));

    press(well, QPoint(20, 20)); // the next release raises no second ItemDraggedTo
    release(well, QPoint(20, 20));
    EXPECT_EQ(draggedTo.size(), 1);

    ZNTImageWell::testOnlySetDragRunner([](QDrag*) { return Qt::IgnoreAction; });
    press(well, QPoint(20, 20));
    // This time the 11 points are vertical. The ignored action means no target took the file, so
    // the count stays at 1.
    drag(well, QPoint(20, 31));
    EXPECT_EQ(draggedTo.size(), 1); // nobody took it
}

TEST_F(WellFixture, PressesThatArmNoDragGoToTheOwner)
{
    // Each of the first three presses lacks one condition for a drag: a picture, dragEnabled, or
    // the left button. The fourth meets them all, so the well keeps it and the owner's count stays
    // at 3.
    press(well, QPoint(5, 5)); // empty
    well->setImage(filled(8, 8, Qt::red));
    press(well, QPoint(5, 5)); // drags off
    well->dragEnabled = true;
    press(well, QPoint(5, 5), Qt::RightButton); // contextual
    EXPECT_EQ(mouseDowns, 3);
    press(well, QPoint(5, 5));
    EXPECT_EQ(mouseDowns, 3);
}

TEST_F(WellFixture, ExportWritesEachFormatAndRefusesOthersLeavingTheFileWhole)
{
    well->setImage(filled(16, 16, QColor(10, 200, 30)));
    struct Row { const char* format; const char* reads; };
    const Row rows[] = {
        {"public.png", "png"}, {"public.jpeg", "jpeg"}, {"public.tiff", "tiff"}, {"com.microsoft.bmp", "bmp"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        // The format identifier doubles as the file name, which gives each row a file of its own.
        const QString path = folder.filePath(QString::fromLatin1(r.format));
        EXPECT_TRUE(well->exportPicture(FolderItem(path), QString::fromLatin1(r.format), 90));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(r.reads));
        const QColor c = reader.read().pixelColor(8, 8);
        // JPEG is lossy, so green may come back anywhere from 196 to 204.
        EXPECT_NEAR(c.green(), 200, 4);
    }
    const QString kept = writeFile(folder.filePath(QStringLiteral("kept.gif")), "old contents");
    // The refusal has to come before the target is opened for writing, or the old contents would
    // be lost.
    EXPECT_FALSE(well->exportPicture(FolderItem(kept), QStringLiteral("com.compuserve.gif"), -1));
    EXPECT_EQ(readFile(kept), QByteArray("old contents"));
    EXPECT_FALSE(well->exportPicture(FolderItem(), QStringLiteral("public.png"), -1));
    well->clear();
    // The format is a supported one here; the export fails because the well is empty, and again
    // the existing file must not be touched.
    EXPECT_FALSE(well->exportPicture(FolderItem(kept), QStringLiteral("public.png"), -1));
    EXPECT_EQ(readFile(kept), QByteArray("old contents"));
}

TEST_F(WellFixture, ThePictureIsShownFittedAndThePlaceholderWhileEmpty)
{
    well->hasBackColor = true;
    well->backColor = QColor(0, 0, 255);
    well->setNoImageBackdrop(filled(10, 10, Qt::green));
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(well, ratio);
        // The centre shows the placeholder and the corner the back colour, so the placeholder does
        // not cover the whole well.
        EXPECT_TRUE(logicalPixelIs(image, 30, 30, QColor(Qt::green), 0));
        EXPECT_TRUE(logicalPixelIs(image, 2, 2, QColor(0, 0, 255), 0));
    }
    saveGrab(well, "image-well-empty");

    // 100 x 50 fitted into 60 x 60: 60 x 30 from y = 15.
    QImage picture = filled(100, 50, Qt::red);
    for (int x = 0; x < 100; ++x)
        picture.setPixelColor(x, 0, Qt::yellow);
    well->setImage(picture);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(well, ratio);
        EXPECT_TRUE(logicalPixelIs(image, 30, 30, QColor(Qt::red), 0));
        // y = 5 lies in the band above the fitted picture, which starts at 15. It stays
        // transparent although hasBackColor is still set, so the back colour is not painted behind
        // a picture.
        EXPECT_EQ(pixelAt(image, 30, 5).alpha(), 0);
        // The backdrop is read after rendering because it follows the ratio being painted: at
        // ratio 2 it holds 120 x 120 pixels but still measures 60 x 60 points.
        EXPECT_EQ(well->backdrop().devicePixelRatio(), ratio);
        EXPECT_EQ(well->backdrop().size(), QSize(60, 60) * ratio);
    }
    saveGrab(well, "image-well");
    well->resize(90, 90); // the picture keeps the size it was fitted to
    EXPECT_EQ(well->backdrop().deviceIndependentSize(), QSizeF(60, 60));
}

TEST(ZNTImageWell, APictureSetWithoutRoomIsKeptButShowsThePlaceholder)
{
    ZNTImageWell well;
    // With a width of 0 there is no area to fit the picture into. The image itself is kept, but no
    // backdrop is made from it.
    well.resize(0, 40);
    well.setImage(filled(8, 8, Qt::red));
    EXPECT_FALSE(well.image().isNull());
    EXPECT_TRUE(well.backdrop().isNull());
}
