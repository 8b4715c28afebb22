/*
 * Pins how a block of bytes, held with a kind string, a label and a user value, turns into text, a
 * URL or a file item, and how it is built from each of text and file items. Table tests push rows
 * through the same calls, and SCOPED_TRACE names the row that fails. file() does the resolving and
 * leaves its outcome in error(), so error() is read after file(). Later tests cover copying,
 * cloning and equality, paths relative to a library folder, and a round trip through a property
 * list on disk.
 */
#include "core/ZNTDataReference.h"
#include "support/TestSupport.h"
#include "core/FolderItemPrinter.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// The kind expected for text that looks like neither a URL nor a path, such as an empty string or
// a.epub.
const QString kGenericBinary = QStringLiteral("binaryType:application/x-binary");

// Takes the kind outright, so nothing is inferred from the bytes as it is when a reference is
// built from a QString alone. An empty kind is let through, and ClonesOnlyWhenValid uses that to
// get an invalid reference.
std::shared_ptr<ZNTDataReference> reference(const QByteArray& content, const QString& kind)
{
    return std::make_shared<ZNTDataReference>(content, kind);
}

} // namespace

TEST(DataReference, BinaryKindsComeFromTheTemplate)
{
    // The argument follows the prefix unchanged, with its dots or slash kept.
    EXPECT_EQ(ZNTDataReference::binaryType(QStringLiteral("public.png")), QStringLiteral("binaryType:public.png"));
    EXPECT_EQ(ZNTDataReference::binaryType(QStringLiteral("application/x-binary")), kGenericBinary);
}

// The URL rows contain slashes too, so the URL check has to win over the path check. Among the
// other rows a slash decides: Books/a.epub is a path, while a.epub falls back to the generic
// binary kind.
TEST(DataReference, FromStringInfersTheKind)
{
    struct Row { const char* why; QString text; QString kind; };
    const Row rows[] = {
        {"empty text", "", kGenericBinary},
        {"web URL", "https://example.com/a?b=1", "urlType"},
        {"file URL", "file:///home/me/a.epub", "urlType"},
        {"absolute path", "/home/me/a.epub", "pathType"},
        {"relative path", "Books/a.epub", "pathType"},
        {"bare file name", "a.epub", kGenericBinary},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTDataReference ref(r.text);
        EXPECT_EQ(ref.dataType(), r.kind);
        // Has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(ref.content().has_value()) << "content is never none after fromString";
        EXPECT_EQ(*ref.content(), r.text.toUtf8());
        EXPECT_EQ(ref.toString(QStringConverter::Utf8), r.text);
        // Holds for the empty row as well: zero bytes of content do not make a reference invalid.
        EXPECT_TRUE(ref.isValid());
    }
    // The braces matter: with parentheses this would declare a function instead of a variable. A
    // null QString still gives a block of 0 bytes, not a missing one.
    ZNTDataReference empty{QString()};
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.content()->size(), 0);
}

// fromString() works on a reference already in use, and the label and user value set before the
// call have to survive it.
TEST(DataReference, FromStringKeepsLabelAndUserValue)
{
    ZNTDataReference ref(QByteArray("x"), QStringLiteral("pathType"));
    ref.setLabel(QStringLiteral("My book"));
    ref.setUserData(42);
    ref.fromString(QStringLiteral("https://example.com"));
    EXPECT_EQ(ref.label(), QStringLiteral("My book"));
    EXPECT_TRUE(variantEquals(ref.userData(), 42));
}

