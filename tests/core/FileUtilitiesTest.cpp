/*
 * Exercises the file helpers on real files: extensions and file names, free names, text decoding,
 * paths confined to a folder, deletion of trees and counting of bytes. Tests with a table loop
 * over rows whose first text goes into the trace, so a failure names its case. The fixture's
 * helpers take paths relative to one temporary folder that lasts for a single test; rows that
 * write "text.txt" there overwrite that of the row before. Some tests lean on the system around
 * them: iconv and du serve as the reference, and others need the immutable attribute, the HOME
 * variable or a thread with a small stack.
 */
#include "core/FileUtilities.h"
#include "core/ZNTException.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"
#include "core/FolderItemPrinter.h"
#include "core/ToolRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace ZNTCoreLib;

namespace {

// Each test gets its own mDir. Files beside a folder under test, still inside mDir, play the part
// of the outside world that must not be reached or removed.
class FileUtilities : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return mDir.path() + QLatin1Char('/') + relative; }
    FolderItem item(const QString& relative) const { return FolderItem(path(relative)); }
    // Folders missing on the way are made too, so tests name deep paths directly. The default
    // content serves where only the file's existence counts.
    void addFile(const QString& relative, const QByteArray& bytes = "x") { writeFile(path(relative), bytes); }
    void addFolder(const QString& relative) { QDir().mkpath(path(relative)); }
    // The arguments are in the opposite order to QFile::link, which takes the target first. The
    // target need not exist, which is how the tests make dangling links; the folder that holds the
    // link must.
    void addLink(const QString& relative, const QString& target) { QFile::link(target, path(relative)); }

    QTemporaryDir mDir;
};

