// Names that become files and folders (the one sanitiser) and the exports
// that write them: long titles in scripts of several bytes per character,
// links at the destination, failures reported as failures, the plain
// layout's own file names and a Calibre-style folder without a book file.
#include "BookTestSupport.h"

#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppFileNames.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QTextBoundaryFinder>
#include <optional>

namespace {

QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// 90 CJK characters (270 bytes), 70 emoji with a skin tone (8 bytes each,
// two surrogate pairs), 150 letters with two combining marks (5 bytes).
const QString& cjkTitle()
{
    static const QString title = repeated(QStringLiteral("書"), 45) + repeated(QStringLiteral("物語"), 22) + QStringLiteral("終");
    return title;
}

const QString& emojiTitle()
{
    static const QString title = repeated(QStringLiteral("\U0001F44D\U0001F3FD"), 70);
    return title;
}

const QString& combiningTitle()
{
    static const QString title = repeated(QStringLiteral("e\u0301\u0323"), 150);
    return title;
}

struct LongTitle {
    const char* why;
    QString title;
};

QList<LongTitle> longTitles()
{
    return {{"90 CJK characters", cjkTitle()},
            {"emoji with skin tones", emojiTitle()},
            {"letters with combining marks", combiningTitle()}};
}

// Whether text ends on a grapheme boundary of the text it was cut from.
bool endsOnABoundary(const QString& whole, const QString& cut)
{
    if (!whole.startsWith(cut))
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    graphemes.setPosition(cut.size());
    return graphemes.isAtBoundary();
}

class BookExport : public BookTest {
protected:
    QString target(const QString& name)
    {
        const QString path = outsidePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Whether anything at all lies outside the folders named.
    QStringList entriesOutside(const QStringList& allowed)
    {
        QStringList out;
        QDirIterator it(outsidePath("."), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (!allowed.contains(name))
                out.append(name);
        }
        return out;
    }
};

} // namespace

// Names are cut to the file system's 255 bytes of UTF-8, on a character
// boundary, leaving room for what the caller appends.
TEST(FileNames, CutToTheByteLimitOnACharacterBoundary)
{
    struct Row { const char* why; QString name; qsizetype reserved; };
    const Row rows[] = {
        {"90 CJK characters", cjkTitle(), 0},
        {"90 CJK characters, room for an extension", cjkTitle(), 6},
        {"emoji with skin tones", emojiTitle(), 0},
        {"emoji, room for a package and a number", emojiTitle(), 19},
        {"combining marks", combiningTitle(), 0},
        {"combining marks, room for an extension", combiningTitle(), 5},
        {"family emoji joined by ZWJ", repeated(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 20), 0},
        {"ASCII of 300", QString(300, u'a'), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString name = AppFileNames::safeName(r.name, QString(), r.reserved);
        EXPECT_LE(name.toUtf8().size(), AppFileNames::kMaxNameBytes - r.reserved);
        EXPECT_GT(name.toUtf8().size(), AppFileNames::kMaxNameBytes - r.reserved - 20) << "not cut more than needed";
        EXPECT_TRUE(endsOnABoundary(r.name, name)) << name.size();
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no lone surrogate";
    }
    // A short name stays whole; a cut never leaves a trailing blank or dot.
    EXPECT_EQ(AppFileNames::safeName(QStringLiteral("書物")), QStringLiteral("書物"));
    EXPECT_EQ(AppFileNames::safeName(QString(253, u'a') + QStringLiteral(" .xyz")), QString(253, u'a'));

    // A file name keeps its extension when its base is cut.
    const QString file = AppFileNames::safeFileName(cjkTitle() + QStringLiteral(".epub"));
    EXPECT_TRUE(file.endsWith(QLatin1String(".epub")));
    EXPECT_LE(file.toUtf8().size(), AppFileNames::kMaxNameBytes);
    EXPECT_TRUE(endsOnABoundary(cjkTitle(), file.chopped(5)));
    EXPECT_EQ(AppFileNames::safeFileName(QStringLiteral("Volume_07.epub")), QStringLiteral("Volume_07.epub"));
    EXPECT_EQ(AppFileNames::safeFileName(QStringLiteral("Notes.")), QStringLiteral("Notes"));
    EXPECT_EQ(AppFileNames::safeFileName(QStringLiteral("a/b.c/d")), QStringLiteral("a-b.c-d"));
}

// Each long title exports in every layout and as every exchange file, and
// comes back whole from the files that carry it.
TEST_F(BookExport, LongTitlesExportInEveryLayout)
{
    for (const LongTitle& t : longTitles()) {
        SCOPED_TRACE(t.why);
        QDir(outsidePath("out")).removeRecursively();
        const FolderItem out(target("out"));

        const QString libraryName = AppFileNames::safeName(t.title, QString(), 8) + QStringLiteral("_42.epub");
        auto book = bookWith(t.title, "en", {"Ann Lee"});
        book->resource()->setId(42);
        book->addFormat(formatOfFile(outsidePath("lib/") + libraryName));
        book->book()->setOwnerCollection(t.title);
        book->book()->setIndexInOwnerCollection(3);

        // Plain: the library's name without its id suffix.
        ASSERT_EQ(book->exportBook(out, ExportKind::DiskFolder), out);
        EXPECT_TRUE(QFile::exists(out.path() + u'/' + libraryName.chopped(8) + QStringLiteral(".epub")));

        // Package: read back with the whole title.
        const FolderItem package = book->exportBook(out, ExportKind::AppFolder);
        ASSERT_FALSE(package.isNull());
        EXPECT_TRUE(QFile::exists(package.path() + u'/' + package.name() + QStringLiteral(".fvbook/metadata.plist")));
        EXPECT_EQ(AppBook(package, ImportSource::BookPackages).book()->title(), t.title);

        // Calibre-style, series in the name: read back from metadata.opf.
        const FolderItem calibre = book->exportBook(out, ExportKind::CalibreFolder);
        ASSERT_FALSE(calibre.isNull());
        EXPECT_LE(calibre.name().toUtf8().size(), AppFileNames::kMaxNameBytes);
        EXPECT_EQ(AppBook(calibre, ImportSource::OPFFolder).book()->title(), t.title);
        // Again: the taken name gets its number within the limit.
        const FolderItem again = book->exportBook(out, ExportKind::CalibreFolder);
        ASSERT_FALSE(again.isNull());
        EXPECT_NE(again, calibre);

        // Exchange files of a collection and a contributor.
        const FolderItem series = AppBookCollection(t.title).exportTo(out);
        ASSERT_FALSE(series.isNull());
        EXPECT_TRUE(series.name().endsWith(QLatin1String(".fvser")));
        EXPECT_EQ(AppBookCollection(series).collection()->title(), t.title);
        const FolderItem person = AppBookContributor(t.title).exportTo(out);
        ASSERT_FALSE(person.isNull());
        EXPECT_TRUE(person.name().endsWith(QLatin1String(".fvcnt")));
    }
}

// What cannot be written is a failure, in every layout (/proc takes no new
// folder or file, not even from root).
TEST_F(BookExport, EveryExportReportsFailureAsFailure)
{
    if (!QFileInfo(QStringLiteral("/proc/self")).exists())
        GTEST_SKIP() << "no /proc";
    const FolderItem readOnly(QStringLiteral("/proc"));
    auto book = bookWith("Dune", "en", {"Ann Lee"});
    book->resource()->setId(42);
    book->addFormat(formatOfFile(outsidePath("lib/Dune_42.epub")));
    struct Row { const char* why; ExportKind kind; };
    const Row rows[] = {{"plain", ExportKind::DiskFolder}, {"package", ExportKind::AppFolder},
                        {"Calibre-style", ExportKind::CalibreFolder}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(book->exportBook(readOnly, r.kind).isNull());
    }
    EXPECT_TRUE(AppBookCollection(QStringLiteral("Dune")).exportTo(readOnly).isNull());
    EXPECT_TRUE(AppBookContributor(QStringLiteral("Ann Lee")).exportTo(readOnly).isNull());
}

// A link at a destination name, dangling or not, is never written through.
TEST_F(BookExport, LinksAtTheDestinationAreNeverFollowed)
{
    const QString victim = outsidePath("victim");
    const QString kept = writeFile(outsidePath("kept/file"), "keep me");
    struct Row { const char* why; const char* name; std::optional<ExportKind> kind; const char* exchange; };
    const Row rows[] = {
        {"plain layout, a format file's name", "Dune.epub", ExportKind::DiskFolder, nullptr},
        {"collection exchange file", "Dune.fvser", std::nullopt, "collection"},
        {"contributor exchange file", "Dune.fvcnt", std::nullopt, "contributor"},
    };
    for (const Row& r : rows) {
        for (const QString& linkTarget : {victim, kept}) {
            SCOPED_TRACE(std::string(r.why) + (linkTarget == victim ? ", dangling" : ", to a file outside"));
            QDir(outsidePath("out")).removeRecursively();
            const FolderItem out(target("out"));
            ASSERT_TRUE(QFile::link(linkTarget, out.path() + u'/' + QLatin1String(r.name)));
            FolderItem written;
            if (r.kind) {
                auto book = bookWith("Dune");
                book->resource()->setId(42);
                book->addFormat(formatOfFile(outsidePath("lib/Dune_42.epub")));
                written = book->exportBook(out, *r.kind);
            } else if (QLatin1String(r.exchange) == QLatin1String("collection")) {
                written = AppBookCollection(QStringLiteral("Dune")).exportTo(out);
            } else {
                written = AppBookContributor(QStringLiteral("Dune")).exportTo(out);
            }
            EXPECT_TRUE(written.isNull()) << "refused";
            EXPECT_FALSE(QFileInfo::exists(victim));
            EXPECT_EQ(readFile(kept), QByteArray("keep me"));
        }
    }

    // The same book refreshing its package finds a link planted in it.
    QDir(outsidePath("out")).removeRecursively();
    auto book = bookWith("Same");
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    picture.save(&pngBuffer, "PNG");
    book->book()->setCover(png);
    const FolderItem first = book->exportBook(FolderItem(target("out")), ExportKind::AppFolder);
    ASSERT_FALSE(first.isNull());
    for (const char* planted : {"Same.fvbook/cover.jpg", "Books"}) {
        SCOPED_TRACE(planted);
        const QString path = first.path() + u'/' + QLatin1String(planted);
        QDir(path).removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(victim, path));
        EXPECT_TRUE(book->exportBook(FolderItem(outsidePath("out")), ExportKind::AppFolder).isNull());
        EXPECT_FALSE(QFileInfo::exists(victim));
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link itself is left alone";
        QFile::remove(path);
    }

    // A Calibre-style folder name taken by a dangling link: the next name.
    QDir(outsidePath("out")).removeRecursively();
    ASSERT_TRUE(QFile::link(victim, target("out") + QStringLiteral("/Dune")));
    const FolderItem calibre = bookWith("Dune")->exportBook(FolderItem(outsidePath("out")), ExportKind::CalibreFolder);
    EXPECT_EQ(calibre.name(), QStringLiteral("Dune_1"));
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_EQ(entriesOutside({"out", "lib", "kept"}), QStringList());
}

// The plain layout keeps a file's own name; only the "_<id>" the library
// added (at the end of the base name, with the book's real id) goes.
TEST_F(BookExport, PlainLayoutKeepsTheFilesOwnName)
{
    struct Row { const char* why; qint64 id; const char* file; const char* exported; };
    const Row rows[] = {
        {"an unstored book keeps every digit", 0, "Volume_07.epub", "Volume_07.epub"},
        {"an unstored book keeps _0", 0, "Volume_0.epub", "Volume_0.epub"},
        {"the library's suffix goes", 42, "Dune_42.epub", "Dune.epub"},
        {"only at the end of the base name", 42, "Dune_42 Part_42.epub", "Dune_42 Part.epub"},
        {"not inside the name", 7, "Volume_07.epub", "Volume_07.epub"},
        {"not another id", 7, "Dune_42.epub", "Dune_42.epub"},
        {"not a name of the suffix alone", 42, "_42.epub", "_42.epub"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QDir(outsidePath("plain")).removeRecursively();
        const FolderItem out(target("plain"));
        auto book = bookWith("Any");
        if (r.id > 0)
            book->resource()->setId(r.id);
        book->addFormat(formatOfFile(outsidePath("lib/") + QLatin1String(r.file)));
        ASSERT_EQ(book->exportBook(out, ExportKind::DiskFolder), out);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(r.exported)});
        QDir(outsidePath("lib")).removeRecursively();
    }
}