// A null item has two meanings, told apart by the status. With 0 the content simply names no local
// file, as with a web URL. With another value it could not be resolved: 1000 for a relative or
// empty path or an unusable file URL, -2053 for the two macOS formats.
TEST(DataReference, ResolvesTheFileByKind)
{
    // Spelled out by hand, a prefix followed by the plain path, so the row pins the stored format
    // itself and not merely what the class writes and reads back.
    const QByteArray savedLink = QByteArray("folvane-savedlink:") + "/srv/books/a.epub";
    struct Row { const char* why; QByteArray content; QString kind; const char* path; qint64 status; };
    // The macOS rows pass a length of 8 because their bytes include zeros; without it the first
    // would end at once and be empty. Its literal is split before alis since a hex escape takes
    // every hex digit that follows, and \x00a would become one byte, 0x0A.
    const Row rows[] = {
        {"native path", "/srv/books/x y.epub", "pathType", "/srv/books/x y.epub", 0},
        {"kind ignores case", "/srv/a.epub", "PATHTYPE", "/srv/a.epub", 0},
        {"missing file still gives an item", "/no/such/file", "pathType", "/no/such/file", 0},
        {"relative path is not a native path", "books/a.epub", "pathType", nullptr, 1000},
        {"empty path", "", "pathType", nullptr, 1000},
        {"encoded file URL", "file:///srv/books/x%20y.epub", "urlType", "/srv/books/x y.epub", 0},
        {"file URL in capitals", "FILE:///srv/a.epub", "urlType", "/srv/a.epub", 0},
        {"localhost file URL", "file://localhost/srv/a.epub", "urlType", "/srv/a.epub", 0},
        {"file URL on another host", "file://server/share/a.epub", "urlType", nullptr, 1000},
        {"relative file URL", "file:a.epub", "urlType", nullptr, 1000},
        {"web URL: no file, no fault", "https://example.com/a.epub", "urlType", nullptr, 0},
        {"content shorter than file", "ftp", "urlType", nullptr, 0},
        {"our saved link", savedLink, "tessellinkType", "/srv/books/a.epub", 0},
        {"saved link made on macOS", QByteArray("\x00\x00\x01\x00" "alis", 8), "tessellinkType", nullptr, -2053},
        {"macOS bookmark", QByteArray("book\x00\x02\x00\x00", 8), "macbookmarkType", nullptr, -2053},
        {"binary data", "\x89PNG", "binaryType:public.png", nullptr, 0},
        {"library-relative path is resolved elsewhere", "Books/a.epub", "binaryType:quernfield.folvane.path", nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto ref = reference(r.content, r.kind);
        const FolderItem item = ref->file();
        // A row without a path expects the null item. The paths need not exist on disk, as the
        // /no/such/file row shows.
        EXPECT_EQ(item, r.path ? FolderItem(QString::fromUtf8(r.path)) : FolderItem());
        EXPECT_EQ(ref->error(), r.status);
        EXPECT_EQ(ref->content(), r.content) << "the content is kept unchanged";
    }
}

// The URL kind hands back its text untouched, even with a bare space in it. A path is
// percent-encoded: the space in "x y#1.epub" becomes %20 and the # becomes %23, since a bare #
// would start a fragment and cut the file name short.
TEST(DataReference, UrlByKind)
{
    struct Row { const char* why; QByteArray content; QString kind; QString url; };
    const Row rows[] = {
        {"URL kind gives its text", "https://example.com/a b", "urlType", "https://example.com/a b"},
        {"path gives an encoded file URL", "/srv/x y#1.epub", "pathType", "file:///srv/x%20y%231.epub"},
        {"bad path gives nothing", "x", "pathType", ""},
        {"bookmark gives nothing here", "book", "macbookmarkType", ""},
        {"binary gives nothing", "x", "binaryType:public.png", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(reference(r.content, r.kind)->url(), r.url);
    }
}

// A kind that cannot describe a file, empty or binary, falls back to urlType instead of failing.
// The kind is matched without regard to case and stored in its usual spelling, so PATHTYPE comes
// out as pathType.
TEST(DataReference, FileItemConstructorMakesTheAskedKind)
{
    const FolderItem item(QStringLiteral("/srv/books/Zoë & co.epub"));
    // The ë is two bytes in UTF-8, C3 AB, so it takes two escapes. The & may stand bare in a URL
    // path and stays as it is.
    const QString fileUrl = QStringLiteral("file:///srv/books/Zo%C3%AB%20&%20co.epub");
    struct Row { const char* why; QString asked; QString kind; };
    const Row rows[] = {
        {"path", "pathType", "pathType"},
        {"path in capitals", "PATHTYPE", "pathType"},
        {"URL", "urlType", "urlType"},
        {"empty kind gives a URL", "", "urlType"},
        {"binary kind gives a URL", "binaryType:public.png", "urlType"},
        {"saved link", "tessellinkType", "tessellinkType"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTDataReference ref(item, r.asked);
        EXPECT_EQ(ref.dataType(), r.kind);
        EXPECT_EQ(ref.file(), item) << "resolves back to the same item";
        EXPECT_EQ(ref.error(), 0);
        // The same URL comes out whatever form the content is stored in, the saved link included.
        EXPECT_EQ(ref.url(), fileUrl);
        // The file name is not taken over as a label.
        EXPECT_EQ(ref.label(), QString());
    }
    // toString() shows the stored form: the encoded URL for urlType, and the plain path for
    // pathType on the next line.
    EXPECT_EQ(ZNTDataReference(item, QStringLiteral("urlType")).toString(), fileUrl);
    EXPECT_EQ(ZNTDataReference(item, QStringLiteral("pathType")).toString(), item.path());
    // A null item gives an invalid reference even when the kind asked for is a good one.
    EXPECT_FALSE(ZNTDataReference(FolderItem(), QStringLiteral("pathType")).isValid());
}

// The constructor keeps the asked kind but has no content to store, and reports that through
// error() at once. There is no fallback to a URL here, unlike for a binary kind. Resolving such a
// reference ends in a null item and the same status.
TEST(DataReference, BookmarksCannotBeMadeHere)
{
    ZNTDataReference ref(FolderItem(QStringLiteral("/srv/a.epub")), QStringLiteral("macbookmarkType"));
    EXPECT_EQ(ref.dataType(), QStringLiteral("macbookmarkType"));
    EXPECT_EQ(ref.content(), std::nullopt);
    EXPECT_EQ(ref.error(), -2053);
    ref.defaultStatus();
    EXPECT_TRUE(ref.file().isNull());
    EXPECT_EQ(ref.error(), -2053);
}

TEST(DataReference, CopyTakesEverythingFromAValidSourceOnly)
{
    ZNTDataReference source(QByteArray("/srv/a.epub"), QStringLiteral("pathType"));
    source.setLabel(QStringLiteral("A"));
    source.setUserData(QStringLiteral("mine"));
    const ZNTDataReference copy(source);
    EXPECT_EQ(copy.dataType(), QStringLiteral("pathType"));
    EXPECT_EQ(copy.label(), QStringLiteral("A"));
    EXPECT_TRUE(variantEquals(copy.userData(), QStringLiteral("mine")));
    EXPECT_EQ(copy.content(), source.content());
    // QByteArray shares its buffer between copies until one is changed, and constData() does not
    // detach, so differing addresses prove that the bytes were really duplicated.
    EXPECT_NE(copy.content()->constData(), source.content()->constData()) << "a block of its own";
    EXPECT_FALSE(copy.data().isSameObject(source.data()));

    // Has bytes, a label and a user value but no kind, which makes it invalid; the copy then takes
    // none of them.
    ZNTDataReference kindless(QByteArray("bytes"), QString());
    kindless.setLabel(QStringLiteral("label"));
    kindless.setUserData(1);
    const ZNTDataReference nothing(kindless);
    EXPECT_FALSE(nothing.isValid());
    EXPECT_EQ(nothing.label(), QString());
    EXPECT_FALSE(nothing.userData().isValid());
    // None, not an empty block: the copy is like a reference that was never given content.
    EXPECT_EQ(nothing.content(), std::nullopt);
}

TEST(DataReference, ClonesOnlyWhenValid)
{
    const auto source = reference("https://example.com", QStringLiteral("urlType"));
    // The cast gets back to the concrete type, and the ASSERT below guards the dereferences after
    // it.
    const auto clone = std::dynamic_pointer_cast<ZNTDataReference>(source->clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->equal(source.get()));
    EXPECT_NE(clone->content()->constData(), source->content()->constData());
    // Callers of clone() have to be ready for null: bytes without a kind give no clone.
    EXPECT_EQ(reference("x", QString())->clone(), nullptr);
}

// Content is compared exactly, so /a/Book.epub and /a/book.epub differ, while kind and label
// ignore letter case. The user value takes no part, so equal references can still carry different
// ones.
TEST(DataReference, EqualityComparesContentKindAndLabel)
{
    struct Side { QByteArray content; QString kind; QString label; QVariant user; };
    struct Row { const char* why; Side a; Side b; bool equal; };
    const Row rows[] = {
        {"user values differ", {"/a", "pathType", "L", 1}, {"/a", "pathType", "L", 2}, true},
        {"labels differ in case", {"/a", "pathType", "Book", {}}, {"/a", "pathType", "book", {}}, true},
        {"kinds differ in case", {"/a", "pathType", "", {}}, {"/a", "PathType", "", {}}, true},
        {"paths differ in case", {"/a/Book.epub", "pathType", "", {}}, {"/a/book.epub", "pathType", "", {}}, false},
        {"kinds differ", {"/a", "pathType", "", {}}, {"/a", "urlType", "", {}}, false},
        {"labels differ", {"/a", "pathType", "x", {}}, {"/a", "pathType", "y", {}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto a = reference(r.a.content, r.a.kind);
        a->setLabel(r.a.label);
        a->setUserData(r.a.user);
        const auto b = reference(r.b.content, r.b.kind);
        b->setLabel(r.b.label);
        b->setUserData(r.b.user);
        EXPECT_EQ(a->equal(b.get()), r.equal);
    }
    ZNTDataReference none(QByteArray(), QStringLiteral("urlType"));
    // Drops the block altogether, so this side has no content while the other has one of 0 bytes.
    // content() tells the two apart, but equal() does not.
    none.setContent(std::nullopt);
    const ZNTDataReference zero(QByteArray(), QStringLiteral("urlType"));
    EXPECT_TRUE(none.equal(&zero)) << "no content and 0 bytes both read as the empty text";
}

TEST(DataReference, ToStringReadsTheContentInAnEncoding)
{
    // E9 alone is é in Latin-1 but not valid UTF-8, so the result depends on the encoding passed.
    // Two lines down the same letter is C3 A9 and toString() is called without an argument, which
    // reads UTF-8.
    const auto ref = reference("caf\xE9", QStringLiteral("binaryType:text/plain"));
    EXPECT_EQ(ref->toString(QStringConverter::Latin1), QStringLiteral("café"));
    EXPECT_EQ(reference("caf\xC3\xA9", QStringLiteral("x"))->toString(), QStringLiteral("café"));
    // Empty and invalid, unlike the reference made from empty text in FromStringInfersTheKind,
    // which is empty but valid.
    ZNTDataReference nothing;
    EXPECT_EQ(nothing.toString(), QString());
    EXPECT_TRUE(nothing.empty());
    EXPECT_FALSE(nothing.isValid());
}

TEST(DataReference, ResolvesALibraryRelativePathInsideTheLibraryOnly)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("library/Books/a.epub")), "x");
    // This file exists beside the library folder, so the null item for ../private.txt comes from
    // leaving the library and not from a missing file.
    writeFile(dir.filePath(QStringLiteral("private.txt")), "x");
    const FolderItem library(dir.filePath(QStringLiteral("library")));
    const QString kind = ZNTDataReference::binaryType(QStringLiteral("quernfield.folvane.path"));
    EXPECT_EQ(reference("Books/a.epub", kind)->fileRelativeTo(library),
              FolderItem(dir.filePath(QStringLiteral("library/Books/a.epub"))));
    EXPECT_TRUE(reference("../private.txt", kind)->fileRelativeTo(library).isNull());
    // Unlike file(), which gives an item for a missing file too, this call needs the file to be
    // there.
    EXPECT_TRUE(reference("Books/b.epub", kind)->fileRelativeTo(library).isNull());
}

TEST(DataReference, RoundTripsThroughAPropertyList)
{
    QTemporaryDir dir;
    const FolderItem file(dir.filePath(QStringLiteral("recent.plist")));
    ZNTDataReference source(FolderItem(QStringLiteral("/srv/My Library/library.db")), QStringLiteral("urlType"));
    source.setLabel(QStringLiteral("My Library"));
    source.setUserData(7);
    source.serialize(file);

    // The key names are checked separately because a key renamed for both writing and reading
    // would still pass the round trip below.
    const Dictionary stored = source.serialize();
    for (const char* key : {"type", "content", "label", "udata"})
        EXPECT_TRUE(stored.hasKey(QString::fromLatin1(key))) << key;

    ZNTDataReference read;
    read.deserialize(file);
    EXPECT_TRUE(read.equal(&source));
    // Needs its own check, since equal() ignores the user value.
    EXPECT_TRUE(variantEquals(read.userData(), 7));
    // The space in the folder name passes through the encoded URL and comes back as a space.
    EXPECT_EQ(read.file(), FolderItem(QStringLiteral("/srv/My Library/library.db")));
}
