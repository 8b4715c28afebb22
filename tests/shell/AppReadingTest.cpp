// Reading: what the application finds to read in what it is given (a file,
// a library book, a record, in that order; nothing in anything else), the
// reader opening on its own copy, and the library window's Read reaching
// the real reader window.
#include "shell/AppShellTestSupport.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookKinds.h"
#include "shell/AppReading.h"
#include "ui/reader/PageBookFixtures.h"
#include "ui/reader/ReaderTestSupport.h"

#include "core/ZNTBundledArchiveConsumer.h"
#include "core/ZNTDataReference.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBResourceFormat.h"
#include "ebook/viewer/ZNTEBookViewer.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ebook/pdf/view/ZNTPDFView.h"
#include "services/import/AppImportJob.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/ImageBasedBookViewer.h"
#include "ui/reader/PDFBookViewer.h"
#include "ui/reader/ReaderPanes.h"
#include "ebook/extraction/EpubWriter.h"
#include "ui/reader/TextBasedBookViewer.h"
#include "ui/shared/BookReading.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QUrl>
#include <functional>

namespace {

// The reader that opened, once its text has been counted.
BookReaderWind* waitForReader()
{
    // The pointer is looked up afresh at each poll and the wait's own result is dropped. After a
    // timeout the caller gets the last window seen, which may be null or a reader whose text is
    // still uncounted. A reader with another kind of pane can't end the wait, so this suits text
    // books only.
    BookReaderWind* reader = nullptr;
    spinUntil([&] {
        reader = ReaderTest::readerWindows().value(0);
        auto* pane = reader ? qobject_cast<TextBasedBookViewer*>(reader->pane()) : nullptr;
        return pane && pane->pageCount() > 0;
    });
    return reader;
}

// An EPUB titled "Stories" of two pages, a.xhtml and b.xhtml.
std::optional<QByteArray> storiesEpub()
{
    EpubWriter epub;
    // The EPUB container format wants the mimetype entry first in the archive, so it is added
    // ahead of the others. The container then points to content.opf, and that to the pages.
    epub.add(QStringLiteral("mimetype"), "application/epub+zip");
    epub.add(QStringLiteral("META-INF/container.xml"),
             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
             "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    // The title and the page order that the EPUB test expects come from here: dc:title gives
    // "Stories", and the spine names item a before item b.
    epub.add(QStringLiteral("content.opf"),
             "<package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"id\">"
             "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Stories</dc:title>"
             "<dc:identifier id=\"id\">urn:uuid:3</dc:identifier></metadata><manifest>"
             "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
             "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
             "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>");
    for (const char* name : {"a.xhtml", "b.xhtml"})
        epub.add(QLatin1String(name), "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>page</p></body></html>");
    return epub.finish();
}

// Works at two levels: a test may ask AppReading for a record directly, or let readStoredBook
// store a book, start the application and choose Read. The latter also fills mStoredID and
// mFormatsBefore, so a test can compare storedFormats() with mFormatsBefore once the reader has
// closed. Both are meaningless before readStoredBook has run.
class ReadingTest : public AppFixture {
protected:
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave a reader open. Readers are closed
        // ahead of the library windows, which the base class closes and then waits for.
        for (BookReaderWind* w : ReaderTest::readerWindows())
            w->close();
        AppFixture::TearDown();
    }
    QString book(const QString& name, const QByteArray& bytes) { return writeFile(files.filePath(name), bytes); }
    static DBResourceFormatRef formatAt(const QString& format, const QString& path)
    {
        // Only the format and the location are set, which is enough to add a second format to a
        // library book. The path goes in as UTF-8 bytes marked "pathType".
        auto record = std::make_shared<DBResourceFormat>();
        record->setFormat(format);
        record->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), QStringLiteral("pathType")));
        return record;
    }
    // A library book over a record of the file, not read from it; the file
    // goes afterwards when missing is asked for.
    static AppBookRef libraryBook(const QString& path, bool missing = false)
    {
        // The record is made while the file still exists and the file is removed only after that.
        // The book therefore keeps its format, such as "rtf", and a location that leads nowhere,
        // which is the state of a library whose file has been lost.
        auto book = std::make_shared<AppBook>(AppBookKinds::ebookForFile(FolderItem(path), false));
        EXPECT_TRUE(book->book());
        if (missing)
            QFile::remove(path);
        return book;
    }
    // Stores the book file in a new library, starts the application and
    // chooses Read in its window: the reader once shown(reader) holds.
    // A title given is the stored book's, whatever its file holds.
    BookReaderWind* readStoredBook(const QString& file, const std::function<bool(BookReaderWind*)>& shown,
                                   const QString& title = QString())
    {
        AppBookReaders::installStandardReaders();
        {
            // The scope ends this database object before storedFormats makes its own and before
            // the application opens the same library. Checks here are EXPECT with a null return,
            // because the ASSERT macros can't be used in a function that returns a value; callers
            // assert on the pointer instead.
            AppDatabase db;
            EXPECT_TRUE(db.connect(AppDatabase::libraryConnector(FolderItem(library()))));
            QList<AppBookRef> books{AppBookKinds::bookForFile(FolderItem(file), true)};
            // The title is replaced before updateBooks, so the library holds the given title while
            // the file keeps its own content and name.
            if (!title.isEmpty())
                books.first()->book()->setTitle(title);
            const QList<AppBookRef> stored = db.updateBooks(books);
            EXPECT_EQ(stored.size(), 1);
            if (stored.size() != 1)
                return nullptr;
            // storedFormats looks the book up by this id, so it must be set before the first call
            // below.
            mStoredID = stored.first()->storedID();
        }
        // Taken before the application starts, so that a length written by the application or the
        // reader shows up as a difference when the test compares again.
        mFormatsBefore = storedFormats();
        start();
        if (!waitForLibraryWindows(1))
            return nullptr;
        LibraryViewerWind* window = libraryWindows().first();
        // The window fills its list some time after the library has loaded, hence the wait for
        // exactly one book. firstItem then moves to that book, so that the Read command has
        // something to act on.
        if (!spinUntil([&] { return window->currentBooksContainer() && window->currentBooksContainer()->count() == 1; })
            || !window->currentBooksContainer()->firstItem())
            return nullptr;
        // The menu commands work on the front window. Naming it by hand keeps the test independent
        // of which window the platform has activated; it is cleared again below, before the
        // function returns.
        MenuCommands::testOnlySetFrontWindow(window);
        const MenuItemRef read = MainMenuBar::shared().find(QStringLiteral("FileReadBook"));
        // The enabled state is worked out when a menu is about to show, so this has to come after
        // the book is chosen and before read->enabled is looked at.
        MenuCommands::enableBeforeShowing(*MainMenuBar::shared().find(QStringLiteral("FileMenu")));
        EXPECT_TRUE(read->enabled);
        EXPECT_TRUE(MenuCommands::choose(*read));
        BookReaderWind* reader = nullptr;
        spinUntil([&] {
            reader = ReaderTest::readerWindows().value(0);
            return reader && shown(reader);
        }, 60'000);
        MenuCommands::testOnlySetFrontWindow(nullptr);
        // The condition is asked once more after the wait, so a reader that opened but never got
        // as far as shown() counts as none. waitForReader, by contrast, hands back whatever it saw
        // last.
        return reader && shown(reader) ? reader : nullptr;
    }
    QStringList storedFormats()
    {
        // A connection of its own reads what the library file holds, not what an open window has
        // in memory. Each format becomes one line of format, length and unit: an rtf of 7 pages
        // gives "rtf 7 pp".
        AppDatabase db;
        EXPECT_TRUE(db.connect(AppDatabase::libraryConnector(FolderItem(library()))));
        QStringList rows;
        for (const DBResourceFormatRef& f : db.bookByID(mStoredID)->availableFormats())
            rows << QStringLiteral("%1 %2 %3").arg(f->format()).arg(f->length()).arg(f->lengthUnit());
        return rows;
    }
    QTemporaryDir files;
    qint64 mStoredID = 0;
    QStringList mFormatsBefore;
};

} // namespace

