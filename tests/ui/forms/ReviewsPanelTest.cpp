// The reviews panel on a real library: showing and closing writes nothing,
// a save stores exactly what changed (in one transaction, on a writer of
// the item's library), a failure keeps the panel and its edits, an import
// item takes its list in memory; and the panel as drawn and dragged.
#include "model/book/AppBookFolder.h"
#include "ui/forms/FormsLibrarySupport.h"
#include "support/ScreenshotSupport.h"
#include "support/QuietShell.h"

#include "core/Variant.h"
#include "services/AppBookFiles.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/DBResourceForImport.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/forms/BookReviewsEditorView.h"
#include "library/LibraryReviews.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// An empty date leaves the creation date unset, which is how a test gets an undated review.
DBReviewsRef review(const QString& content, const QString& source, const QString& date)
{
    auto r = std::make_shared<DBReviews>(content);
    r->setSource(source);
    if (!date.isEmpty())
        r->setCreationDate(QDate::fromString(date, Qt::ISODate));
    return r;
}

// Every test gets a library of its own with one book and three stored reviews: the person's own
// with a date, one without a date, and another dated one. The tests follow one path: open() loads
// a source, the controls are worked by mouse and keys, and closedAfter() tells whether the panel
// has gone.
class ReviewsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        book = library.addBook(QStringLiteral("Tidewater"));
        // The order matters, as the tests address rows by number: 0 is the person's own, 1 Herald,
        // 2 Gazette. The code "myreview" is listed as "My Review".
        book->setAvailableReviews({review(QStringLiteral("Mine, and fond."), QStringLiteral("myreview"), QStringLiteral("2014-05-03")),
                                   review(QStringLiteral("Undated praise."), QStringLiteral("Herald"), QString()),
                                   review(QStringLiteral("Cool."), QStringLiteral("Gazette"), QStringLiteral("2001-01-01"))});
        // A failure here ends the test before its body runs, so no test works on a library without
        // its reviews.
        ASSERT_TRUE(LibraryReviews(*library.db).updateBookReviews(book, true));
    }
    void TearDown() override
    {
        // The pointer is null when the panel has already closed itself, and deleting null does
        // nothing. Pending deferred deletions are then carried out while the library and the host
        // window still exist.
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A panel shown in a window of its own, loaded with source.
    void open(const QVariant& source)
    {
        host.resize(900, 700);
        host.show();
        panel = new BookReviewsEditorView(&host);
        // Away from the corner of the larger host, so a test can drag the panel and still have
        // room.
        panel->move(100, 80);
        panel->show();
        panel->setProperty("source", source);
        // Setting the source starts a load that may not be done on return. Without this wait a
        // test could read an empty list or type into fields that are yet to be filled.
        ASSERT_TRUE(settle([&] { return !panel->isLoading(); }));
    }
    QStringList listed() const
    {
        QStringList texts;
        for (int row = 0; row < panel->ListReviews()->count(); ++row)
            texts.append(panel->ListReviews()->rows()->cell(row, 0));
        return texts;
    }
    void selectRow(int row)
    {
        // setSelected() adds to the selection, so the old one is cleared first to leave exactly
        // one row selected.
        panel->ListReviews()->clearSelection();
        panel->ListReviews()->setSelected(row, true);
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A closing panel is destroyed by a deferred delete, which is carried out here; the pointer
    // turns null only if there was one. The call can be repeated, so settle() may poll it, and a
    // false answer proves that the panel is still there.
    bool closedAfter() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); return panel.isNull(); }
    qsizetype closedPosts() const
    {
        return std::count_if(shell.posts.cbegin(), shell.posts.cend(), [](const QuietShell::Post& p) { return p.name == QLatin1String("windclosed"); });
    }

    // Members are destroyed in reverse order, so the shell, declared first, outlives the library
    // and the host window.
    QuietShell shell;
    FormsLibrary library{QStringLiteral("Reviews")};
    AppBookRef book;
    QWidget host;
    // Becomes null by itself when the panel is destroyed. closedAfter() relies on that, and it
    // keeps TearDown() from deleting the panel twice.
    QPointer<BookReviewsEditorView> panel;
};

} // namespace