// Sets or clears the immutable attribute; false where the file system or the
// user cannot.
bool setImmutable(const QString& path, bool on)
{
    // Reading rights are enough for the attribute calls, and O_NONBLOCK keeps the open from
    // waiting if the path is a pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The present flags are read first and a single bit is changed, so the file's other attributes
    // survive.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting this bit takes a special privilege on Linux, so for an ordinary user the call
        // fails and the result is false.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

TEST(FileExtension, TakesTheTextAfterTheLastDot)
{
    struct Row { const char* why; const char* name; const char* extension; };
    // A leading dot counts like any other: ".profile" gives "profile", not an empty extension.
    // When the last dot ends the name, nothing follows it and the result is empty, as for a name
    // with no dot.
    const Row rows[] = {
        {"no dot", "Makefile", ""},
        {"case kept", "photo.JPG", "JPG"},
        {"last dot only", "a.tar.gz", "gz"},
        {"trailing dot", "name.", ""},
        {"leading dot only", ".profile", "profile"},
        {"dots everywhere", ".config.old.", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The folder is never created: the answer comes from the path's text.
        EXPECT_EQ(fileExtension(FolderItem(QStringLiteral("/books/") + QString::fromUtf8(r.name))), QString::fromUtf8(r.extension));
    }
    // No item at all is an error, in contrast to a name without an extension, which gives an empty
    // text.
    EXPECT_THROW(fileExtension(FolderItem()), ZNTException);
}

TEST(FileNameCheck, MakesOneSafeFileName)
{
    struct Row { const char* why; QString name; QString replacement; QString expected; };
    // In ".hidden:a/b" with "-", the first dot becomes "_" whatever the replacement is, then the
    // colon and the slash become "-": "_hidden-a-b". Each character is replaced on its own, so
    // "a::b" with "--" has four dashes. The replacement is cleaned too: "/x:" shrinks to "x",
    // which gives "axb". Dots further in are kept, since without slashes they no longer climb.
    const Row rows[] = {
        {"leading dot, colon and slash", ".hidden:a/b", "-", "_hidden-a-b"},
        {"empty replacement", ".hidden:a/b", "", "_hiddenab"},
        {"leading dot is always an underscore", ".x", "#", "_x"},
        {"only the first dot", "..", "-", "_."},
        {"climbing path is one name", "a/../b", "_", "a_.._b"},
        {"absolute path is one name", "/etc/passwd", "_", "_etc_passwd"},
        {"longer replacement", "a::b", "--", "a----b"},
        {"title with a colon", "Dune: Messiah", " -", "Dune - Messiah"},
        {"nul character", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "_", "a_b"},
        {"replacement cannot bring slashes back", "a/b", "/x:", "axb"},
        {"empty name", "", "-", ""},
        {"nothing to change", "Émile Zola.epub", "-", "Émile Zola.epub"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntFileNameCheck(r.name, r.replacement), r.expected);
    }
}

TEST_F(FileUtilities, AutoRenameFindsTheFirstFreeName)
{
    struct Row { const char* why; QStringList present; const char* name; const char* expected; };
    // The number goes before the first dot, not the last: "archive.tar.gz" becomes
    // "archive_1.tar.gz". In ".hidden" the first dot is at the start, so the number leads the
    // name: "_1.hidden". Counting begins at 1 and passes over taken names, so with notes.txt and
    // notes_1.txt present the answer is notes_2.txt.
    const Row rows[] = {
        {"free name stays", {}, "book.epub", "book.epub"},
        {"first number", {"book.epub"}, "book.epub", "book_1.epub"},
        {"next number", {"notes.txt", "notes_1.txt"}, "notes.txt", "notes_2.txt"},
        {"number before the first dot", {"archive.tar.gz"}, "archive.tar.gz", "archive_1.tar.gz"},
        {"no dot", {"README"}, "README", "README_1"},
        {"leading dot", {".hidden"}, ".hidden", "_1.hidden"},
        {"a folder too", {"Books/"}, "Books", "Books_1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new folder for each row, because files left by one row would count as taken names in
        // the next.
        QTemporaryDir dir;
        for (const QString& p : r.present) {
            // A slash at the end marks a folder in the table; the other names become files.
            if (p.endsWith(QLatin1Char('/')))
                QDir().mkpath(dir.path() + QLatin1Char('/') + p);
            else
                writeFile(dir.path() + QLatin1Char('/') + p, "x");
        }
        const FolderItem given(dir.path() + QLatin1Char('/') + QString::fromUtf8(r.name));
        EXPECT_EQ(zntFileAutoRename(given).path(), dir.path() + QLatin1Char('/') + QString::fromUtf8(r.expected));
    }
    // A null item comes back null, with no exception, unlike fileExtension().
    EXPECT_TRUE(zntFileAutoRename(FolderItem()).isNull());
}

TEST_F(FileUtilities, AutoRenameCountsADanglingLinkAsTaken)
{
    addFile("book.epub");
    // A plain existence test follows links and would call book_1.epub free, since its target is
    // missing. The name is in use all the same, so the answer must move on to book_2.epub.
    addLink("book_1.epub", path("nowhere"));
    EXPECT_EQ(zntFileAutoRename(item("book.epub")), item("book_2.epub"));
    // A dangling link at the asked name is taken too: writing there would
    // write through the link.
    addLink("cover.jpg", path("nowhere"));
    EXPECT_EQ(zntFileAutoRename(item("cover.jpg")), item("cover_1.jpg"));
}

TEST_F(FileUtilities, LoadTextFollowsTheByteOrderMark)
{
    const QString word = QStringLiteral("héllo ☃");
    // Both texts start with their mark, then the loop adds the same UTF-16 units in opposite byte
    // orders: é, U+00E9, becomes E9 00 in le and 00 E9 in be.
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    for (const QChar c : word) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    struct Row {
        const char* why;
        QByteArray bytes;
        std::optional<QStringConverter::Encoding> asked;
        QString expected;
    };
    // The rows fix an order: a mark wins, then the encoding asked for, then UTF-8 if the bytes are
    // valid, and last a guess. Byte 93 shows the difference: as Latin-1 asked for it is the
    // control character U+0093, as guessed Windows-1252 it is an opening quote. Some literals are
    // split, as in "\xE7" "aient", because a hex escape would swallow the letter "a" as one more
    // digit.
    const Row rows[] = {
        {"UTF-16 little-endian mark wins over the asked encoding", le, QStringConverter::Latin1, word},
        {"UTF-16 big-endian mark", be, std::nullopt, word},
        {"UTF-8 mark is dropped", QByteArray("\xEF\xBB\xBF") + word.toUtf8(), QStringConverter::Latin1, word},
        {"no mark: the asked encoding", "caf\xE9", QStringConverter::Latin1, QStringLiteral("café")},
        {"no mark, none asked: UTF-8", word.toUtf8(), std::nullopt, word},
        {"a second mark is text", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), std::nullopt, QString(QChar(0xFEFF)) + QLatin1Char('a')},
        {"one byte", "a", std::nullopt, "a"},
        {"empty file", "", std::nullopt, ""},
        {"no mark, none asked, no UTF-8: Latin-1 read as Windows-1252", "Ils avan\xE7" "aient", std::nullopt,
         QStringLiteral("Ils avan\u00e7aient")},
        {"Windows-1252's own quotes and dashes", "\x93Oui\x94 \x96 l\x92homme", std::nullopt,
         QStringLiteral("\u201cOui\u201d \u2013 l\u2019homme")},
        {"no mark, no UTF-8, an encoding asked: that one", "caf\xE9\x93", QStringConverter::Latin1, QStringLiteral("caf\u00e9\u0093")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        addFile("text.txt", r.bytes);
        EXPECT_EQ(zntLoadText(item("text.txt"), r.asked), r.expected);
        // Loading from a file and decoding bytes in memory must agree, so both run on every row.
        EXPECT_EQ(zntDecodeText(r.bytes, r.asked), r.expected) << "bytes already read decode alike";
    }
}

// Texts without a mark in the encodings plain-text books come in, written
// so by iconv: each is found out and read whole, and so is its first half
// cut a byte into a character (that character left out).
TEST_F(FileUtilities, LoadTextFindsTheEncodingOfAnUnmarkedText)
{
    // Contains œ, which Windows-1252 has and Latin-1 has not, so a reader that settles for Latin-1
    // fails on it.
    const QString latin = QStringLiteral("\u00c0 c\u00f4t\u00e9 de la fen\u00eatre, un gar\u00e7on lisait \u00ab Les Mis\u00e9rables \u00bb.\n"
                                         "Le c\u0153ur a ses raisons que la raison ne conna\u00eet point.\n");
    const QString chinese = QStringLiteral("\u7b2c\u4e00\u7ae0\n\u5979\u8d70\u8fdb\u4e86\u5b89\u9759\u7684\u6e2f\u53e3\uff0c"
                                           "\u770b\u5230\u6e14\u6c11\u4eec\u6b63\u5728\u4fee\u8865\u6e14\u7f51\u3002\n");
    const QString japanese = QStringLiteral("\u9759\u304b\u306a\u6e2f\u306e\u671d\u3001\u6f01\u5e2b\u305f\u3061\u306f"
                                            "\u7db2\u3092\u76f4\u3057\u3066\u3044\u305f\u3002\n");
    const QString korean = QStringLiteral("\uc870\uc6a9\ud55c \ud56d\uad6c\uc758 \uc544\uce68, \uc5b4\ubd80\ub4e4\uc740 "
                                          "\uadf8\ubb3c\uc744 \uace0\uce58\uace0 \uc788\uc5c8\ub2e4.\n");
    struct Row {
        const char* encoding;                        // iconv's name
        QString text;
    };
    // Naming the byte order, as in UTF-16LE, makes iconv leave out the mark. Big5 has a text of
    // its own in traditional characters, since it cannot hold the simplified ones of the text used
    // for GB18030.
    const Row rows[] = {
        {"UTF-16LE", latin},
        {"UTF-16BE", latin},
        {"UTF-16LE", QStringLiteral("Plain words, nothing more.\n")},
        {"GB18030", chinese},
        {"SHIFT_JIS", japanese},
        {"EUC-JP", japanese},
        {"EUC-KR", korean},
        {"BIG5", QStringLiteral("\u5979\u8d70\u9032\u4e86\u5b89\u975c\u7684\u6e2f\u53e3\uff0c\u770b\u5230\u6f01\u6c11\u5011"
                                "\u6b63\u5728\u4fee\u88dc\u6f01\u7db2\u3002\u5929\u7a7a\u662f\u7070\u8272\u7684\u3002\n")},
        {"WINDOWS-1252", latin},
        {"UTF-8", latin + chinese},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.encoding);
        // Repeated so that the half decoded below still gives the detection enough to go by.
        const QString text = r.text.repeated(4);
        addFile("source.txt", text.toUtf8());
        const ToolResult converted = runToolForFixture(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                                                            QString::fromLatin1(r.encoding), path("source.txt")});
        // Stops here if iconv failed, since the bytes would then say nothing about the decoder.
        ASSERT_TRUE(converted.succeeded()) << converted.errorText.toStdString();
        const QByteArray bytes = converted.standardOutput;
        addFile("text.txt", bytes);
        EXPECT_EQ(zntLoadText(item("text.txt")), text);
        // Half the bytes and one more. The plain UTF-16LE text has 27 characters, 108 when
        // repeated, in 216 bytes: the cut leaves 109 bytes, which is 54 whole characters and one
        // stray byte, and 54 characters must come back.
        const QString start = zntDecodeText(bytes.left(bytes.size() / 2 + 1), std::nullopt, TextBytes::Opening);
        // A third is asked for, not half, because characters differ in length: in the mixed UTF-8
        // text the French letters take one or two bytes and the Chinese ones three, so half the
        // bytes need not be half the characters.
        EXPECT_TRUE(start.size() > text.size() / 3 && text.startsWith(start)) << start.toStdString();
        // A cut character must be left out altogether, not shown as U+FFFD.
        EXPECT_FALSE(start.contains(QChar::ReplacementCharacter)) << start.toStdString();
    }
}

// A whole text keeps its last character, whatever it ends in; only the
// opening of a longer text leaves out a character cut at its end, the rest
// of which follows.
TEST_F(FileUtilities, AWholeTextKeepsItsLastCharacter)
{
    // iconv's Shift_JIS of 静かな港の朝、漁師たちは網を直していた。, three times
    const QByteArray japanese =
        QByteArray::fromHex("90c382a982c88d6082cc92a981418b998e7482bd82bf82cd96d482f092bc82b582c482a282bd8142").repeated(3);
    // The same sentence in Unicode: 20 characters, each two bytes in the Shift_JIS form above, so
    // one sentence is 40 bytes and the three are 120.
    const QString sentence = QStringLiteral("\u9759\u304b\u306a\u6e2f\u306e\u671d\u3001\u6f01\u5e2b\u305f\u3061\u306f"
                                            "\u7db2\u3092\u76f4\u3057\u3066\u3044\u305f\u3002");
    struct Row {
        const char* why;
        QByteArray bytes;
        std::optional<QStringConverter::Encoding> asked;
        QString whole;
        // What the same bytes give as TextBytes::Opening, where an unfinished character at the end
        // is expected and dropped.
        QString opening;
    };
    // C3 opens a two-byte character in UTF-8. At the end of a whole text it makes "caf\xC3"
    // invalid UTF-8, so the guess reads it as "Ã"; with UTF-8 asked for it becomes U+FFFD; in an
    // opening it is left out. The UTF-16 row gives its length, 5, because the text would otherwise
    // end at its first zero byte. In the last row the cut at a third falls after 40 bytes, between
    // two sentences, so FF splits no character.
    const Row rows[] = {
        {"Latin-1 ending in an accented letter", "Le caf\xE9", std::nullopt, QStringLiteral("Le caf\u00e9"), QStringLiteral("Le caf")},
        {"a long Latin-1 text ending so", QByteArray(500, 'a') + "\n\xC9", std::nullopt,
         QString(500, u'a') + QStringLiteral("\n\u00c9"), QString(500, u'a') + u'\n'},
        {"one accented letter alone", "\xE9", std::nullopt, QStringLiteral("\u00e9"), QString()},
        {"UTF-8 cut inside its last letter: as a whole it is no UTF-8", "caf\xC3", std::nullopt,
         QStringLiteral("caf\u00c3"), QStringLiteral("caf")},
        {"UTF-8 asked, cut inside its last letter: shown cut", "caf\xC3", QStringConverter::Utf8,
         QStringLiteral("caf\uFFFD"), QStringLiteral("caf")},
        {"UTF-16 without a mark, a byte short", QByteArray("H\0i\0!", 5), std::nullopt, QStringLiteral("Hi\uFFFD"),
         QStringLiteral("Hi")},
        {"Shift_JIS cut inside its last letter", japanese.chopped(1), std::nullopt,
         sentence.repeated(3).chopped(1) + QChar(QChar::ReplacementCharacter), sentence.repeated(3).chopped(1)},
        {"Shift_JIS with a byte that is no character: U+FFFD there, no control character",
         japanese.left(japanese.size() / 3) + '\xFF' + japanese.mid(japanese.size() / 3), std::nullopt,
         sentence + QChar(QChar::ReplacementCharacter) + sentence.repeated(2),
         sentence + QChar(QChar::ReplacementCharacter) + sentence.repeated(2)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        addFile("text.txt", r.bytes);
        EXPECT_EQ(zntLoadText(item("text.txt"), r.asked), r.whole);
        EXPECT_EQ(zntDecodeText(r.bytes, r.asked), r.whole);
        EXPECT_EQ(zntDecodeText(r.bytes, r.asked, TextBytes::Opening), r.opening);
    }
}

TEST_F(FileUtilities, LoadTextOfWhatIsNoFileIsEmpty)
{
    addFolder("folder");
    // A folder, a missing file and a null item all read as an empty text without an exception, so
    // callers cannot tell them from an empty file by the result.
    EXPECT_EQ(zntLoadText(item("folder")), QString());
    EXPECT_EQ(zntLoadText(item("missing.txt")), QString());
    EXPECT_EQ(zntLoadText(FolderItem()), QString());
}

TEST_F(FileUtilities, RelativePathsResolveOnlyInsideTheirFolder)
{
    // Exists, but beside the book's folder: a null answer for it comes from the confinement, not
    // from a missing file.
    addFile("secret.txt");
    addFile("book/content.opf");
    addFile("book/OEBPS/text/ch1.xhtml");
    addFile("book/OEBPS/images/c.jpg");
    addFile("book/OEBPS/text/a#b.xhtml");
    // Used as a base next to the folder itself. With a file as base, paths start from the folder
    // that holds it, so both bases must give the same answers.
    const FolderItem opf = item("book/content.opf");
    const FolderItem folder = item("book");

    struct Row { const char* why; QString path; const char* expected; }; // nullptr: none
    // "OEBPS/text/a#b.xhtml#x" is cut at the first hash and looks for "OEBPS/text/a", which does
    // not exist, although a#b.xhtml does. "../book/content.opf" would end at a real file inside,
    // yet is refused because it leaves the folder on the way. "OEBPS/text/../../../secret.txt"
    // goes down two and up three. "OEBPS/.." ends at the folder itself, which is not a result
    // either.
    const Row rows[] = {
        {"leading and trailing slash, fragment", "/OEBPS/text/ch1.xhtml#p2/", "book/OEBPS/text/ch1.xhtml"},
        {"plain", "OEBPS/text/ch1.xhtml", "book/OEBPS/text/ch1.xhtml"},
        {"sibling of the base", "content.opf", "book/content.opf"},
        {"dot and empty parts", "./OEBPS//text/./ch1.xhtml", "book/OEBPS/text/ch1.xhtml"},
        {"dot-dot that stays inside", "OEBPS/text/../images/c.jpg", "book/OEBPS/images/c.jpg"},
        {"cut at the first hash of the last part", "OEBPS/text/a#b.xhtml#x", nullptr},
        {"missing file", "OEBPS/text/ch2.xhtml", nullptr},
        {"missing folder on the way", "OEBPS/nothing/ch1.xhtml", nullptr},
        {"a file is no folder", "content.opf/x", nullptr},
        {"dot-dot out of the folder", "../secret.txt", nullptr},
        {"dot-dot out is refused, not clamped", "../content.opf", nullptr},
        {"climb out and back in", "../book/content.opf", nullptr},
        {"dot-dot out after going in", "OEBPS/../../secret.txt", nullptr},
        {"deep climb", "OEBPS/text/../../../secret.txt", nullptr},
        {"only dot-dot", "..", nullptr},
        {"back to the folder itself", "OEBPS/..", nullptr},
        {"absolute path stays under the folder", "/etc/passwd", nullptr},
        {"double slash", "//etc/passwd", nullptr},
        {"absolute path to a real file outside", path("secret.txt"), nullptr},
        {"only slashes", "/", nullptr},
        {"only a fragment", "#top", nullptr},
        {"empty", "", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Rows without an expected path compare with a null item, so a refusal and a missing file
        // look the same to the caller.
        const FolderItem expected = r.expected ? item(QString::fromUtf8(r.expected)) : FolderItem();
        EXPECT_EQ(zntFolderitemFromRelativePath(r.path, opf), expected) << r.path.toStdString();
        EXPECT_EQ(zntFolderitemFromRelativePath(r.path, folder), expected) << "folder as base";
    }
    // A file's own path: a "#" in its name is part of it, and the path is
    // confined as any.
    addFile("book/OEBPS/text/C# Notes.xhtml");
    EXPECT_EQ(zntFolderitemFromRelativeFilePath(QStringLiteral("OEBPS/text/C# Notes.xhtml"), folder), item("book/OEBPS/text/C# Notes.xhtml"));
    EXPECT_TRUE(zntFolderitemFromRelativePath(QStringLiteral("OEBPS/text/C# Notes.xhtml"), folder).isNull()) << "an address's anchor";
    EXPECT_TRUE(zntFolderitemFromRelativeFilePath(QStringLiteral("OEBPS/text/ch1.xhtml#p2"), folder).isNull());
    EXPECT_TRUE(zntFolderitemFromRelativeFilePath(QStringLiteral("OEBPS/../../secret.txt"), folder).isNull());
}

TEST_F(FileUtilities, RelativePathWithoutBaseStartsAtHome)
{
    addFile("Documents/list.txt");
    const QByteArray home = qgetenv("HOME");
    // Makes the fixture's folder the home folder for the two lookups. The variable is
    // process-wide, so it is put back before the checks and other tests do not see it.
    qputenv("HOME", QFile::encodeName(mDir.path()));
    const FolderItem found = zntFolderitemFromRelativePath(QStringLiteral("Documents/list.txt"), FolderItem());
    // Steps out of the home folder and back in by its own name. The place exists, so null here
    // means that the climb was refused.
    const FolderItem escaped = zntFolderitemFromRelativePath(QStringLiteral("../") + QFileInfo(mDir.path()).fileName(), FolderItem());
    qputenv("HOME", home);
    EXPECT_EQ(found, item("Documents/list.txt"));
    EXPECT_TRUE(escaped.isNull());
}

TEST_F(FileUtilities, RecursiveDeleteRemovesATreeButNothingALinkPointsTo)
{
    // Lies next to the tree and is reached from it through a link, so a deletion that follows
    // links would destroy it.
    addFile("outside/keep.txt");
    addFile("tree/a.txt");
    addFile("tree/.hidden");
    addFile("tree/sub/deeper/b.txt");
    addFolder("tree/empty");
    addLink("tree/sub/out", path("outside"));
    addLink("tree/dangling", path("nowhere"));
    // A name that is not valid UTF-8.
    const QByteArray raw = QFile::encodeName(path("tree/sub")) + "/bad\xFF\xFEname";
    ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644));
    // A read-only file is no obstacle: on Unix, removing a name depends on the rights of its
    // folder, not on those of the file.
    QFile::setPermissions(path("tree/a.txt"), QFile::ReadOwner);

    // Zero is the answer when the whole tree went, the badly encoded name and the dangling link
    // included.
    EXPECT_EQ(recursiveDelete(item("tree")), 0);
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_TRUE(QFileInfo::exists(path("outside/keep.txt")));
}

TEST_F(FileUtilities, RecursiveDeleteOfALinkRemovesOnlyTheLink)
{
    addFile("target/keep.txt");
    addLink("link", path("target"));
    EXPECT_EQ(recursiveDelete(item("link")), 0);
    // Asks about the link itself. exists() would follow it and answer for the target, which must
    // still be there.
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("target/keep.txt")));
}

