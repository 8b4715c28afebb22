// The import pane over a real library: its rows as painted, the report line,
// the filter, the sessions (folder walk order, hand-over, another library,
// drops), the problems listed once, and the import into the library checked
// in SQLite: every row or the selected ones, copyFiles on and off, the
// duplicates manager, one "importBooks", a stop and a failing book.
#include "ImportPaneTestSupport.h"
#include "core/ThreadHandOver.h"
#include "model/book/AppBookFolder.h"
#include "support/TestSupport.h"

#include "support/ScreenshotSupport.h"
#include "support/SortTable.h"

#include "base/AppLocalization.h"
#include "services/AppBookFiles.h"
#include "services/import/AppBooksImport.h"
#include "services/import/AppImportJob.h"
#include "core/Variant.h"
#include "ebook/extraction/ArchiveFixtures.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportReasons.h"
#include "staging/AppImportStaging.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Where = ImportSource;

FolderItem folderData(const QString& path)
{
    return FolderItem(path);
}

// A book folder's OPF metadata at path, naming only the title.
void writeOpf(const QString& path, const char* title)
{
    writeFile(path, QByteArray("<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>")
                        + title + "</dc:title></metadata></package>");
}

QAction* menuEntry(QMenu* menu, const QString& tag)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == tag)
            return action;
    }
    return nullptr;
}

// An item of the given files (and translated copies), not read from them.
DBResourceForImportRef itemOf(const QString& title, const QList<FolderItem>& files,
                              const QList<FolderItem>& copies = {}, bool loaded = false)
{
    auto item = std::make_shared<DBResourceForImport>(title);
    item->setFilesList(files);
    item->setFilesLocalizedList(copies);
    item->setLoaded(loaded);
    return item;
}

// Columns [from, to) of row band y0..y1 that hold a pixel unlike the background.
bool inkBetween(const QImage& picture, int from, int to, int y0, int y1, const QColor& background)
{
    for (int x = from; x < to && x < picture.width(); ++x) {
        for (int y = y0; y < y1 && y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue()) > 60)
                return true;
        }
    }
    return false;
}

} // namespace

// ---- Rows

TEST_F(ImportPaneTest, RowTextsAndKindIcons)
{
    const QString epubFile = epub(QStringLiteral("Dune.epub"), QStringLiteral("Dune"));
    const QString pdfFile = writeFile(sourcePath(QStringLiteral("Dune.pdf")), "%PDF-1.4");
    const QString cbzFile = writeFile(sourcePath(QStringLiteral("Dune.cbz")), "PK");
    const QString french = epub(QStringLiteral("fr/Dune.epub"), QStringLiteral("Dune"));
    struct Row {
        const char* why;
        DBResourceForImportRef item;
        const char* text;
        const char* icon;
    };
    const Row rows[] = {
        {"two formats", itemOf(QStringLiteral("Dune"), {FolderItem(epubFile), FolderItem(pdfFile)}), "Dune (EPUB,PDF)", "multiformat"},
        {"a format and a translated copy", itemOf(QStringLiteral("Dune"), {FolderItem(epubFile)}, {FolderItem(french)}),
         "Dune (EPUB,French)", "multiformat"},
        {"one PDF", itemOf(QStringLiteral("Dune"), {FolderItem(pdfFile)}), "Dune (PDF)", "mypdf"},
        {"one comic", itemOf(QStringLiteral("Dune"), {FolderItem(cbzFile)}), "Dune (CBZ)", "mycomics"},
        {"one e-book", itemOf(QStringLiteral("Dune"), {FolderItem(epubFile)}), "Dune (EPUB)", "mybooks"},
        {"no file at all", itemOf(QStringLiteral("Dune"), {}), "Dune", "mybooks"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto look = BooksImportView::rowLookFor(*r.item, 24, [](const QString& code) {
            return code == QLatin1String("fr") ? QStringLiteral("French") : code;
        });
        EXPECT_EQ(look.text, QString::fromUtf8(r.text));
        EXPECT_EQ(look.iconName, QString::fromUtf8(r.icon));
        EXPECT_EQ(look.textOffset, 26);
        EXPECT_FALSE(look.info);
    }
}

// A read item shows the "info" icon after its kind icon and its text at 52;
// another item's text starts at 26. Seen on the painted list.
TEST_F(ImportPaneTest, PaintedRowsPlaceIconsAndText)
{
    const QString file = epub(QStringLiteral("Dune.epub"), QStringLiteral("Dune"));
    const QString pdf = writeFile(sourcePath(QStringLiteral("Dune.pdf")), "%PDF-1.4");
    const QString other = epub(QStringLiteral("Dune 2.epub"), QStringLiteral("Dune"));
    pane = new BooksImportView(db);
    pane->resize(700, 300);
    pane->show();
    pane->p_threadItemFound(itemOf(QStringLiteral("Dune"), {FolderItem(file), FolderItem(pdf)}, {}, true));
    pane->p_threadItemFound(itemOf(QStringLiteral("Dune"), {FolderItem(other)}, {}, false));
    ASSERT_EQ(pane->controls().list->count(), 2);
    EXPECT_EQ(pane->rowLook(0).text, QStringLiteral("Dune (EPUB,PDF)"));
    EXPECT_TRUE(pane->rowLook(0).info);
    EXPECT_EQ(pane->rowLook(0).textOffset, 52);
    EXPECT_EQ(pane->rowLook(1).textOffset, 26);

    const QImage picture = pane->controls().list->viewport()->grab().toImage();
    saveScreenshot(picture, QStringLiteral("import_pane_rows"));
    const QRect first = pane->controls().list->visualRect(pane->controls().list->model()->index(0, 0));
    const QRect second = pane->controls().list->visualRect(pane->controls().list->model()->index(1, 0));
    ASSERT_EQ(first.height(), 24);
    const QColor back0 = picture.pixelColor(first.right() - 2, first.top() + 2);
    const QColor back1 = picture.pixelColor(second.right() - 2, second.top() + 2);
    // Row 0: kind icon, "info" icon, a gap, the text from 52.
    EXPECT_TRUE(inkBetween(picture, 0, 22, first.top(), first.bottom(), back0));
    EXPECT_TRUE(inkBetween(picture, 26, 48, first.top(), first.bottom(), back0));
    EXPECT_FALSE(inkBetween(picture, 49, 52, first.top(), first.bottom(), back0));
    EXPECT_TRUE(inkBetween(picture, 52, 62, first.top(), first.bottom(), back0));
    // Row 1: kind icon, a gap, the text from 26.
    EXPECT_TRUE(inkBetween(picture, 0, 22, second.top(), second.bottom(), back1));
    EXPECT_FALSE(inkBetween(picture, 23, 26, second.top(), second.bottom(), back1));
    EXPECT_TRUE(inkBetween(picture, 26, 36, second.top(), second.bottom(), back1));
}

// Scrolling never waits on the session database, whose lock the import's
// worker may hold for a while: rows whose items were let go paint empty
// while another thread holds it, and their text comes once it is free.
TEST_F(ImportPaneTest, RowsPaintWhileTheSessionDatabaseIsHeldElsewhere)
{
    QList<DBResourceForImportRef> items;
    for (int i = 0; i < 700; ++i)
        items.append(itemOf(QStringLiteral("Book %1").arg(i), {}));
    listItems(items, {700, 300});
    items.clear();                                   // the first rows' items are let go now
    const QRect first = pane->controls().list->visualRect(pane->controls().list->model()->index(0, 0));
    const QColor back = pane->controls().list->palette().color(QPalette::Base);

    QSemaphore held, painted;
    bool paintedWhileHeld = false;
    std::thread holder([&] {
        const AppImportDatabase::Lock lock = pane->tempDB()->lock();
        held.release();
        paintedWhileHeld = painted.tryAcquire(1, 10000);
    });
    held.acquire();
    const QImage whileHeld = pane->controls().list->viewport()->grab().toImage();
    painted.release();
    holder.join();
    EXPECT_TRUE(paintedWhileHeld) << "painting waited for the session database";
    EXPECT_FALSE(inkBetween(whileHeld, 0, 200, first.top(), first.bottom(), back));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = pane->controls().list->viewport()->grab().toImage();
            return inkBetween(now, 0, 200, first.top(), first.bottom(), back);
        },
        10000));
    EXPECT_EQ(pane->rowLook(0).text, QStringLiteral("Book 0"));
}