TEST_F(ReviewsPanelTest, ShowingEachReviewAndClosingWritesNothing)
{
    // Taken before the panel exists, so the comparison at the end covers loading, showing and
    // closing together.
    const QStringList before = library.reviewRows();
    open(objectVariant(book));
    EXPECT_EQ(panel->LabelReview()->text(), QStringLiteral("Reviews about \"Tidewater\""));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("My Review"), QStringLiteral("Herald"), QStringLiteral("Gazette")}));
    EXPECT_TRUE(panel->BtnSave()->isEnabled());
    EXPECT_FALSE(panel->BtnReviews()->segment(1).enabled) << "nothing selected";
    struct Shown { const char* source; const char* text; const char* date; };
    const Shown shown[] = {{"My Review", "Mine, and fond.", "2014-05-03"}, {"Herald", "Undated praise.", ""}, {"Gazette", "Cool.", "2001-01-01"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Selecting a row fills the fields from code, which must not pass for an edit. Row 1 comes
        // after a dated review, so a date left standing in the field would show up there.
        selectRow(row);
        EXPECT_EQ(panel->TextSource()->text(), QLatin1String(shown[row].source));
        EXPECT_EQ(panel->TextContent()->toPlainText(), QLatin1String(shown[row].text));
        EXPECT_EQ(panel->TextPubDate()->typedText(), QLatin1String(shown[row].date)) << "an undated review shows none";
        EXPECT_TRUE(panel->BtnReviews()->segment(1).enabled);
    }
    click(panel->BtnClose());
    EXPECT_TRUE(closedAfter());
    EXPECT_EQ(library.reviewRows(), before);
    EXPECT_EQ(closedPosts(), 1);
    // The fixture set "myreview", and source() answers with the title that the list shows. The
    // database keeps the code, as the next test checks.
    EXPECT_EQ(book->availableReviews().first()->source(), QStringLiteral("My Review")) << "the item's own records untouched";
}

TEST_F(ReviewsPanelTest, SavesStoreExactlyWhatChanged)
{
    const QStringList before = library.reviewRows();
    open(objectVariant(book));
    // A new review: the person's own, dated today; its source left as shown.
    QTest::mouseClick(panel->BtnReviews(), Qt::LeftButton, Qt::NoModifier, panel->BtnReviews()->segmentRect(0).center());
    // The new review goes to the end and is selected at once, so the typing below lands in it
    // without a selectRow().
    ASSERT_EQ(listed().size(), 4);
    EXPECT_EQ(panel->TextPubDate()->text(), QDate::currentDate().toString(Qt::ISODate));
    QTest::keyClicks(panel->TextContent(), QStringLiteral("Read it twice."));
    click(panel->BtnSave());
    // The save goes on after the click returns, and the panel closes once it has succeeded.
    // Waiting for the close is therefore also waiting for the rows queried below.
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    const QStringList added = library.rows(QStringLiteral("SELECT * FROM reviews WHERE content='Read it twice.'"));
    ASSERT_EQ(added.size(), 1);
    // A row is given as name=type:value for its columns. This proves that the code was stored, not
    // the title "My Review" that the panel shows.
    EXPECT_TRUE(added.first().contains(QStringLiteral("source=QString:myreview"))) << added.first().toStdString();
    EXPECT_TRUE(added.first().contains(QLatin1String("pubDate=QString:") + QDate::currentDate().toString(Qt::ISODate)));
    // The book's own list now ends with the new review, and its id has to be the stored one, since
    // the link row is looked up by it.
    const qint64 id = book->availableReviews().last()->id();
    EXPECT_GT(id, 0) << "the new id came back";
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource_reviews_link WHERE reviewID=%1").arg(id)).size(), 1);
    // Whole rows are compared, so an old review written again with even one column changed would
    // be noticed.
    QStringList after = library.reviewRows();
    for (const QString& row : before)
        EXPECT_TRUE(after.contains(row)) << "unchanged: " << row.toStdString();

    // Two removed (the delete key), the third left alone.
    const QStringList third = library.rows(QStringLiteral("SELECT * FROM reviews WHERE source='Gazette'"));
    open(objectVariant(book));
    // Added up without clearing: rows 0 and 1 are the person's first review and Herald. Gazette
    // and the review added above remain.
    panel->ListReviews()->setSelected(0, true);
    panel->ListReviews()->setSelected(1, true);
    panel->ListReviews()->setFocus();
    QTest::keyClick(panel->ListReviews(), Qt::Key_Delete);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Gazette"), QStringLiteral("My Review")}));
    click(panel->BtnSave());
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    // The first review is looked for by its content, since the review that stays has the same
    // source, "myreview".
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM reviews WHERE source='Herald' OR content='Mine, and fond.'")).isEmpty());
    // No book filter is needed, as the library has only this book: three links, one added and two
    // removed, make 2.
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource_reviews_link")).size(), 2);
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM reviews WHERE source='Gazette'")), third);
}

