// The conversion and export threads, with fake tools: the order books are
// handled in, where results go, stopping, and what is reported.
#include "../BookFilesTestSupport.h"
#include "ConversionTestSupport.h"
#include "support/DiskFaults.h"

#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookExportThread.h"
#include "services/conversion/AppMacTextUtilConverter.h"
#include "core/Overloaded.h"

#include <QDir>
#include <QDirIterator>

namespace {

// What a thread reported, in order.
struct Reports {
    QStringList titles;      // the books converted, or copied
    QStringList labels;      // the destinations of the copies
    // Stays empty until a FilesPlaced report comes, so no report can be told from a report of zero
    // files.
    std::optional<AppBookExportThread::FilesPlaced> placed; // a folder export's count
    int finished = 0;
    int killed = 0;
    bool ended() const { return finished + killed > 0; }
};

// Ends are counted, not flagged, so an end told twice would show as 2. The handlers refer to the
// caller's Reports object, so a test can assign a fresh Reports() between runs without installing
// them again.
void listenToEnd(ZNTCoreThreadLib::ZNTGUIThread& thread, Reports& reports)
{
    thread.finishedHandler = [&reports] { ++reports.finished; };
    thread.killedHandler = [&reports] { ++reports.killed; };
}

void listen(AppBookConversionThread& thread, Reports& reports)
{
    thread.reportHandler = [&reports](const AppBookConversionThread::Report& report) {
        // Converting is the one kind of report handled here. A further kind in the variant would
        // stop this visit from compiling until it gets a lambda of its own.
        std::visit(Overloaded{[&](const AppBookConversionThread::Converting& c) { reports.titles.append(c.title); }},
                   report);
    };
    listenToEnd(thread, reports);
}

void listen(AppBookExportThread& thread, Reports& reports)
{
    thread.reportHandler = [&reports](const AppBookExportThread::Report& report) {
        std::visit(Overloaded{[&](const AppBookExportThread::CopyingItem& item) {
                                  reports.titles.append(item.book ? item.book->label() : QStringLiteral("?"));
                                  reports.labels.append(item.destination);
                              },
                              [&](const AppBookExportThread::FilesPlaced& placed) { reports.placed = placed; }},
                   report);
    };
    listenToEnd(thread, reports);
}

// Reads the books off the pending list in list order, which is the reverse of the order in which a
// run handles them.
QStringList titlesOf(const QList<AppBookConversionThread::Conversion>& list)
{
    QStringList titles;
    for (const auto& [book, converter] : list)
        titles.append(book->label());
    return titles;
}

} // namespace

class ConversionThreadTest : public BookFilesTest {
protected:
    void SetUp() override
    {
        BookFilesTest::SetUp();
        mLog = rootPath() + QStringLiteral("/tool.log");
        // Keeps the converter's profile inside this test's own folder. The setting is static and
        // outlives the fixture, so TearDown has to clear it or later tests would inherit it.
        AppMacTextUtilConverter::testOnlySetProfileFolder(rootPath() + QStringLiteral("/profile"));
        listen(thread, reports);
        // The thread's work is handed to it as a handler, so it must be set before start(). The
        // export thread's fixture below needs no such step.
        thread.runHandler = [this] { thread.runConversions(); };
    }
    void TearDown() override
    {
        AppMacTextUtilConverter::testOnlySetProfileFolder(QString());
        BookFilesTest::TearDown();
    }
    // A book whose only file is <title>.rtf holding its title.
    AppBookRef rtfBook(const QString& title)
    {
        // The title doubles as the content, so a fake tool that copies or logs its source shows
        // which book it was given.
        return makeBook(BookSpec(title, {}, {}, {}, -1, {source(title + QStringLiteral(".rtf"), title.toUtf8())}));
    }
    // The wait keeps processing events, through which the handlers get called. The default of 20
    // seconds is shorter than the 60 seconds the fake in the kill test sleeps, so a tool that
    // survives the kill makes the wait fail.
    bool waitForEnd(int ms = 20000) { return QTest::qWaitFor([this] { return reports.ended(); }, ms); }
    // The log ends with a line break, so "C\nB\nA\n" would split into four parts. Skipping empty
    // ones leaves the three runs.
    QStringList toolRuns() const { return QString::fromUtf8(readFile(mLog)).split(u'\n', Qt::SkipEmptyParts); }