// ---- Report line, hand-over, filter

TEST_F(ImportPaneTest, HandOverListsTitledRecordsAndReports)
{
    ImportRequest::Records records;
    for (const char* title : {"Dune", "", "Emma"}) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QString::fromUtf8(title));
        records.append(record);
    }
    open(Where::WebSearch, records);
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->isClosed());
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Dune"), QStringLiteral("Emma")}));
    EXPECT_TRUE(pane->controls().importButton->isEnabled());
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 2, Selected: 0, Edited: 0"));
    EXPECT_FALSE(pane->controls().optionsButton->isEnabled());
    EXPECT_TRUE(pane->itemAt(0)->loaded());

    pane->controls().list->selectAll();
    QApplication::processEvents();
    // The short form shows the first selected item, which is not an edit.
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 2, Selected: 2, Edited: 0"));
    ASSERT_NE(pane->bookForm(), nullptr);
    EXPECT_TRUE(pane->controls().optionsButton->isEnabled());
}

// Each kind begins with the source it takes and reads it its way; a source
// that does not fit (none, records for a folder kind, a folder for the web
// search's) begins nothing and the pane closes.
TEST_F(ImportPaneTest, EachKindBeginsOnlyWithTheSourceItTakes)
{
    epub(QStringLiteral("shelf/Plain.epub"), QStringLiteral("Plain"));
    epub(QStringLiteral("shelf/Ann Lee/Cal/cal.epub"), QStringLiteral("cal-file"));
    writeOpf(sourcePath(QStringLiteral("shelf/Ann Lee/Cal/metadata.opf")), "Cal Described");
    const auto found = std::make_shared<ZNTEBookLib::ZNTEBook>();
    found->setTitle(QStringLiteral("Found"));
    const ImportRequest::Source none;
    const ImportRequest::Source folder = folderData(sourcePath(QStringLiteral("shelf")));
    const ImportRequest::Source records = ImportRequest::Records{found};

    // What the pane lists, sorted and joined; "closed" when it closed.
    const auto outcome = [&](Where kind, const ImportRequest::Source& source) {
        open(kind, source);
        const bool settled = QTest::qWaitFor([&] {
            return !pane || pane->isClosed()
                   || (!pane->isTaskRunning() && (pane->tasksEnded() >= 1 || pane->controls().list->count() > 0));
        }, 20000);
        if (!settled)
            return QStringLiteral("unsettled");
        if (!pane || pane->isClosed())
            return QStringLiteral("closed");
        QStringList titles = rowTitles();
        titles.sort();
        pane->dismiss();
        EXPECT_TRUE(waitClosed());
        return titles.join(u',');
    };
    const QString walked = QStringLiteral("Cal Described,Plain");
    const QString described = QStringLiteral("Cal Described");
    struct Row {
        Where kind;
        QString withNone, withFolder, withRecords;
    };
    const Row rows[] = {
        {Where::Folder, "closed", walked, "closed"},
        {Where::RTFDPackage, "closed", walked, "closed"},
        {Where::HTMLFolder, "closed", walked, "closed"},
        {Where::Dropbox, "closed", walked, "closed"},
        {Where::GoogleDrive, "closed", walked, "closed"},
        {Where::CalibreFolder, "closed", described, "closed"},
        {Where::OPFFolder, "closed", described, "closed"},
        {Where::BookPackages, "closed", "closed", "closed"},
        {Where::AppLibrary, "closed", "closed", "closed"},           // not a library: unreadable
        {Where::WebSearch, "closed", "closed", QStringLiteral("Found")},
        {Where(99), "closed", walked, "closed"},                     // a number no kind has: a folder
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(qint64(r.kind));
        EXPECT_EQ(outcome(r.kind, none), r.withNone);
        EXPECT_EQ(outcome(r.kind, folder), r.withFolder);
        EXPECT_EQ(outcome(r.kind, records), r.withRecords);
    }
}