TEST_F(FileUtilities, RecursiveDeleteOfAFileAndOfNothing)
{
    addFile("one.txt");
    EXPECT_EQ(recursiveDelete(item("one.txt")), 0);
    EXPECT_FALSE(QFileInfo::exists(path("one.txt")));
    // A missing item gives -50, while a null item throws: the first is a result to check, the
    // second a misuse.
    EXPECT_EQ(recursiveDelete(item("missing")), -50);
    EXPECT_THROW(recursiveDelete(FolderItem()), ZNTException);
}

TEST_F(FileUtilities, RecursiveDeleteLeavesALockedItem)
{
    addFile("locked/a.txt");
    // Not every file system or user can set the attribute, and without it the file would simply be
    // deleted.
    if (!setImmutable(path("locked/a.txt"), true))
        GTEST_SKIP() << "the file system here has no immutable attribute";
    // The item asked for could not be removed, so the answer is -50, as for a missing one.
    EXPECT_EQ(recursiveDelete(item("locked/a.txt")), -50);
    EXPECT_TRUE(QFileInfo::exists(path("locked/a.txt")));
    // Locked inside the tree: the rest goes, the result says not all did.
    addFile("locked/b.txt");
    // Inside a tree one obstacle does not stop the work: b.txt goes, a.txt and so its folder stay,
    // and the result is 1, not -50.
    EXPECT_EQ(recursiveDelete(item("locked")), 1);
    EXPECT_TRUE(QFileInfo::exists(path("locked/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("locked/b.txt")));
    // Without this the temporary folder could not be removed at the end. The checks since the lock
    // are EXPECTs, which let the test run on to this line even if they fail.
    setImmutable(path("locked/a.txt"), false);
}

// What a folder holds, byte for byte as `du -sb` counts it: the folders
// themselves, hidden files, links as links (never what they point to), a
// file with two names once, names that are not UTF-8.
TEST_F(FileUtilities, FolderBytesAreWhatDuCounts)
{
    // Outside the tree but linked to from inside: counting through either link would add these
    // 300000 bytes.
    addFile("outside/big.bin", QByteArray(300000, 'o'));
    addFile("tree/a.txt", QByteArray(1234, 'a'));
    addFile("tree/.hidden", QByteArray(77, 'h'));
    addFile("tree/sub/deeper/b.txt", QByteArray(40000, 'b'));
    addFolder("tree/empty");
    addLink("tree/sub/out", path("outside"));
    addLink("tree/big", path("outside/big.bin"));
    // A second name for the same file, so its 1234 bytes must be counted once.
    ASSERT_EQ(::link(QFile::encodeName(path("tree/a.txt")).constData(),
                     QFile::encodeName(path("tree/sub/a-again.txt")).constData()), 0);
    const QByteArray raw = QFile::encodeName(path("tree/sub")) + "/bad\xFF\xFEname";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);

    ToolRequest request;
    request.tool = QStringLiteral("du");
    // -s gives one total for the tree and -b counts apparent sizes in bytes, not the disk blocks
    // in use.
    request.arguments = {QStringLiteral("-sb"), path("tree")};
    const ToolResult du = ToolRunner().run(request);
    ASSERT_TRUE(du.succeeded()) << du.errorText.toStdString();
    // du prints the number, a tab and the path; the part before the tab is the count.
    const quint64 counted = QString::fromUtf8(du.standardOutput).section(QLatin1Char('\t'), 0, 0).toULongLong();
    // The files alone make 1234 + 77 + 40000 + 5 = 41316 bytes, and folders and links come on top.
    // This also catches output that could not be read as a number, which would give 0.
    ASSERT_GT(counted, 41316u);
    EXPECT_EQ(zntFolderBytes(item("tree")), counted);
    // A single file counts as its own size, with nothing added for the folder around it. What is
    // missing or null counts as 0.
    EXPECT_EQ(zntFolderBytes(item("tree/a.txt")), 1234u);
    EXPECT_EQ(zntFolderBytes(item("missing")), 0u);
    EXPECT_EQ(zntFolderBytes(FolderItem()), 0u);
}

// A folder 700 levels deep (as an unpacked archive may hold), counted and
// removed on a thread of 64 KB: a call per level would take far more.
TEST_F(FileUtilities, ATreeDeeperThanAThreadsStackIsCountedAndRemoved)
{
    QString deep = QStringLiteral("deep");
    // Adds two characters per level, so the path down to bottom.txt is 1415 characters long below
    // mDir, within Linux's limit of 4096 for one path.
    for (int level = 0; level < 700; ++level)
        deep += QStringLiteral("/d");
    addFile(deep + QStringLiteral("/bottom.txt"), QByteArray(4321, 'b'));
    quint64 bytes = 0;
    // Starts at a value the check below does not accept, so a deletion that never ran cannot pass
    // for a success.
    qint64 removed = -1;
    // The lambda writes to the test's own variables by reference, so they may be read only after
    // the thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        bytes = zntFolderBytes(item("deep"));
        removed = recursiveDelete(item("deep"));
    }));
    // Must be set before start(), since the size is applied when the thread is created.
    thread->setStackSize(64 * 1024);
    thread->start();
    // Limits the test to a minute if the work hangs, and makes sure both results are written
    // before they are read.
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60'000)));
    // The chain has 701 folders. If each adds at least one byte to the file's 4321, the total is
    // 5022 or more and passes the bound of 5021; skipped levels would show as a smaller sum.
    EXPECT_GT(bytes, 4321u + 700u) << "every folder and the file";
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(QFileInfo::exists(path("deep")));
}
