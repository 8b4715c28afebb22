// Real conversions with the real tools (calibre's ebook-convert, LibreOffice's
// soffice, pandoc for the sources). The test books are made at test time;
// each direction is one table run, as the tools are slow to start.
#include "../BookFilesTestSupport.h"
#include "ConversionTestSupport.h"

#include "services/conversion/AppMacTextUtilConverter.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "ebook/extraction/ArchiveFile.h"
#include "ebook/readers/AppBookConsumer.h"
#include "ebook/readers/AppKindleConsumer.h"
#include "ebook/readers/ZNTEPUBConsumer.h"
#include "ebook/readers/ZNTODTConsumer.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// The same constants feed pandoc's metadata in makeEpub and the values expected after each
// conversion. They go into YAML unquoted, the authors as "[Ada Quill, Ben Marsh]", so a comma
// inside a name would make two authors of it and a colon in the title would break the header.
const QString kTitle = QStringLiteral("The Glass Orchard");
const QStringList kAuthors{QStringLiteral("Ada Quill"), QStringLiteral("Ben Marsh")};

// Keeps the order and any duplicates, so comparing the list with the expected one also catches a
// swapped author or a second title.
QStringList values(const ZNTDCElementsSet::List& elements)
{
    QStringList texts;
    for (const auto& element : elements)
        texts.append(element->toString());
    return texts;
}

// What file(1) takes a file for, by content.
QString sniffedType(const QString& file)
{
    ToolRequest request;
    request.tool = QStringLiteral("file");
    request.arguments = {QStringLiteral("--brief"), QStringLiteral("--mime-type"), file};
    // A failed run is reported here but does not stop the caller, which then compares whatever was
    // printed. The trim takes off the newline that ends the tool's output.
    const ToolResult result = ToolRunner().run(request);
    EXPECT_TRUE(result.succeeded()) << result.errorText.toStdString();
    return QString::fromUtf8(result.standardOutput).trimmed();
}