TEST_F(ReadingTest, WhatIsReadIsAFileALibraryBookOrARecordInThatOrder)
{
    // The application is never started in this test: recordToRead is called directly, and the
    // readers are installed by hand.
    AppBookReaders::installStandardReaders();
    const QString tales = book(QStringLiteral("Tales.rtf"), ReaderTest::styledBook(10));
    const QString notes = book(QStringLiteral("Notes.txt"), ReaderTest::plainBook(10));
    const QUrl talesUrl = QUrl::fromLocalFile(tales);

    const ZNTEBookLib::ZNTEBookRef handed = ReaderTest::recordOf(tales);
    const AppBookRef keeping = std::make_shared<AppBook>(ReaderTest::recordOf(notes));
    const AppBookRef mainOnly = libraryBook(tales);
    // This book has a main format, rtf, whose file is gone, and a second one, txt, whose file
    // exists. It shows that recordToRead looks at the main file only and doesn't fall back on
    // another format.
    const AppBookRef mainMissing = libraryBook(book(QStringLiteral("Gone.rtf"), ReaderTest::styledBook(1)), true);
    ASSERT_EQ(mainMissing->resourceFormat()->format(), QStringLiteral("rtf"));
    mainMissing->addFormat(formatAt(QStringLiteral("txt"), notes));
    const AppBookRef noFile = libraryBook(book(QStringLiteral("Lost.rtf"), ReaderTest::styledBook(1)), true);
    // The file is 208 bytes, a leading signature and 200 zeros. It has no text to show, but it is
    // enough for the file to be taken for a book of its format.
    const QString lit = book(QStringLiteral("Story.lit"), QByteArray("ITOLITLS") + QByteArray(200, '\0'));
    const AppBookRef litOnly = libraryBook(lit);

    using Check = std::function<void(const ZNTEBookLib::ZNTEBookRef&)>;
    const Check nothing = [](const ZNTEBookLib::ZNTEBookRef& r) { EXPECT_EQ(r, nullptr); };
    // Each row pairs an item with the check its result must pass. The text in why is put into the
    // trace, so a failure inside a shared check such as nothing still tells which row it came
    // from.
    struct Row {
        const char* why;
        QVariant item;
        Check check;
    };
    const Row rows[] = {
        {"a book file: its record, read whole", QVariant::fromValue(FolderItem(tales)),
         [&](const ZNTEBookLib::ZNTEBookRef& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->classname(), QStringLiteral("ZNTEBookRTF"));
             EXPECT_EQ(QUrl(r->location()), talesUrl);
             EXPECT_TRUE(r->archiveConsumer());
         }},
        {"a file of no book format", QVariant::fromValue(FolderItem(book(QStringLiteral("x.xyz"), "?"))), nothing},
        {"no file", QVariant::fromValue(FolderItem()), nothing},
        {"a record: itself", objectVariant(handed),
         [&](const ZNTEBookLib::ZNTEBookRef& r) { EXPECT_EQ(r, handed); }},
        {"a library book whose record reads its package: that record, not read again", objectVariant(keeping),
         [&](const ZNTEBookLib::ZNTEBookRef& r) { EXPECT_EQ(r, keeping->book()); }},
        {"a library book without a package reader: its main file, read", objectVariant(mainOnly),
         [&](const ZNTEBookLib::ZNTEBookRef& r) {
             // The result is a new record for the same file, with a package reader attached. The
             // book's own record is left as it was, without one.
             ASSERT_TRUE(r);
             EXPECT_NE(r, mainOnly->book());
             EXPECT_TRUE(r->archiveConsumer());
             EXPECT_EQ(QUrl(r->location()), talesUrl);
         }},
        {"a library book of a format the reader does not show: its file's record, read", objectVariant(litOnly),
         [&](const ZNTEBookLib::ZNTEBookRef& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->classname(), QStringLiteral("ZNTEBookLIT"));
             EXPECT_EQ(QUrl(r->location()), QUrl::fromLocalFile(lit));
         }},
        {"a library book whose main file is missing while another can be read", objectVariant(mainMissing), nothing},
        {"a library book without a file", objectVariant(noFile), nothing},
        {"a text", QStringLiteral("Tales.rtf"), nothing},
        {"a number", 42, nothing},
        {"nothing", QVariant(), nothing},
    };
    // Whether a book can be rendered and whether there is a record to read are separate answers.
    // mainMissing can be rendered but yields no record, while litOnly yields a record but can't be
    // rendered. Code that uses one in place of the other would break these rows.
    EXPECT_TRUE(mainMissing->canBeRendered()) << "the reader shows its other format";
    EXPECT_FALSE(noFile->canBeRendered());
    EXPECT_FALSE(litOnly->canBeRendered());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.check(AppReading::recordToRead(r.item));
    }
}

