// Content type values, Accept lists and negotiation, the extension table
// and the directory-listing icons.
#include "http/ContentType.h"
#include "http/VirtualRoot.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

using namespace HTTP;

TEST(ContentTypeValue, ReadsOneMediaType)
{
    // out is the rewritten text, not the input. charset says whether CharSet holds a value after
    // reading; for the name "klingon" it stays empty and the type itself survives.
    struct Row { const char* why; const char* in; const char* out; float weight; bool charset; };
    const Row rows[] = {
        {"empty is any", "", "*/*", 1, false},
        {"plain", "text/html", "text/html", 1, false},
        {"names trimmed", " text / html ", "text/html", 1, false},
        {"missing sub type", "text/", "text/*", 1, false},
        {"missing super type", "/html", "*/html", 1, false},
        {"extra part ignored", "a/b/c", "a/b", 1, false},
        {"no slash names nothing", "text", "/", 1, false},
        {"q with a blank", "text/html; q=0.5", "text/html; q=0.5", 0.5f, false},
        {"Q in capitals", "text/html;Q=0.5", "text/html; q=0.5", 0.5f, false},
        {"other parameter ignored", "text/html; level=1", "text/html", 1, false},
        {"unknown charset ignored", "text/html; charset=klingon", "text/html", 1, false},
        {"q above 1 is not written", "text/html; q=2", "text/html", 2, false},
        {"charset", "text/html; charset=utf-8", "text/html; CharSet=UTF-8", 1, true},
        {"quoted charset", "text/plain; charset=\"ISO-8859-1\"", "text/plain; CharSet=ISO-8859-1", 1, true},
        {"a boundary holding a slash keeps the type", "multipart/form-data; boundary=a/b",
         "multipart/form-data", 1, false},
        {"trailing semicolon", "text/html;", "text/html", 1, false},
        {"q zero", "text/html;q=0", "text/html; q=0", 0, false},
        {"three decimals", "text/html;q=0.125", "text/html; q=0.125", 0.125f, false},
        {"no digit before the point", "text/html;q=.5", "text/html; q=0.5", 0.5f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ContentType t{QByteArrayView(r.in)};
        EXPECT_EQ(t.toString(), QByteArray(r.out));
        // The weight needs its own check because the text can hide it: "q=2" is stored as 2, not
        // cut down to 1, yet toString() writes plain "text/html".
        EXPECT_FLOAT_EQ(t.Weight, r.weight);
        EXPECT_EQ(t.CharSet.has_value(), r.charset);
    }
}

TEST(ContentTypeValue, ReadsAcceptLists)
{
    // types holds the written form of the entries in the order they came in. Repeats and entries
    // of weight 0 must stay, since negotiation needs a weight of 0 to refuse a type.
    struct Row { const char* why; const char* in; QList<QByteArray> types; };
    const Row rows[] = {
        {"a browser's list", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
         {"text/html", "application/xhtml+xml", "application/xml; q=0.9", "*/*; q=0.8"}},
        {"empty is any", "", {"*/*"}},
        {"empty entry is any", "text/html, ", {"text/html", "*/*"}},
        {"no sub type", "text", {"text/*"}},
        {"star", "*", {"*/*"}},
        {"q after another parameter", "text/html;level=1;q=0.5", {"text/html; q=0.5"}},
        {"charset not read", "text/html; charset=utf-8", {"text/html"}},
        {"weight 0 stays", "text/html;q=0", {"text/html; q=0"}},
        {"not sorted, repeats kept", "a/b;q=0.1, a/b", {"a/b; q=0.1", "a/b"}},
        {"q that is no number ignored", "text/html;q=high", {"text/html"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Writing the entries back as text lets one comparison cover their number, order, names
        // and weights.
        QList<QByteArray> written;
        for (const ContentType& t : ContentType::parseTypes(r.in))
            written.append(t.toString());
        EXPECT_EQ(written, r.types);
    }
}

TEST(ContentTypeValue, MatchesWithWildcards)
{
    struct Row { const char* a; const char* b; bool match; };
    const Row rows[] = {
        {"text/*", "text/html", true},   {"text/html", "text/plain", false}, {"*/*", "image/png", true},
        {"TEXT/HTML", "text/html", true}, {"text/*", "image/png", false},     {"*/html", "text/html", true},
        {"text/*", "*/html", true},       {"text*/html", "text/html", false},
    };
    for (const Row& r : rows) {
        // One operand has to be a std::string, because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(ContentType(QByteArrayView(r.a)).accepts(ContentType(QByteArrayView(r.b))), r.match);
        EXPECT_EQ(ContentType(QByteArrayView(r.b)).accepts(ContentType(QByteArrayView(r.a))), r.match);
    }
    const ContentType half("text/html;q=0.5");
    // Weights 0.5 and 1 give 0.75, halfway between them; a pair that does not match gives 0
    // whatever its weights are.
    EXPECT_FLOAT_EQ(half.acceptance(ContentType("text/html")), 0.75f);
    EXPECT_FLOAT_EQ(half.acceptance(ContentType("image/png")), 0);
}

TEST(ContentTypeNegotiation, WeightZeroRefusesAndNoAcceptAcceptsAll)
{
    struct Row { const char* why; const char* accept; bool hasAccept; const char* offered; float quality; };
    const Row rows[] = {
        {"no Accept header accepts anything", "", false, "image/png", 1},
        {"exact match", "text/html", true, "text/html", 1},
        {"no match", "text/html", true, "image/png", 0},
        {"q=0 refuses", "text/html;q=0", true, "text/html", 0},
        {"q=0 refuses even under a wildcard", "text/html;q=0, */*", true, "text/html", 0},
        {"the specific entry decides", "*/*;q=0.1, text/*;q=0.5, text/html", true, "text/html", 1},
        {"the range entry decides", "*/*;q=0.1, text/*;q=0.5", true, "text/css", 0.5f},
        {"the wildcard decides", "text/*;q=0, */*;q=0.3", true, "image/png", 0.3f},
        {"q=0 wildcard refuses what nothing else names", "text/html, */*;q=0", true, "image/png", 0},
        {"case ignored", "TEXT/HTML", true, "text/html", 1},
        {"no sub type reads as a range", "text", true, "text/css", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<ContentType> list = r.hasAccept ? ContentType::parseTypes(r.accept) : QList<ContentType>();
        const ContentType offered{QByteArrayView(r.offered)};
        EXPECT_FLOAT_EQ(ContentType::quality(list, offered), r.quality);
        // The yes-or-no answer has to agree with the number: 0.3 is still acceptable, 0 is not.
        EXPECT_EQ(ContentType::isAcceptable(list, offered), r.quality > 0);
    }
}

// The text after the last dot is looked up without regard to case, so "my.book.epub" is found by
// "epub". A name with no dot, with nothing after the dot, or with an extension that has no row
// gets application/octet-stream. ".epub" counts as having an extension, "epub" does not.
TEST(ExtensionTable, TypesFileNames)
{
    struct Row { const char* name; const char* type; };
    const Row rows[] = {
        {"cover.jpg", "image/jpeg"},
        {"index.html", "text/html"},
        {"webpage.css", "text/css"},
        {"favicon.ico", "image/x-icon"},
        {"book.epub", "application/epub+zip"},
        {"book.mobi", "application/x-mobipocket-ebook"},
        {"book.azw", "application/vnd.amazon.ebook"},
        {"script.js", "application/javascript"},
        {"data.xsl", "application/xml"},
        {"notes.md", "text/plain"},
        {"my.book.epub", "application/epub+zip"},
        {"BOOK.EPUB", "application/epub+zip"},
        {".epub", "application/epub+zip"},
        {"list.m3u8", "application/x-mpegurl"},
        {"clip.m4v", "video/x-m4v"},
        {"scan.tiff", "image/tiff"},
        {"invite.ice", "x-conference/x-cooltalk"},
        {"book.pdf", "application/octet-stream"},
        {"book.azw3", "application/octet-stream"},
        {"comic.cbz", "application/octet-stream"},
        {"scan.tif", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"epub", "application/octet-stream"},
        {"name.", "application/octet-stream"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ContentType t = ContentType::getType(QString::fromUtf8(r.name));
        EXPECT_EQ(t.toString(), QByteArray(r.type));
        EXPECT_FLOAT_EQ(t.Weight, 1);
    }
    // This pins the size of the built-in table, so adding or dropping a row there means changing
    // the number here. It also relies on other tests in the same process putting back what they
    // change.
    EXPECT_EQ(ContentType::MIMETypes().count(), 774);
}

// Building a type from a file item differs from getType() for names without a dot: the item named
// "epub" is typed by its whole name, while getType("epub") falls back to application/octet-stream.
TEST(ExtensionTable, FileItemsUseTheWholeNameWithoutDot)
{
    EXPECT_EQ(ContentType(FolderItem(QStringLiteral("/tmp/x/epub"))).toString(), QByteArray("application/epub+zip"));
    EXPECT_EQ(ContentType(FolderItem(QStringLiteral("/tmp/x/a.png"))).toString(), QByteArray("image/png"));
    EXPECT_EQ(ContentType(FolderItem(QStringLiteral("/tmp/x/README"))).toString(),
              QByteArray("application/octet-stream"));
    EXPECT_EQ(ContentType(FolderItem()).toString(), QByteArray("*/*"));
}

// The table is shared by the whole process, so each change made here has to be undone before the
// test ends, or TypesFileNames could fail when it runs later.
TEST(ExtensionTable, RowsCanBeAddedAndRemoved)
{
    ContentType::addType(QStringLiteral("pdf"), QStringLiteral("application/pdf"));
    EXPECT_EQ(ContentType::getType(QStringLiteral("book.pdf")).toString(), QByteArray("application/pdf"));
    // Removing with capitals a row that was added in lower case shows that the key ignores case.
    ContentType::removeType(QStringLiteral("PDF"));
    EXPECT_EQ(ContentType::getType(QStringLiteral("book.pdf")).toString(), QByteArray("application/octet-stream"));

    // Adding an extension that already has a row makes the new type win over the old one.
    ContentType::addType(QStringLiteral("epub"), QStringLiteral("application/x-test"));
    EXPECT_EQ(ContentType::getType(QStringLiteral("a.epub")).toString(), QByteArray("application/x-test"));
    // Restores the type that TypesFileNames expects for "book.epub".
    ContentType::addType(QStringLiteral("epub"), QStringLiteral("application/epub+zip"));
    const qsizetype rows = ContentType::MIMETypes().count();
    // Removing an extension that has no row must leave the table as it is.
    ContentType::removeType(QStringLiteral("nosuchextension"));
    EXPECT_EQ(ContentType::MIMETypes().count(), rows);
}

// Icons are chosen by a bare extension or the word "folder", in any case. The choice is separate
// from the extension table: "tif" has an image icon but no type there, while "tiff" has a type but
// gets the unknown icon. A leading dot is not stripped, so ".pdf" is unknown too.
TEST(DirectoryIcons, PathsUnderTheVirtualRoot)
{
    const QByteArray root = '/' + WebServer::virtualRoot();
    // One slash and a virtual root of 32 bytes make 33.
    EXPECT_EQ(root.size(), 33);
    struct Row { const char* kind; const char* suffix; };
    const Row rows[] = {
        {"pdf", "/img/pdf.png"},      {"PDF", "/img/pdf.png"},         {"folder", "/img/dir.png"},
        {"Folder", "/img/dir.png"},   {"tif", "/img/image.png"},       {"tiff", "/img/unknown.png"},
        {"epub", "/img/unknown.png"}, {".pdf", "/img/unknown.png"},    {"", "/img/unknown.png"},
        {"gz", "/img/zip.png"},       {"sh", "/img/script.png"},       {"docx", "/img/doc.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(ContentType::getIcon(QString::fromUtf8(r.kind)), root + r.suffix);
    }
}
