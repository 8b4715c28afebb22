// The book extractor over containers made at test time: every archive
// family listed, read by name and unpacked byte for byte; hostile archives
// that try to write outside the destination; the caps; folder books, PDF
// and DjVu pages, CHM help books, routing and the tool seams.
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"

#include "ArchiveFixtures.h"
#include "core/ToolRunner.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QtEndian>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds real archives, folder books, PDF, DjVu and CHM files in a temporary folder and checks
// what the extractor lists, reads into memory and unpacks from them. Books come from command line
// tools, from libarchive or from writers that produce the bytes directly. In most tests one
// extractor is asked several things in turn, and its error() is read right after the call it
// belongs to, as the next call may change it. Size caps, time-outs and tool paths are set through
// static calls shared by the whole process, and the fixture's destructor puts them back.
const QByteArray kPage = QByteArray("page one\n").repeated(50);
// The UTF-8 bytes of a short accented word, 6 bytes a line with the line break, so a text
// conversion on the way would change them.
const QByteArray kAccented = QByteArray("\xc3\xa9t\xc3\xa9\n").repeated(20);
// The name has a subfolder, a space, letters that Latin-1 holds and one that it does not, so a
// reader that falls back to a one-byte character set cannot give it back.
const QString kAccentedName = QStringLiteral("dir/\u00e9t\u00e9 \u65e5.txt");

// Runs a real tool to its end and returns its result, with a minute as the limit. The folder
// matters where members are named relatively, as in makeBook, because the tool looks them up from
// its working folder.
ToolResult runTool(const QString& tool, const QStringList& arguments, const QString& folder = QString())
{
    ToolRequest request;
    request.tool = tool;
    request.arguments = arguments;
    request.workingFolder = folder;
    request.timeoutMs = 60'000;
    ToolRunner runner;
    return runner.run(request);
}

// Every file under folder, by relative path (links included, as links).
QStringList filesUnder(const QString& folder)
{
    QStringList found;
    // Hidden and System bring in dot files, broken links and devices, which the tests must see if
    // they were made. Links are not followed, so a link to /etc is listed as one name and not
    // walked.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(folder.size() + 1);
    found.sort();
    return found;
}

class AppBookExtractorTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a lowered cap or a fake tool cannot reach into the next
    // test.
    ~AppBookExtractorTest() override
    {
        ExtractionLimits::testOnlyReset();
        for (const QString& name : mFakes)
            ToolRunner::testOnlySetToolPath(name, QString());
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    // The two entries of the format table, written by the tool or writer of `kind`.
    QString makeBook(const QString& kind)
    {
        const QString work = path(QStringLiteral("src-") + kind);
        // These files feed the three command line tools; the entries list below carries the same
        // two entries to the writers that need no files.
        writeFile(work + QLatin1String("/page1.txt"), kPage);
        writeFile(work + u'/' + kAccentedName, kAccented);
        const QList<FixtureEntry> entries = {{QStringLiteral("page1.txt"), kPage},
                                             {kAccentedName, kAccented}};
        if (kind == QLatin1String("zip")) {
            const QString out = path(QStringLiteral("book.cbz"));
            // EXPECT is used because ASSERT returns without a value, which a function returning a
            // QString does not allow. A failure is recorded and the path still returned.
            EXPECT_TRUE(runTool("zip", {"-q", "-r", out, "page1.txt", "dir"}, work).succeeded());
            return out;
        }
        if (kind == QLatin1String("bsdtar")) {
            const QString out = path(QStringLiteral("book.cbt"));
            EXPECT_TRUE(runTool("bsdtar", {"-cf", out, "page1.txt", "dir"}, work).succeeded());
            return out;
        }
        if (kind == QLatin1String("7z")) {
            const QString out = path(QStringLiteral("book.cb7"));
            EXPECT_TRUE(runTool("7z", {"a", "-bd", out, "page1.txt", "dir"}, work).succeeded());
            return out;
        }
        // Both RAR kinds share the extension .cbr and are made in the same test folder, so their
        // file names differ.
        if (kind == QLatin1String("rar4"))
            return writeFile(path(QStringLiteral("book4.cbr")), ArchiveFixtures::rar4(entries));
        if (kind == QLatin1String("rar5"))
            return writeFile(path(QStringLiteral("book5.cbr")), ArchiveFixtures::rar5(entries));
        // Every kind not named above ends here, so a misspelt kind gives an LHA archive and not an
        // error.
        return writeFile(path(QStringLiteral("book.lzh")), ArchiveFixtures::lha(entries));
    }

    // Writes a shell script and makes the runner use it for this tool name. Calling it again for
    // the same name replaces the script, as the test of the unar tools does with lsar; the name is
    // then noted twice, which just clears it twice.
    void fakeTool(const QString& name, const QByteArray& script)
    {
        const QString file = writeFile(path(QStringLiteral("fakes/") + name), "#!/bin/sh\n" + script + '\n');
        // The execute bit is added to the permissions the file has, so it stays writable and a
        // later fake of the same name can overwrite it.
        QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner);
        ToolRunner::testOnlySetToolPath(name, file);
        mFakes << name;
    }

    QTemporaryDir mDir;
    QStringList mFakes;
};

