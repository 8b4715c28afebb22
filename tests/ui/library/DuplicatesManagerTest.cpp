// The duplicates manager on a real library: setup and the two lists, the
// rows' texts, kind icons and pictures, Cancel, and the import: the label's
// texts in order, one "importBooks", the books in SQLite with copyFiles on
// and off, the last import date, and failures shown once.
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "database/records/DBLocation.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/library/DuplicateBooksManagerView.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The cover is one flat colour saved as PNG, which is lossless, so a test that reads pixels back
// can compare them with the colour it asked for. The default 60 x 90 is the size the fitting
// arithmetic of the painting test relies on.
QByteArray colouredCover(const QColor& colour, const QSize& size = QSize(60, 90))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Record picks the class of the book's record, which is how the icon test makes a PDF or a comic.
// The files are only named here, never opened, so a path need not exist unless the test goes on to
// import it.
template <class Record = ZNTEBookLib::ZNTEBook>
AppBookRef makeBook(const QString& title, const QStringList& authors, const QStringList& files = {},
                    const QByteArray& cover = {})
{
    auto record = std::make_shared<Record>();
    record->setTitle(title);
    record->setAuthors(authors);
    // Without bytes the record is left with no cover at all, which the default cover test compares
    // with a cover of one pixel.
    if (!cover.isEmpty())
        record->setCover(cover);
    auto book = std::make_shared<AppBook>(record);
    for (const QString& file : files) {
        auto format = std::make_shared<DBResourceFormat>();
        // suffix() is the text after the last dot, so "/x/b.pdf" gives the format "pdf".
        format->setFormat(QFileInfo(file).suffix());
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(FolderItem(file), QStringLiteral("urlType")));
        book->addFormat(format);
    }
    return book;
}

// The first half is the new book, the second the list of stored books it resembles. An empty list
// is a valid second half and still makes a pair.
Pair pairOf(const AppBookRef& book, const QList<AppBookRef>& stored)
{
    QVariantList list;
    for (const AppBookRef& s : stored)
        list.append(objectVariant(s));
    return Pair(objectVariant(book), list);
}

// The current library for the book-file services.
class LibraryEnvironment : public AppModelEnvironment {
public:
    explicit LibraryEnvironment(const QString& folder) : mFolder(folder) {}
    FolderItem documentsFolder() const override { return mFolder; }

private:
    FolderItem mFolder;
};