TEST_F(ReadingTest, ReadOpensTheReaderOnACopyAndTheNoticeDoesToo)
{
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    AppBookReaders::installStandardReaders();
    // Code that reaches reading through BookReading::instance() must get this application's own
    // object, not another one.
    ASSERT_EQ(BookReading::instance(), static_cast<BookReading*>(&app.reading()));

    // A library book whose record reads its package, with a page count of
    // its own; its file is under a kilobyte, so the library stores that count.
    const QString tales = book(QStringLiteral("Tales.rtf"), ReaderTest::styledBook(2));
    ASSERT_LT(QFileInfo(tales).size(), 1024);
    const AppBookRef keeping = std::make_shared<AppBook>(ReaderTest::recordOf(tales));
    // The number 7 is a marker: a text this short isn't expected to come to 7 pages when the
    // reader counts it. Finding 7 in the reader's record would mean that the count had been
    // carried over, and losing it in the book's record would mean that the two were shared.
    keeping->book()->setNumberOfPages(7);
    app.reading().bookRead(objectVariant(keeping), libraryWindows().first());
    BookReaderWind* reader = waitForReader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(reader->windowTitle(), keeping->book()->title());
    // The reader works on a separate record but shares the package reader with the original. Its
    // page count can then change without touching the library book, and the package needn't be
    // opened a second time.
    const ZNTEBookLib::ZNTEBookRef shown = reader->bookViewer()->book();
    EXPECT_NE(shown, keeping->book());
    EXPECT_EQ(shown->archiveConsumer(), keeping->book()->archiveConsumer());
    EXPECT_NE(shown->numberOfPages(), 7);
    EXPECT_EQ(keeping->book()->numberOfPages(), 7) << "the library book keeps its own count";
    reader->close();
    // Stored now, it stores its own count, not the reader's.
    QList<AppBookRef> books{keeping};
    const QList<AppBookRef> stored = libraryWindows().first()->currentLibrary()->updateBooks(books);
    ASSERT_EQ(stored.size(), 1);
    {
        // Read back through a new connection, so the check is on what was stored and not on the
        // book object still held by the test.
        AppDatabase db;
        ASSERT_TRUE(db.connect(AppDatabase::libraryConnector(FolderItem(library()))));
        const DBResourceFormatRef format = db.bookByID(stored.first()->storedID())->resourceFormat();
        EXPECT_EQ(format->length(), 7);
        EXPECT_EQ(format->lengthUnit(), QStringLiteral("pp"));
    }

    // The notice a report posts with a book file; with a text, nothing.
    app.notificationCenter()->notify(QStringLiteral("readBook"), QVariant(), QVariant::fromValue(FolderItem(tales)));
    ASSERT_TRUE(waitForReader());
    ReaderTest::readerWindows().first()->close();
    app.notificationCenter()->notify(QStringLiteral("readBook"), QVariant(), QStringLiteral("Tales.rtf"));
    // Queued notices are delivered before the check. Without this, finding no reader could just
    // mean that the notice hadn't arrived yet.
    deliverQueued();
    EXPECT_TRUE(ReaderTest::readerWindows().isEmpty());
    // A notice with a text in place of a file is passed over in silence: no reader and no alert.
    EXPECT_TRUE(answerer->alerts.isEmpty());
}