// The book's folder holds its reviews for other programs and for a later
// import of the folder: a save through the panel rewrites reviews.plist, and
// removes it with the last review.
TEST_F(ReviewsPanelTest, ASaveRewritesTheBookFoldersReviewsFile)
{
    // Writes the folder first, from the book as stored. The check that the file holds "Undated
    // praise." gives the later checks their meaning: a text missing afterwards was taken out by
    // the save.
    const FolderItem folder = AppBookFiles().bookStoreMetadataToLibrary(library.db->bookByID(book->storedID()), true);
    ASSERT_FALSE(folder.isNull());
    const FolderItem file = folder.child(QString(AppBookFolder::kFolderReviewsFile));
    // Reads the file anew at each call. A file that cannot be opened gives an empty text, so a
    // check that something is absent proves little unless another text is found in the same
    // reading.
    const auto fileText = [&] {
        QFile in(file.path());
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    };
    ASSERT_TRUE(fileText().contains(QStringLiteral("Undated praise.")));

    // One added, one removed.
    open(objectVariant(book));
    // Row 1 is Herald, the review with "Undated praise.".
    selectRow(1);
    panel->ListReviews()->setFocus();
    QTest::keyClick(panel->ListReviews(), Qt::Key_Delete);
    QTest::mouseClick(panel->BtnReviews(), Qt::LeftButton, Qt::NoModifier, panel->BtnReviews()->segmentRect(0).center());
    QTest::keyClicks(panel->TextContent(), QStringLiteral("Read it twice."));
    click(panel->BtnSave());
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    const QString written = fileText();
    EXPECT_TRUE(written.contains(QStringLiteral("Read it twice."))) << qPrintable(written);
    EXPECT_FALSE(written.contains(QStringLiteral("Undated praise."))) << qPrintable(written);
    // The two reviews that were not touched have to be in the file as well, not just the one that
    // was added.
    EXPECT_TRUE(written.contains(QStringLiteral("Mine, and fond.")) && written.contains(QStringLiteral("Cool.")));

    // Every review removed: the file goes.
    open(objectVariant(book));
    // Each call adds its row, so the whole list is selected and one press of the delete key
    // empties it.
    for (int row = 0; row < panel->ListReviews()->count(); ++row)
        panel->ListReviews()->setSelected(row, true);
    panel->ListReviews()->setFocus();
    QTest::keyClick(panel->ListReviews(), Qt::Key_Delete);
    ASSERT_TRUE(listed().isEmpty());
    click(panel->BtnSave());
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(folder.child(QString(AppBookFolder::kFolderMetadataFile)).isFile()) << "the rest of the folder stays";
}

TEST_F(ReviewsPanelTest, ACollectionsReviewsAreLinkedWithItsId)
{
    const AppBookCollectionRef series = library.addCollection(QStringLiteral("Harbour Tales"));
    open(objectVariant(series));
    EXPECT_TRUE(listed().isEmpty());
    QTest::mouseClick(panel->BtnReviews(), Qt::LeftButton, Qt::NoModifier, panel->BtnReviews()->segmentRect(0).center());
    QTest::keyClicks(panel->TextContent(), QStringLiteral("A fine series."));
    panel->TextSource()->setFocus();
    // The field already shows a source for the new review. Without selecting it all, the typed
    // name would be added to that text instead of replacing it.
    panel->TextSource()->selectAll();
    QTest::keyClicks(panel->TextSource(), QStringLiteral("Quarterly"));
    // The list follows the typing in the source field before anything is saved.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Quarterly")});
    click(panel->BtnSave());
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    // A collection's reviews are linked in another table than a book's. Rows there without a
    // review are left out, so exactly one is expected.
    const QStringList links = library.rows(QStringLiteral("SELECT collectionID FROM resource_collection_link WHERE reviewID IS NOT NULL"));
    ASSERT_EQ(links.size(), 1);
    // The id is that of the collection inside the item, stored as a 64-bit number.
    EXPECT_EQ(links.first(), QStringLiteral("collectionID=qlonglong:%1").arg(series->collection()->id()));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM reviews WHERE source='Quarterly'")).size(), 1);
}