    QString mLog;
    AppBookConversionThread thread;
    Reports reports;
};

TEST_F(ConversionThreadTest, ConvertsLastBookFirstIntoFreeNames)
{
    // The fake copies the source (its book's title) as the result and logs it.
    ScopedFakeTool office(AppMacTextUtilConverter::toolName(), rootPath(),
                          fakeOfficeArguments() + "cat \"$src\" >> '" + mLog.toUtf8() + "'; echo >> '" + mLog.toUtf8()
                              + "'\ncp \"$src\" \"$out/$base.$ext\"\n");
    const QString destination = rootPath() + QStringLiteral("/converted");
    // Occupies the name that B's result would take, while A and C find theirs free.
    writeFile(destination + QStringLiteral("/B.odt"), "kept");
    thread.setDestination(FolderItem(destination));
    thread.setConversionList(QStringLiteral("odt"), {rtfBook("A"), rtfBook("B"), rtfBook("C")});
    // The list keeps the order it was given. The run takes books from its end, hence C, B, A
    // below.
    ASSERT_EQ(titlesOf(thread.conversionList()), QStringList({"A", "B", "C"}));
    QList<QString> handed;
    thread.resultHandler = [&handed](const AppBookRef&, const FolderItem& file) { handed.append(file.name()); };

    thread.start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(reports.titles, QStringList({"C", "B", "A"}));
    // The log is written by the tool itself, so this checks the real order of the conversions and
    // not just the order of the reports.
    EXPECT_EQ(toolRuns(), QStringList({"C", "B", "A"}));
    EXPECT_TRUE(thread.conversionList().isEmpty());
    // A file already in the destination stays; the new one takes a free name.
    EXPECT_EQ(readFile(destination + QStringLiteral("/B.odt")), QByteArray("kept"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/B_1.odt")), QByteArray("B"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/A.odt")), QByteArray("A"));
    EXPECT_EQ(handed, QStringList({"C.odt", "B_1.odt", "A.odt"}));
}

TEST_F(ConversionThreadTest, ListLeavesOutBooksWithNothingToDo)
{
    const AppBookRef plain = rtfBook("Plain");
    // Already has a file in the target format, so there is nothing to convert.
    const AppBookRef hasTarget = makeBook(BookSpec("HasTarget", {}, {}, {}, -1, {source("H.rtf"), source("H.odt")}));
    // Its rtf could be converted, but it comes second after a pdf. The book is left out, which
    // shows that a convertible format further down the list doesn't count.
    const AppBookRef secondOnly = makeBook(BookSpec("SecondOnly", {}, {}, {}, -1, {source("S.pdf"), source("S.rtf")}));
    const AppBookRef empty = makeBook(BookSpec("Empty"));

    thread.setConversionList(QStringLiteral("odt"), {hasTarget, plain, secondOnly, empty});
    EXPECT_EQ(titlesOf(thread.conversionList()), QStringList({"Plain"}));

    // This call changes nothing. Other is as convertible as Plain, yet the list still holds Plain
    // alone and the format is still odt.
    thread.setConversionList(QStringLiteral(""), {plain, rtfBook("Other")});
    EXPECT_EQ(titlesOf(thread.conversionList()), QStringList({"Plain"}));
    EXPECT_EQ(thread.outputFormat(), QStringLiteral("odt"));

    // The format is taken over even when no book qualifies, so the old list is replaced by an
    // empty one instead of being kept.
    thread.setConversionList(QStringLiteral("docx"), {empty});
    EXPECT_TRUE(thread.conversionList().isEmpty());
    EXPECT_EQ(thread.outputFormat(), QStringLiteral("docx"));

    thread.setConversionList(QStringLiteral("rtf"), {});
    EXPECT_TRUE(thread.conversionList().isEmpty());
    EXPECT_EQ(thread.outputFormat(), QStringLiteral("rtf"));

    const QString folder = rootPath() + QStringLiteral("/dest");
    QDir().mkpath(folder);
    thread.setDestination(FolderItem(folder));
    // A plain file is refused and the earlier folder stays. A null item, by contrast, clears the
    // destination.
    thread.setDestination(FolderItem(source("plain.txt")));
    EXPECT_EQ(thread.destination().path(), folder);
    thread.setDestination(FolderItem());
    EXPECT_TRUE(thread.destination().isNull());
}

