// The reader of a book's file: the archive consumer that a record loads its
// metadata through, the consumer attached to a book's main file after an
// import, and the reader pane that shows a record.
#include "BookTestSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/ToolRunner.h"
#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/record/BookOPFFile.h"
#include "model/book/AppBookFolder.h"
#include "model/book/AppBookReaders.h"

#include <QUrl>

namespace {

// Reads a zip archive through unzip, as the tool extractors of the reader
// libraries do.
class ZipExtractor : public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    explicit ZipExtractor(const FolderItem& source) : mSource(source) {}
    // With -Z1 unzip prints the entry names alone, one per line in archive order. A failed run
    // gives an empty list, the same answer as an archive without entries.
    QStringList list() override
    {
        const std::optional<QByteArray> out = run({"-Z1", mSource.path()});
        return out ? QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
    std::optional<QByteArray> extract(const QString& entryName) override
    {
        // The name must match an entry exactly, letter case included, before its content is asked
        // for. A successful extraction thus costs two runs of unzip.
        if (!list().contains(entryName))
            return std::nullopt;
        // With -p the entry's bytes go to standard output without messages, so the output is the
        // content and nothing else.
        return run({"-p", mSource.path(), entryName});
    }
    FolderItem extract(const FolderItem& destination, const QString& entryName) override
    {
        const FolderItem target = entryDestination(destination, entryName);
        // Without a target the archive is not read. The caller then gets a null item and no file
        // is written, just as for an entry that is missing.
        const std::optional<QByteArray> bytes = target.isNull() ? std::nullopt : extract(entryName);
        return bytes ? FolderItem(writeFile(target.path(), *bytes)) : FolderItem();
    }
    FolderItem extractAll(const FolderItem&) override { return {}; }
    FolderItem source() const override { return mSource; }
    // Nothing is cached, so the next list or extract reads the new file.
    void setSource(const FolderItem& source) override { mSource = source; }
    QStringList supportedFormats() const override { return {"epub", "cbz"}; }

private:
    // Any run that does not succeed, one over the ten-second limit included, gives nullopt, and
    // the reason is dropped. An entry of zero bytes is different: it gives an empty array.
    std::optional<QByteArray> run(const QStringList& arguments) const
    {
        ToolRequest request;
        request.tool = QStringLiteral("unzip");
        request.arguments = arguments;
        request.timeoutMs = 10000;
        ToolRunner runner;
        const ToolResult result = runner.run(request);
        if (!result.succeeded())
            return std::nullopt;
        return result.standardOutput;
    }
    FolderItem mSource;
};

// An EPUB record that takes its title from the archive's "title.txt".
class ConsumerZipRecord : public ZNTEBookLib::ZNTEBook {
protected:
    bool p_isValidSource(const FolderItem& file) override
    {
        return file.extension().compare(QLatin1String("epub"), Qt::CaseInsensitive) == 0;
    }
    // The consumer must be attached before parsing starts, since it is used here without a check.
    // If title.txt is missing, the title stays unset and the loader falls back on the file name.
    void p_parseMetaInfo() override
    {
        if (const std::optional<QByteArray> title = archiveConsumer()->extract(QStringLiteral("title.txt")))
            setTitle(QString::fromUtf8(*title).trimmed());
    }
};

// An open library (records take only an open database as their owner).
class ConsumerLibrary : public TestLibrary {
public:
    bool isValid() const override { return true; }
};

// A record class that never accepts a file (a file not of its format).
class RefusingRecord : public ZNTEBookLib::ZNTEBook {
protected:
    bool p_isValidSource(const FolderItem&) override { return false; }
};

// The makers are registered outside the fixture object, so whatever SetUp puts in place would
// carry over into later tests if TearDown did not take it out again.
class BookConsumer : public BookTest {
protected:
    void SetUp() override
    {
        BookTest::SetUp();
        AppBookReaders::registerMaker("ZNTEBookEPUB", [] { return std::make_shared<ConsumerZipRecord>(); });
        AppBookReaders::registerMaker("ZNTEBookPDF", [] { return std::make_shared<RefusingRecord>(); });
        // The count tells whether a file was opened and how often. The maker captures the fixture,
        // so it must not stay registered beyond the fixture's life.
        AppBookReaders::setConsumerMaker([this](const FolderItem& file) {
            ++mConsumersMade;
            return ZNTArchiveLib::ZNTBundledArchiveConsumer::create(std::make_shared<ZipExtractor>(file));
        });
    }
    void TearDown() override
    {
        // An empty function withdraws a maker. This comes before the base class clears up, the
        // reverse of the order in SetUp.
        AppBookReaders::setConsumerMaker({});
        AppBookReaders::registerMaker("ZNTEBookEPUB", {});
        AppBookReaders::registerMaker("ZNTEBookPDF", {});
        BookTest::TearDown();
    }