TEST_F(ImportPaneTest, HandOverOfSomethingElseClosesThePane)
{
    struct Row {
        const char* why;
        ImportRequest::Source data;
    };
    const auto titled = std::make_shared<ZNTEBookLib::ZNTEBook>();
    titled->setTitle(QStringLiteral("Dune"));
    const Row rows[] = {
        {"not records", FolderItem(QStringLiteral("Dune"))},
        {"no records", ImportRequest::Records{}},
        {"only a gap", ImportRequest::Records{nullptr}},
        {"records with a gap", ImportRequest::Records{titled, nullptr}},
        {"only untitled records", ImportRequest::Records{std::make_shared<ZNTEBookLib::ZNTEBook>()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(Where::WebSearch, r.data);
        EXPECT_TRUE(waitClosed());
    }
}

// A source that does not fit its kind begins nothing, says nothing and
// closes the pane, however real the folder or the records are.
TEST_F(ImportPaneTest, ASourceThatDoesNotFitItsKindClosesThePane)
{
    epub(QStringLiteral("shelf/Dune.epub"), QStringLiteral("Dune"));
    const FolderItem shelf(sourcePath(QStringLiteral("shelf")));
    const auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Emma"));
    const ImportRequest::Records records{record};
    struct Row {
        const char* why;
        ImportSource kind;
        ImportRequest::Source source;
    };
    const Row rows[] = {
        {"records for a folder", Where::Folder, records},
        {"records for a calibre folder", Where::CalibreFolder, records},
        {"records for another library", Where::AppLibrary, records},
        {"a folder for the web search", Where::WebSearch, shelf},
        {"none for a folder", Where::Folder, std::monostate()},
        {"none for book packages", Where::BookPackages, std::monostate()},
        {"none for another library", Where::AppLibrary, std::monostate()},
        {"none for the web search", Where::WebSearch, std::monostate()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        open(r.kind, r.source);
        EXPECT_TRUE(waitClosed());
        EXPECT_EQ(pane ? pane->controls().list->count() : 0, 0);
        EXPECT_EQ(pane ? pane->tasksEnded() : 0, 0) << "no scan ran";
        EXPECT_TRUE(recorder.reports().isEmpty());
    }
}

TEST_F(ImportPaneTest, OpensWithZeroReport)
{
    pane = new BooksImportView(db);
    pane->show();
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 0, Selected: 0, Edited: 0"));
    EXPECT_FALSE(pane->controls().importButton->isEnabled());
    EXPECT_FALSE(pane->controls().search->isVisible());
}

TEST_F(ImportPaneTest, FilterRefillsTheListFromTheSession)
{
    pane = new BooksImportView(db);
    pane->show();
    const QList<std::pair<QString, QString>> books = {{QStringLiteral("Emma"), QStringLiteral("Austen")},
                                                      {QStringLiteral("Dune Messiah"), QStringLiteral("Herbert")},
                                                      {QStringLiteral("Dune"), QStringLiteral("Herbert")}};
    for (const auto& [title, author] : books) {
        auto item = std::make_shared<DBResourceForImport>(title);
        item->setAuthors({author});
        pane->p_threadItemFound(item);
    }
    struct Row {
        const char* why;
        const char* key;
        QStringList titles;
    };
    const Row rows[] = {
        {"empty key: every item by title", "", {QStringLiteral("Dune"), QStringLiteral("Dune Messiah"), QStringLiteral("Emma")}},
        {"a title word in capitals", "DUNE", {QStringLiteral("Dune Messiah"), QStringLiteral("Dune")}},
        {"an author", "austen", {QStringLiteral("Emma")}},
        {"nothing matches", "zzz", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        pane->controls().search->setText(QString::fromUtf8(r.key));
        pane->p_booksForKey(QString::fromUtf8(r.key));
        EXPECT_EQ(rowTitles(), r.titles);
    }
}

TEST_F(ImportPaneTest, AnEmptyKeyListsEveryItemAsTitlesAreRead)
{
    pane = new BooksImportView(db);
    pane->show();
    for (const QString& title : SortTable::stored())
        pane->p_threadItemFound(std::make_shared<DBResourceForImport>(title));
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        pane->p_booksForKey(QStringLiteral("salt"));
        EXPECT_EQ(rowTitles().size(), 2);
        pane->p_booksForKey(QString());
        EXPECT_EQ(SortTable::compared(rowTitles()), SortTable::compared(SortTable::shown()));
    }
}

// ---- Sessions

TEST_F(ImportPaneTest, FolderWalkListsBooksInWalkOrder)
{
    epub(QStringLiteral("tree/a.epub"), QStringLiteral("Book A"));
    epub(QStringLiteral("tree/b.epub"), QStringLiteral("Book B"));
    epub(QStringLiteral("tree/s/c.epub"), QStringLiteral("Book C"));
    ScopedErrorRecorder recorder;
    open(Where::Folder, folderData(sourcePath(QStringLiteral("tree"))));
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_TRUE(pane && !pane->isClosed()) << (recorder.reports().isEmpty() ? std::string() : recorder.reports().first().explanation.toStdString());
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Book C"), QStringLiteral("Book B"), QStringLiteral("Book A")}));
    EXPECT_TRUE(pane->controls().importButton->isEnabled());
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 3, Selected: 0, Edited: 0"));
    EXPECT_TRUE(pane->controls().search->isVisible());
    EXPECT_EQ(pane->controls().progress, nullptr);
    EXPECT_EQ(pane->tempDB()->resourcesForKey(QString()).size(), 3);
    saveScreenshot(pane->window(), QStringLiteral("import_pane_listing"));
}

// A folder of hostile files beside a good book: each hostile kind is
// refused with its reason in the problem list, only the good book is
// listed and stored, and nothing is written outside the library.
TEST_F(ImportPaneTest, FolderImportRefusesHostileFilesWithTheirReasons)
{
    const QByteArray page = ArchiveFixtures::jpeg();
    const auto cbz = [&](const char* name, const QList<ZipRecord>& records) {
        return writeFile(sourcePath(QStringLiteral("drop/") + QLatin1String(name)), ArchiveFixtures::zip(records));
    };
    const auto link = [](const QByteArray& name, const QByteArray& target) {
        ZipRecord record{name, target};
        record.attributes = 0120777u << 16;         // a Unix symbolic link
        return record;
    };
    QByteArray garbled = ArchiveFixtures::mobi(QStringLiteral("Garbled"), "<html><body><p>Words.</p></body></html>", page);
    garbled.replace(132, 16, QByteArray(16, '\xff')); // the MOBI header's fields, its magic kept

    epub(QStringLiteral("drop/good.epub"), QStringLiteral("Good Book"));
    struct Row { const char* file; QString reason; };
    const Row rows[] = {
        {"absolute.cbz", AppImportReasons::unsafeEntries()},
        {"climbing.cbz", AppImportReasons::unsafeEntries()},
        {"linked.cbz", AppImportReasons::unsafeEntries()},
        {"linked.cbt", AppImportReasons::unsafeEntries()},
        {"garbled.mobi", AppImportReasons::damaged()},
    };
    cbz("absolute.cbz", {{"page1.jpg", page}, {"/tmp/absolute-page.jpg", page}});
    cbz("climbing.cbz", {{"page1.jpg", page}, {"../../climbed-page.jpg", page}});
    cbz("linked.cbz", {{"page1.jpg", page}, link("page2.jpg", "/etc/passwd")});
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(
        sourcePath(QStringLiteral("drop/linked.cbt")), "tar",
        {{"page1.jpg", page}, {"page2.jpg", {}, FixtureEntry::Symlink, "/etc/passwd"}}));
    writeFile(sourcePath(QStringLiteral("drop/garbled.mobi")), garbled);
    const auto filesBelow = [](const QString& folder) {
        QStringList files;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        return files;
    };
    const QStringList sourcesBefore = filesBelow(mSources.path());

    ScopedErrorRecorder recorder;
    open(Where::Folder, folderData(sourcePath(QStringLiteral("drop"))));
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_TRUE(pane && !pane->isClosed());
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Good Book")});
    const QStringList problems = pane->lastProblems();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const QString line = sourcePath(QStringLiteral("drop/") + QLatin1String(r.file)) + QStringLiteral(": ") + r.reason;
        EXPECT_TRUE(problems.contains(line)) << problems.join(u'\n').toStdString();
    }
    EXPECT_EQ(problems.size(), qsizetype(std::size(rows)));

    pane->p_doImport(false);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(storedTitles(), QStringList{QStringLiteral("Good Book")});
    EXPECT_EQ(filesBelow(mSources.path()), sourcesBefore);
    for (const char* escaped : {"/tmp/absolute-page.jpg", "climbed-page.jpg"}) {
        EXPECT_FALSE(QFileInfo::exists(QLatin1String(escaped))) << escaped;
        EXPECT_FALSE(QFileInfo::exists(QDir(mSources.path()).absoluteFilePath(QStringLiteral("../") + QLatin1String(escaped))));
    }
}

// The walk counts the books of the folder before it reads them: the overlay
// shows "n of N" (N the books read or refused, never the files no reader
// takes) over a bar of N that fills as they come, n never going back.
TEST_F(ImportPaneTest, FolderWalkShowsItsCountOnABarThatFills)
{
    constexpr int kBooks = 40;
    for (int i = 0; i < kBooks; ++i)
        epub(QStringLiteral("many/%1/book%2.epub").arg(i % 4).arg(i), QStringLiteral("Book %1").arg(i));
    writeFile(sourcePath(QStringLiteral("many/empty.epub")), QByteArray());  // refused: counted
    writeFile(sourcePath(QStringLiteral("many/notes.xyz")), "no book");      // no reader: not counted
    const int counted = kBooks + 1;
    // Each EPUB read takes a while, so that the overlay is seen between them.
    AppBookReaders::registerMaker(QString(ZNTEBookLib::ZNTEBookEPUB::kRecordClass), [] {
        QThread::msleep(20);
        return ZNTEBookLib::ZNTEBook::create<ZNTEBookLib::ZNTEBookEPUB>(nullptr);
    });
    const auto readers = qScopeGuard([] { AppBookReaders::installStandardReaders(); });
    ScopedErrorRecorder recorder;                    // the refused book's alert

    pane = new BooksImportView(db);
    pane->BooksBrowserThread()->setReaderThreads(2);
    pane->display(ImportRequest{Where::Folder, folderData(sourcePath(QStringLiteral("many")))}, parent.get(),
                  QSize(900, 525), true);
    static const QRegularExpression count(QStringLiteral("^(\\d+) of (\\d+)$"));
    QList<int> shown;                                // the n of each "n of N" seen
    QList<int> bar;                                  // the bar's values seen
    int barMaximum = -1;
    int totals = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!pane || pane->isClosed())
            return true;
        if (ZNTProgressOpView* progress = pane->controls().progress) {
            const QRegularExpressionMatch match = count.match(progress->progInfo()->text());
            if (match.hasMatch()) {
                EXPECT_EQ(match.captured(2).toInt(), counted) << progress->progInfo()->text().toStdString();
                ++totals;
                if (shown.isEmpty() || shown.last() != match.captured(1).toInt())
                    shown.append(match.captured(1).toInt());
            }
            if (const auto* drawn = progress->findChild<QProgressBar*>(); drawn && drawn->isVisible()) {
                barMaximum = drawn->maximum();
                if (bar.isEmpty() || bar.last() != drawn->value())
                    bar.append(drawn->value());
            }
        }
        return pane->tasksEnded() >= 1 && !pane->isTaskRunning();
    }, 60000));
    ASSERT_TRUE(pane && !pane->isClosed());
    EXPECT_EQ(pane->controls().list->count(), kBooks);
    ASSERT_GT(totals, 0) << "no \"n of N\" was shown";
    EXPECT_TRUE(std::is_sorted(shown.cbegin(), shown.cend())) << "the count went back";
    EXPECT_GT(shown.size(), 2) << "the count did not advance";
    EXPECT_GT(shown.last(), 0);
    EXPECT_LE(shown.last(), counted);
    EXPECT_EQ(barMaximum, counted);
    EXPECT_TRUE(std::is_sorted(bar.cbegin(), bar.cend())) << "the bar went back";
    EXPECT_GT(bar.size(), 2) << "the bar did not fill as the books came";
    EXPECT_GT(bar.last(), 0);
}