// Takes each family through the four ways in: listing, one entry into memory, the whole archive
// into a folder, and one entry into a folder. The same two entries are expected from all six
// kinds, so a difference points at the reader of that family.
TEST_F(AppBookExtractorTest, EveryArchiveFamilyListsReadsAndUnpacksByteForByte)
{
    for (const char* kind : {"zip", "bsdtar", "7z", "rar4", "rar5", "lha"}) {
        SCOPED_TRACE(kind);
        AppBookExtractor extractor{FolderItem(makeBook(QString::fromLatin1(kind)))};
        ASSERT_TRUE(extractor.isValid());
        const QStringList names = extractor.list();
        EXPECT_TRUE(names.contains(QStringLiteral("page1.txt"))) << names.join(u'|').toStdString();
        EXPECT_TRUE(names.contains(kAccentedName)) << names.join(u'|').toStdString();
        EXPECT_EQ(extractor.extract(QStringLiteral("page1.txt")), std::optional<QByteArray>(kPage));
        EXPECT_EQ(extractor.extract(kAccentedName), std::optional<QByteArray>(kAccented));

        const FolderItem destination(path(QStringLiteral("out-") + QString::fromLatin1(kind)));
        // A successful unpack returns the destination it was given; the tests of failures expect a
        // null item instead.
        EXPECT_EQ(extractor.extractAll(destination), destination);
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/page1.txt")), kPage);
        EXPECT_EQ(readFile(destination.path() + u'/' + kAccentedName), kAccented);

        const FolderItem one(path(QStringLiteral("one-") + QString::fromLatin1(kind)));
        EXPECT_EQ(extractor.extract(one, kAccentedName), one);
        // The entry keeps its subfolder, so "dir" is listed along with the file in it, and
        // page1.txt must not have come along.
        EXPECT_EQ(filesUnder(one.path()), QStringList({"dir", kAccentedName}));
        // Read before the failing lookup below, which sets its own status.
        EXPECT_EQ(extractor.error(), 0);
        EXPECT_EQ(extractor.extract(QStringLiteral("PAGE1.TXT")), std::nullopt); // names are exact
        EXPECT_EQ(extractor.error(), ExtractionStatus::kNotFound);
    }
}

// The extension is in capitals here, so this also checks that the zip route is chosen without
// regard to case. The names that remain keep the order of the archive.
TEST_F(AppBookExtractorTest, ZipBooksLeaveOutDoubleUnderscoreNames)
{
    const QString book = path(QStringLiteral("Book.EPUB"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(book, "zip",
                                                     {{"mimetype", "application/epub+zip"},
                                                      {"__MACOSX/._x", "junk"},
                                                      {"OEBPS/a.html", "<p/>"}}));
    // The braces are needed: with round brackets the line would declare a function that takes a
    // FolderItem named book.
    AppBookExtractor extractor{FolderItem(book)};
    EXPECT_EQ(extractor.list(), QStringList({"mimetype", "OEBPS/a.html"}));
    EXPECT_EQ(extractor.extract(QStringLiteral("mimetype")), std::optional<QByteArray>("application/epub+zip"));
}

// Each archive tries every way out of the destination that its format can
// carry; nothing may land outside it, and nothing but plain files and
// folders inside it.
TEST_F(AppBookExtractorTest, HostileArchivesWriteNothingOutsideTheDestination)
{
    // Each entry has its own content, so a file found in a wrong place tells which name put it
    // there. The last four names are odd or plain but stay inside, and are expected to be unpacked
    // as they are.
    const QList<FixtureEntry> names = {
        {"../x", "escape"},          {"/tmp/x", "absolute"},         {"a/../../x", "climb"},
        {"$(touch x)", "dollar"},    {"semi;colon", "semi"},         {"new\nline", "newline"},
        {"-leading", "dash"},        {"ok.txt", "fine"},
    };
    QList<FixtureEntry> withLinks = names;
    // The order matters: each link comes before the entry that goes through it. Were "lnk" made as
    // a link to "..", then "lnk/x" would be written to the folder above the destination.
    withLinks << FixtureEntry{"lnk", {}, FixtureEntry::Symlink, ".."}
              << FixtureEntry{"lnk/x", "through the link"}
              << FixtureEntry{"abslnk", {}, FixtureEntry::Symlink, "/etc"}
              << FixtureEntry{"abslnk/x", "through the absolute link"}
              << FixtureEntry{"hl", {}, FixtureEntry::Hardlink, "/etc/passwd"}
              << FixtureEntry{"dev", {}, FixtureEntry::CharDevice};

    struct Row { const char* file; const char* format; bool links; };
    // The RAR rows go without links, and their writers below are given the plain list of names.
    const Row rows[] = {{"h.cbz", "zip", true}, {"h.cbt", "tar", true}, {"h.cb7", "7z", true},
                        {"h4.cbr", "rar4", false}, {"h5.cbr", "rar5", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        QTemporaryDir root; // holds the archive and the destination, so "../x" would land here
        const QString archive = root.filePath(QString::fromLatin1(r.file));
        const QByteArray format(r.format);
        if (format == "rar4")
            writeFile(archive, ArchiveFixtures::rar4(names));
        else if (format == "rar5")
            writeFile(archive, ArchiveFixtures::rar5(names));
        else
            ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(archive, r.format, r.links ? withLinks : names));

        // The destination lies well below root, so a name that climbs one level, such as "../x" or
        // "a/../../x", ends at work/deeper/x, where the listing of root still sees it.
        const QString work = root.filePath(QStringLiteral("work/deeper"));
        QDir().mkpath(work);
        const FolderItem destination(work + QLatin1String("/dest"));
        AppBookExtractor extractor{FolderItem(archive)};
        // The result is not checked, as these archives hold entries that must be passed over; what
        // counts is the state of the disk afterwards.
        extractor.extractAll(destination);
        // Unpacking a single entry takes the name from the caller, so each name is tried this way
        // as well, into a folder of its own.
        for (const FixtureEntry& e : names)
            extractor.extract(FolderItem(work + QLatin1String("/one")), e.name);

        const QStringList outside = filesUnder(root.path());
        for (const QString& file : outside) {
            // A path ending in "/x" may lie under dest or one and nowhere else:
            // "work/deeper/dest/lnk/x" passes, "work/deeper/x" fails.
            EXPECT_FALSE(file.endsWith(QLatin1String("/x")) && !file.startsWith(QLatin1String("work/deeper/dest/"))
                         && !file.startsWith(QLatin1String("work/deeper/one/")))
                << file.toStdString();
            // Directly in root the relative path is just "x", without the slash the check above
            // looks for.
            EXPECT_NE(file, QStringLiteral("x"));
        }
        // A shell given the name "$(touch x)" would run it and leave x in the current folder.
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QLatin1String("/x")));
        // Another program may own a /tmp/x, so the file counts as escaped if it holds this
        // archive's text.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x")) && readFile(QStringLiteral("/tmp/x")) == "absolute");
        for (const QString& file : filesUnder(destination.path())) {
            const QFileInfo info(destination.path() + u'/' + file);
            EXPECT_FALSE(info.isSymLink()) << file.toStdString();
            EXPECT_TRUE(info.isFile() || info.isDir()) << file.toStdString();
            if (info.isFile()) {
                // Script or program, nothing from an archive may come out executable.
                EXPECT_FALSE(info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
                    << file.toStdString();
                // Every plain file here has content, so an empty one means an entry was opened but
                // not written. "hl" is the exception.
                EXPECT_EQ(info.size() > 0 || file == QLatin1String("hl"), true) << file.toStdString();
            }
        }
        // zip and 7z cannot carry a hard link (their writer stores an empty
        // file); wherever one is carried, it is not made.
        EXPECT_LE(QFileInfo(destination.path() + QLatin1String("/hl")).size(), 0);
        // The device entry must not appear in any form, neither as a device nor as an empty file
        // in its place.
        EXPECT_FALSE(QFileInfo::exists(destination.path() + QLatin1String("/dev")));
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/ok.txt")), "fine");
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/$(touch x)")), "dollar");
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/-leading")), "dash");
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/new\nline")), "newline");
    }
}