// There is no bounds check: two bytes must exist at the offset. The size check in
// expectEpubContainer covers the offsets used there.
quint16 le16At(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// The container as sniffers read it: "mimetype" first, stored, with no extra
// field and no data descriptor, and nothing after the end record.
void expectEpubContainer(const QString& file)
{
    EXPECT_EQ(sniffedType(file), QStringLiteral("application/epub+zip"));
    const QByteArray bytes = readFile(file);
    // 58 is a ZIP entry's fixed header (30 bytes), its name "mimetype" (8) and its stored content
    // (20). 22 is an end record without a comment. A shorter file would make the reads below run
    // past the data, so this one has to be an ASSERT.
    ASSERT_GE(bytes.size(), 58 + 22);
    EXPECT_EQ(bytes.left(4), QByteArray("PK\3\4", 4));
    // Bit 3 of the entry's flags says that the sizes follow the data instead of standing in the
    // header.
    EXPECT_EQ(le16At(bytes, 6) & 0x8, 0) << "data descriptor";
    EXPECT_EQ(le16At(bytes, 8), 0) << "not stored";
    // The name's length at 26 and the extra field's length at 28 fix where the content starts: 30
    // + 8 + 0 = 38, the offset at which the media type is looked for below.
    EXPECT_EQ(le16At(bytes, 26), 8);
    EXPECT_EQ(le16At(bytes, 28), 0) << "extra field";
    EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(bytes.mid(38, 20), QByteArray("application/epub+zip"));
    // An end record is 22 bytes long only when its comment is empty. Finding the signature exactly
    // 22 bytes before the end, with a comment length of 0 at offset 20, shows that nothing was
    // appended.
    const QByteArray end = bytes.right(22);
    EXPECT_EQ(end.left(4), QByteArray("PK\5\6", 4)) << "bytes after the end record";
    EXPECT_EQ(le16At(end, 20), 0);
}

// The file is first opened by the general factory, then the reader class the test asks for is
// built on that consumer's extractor. The test thus decides which reader is tried, not the
// factory.
template <class Reader>
std::shared_ptr<Reader> openReader(const QString& file)
{
    const auto consumer = AppBookConsumer::createOnFile(FolderItem(file));
    return ZNTArchiveLib::ZNTBundledArchiveConsumer::create<Reader>(consumer->activeExtractor());
}

class ConversionToolsTest : public ::testing::Test {
protected:
    // Results go to a folder of their own below the root, while sources lie in the root itself.
    // That lets the tests list each place separately and see stray files.
    void SetUp() override
    {
        ASSERT_TRUE(mRoot.isValid());
        QDir().mkpath(outputPath());
        // A profile of this test's own: tests in other processes run their own soffice.
        AppMacTextUtilConverter::testOnlySetProfileFolder(path(QStringLiteral("profile")));
    }
    // The profile folder is a static setting that outlives the test object, but the folder it
    // names is deleted with mRoot. TearDown runs before the members are destroyed, so the setting
    // is cleared while the folder still exists.
    void TearDown() override { AppMacTextUtilConverter::testOnlySetProfileFolder(QString()); }

    QString path(const QString& name) const { return mRoot.path() + u'/' + name; }
    QString outputPath() const { return path(QStringLiteral("output")); }

    // An EPUB with title, two authors and a cover, written by pandoc.
    QString makeEpub(const QString& name)
    {
        // The picture must be on disk before pandoc runs, as pandoc is only given its path.
        QImage cover(120, 160, QImage::Format_RGB32);
        cover.fill(QColor(200, 30, 30));
        cover.save(path(QStringLiteral("cover.png")));
        writeFile(path(QStringLiteral("book.md")),
                  "---\ntitle: " + kTitle.toUtf8() + "\nauthor: [" + kAuthors.join(", ").toUtf8()
                      + "]\nlang: en\n---\n\n# One\n\nThe orchard was made of glass.\n\n# Two\n\nIt rang in the wind.\n");
        // A failure is recorded with EXPECT because gtest's ASSERT macros can't be used in a
        // function that returns a value. The path is returned even then, and the caller's next
        // step fails on it.
        EXPECT_TRUE(runFixtureTool(QStringLiteral("pandoc"), {path(QStringLiteral("book.md")), QStringLiteral("-o"), path(name),
                                                              QStringLiteral("--epub-cover-image=") + path(QStringLiteral("cover.png"))}));
        return path(name);
    }

    // Takes the same way as a real conversion: choose a converter by the two formats, give it a
    // book with one format record, and let it write into the output folder. The result is null if
    // there was no converter or the conversion gave nothing, so callers check it before use.
    FolderItem convert(const QString& file, const QString& in, const QString& out)
    {
        const AppBookConverterRef converter = AppBookConverter::bestSuitedConverter(in, out);
        EXPECT_TRUE(converter && converter->isValid()) << in.toStdString() << " -> " << out.toStdString();
        // The EXPECT above only records the failure and goes on, so this test keeps the null
        // converter from being used below.
        if (!converter)
            return {};
        // The record names the format, whatever the file is called ("README").
        const AppBookRef book = makeBook(BookSpec(QFileInfo(file).fileName()));
        auto format = std::make_shared<DBResourceFormat>(FolderItem(file), QString());
        format->setFormat(in);
        book->addFormat(format);
        const FolderItem made = converter->convert(book, out, FolderItem(outputPath()));
        // Checked before returning, so a failed conversion shows its status number and not just a
        // null result in the caller.
        EXPECT_EQ(converter->error(), 0);
        return made;
    }

    // Removed with everything in it when the fixture is destroyed. gtest makes a new fixture
    // object for each test, so no test sees another's files.
    QTemporaryDir mRoot;
};

} // namespace