TEST_F(ConversionThreadTest, KillEndsTheRunningToolAtOnce)
{
    // The fake marks that it runs, then hangs until it is killed.
    const QString started = rootPath() + QStringLiteral("/started");
    // exec puts sleep in the place of the shell, so the process the runner started is the one that
    // hangs, and ending it leaves no child behind. The marker has to be touched first, as nothing
    // after exec would run.
    ScopedFakeTool office(AppMacTextUtilConverter::toolName(), rootPath(),
                          "touch '" + started.toUtf8() + "'\nexec sleep 60\n");
    thread.setConversionList(QStringLiteral("odt"), {rtfBook("A"), rtfBook("B")});
    thread.start();
    // Killing before the tool runs would only test a thread that has nothing to stop, so the test
    // waits for the marker first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 20000));
    // While it runs the list cannot be replaced.
    thread.setConversionList(QStringLiteral("docx"), {rtfBook("Z")});
    EXPECT_EQ(thread.outputFormat(), QStringLiteral("odt"));

    thread.kill();
    ASSERT_TRUE(waitForEnd()) << "the kill ends the tool, which would run a minute";
    EXPECT_EQ(reports.killed, 1);
    EXPECT_EQ(reports.finished, 0);
    EXPECT_EQ(reports.titles, QStringList({"B"}));
    // B was taken off the list when its conversion began and does not return after the kill. A was
    // never started and stays, and Z was never taken in.
    EXPECT_EQ(titlesOf(thread.conversionList()), QStringList({"A"}));
    // The wait lets the thread itself end before the remaining events are processed. Only then
    // does a second look at the count prove that the kill was told once.
    EXPECT_TRUE(thread.wait(5000));
    QCoreApplication::processEvents(); // whatever the run still posted
    EXPECT_EQ(reports.killed, 1);
}

TEST_F(ConversionThreadTest, MissingToolEndsTheRunWithOneReport)
{
    ScopedErrorRecorder recorder;
    // The override names a path where no file exists, which makes the tool missing even on a
    // machine that has it installed.
    ToolRunner::testOnlySetToolPath(AppMacTextUtilConverter::toolName(), rootPath() + QStringLiteral("/nowhere"));
    thread.setConversionList(QStringLiteral("odt"), {rtfBook("A"), rtfBook("B"), rtfBook("C")});
    thread.start();
    ASSERT_TRUE(waitForEnd());
    ToolRunner::testOnlySetToolPath(AppMacTextUtilConverter::toolName(), QString());
    EXPECT_EQ(reports.finished, 1);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().at(0).message.contains(QStringLiteral("libreoffice-writer-nogui")));
    // C was taken off and met the missing tool, and the run stopped there. Going on would have
    // given the same report for B and A, so these two stay on the list.
    EXPECT_EQ(titlesOf(thread.conversionList()), QStringList({"A", "B"}));
}

class ExportThreadTest : public BookFilesTest {
protected:
    void SetUp() override
    {
        BookFilesTest::SetUp();
        // The export thread does its work without a runHandler, so only the listeners are
        // attached.
        listen(thread, reports);
    }
    bool waitForEnd() { return QTest::qWaitFor([this] { return reports.ended(); }, 20000); }