// A Calibre-style folder with metadata.opf and a cover but no book file (a
// book with no file, as another manager exports it, and as we do) imports as
// that book, with its metadata and cover.
TEST_F(BookExport, CalibreStyleFolderWithoutABookFileImportsAsThatBook)
{
    // Another manager's folder.
    const QString theirs = outsidePath("paper");
    QDir().mkpath(theirs);
    for (const char* name : {"metadata.opf", "cover.jpg"})
        ASSERT_TRUE(QFile::copy(testDataPath(FV_TEST_DATA_DIR, QStringLiteral("paper_book/") + QLatin1String(name)),
                                theirs + u'/' + QLatin1String(name)));
    for (ImportSource kind : {ImportSource::Folder, ImportSource::OPFFolder}) {
        SCOPED_TRACE(qint64(kind));
        AppBook paper(FolderItem(theirs), kind);
        EXPECT_EQ(paper.book()->title(), QStringLiteral("A Field Guide to Mosses"));
        EXPECT_EQ(paper.book()->authors(), QStringList{QStringLiteral("Ada Moor")});
        EXPECT_EQ(paper.book()->ownerCollection(), QStringLiteral("Northern Flora"));
        EXPECT_EQ(paper.book()->indexInOwnerCollection(), 2);
        EXPECT_EQ(paper.book()->category(), QStringLiteral("Botany;Field guides"));
        EXPECT_TRUE(paper.book()->valueForKey(QStringLiteral("identifier")).toStringList().contains(
            QStringLiteral("ISBN|9780306406157")));
        EXPECT_EQ(paper.imageForCover().size(), QSize(60, 90));
        EXPECT_TRUE(paper.availableFormats().isEmpty());
    }

    // Ours, exported and read back.
    auto book = bookWith("Herbarium", "en", {"Bo Chen"});
    book->book()->setCategory(QStringLiteral("Botany;Plants"));
    book->book()->setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("0-306-40615-2"))});
    QImage cover(40, 64, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    book->book()->setCover(bytes);
    const FolderItem folder = book->exportBook(FolderItem(target("ours")), ExportKind::CalibreFolder);
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"cover.jpg", "metadata.opf"}));
    AppBook back(folder, ImportSource::Folder);
    EXPECT_EQ(back.book()->title(), QStringLiteral("Herbarium"));
    EXPECT_EQ(back.book()->authors(), QStringList{QStringLiteral("Bo Chen")});
    EXPECT_EQ(back.book()->category(), QStringLiteral("Botany;Plants"));
    EXPECT_EQ(back.book()->valueForKey(QStringLiteral("identifier")).toStringList(),
              QStringList{QStringLiteral("ISBN|0306406152")});
    EXPECT_EQ(back.imageForCover().size(), QSize(40, 64));
}