// Every test gets a library of its own in a temporary folder, already holding three books, and the
// environment that was installed before is put back afterwards. Tests that import really write to
// this library.
class DuplicatesManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRoot.isValid());
        // mkpath also makes the missing parents, so Library itself comes into being here, before
        // anything connects to it.
        QDir(mRoot.path()).mkpath(QStringLiteral("Library/Books"));
        QDir(mRoot.path()).mkpath(QStringLiteral("sources"));
        // install() returns the environment it replaces; TearDown needs that value to undo this
        // step.
        mPreviousEnvironment = AppModelEnvironment::install(std::make_shared<LibraryEnvironment>(libraryPath()));
        mLibrary = std::make_shared<AppDatabase>();
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(libraryPath()))));
        // Two stored books share the title Tides and differ only by author, so a right list of two
        // rows can be told apart by its texts. Only the first has a cover, the dark green one the
        // painting test looks for.
        QList<AppBookRef> stored = {makeBook(QStringLiteral("Tides"), {QStringLiteral("Ames")}, {}, colouredCover(Qt::darkGreen)),
                                    makeBook(QStringLiteral("Tides"), {QStringLiteral("Weir")}),
                                    makeBook(QStringLiteral("Harbor"), {QStringLiteral("Lund")})};
        mStored = mLibrary->updateBooks(stored);
        // The reversal below and the indexes 0 to 2 used by the tests rest on all three books
        // having come back.
        ASSERT_EQ(mStored.size(), 3);
        std::reverse(mStored.begin(), mStored.end()); // as made
    }
    void TearDown() override { AppModelEnvironment::install(mPreviousEnvironment); }

    QString libraryPath() const { return mRoot.path() + QStringLiteral("/Library"); }
    // Puts a real file in the sources folder, outside the library, since an import that copies
    // needs something to copy. The name goes into the contents, so no two sources hold the same
    // bytes.
    QString source(const QString& name)
    {
        return writeFile(mRoot.path() + QStringLiteral("/sources/") + name, "book bytes of " + name.toUtf8());
    }
    // Makes fresh books on each call and replaces mNew. The pairs have two, one and no stored
    // books in that order, so the length of the right list alone shows which row it follows. The
    // new Harbor has no author, which later sets it apart from the stored Harbor by Lund.
    QList<Pair> threePairs()
    {
        mNew = {makeBook(QStringLiteral("Tides"), {QStringLiteral("Ames"), QStringLiteral("Weir")},
                         {source(QStringLiteral("tides.epub"))}, colouredCover(Qt::red)),
                makeBook(QStringLiteral("Harbor"), {}, {source(QStringLiteral("harbor.epub"))}),
                makeBook(QStringLiteral("Tides Two"), {QStringLiteral("Ames")}, {source(QStringLiteral("two.epub"))})};
        return {pairOf(mNew[0], {mStored[0], mStored[1]}), pairOf(mNew[1], {mStored[2]}), pairOf(mNew[2], {})};
    }
    // A manager of the three pairs, shown in a sheet over window that owns it.
    DuplicateBooksManagerView* inSheet(QWidget& window)
    {
        // The window is the sheet's parent and deletes it, so the returned view must not be used
        // after the window is gone.
        auto* sheet = new PanelUtilsSheetWind(&window);
        auto* view = new DuplicateBooksManagerView();
        sheet->embedView(view);
        view->setup(threePairs(), mLibrary, false);
        sheet->show();
        return view;
    }
    // Each book of the library's file: title -> its format locations' kinds
    // (the library holds books of equal titles).
    QMultiMap<QString, QStringList> booksInFile()
    {
        // A second AppDatabase opens the same folder, so the answer comes from what was written to
        // the file and not from objects that mLibrary may still hold.
        AppDatabase reader;
        EXPECT_TRUE(reader.connect(AppDatabase::libraryConnector(FolderItem(libraryPath()))));
        QMultiMap<QString, QStringList> out;
        for (const AppBookRef& book : reader.listOfBooks(BookDetail::Basic)) {
            QStringList kinds;
            // A format without a location still adds an empty string, so the length of the list is
            // the number of formats.
            for (const DBResourceFormatRef& format : reader.listOfBookFormats(book))
                kinds << (format->location() ? format->location()->dataType() : QString());
            out.insert(book->book()->title(), kinds);
        }
        return out;
    }

    // Declared first and so destroyed last: the fixture lets go of its library and books before
    // the folder is removed.
    QTemporaryDir mRoot;
    std::shared_ptr<const AppModelEnvironment> mPreviousEnvironment;
    AppDatabaseRef mLibrary;
    // In the order of creation: 0 is Tides by Ames, 1 is Tides by Weir, 2 is Harbor by Lund.
    QList<AppBookRef> mStored;
    QList<AppBookRef> mNew;
};

} // namespace