    // A zip archive at path holding the given entries (name, content).
    static QString makeArchive(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
    {
        QTemporaryDir staging;
        QStringList names;
        for (const auto& [name, content] : entries) {
            writeFile(staging.filePath(name), content);
            names.append(name);
        }
        QDir().mkpath(QFileInfo(path).path());
        ToolRequest request;
        request.tool = QStringLiteral("zip");
        // The names are relative to the staging folder, so entries get no folder prefix, while
        // path must be absolute. Entries are packed in the order given, which the package import
        // test relies on. An archive already at path would be added to, not replaced.
        request.arguments = QStringList{"-q", "-X", path} + names;
        request.workingFolder = staging.path();
        request.timeoutMs = 10000;
        ToolRunner runner;
        const ToolResult zip = runner.run(request);
        // ASSERT works only in functions that return void, so a failed zip is reported here and
        // the test goes on with a path that may not exist.
        EXPECT_TRUE(zip.succeeded()) << zip.errorText.toStdString() << zip.standardError.toStdString();
        return path;
    }
    static QString novelArchive(const QString& path)
    {
        // The newline after the title tells raw bytes from a parsed title: extract returns it, and
        // the record trims it off.
        return makeArchive(path, {{"title.txt", "The Real Title\n"}, {"chapter1.xhtml", "<p>Once</p>"}});
    }
    // A missing record or consumer gives a null item, so a comparison with the expected file fails
    // instead of crashing.
    static FolderItem sourceOf(const ZNTEBookLib::ZNTEBookRef& record)
    {
        const auto consumer = record ? record->archiveConsumer() : nullptr;
        return consumer ? consumer->source() : FolderItem();
    }

    // Every test gets a new fixture, so the count starts at 0 each time.
    int mConsumersMade = 0;
};

} // namespace

TEST_F(BookConsumer, MetadataIsReadThroughAConsumerOnTheFile)
{
    const QString novel = novelArchive(outsidePath("Novel.epub"));
    const auto record = AppBookKinds::ebookForFile(FolderItem(novel), true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title(), QString("The Real Title"));
    EXPECT_EQ(record->metadataSourceType(), QString("FILE"));
    EXPECT_EQ(QUrl(record->location()).toLocalFile(), novel);
    EXPECT_EQ(sourceOf(record), FolderItem(novel)) << "the record keeps the consumer it loaded through";
    EXPECT_EQ(mConsumersMade, 1);

    // Nothing in the archive names a title: the file name without its extension.
    const QString bare = makeArchive(outsidePath("Bare.Book.epub"), {{"chapter1.xhtml", "<p>x</p>"}});
    // Only the last extension is cut off: "Bare.Book.epub" becomes "Bare.Book".
    const auto book = AppBookKinds::bookForFile(FolderItem(bare), true);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->label(), QString("Bare.Book"));
    EXPECT_EQ(sourceOf(book->book()), FolderItem(bare));
}

TEST_F(BookConsumer, WithoutMetadataTheFileIsNotOpened)
{
    const QString novel = novelArchive(outsidePath("Novel.epub"));
    const auto record = AppBookKinds::ebookForFile(FolderItem(novel), false);
    ASSERT_TRUE(record);
    // The extension stays in the title when metadata is not asked for, unlike the fallback after a
    // parse that found no title.
    EXPECT_EQ(record->title(), QString("Novel.epub"));
    EXPECT_EQ(record->archiveConsumer(), nullptr);
    EXPECT_EQ(mConsumersMade, 0);
}

