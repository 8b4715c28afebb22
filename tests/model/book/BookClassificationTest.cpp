// The answers by which a book, an extension or a folder is classified: shelf
// captions, PDF extensions, service icons, academic works and citation data,
// import folder kinds, the owning library's folder and the full book behind
// a basic one.
#include "BookTestSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/ZNTXmlPlistParser.h"

namespace {

using ImportKind = AppLocalization::wellKnownImportLocations;

// An open library (records take only an open database as their owner).
class OpenLibrary : public TestLibrary {
public:
    bool isValid() const override { return true; }
};

// An open database that is no library.
class PlainDatabase : public ZNTDatabaseLib::ZNTDB {
public:
    bool isValid() const override { return true; }
};

// A library that loads its books in full, as the library database does, and
// remembers what it was asked for.
class LoadingLibrary : public OpenLibrary {
public:
    std::shared_ptr<AppBook> bookByID(qint64 id) override
    {
        asked.append(id);
        if (!titles.contains(id))
            return nullptr;                          // the row is gone
        auto record = std::make_shared<DBResource>(titles.value(id));
        record->setId(id);
        return std::make_shared<AppBook>(record, false);
    }
    QHash<qint64, QString> titles;
    QList<qint64> asked;
};

class BookClassification : public BookTest {
protected:
    // A book as the library lists build it: from its stored row, basic or full.
    static std::shared_ptr<AppBook> listedBook(qint64 id, bool basic,
                                               const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner)
    {
        auto record = std::make_shared<DBResource>(QStringLiteral("Listed"));
        record->setId(id);
        record->setOwner(owner);
        return std::make_shared<AppBook>(record, basic);
    }
    static std::shared_ptr<AppBook> typedBook(const QString& typeLabel, const QString& citationData)
    {
        auto book = bookWith("Typed");
        book->book()->setType(typeLabel);
        book->book()->setCitationData(citationData);
        return book;
    }
};

} // namespace

TEST_F(BookClassification, ShelfCaptions)
{
    EXPECT_EQ(bookWith("Dune")->label(), QString("Dune"));
    EXPECT_EQ(bookWith("  Spaced  ")->label(), QString("  Spaced  ")) << "the title as it is";
    EXPECT_EQ(bookWith("")->label(), QString()) << "an empty title stays empty";
    EXPECT_EQ(AppBook(ZNTEBookLib::ZNTEBookRef()).label(), QString("Untitled")) << "only without a record";
}