TEST_F(ReviewsPanelTest, AnImportItemTakesItsListInMemory)
{
    const QStringList before = library.reviewRows();
    auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Loose Leaves"));
    item->setReviews({review(QStringLiteral("Kept."), QStringLiteral("Herald"), QString())});
    open(objectVariant(item));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Herald")});
    EXPECT_TRUE(panel->BtnSave()->isEnabled());
    QTest::mouseClick(panel->BtnReviews(), Qt::LeftButton, Qt::NoModifier, panel->BtnReviews()->segmentRect(0).center());
    QTest::keyClicks(panel->TextContent(), QStringLiteral("Mine."));
    click(panel->BtnSave());
    // There is no settle() here: the save of an import item is done when the click returns, as it
    // waits for no database.
    EXPECT_TRUE(closedAfter());
    // The kept review stays first and the new one follows it, so last() is the one typed here.
    ASSERT_EQ(item->reviews().size(), 2);
    EXPECT_EQ(item->reviews().last()->content(), QStringLiteral("Mine."));
    EXPECT_TRUE(item->reviews().last()->isOwnReview());
    EXPECT_EQ(library.reviewRows(), before) << "no row written";
}

TEST_F(ReviewsPanelTest, AFailedSaveIsReportedAndKeepsThePanelAndItsEdits)
{
    const QStringList before = library.reviewRows();
    open(objectVariant(book));
    // Set only now, with the panel loaded, so the refusal meets the save alone.
    library.refuseWrites(QStringLiteral("reviews"));
    ScopedErrorRecorder errors;
    selectRow(1);
    // Typing goes in at the cursor. From the end, "Undated praise." becomes "Undated praise.
    // More.", which the checks below look for as an ending.
    panel->TextContent()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->TextContent(), QStringLiteral(" More."));
    click(panel->BtnSave());
    // Waits for the end of the saving and not for a close, because a panel whose save fails stays
    // open and closedAfter() would never turn true.
    ASSERT_TRUE(settle([&] { return !panel->isSaving(); }));
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports().first().message, QStringLiteral("The reviews could not be saved"));
    EXPECT_FALSE(closedAfter());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->listedReviews().at(1)->content().endsWith(QLatin1String(" More.")));
    EXPECT_TRUE(panel->BtnSave()->isEnabled()) << "it may be tried again";
    EXPECT_EQ(library.reviewRows(), before);
    EXPECT_EQ(closedPosts(), 0);

    // Tried again once the library takes writes: the kept edit is stored.
    library.allowWrites();
    // Nothing is typed in between, so the edit must still count as unsaved after the failure;
    // otherwise this save would have nothing to store.
    click(panel->BtnSave());
    ASSERT_TRUE(settle([&] { return closedAfter(); }));
    // Still the one report from the first try: the second save added none.
    EXPECT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(library.rows(QStringLiteral("SELECT id FROM reviews WHERE content LIKE '% More.'")).size(), 1);
}

TEST_F(ReviewsPanelTest, DrawnWithItsStripAndDraggedByItsMargin)
{
    open(objectVariant(book));
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
    selectRow(0);
    const QImage grab = panel->grab().toImage();
    saveScreenshot(grab, QStringLiteral("reviews_panel"));
    // The strip (226, 499, 208, 25): between the buttons and below them.
    for (const QPoint at : {QPoint(329, 505), QPoint(230, 521), QPoint(430, 522)})
        EXPECT_EQ(QColor(grab.pixel(at)), QColor(23, 23, 23)) << at.x() << "," << at.y();
    // The strip's last row is 499 + 25 - 1 = 523, so y 530 lies below it, while the points at 521
    // and 522 are just inside.
    EXPECT_NE(QColor(grab.pixel(QPoint(329, 530))), QColor(23, 23, 23)) << "the strip ends 5 points below the buttons";

    const QPoint start = panel->pos();
    // The press has to hit the panel itself and not a control on it. From (10, 200) to (40, 230)
    // is 30 each way, the distance the panel must have moved.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    QTest::mouseMove(panel, QPoint(40, 230));
    // The panel moved under the mouse: the point is where the press was again.
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    EXPECT_EQ(panel->pos(), start + QPoint(30, 30)) << "the margin drags it";
    // The first drag has shifted the panel, so the second half needs a new position to compare
    // with.
    const QPoint moved = panel->pos();
    // The list's mouse events go to its viewport, so the drag is sent there. Qt passes a press
    // that a widget ignores on to its parent, and the panel would then move by (40, 30).
    QWidget* list = panel->ListReviews()->viewport();
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(20, 60));
    QTest::mouseMove(list, QPoint(60, 90));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(60, 90));
    EXPECT_EQ(panel->pos(), moved) << "the list does not";
}