// A library of one stored book, read from the window's Read command: the
// real reader opens, and the stored book is the same afterwards.
TEST_F(ReadingTest, TheLibraryWindowsReadOpensTheReader)
{
    const QString file = writeFile(library() + QStringLiteral("/Books/Tales.rtf"), ReaderTest::styledBook(200));
    // Waiting for the page count matters for the last check of the test: only after the reader has
    // counted is there a new length that could wrongly end up in the library.
    BookReaderWind* reader = readStoredBook(file, [](BookReaderWind* window) {
        auto* pane = qobject_cast<TextBasedBookViewer*>(window->pane());
        return pane && pane->pageCount() > 0;
    });
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("Tales"));
    saveScreenshot(reader, QStringLiteral("rd1-reader-from-library"));
    reader->close();
    EXPECT_EQ(storedFormats(), mFormatsBefore);
}

// The reader is titled as the library names the book, not by its file: a
// text without a title of its own would give its file's name.
TEST_F(ReadingTest, TheReaderIsTitledByTheBooksTitleNotItsFilesName)
{
    const QString file = writeFile(library() + QStringLiteral("/Books/eng_16.rtf"), ReaderTest::styledBook(20));
    BookReaderWind* reader = readStoredBook(file, [](BookReaderWind* window) {
        auto* pane = qobject_cast<TextBasedBookViewer*>(window->pane());
        return pane && pane->pageCount() > 0;
    }, QStringLiteral("The Sea Around Us"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("The Sea Around Us"));
    saveScreenshot(reader, QStringLiteral("m8-reader-titled-by-book"));
    reader->close();
    EXPECT_EQ(storedFormats(), mFormatsBefore) << "the title is the reader's alone";
}

// An EPUB book read from the library window shows its first chapter in the
// HTML pane (it used to get the note that the reader cannot show it).
TEST_F(ReadingTest, TheLibraryWindowsReadShowsAnEpubBook)
{
    const std::optional<QByteArray> bytes = storiesEpub();
    ASSERT_TRUE(bytes);
    const QString file = writeFile(library() + QStringLiteral("/Books/Stories.epub"), *bytes);
    // The HTML pane is waited for by the page it has rendered, so the test goes on only when the
    // first chapter is really there and not merely when the window has opened.
    BookReaderWind* reader = readStoredBook(file, [](BookReaderWind* window) {
        auto* pane = qobject_cast<HTMLBasedBookViewer*>(window->pane());
        return pane && pane->renderedPageNumber() == 1;
    });
    ASSERT_TRUE(reader);
    EXPECT_TRUE(answerer->alerts.isEmpty());
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("Stories"));
    auto* pane = qobject_cast<HTMLBasedBookViewer*>(reader->pane());
    EXPECT_EQ(pane->listOfPages(), (QStringList{"a.xhtml", "b.xhtml"}));
    // The path is copied while the pane still exists. Closing the reader takes the book's unpacked
    // folder away, perhaps a little later, hence the wait for it to vanish.
    const QString folder = pane->bookFolder().path();
    reader->close();
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(folder); }));
    EXPECT_EQ(storedFormats(), mFormatsBefore);
}