TEST_F(BookClassification, PdfExtensions)
{
    struct Row { const char* text; bool pdf; };
    const Row rows[] = {{"pdf", true},    {".pdf", true},   {"PDF", true}, {".Pdf", true},
                        {"pdfx", false},  {"..pdf", false}, {"", false},   {" pdf", false},
                        {"epub", false},  {".", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(AppBookKinds::isPDFBookExtension(r.text), r.pdf);
    }
}

TEST_F(BookClassification, SourceIcons)
{
    const char* const keys[] = {"GOOGLE_BOOKS", "ITUNES_BOOKS", "AMAZON_BOOKS", "DOI_NEGOTIATOR",
                                "OPENLIBRARY", "SPRINGER_META", "GOODREADS", "LIBRARYTHING",
                                "MARVEL", "COMICVINE", "IEEEXPLORE_META", "google_books", "OpenLibrary"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(AppBook::iconForMetadataSource(key).isNull());
    }
    // Each key has its own picture: lower case finds the same one.
    EXPECT_EQ(AppBook::iconForMetadataSource("google_books"), AppBook::iconForMetadataSource("GOOGLE_BOOKS"));
    EXPECT_NE(AppBook::iconForMetadataSource("MARVEL"), AppBook::iconForMetadataSource("COMICVINE"));

    for (const char* key : {"OPFFILE", "", "FILE", "GOOGLE", "GOOGLE_BOOKS ", "googlebooks"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(AppBook::iconForMetadataSource(key).isNull());
    }

    QTemporaryDir empty;
    ScopedEnv resources("FOLVANE_RESOURCES", empty.path().toUtf8());
    EXPECT_TRUE(AppBook::iconForMetadataSource("GOOGLE_BOOKS").isNull()) << "a missing resource is none";
}

TEST_F(BookClassification, AcademicWorksAndCitationData)
{
    // The shipped lists: "Journal Article" is the label of the academic type
    // "jrnalart", "Book" of "monogrph" (a further citation-data type),
    // "Comic Book" of "comic" (neither).
    struct Row { const char* why; const char* label; const char* citation; bool academic; bool citable; };
    const Row rows[] = {
        {"academic type by its label", "Journal Article", "", true, true},
        {"label in another letter case", "journal article", "", true, true},
        {"unknown label judged as its own key", "confpaper", "", true, true},
        {"further citation-data type only", "Book", "", false, true},
        {"further type given by its key", "patent", "", false, true},
        {"neither list", "Comic Book", "", false, false},
        {"citation data, whatever the type", "Comic Book", "TY  - JOUR", true, true},
        {"citation data without a type", "", "@article{x}", true, true},
        {"no type, no citation data", "", "", false, false},
        {"unknown label that is no key", "Cookbook", "", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto book = typedBook(r.label, r.citation);
        EXPECT_EQ(AppBook::isBookAcademicWork(book), r.academic);
        EXPECT_EQ(AppBook::isBookSuitableForCitationData(book), r.citable);
    }
    EXPECT_FALSE(AppBook::isBookAcademicWork(nullptr));
    EXPECT_FALSE(AppBook::isBookSuitableForCitationData(nullptr));
    const auto noRecord = std::make_shared<AppBook>(ZNTEBookLib::ZNTEBookRef());
    EXPECT_FALSE(AppBook::isBookAcademicWork(noRecord));
    EXPECT_FALSE(AppBook::isBookSuitableForCitationData(noRecord));
}

TEST_F(BookClassification, AKindIsItsCodeAndShowsAsItsLabel)
{
    // What the metadata record holds: a stored code, or a text from a file
    // or a form. The shipped lists give "Comic Book" for "comic" and
    // "Thesis" for "thesis".
    struct Row { const char* why; const char* held; const char* code; const char* label; };
    const Row rows[] = {
        {"a code", "comic", "comic", "Comic Book"},
        {"a code in another letter case stays as stored", "COMIC", "COMIC", "Comic Book"},
        {"a label stands for its code and shows as it is", "comic book", "comic", "comic book"},
        {"a code that is its own label", "thesis", "thesis", "Thesis"},
        {"neither code nor label", "Cookbook", "Cookbook", "Cookbook"},
        {"no kind", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto book = typedBook(r.held, "");
        EXPECT_EQ(book->typeCode(), QString::fromUtf8(r.code));
        EXPECT_EQ(book->typeLabel(), QString::fromUtf8(r.label));
        EXPECT_EQ(book->resource()->type(), QString::fromUtf8(r.code)) << "the row gets the code";
        EXPECT_EQ(book->book()->type(), QString::fromUtf8(r.held)) << "the record is left as it is";
    }
    const AppBook noRecord{ZNTEBookLib::ZNTEBookRef()};
    EXPECT_EQ(noRecord.typeCode(), QString());
    EXPECT_EQ(noRecord.typeLabel(), QString());
}

TEST_F(BookClassification, ImportFolderKinds)
{
    const auto folder = [this](const QString& name, const QStringList& files = {}, const QStringList& folders = {}) {
        QDir().mkpath(outsidePath(name));
        for (const QString& file : files)
            writeFile(outsidePath(name + '/' + file), "x");
        for (const QString& sub : folders)
            QDir().mkpath(outsidePath(name + '/' + sub));
        return outsidePath(name);
    };
    struct Row { const char* why; QString path; ImportKind kind; };
    const Row rows[] = {
        {"a plain file", writeFile(outsidePath("Loose.epub"), "e"), ImportKind::Folder},
        {"a folder that is not there", outsidePath("Gone"), ImportKind::Folder},
        {"an empty folder", folder("Empty"), ImportKind::Folder},
        {"a library", folder("Lib", {"Folvane.fvl"}), ImportKind::AppLibrary},
        {"a library that holds an HTML file is an HTML book", folder("Both", {"Folvane.fvl", "index.html"}),
         ImportKind::HTMLFolder},
        {"rtfd whatever it holds", folder("Notes.RTFD", {"Folvane.fvl", "page.htm", "metadata.opf"}),
         ImportKind::RTFDPackage},
        {"an HTML folder by its own extension", folder("Site.HTML"), ImportKind::HTMLFolder},
        {"an HTML file one level down does not count", folder("Deep", {"sub/index.html"}), ImportKind::Folder},
        {"a package named after the folder", folder("Novel", {}, {"Novel.fvbook"}), ImportKind::BookPackages},
        {"a package of another name", folder("Other", {}, {"Novel.fvbook"}), ImportKind::Folder},
        {"another package name beside an OPF file", folder("Opf2", {"metadata.opf"}, {"Novel.fvbook"}),
         ImportKind::OPFFolder},
        {"an OPF folder", folder("Opf", {"metadata.opf", "book.epub"}), ImportKind::OPFFolder},
        {"a library before a package", folder("Pack", {"Folvane.fvl"}, {"Pack.fvbook"}), ImportKind::AppLibrary},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppBook::bookDirectoryType(FolderItem(r.path)), r.kind);
    }
    EXPECT_EQ(AppBook::bookDirectoryType(FolderItem()), ImportKind::Folder);
}

TEST_F(BookClassification, OwningLibraryFolder)
{
    EXPECT_TRUE(bookWith("Alone")->ownerDBRootFolder().isNull());

    // Dragged from library A: the text names A's folder.
    auto libraryA = std::make_shared<OpenLibrary>();
    libraryA->setRoot(FolderItem(outsidePath("A")));
    auto dragged = bookWith("Dragged");
    dragged->resource()->setId(3);
    dragged->resource()->setOwner(libraryA);
    AppBook dropped;
    dropped.fromString(dragged->toString());
    EXPECT_EQ(dropped.ownerDBRootFolder(), FolderItem(outsidePath("A")));

    // Stored in library B and read back from it: B's folder from now on.
    auto libraryB = std::make_shared<OpenLibrary>();
    libraryB->setRoot(FolderItem(outsidePath("B")));
    dropped.resource()->setOwner(libraryB);
    EXPECT_EQ(dropped.ownerDBRootFolder(), FolderItem(outsidePath("B")));
    // The record leaves its library (a copy made for export): the folder last known stays.
    dropped.resource()->setOwner(nullptr);
    EXPECT_EQ(dropped.ownerDBRootFolder(), FolderItem(outsidePath("B")));
    // An owner that is no library database says nothing.
    dropped.resource()->setOwner(std::make_shared<PlainDatabase>());
    EXPECT_EQ(dropped.ownerDBRootFolder(), FolderItem(outsidePath("B")));
}

TEST_F(BookClassification, ExtendedInfoLoadsBasicBooksThroughTheirLibrary)
{
    auto library = std::make_shared<LoadingLibrary>();
    library->titles.insert(7, QStringLiteral("Full Seven"));

    EXPECT_EQ(AppBook::bookExtendedInfo(nullptr), nullptr);

    const auto basic = listedBook(7, true, library);
    const auto first = AppBook::bookExtendedInfo(basic);
    ASSERT_TRUE(first);
    EXPECT_NE(first, basic);
    EXPECT_FALSE(first->isBasic());
    EXPECT_EQ(first->label(), QString("Full Seven"));
    EXPECT_EQ(first->resource()->id(), 7);
    // Loaded anew every time; the basic book stays as it was.
    const auto second = AppBook::bookExtendedInfo(basic);
    EXPECT_NE(second, first);
    EXPECT_EQ(library->asked, (QList<qint64>{7, 7}));
    EXPECT_TRUE(basic->isBasic());
    EXPECT_EQ(basic->label(), QString("Listed"));

    // The library's answer as it is: none for a row that is gone.
    EXPECT_EQ(AppBook::bookExtendedInfo(listedBook(8, true, library)), nullptr);
    EXPECT_EQ(library->asked.last(), 8);
}

TEST_F(BookClassification, ExtendedInfoOfOtherBooksIsTheBookItself)
{
    auto library = std::make_shared<LoadingLibrary>();
    library->titles.insert(7, QStringLiteral("Full Seven"));
    struct Row { const char* why; std::shared_ptr<AppBook> book; };
    const Row rows[] = {
        {"a full book", listedBook(7, false, library)},
        {"a basic book that is not stored", listedBook(0, true, library)},
        {"a basic book without an owner", listedBook(7, true, nullptr)},
        {"a basic book whose owner is no library", listedBook(7, true, std::make_shared<PlainDatabase>())},
        {"a book of a metadata record", bookWith("Loose")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppBook::bookExtendedInfo(r.book), r.book);
    }
    EXPECT_TRUE(library->asked.isEmpty());
}

TEST_F(BookClassification, AnOwnerWithoutFullBooksGivesNone)
{
    // A library database that does not load books answers none, and so
    // does the look-up: the caller sees that the full book could not be had.
    auto library = std::make_shared<OpenLibrary>();
    EXPECT_EQ(AppBook::bookExtendedInfo(listedBook(7, true, library)), nullptr);
}
