// Discovery through staging, as a session runs it: the walk in each
// location style gives its rows in walk order; files that give no book are
// listed with their reasons while the walk goes on; nothing of the open
// library is taken; the file search keeps out of what it must not search.
#include "staging/AppBooksBrowserThread.h"
#include "model/book/AppBookKinds.h"
#include "staging/AppBooksDiscoverSpotlightThread.h"
#include "staging/AppImportReasons.h"
#include "staging/AppImportStaging.h"

#include "core/Variant.h"
#include "ebook/extraction/ArchiveFixtures.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookReaders.h"
#include "model/book/BookFileFixtures.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

// Only the std::shared_ptr forms of qpdf are used (as by the PDF engine).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>
#include <unistd.h>

using importfixtures::Epub;
using importfixtures::writeBytes;
using importfixtures::writeEpub;

namespace {

// What a session shows after a run: its rows (titles, in order) and its
// problems ("path below base: reason").
struct Outcome {
    QStringList rows;
    QStringList problems;
    QList<DBResourceForImportRef> items;             // the rows' items
};

// Runs a finder to its end, staging what it finds in one batch and keeping
// its rejections, as the pane does.
Outcome runAndStage(importfixtures::FinderThread& thread, AppImportStaging& staging, const QString& base)
{
    QList<DBResourceForImportRef> found;
    importfixtures::runToEnd(thread, [&](const AppBooksFinder::Report& report) {
        if (const auto* item = std::get_if<AppBooksFinder::ItemFound>(&report))
            found.append(item->item);
        else if (const auto* rejected = std::get_if<AppBooksFinder::ItemRejected>(&report))
            staging.addProblem(rejected->problem);
    });
    Outcome outcome;
    outcome.items = staging.stageItems(found);
    for (const DBResourceForImportRef& item : outcome.items)
        outcome.rows.append(item->title());
    for (const AppImportProblem& problem : staging.takeProblems())
        outcome.problems.append(QDir(base).relativeFilePath(problem.path) + QStringLiteral(": ") + problem.reason);
    return outcome;
}

QString mkdir(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// A one-page PDF with text; with a password, it opens only with that password.
QString writePdf(const QString& path, const char* password = nullptr)
{
    const QString plain = password ? path + QStringLiteral(".plain") : path;
    {
        QPdfWriter writer(plain);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
        QPainter painter(&writer);
        painter.drawText(QPointF(20, 40), QStringLiteral("Words on the page"));
    }
    if (!password)
        return path;
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    const QByteArray target = QFile::encodeName(path);  // the writer keeps the name, not a copy
    QPDFWriter locked(pdf, target.constData());
    locked.setR6EncryptionParameters(password, "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    locked.write();
    QFile::remove(plain);
    return path;
}

// The small MOBI book of the extraction tests with some bytes changed.
QByteArray mobiBook(const QString& title, const QList<std::pair<int, QByteArray>>& changes = {})
{
    QByteArray bytes = ArchiveFixtures::mobi(title, "<html><body><p>Words.</p></body></html>", ArchiveFixtures::jpeg());
    for (const auto& [offset, replacement] : changes)
        bytes.replace(offset, replacement.size(), replacement);
    return bytes;
}

// Ways a book file is damaged: cut short, some bytes turned over, a length
// or offset in its headers made to lie.
QByteArray cutInHalf(const QByteArray& bytes)
{
    return bytes.left(bytes.size() / 2);
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    for (qsizetype i = at; i < qMin(at + 16, bytes.size()); ++i)
        bytes[i] = char(bytes[i] ^ 0xff);
    return bytes;
}

template<typename Number>
QByteArray lyingAt(QByteArray bytes, qsizetype at, Number value, bool bigEndian)
{
    if (bigEndian)
        qToBigEndian(value, bytes.data() + at);
    else
        qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

// A CHM book's directory: the header's section table gives its offset (at
// 0x48); its own header's length (at 8) leads to the first listing chunk,
// whose entries follow the chunk's 20-byte header.
qsizetype chmListingEntries(const QByteArray& chm)
{
    const qsizetype directory = qsizetype(qFromLittleEndian<quint64>(chm.constData() + 0x48));
    return directory + qFromLittleEndian<quint32>(chm.constData() + directory + 8) + 20;
}

} // namespace

class Discovery : public importfixtures::FolderTest {
protected:
    Outcome walk(const QString& start, ImportSource style, const QString& library = QString())
    {
        AppImportStaging staging(AppImportDatabase::create(), library.isEmpty() ? QString() : path(library));
        return walkInto(staging, start, style, library);
    }
    Outcome walkInto(AppImportStaging& staging, const QString& start, ImportSource style, const QString& library = QString())
    {
        AppBooksBrowserThread thread;
        thread.setRecursive(true);
        thread.setRootForSearch(FolderItem(path(start)));
        thread.setLocationStyle(style);
        if (!library.isEmpty())
            thread.setExcludedFolders({path(library)});
        return runAndStage(thread, staging, root.path());
    }
    // A book made from an EPUB and written out by the book model in an
    // export layout (4: a book package, 5: a metadata folder).
    void exportBook(const QString& title, const QString& destination, ExportKind kind)
    {
        const QString file = writeEpub(path(QStringLiteral("sources/%1.epub").arg(title)));
        const AppBookRef book = AppBookKinds::bookForFile(FolderItem(file), true);
        ASSERT_TRUE(book && book->isValid());
        ASSERT_FALSE(book->exportBook(FolderItem(mkdir(path(destination))), kind).isNull()) << title.toStdString();
    }
};

// In every style a, b and s/c give the rows c, b, a: a folder's items from
// the last, a sub-folder's before the rest of its parent. A library folder
// ("Folvane.fvl") in the tree is never entered.
TEST_F(Discovery, EachLocationStyleGivesItsRowsInWalkOrder)
{
    writeEpub(path(QStringLiteral("files/a.epub")));
    writeEpub(path(QStringLiteral("files/b.epub")));
    writeEpub(path(QStringLiteral("files/s/c.epub")));
    writeEpub(path(QStringLiteral("files/lib/x.epub")));
    writeBytes(path(QStringLiteral("files/lib/Folvane.fvl")), "library");

    for (const char* title : {"a", "b"}) {
        exportBook(QString::fromLatin1(title), QStringLiteral("packages"), ExportKind::AppFolder);
        exportBook(QString::fromLatin1(title), QStringLiteral("opf"), ExportKind::CalibreFolder);
    }
    exportBook(QStringLiteral("c"), QStringLiteral("packages/s"), ExportKind::AppFolder);
    exportBook(QStringLiteral("c"), QStringLiteral("opf/s"), ExportKind::CalibreFolder);
    exportBook(QStringLiteral("x"), QStringLiteral("packages/lib"), ExportKind::AppFolder);
    exportBook(QStringLiteral("x"), QStringLiteral("opf/lib"), ExportKind::CalibreFolder);
    writeBytes(path(QStringLiteral("packages/lib/Folvane.fvl")), "library");
    writeBytes(path(QStringLiteral("opf/lib/Folvane.fvl")), "library");

    writeEpub(path(QStringLiteral("single/one.epub")));
    writeEpub(path(QStringLiteral("single/two.epub")));
    writeBytes(path(QStringLiteral("notes.rtfd/TXT.rtf")), "{\\rtf1\\ansi Words.}");

    struct Row {
        const char* why;
        const char* start;
        ImportSource style;
        QStringList rows;
    };
    const Row rows[] = {
        {"files", "files", ImportSource::Folder, {"c", "b", "a"}},
        {"book packages", "packages", ImportSource::BookPackages, {"c", "b", "a"}},
        {"metadata folders", "opf", ImportSource::OPFFolder, {"c", "b", "a"}},
        {"metadata folders, given as 1", "opf", ImportSource::CalibreFolder, {"c", "b", "a"}},
        {"a file as the start: that file alone", "single/two.epub", ImportSource::OPFFolder, {"two"}},
        {"an rtfd package as the start: one book", "notes.rtfd", ImportSource::Folder, {"notes"}},
        {"a library as the start: nothing", "files/lib", ImportSource::Folder, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Outcome outcome = walk(QString::fromLatin1(r.start), r.style);
        EXPECT_EQ(outcome.rows, r.rows);
        EXPECT_EQ(outcome.problems, QStringList());
    }
}

// Bad files are listed with their reasons and the walk goes on: every good
// book is staged, a book under a publisher's protection included.
TEST_F(Discovery, FilesThatGiveNoBookAreListedWithTheirReasons)
{
    writeEpub(path(QStringLiteral("tree/good.epub")));
    writeEpub(path(QStringLiteral("tree/protected.epub")), Epub::PublisherProtected);
    writeBytes(path(QStringLiteral("tree/empty.epub")), QByteArray());
    writeEpub(path(QStringLiteral("tree/truncated.epub")), Epub::Truncated);
    writeEpub(path(QStringLiteral("tree/escaping.epub")), Epub::EscapingContainer);
    writeEpub(path(QStringLiteral("tree/locked.epub")), Epub::PasswordLocked);
    writeBytes(path(QStringLiteral("tree/broken.pdf")), "%PDF-1.4 then nothing");
    writePdf(path(QStringLiteral("tree/fine.pdf")));
    writePdf(path(QStringLiteral("tree/locked.pdf")), "secret");
    writeBytes(path(QStringLiteral("tree/notes.xyz")), "no reader: passed over");
    writeEpub(path(QStringLiteral("tree/deep/later.epub")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("tree/self.epub")), path(QStringLiteral("tree/self.epub")))); // a link loop
    ASSERT_TRUE(QFile::link(path(QStringLiteral("tree")), path(QStringLiteral("tree/deep/up"))));            // a folder loop
    ASSERT_TRUE(QFile::link(path(QStringLiteral("tree/good.epub")), path(QStringLiteral("tree/0 alias.epub")))); // reached twice

    AppImportStaging staging(AppImportDatabase::create(), QString());
    const Outcome outcome = walkInto(staging, QStringLiteral("tree"), ImportSource::Folder);
    EXPECT_EQ(outcome.rows, (QStringList{"protected", "good", "fine", "later"}));
    QStringList problems = outcome.problems;
    problems.sort();
    EXPECT_EQ(problems, (QStringList{
                            "tree/0 alias.epub: " + AppImportReasons::alreadyInSession(),
                            "tree/broken.pdf: " + AppImportReasons::damaged(),
                            "tree/empty.epub: " + AppImportReasons::emptyFile(),
                            "tree/escaping.epub: " + AppImportReasons::damaged(),
                            "tree/locked.epub: " + AppImportReasons::passwordProtected(),
                            "tree/locked.pdf: " + AppImportReasons::passwordProtected(),
                            "tree/self.epub: " + AppImportReasons::unreadable(),
                            "tree/truncated.epub: " + AppImportReasons::damaged(),
                        }));

    // The same folder walked again in the session (a second drop): every book is there already.
    const Outcome again = walkInto(staging, QStringLiteral("tree"), ImportSource::Folder);
    EXPECT_TRUE(again.rows.isEmpty());
    EXPECT_EQ(again.problems.count(QStringLiteral("tree/good.epub: ") + AppImportReasons::alreadyInSession()), 1);
    EXPECT_EQ(again.problems.filter(AppImportReasons::alreadyInSession()).size(), 5);
}

// Every extension of the e-book file type is a book of its kind, titled by
// its file name where nothing reads it (Word documents, as LIT); a file of
// no book format is passed over in a walk, but listed with its reason when
// it was chosen by name.
TEST_F(Discovery, WordDocumentsAreBooksAndOtherFilesChosenByNameAreListed)
{
    writeBytes(path(QStringLiteral("docs/Letter.doc")), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 word", 13));
    writeBytes(path(QStringLiteral("docs/Report.docx")), "PK\x03\x04 word");
    writeBytes(path(QStringLiteral("docs/story.fb2")), "<FictionBook/>");
    writeBytes(path(QStringLiteral("docs/notes.xyz")), "no book");
    writeEpub(path(QStringLiteral("docs/good.epub")));

    struct Row {
        const char* why;
        const char* start;
        QStringList rows;
        QStringList problems;
    };
    const Row rows[] = {
        {"a walk takes the documents and passes over the rest", "docs", {"Report", "Letter", "good"}, {}},
        {"a doc chosen by name", "docs/Letter.doc", {"Letter"}, {}},
        {"a docx chosen by name", "docs/Report.docx", {"Report"}, {}},
        {"an FB2 chosen by name: no e-book extension", "docs/story.fb2", {},
         {"docs/story.fb2: " + AppImportReasons::notABookFormat()}},
        {"a file of no book format chosen by name", "docs/notes.xyz", {},
         {"docs/notes.xyz: " + AppImportReasons::notABookFormat()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Outcome outcome = walk(QString::fromLatin1(r.start), ImportSource::Folder);
        EXPECT_EQ(outcome.rows, r.rows);
        EXPECT_EQ(outcome.problems, r.problems);
        for (const DBResourceForImportRef& item : outcome.items) {
            if (item->title() == QLatin1String("good"))
                continue;
            // Of its own format, which the library can store.
            EXPECT_EQ(item->formatsExtensionsList(), QStringList{item->file().extension()}) << item->title().toStdString();
            EXPECT_EQ(item->type(), QStringLiteral("Electronic Book"));
        }
    }
}

// Hostile files are screened before a book is made of them: a zip bomb,
// MOBI books whose header does not read or does not hold together, and
// comics holding a link or a name out of the archive (whatever their other
// pages) are listed with their reasons, and nothing is written outside.
TEST_F(Discovery, HostileFilesAreListedWithTheirReasons)
{
    ExtractionLimits::testOnlySetBombFloor(1024 * 1024);
    const auto resetLimits = qScopeGuard([] { ExtractionLimits::testOnlyReset(); });
    mkdir(path(QStringLiteral("hostile")));
    const QByteArray page = ArchiveFixtures::jpeg();
    QByteArray bombPage = page;
    bombPage.append(QByteArray(4 * 1024 * 1024, '\0'));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(path(QStringLiteral("hostile/bomb.cbz")), "zip",
                                                     {{"page1.jpg", bombPage}, {"page2.jpg", page}}));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(path(QStringLiteral("hostile/slip.cbz")), "zip",
                                                     {{"page1.jpg", page}, {"../../escaped.jpg", page}}));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(
        path(QStringLiteral("hostile/links.cbt")), "tar",
        {{"page1.jpg", page}, {"page2.jpg", {}, FixtureEntry::Symlink, "/etc/passwd"}}));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(
        path(QStringLiteral("hostile/only_links.cbt")), "tar",
        {{"page1.jpg", {}, FixtureEntry::Symlink, "/etc/hostname"}, {"/abs/page2.jpg", page}}));
    // The fixture's record 0 starts at 112, its MOBI header at 128.
    writeBytes(path(QStringLiteral("hostile/fine.mobi")), mobiBook(QStringLiteral("Fine Book")));
    writeBytes(path(QStringLiteral("hostile/bad_type.mobi")), mobiBook(QStringLiteral("x"), {{60, "XXXXXXXX"}}));
    writeBytes(path(QStringLiteral("hostile/no_header.mobi")), mobiBook(QStringLiteral("x"), {{128, "XXXX"}}));
    writeBytes(path(QStringLiteral("hostile/text_past_end.azw3")),
               mobiBook(QStringLiteral("x"), {{112 + 8, QByteArray("\xff\xff", 2)}}));
    // The MOBI header's own fields garbled, its magic kept.
    writeBytes(path(QStringLiteral("hostile/garbled_header.mobi")),
               mobiBook(QStringLiteral("x"), {{132, QByteArray(16, '\xff')}}));

    const Outcome outcome = walk(QStringLiteral("hostile"), ImportSource::Folder);
    EXPECT_EQ(outcome.rows, (QStringList{"Fine Book"}));
    for (const DBResourceForImportRef& item : outcome.items) {
        if (item->file().extension() != QLatin1String("mobi")) {
            EXPECT_EQ(item->pagesCount(), 1) << item->title().toStdString();
        }
    }
    QStringList problems = outcome.problems;
    problems.sort();
    EXPECT_EQ(problems, (QStringList{
                            "hostile/bad_type.mobi: " + AppImportReasons::damaged(),
                            "hostile/bomb.cbz: " + AppImportReasons::pastLimits(),
                            "hostile/garbled_header.mobi: " + AppImportReasons::damaged(),
                            "hostile/links.cbt: " + AppImportReasons::unsafeEntries(),
                            "hostile/no_header.mobi: " + AppImportReasons::damaged(),
                            "hostile/only_links.cbt: " + AppImportReasons::unsafeEntries(),
                            "hostile/slip.cbz: " + AppImportReasons::unsafeEntries(),
                            "hostile/text_past_end.azw3: " + AppImportReasons::damaged(),
                        }));
    // Reading them wrote nothing anywhere.
    QStringList written;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(root.path()).relativeFilePath(it.next());
    written.sort();
    EXPECT_EQ(written, (QStringList{"hostile", "hostile/bad_type.mobi", "hostile/bomb.cbz", "hostile/fine.mobi",
                                    "hostile/garbled_header.mobi", "hostile/links.cbt", "hostile/no_header.mobi", "hostile/only_links.cbt",
                                    "hostile/slip.cbz", "hostile/text_past_end.azw3"}));
}

// The same damage to a book of any kind gives the same reason: DjVu and CHM
// books (which their libraries open and draw what they can of) as much as
// PDF, EPUB and MOBI books. The whole books they were made from are staged.
TEST_F(Discovery, DamagedBooksOfEveryKindAreListedAsDamaged)
{
    const QString djvuFixture = BookFileFixtures::fixture(QStringLiteral("Atlas.djvu"));
    const QString chmFixture = BookFileFixtures::fixture(QStringLiteral("Guide.chm"));
    ASSERT_FALSE(djvuFixture.isEmpty()) << BookFileFixtures::why(QStringLiteral("Atlas.djvu")).toStdString();
    ASSERT_FALSE(chmFixture.isEmpty()) << BookFileFixtures::why(QStringLiteral("Guide.chm")).toStdString();
    const QByteArray djvu = readFile(djvuFixture);
    const QByteArray chm = readFile(chmFixture);
    const QByteArray pdf = readFile(writePdf(path(QStringLiteral("source.pdf"))));
    const QByteArray epub = importfixtures::epubBytes(QStringLiteral("Whole"));
    const QByteArray mobi = mobiBook(QStringLiteral("Whole"));
    QFile::remove(path(QStringLiteral("source.pdf")));
    // The EPUB's second central entry (container.xml): its size at 24.
    const qsizetype secondEntry = epub.indexOf(QByteArray("PK\x01\x02", 4), epub.indexOf(QByteArray("PK\x01\x02", 4)) + 4);

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"cut.djvu", cutInHalf(djvu)},
        {"flipped.djvu", flipped(djvu, djvu.size() / 2)},
        {"lying-length.djvu", lyingAt<quint32>(djvu, 8, 0x7fff0000, true)},          // the document's FORM
        {"lying-directory.djvu", lyingAt<quint32>(djvu, 4 + 12 + 8 + 3, 2, true)},   // page 1's offset in DIRM
        {"cut.chm", cutInHalf(chm)},
        {"flipped.chm", flipped(chm, chmListingEntries(chm) + 8)},
        {"lying-header.chm", lyingAt<quint64>(chm, 0x58, 1'000'000, false)},        // where the content starts
        {"lying-index.chm", lyingAt<qint32>(chm, qFromLittleEndian<quint64>(chm.constData() + 0x48) + 0x1c, 5, false)},
        {"cut.pdf", cutInHalf(pdf)},
        {"flipped.pdf", flipped(pdf, 128)},
        {"cut.epub", cutInHalf(epub)},
        {"flipped.epub", flipped(epub, 64)},
        {"lying-length.epub", lyingAt<quint32>(epub, secondEntry + 24, 0x7fff0000, false)},
        {"cut.mobi", cutInHalf(mobi)},
        {"flipped.mobi", flipped(mobi, 128)},
        {"lying-length.mobi", lyingAt<quint16>(mobi, 76, 500, true)},                // the record count
    };
    writeBytes(path(QStringLiteral("books/Atlas.djvu")), djvu);
    writeBytes(path(QStringLiteral("books/Guide.chm")), chm);
    QStringList expected;
    for (const Row& r : rows) {
        writeBytes(path(QStringLiteral("books/damaged/") + QLatin1String(r.name)), r.bytes);
        expected << QStringLiteral("books/damaged/") + QLatin1String(r.name) + QStringLiteral(": ") + AppImportReasons::damaged();
    }
    expected.sort();