TEST_F(ImportPaneTest, FolderWithoutBooksClosesThePane)
{
    writeFile(sourcePath(QStringLiteral("empty/data.xyz")), "no book");
    open(Where::Folder, folderData(sourcePath(QStringLiteral("empty"))));
    EXPECT_TRUE(waitClosed()) << rowTitles().join(u',').toStdString();
}

// Each dropped item is scanned in turn and appended; a file met again is
// listed once as a problem, after the scan.
TEST_F(ImportPaneTest, DropsAppendEveryItemAndListRepeatsOnce)
{
    epub(QStringLiteral("first/a.epub"), QStringLiteral("Book A"));
    epub(QStringLiteral("My calibre shelf/Author/Title/book.epub"), QStringLiteral("Shelved"));
    epub(QStringLiteral("loose.epub"), QStringLiteral("Loose"));
    open(Where::Folder, folderData(sourcePath(QStringLiteral("first"))));
    ASSERT_TRUE(waitForTasks(1));
    ScopedErrorRecorder recorder;
    pane->dropItems({FolderItem(sourcePath(QStringLiteral("loose.epub"))), FolderItem(sourcePath(QStringLiteral("first")))});
    ASSERT_TRUE(waitForTasks(3));
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Book A"), QStringLiteral("Loose")}));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().explanation.contains(QStringLiteral("a.epub")));
    EXPECT_TRUE(pane->controls().importButton->isEnabled());
}

// A calibre-named folder dropped while the first scan has listed nothing yet
// waits for it, and its books join the rows the first one lists.
TEST_F(ImportPaneTest, ACalibreFolderDroppedDuringTheFirstScanKeepsItsRows)
{
    epub(QStringLiteral("first/a.epub"), QStringLiteral("Book A"));
    epub(QStringLiteral("first/b.epub"), QStringLiteral("Book B"));
    epub(QStringLiteral("My calibre shelf/Author/Title/book.epub"), QStringLiteral("Shelved"));
    writeOpf(sourcePath(QStringLiteral("My calibre shelf/Author/Title/metadata.opf")), "Shelved");
    open(Where::Folder, folderData(sourcePath(QStringLiteral("first"))));
    ASSERT_TRUE(pane && pane->isTaskRunning());
    ASSERT_EQ(pane->controls().list->count(), 0) << "the first scan lists on the event loop";
    pane->dropItems({FolderItem(sourcePath(QStringLiteral("My calibre shelf")))});
    ASSERT_TRUE(waitForTasks(2));
    QStringList titles = rowTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Book A"), QStringLiteral("Book B"), QStringLiteral("Shelved")}));
}

// Eleven hostile files dropped at once, round after round: one alert lists
// every one of them (each drop's scans follow one another, the next started
// from the end of the one before), and the list and its totals behind the
// alert are already those of the rows listed.
TEST_F(ImportPaneTest, EveryRefusedFileOfADropIsListedOverTheTotalsOfItsRows)
{
    epub(QStringLiteral("first/a.epub"), QStringLiteral("Book A"));
    const QByteArray page = ArchiveFixtures::jpeg();
    QList<FolderItem> hostile;
    for (int i = 1; i <= 11; ++i) {
        const QString name = QStringLiteral("hostile/climbing%1.cbz").arg(i, 2, 10, QLatin1Char('0'));
        writeFile(sourcePath(name), ArchiveFixtures::zip({{"page1.jpg", page}, {"../../climbed-page.jpg", page}}));
        hostile.append(FolderItem(sourcePath(name)));
    }
    // What the pane shows as each alert comes up.
    struct Seen : ErrorReportSink {
        QPointer<BooksImportView> pane;
        QList<ErrorReport> reports;
        QStringList totals;
        QList<int> rows;
        void report(const ErrorReport& report) override
        {
            reports.append(report);
            totals.append(pane ? pane->controls().report->text() : QString());
            rows.append(pane ? pane->controls().list->count() : -1);
            if (pane && reports.size() == 1 && totals.size() == 1)
                saveScreenshot(pane.data(), QStringLiteral("import-pane-behind-its-alert"));
        }
    };
    auto seen = std::make_shared<Seen>();
    const auto previous = installErrorReportSink(seen);
    const auto restore = qScopeGuard([&] { installErrorReportSink(previous); });
    // The first scan lists a book and refuses a file: its alert stands over the book's row and count.
    writeFile(sourcePath(QStringLiteral("first/climbing.cbz")),
              ArchiveFixtures::zip({{"page1.jpg", page}, {"../../climbed-page.jpg", page}}));
    pane = new BooksImportView(db);
    seen->pane = pane;
    pane->display(ImportRequest{Where::Folder, folderData(sourcePath(QStringLiteral("first")))}, parent.get(),
                  QSize(900, 525), true);
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_EQ(seen->reports.size(), 1);
    EXPECT_EQ(seen->rows.first(), 1);
    EXPECT_TRUE(seen->totals.first().startsWith(QStringLiteral("Total Books: 1,"))) << seen->totals.first().toStdString();
    constexpr int kRounds = 5;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        seen->reports.clear();
        seen->totals.clear();
        seen->rows.clear();
        const int before = pane->tasksEnded();
        pane->dropItems(hostile);
        ASSERT_TRUE(waitForTasks(before + int(hostile.size())));
        deliverQueued();
        ASSERT_EQ(seen->reports.size(), 1);
        const QStringList lines = seen->reports.first().explanation.split(u'\n');
        for (const FolderItem& file : hostile)
            EXPECT_TRUE(lines.contains(file.path() + QStringLiteral(": ") + AppImportReasons::unsafeEntries()))
                << file.path().toStdString();
        EXPECT_EQ(lines.size(), hostile.size());
        EXPECT_EQ(seen->rows.first(), 1);
        EXPECT_TRUE(seen->totals.first().startsWith(QStringLiteral("Total Books: 1,"))) << seen->totals.first().toStdString();
    }
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Book A")});
}