TEST_F(BookConsumer, AFileItsClassRefusesKeepsItsNameAndPlace)
{
    const QString paper = writeFile(outsidePath("Paper.pdf"), "%PDF-1.4 not really");
    // A refusal is no failure for the caller: it still gets a record, with the full file name as
    // title and the location set, as if no metadata had been asked for.
    const auto refused = AppBookKinds::ebookForFile(FolderItem(paper), true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title(), QString("Paper.pdf"));
    EXPECT_EQ(QUrl(refused->location()).toLocalFile(), paper);
    EXPECT_EQ(refused->archiveConsumer(), nullptr);

    // No reader library installed: the same, for every file.
    AppBookReaders::setConsumerMaker({});
    const auto unread = AppBookKinds::ebookForFile(FolderItem(novelArchive(outsidePath("Novel.epub"))), true);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->title(), QString("Novel.epub"));
    EXPECT_EQ(unread->archiveConsumer(), nullptr);
}

TEST_F(BookConsumer, AttachedToTheMainFileAfterAnOpfFolderImport)
{
    const QString folder = outsidePath("Calibre/Novel (12)");
    // Packing the archive also creates the folder, so it has to come before the OPF file is
    // written there.
    const QString novel = novelArchive(folder + "/Novel.epub");
    ZNTEBookLib::ZNTEBook described;
    described.setTitle("From the OPF");
    ASSERT_TRUE(ZNTEBookLib::bookMetadataToOPFFile(described, FolderItem(folder + "/metadata.opf"), "cover.jpg"));

    AppBook book(FolderItem(folder), AppLocalization::wellKnownImportLocations::OPFFolder);
    // The OPF file and the archive name different titles, so the label shows which of them was
    // used.
    EXPECT_EQ(book.label(), QString("From the OPF")) << "the OPF file describes the book; the archive is not parsed";
    ASSERT_EQ(sourceOf(book.book()), FolderItem(novel));
    const auto title = book.book()->archiveConsumer()->extract(QStringLiteral("title.txt"));
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, QByteArray("The Real Title\n"));
    EXPECT_EQ(mConsumersMade, 1);
}

TEST_F(BookConsumer, AttachedToTheMainFileAfterAPackageImport)
{
    auto original = bookWith("Packaged", "en", {"Ann Lee"});
    original->addFormat(std::make_shared<DBResourceFormat>(FolderItem(novelArchive(outsidePath("src/Novel.epub"))),
                                                           QString()));
    const QString target = outsidePath("export");
    QDir().mkpath(target);
    const FolderItem bookFolder = AppBookFolder(*original).p_exportFolderNative(FolderItem(target));
    ASSERT_FALSE(bookFolder.isNull());

    AppBook imported;
    imported.deserialize(bookFolder);
    EXPECT_EQ(imported.error(), 0);
    EXPECT_EQ(imported.label(), QString("Packaged"));
    // The export copies the book file into "Books" below the book folder. The consumer must read
    // that copy, not the file under "src" that the format was made from.
    const FolderItem copy = bookFolder.child("Books").child("Novel.epub");
    ASSERT_EQ(sourceOf(imported.book()), copy);
    EXPECT_EQ(imported.book()->archiveConsumer()->activeExtractor()->list(),
              (QStringList{"title.txt", "chapter1.xhtml"}));

    // A package without book files: no main file, no consumer.
    QDir().mkpath(outsidePath("Empty/Empty.fvbook"));
    AppBook empty;
    // Importing a package that holds no book file is not an error; the book just ends up without a
    // consumer.
    empty.deserialize(FolderItem(outsidePath("Empty")));
    EXPECT_EQ(empty.error(), 0);
    EXPECT_EQ(empty.book()->archiveConsumer(), nullptr);
}