    AppBookExportThread thread;
    Reports reports;
};

TEST_F(ExportThreadTest, ExportsToAFolderLastBookFirst)
{
    ScopedErrorRecorder recorder;
    const QString out = rootPath() + QStringLiteral("/Out");
    QDir().mkpath(out);
    // A link in the folder where Broken's file would go: the export refuses it.
    ASSERT_TRUE(QFile::link(rootPath() + QStringLiteral("/nowhere"), out + QStringLiteral("/broken.epub")));
    const AppBookRef a = makeBook(BookSpec("A", {}, {}, {}, -1, {source("a.epub", "A")}));
    const AppBookRef broken = makeBook(BookSpec("Broken", {}, {}, {}, -1, {source("broken.epub", "B")}));
    const AppBookRef c = makeBook(BookSpec("C", {}, {}, {}, -1, {source("c.pdf", "C")}));
    // Broken sits in the middle, so the copy of A after it proves that one refused file doesn't
    // end the run.
    thread.setExportList({a, broken, c});
    thread.setExportLocation(ExportKind::DiskFolder);
    thread.setExportDestination(FolderItem(source("file.txt"))); // a plain file stores none
    EXPECT_FALSE(thread.hasExportDestination());
    thread.setExportDestination(FolderItem(out));

    thread.start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports.finished, 1);
    // Broken is among the titles because a book is reported when its copy begins, before it is
    // known whether it succeeds.
    EXPECT_EQ(reports.titles, QStringList({"C", "Broken", "A"}));
    // The label is the folder's own name, not its whole path.
    EXPECT_EQ(reports.labels, QStringList({"Out", "Out", "Out"}));
    EXPECT_EQ(readFile(out + QStringLiteral("/a.epub")), QByteArray("A"));
    EXPECT_EQ(readFile(out + QStringLiteral("/c.pdf")), QByteArray("C"));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().at(0).message.contains(QStringLiteral("Broken")));
    EXPECT_TRUE(thread.exportList().isEmpty());
}

// Books whose files share a name all arrive, each under a free name beside
// the file already there (never over it); the same file exported again is
// not copied twice; a book whose file is gone is told, in one report, and
// gets no folder of its own.
TEST_F(ExportThreadTest, SameNamedFilesAllArriveAndMissingFilesAreTold)
{
    const QString name = QStringLiteral("Quick Start Guide.epub");
    QList<AppBookRef> books;
    // Each word serves as both folder and content: the source first/Quick Start Guide.epub holds
    // "first". The files can thus share a name, and what arrives still tells which book it came
    // from.
    for (const char* bytes : {"first", "second", "third"})
        books.append(makeBook(BookSpec("Quick Start Guide", {}, {}, {}, -1,
                                       {source(QLatin1String(bytes) + u'/' + name, bytes)})));
    const QString gonePath = source(QStringLiteral("gone/Gone.epub"), "gone");
    const AppBookRef gone = makeBook(BookSpec("Gone", {}, {}, {}, -1, {gonePath}));
    // Removed after the book was made, so the book still lists a file that the export cannot find.
    ASSERT_TRUE(QFile::remove(gonePath));
    // The list becomes first, Gone, second, third. The run goes backwards, so first is still to be
    // copied after the missing file has been met.
    books.insert(1, gone);

    struct Row { const char* why; ExportKind location; };
    const Row rows[] = {{"plain book files", ExportKind::DiskFolder}, {"Calibre-style folders", ExportKind::CalibreFolder}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each kind of export gets a folder of its own, or the files of the first row would be
        // counted in the second.
        const QString out = rootPath() + QStringLiteral("/Out") + QString::number(exportKindCode(r.location));
        QDir().mkpath(out);
        writeFile(out + u'/' + name, "someone else's");
        // A Calibre-style export makes a new folder each time, by design.
        const int rounds = r.location == ExportKind::DiskFolder ? 2 : 1;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round == 0 ? "first export" : "the same books again");
            ScopedErrorRecorder recorder;
            // Without a fresh object the end of the last run would still count, and waitForEnd
            // would return before this one had done anything.
            reports = Reports();
            thread.setExportList(books);
            thread.setExportLocation(r.location);
            thread.setExportDestination(FolderItem(out));
            thread.start();
            ASSERT_TRUE(waitForEnd());

            ASSERT_EQ(recorder.reports().size(), 1);
            // Message and explanation are joined, so the checks hold whichever of the two names
            // the book or its file.
            const QString told = recorder.reports().at(0).message + u'\n' + recorder.reports().at(0).explanation;
            EXPECT_TRUE(told.contains(QStringLiteral("Gone"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("Gone.epub"))) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("Quick Start Guide"))) << told.toStdString();

            QStringList contents;
            // A Calibre-style export puts books into subfolders, so the search goes down into
            // them. It keeps only .epub files, and the contents are sorted because the iterator
            // promises no order.
            QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String(".epub")))
                    contents.append(QString::fromUtf8(readFile(path)));
            }
            contents.sort();
            // Three books and the file that was there before make four. The second round must give
            // the same four, which shows that the earlier copies were recognised.
            EXPECT_EQ(contents, QStringList({"first", "second", "someone else's", "third"}));
            EXPECT_EQ(readFile(out + u'/' + name), QByteArray("someone else's"));
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Gone")));
        }
        if (r.location == ExportKind::DiskFolder) {
            // The plain name is taken, so the three copies are numbered from (2) to (4). It is
            // listed last because a space sorts before a dot.
            EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
                      QStringList({"Quick Start Guide (2).epub", "Quick Start Guide (3).epub",
                                   "Quick Start Guide (4).epub", name}));
        }
    }
}