// Comics, DjVu and PDF books stored in a library, read from the window's
// Read: each opens in its pane, on page 1, drawn.
TEST_F(ReadingTest, ThePagePicturesAndPdfPanesOpenFromTheLibraryWindow)
{
    AppBookReaders::installStandardReaders();
    const QString books = library() + QStringLiteral("/Books");
    QDir().mkpath(books);
    QStringList files{PageBooks::writeComic(books), PageBooks::writeNumberedPdf(books, QStringLiteral("Twelve"), 12)};
    // writeDjvu may give an empty path when no such file could be made. The book is then left out
    // both here and in the expected list below, and the test runs with two books instead of three.
    const QString djvu = PageBooks::writeDjvu(books);
    if (!djvu.isEmpty())
        files.append(djvu);
    {
        AppDatabase db;
        ASSERT_TRUE(db.connect(AppDatabase::libraryConnector(FolderItem(library()))));
        QList<AppBookRef> stored;
        for (const QString& file : files) {
            ASSERT_FALSE(file.isEmpty());
            stored.append(AppBookKinds::bookForFile(FolderItem(file), true));
        }
        const QList<AppBookRef> kept = db.updateBooks(stored);
        ASSERT_EQ(kept.size(), files.size());
        for (const AppBookRef& book : kept) {
            // Each book is fetched again by its id and must yield a record before the window comes
            // into play. A fault in storing is thus told apart from one in the window or the
            // reader.
            const AppBookRef again = db.bookByID(book->storedID());
            EXPECT_TRUE(AppReading::recordToRead(objectVariant(again))) << again->resourceFormat()->format().toStdString() << " "
                << again->resourceFormat()->location()->valueForKey(QStringLiteral("data")).toString().toStdString();
        }
    }
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    LibraryViewerWind* window = libraryWindows().first();
    ASSERT_TRUE(spinUntil([&] { return window->currentBooksContainer() && window->currentBooksContainer()->count() == files.size(); }));
    MenuCommands::testOnlySetFrontWindow(window);
    const MenuItemRef read = MainMenuBar::shared().find(QStringLiteral("FileReadBook"));
    QStringList opened;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The first round goes to the first book and each later one a step on, so the Read command
        // meets a different book every time. The menu is prepared again in each round for the same
        // reason.
        ASSERT_TRUE(i == 0 ? window->currentBooksContainer()->firstItem() : window->currentBooksContainer()->nextItem());
        MenuCommands::enableBeforeShowing(*MainMenuBar::shared().find(QStringLiteral("FileMenu")));
        ASSERT_TRUE(read->enabled);
        EXPECT_TRUE(MenuCommands::choose(*read));
        BookReaderWind* reader = nullptr;
        // The two kinds of pane tell that page 1 is ready in different ways, so each is asked in
        // its own. A pane of neither kind keeps the wait going until it times out, and the message
        // then names the pane and the alerts.
        ASSERT_TRUE(spinUntil([&] {
            reader = ReaderTest::readerWindows().value(0);
            if (auto* pictures = reader ? qobject_cast<ImageBasedBookViewer*>(reader->pane()) : nullptr)
                return pictures->isPageReady();
            if (auto* pdf = reader ? qobject_cast<PDFBookViewer*>(reader->pane()) : nullptr)
                return pdf->PDFDisplay()->isPageDrawn(1);
            return false;
        }, 30000)) << "after " << opened.join(u',').toStdString() << "; a reader: " << (reader != nullptr) << " "
                   << (reader ? reader->pane()->metaObject()->className() : "") << " alerts: "
                   << answerer->alertMessages().join(u'|').toStdString();
        EXPECT_EQ(reader->bookViewer()->currentPage(), 1u);
        opened.append(reader->windowTitle() + u':' + QString::fromLatin1(reader->pane()->metaObject()->className()));
        reader->close();
        // The old reader must be gone before the next round, since the wait above takes the first
        // reader window it finds.
        ASSERT_TRUE(spinUntil([] { return ReaderTest::readerWindows().isEmpty(); }));
    }
    MenuCommands::testOnlySetFrontWindow(nullptr);
    // The order of books in the window isn't part of what is tested, so both lists are sorted
    // before they are compared.
    opened.sort();
    QStringList expected{QStringLiteral("Moth:ImageBasedBookViewer"), QStringLiteral("Twelve:PDFBookViewer")};
    if (!djvu.isEmpty())
        expected.append(QStringLiteral("Dunes:ImageBasedBookViewer"));
    expected.sort();
    EXPECT_EQ(opened, expected);
}