    const Outcome outcome = walk(QStringLiteral("books"), ImportSource::Folder);
    QStringList problems = outcome.problems;
    problems.sort();
    EXPECT_EQ(problems, expected);
    QStringList rowsStaged = outcome.rows;
    rowsStaged.sort();
    EXPECT_EQ(rowsStaged, (QStringList{"Atlas", "User Guide"}));
}

// Files and folders that cannot be read: root reads everything, so for root
// the walk runs in a child that gives root up first.
TEST_F(Discovery, UnreadableFilesAndFoldersAreListed)
{
    const auto check = [](const QString& base) {
        writeEpub(base + QStringLiteral("/tree/a.epub"));
        writeEpub(base + QStringLiteral("/tree/closed/inside.epub"));
        writeEpub(base + QStringLiteral("/tree/secret.epub"));
        writeEpub(base + QStringLiteral("/tree/z.epub"));
        ::chmod(QFile::encodeName(base + QStringLiteral("/tree/secret.epub")).constData(), 0);
        ::chmod(QFile::encodeName(base + QStringLiteral("/tree/closed")).constData(), 0);
        AppImportStaging staging(AppImportDatabase::create(), QString());
        AppBooksBrowserThread thread;
        thread.setRecursive(true);
        thread.setRootForSearch(FolderItem(base + QStringLiteral("/tree")));
        Outcome outcome = runAndStage(thread, staging, base);
        outcome.problems.sort();
        const Outcome expected{{"z", "a"},
                               {"tree/closed: " + AppImportReasons::unreadable(),
                                "tree/secret.epub: " + AppImportReasons::unreadable()}};
        ::chmod(QFile::encodeName(base + QStringLiteral("/tree/closed")).constData(), 0755);
        const bool same = outcome.rows == expected.rows && outcome.problems == expected.problems;
        if (!same)
            fprintf(stderr, "rows: %s\nproblems: %s\n", qPrintable(outcome.rows.join(u',')),
                    qPrintable(outcome.problems.join(u',')));
        return same;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(check(root.path()));
        return;
    }
    const QString base = root.path();
    if (const QString reason = unprivilegedSkipReason(base); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString() << ", to find what it cannot read";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child's own temporary folder (the test ran afresh in it),
            // handed to the unprivileged user so that it can remove it, with
            // the resources it reads (wherever the checkout lies).
            if (!becomeUnprivileged(base))
                std::exit(3);
            const bool same = check(base);
            QDir(base).removeRecursively();
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Nothing of the open library is taken, whatever the start.
TEST_F(Discovery, TheOpenLibraryIsNeverTaken)
{
    writeEpub(path(QStringLiteral("home/library/Books/x/x.epub")));
    writeBytes(path(QStringLiteral("home/library/Folvane.fvl")), "library");
    writeEpub(path(QStringLiteral("home/library books/y.epub")));          // a name that begins alike
    writeEpub(path(QStringLiteral("home/mine.epub")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("home/library/Books/x/x.epub")), path(QStringLiteral("home/link.epub"))));
    const QString library = QStringLiteral("home/library");
    const QString own = AppImportReasons::openLibraryFolder();

    struct Row {
        const char* why;
        const char* start;
        QStringList rows;
        QStringList problems;
    };
    const Row rows[] = {
        {"its folder", "home/library", {}, {"home/library: " + own}},
        {"its books", "home/library/Books", {}, {"home/library/Books: " + own}},
        {"a folder of its books", "home/library/Books/x", {}, {"home/library/Books/x: " + own}},
        {"a folder holding it", "home", {"mine", "y"}, {"home/link.epub: " + AppImportReasons::insideOpenLibrary()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Outcome outcome = walk(QString::fromLatin1(r.start), ImportSource::Folder, library);
        EXPECT_EQ(outcome.rows, r.rows);
        EXPECT_EQ(outcome.problems, r.problems);
    }
}

// The file search under a home of the test's own: the open library, every
// library (marked), hidden folders, the cache and the trash are kept out.
TEST_F(Discovery, TheFileSearchKeepsOutOfWhatItMustNotSearch)
{
    const QString home = mkdir(path(QStringLiteral("home")));
    const ScopedEnv homeEnv("HOME", QFile::encodeName(home));
    const ScopedEnv cacheEnv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    const ScopedEnv dataEnv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));

    writeEpub(home + QStringLiteral("/Reading/a.epub"));
    writeEpub(home + QStringLiteral("/Open Books/b.epub"));                     // beside the open library
    writeBytes(home + QStringLiteral("/Reading/empty.epub"), QByteArray());
    writeEpub(home + QStringLiteral("/Open/Books/o.epub"));                     // the open library (unmarked)
    writeBytes(home + QStringLiteral("/Open/Folvane.fvl"), "library");
    writeEpub(home + QStringLiteral("/Other/Books/m.epub"));                    // another library, marked
    writeBytes(home + QStringLiteral("/Other/") + QString(AppDatabase::kNoIndexMarkerName), QByteArray());
    writeEpub(home + QStringLiteral("/.hidden/h.epub"));
    writeEpub(home + QStringLiteral("/cache/thumbs/c.epub"));
    writeEpub(home + QStringLiteral("/data/Trash/files/t.epub"));

    AppBooksDiscoverSpotlightThread thread;
    thread.setQuery(QStringLiteral("kMDItemFSName == '*.epub'"));
    thread.setExcludedFolders({home + QStringLiteral("/Open")});
    AppImportStaging staging(AppImportDatabase::create(), home + QStringLiteral("/Open"));
    Outcome outcome = runAndStage(thread, staging, home);
    outcome.rows.sort();
    EXPECT_EQ(outcome.rows, (QStringList{"a.epub", "b.epub"}));
    EXPECT_EQ(outcome.problems, QStringList{"Reading/empty.epub: " + AppImportReasons::emptyFile()});
}