TEST_F(BookConsumer, AttachingNeedsAnExistingMainFile)
{
    // A stored book's library-relative file is found below its own library.
    const QString root = outsidePath("Lib");
    const QString stored = novelArchive(root + "/Books/Novel/Novel_5.epub");
    auto library = std::make_shared<ConsumerLibrary>();
    library->setRoot(FolderItem(root));
    auto book = bookWith("Novel");
    book->resource()->setId(5);
    book->resource()->setOwner(library);
    // The format holds only the relative path. It is joined to the root of the record's owner, so
    // both owner and root must be set before attaching: "Lib" and "Books/Novel/Novel_5.epub" give
    // the stored file.
    book->addFormat(libraryFormat("epub", "Books/Novel/Novel_5.epub"));
    EXPECT_TRUE(book->attachArchiveConsumer());
    EXPECT_EQ(sourceOf(book->book()), FolderItem(stored));

    const auto missing = bookWith("Missing");
    missing->addFormat(formatAt("epub", outsidePath("gone/Missing.epub")));
    EXPECT_FALSE(missing->attachArchiveConsumer());
    EXPECT_EQ(missing->book()->archiveConsumer(), nullptr);

    // Neither a book without formats nor one without a metadata record has anything to attach to,
    // and both answer false.
    EXPECT_FALSE(bookWith("No file")->attachArchiveConsumer());
    EXPECT_FALSE(AppBook(ZNTEBookLib::ZNTEBookRef()).attachArchiveConsumer());

    AppBookReaders::setConsumerMaker({});
    const auto unreadable = bookWith("Unreadable");
    // This file could be attached above, so the missing maker is the only reason left for the
    // refusal.
    unreadable->addFormat(std::make_shared<DBResourceFormat>(FolderItem(stored), QString()));
    EXPECT_FALSE(unreadable->attachArchiveConsumer()) << "no reader library installed";
}

namespace standin {
// Record classes by name, as the reader libraries define them (a class name
// is read without its namespace).
class ZNTEBookComic : public ZNTEBookLib::ZNTEBook {};
class ZNTEBookPDF : public ZNTEBookLib::ZNTEBook {};
class ZNTEBookLIT : public ZNTEBookLib::ZNTEBook {};
} // namespace standin

// The pane depends on the class name alone, so no makers and no fixture are needed here.
TEST(BookViewers, PaneByRecordClass)
{
    using Kind = AppBookReaders::ViewerKind;
    struct Row { const char* className; Kind kind; };
    // Names are compared whole and with their letter case: "zntebookpdf" finds no pane although
    // "ZNTEBookPDF" does, and the base class name "ZNTEBook" finds none either.
    const Row rows[] = {
        {"ZNTEBookComic", Kind::ImageBased}, {"ZNTEBookDejaVu", Kind::ImageBased}, {"ZNTEBookPDF", Kind::PDF},
        {"ZNTEBookRTF", Kind::TextBased},    {"ZNTEBookEPUB", Kind::HTMLBased},    {"ZNTEBookODT", Kind::HTMLBased},
        {"AppEBookMOBI", Kind::HTMLBased},   {"AppEBookKindle", Kind::HTMLBased},  {"ZNTEBookHTMLZ", Kind::HTMLBased},
        {"ZNTEBookCHM", Kind::HTMLBased},    {"ZNTEBookHTML", Kind::HTMLBased},   {"ZNTEBookLIT", Kind::None},
        {"ZNTEBook", Kind::None},            {"zntebookpdf", Kind::None},          {"", Kind::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        EXPECT_EQ(AppBookReaders::viewerKindForClass(r.className), r.kind);
    }
    // The name comes from the object's own class with the namespace cut off:
    // standin::ZNTEBookComic is looked up as "ZNTEBookComic". A null record gives None.
    EXPECT_EQ(AppBookReaders::viewerKindForRecord(std::make_shared<standin::ZNTEBookComic>()), Kind::ImageBased);
    EXPECT_EQ(AppBookReaders::viewerKindForRecord(std::make_shared<standin::ZNTEBookPDF>()), Kind::PDF);
    EXPECT_EQ(AppBookReaders::viewerKindForRecord(std::make_shared<standin::ZNTEBookLIT>()), Kind::None);
    EXPECT_EQ(AppBookReaders::viewerKindForRecord(std::make_shared<ZNTEBookLib::ZNTEBook>()), Kind::None);
    EXPECT_EQ(AppBookReaders::viewerKindForRecord(nullptr), Kind::None);
}