// Every kind of book a library holds, stored and then read from the window,
// by its Read command and by a double click on it: the reader opens on it,
// or the note says that the reader cannot show it; never nothing. What
// opens is what opens for the same file handed to the application.
TEST_F(ReadingTest, EveryStoredBookReadFromTheLibraryWindowOpensOrGetsTheNote)
{
    AppBookReaders::installStandardReaders();
    const QString books = files.path();
    const std::optional<QByteArray> epub = storiesEpub();
    ASSERT_TRUE(epub);
    // The docx, doc and lit files are only a leading signature padded with zeros. They stand for
    // the formats that should get the note, while the other files have real content.
    QStringList made{
        writeFile(books + QStringLiteral("/Notes.txt"), ReaderTest::plainBook(20)),
        writeFile(books + QStringLiteral("/Tales.rtf"), ReaderTest::styledBook(20)),
        writeFile(books + QStringLiteral("/Stories.epub"), *epub),
        writeFile(books + QStringLiteral("/Report.docx"), QByteArray("PK\x03\x04") + QByteArray(300, '\0')),
        writeFile(books + QStringLiteral("/Memo.doc"), QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(300, '\0')),
        writeFile(books + QStringLiteral("/Story.lit"), QByteArray("ITOLITLS") + QByteArray(200, '\0')),
        writeFile(books + QStringLiteral("/Page.html"), "<html><head><title>Page</title></head><body>Once.</body></html>"),
        PageBooks::writeComic(books),
        PageBooks::writeNumberedPdf(books, QStringLiteral("Twelve"), 3),
    };
    if (const QString djvu = PageBooks::writeDjvu(books); !djvu.isEmpty())
        made.append(djvu);
    // What the application does with each file handed to it: a pane's class, or "note".
    QHash<QString, QString> expected;
    // The expected outcome is found without any window: the record is read, and ReaderPanes is
    // asked for a pane, where null stands for the note. Entries are keyed by format, so a second
    // file of the same format would replace the first one's entry.
    for (const QString& file : made) {
        ASSERT_FALSE(file.isEmpty());
        const ZNTEBookLib::ZNTEBookRef record = AppReading::recordToRead(QVariant::fromValue(FolderItem(file)));
        ASSERT_TRUE(record) << file.toStdString();
        ReaderPane* pane = ReaderPanes::bookViewer(ReaderBook::of(record).record);
        expected.insert(AppBookKinds::bookForFile(FolderItem(file), true)->resourceFormat()->format(), pane ? QString::fromLatin1(pane->metaObject()->className())
                                                       : QStringLiteral("note"));
        // This pane was made just to learn its class and is never put in a window, so it is
        // deleted here. Deleting null is harmless.
        delete pane;
    }
    // Fixed points for the table just built. If the readers were not installed, every entry could
    // be "note" and the comparisons at the end would still agree with each other.
    EXPECT_EQ(expected.value(QStringLiteral("txt")), QStringLiteral("TextBasedBookViewer"));
    for (const char* none : {"docx", "doc", "lit"})
        EXPECT_EQ(expected.value(QLatin1String(none)), QStringLiteral("note")) << none;
    // Imported into the open library as the import pane imports: copied
    // into the library, the window told of the stored books.
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    LibraryViewerWind* window = libraryWindows().first();
    ASSERT_TRUE(spinUntil([&] { return window->currentLibrary() != nullptr; }));
    {
        AppImportJob::Request request;
        request.library = window->currentLibrary();
        request.notices = app.notificationCenter();
        for (const QString& file : made)
            request.books.append(AppBookKinds::bookForFile(FolderItem(file), true));
        // Without the check for duplicates nothing is held back, so the number of stored books
        // must equal the number of files.
        request.checkDuplicates = false;
        AppImportJob job;
        std::optional<AppImportJob::Outcome> imported;
        // The handler is set before the job starts so that its end can't be missed. Being idle
        // alone doesn't prove that the job delivered an outcome, which is why imported is checked
        // separately after the wait.
        job.endedHandler = [&](const AppImportJob::Outcome& ended) { imported = ended; };
        ASSERT_TRUE(job.start(std::move(request)));
        ASSERT_TRUE(spinUntil([&] { return job.isIdle(); }, 60'000));
        ASSERT_TRUE(imported);
        ASSERT_EQ(imported->stored.size(), made.size());
    }
    ZNTViewableItemCollector* container = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        container = window->currentBooksContainer();
        // The Last Import rows' books, read from the library.
        return container && container->count() == made.size() && container->items().size() == made.size();
    }));
    // The collector is an interface and not a widget by type, so the cast goes across to the
    // widget that implements it. Its size and its mouse input are needed for the double click.
    auto* shown = dynamic_cast<QWidget*>(container);
    ASSERT_TRUE(shown);
    MenuCommands::testOnlySetFrontWindow(window);
    const MenuItemRef read = MainMenuBar::shared().find(QStringLiteral("FileReadBook"));

    // What reading the active book came to: "<format>:<pane class>" or "<format>:note".
    const auto outcome = [&](const std::function<void()>& ask) -> QString {
        // An alert left from the book before would end the wait at once and be taken for this
        // book's note.
        answerer->alerts.clear();
        ask();
        BookReaderWind* reader = nullptr;
        spinUntil([&] {
            reader = ReaderTest::readerWindows().value(0);
            return (reader && reader->pane()) || !answerer->alerts.isEmpty();
        }, 20'000);
        const auto book = std::dynamic_pointer_cast<AppBook>(container->activeItem());
        const QString format = book ? AppBook::bookExtendedInfo(book)->resourceFormat()->format() : QString();
        // A txt book that opens gives "txt:TextBasedBookViewer" and a lit book with the note gives
        // "lit:note". A different alert, or none at all, gives "nothing" and the messages, which
        // matches no expected entry.
        QString result = format + u':';
        if (reader && reader->pane())
            result += QString::fromLatin1(reader->pane()->metaObject()->className());
        else if (answerer->alertMessages() == QStringList{QStringLiteral("This book cannot be shown in the reader.")})
            result += QStringLiteral("note");
        else
            result += QStringLiteral("nothing ") + answerer->alertMessages().join(u'|');
        for (BookReaderWind* w : ReaderTest::readerWindows())
            w->close();
        // The next call takes the first reader window it finds, so this one has to be gone before
        // the result is returned.
        spinUntil([] { return ReaderTest::readerWindows().isEmpty(); });
        return result;
    };
    // A double click on the active book's cell, as a person's two presses.
    const auto doubleClick = [&] {
        // The cell's place is found by probing the widget every 6 pixels from (4, 4) on, until a
        // point belongs to the active book. A negative x means not found yet, and it ends both
        // loops as soon as it changes.
        const ZNTViewableItemRef item = container->activeItem();
        QPoint at(-1, -1);
        for (int y = 4; y < shown->height() && at.x() < 0; y += 6)
            for (int x = 4; x < shown->width() && at.x() < 0; x += 6)
                if (container->itemAtXY(QPoint(x, y)) == item)
                    at = QPoint(x, y);
        ASSERT_GE(at.x(), 0) << "the book's cell is on screen";
        QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, at);
    };
    QStringList byMenu;
    QStringList byDoubleClick;
    QStringList wanted;
    // Each book is read both ways before the loop moves on, so the three lists grow in step and
    // can be compared entry by entry, in whatever order the window holds the books.
    for (qsizetype i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(i == 0 ? container->firstItem() : container->nextItem());
        const auto book = std::dynamic_pointer_cast<AppBook>(container->activeItem());
        ASSERT_TRUE(book);
        const QString format = AppBook::bookExtendedInfo(book)->resourceFormat()->format();
        wanted << format + u':' + expected.value(format);
        byMenu << outcome([&] {
            MenuCommands::enableBeforeShowing(*MainMenuBar::shared().find(QStringLiteral("FileMenu")));
            // A failure here leaves only this lambda. outcome then waits in vain and records
            // "nothing", so the book also shows up in the comparison at the end.
            ASSERT_TRUE(read->enabled);
            EXPECT_TRUE(MenuCommands::choose(*read));
        });
        byDoubleClick << outcome(doubleClick);
    }
    // The front window set for the test is cleared before TearDown closes that window, so that no
    // later test is left with a pointer to it.
    MenuCommands::testOnlySetFrontWindow(nullptr);
    EXPECT_EQ(byMenu, wanted);
    EXPECT_EQ(byDoubleClick, wanted);
}