TEST_F(DuplicatesManager, SetupListsThePairsAndTheRightListFollows)
{
    DuplicateBooksManagerView view;
    view.setup(threePairs(), mLibrary, false);
    ZNTCoreList* left = view.ListDuplicates();
    ASSERT_EQ(left->count(), 3);
    // The first row is active straight after setup, without a click, and the right list is already
    // filled from it. Being active does not tick a row, as the loop below checks.
    EXPECT_EQ(left->activeItemIndex(), 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(left->rows()->cellCheck(row, 0)) << row;
    // Authors are joined by a comma without a space. A book without authors shows its bare title,
    // with no empty brackets, as row 1 does.
    EXPECT_EQ(view.rowText(left, 0), QStringLiteral("Tides (Ames,Weir)"));
    EXPECT_EQ(view.rowText(left, 1), QStringLiteral("Harbor"));
    EXPECT_EQ(view.ListBooksStored()->count(), 2);
    EXPECT_EQ(view.rowText(view.ListBooksStored(), 1), QStringLiteral("Tides (Weir)"));

    left->setSelected(1, true);
    EXPECT_EQ(view.ListBooksStored()->count(), 1);
    left->setSelected(2, true);
    EXPECT_EQ(view.ListBooksStored()->count(), 0) << "a pair without stored books empties it";

    // Either lack alone, of pairs or of a library, must leave both lists empty, while the third
    // argument of setup is still kept and reported by forcedCopy().
    struct Empty { const char* why; QList<Pair> pairs; AppDatabaseRef library; };
    for (const Empty& e : {Empty{"no pairs", {}, mLibrary}, Empty{"no library", threePairs(), nullptr}}) {
        SCOPED_TRACE(e.why);
        DuplicateBooksManagerView empty;
        empty.setup(e.pairs, e.library, true);
        EXPECT_EQ(empty.ListDuplicates()->count(), 0);
        EXPECT_EQ(empty.ListBooksStored()->count(), 0);
        EXPECT_TRUE(empty.forcedCopy());
    }
}

// Clicked through, on the row or on its check box, each new book shows
// beside it the stored books of its own pair.
TEST_F(DuplicatesManager, EachRowShowsTheStoredBooksOfItsOwnPair)
{
    QWidget window;
    window.resize(1000, 700);
    DuplicateBooksManagerView* view = inSheet(window);
    window.show();
    ZNTCoreList* left = view->ListDuplicates();
    ZNTCoreList* right = view->ListBooksStored();
    // Reads the right list anew at each call, because its rows change with every step.
    const auto rightTexts = [&] {
        QStringList texts;
        for (int row = 0; row < right->count(); ++row)
            texts.append(view->rowText(right, row));
        return texts;
    };
    // ticked is the state after the step. The steps share one view, so ticks carry over: the
    // second row is ticked by the first step and unticked by the last, while a click beside the
    // box leaves the third row as it was.
    struct Step { const char* why; int row; bool onCheckBox; const char* leftText; QStringList stored; bool ticked; };
    const Step steps[] = {
        {"the second row's check box", 1, true, "Harbor", {"Harbor (Lund)"}, true},
        {"the third row", 2, false, "Tides Two (Ames)", {}, false},
        {"the first row's check box", 0, true, "Tides (Ames,Weir)", {"Tides (Ames)", "Tides (Weir)"}, true},
        {"the second row's check box again", 1, true, "Harbor", {"Harbor (Lund)"}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        const QRect cell = left->visualRect(left->model()->index(s.row, 0));
        // A click meant only to select lands 100 pixels right of the cell's centre, well away from
        // the check box at the left. Both points are in viewport coordinates, which is why the
        // click goes to the viewport and not to the list.
        const QPoint at = s.onCheckBox ? left->testOnlyCheckBoxRect(s.row, 0).center() : cell.center() + QPoint(100, 0);
        QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(left->activeItemIndex(), s.row);
        EXPECT_EQ(view->rowText(left, s.row), QString::fromUtf8(s.leftText));
        EXPECT_EQ(rightTexts(), s.stored);
        EXPECT_EQ(left->rows()->cellCheck(s.row, 0), s.ticked);
    }
}

TEST(DuplicatesManagerRows, KindIcons)
{
    // The number of formats is decided before the class of the record: this PDF record with two
    // files gets "mycollection", and the same class with one file gets "mypdf".
    const auto twoFormats = makeBook<ZNTEBookLib::ZNTEBookPDF>(QStringLiteral("A"), {}, {"/x/a.pdf", "/x/a.epub"});
    struct Row { const char* why; AppBookRef book; const char* icon; };
    const Row rows[] = {
        {"two formats, even a PDF", twoFormats, "mycollection"},
        {"a PDF", makeBook<ZNTEBookLib::ZNTEBookPDF>(QStringLiteral("B"), {}, {"/x/b.pdf"}), "mypdf"},
        {"a comic", makeBook<ZNTEBookLib::ZNTEBookComic>(QStringLiteral("C"), {}, {"/x/c.cbz"}), "mycomics"},
        {"any other", makeBook(QStringLiteral("D"), {}, {"/x/d.epub"}), "mybooks"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DuplicateBooksManagerView::kindIconName(r.book), QString::fromLatin1(r.icon)) << r.why;
}

TEST_F(DuplicatesManager, RowsPaintTheCoverAtTheLeftAndTheTextAt50)
{
    DuplicateBooksManagerView view;
    view.setup(threePairs(), mLibrary, false);
    view.show();
    QApplication::processEvents();
    // Pictures arrive after the rows are first painted. The repaint that follows may ask for more,
    // so events are run and the count is awaited a second time before any pixel is read.
    QTRY_COMPARE_WITH_TIMEOUT(view.picturesPending(), 0, 10000);
    QApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(view.picturesPending(), 0, 10000);
    saveScreenshot(&view, QStringLiteral("s1-manager"));

    // The right list's first row: the stored book's dark green cover,
    // fitted (60 x 90 into 46 x 46: 30 wide, centred).
    ZNTCoreList* right = view.ListBooksStored();
    // The viewport is grabbed and not the whole list, so the image has the same coordinates as
    // visualRect.
    const QImage grab = right->viewport()->grab().toImage();
    const QRect row0 = right->visualRect(right->model()->index(0, 0));
    // Takes x and y from the row's top left corner. Qt::darkGreen is (0, 128, 0); each channel may
    // be off by up to 7 to allow for scaling.
    const auto green = [&](int x, int y) {
        const QColor c = grab.pixelColor(row0.left() + x, row0.top() + y);
        return c.red() < 8 && qAbs(c.green() - 128) < 8 && c.blue() < 8;
    };
    // Scaled by 46/90 the cover is 30 wide, so centred in 46 it covers x 8 to 37. That puts x 23
    // inside it and x 2 in the margin; its height covers y 0 to 45, so y 46 is the first pixel
    // below.
    EXPECT_TRUE(green(23, 23));
    EXPECT_TRUE(green(23, 0)) << "drawn from the row's top";
    EXPECT_FALSE(green(2, 23)) << "fitted, not stretched";
    EXPECT_FALSE(green(23, 46)) << "46 high";
    // Text starts at 50: no ink in 46..49, ink after 50.
    const auto inkBetween = [&](int from, int to) {
        // The row's own background is sampled in the gap between picture and text, so the check
        // holds whatever colour the row has. The range takes in from and leaves out to.
        const QColor ground = grab.pixelColor(row0.left() + 47, row0.top() + 2);
        for (int x = from; x < to; ++x)
            for (int y = row0.top(); y < row0.top() + 46; ++y)
                if (grab.pixelColor(x, y) != ground)
                    return true;
        return false;
    };
    // Covers x 46, 47 and 48 only; 49 is left out because smoothing of the first letter can reach
    // it.
    EXPECT_FALSE(inkBetween(row0.left() + 46, row0.left() + 49)) << "a glyph at 50 may shade 49";
    EXPECT_TRUE(inkBetween(row0.left() + 50, row0.left() + 120));
}

TEST_F(DuplicatesManager, CancelClosesTheSheetWhenIdleAndNotWhileCopying)
{
    QWidget window;
    DuplicateBooksManagerView* view = inSheet(window);
    QWidget* sheet = view->window();
    // Starts with no permits, so the run below blocks until the test releases it.
    QSemaphore gate;
    // The replacement run waits on gate, yet the click on Import has to return for the test to go
    // on, so this also needs the view to run imports off the GUI thread. It captures gate by
    // reference, so the run must be over before the test returns.
    view->setImportRun([&](const AppDatabaseRef&, const AppBooksImportOptions&, const QList<AppBookRef>&,
                           const AppBooksImport::Progress&, const std::atomic_bool*) {
        gate.acquire();
        return AppBooksImportResult();
    });
    // At least one tick is needed, as Import starts no run without it.
    view->ListDuplicates()->rows()->setCellCheck(0, 0, true);
    QTest::mouseClick(view->BtnImport(), Qt::LeftButton);
    ASSERT_TRUE(view->isCopying());
    QTest::mouseClick(view->BtnCancel(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible()) << "not while copying";
    // Only one permit is ever released, so a second run would stay blocked on gate.
    QTest::mouseClick(view->BtnImport(), Qt::LeftButton); // a second press starts nothing
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 10000);   // the end of the run dismisses it

    // This view never had setup called and has no run going, so Cancel must close its sheet within
    // the click itself, without waiting for events.
    auto* idle = new PanelUtilsSheetWind(&window);
    auto* second = new DuplicateBooksManagerView();
    idle->embedView(second);
    idle->show();
    QTest::mouseClick(second->BtnCancel(), Qt::LeftButton);
    EXPECT_FALSE(idle->isVisible());
}

TEST_F(DuplicatesManager, ImportShowsItsProgressAndAnnouncesTheStoredBooksOnce)
{
    QuietShell shell;
    DuplicateBooksManagerView view;
    view.setup(threePairs(), mLibrary, false);
    view.show();
    // One permit lets one book through, which holds the run still between books while the label is
    // read.
    QSemaphore step;
    // given and titleByID are filled by the run without a lock. The test reads them only once
    // runsEnded() is 1, when nothing writes to them any more.
    QStringList given;
    QHash<qint64, QString> titleByID;                // the ids the stand-in gave, as a store does
    view.setImportRun([&](const AppDatabaseRef&, const AppBooksImportOptions&, const QList<AppBookRef>& books,
                          const AppBooksImport::Progress& progress, const std::atomic_bool*) {
        AppBooksImportResult result;
        // A fixed start time lets the library's last import date be compared exactly, and shows
        // that the date comes from the result and not from the clock at the end.
        result.importStarted = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        for (const AppBookRef& book : books) {
            step.acquire();
            given << book->book()->title();
            // given already holds this title, so the ids begin at 901: Tides Two gets 901 and
            // Tides 902. storedID() then returns the id set here.
            book->resource()->setId(900 + given.size());
            titleByID.insert(book->storedID(), book->book()->title());
            // Passes the count so far, the total and the title; for the first book that is 1, 2
            // and "Tides Two", from which the label becomes "Copying Tides Two…".
            progress(int(given.size()), int(books.size()), book->book()->title());
            result.stored.append(book);
        }
        // The result carries a failure next to two stored books, so a partial failure must not
        // hold back the announcement of the rest.
        result.failures.append({QStringLiteral("/x/broken.epub"), QStringLiteral("unreadable")});
        return result;
    });
    ScopedErrorRecorder recorder;
    // Rows 0 and 2 are ticked and row 1 between them is not, so the label's "2 books" counts ticks
    // and not rows.
    view.ListDuplicates()->rows()->setCellCheck(0, 0, true);
    view.ListDuplicates()->rows()->setCellCheck(2, 0, true);
    QTest::mouseClick(view.BtnImport(), Qt::LeftButton);
    // The run is still waiting for its first permit, so this opening text stays in place until the
    // release below.
    QTRY_COMPARE_WITH_TIMEOUT(view.CopyLabel()->text(), QStringLiteral("Importing Metadata for 2 books into database..."), 10000);
    EXPECT_TRUE(view.CopyLabel()->isVisible());
    step.release();
    QTRY_COMPARE_WITH_TIMEOUT(view.CopyLabel()->text(), QStringLiteral("Copying Tides Two\u2026"), 10000);
    step.release();
    QTRY_COMPARE_WITH_TIMEOUT(view.CopyLabel()->text(), QStringLiteral("Copying Tides\u2026"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(view.runsEnded(), 1, 10000);
    // Fatal on a mismatch, because first() on an empty list is undefined.
    ASSERT_EQ(shell.posts.size(), 1);
    EXPECT_EQ(given, (QStringList{"Tides Two", "Tides"})) << "row 2's book first";

    const QuietShell::Post& post = shell.posts.first();
    EXPECT_EQ(post.name, QStringLiteral("importBooks"));
    EXPECT_EQ(variantObject<AppDatabase>(post.sender), mLibrary);
    const QVariantList ids = post.data.toList();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(titleByID.value(ids[0].toLongLong()), QStringLiteral("Tides Two")) << "the stored books' ids, in order";
    EXPECT_EQ(titleByID.value(ids[1].toLongLong()), QStringLiteral("Tides"));
    // The view keeps the same ids in the same order as the post, so either source can be used for
    // what was imported.
    EXPECT_EQ(view.importedIDs(), (QList<qint64>{ids[0].toLongLong(), ids[1].toLongLong()}));
    EXPECT_EQ(mLibrary->dbSettings()->lastImportDate(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(recorder.reports().size(), 1) << "the failures, once";
    EXPECT_TRUE(recorder.reports().value(0).explanation.contains(QStringLiteral("/x/broken.epub: unreadable")));
    EXPECT_FALSE(view.CopyLabel()->isVisible());
}

// Rows start unticked and a click on a row only selects it: Import then
// stores nothing, says so once, and leaves the choice open.
TEST_F(DuplicatesManager, ImportWithNothingTickedSaysSoAndStaysOpen)
{
    // Collects the alerts in place of the installed service, so both their number and their
    // wording can be checked.
    struct Alerts final : DialogService {
        void showAlert(const Alert& alert) override { shown.append(alert); }
        QList<Alert> shown;
    };
    const auto alerts = std::make_shared<Alerts>();
    // The service is global to the process, so the previous one is kept and installed again at the
    // end.
    const auto previous = DialogService::install(alerts);
    QuietShell shell;
    QWidget window;
    DuplicateBooksManagerView* view = inSheet(window);
    QWidget* sheet = view->window();
    // Taken before the click, because an import of nothing must not count as the last import.
    const auto before = mLibrary->dbSettings()->lastImportDate();
    const QRect row = view->ListDuplicates()->visualRect(view->ListDuplicates()->model()->index(1, 0));
    QTest::mouseClick(view->ListDuplicates()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseClick(view->BtnImport(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(view->isCopying());
    EXPECT_EQ(view->runsEnded(), 0);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().message, QStringLiteral("No book is ticked for import."));
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_EQ(mLibrary->dbSettings()->lastImportDate(), before);
    DialogService::install(previous);
    // The sheet is still open here, unlike after a finished run. Deleting a child takes it off its
    // parent's list, so the window does not delete it again.
    delete sheet;
}

TEST_F(DuplicatesManager, TheImportRoadStoresTheBooksWithAndWithoutCopies)
{
    struct Row { const char* why; bool copyFiles; const char* kind; };
    const Row rows[] = {
        {"copyFiles on: formats inside the library", true, "relativeFilePathType"},
        {"copyFiles off: formats where the files are", false, "urlType"},
    };
    // Nothing replaces the import run here, so both rounds go through the real import and write to
    // the same library. Shell and view are made anew for each round, which is why the number of
    // posts and of ended runs is 1 both times.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QuietShell shell;
        // Set before the view exists, so the whole round sees one value.
        shell.prefs.setCopyFiles(r.copyFiles);
        DuplicateBooksManagerView view;
        view.setup(threePairs(), mLibrary, false);
        view.ListDuplicates()->rows()->setCellCheck(1, 0, true);
        QTest::mouseClick(view.BtnImport(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view.runsEnded(), 1, 20000);
        ASSERT_EQ(shell.posts.size(), 1);
        const QMultiMap<QString, QStringList> inFile = booksInFile();
        ASSERT_EQ(inFile.count(QStringLiteral("Harbor")), 2) << "the stored one and the new one";
        QStringList kinds;
        for (const QStringList& each : inFile.values(QStringLiteral("Harbor")))
            kinds += each;                           // the stored one has no format
        ASSERT_EQ(kinds.size(), 1);
        if (r.copyFiles)
            EXPECT_EQ(kinds.first(), DBLocation::libraryRelativeKind());
        else
            EXPECT_NE(kinds.first(), DBLocation::libraryRelativeKind());
        // Start the next row from a library without the book.
        for (const AppBookRef& book : mLibrary->listOfBooks(BookDetail::Basic)) {
            // The book is fetched again by its id before its authors are read, as the list was
            // asked for only at Basic detail. Title and missing authors together pick the imported
            // Harbor and spare the one by Lund; left in, it would make three in the next round.
            const AppBookRef full = mLibrary->bookByID(book->storedID());
            if (full && full->book()->title() == QLatin1String("Harbor") && full->book()->authors().isEmpty())
                mLibrary->removeBooks(full);
        }
    }
}

TEST_F(DuplicatesManager, ABookThatCannotBeCopiedFailsAloneAndIsReportedOnce)
{
    QuietShell shell;
    shell.prefs.setCopyFiles(true);
    DuplicateBooksManagerView view;
    const QList<Pair> pairs = threePairs();
    view.setup(pairs, mLibrary, false);
    // The file has to go after threePairs() wrote it and after setup, so the view holds a book
    // that looked complete when it was listed.
    ASSERT_TRUE(QFile::remove(mRoot.path() + QStringLiteral("/sources/harbor.epub")));
    view.ListDuplicates()->rows()->setCellCheck(1, 0, true);
    view.ListDuplicates()->rows()->setCellCheck(2, 0, true);
    ScopedErrorRecorder recorder;
    QTest::mouseClick(view.BtnImport(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view.runsEnded(), 1, 20000);
    ASSERT_EQ(shell.posts.size(), 1);
    const QVariantList ids = shell.posts.first().data.toList();
    // Only the book that was stored is announced. Two ids here would mean the failed one was
    // posted too.
    ASSERT_EQ(ids.size(), 1);
    const AppBookRef stored = mLibrary->bookByID(ids.first().toLongLong());
    EXPECT_EQ(stored ? stored->book()->title() : QString(), QStringLiteral("Tides Two"));
    EXPECT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().value(0).explanation.startsWith(QStringLiteral("Harbor: ")))
        << "the book's title when its file is gone";
    const QMultiMap<QString, QStringList> inFile = booksInFile();
    // The library held one Harbor from the start, so a count of 2 would mean the failed import
    // left a book behind without its file.
    EXPECT_EQ(inFile.count(QStringLiteral("Harbor")), 1) << "only the stored one: whole or not at all";
    EXPECT_EQ(inFile.count(QStringLiteral("Tides Two")), 1);
}

// More than a thousand ticked rows, two of whose files are gone: every
// other book is stored and announced at once, and the two are listed once,
// after the run.
TEST_F(DuplicatesManager, MoreThanAThousandTickedRowsAreAllStoredOrListedOnce)
{
    QuietShell shell;
    shell.prefs.setCopyFiles(true);
    constexpr int kRows = 1100;
    QList<Pair> pairs;
    for (int i = 0; i < kRows; ++i) {
        const QString file = source(QStringLiteral("many-%1.epub").arg(i));
        // The title pads the number to four digits and the file name does not: row 7 is "Many
        // 0007" from many-7.epub. All the rows point to the same stored book, as only the new side
        // matters here.
        pairs.append(pairOf(makeBook(QStringLiteral("Many %1").arg(i, 4, 10, QLatin1Char('0')), {QStringLiteral("Ames")},
                                     {file}),
                            {mStored[0]}));
    }
    DuplicateBooksManagerView view;
    view.setup(pairs, mLibrary, false);
    ASSERT_EQ(view.ListDuplicates()->count(), kRows);
    for (int row = 0; row < kRows; ++row)
        view.ListDuplicates()->rows()->setCellCheck(row, 0, true);
    // One gap lies near the start and one beyond the thousandth row, so a failure at either end
    // must not stop the others. The files go only after setup has listed them.
    for (const int gone : {7, 1000})
        ASSERT_TRUE(QFile::remove(mRoot.path() + QStringLiteral("/sources/many-%1.epub").arg(gone)));
    ScopedErrorRecorder recorder;
    QTest::mouseClick(view.BtnImport(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view.runsEnded(), 1, 240000);

    ASSERT_EQ(shell.posts.size(), 1);
    // 1100 ticked less 2 failed gives 1098 ids, all in a single post and not in several smaller
    // ones.
    EXPECT_EQ(shell.posts.first().data.toList().size(), kRows - 2);
    EXPECT_EQ(view.importedIDs().size(), kRows - 2);
    const QMultiMap<QString, QStringList> inFile = booksInFile();
    // The three books of SetUp plus the 1098 imported ones make 1101.
    EXPECT_EQ(inFile.size(), 3 + kRows - 2);
    EXPECT_FALSE(inFile.contains(QStringLiteral("Many 0007")));
    EXPECT_FALSE(inFile.contains(QStringLiteral("Many 1000")));
    ASSERT_EQ(recorder.reports().size(), 1);
    // The report has one line for each failed book, starting with its title. Row 1000 comes before
    // row 7 because the rows are taken from the last to the first.
    const QStringList lines = recorder.reports().first().explanation.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << recorder.reports().first().explanation.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Many 1000: "))) << "the last row first";
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Many 0007: ")));
}

// A new book whose cover is a placeholder (1 x 1, as some files hold) shows
// the book's default cover, as the shelf does, not the placeholder's colour
// stretched into a tile; the chosen row of the left list is highlighted.
TEST_F(DuplicatesManager, APlaceholderCoverShowsTheDefaultCoverAndTheChosenRowIsHighlighted)
{
    const QByteArray placeholder = colouredCover(Qt::red, QSize(1, 1));
    // Both rows have the same title and author, so apart from the tick and the highlight only the
    // cover could make them look different.
    const QList<Pair> pairs = {
        pairOf(makeBook(QStringLiteral("Harbor"), {QStringLiteral("Lund")}, {source(QStringLiteral("a.epub"))},
                        placeholder),
               {mStored[2]}),
        pairOf(makeBook(QStringLiteral("Harbor"), {QStringLiteral("Lund")}, {source(QStringLiteral("b.epub"))}),
               {mStored[2]}),
    };
    DuplicateBooksManagerView view;
    view.setup(pairs, mLibrary, false);
    view.show();
    ZNTCoreList* left = view.ListDuplicates();
    // Grabbing the viewport forces the rows to paint, and painting is what asks for the pictures.
    // The second round catches those asked for by the first repaint. Gives up with false if a
    // round takes more than 10 seconds.
    const auto settled = [&] {
        for (int i = 0; i < 2; ++i) {
            QApplication::processEvents();
            left->viewport()->grab();
            if (!QTest::qWaitFor([&] { return view.picturesPending() == 0; }, 10000))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(settled());
    saveScreenshot(&view, QStringLiteral("duplicates-manager-placeholder-cover"));
    // Row 0 starts chosen: its cell in the highlight colour past the text,
    // row 1's not; choosing row 1 moves the highlight.
    const QColor highlight = left->palette().color(QPalette::Highlight);
    // Samples near the right edge of the cell, past the end of these short texts, so only the
    // background is read. It grabs anew each time, so a moved highlight is seen.
    const auto rowColour = [&](int row) {
        const QImage shot = left->viewport()->grab().toImage();
        const QRect cell = left->visualRect(left->model()->index(row, 0));
        return shot.pixelColor(cell.right() - 4, cell.top() + 4);
    };
    EXPECT_EQ(rowColour(0), highlight);
    EXPECT_NE(rowColour(1), highlight);
    const QRect second = left->visualRect(left->model()->index(1, 0));
    // Beside the check box again, so the click chooses the row without ticking it.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier, second.center() + QPoint(100, 0));
    EXPECT_EQ(left->activeItemIndex(), 1);
    EXPECT_NE(rowColour(0), highlight);
    EXPECT_EQ(rowColour(1), highlight);
    // The covers on rows not chosen, their middles only (a row's own colour
    // shows at a cover's sides).
    left->clearSelection();
    const QImage grab = left->viewport()->grab().toImage();
    const QRect first = left->visualRect(left->model()->index(0, 0));
    // The picture begins 3 pixels after the check box. The offset is taken relative to row 0's
    // left edge, so the same rectangle can be moved onto either row.
    const int pictureLeft = left->testOnlyCheckBoxRect(0, 0).right() + 3 - first.left();
    // Covers x 16 to 29 and y 4 to 41 of the picture, which keeps clear of the sides that a
    // narrower, centred cover leaves open.
    const QRect picture(pictureLeft + 16, 4, 14, 38);
    const QImage withPlaceholder = grab.copy(picture.translated(first.topLeft()));
    const QImage withNone = grab.copy(picture.translated(second.topLeft()));
    int reddish = 0;
    for (int y = 0; y < withPlaceholder.height(); ++y)
        for (int x = 0; x < withPlaceholder.width(); ++x) {
            const QColor c = withPlaceholder.pixelColor(x, y);
            // The condition adds 1 for a pixel close to pure red and 0 otherwise, so a single one
            // is enough to fail the test.
            reddish += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_EQ(reddish, 0) << "the placeholder's red drawn as the cover";
    // Comparing with the row that has no cover shows more than the absence of red: the very same
    // default picture must be drawn. Both crops are brought to a format without alpha, so only the
    // colours count.
    EXPECT_EQ(withPlaceholder.convertToFormat(QImage::Format_RGB32), withNone.convertToFormat(QImage::Format_RGB32))
        << "both rows show the book's default cover";
}