// Another library: the books the open library lacks, loaded, in reverse
// sort-title order; nothing written in the other library's folder.
TEST_F(ImportPaneTest, AnotherLibraryListsTheBooksNotHeldYet)
{
    QTemporaryDir otherDir;
    AppDatabaseRef other = openLibrary(otherDir.path());
    QList<AppBookRef> books;
    for (int i = 0; i < 10; ++i) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Title %1").arg(QChar(u'A' + i)));
        auto book = std::make_shared<AppBook>(record);
        books.append(book);
    }
    QList<AppBookRef> toStore = books;              // the store takes its books out of the list
    ASSERT_EQ(other->updateBooks(toStore).size(), 10);
    // Three of them are here already (same uid).
    QList<AppBookRef> held;
    for (int i : {1, 4, 7}) {
        const AppBookRef copy = other->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(copy);
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(copy->book()->title() + QStringLiteral(" here"));
        auto here = std::make_shared<AppBook>(record);
        here->resource()->setValueForKey(QStringLiteral("uid"), copy->resource()->uid());
        held.append(here);
    }
    ASSERT_EQ(db->updateBooks(held).size(), 3);
    other.reset();
    QStringList before;
    for (QDirIterator it(otherDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        before.append(path + QLatin1Char(' ') + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }

    open(Where::AppLibrary, folderData(otherDir.path()));
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_TRUE(pane && !pane->isClosed());
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Title J"), QStringLiteral("Title I"), QStringLiteral("Title G"),
                                        QStringLiteral("Title F"), QStringLiteral("Title D"), QStringLiteral("Title C"),
                                        QStringLiteral("Title A")}));
    for (int row = 0; row < pane->controls().list->count(); ++row)
        EXPECT_TRUE(pane->itemAt(row)->loaded());
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 7, Selected: 0, Edited: 0"));
    QStringList after;
    for (QDirIterator it(otherDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        after.append(path + QLatin1Char(' ') + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    EXPECT_EQ(after, before);
}

// The worker tells these apart; the pane closes with its reason.
TEST_F(ImportPaneTest, OwnLibraryOrAFolderWithoutOneIsRefused)
{
    const QString link = mSources.filePath(QStringLiteral("link to the library"));
    ASSERT_TRUE(QFile::link(folder(), link));
    struct Row {
        const char* why;
        QString folder;
        QString reason;
    };
    const Row rows[] = {
        {"the open library", folder(), AppImportReasons::sameLibrary()},
        {"the open library through a link", link, AppImportReasons::sameLibrary()},
        {"a folder without a library", mSources.filePath(QStringLiteral("books")), AppImportReasons::notALibrary()},
        {"a folder that does not exist", mSources.filePath(QStringLiteral("none")), AppImportReasons::notALibrary()},
    };
    QDir(mSources.path()).mkpath(QStringLiteral("books"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        open(Where::AppLibrary, folderData(r.folder));
        EXPECT_TRUE(waitClosed());
        ASSERT_EQ(recorder.reports().size(), 1);
        EXPECT_EQ(recorder.reports().first().message, r.reason);
    }
}

// ---- Import

class ImportPaneImport : public ImportPaneTest {
protected:
    // A walked folder of n books "Book 01"... with covers.
    void listBooks(int n)
    {
        for (int i = 1; i <= n; ++i)
            epub(QStringLiteral("books/book%1.epub").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Book %1").arg(i, 2, 10, QLatin1Char('0')), {QStringLiteral("Author %1").arg(i)});
        open(Where::Folder, folderData(sourcePath(QStringLiteral("books"))));
        ASSERT_TRUE(waitForTasks(1));
        ASSERT_EQ(pane->controls().list->count(), n);
    }
    void choose(const QString& tag)
    {
        QAction* entry = menuEntry(pane->controls().importMenu, tag);
        ASSERT_TRUE(entry);
        pane->controls().importButton->actionHandler(entry);
    }
    // The file of the stored book's first format, as the library resolves it.
    QString fileOfBook(const QString& title) const
    {
        const QVariantList ids = column(QStringLiteral("SELECT id FROM resource WHERE title = ?"), {title});
        const AppBookRef book = ids.isEmpty() ? nullptr : reopen()->bookByID(ids.first().toLongLong());
        if (!book || book->availableFormats().isEmpty())
            return QString();
        return AppBook::fileForFormat(book->availableFormats().first(), FolderItem(folder())).path();
    }
    // Imports every row; when the writer reaches step with that batch (or
    // book) number, act runs on the event loop, the writer waiting for it
    // unless queued. Answers whether the import ended (or the pane closed).
    bool importActingAt(AppBooksImport::Step step, int number, std::function<void(BooksImportView&)> act,
                        Qt::ConnectionType connection = Qt::BlockingQueuedConnection)
    {
        QPointer<BooksImportView> target = pane;
        AppBooksImport::testOnlySetStepHook([=](AppBooksImport::Step at, int n) {
            if (at == step && n == number)
                ThreadHandOver::invoke(target, [target, act] {
                    if (target)
                        act(*target);
                }, connection);
        });
        const auto unhook = qScopeGuard([] { AppBooksImport::testOnlySetStepHook(nullptr); });
        choose(QStringLiteral("import"));
        return waitForTasks(2);
    }
    // The books a notice names by id, as the library holds them (none for an id it has not).
    QList<AppBookRef> announced(int post) const
    {
        QList<AppBookRef> books;
        for (const QVariant& value : shell->posts.at(post).data.toList())
            books.append(value.typeId() == QMetaType::LongLong ? db->bookByID(value.toLongLong()) : nullptr);
        return books;
    }
};

TEST_F(ImportPaneImport, ImportsEveryRowWithItsFilesAndCloses)
{
    listBooks(3);
    const QStringList rows = rowTitles();
    choose(QStringLiteral("import"));
    ASSERT_TRUE(waitClosed());
    // Stored from the last row to the first.
    EXPECT_EQ(storedTitles(), (QStringList{rows.at(2), rows.at(1), rows.at(0)}));
    ASSERT_EQ(shell->posts.size(), 1);
    EXPECT_EQ(variantObject<AppDatabase>(shell->posts.first().sender), db);
    EXPECT_EQ(announced(0).size(), 3);
    EXPECT_TRUE(db->dbSettings()->lastImportDate().has_value());
    EXPECT_TRUE(spinUntil([&] { return reopen()->dbSettings()->lastImportDate().has_value(); }))
        << "the settings file is written in the background";
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
    // Each book's folder in the library holds its file, its cover and its metadata.
    for (const QString& title : rows) {
        SCOPED_TRACE(title.toStdString());
        const QString file = fileOfBook(title);
        ASSERT_FALSE(file.isEmpty());
        const QString path = file;
        EXPECT_TRUE(path.startsWith(folder())) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        const QDir bookFolder = QFileInfo(path).dir();
        EXPECT_TRUE(bookFolder.exists(QStringLiteral("cover.jpg")));
        EXPECT_TRUE(bookFolder.exists(QStringLiteral("metadata.opf")));
    }
}

// Three real files of one guide: the English EPUB clicked first, the English
// and the French PDF added with Ctrl-clicks, the French row listed on top.
// Merge goes into the row clicked first; the French PDF joins it as its
// translated copy in French, the English PDF as a format; the session and,
// after the import, the library hold one book so made.
TEST_F(ImportPaneImport, MergeGoesIntoTheRowClickedFirstAndATranslationKeepsItsLanguage)
{
    const QString french = writePdf(sourcePath(QStringLiteral("fr/Guide de démarrage rapide.pdf")),
                                    QStringLiteral("Guide de démarrage rapide"), QStringLiteral("fr"));
    const QString english = epub(QStringLiteral("en/Quick Start Guide.epub"), QStringLiteral("Quick Start Guide"),
                                 {QStringLiteral("Ann Writer")}, true, QStringLiteral("en"));
    const QString englishPdf = writePdf(sourcePath(QStringLiteral("en/Quick Start Guide.pdf")),
                                        QStringLiteral("Quick Start Guide"), QStringLiteral("en"));
    ASSERT_FALSE(french.isEmpty() || english.isEmpty() || englishPdf.isEmpty());
    open(Where::Folder, folderData(sourcePath(QStringLiteral("fr"))));
    ASSERT_TRUE(waitForTasks(1));
    pane->dropItems({FolderItem(english)});
    ASSERT_TRUE(waitForTasks(2));
    pane->dropItems({FolderItem(englishPdf)});
    ASSERT_TRUE(waitForTasks(3));
    ZNTCoreList* list = pane->controls().list;
    const auto rowTexts = [&] {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts.append(pane->rowLook(row).text);
        return texts;
    };
    ASSERT_EQ(rowTexts(), (QStringList{QStringLiteral("Guide de démarrage rapide (PDF)"),
                                       QStringLiteral("Quick Start Guide (EPUB)"), QStringLiteral("Quick Start Guide (PDF)")}));

    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect box = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, box.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isLoadingItems() && !pane->isTransitioning(); }, 10000));
    };
    click(1, Qt::NoModifier);
    click(0, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(list->selectedCount(), 3);
    MenuItemRef merge;
    for (const MenuItemRef& entry : pane->optionsMenu()->children())
        if (variantIsText(entry->tag) && entry->tag.toString() == QLatin1String("merge"))
            merge = entry;
    ASSERT_TRUE(merge);
    pane->ZNTButtonOptions_Action(merge.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isLoadingItems() && !pane->isTransitioning(); }, 10000));
    saveScreenshot(pane->window(), QStringLiteral("import_pane_merged_guide"));
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("Quick Start Guide (EPUB,PDF,French)")});

    // The session's database: one item, the English book with its two
    // formats and the French copy marked with its language.
    const auto stored = pane->tempDB()->fetch(QStringLiteral("SELECT title, language, urlpath, urllocpath FROM resource"));
    ASSERT_EQ(stored.size(), 1);
    const Dictionary item = stored.first()->data();
    EXPECT_EQ(item.value(QStringLiteral("title")).toString(), QStringLiteral("Quick Start Guide"));
    EXPECT_EQ(item.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    EXPECT_EQ(item.value(QStringLiteral("urlpath")).toString(),
              QUrl::fromLocalFile(english).toString(QUrl::FullyEncoded) + QStringLiteral("^?^")
                  + QUrl::fromLocalFile(englishPdf).toString(QUrl::FullyEncoded));
    EXPECT_EQ(item.value(QStringLiteral("urllocpath")).toString(),
              QUrl::fromLocalFile(french).toString(QUrl::FullyEncoded) + QStringLiteral("||fr"));

    // Imported: one book in the library's SQLite, its French copy a
    // translated format in its own file.
    choose(QStringLiteral("import"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(storedTitles(), QStringList{QStringLiteral("Quick Start Guide")});
    const QVariantList ids = column(QStringLiteral("SELECT id FROM resource"));
    ASSERT_EQ(ids.size(), 1);
    const auto formats = [&](const char* where) {
        QStringList found;
        for (const QVariant& value : column(QStringLiteral("SELECT format || ' ' || ifnull(description, '') FROM resourceFormat "
                                                           "WHERE resourceID = ? AND ") + QLatin1String(where)
                                                + QStringLiteral(" ORDER BY format"),
                                            {ids.first()}))
            found.append(value.toString());
        return found;
    };
    EXPECT_EQ(formats("ifnull(description, '') NOT LIKE 'localizedversion=%'").size(), 2);
    EXPECT_EQ(formats("description LIKE 'localizedversion=%'"), QStringList{QStringLiteral("pdf localizedversion=fr")});
    const AppBookRef book = reopen()->bookByID(ids.first().toLongLong());
    ASSERT_TRUE(book);
    ASSERT_EQ(book->availableLocalizations().size(), 1);
    const QString copy = AppBook::fileForFormat(book->availableLocalizations().first(), FolderItem(folder())).path();
    EXPECT_TRUE(copy.startsWith(folder()) && copy.endsWith(QLatin1String("_fr.pdf"))) << copy.toStdString();
    EXPECT_EQ(readFile(copy), readFile(french));
}

// Every chosen row went in: the pane closes. The files stay where they
// are and the covers are kept in the library.
TEST_F(ImportPaneImport, ImportsSelectedRowsWhereTheyAre)
{
    shell->prefs.setCopyFiles(false);
    listBooks(3);
    const QStringList rows = rowTitles();
    const QString source = pane->itemAt(1)->file().path();
    pane->controls().list->setSelected(1, true);
    choose(QStringLiteral("importselected"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(storedTitles(), QStringList{rows.at(1)});
    EXPECT_EQ(fileOfBook(rows.at(1)), source);
    ASSERT_EQ(shell->posts.size(), 1);
    const AppBookRef stored = announced(0).value(0);
    ASSERT_TRUE(stored);
    EXPECT_GT(reopen()->bookByID(stored->resource()->id())->storedPictureID(), 0);
    EXPECT_TRUE(QFileInfo(source).isFile());
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
}

// Import Selection Only is greyed while no row is selected (it would do
// nothing and say nothing), and follows the selection.
TEST_F(ImportPaneImport, SelectionOnlyNeedsASelection)
{
    listBooks(2);
    QAction* selectedOnly = menuEntry(pane->controls().importMenu, QStringLiteral("importselected"));
    ASSERT_TRUE(selectedOnly);
    EXPECT_FALSE(selectedOnly->isEnabled()) << "nothing selected";
    EXPECT_TRUE(menuEntry(pane->controls().importMenu, QStringLiteral("import"))->isEnabled());
    const auto look = [&](const QString& name) {
        pane->controls().importMenu->popup(pane->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->controls().importMenu));
        saveScreenshot(pane->controls().importMenu, name);
        pane->controls().importMenu->hide();
    };
    look(QStringLiteral("import-menu-none-selected"));
    pane->controls().list->setSelected(1, true);
    EXPECT_TRUE(selectedOnly->isEnabled());
    look(QStringLiteral("import-menu-one-selected"));
    pane->controls().list->setSelected(1, false);
    EXPECT_FALSE(selectedOnly->isEnabled()) << "the selection undone";
    choose(QStringLiteral("importselected"));
    QApplication::processEvents();
    EXPECT_FALSE(pane->isImporting());
    EXPECT_TRUE(storedTitles().isEmpty());
    EXPECT_EQ(pane->controls().list->count(), 2);
}

// Books like ones the library holds go to the duplicates manager, the last
// row first, each with the stored book the check found for it; the pane
// shows the check's progress while it runs; the others are stored; every
// row went, so the pane closes.
TEST_F(ImportPaneImport, LikelyDuplicatesGoToTheManager)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Book 01"));
    record->setAuthors({QStringLiteral("Author 1")});
    auto other = std::make_shared<ZNTEBookLib::ZNTEBook>();
    other->setTitle(QStringLiteral("Book 03"));
    other->setAuthors({QStringLiteral("Author 3")});
    QList<AppBookRef> held = {std::make_shared<AppBook>(record), std::make_shared<AppBook>(other)};
    ASSERT_EQ(db->updateBooks(held).size(), 2);
    listBooks(3);
    // The check waits at its first book until the pane was seen showing it.
    QSemaphore seen;
    AppImportJob::testOnlySetCheckHook([&seen](qsizetype book) {
        if (book == 0)
            seen.tryAcquire(1, 20000);
    });
    const auto noHook = qScopeGuard([] { AppImportJob::testOnlySetCheckHook(nullptr); });
    choose(QStringLiteral("import"));
    const auto shownText = [&] {
        return pane && pane->controls().progress ? pane->controls().progress->progInfo()->text() : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownText() == QStringLiteral("Looking for books the library holds (0 of 3)..."); }, 10000))
        << shownText().toStdString();
    if (pane && pane->controls().progress) {
        EXPECT_EQ(pane->controls().progress->progressMaximum(), 3);
        EXPECT_EQ(pane->controls().progress->progressValue(), 0);
    }
    seen.release();
    ASSERT_TRUE(waitClosed());
    ASSERT_EQ(duplicates->shown.size(), 1);
    QStringList setAside;                            // "new: stored like it"
    for (const Pair& pair : duplicates->shown.first()) {
        QStringList like;
        for (const QVariant& stored : pair.right.toList())
            like.append(variantObject<AppBook>(stored)->book()->title());
        setAside.append(variantObject<AppBook>(pair.left)->book()->title() + QStringLiteral(": ") + like.join(u','));
    }
    // The rows were C, B, A (walk order): the last row first.
    EXPECT_EQ(setAside, (QStringList{QStringLiteral("Book 01: Book 01"), QStringLiteral("Book 03: Book 03")}));
    ASSERT_EQ(shell->posts.size(), 1);
    ASSERT_EQ(announced(0).size(), 1);
    EXPECT_EQ(announced(0).first()->book()->title(), QStringLiteral("Book 02"));
}