// Books whose files are byte for byte the same (two copies of one book in
// the library) each get their file, under a name of their own, and the run
// tells how many it wrote; exported again, each finds its own copy there and
// nothing is written twice.
TEST_F(ExportThreadTest, ByteIdenticalFilesEachArriveAndTheCountIsTold)
{
    const QString name = QStringLiteral("Twin.epub");
    QList<AppBookRef> books;
    // Equal names and equal bytes leave nothing but the book to tell these files apart. An export
    // that took a matching file for its own copy too readily would leave one Twin.epub for all
    // three.
    for (const char* folder : {"one", "two", "three"})
        books.append(makeBook(BookSpec("Twin", {}, {}, {}, -1, {source(QLatin1String(folder) + u'/' + name, "the same bytes")})));
    books.append(makeBook(BookSpec("Other", {}, {}, {}, -1, {source(QStringLiteral("other.pdf"), "other")})));
    const QString out = rootPath() + QStringLiteral("/Twins");
    QDir().mkpath(out);
    struct Row { const char* why; qint64 copied; qint64 present; };
    // Three twins and other.pdf make four files. The first run writes all four and the second
    // finds all four, so copied and present change places while the folder stays the same.
    const Row rows[] = {{"the first export", 4, 0}, {"the same books again", 0, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        reports = Reports();
        thread.setExportList(books);
        thread.setExportLocation(ExportKind::DiskFolder);
        thread.setExportDestination(FolderItem(out));
        thread.start();
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(recorder.reports().isEmpty());
        // Names are compared with regard to case, so the capital T puts the twins before
        // other.pdf.
        EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
                  QStringList({"Twin (2).epub", "Twin (3).epub", name, "other.pdf"}));
        // The count must have arrived before it is read, since the lines below dereference the
        // optional.
        ASSERT_TRUE(reports.placed);
        EXPECT_EQ(reports.placed->copied, r.copied);
        EXPECT_EQ(reports.placed->present, r.present);
        EXPECT_EQ(reports.placed->destination, QStringLiteral("Twins"));
    }
}