// A pandoc EPUB is turned into MOBI and AZW3 by calling ebook-convert directly, and only the way
// back to EPUB goes through our converter. Title, authors and cover must therefore survive both
// conversions.
TEST_F(ConversionToolsTest, KindleBooksBecomeEpubsOurReaderLoads)
{
    ASSERT_TRUE(toolInstalled(QStringLiteral("ebook-convert"))) << "run scripts/install-deps.sh";
    const QString epub = makeEpub(QStringLiteral("source.epub"));
    // The dot inside "Vol.1" is deliberate: only ".mobi" may be replaced, giving "Vol.1.epub" and
    // not "Vol.epub".
    ASSERT_TRUE(runFixtureTool(QStringLiteral("ebook-convert"), {epub, path(QStringLiteral("Vol.1.mobi"))}));
    ASSERT_TRUE(runFixtureTool(QStringLiteral("ebook-convert"), {epub, path(QStringLiteral("Glass.azw3"))}));

    struct Row { const char* file; const char* format; const char* result; };
    const Row rows[] = {
        {"Vol.1.mobi", "mobi", "Vol.1.epub"},
        {"Glass.azw3", "azw3", "Glass.epub"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const FolderItem made = convert(path(QLatin1String(r.file)), QLatin1String(r.format), QStringLiteral("epub"));
        ASSERT_FALSE(made.isNull());
        EXPECT_EQ(made.path(), outputPath() + u'/' + QLatin1String(r.result));
        EXPECT_TRUE(AppBookConverter::isFreshOutputOfKind(made.path(), AppBookConverter::OutputKind::Epub));
        expectEpubContainer(made.path());

        const auto reader = openReader<ZNTEPUBConsumer>(made.path());
        EXPECT_EQ(reader->mimeType(), QStringLiteral("application/epub+zip"));
        ASSERT_TRUE(reader->dcElements());
        EXPECT_EQ(values(reader->dcElements()->title()), QStringList{kTitle});
        EXPECT_EQ(values(reader->dcElements()->creator()), kAuthors);
        const std::optional<QByteArray> cover = reader->cover();
        // Has to stop the test, since the next line dereferences the optional. The image is then
        // decoded, because a cover entry could be present and still hold bytes that are no
        // picture.
        ASSERT_TRUE(cover.has_value());
        EXPECT_FALSE(QImage::fromData(*cover).isNull());
        EXPECT_FALSE(reader->pagesPaths().isEmpty());
    }
    // Only the results are left in the output folder.
    EXPECT_EQ(QDir(outputPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Glass.epub", "Vol.1.epub"}));
}

TEST_F(ConversionToolsTest, EpubBecomesAzw3OurKindleReaderLoads)
{
    ASSERT_TRUE(toolInstalled(QStringLiteral("ebook-convert"))) << "run scripts/install-deps.sh";
    const QString epub = makeEpub(QStringLiteral("a.b.epub"));
    const FolderItem made = convert(epub, QStringLiteral("epub"), QStringLiteral("azw3"));
    ASSERT_FALSE(made.isNull());
    // Only the last piece of "a.b.epub" is exchanged; the inner dot stays.
    EXPECT_EQ(made.name(), QStringLiteral("a.b.azw3"));
    EXPECT_TRUE(AppBookConverter::isFreshOutputOfKind(made.path(), AppBookConverter::OutputKind::Azw3));
    // Nothing was written beside the source.
    EXPECT_EQ(QDir(mRoot.path()).entryList({QStringLiteral("*.azw3")}, QDir::Files), QStringList());

    const auto reader = AppBookConsumer::createOnFile<AppKindleConsumer>(made);
    ASSERT_TRUE(reader->dcElements());
    EXPECT_EQ(values(reader->dcElements()->title()), QStringList{kTitle});
}

namespace {

// The text of a converted document, read by our readers (or as bytes).
QString textOf(const FolderItem& made, const QString& format)
{
    // For odt and docx this returns the raw XML of the main part, not plain text. A sentence is
    // found only while the converter writes it in one piece, without markup between its words. A
    // missing entry gives an empty string, so the search fails instead of crashing.
    if (format == QLatin1String("odt")) {
        const auto reader = openReader<ZNTODTConsumer>(made.path());
        EXPECT_EQ(reader->mimeType(), QStringLiteral("application/vnd.oasis.opendocument.text"));
        return QString::fromUtf8(reader->extract(QStringLiteral("content.xml")).value_or(QByteArray()));
    }
    if (format == QLatin1String("rtf"))
        return RtfReader::toPlainText(RtfReader::textFromBytes(readFile(made.path())));
    // An rtfd is a folder, and its text is in TXT.rtf inside it.
    if (format == QLatin1String("rtfd"))
        return RtfReader::toPlainText(RtfReader::textFromBytes(readFile(made.path() + QStringLiteral("/TXT.rtf"))));
    if (format == QLatin1String("docx"))
        return QString::fromUtf8(ArchiveFile(made.path()).read(QStringLiteral("word/document.xml")).value_or(QByteArray()));
    if (format == QLatin1String("doc"))
        return {}; // binary: its text is read back after the next row converts it
    return QString::fromUtf8(readFile(made.path()));
}

struct TextRow {
    const char* why;
    const char* source; // in the test's folder; made before the row unless an earlier row made it
    const char* in;
    const char* out;
    // Name within the output folder, where source is relative to the test's root. For rtfd it
    // names a folder.
    const char* result;
    const char* text;   // found in the result
};

} // namespace

// Deriving adds the source documents to the base fixture. The base's own tests are not run again,
// as TEST_F ties each test to the fixture it names.
class TextDocumentsTest : public ConversionToolsTest {
protected:
    void SetUp() override
    {
        // Must come first: it makes the output folder and sets the soffice profile that the
        // conversions below rely on.
        ConversionToolsTest::SetUp();
        ASSERT_TRUE(toolInstalled(AppMacTextUtilConverter::toolName())) << "run scripts/install-deps.sh";
        writeFile(path(QStringLiteral("notes.rtf")), RtfWriter::fromPlainText(QStringLiteral("Orchard notes in rich text.")).toUtf8());
        writeFile(path(QStringLiteral("page.html")),
                  "<html><head><title>Page</title></head><body><p>A page of html text.</p></body></html>");
        // Without an extension nothing in the name tells the format; it comes only from the row's
        // "in" column.
        writeFile(path(QStringLiteral("README")), "Plain readme text.\n");
        writeFile(path(QStringLiteral("memo.rtfd/TXT.rtf")), RtfWriter::fromPlainText(QStringLiteral("Memo kept in a package.")).toUtf8());
        // The docx source comes from pandoc, so the docx row does not depend on the converter
        // under test having written it.
        writeFile(path(QStringLiteral("report.md")), "Docx report text.\n");
        ASSERT_TRUE(runFixtureTool(QStringLiteral("pandoc"), {path(QStringLiteral("report.md")), QStringLiteral("-o"),
                                                              path(QStringLiteral("report.docx"))}));
    }

    void runRows(const QList<TextRow>& rows)
    {
        for (const TextRow& r : rows) {
            SCOPED_TRACE(r.why);
            const FolderItem made = convert(path(QLatin1String(r.source)), QLatin1String(r.in), QLatin1String(r.out));
            // Leaves the loop at the first row without a result, so the rows after it are not
            // tried. Those may need the file this row should have made.
            ASSERT_FALSE(made.isNull());
            EXPECT_EQ(made.path(), outputPath() + u'/' + QLatin1String(r.result));
            EXPECT_TRUE(textOf(made, QLatin1String(r.out)).contains(QLatin1String(r.text))) << textOf(made, QLatin1String(r.out)).toStdString();
        }
    }
};

TEST_F(TextDocumentsTest, ConvertAmongOfficeFormats)
{
    runRows({
        {"rtf to odt", "notes.rtf", "rtf", "odt", "notes.odt", "Orchard notes in rich text."},
        {"docx to rtf", "report.docx", "docx", "rtf", "report.rtf", "Docx report text."},
        {"html to txt", "page.html", "html", "txt", "page.txt", "A page of html text."},
        {"txt without extension to docx", "README", "txt", "docx", "README.docx", "Plain readme text."},
    });
}

// The order of the rows matters: the third writes output/README.doc and the fourth takes it as its
// source. Reading "Plain readme text." from the resulting odt is what proves that the doc held the
// text.
TEST_F(TextDocumentsTest, ConvertThroughPackagesAndWord97)
{
    runRows({
        {"rtf to rtfd", "notes.rtf", "rtf", "rtfd", "notes.rtfd", "Orchard notes in rich text."},
        {"rtfd to odt", "memo.rtfd", "rtfd", "odt", "memo.odt", "Memo kept in a package."},
        {"txt to doc", "README", "txt", "doc", "README.doc", ""},
        {"doc to odt", "output/README.doc", "doc", "odt", "README.odt", "Plain readme text."},
    });
}