// A copy that fails for one book: the others go in, the failure is listed
// once, the failed row stays; the library holds no orphan.
TEST_F(ImportPaneImport, FailedCopyIsListedAndItsRowStays)
{
    listBooks(5);
    const int k = 2;
    const QString failing = pane->itemAt(k)->file().path();
    const QString title = pane->itemAt(k)->title();
    AppBookFiles::testOnlySetCopyHook([title](const FolderItem& destination, qint64, qint64) {
        return !destination.name().startsWith(title);
    });
    ScopedErrorRecorder recorder;
    choose(QStringLiteral("import"));
    const bool ended = waitForTasks(2);
    AppBookFiles::testOnlySetCopyHook(nullptr);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(pane && !pane->isClosed());
    EXPECT_EQ(rowTitles(), QStringList{title});
    EXPECT_EQ(storedTitles().size(), 4);
    EXPECT_FALSE(storedTitles().contains(title));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().explanation.contains(failing)) << recorder.reports().first().explanation.toStdString();
    ASSERT_EQ(shell->posts.size(), 1);
    EXPECT_EQ(announced(0).size(), 4);
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
}

// Stop during the import: the books stored so far stay (each whole), and
// so do those whose copies had begun ahead of their rows; they are the
// first of the import's order, announced once, and their rows leave; the
// others stay listed.
TEST_F(ImportPaneImport, StopKeepsTheStoredBooksAndTheRestOfTheList)
{
    constexpr int kBooks = 40;                       // more than the copies may be ahead of the rows
    listBooks(kBooks);
    const QStringList listed = rowTitles();
    pane->testOnlySetImportOptions({.batchSize = 2});
    ASSERT_TRUE(importActingAt(AppBooksImport::Step::Committed, 0, [](BooksImportView& target) {
        saveScreenshot(target.window(), QStringLiteral("import_pane_overlay"));
        target.stopTask();
    }));
    ASSERT_TRUE(pane && !pane->isClosed());
    const QStringList stored = storedTitles();
    const int count = int(stored.size());
    ASSERT_GE(count, 2);                             // the batch committed before the stop
    ASSERT_LT(count, kBooks);
    QStringList first;                               // stored from the last row up
    for (int i = 0; i < count; ++i)
        first.append(listed.at(kBooks - 1 - i));
    EXPECT_EQ(stored, first);
    EXPECT_EQ(rowTitles(), listed.mid(0, kBooks - count));
    ASSERT_EQ(shell->posts.size(), 1);
    EXPECT_EQ(announced(0).size(), count);
    EXPECT_TRUE(pane->controls().importButton->isEnabled());
    EXPECT_EQ(pane->controls().report->text(),
              QStringLiteral("Total Books: %1, Selected: 0, Edited: 0").arg(kBooks - count));
    saveScreenshot(pane->window(), QStringLiteral("import_pane_report"));
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
}