TEST_F(ExportThreadTest, CopiesOnlyBooksOutsideIntoTheLibrary)
{
    ScopedErrorRecorder recorder;
    const AppBookRef inside = store(BookSpec("Inside", {"Ann Writer"}, {}, {}, -1, {source("inside.epub", "in")}));
    ASSERT_TRUE(files.bookCopyToLibrary(inside, true));
    // Noted before the run, to show at the end that the book already inside was not moved or
    // copied anew.
    const QString insideLocation = relativeOf(inside->availableFormats().at(0));
    const AppBookRef outside = store(BookSpec("Outside", {"Ann Writer"}, {}, {}, -1, {source("outside.epub", "out")}));
    const AppBookRef failing = store(BookSpec("Failing", {"Ann Writer"}, {}, {}, -1, {source("failing.epub", "f")}));
    // The hook makes a copy fail by returning false. It looks at the destination's name, and the
    // comparison heeds case: "Failing" must come from the book's title, as the source is
    // failing.epub.
    AppBookFiles::testOnlySetCopyHook([](const FolderItem& destination, qint64, qint64) {
        return !destination.name().contains(QStringLiteral("Failing"));
    });
    thread.setExportList({inside, failing, outside});
    // Passing the library is enough to choose this kind of export, and no location is set.
    thread.setExportDestination(db);
    ASSERT_EQ(thread.exportDestinationLibrary(), db);

    thread.start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports.finished, 1);
    // Inside is last to be reached and gives no report at all. Failing is announced like any other
    // book before its copy fails.
    EXPECT_EQ(reports.titles, QStringList({"Outside", "Failing"}));
    EXPECT_EQ(reports.labels, QStringList({db->dbName(), db->dbName()}));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("“Failing” could not be copied into the library."));
    EXPECT_TRUE(recorder.reports().at(0).explanation.contains(QStringLiteral("failing.epub")));

    // The library's records: the outside book now points into the library.
    const AppBookRef stored = openLibraryIn(libraryPath())->bookByID(outside->resource()->id());
    // The book is looked up by id in a library opened anew, so what is checked is the saved record
    // and not the object the test still holds.
    ASSERT_TRUE(stored);
    const QString moved = relativeOf(stored->availableFormats().at(0));
    EXPECT_TRUE(moved.startsWith(QStringLiteral("Books/"))) << moved.toStdString();
    EXPECT_EQ(readFile(inLibrary(moved)), QByteArray("out"));
    EXPECT_TRUE(QFileInfo::exists(rootPath() + QStringLiteral("/sources/outside.epub"))); // copied, not moved
    EXPECT_EQ(relativeOf(inside->availableFormats().at(0)), insideLocation);
    // A failed copy leaves the book pointing at its old file, which has no location relative to
    // the library.
    EXPECT_TRUE(relativeOf(failing->availableFormats().at(0)).isEmpty());
}

// A copy into the library waits for its own files to reach the disk, never
// for the whole file system, which others may keep writing to.
TEST_F(ExportThreadTest, ACopyIntoTheLibraryWaitsForItsOwnFilesAlone)
{
    const AppBookRef outside = store(BookSpec("Outside", {"Ann Writer"}, {}, {}, -1, {source("outside.epub", "out")}));
    thread.setExportList({outside});
    thread.setExportDestination(db);
    {
        // The busy file system lasts only for this block. The wait inside is an EXPECT, so if it
        // fails the test still leaves the block and waits once more with the disturbance gone. If
        // the run has already ended, that second wait returns at once.
        ScopedBusyFileSystem busy;
        thread.start();
        EXPECT_TRUE(waitForEnd()) << "the copy waited for the file system";
        // The count must be zero: it would show a sync of the whole file system even if the copy
        // had got through in time.
        EXPECT_EQ(busy.syncs(), 0);
    }
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(reports.finished, 1);
    const AppBookRef stored = openLibraryIn(libraryPath())->bookByID(outside->resource()->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(readFile(inLibrary(relativeOf(stored->availableFormats().at(0)))), QByteArray("out"));
}