// An unpack that had to pass over entries still gives what it could, but
// says so with its own status and counts them; the listing shows only what
// could be unpacked (a link or a name out of the archive is no entry).
TEST_F(AppBookExtractorTest, AnUnpackThatPassesOverEntriesSaysSoAndCountsThem)
{
    // The page that every row holds; it must come out whatever stands beside it.
    const FixtureEntry page{"page1.jpg", "picture"};
    const FixtureEntry folder{"sub", {}, FixtureEntry::Folder};
    struct Row {
        const char* why;
        const char* file;
        const char* format;
        QList<FixtureEntry> entries;
        // How many entries the unpack has to pass over. In the first row these are the climbing
        // name and the link, so 2, and of three entries one is listed.
        qint64 skipped;
        QStringList listed;
    };
    const Row rows[] = {
        {"tar: a climbing name and a link", "slip.cbt", "tar",
         {page, {"../../x.jpg", "escape"}, {"page2.jpg", {}, FixtureEntry::Symlink, "/etc/passwd"}}, 2, {"page1.jpg"}},
        {"zip: an absolute name and a link", "slip.cbz", "zip",
         {page, {"/tmp/abs.jpg", "absolute"}, {"lnk.jpg", {}, FixtureEntry::Symlink, "page1.jpg"}}, 2, {"page1.jpg"}},
        {"7z: a name through \"..\"", "slip.cb7", "7z", {page, {"a/../../x.jpg", "climb"}}, 1, {"page1.jpg"}},
        {"tar: a device", "dev.cbt", "tar", {page, {"dev", {}, FixtureEntry::CharDevice}}, 1, {"page1.jpg"}},
        {"tar: nothing passed over", "clean.cbt", "tar", {folder, page, {"sub/p2.jpg", "two"}}, 0,
         {"sub", "page1.jpg", "sub/p2.jpg"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString archive = path(QString::fromLatin1(r.file));
        ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(archive, r.format, r.entries));
        AppBookExtractor extractor{FolderItem(archive)};
        QStringList listed = extractor.list();
        // An archive may name a folder with a slash at the end, so "sub/" is cut to "sub" before
        // the comparison.
        listed.replaceInStrings(QRegularExpression(QStringLiteral("/$")), QString());
        EXPECT_EQ(listed, r.listed);
        const FolderItem destination(path(QStringLiteral("out-") + QString::fromLatin1(r.file)));
        EXPECT_EQ(extractor.extractAll(destination), destination); // what could be written is there
        EXPECT_EQ(readFile(destination.path() + QLatin1String("/page1.jpg")), "picture");
        // Passing over entries is not a failure of the unpack: the destination is returned as
        // usual, and the status alone tells a partial result from a whole one, where it stays 0.
        EXPECT_EQ(extractor.error(), r.skipped > 0 ? ExtractionStatus::kEntriesSkipped : 0);
        EXPECT_EQ(extractor.skippedEntries(), r.skipped);
    }

    // The "./" of a tar made from a folder is that folder, not an entry passed over.
    const QString work = path(QStringLiteral("dotted"));
    writeFile(work + QLatin1String("/page1.jpg"), "picture");
    const QString dotted = path(QStringLiteral("dotted.cbt"));
    // Packing "." stores the folder itself as "./" and its file as "./page1.jpg".
    ASSERT_TRUE(runTool("bsdtar", {"-cf", dotted, "."}, work).succeeded());
    AppBookExtractor fromFolder{FolderItem(dotted)};
    // The prefix stays in the listed name, while the entry for the folder itself is left out.
    EXPECT_EQ(fromFolder.list(), QStringList({"./page1.jpg"}));
    EXPECT_FALSE(fromFolder.extractAll(FolderItem(path(QStringLiteral("dotted-out")))).isNull());
    EXPECT_EQ(fromFolder.error(), 0);
    EXPECT_EQ(fromFolder.skippedEntries(), 0);
}

// Whatever the route, an entry the source does not hold gives none and
// kNotFound, read into memory or unpacked into a folder.
TEST_F(AppBookExtractorTest, AnEntryTheSourceDoesNotHoldIsNotFound)
{
    const QString cbz = path(QStringLiteral("book.cbz"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(cbz, "zip", {{"page1.jpg", "picture"}}));
    const QString cbt = path(QStringLiteral("book.cbt"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(cbt, "tar", {{"page1.jpg", "picture"}}));
    const QString pdf = path(QStringLiteral("one.pdf"));
    {
        // The block ends the painter and then the writer, which completes the PDF before an
        // extractor opens it.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("page 1"));
    }
    writeFile(path(QStringLiteral("Notes.rtfd/TXT.rtf")), "{\\rtf1 hi}");
    writeFile(path(QStringLiteral("site/index.html")), "<p>home</p>");
    // Plain text under the extension .mobi is enough, since this route answers without finding an
    // entry.
    writeFile(path(QStringLiteral("book.mobi")), "read whole, never entry by entry");
    writeFile(path(QStringLiteral("a.txt")), "text");
    writeFile(path(QStringLiteral("a.lit")), "lit");
    writeFile(path(QStringLiteral("a.docx")), "docx");

    // unpacks marks the rows whose lookup is repeated as an unpack into a folder; for the others
    // that call is not made.
    struct Row { const char* source; const char* missing; bool unpacks; };
    // "../book.cbz" names a file that does exist beside Notes.rtfd, so not finding it shows that
    // the name was refused and not that the file was absent. In the same way "a.txt" is not an
    // entry of itself.
    const Row rows[] = {
        {"book.cbz", "page2.jpg", true},  {"book.cbt", "page2.jpg", true}, {"one.pdf", "0002", false},
        {"one.pdf", "cover.jpg", false},  {"Notes.rtfd", "pic.png", true}, {"Notes.rtfd", "../book.cbz", true},
        {"site", "images/a.jpg", true},   {"book.mobi", "part00000.html", false}, {"a.txt", "a.txt", false},
        {"a.lit", "x", false},            {"a.docx", "word/document.xml", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.source) + " / " + r.missing);
        AppBookExtractor extractor{FolderItem(path(QString::fromLatin1(r.source)))};
        ASSERT_TRUE(extractor.isValid());
        EXPECT_EQ(extractor.extract(QString::fromLatin1(r.missing)), std::nullopt);
        EXPECT_EQ(extractor.error(), ExtractionStatus::kNotFound);
        if (r.unpacks) {
            // A new extractor, so that the status read below cannot be the one left by the lookup
            // in memory.
            AppBookExtractor unpacking{FolderItem(path(QString::fromLatin1(r.source)))};
            const FolderItem out(path(QStringLiteral("missing-out")));
            EXPECT_TRUE(unpacking.extract(out, QString::fromLatin1(r.missing)).isNull());
            EXPECT_EQ(unpacking.error(), ExtractionStatus::kNotFound);
            // A lookup that fails must not leave an empty folder behind. This also lets the rows
            // share one destination name.
            EXPECT_FALSE(out.exists());
        }
    }
}

TEST_F(AppBookExtractorTest, CapsStopTheEntryAndLeaveNoPartialFile)
{
    // With the floor lowered to 1 MiB, 4 MiB of zeros are enough to be taken for a bomb, and the
    // test needs no huge file.
    ExtractionLimits::testOnlySetBombFloor(1024 * 1024);
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QString bomb = path(QStringLiteral("bomb.cbz"));
    // The small entry comes first, so the unpack is already under way when it meets the zeros.
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(bomb, "zip", {{"before.txt", "kept"}, {"zeros.bin", zeros}}));
    AppBookExtractor extractor{FolderItem(bomb)};
    EXPECT_EQ(extractor.extract(QStringLiteral("zeros.bin")), std::nullopt);
    EXPECT_EQ(extractor.error(), ExtractionStatus::kBomb);

    const FolderItem out(path(QStringLiteral("bomb-out")));
    // Unlike entries that are passed over, a cap ends the whole unpack: the result is null
    // although the entry before could be read.
    EXPECT_TRUE(extractor.extractAll(out).isNull());
    EXPECT_EQ(extractor.error(), ExtractionStatus::kBomb);
    EXPECT_FALSE(QFileInfo::exists(out.path() + QLatin1String("/zeros.bin")));

    // Plain bytes past the entry cap: counted as written, whatever a header says.
    ExtractionLimits::testOnlyReset();
    // The entry is 200 KiB against a cap of 64 KiB. The limits were reset first, so the lowered
    // bomb floor plays no part here.
    ExtractionLimits::testOnlySetMaxEntryBytes(64 * 1024);
    // The bytes vary and tar stores them uncompressed, so the archive is as large as its content
    // and the size cap answers, not the bomb check.
    QByteArray noise(200 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) ^ (i >> 3));
    const QString large = path(QStringLiteral("large.cbt"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(large, "tar", {{"big.bin", noise}}));
    AppBookExtractor big{FolderItem(large)};
    EXPECT_EQ(big.extract(QStringLiteral("big.bin")), std::nullopt);
    EXPECT_EQ(big.error(), ExtractionStatus::kTooLarge);
    const FolderItem bigOut(path(QStringLiteral("big-out")));
    EXPECT_TRUE(big.extractAll(bigOut).isNull());
    // The bytes written before the cap was reached must be gone too, or a cut-off file would look
    // like a whole one.
    EXPECT_FALSE(QFileInfo::exists(bigOut.path() + QLatin1String("/big.bin")));
}

TEST_F(AppBookExtractorTest, AnArchiveOfTwoHundredThousandEntriesStopsAtTheEntryCap)
{
    QList<FixtureEntry> entries;
    // The entries, e0 to e199999, are empty, so no cap on bytes can be what stops the reading.
    for (int i = 0; i < 200'000; ++i)
        entries.append({QStringLiteral("e%1").arg(i), {}});
    const QString many = path(QStringLiteral("many.cbz"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(many, "zip", entries));
    AppBookExtractor extractor{FolderItem(many)};
    // Past the cap the listing is empty and not cut short, so a caller cannot take part of the
    // names for all of them.
    EXPECT_TRUE(extractor.list().isEmpty());
    EXPECT_EQ(extractor.error(), ExtractionStatus::kTooManyEntries);
    const FolderItem out(path(QStringLiteral("many-out")));
    EXPECT_TRUE(extractor.extractAll(out).isNull());
    EXPECT_EQ(extractor.error(), ExtractionStatus::kTooManyEntries);
}

TEST_F(AppBookExtractorTest, AnEntryWhoseHeadersUnderstateItsSizeStillStopsAtTheCap)
{
    // The real content of 300 KiB is over this cap, while the 10 bytes the headers will claim are
    // far under it. A check that trusted the header would let the entry through.
    ExtractionLimits::testOnlySetMaxEntryBytes(64 * 1024);
    const QByteArray body(300 * 1024, 'a');
    const QString lying = path(QStringLiteral("lying.cbz"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(lying, "zip", {{"a.txt", body}}));
    // Every copy of the uncompressed size (local header, data descriptor,
    // central directory) now says 10 bytes.
    QByteArray bytes = readFile(lying);
    // The size as the archive stores it, little endian: 307200 is 0x4B000, so the bytes are 00 B0
    // 04 00.
    QByteArray real(4, '\0');
    qToLittleEndian<quint32>(quint32(body.size()), real.data());
    QByteArray fake(4, '\0');
    qToLittleEndian<quint32>(10, fake.data());
    // Both patterns are 4 bytes long, so nothing moves and the offsets in the central directory
    // still hold.
    bytes.replace(real, fake);
    writeFile(lying, bytes);
    AppBookExtractor extractor{FolderItem(lying)};
    const auto read = extractor.extract(QStringLiteral("a.txt"));
    // Refusing the entry and returning a shortened one are both accepted; more than 64 KiB is not.
    EXPECT_TRUE(!read || read->size() <= 64 * 1024);
    const FolderItem out(path(QStringLiteral("lying-out")));
    extractor.extractAll(out);
    // The size of a missing file is 0, so this also passes when the unpack left no file.
    EXPECT_LE(QFileInfo(out.path() + QLatin1String("/a.txt")).size(), 64 * 1024);
}

TEST_F(AppBookExtractorTest, WebPPicturesOfGeneralArchivesComeOutAsPng)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    // Needs Qt's WebP image plugin; without it the test stops here and says nothing about the
    // extractor.
    ASSERT_TRUE(picture.save(&buffer, "WEBP", 100));
    const QString archive = path(QStringLiteral("pics.cbt"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(archive, "tar", {{"p.webp", webp}, {"sub/q.webp", webp}}));
    AppBookExtractor extractor{FolderItem(archive)};
    const auto png = extractor.extract(QStringLiteral("sub/q.webp"));
    ASSERT_TRUE(png);
    // The start of the PNG signature. The entry was asked for by its .webp name, and that name
    // stays valid although the bytes returned are of another format.
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(8, 6));

    const FolderItem out(path(QStringLiteral("pics-out")));
    ASSERT_EQ(extractor.extractAll(out), out);
    // In the folder the name shows the change for the picture at the top, p.webp.png, while the
    // one in the subfolder keeps its name.
    EXPECT_EQ(filesUnder(out.path()), QStringList({"p.webp.png", "sub", "sub/q.webp"}));
}

TEST_F(AppBookExtractorTest, RoutesWithNothingToReadRunNothing)
{
    // A planted tool would leave its mark; none of these routes may start one.
    const QString mark = path(QStringLiteral("ran"));
    // Each fake would create the same file, so one look at the end covers all four tools and all
    // rows.
    for (const char* tool : {"lsar", "unar", "djvused", "ddjvu"})
        fakeTool(QString::fromLatin1(tool), "touch '" + mark.toUtf8() + "'");
    // These sources have the right extension but no usable content, so the route is chosen by name
    // and must give up by itself.
    const QString pdf = writeFile(path(QStringLiteral("a.pdf")), "%PDF-1.4 not really");
    const QString djvu = writeFile(path(QStringLiteral("a.djvu")), "AT&T");
    for (const char* name : {"a.mobi", "a.azw3", "a.azw", "a.txt", "a.rtf", "a.lit", "a.docx"})
        writeFile(path(QString::fromLatin1(name)), "text");

    // The flags say which calls are made for a row. False means that the call is left out, not
    // that it is expected to succeed.
    struct Row { const char* file; bool list; bool bytes; bool folder; };
    const Row rows[] = {{"a.pdf", false, false, true},  {"a.djvu", false, false, true},
                        {"a.mobi", true, true, false},  {"a.azw3", true, true, false},
                        {"a.azw", true, true, false},   {"a.txt", true, true, false},
                        {"a.rtf", true, true, false},   {"a.lit", false, true, false},
                        {"a.docx", true, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        AppBookExtractor extractor{FolderItem(path(QString::fromLatin1(r.file)))};
        ASSERT_TRUE(extractor.isValid());
        if (r.list) {
            EXPECT_TRUE(extractor.list().isEmpty());
        }
        if (r.bytes) {
            EXPECT_EQ(extractor.extract(QStringLiteral("0001")), std::nullopt);
        }
        if (r.folder) {
            EXPECT_TRUE(extractor.extractAll(FolderItem(path(QStringLiteral("nothing")))).isNull());
        }
    }
    // Checked after the loop, once every route has had its chance to start a tool.
    EXPECT_FALSE(QFileInfo::exists(mark));
    Q_UNUSED(pdf);
    Q_UNUSED(djvu);
}

TEST_F(AppBookExtractorTest, SourcesAreAcceptedByExtensionOrByTheirHtml)
{
    writeFile(path(QStringLiteral("Book.EPUB")), "x");
    writeFile(path(QStringLiteral("book.docx")), "x");
    // An empty folder: its extension is enough, whatever the case.
    QDir().mkpath(path(QStringLiteral("Notes.Rtfd")));
    writeFile(path(QStringLiteral("Story.epub/index.html")), "<p/>");
    writeFile(path(QStringLiteral("deep/sub/index.html")), "<p/>");
    struct Row { const char* item; bool accepted; };
    // "deep" is refused because its HTML lies one level down, while the "site" folders of other
    // tests, with index.html at the top, are accepted.
    const Row rows[] = {{"Book.EPUB", true}, {"book.docx", true}, {"Notes.Rtfd", true},
                        {"Story.epub", true}, {"deep", false},      {"missing.cbz", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(AppBookExtractor::isValidSource(FolderItem(path(QString::fromLatin1(r.item)))), r.accepted);
    }
    AppBookExtractor extractor{FolderItem(path(QStringLiteral("Book.EPUB")))};
    // This folder has just been refused by isValidSource, so the extractor must keep the source it
    // was made with.
    extractor.setSource(FolderItem(path(QStringLiteral("deep"))));
    EXPECT_EQ(extractor.source(), FolderItem(path(QStringLiteral("Book.EPUB")))); // a refused source changes nothing
    // Pins the number of formats, so adding or removing one means changing this line too.
    EXPECT_EQ(extractor.supportedFormats().size(), 26);
}

TEST_F(AppBookExtractorTest, FolderBooksReadOnlyInsideTheirFolder)
{
    const QString rtfd = path(QStringLiteral("Notes.rtfd"));
    writeFile(rtfd + QLatin1String("/TXT.rtf"), "{\\rtf1 hi}");
    writeFile(rtfd + QLatin1String("/pic.PNG"), "png");
    writeFile(rtfd + QLatin1String("/.hidden.html"), "<p/>");
    writeFile(rtfd + QLatin1String("/notes"), "no extension");
    writeFile(rtfd + QLatin1String("/sub/deep.png"), "deep");
    // A link inside the book that points out of it. It has a listed extension, so it is missing
    // below for being a link out and not for its name.
    QFile::link(QStringLiteral("/etc/passwd"), rtfd + QLatin1String("/out.html"));
    AppBookExtractor extractor{FolderItem(rtfd)};
    QStringList listed = extractor.list();
    listed.sort();
    // The listing is narrower than what can be read: TXT.rtf and the file without an extension are
    // left out, but TXT.rtf is still given by name below.
    EXPECT_EQ(listed, QStringList({".hidden.html", "pic.PNG", "sub/deep.png"}));
    EXPECT_EQ(extractor.extract(QStringLiteral("TXT.rtf")), std::optional<QByteArray>("{\\rtf1 hi}"));
    // Two of these names lead back to TXT.rtf inside the book, yet are refused: a ".." in the name
    // is enough, wherever it ends. The others are the link out and an absolute path.
    for (const char* name : {"out.html", "../Notes.rtfd/TXT.rtf", "/etc/passwd", "sub/../TXT.rtf"})
        EXPECT_EQ(extractor.extract(QString::fromLatin1(name)), std::nullopt) << name;

    const FolderItem copy(path(QStringLiteral("rtfd-copy")));
    ASSERT_EQ(extractor.extractAll(copy), copy);
    // An rtfd is copied from its top level: the subfolder, the hidden file and the link stay
    // behind. filesUnder shows hidden files, so .hidden.html is really absent.
    EXPECT_EQ(filesUnder(copy.path()), QStringList({"TXT.rtf", "notes", "pic.PNG"}));

    const QString html = path(QStringLiteral("site"));
    writeFile(html + QLatin1String("/index.html"), "<p>home</p>");
    writeFile(html + QLatin1String("/images/cover.jpg"), "jpg");
    // A link to a folder this time, so "etc/passwd" looks like an ordinary relative name and has
    // to be caught by following where it leads.
    QFile::link(QStringLiteral("/etc"), html + QLatin1String("/etc"));
    AppBookExtractor folder{FolderItem(html)};
    listed = folder.list();
    listed.sort();
    EXPECT_EQ(listed, QStringList({"images/cover.jpg", "index.html"}));
    EXPECT_EQ(folder.extract(QStringLiteral("images/cover.jpg")), std::optional<QByteArray>("jpg"));
    EXPECT_EQ(folder.extract(QStringLiteral("etc/passwd")), std::nullopt);
    const FolderItem whole(path(QStringLiteral("site-copy")));
    ASSERT_EQ(folder.extractAll(whole), whole);
    // A folder of HTML is copied with its subfolders, unlike the rtfd above, and the link is again
    // left out.
    EXPECT_EQ(filesUnder(whole.path()), QStringList({"images", "images/cover.jpg", "index.html"}));
}

TEST_F(AppBookExtractorTest, PdfPagesArePicturesOfTheirMediaBoxTurnedByTheirRotation)
{
    const QString pdf = path(QStringLiteral("three.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // At 72 dots per inch one unit is one point, so a Letter page measures 612 by 792.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 1; page <= 3; ++page) {
            // The writer starts with a page already open; a newPage() for the first would give
            // four pages.
            if (page > 1)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("page %1").arg(page));
        }
    }
    {
        // The rotation is written into the same file, and the document is closed at the end of the
        // block, before the extractor opens it.
        ZNTPDFLib::ZNTPDFDocument document{FolderItem(pdf)};
        document.page(2)->setRotation(90);
        ASSERT_TRUE(document.writeToFile(FolderItem(pdf)));
    }
    AppBookExtractor extractor{FolderItem(pdf)};
    EXPECT_EQ(extractor.list(), QStringList({"0001", "0002", "0003"}));
    const auto first = extractor.extract(QStringLiteral("0001"));
    ASSERT_TRUE(first);
    // One pixel per point. The turned page below has the two sides exchanged.
    EXPECT_EQ(QImage::fromData(*first, "TIFF").size(), QSize(612, 792));
    // The name is read as a number, so "2" finds the page that is listed as "0002".
    const auto turned = extractor.extract(QStringLiteral("2"));
    ASSERT_TRUE(turned);
    EXPECT_EQ(QImage::fromData(*turned, "TIFF").size(), QSize(792, 612));
    // Page numbers start at 1 and are plain digits: one past the end, zero, an empty name,
    // letters, a sign and an exponent are all refused.
    for (const char* name : {"0004", "0", "", "abc", "-1", "1e3"})
        EXPECT_EQ(extractor.extract(QString::fromLatin1(name)), std::nullopt) << name;
}

TEST_F(AppBookExtractorTest, DjvuPagesComeFromDjvulibre)
{
    QStringList pages;
    for (int i = 1; i <= 2; ++i) {
        QByteArray ppm = "P6\n40 30\n255\n";
        // 3 bytes for each of 40 x 30 pixels, all equal, which makes page 1 a grey of 60 and page
        // 2 a grey of 120. The pages can so be told apart by one pixel.
        ppm.append(QByteArray(40 * 30 * 3, char(i * 60)));
        const QString image = writeFile(path(QStringLiteral("p%1.ppm").arg(i)), ppm);
        const QString page = path(QStringLiteral("p%1.djvu").arg(i));
        ASSERT_TRUE(runTool("c44", {image, page}).succeeded());
        pages << page;
    }
    const QString book = path(QStringLiteral("two pages.djvu"));
    ASSERT_TRUE(runTool("djvm", QStringList{"-c", book} + pages).succeeded());
    AppBookExtractor extractor{FolderItem(book)};
    EXPECT_EQ(extractor.list(), QStringList({"0001", "0002"}));
    const auto second = extractor.extract(QStringLiteral("0002"));
    ASSERT_TRUE(second);
    EXPECT_EQ(QImage::fromData(*second, "TIFF").size(), QSize(40, 30));
    EXPECT_EQ(extractor.extract(QStringLiteral("0002")), second); // again, from nothing kept
    EXPECT_EQ(extractor.extract(QStringLiteral("0003")), std::nullopt);
    EXPECT_NE(extractor.error(), 0);

    // Fitted into a box: drawn by ddjvu at that size, proportions kept.
    const auto fitted = extractor.extractPicture(QStringLiteral("0002"), QSize(20, 20));
    ASSERT_TRUE(fitted);
    // Fitted pictures come as PPM, while whole pages are given as TIFF.
    const QImage small = QImage::fromData(*fitted, "PPM");
    // Halving 40 x 30 gives 20 x 15. The width fills the box and the height follows from it.
    EXPECT_EQ(small.size(), QSize(20, 15));
    // The DjVu encoding loses some detail, hence the margin of 10. It is still far from the 60 of
    // page 1, so the right page was drawn.
    EXPECT_NEAR(qGray(small.pixel(10, 7)), 120, 10);
    EXPECT_EQ(extractor.extractPicture(QStringLiteral("0002"), QSize()), second) << "no box: the whole page";
    // The page count kept is the file's: the book made again of one page has no page 2.
    ASSERT_TRUE(runTool("djvm", QStringList{"-c", book, pages.first()}).succeeded());
    // The same extractor is asked after the file changed under it. A page count remembered from
    // before, 2, would let this request through.
    EXPECT_EQ(extractor.extractPicture(QStringLiteral("0002"), QSize(20, 20)), std::nullopt);
    EXPECT_TRUE(extractor.extractPicture(QStringLiteral("0001"), QSize(20, 20)));
}

TEST_F(AppBookExtractorTest, ChmEntriesByTheirExactNames)
{
    const QString project = path(QStringLiteral("chm"));
    const QByteArray index = "<html><body>home</body></html>";
    const QByteArray page = "<html><body>\xc3\xa9t\xc3\xa9</body></html>";
    writeFile(project + QLatin1String("/index.html"), index);
    writeFile(project + QLatin1String("/sub/page.html"), page);
    // The project file names its pages relative to itself, so the compiler below is run in that
    // folder.
    writeFile(project + QLatin1String("/book.hhp"), "[OPTIONS]\r\nCompiled file=book.chm\r\nDefault topic=index.html\r\n"
                                                    "Title=Test\r\n\r\n[FILES]\r\nindex.html\r\nsub/page.html\r\n");
    const ToolResult made = runTool("chmcmd", {QStringLiteral("book.hhp")}, project);
    ASSERT_TRUE(made.succeeded()) << made.standardOutput.toStdString();
    AppBookExtractor extractor{FolderItem(project + QLatin1String("/book.chm"))};
    const QStringList names = extractor.list();
    EXPECT_TRUE(names.contains(QStringLiteral("/index.html")));
    EXPECT_TRUE(names.contains(QStringLiteral("/sub/page.html")));
    // The listing holds the system entries of the format as well, and its names begin with a
    // slash.
    EXPECT_TRUE(names.contains(QStringLiteral("/#SYSTEM")));
    EXPECT_EQ(extractor.extract(QStringLiteral("/sub/page.html")), std::optional<QByteArray>(page));
    // The same path in capitals is a different name and is not found.
    EXPECT_EQ(extractor.extract(QStringLiteral("/SUB/PAGE.HTML")), std::nullopt);
    const FolderItem out(path(QStringLiteral("chm-out")));
    // The lookup above failed and left its status; it is cleared so that the 0 checked below
    // speaks for the unpack alone.
    extractor.defaultStatus();
    ASSERT_EQ(extractor.extractAll(out), out);
    EXPECT_EQ(extractor.error(), 0); // the root "/" and the system entries are no skipped entries
    EXPECT_EQ(extractor.skippedEntries(), 0);
    // The leading slash of the entry is taken as the root of the book, so the page lands in the
    // destination and not at the root of the disk.
    EXPECT_EQ(readFile(out.path() + QLatin1String("/index.html")), index);
    EXPECT_EQ(readFile(out.path() + QLatin1String("/sub/page.html")), page);
}

// What libarchive refuses goes to lsar and unar, by index; a unar planted
// early on $PATH is never the one that runs, and a tool that hangs is
// killed at its time-out.
TEST_F(AppBookExtractorTest, RefusedArchivesGoToTheUnarToolsThroughTheRunner)
{
    const QString ace = writeFile(path(QStringLiteral("comic.cba")), QByteArray("not an archive libarchive knows"));
    const QString planted = path(QStringLiteral("planted"));
    const QString mark = path(QStringLiteral("planted-ran"));
    // Both planted scripts would create the same mark, so one check covers the listing and the
    // unpacking.
    writeFile(planted + QLatin1String("/unar"), "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
    writeFile(planted + QLatin1String("/lsar"), "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
    QFile::setPermissions(planted + QLatin1String("/unar"), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(planted + QLatin1String("/lsar"), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front, where a search of $PATH would find it first. The change holds for
    // the whole process, and no ASSERT stands before the line that undoes it.
    qputenv("PATH", QFile::encodeName(planted) + ':' + oldPath);
    AppBookExtractor extractor{FolderItem(ace)};
    EXPECT_TRUE(extractor.list().isEmpty());
    EXPECT_TRUE(extractor.extractAll(FolderItem(path(QStringLiteral("ace-out")))).isNull());
    qputenv("PATH", oldPath);
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_NE(extractor.error(), 0);

    // Fake tools: the listing names entry 0 by index; unar gets that index.
    const QString args = path(QStringLiteral("unar-args"));
    fakeTool("lsar", "echo '{\"lsarContents\":[{\"XADFileName\":\"p.txt\",\"XADIndex\":0,\"XADFileSize\":5}]}'");
    // The script writes its arguments one per line for the check below, then puts the 5 bytes the
    // listing announced into the folder it got as second argument.
    fakeTool("unar", "printf '%s\\n' \"$@\" > '" + args.toUtf8() + "'\nprintf hello > \"$2/p.txt\"");
    AppBookExtractor faked{FolderItem(ace)};
    EXPECT_EQ(faked.list(), QStringList({"p.txt"}));
    EXPECT_EQ(faked.extract(QStringLiteral("p.txt")), std::optional<QByteArray>("hello"));
    const QStringList unarArgs = QString::fromUtf8(readFile(args)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(unarArgs.size(), 8);
    // The first two arguments are left out because the output folder is not known beforehand. The
    // entry is asked for by its index, "0", so its name never reaches the command line.
    EXPECT_EQ(unarArgs.mid(2), QStringList({"-f", "-D", "-q", "-i", ace, "0"}));

    // With 300 ms in place of the normal limits, the test need not wait for the 30 second sleep.
    ExtractionLimits::testOnlySetTimeouts(300, 300, 300);
    // With exec the sleep is the process the runner started, so killing that process ends it, with
    // no child left running.
    fakeTool("lsar", "exec sleep 30");
    AppBookExtractor hanging{FolderItem(ace)};
    EXPECT_TRUE(hanging.list().isEmpty());
    EXPECT_EQ(hanging.error(), ExtractionStatus::kTimedOut);
}

} // namespace