// A stop as book k is begun (its row, or its copies) ends the import after
// the books begun: the books stored are the first ones in the import's
// order, whole (rows, file, cover, metadata), no other book left a row or a
// file, and their rows leave the list. A book's copies are made before its
// row, and the next batch's may begin while a batch's rows are stored: a
// stop among the rows keeps at least the batch whose copies were made.
// One copy thread makes a stop among the copies exact; with four, the
// threads' books begun past the first one not begun are taken out again,
// and what holds is that the books stored are such a first run.
struct StopRow {
    const char* name;
    int books;
    int batchSize;                                   // 0: the pane's own
    int workers;
    AppBooksImport::Step step;
    int k;                                           // the book (from 1) whose beginning stops
    int stored;                                      // -1: any first run of the books, of at least
    int atLeast = 0;                                 // this many
};

class ImportPaneStop : public ImportPaneImport, public ::testing::WithParamInterface<StopRow> {};

TEST_P(ImportPaneStop, AStopKeepsTheBooksBegunInTheirOrder)
{
    const StopRow row = GetParam();
    listBooks(row.books);
    const QStringList listed = rowTitles();
    ImportTuning tuning{.workers = row.workers};
    if (row.batchSize > 0)
        tuning.batchSize = row.batchSize;
    pane->testOnlySetImportOptions(tuning);
    ASSERT_TRUE(importActingAt(row.step, row.k - 1, [](BooksImportView& target) { target.stopTask(); }));
    ASSERT_TRUE(pane && !pane->isClosed());

    const QStringList stored = storedTitles();
    EXPECT_GE(stored.size(), row.atLeast);
    QStringList expected;                            // stored from the last row up
    const int count = row.stored >= 0 ? row.stored : int(stored.size());
    for (int i = 0; i < count && i < row.books; ++i)
        expected.append(listed.at(row.books - 1 - i));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(rowTitles(), listed.mid(0, row.books - count));
    QStringList session;                             // the session database keeps the rows left, no more
    for (const DBResourceForImportRef& item : pane->tempDB()->resourcesForKey(QString()))
        session.append(item->title());
    session.sort();
    QStringList left = listed.mid(0, row.books - count);
    left.sort();
    EXPECT_EQ(session, left);
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
    QStringList bookFolders;
    for (const QString& title : std::as_const(expected)) {
        const QString file = fileOfBook(title);
        ASSERT_TRUE(QFileInfo(file).isFile()) << title.toStdString();
        const QDir bookFolder = QFileInfo(file).dir();
        EXPECT_TRUE(bookFolder.exists(QStringLiteral("cover.jpg"))) << title.toStdString();
        EXPECT_TRUE(bookFolder.exists(AppBookFolder::kFolderMetadataFile)) << title.toStdString();
        bookFolders.append(bookFolder.path() + u'/');
    }
    QDirIterator it(folder() + QStringLiteral("/Books"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_TRUE(std::any_of(bookFolders.cbegin(), bookFolders.cend(),
                                [&path](const QString& kept) { return path.startsWith(kept); }))
            << "a file of no stored book: " << path.toStdString();
    }
}

// A batch of these sizes is copied in one run, before its rows are stored.
using Step = AppBooksImport::Step;
INSTANTIATE_TEST_SUITE_P(
    Rows, ImportPaneStop,
    ::testing::Values(StopRow{"CopyingTheFirstBook", 12, 0, 1, Step::CopyingBook, 1, 1},
                      StopRow{"CopyingInsideTheBatch", 12, 0, 1, Step::CopyingBook, 5, 5},
                      StopRow{"CopyingTheLastBookOfABatch", 7, 3, 1, Step::CopyingBook, 3, 3},
                      StopRow{"CopyingTheFirstBookOfTheNextBatch", 7, 3, 1, Step::CopyingBook, 4, 4},
                      // Enough books that the copies made ahead (three runs at most) leave some.
                      StopRow{"ARowOfTheFirstBatch", 60, 3, 1, Step::StoringBook, 2, -1, 3},
                      StopRow{"ARowOfTheSecondBatch", 100, 3, 1, Step::StoringBook, 5, -1, 9},
                      StopRow{"FourCopyThreads", 12, 0, 4, Step::CopyingBook, 6, -1},
                      StopRow{"FourCopyThreadsAndSmallBatches", 12, 5, 4, Step::CopyingBook, 8, -1}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

TEST_F(ImportPaneImport, CloseButtonWaitsForTheImport)
{
    listBooks(2);
    choose(QStringLiteral("import"));
    pane->dismiss();                                 // refused while the import runs
    EXPECT_TRUE(pane->isImporting() || pane->isClosed());
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(storedTitles().size(), 2);
}

// Escape during an import stops it as Stop does; the sheet stays.
TEST_F(ImportPaneImport, EscapeStopsTheImportAndKeepsThePane)
{
    constexpr int kBooks = 40;                       // more than the copies may be ahead of the rows
    listBooks(kBooks);
    pane->testOnlySetImportOptions({.batchSize = 2});
    ASSERT_TRUE(importActingAt(AppBooksImport::Step::Committed, 0, [](BooksImportView& target) {
        QTest::keyClick(target.window(), Qt::Key_Escape);
    }));
    ASSERT_TRUE(pane && !pane->isClosed());
    EXPECT_TRUE(pane->window()->isVisible());
    const int stored = int(storedTitles().size());
    EXPECT_GE(stored, 2);                            // the batch committed, and those whose copies had begun
    EXPECT_LT(stored, kBooks);
    EXPECT_EQ(pane->controls().list->count(), kBooks - stored);
}

// Closing the sheet during an import stops it and waits for it: what was
// stored by then is recorded and announced once, and nothing is left half done.
TEST_F(ImportPaneImport, ClosingDuringTheImportStopsAndAnnouncesWhatWentIn)
{
    listBooks(12);
    pane->testOnlySetImportOptions({.batchSize = 2});
    ASSERT_TRUE(importActingAt(AppBooksImport::Step::Committed, 0,
                               [](BooksImportView& target) { target.window()->close(); }, Qt::QueuedConnection));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(!pane || !pane->isImporting());
    const int stored = int(storedTitles().size());
    EXPECT_GE(stored, 2);
    ASSERT_EQ(shell->posts.size(), 1);
    EXPECT_EQ(announced(0).size(), stored);
    EXPECT_TRUE(spinUntil([&] { return reopen()->dbSettings()->lastImportDate().has_value(); }));
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
}

// The sheet closed with its rows: the pane goes, and so do its items and
// its session database (freed on a worker), an item held elsewhere keeping
// itself alive.
TEST_F(ImportPaneTest, ClosingTheSheetLetsTheSessionGo)
{
    for (int i = 0; i < 12; ++i)
        epub(QStringLiteral("many/book%1.epub").arg(i), QStringLiteral("Book %1").arg(i));
    open(Where::Folder, folderData(sourcePath(QStringLiteral("many"))));
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_EQ(pane->controls().list->count(), 12);
    const std::weak_ptr<AppImportDatabase> database = pane->tempDB();
    std::vector<std::weak_ptr<DBResourceForImport>> others;   // every item but the one kept
    for (int row = 0; row < 12; ++row)
        if (row != 1)
            others.push_back(pane->itemAt(row));
    DBResourceForImportRef kept = pane->itemAt(1);
    const QString keptTitle = kept->title();
    pane->window()->close();
    // The worker frees the items one by one: all of them gone, not just one.
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !pane && std::all_of(others.cbegin(), others.cend(), [](const auto& item) { return item.expired(); });
    }));
    EXPECT_EQ(kept->title(), keptTitle);
    // The worker lets go of the pane's copy of the kept item too, maybe
    // after the others: then the item held here, held only here, is the
    // database's one holder.
    EXPECT_TRUE(spinUntil([&] { return kept.use_count() == 1 && database.use_count() == 1; }))
        << kept.use_count() << " holders of the item, " << database.use_count() << " of the database";
    EXPECT_FALSE(database.expired()) << "the item held here keeps its database";
    kept.reset();
    EXPECT_TRUE(database.expired());
}

TEST_F(ImportPaneTest, ClosingTheSheetStopsTheWalk)
{
    for (int i = 0; i < 40; ++i)
        epub(QStringLiteral("many/book%1.epub").arg(i), QStringLiteral("Book %1").arg(i));
    open(Where::Folder, folderData(sourcePath(QStringLiteral("many"))));
    ASSERT_TRUE(pane);
    const int ended = pane->tasksEnded();
    pane->window()->close();
    ASSERT_TRUE(pane);                               // deleted later, by the event loop
    EXPECT_TRUE(pane->isClosed());
    EXPECT_FALSE(pane->BooksBrowserThread()->isRunning());
    QApplication::processEvents();
    EXPECT_TRUE(!pane || pane->tasksEnded() == ended);  // no report reached the closed pane
    EXPECT_TRUE(waitClosed());
}
