// What a drag of books carries out of a library window and what a window
// takes from a drop: real libraries, real files, hostile payloads.
#include "core/Dictionary.h"
#include "core/ZNTXmlPlistParser.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "ui/library/LibraryBookDrag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace Drag = LibraryBookDrag;
using AppLocalization::wellKnownImportLocations;

// A file that cannot be opened reads as an empty array. The books' files all hold text, so a
// missing copy still differs from its original when the two are compared.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs a function it can leave with a plain return. A failed
// open marks the test as failed but ends only this helper; the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a QFile for writing does not create missing folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A real library in a temporary folder; books stored with files in it.
struct Library {
    // A constructor cannot use ASSERT macros, so the outcome is kept in ok, and whoever creates a
    // Library asserts it. An invalid temporary folder short-circuits the test, and no connection
    // is tried.
    Library()
    {
        db = std::make_shared<AppDatabase>();
        ok = folder.isValid() && db->connect(AppDatabase::libraryConnector(FolderItem(folder.path())));
    }
    QString root() const { return folder.path(); }
    // Stores a book whose formats are files under Books/<folder>/ holding their own names.
    AppBookRef addBook(const QString& title, const QString& bookFolder, const QStringList& files)
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        record->setCover(ZNTCoreLib::zntPictureEncoded(QImage(12, 18, QImage::Format_RGB32), "PNG"));
        auto book = std::make_shared<AppBook>(record);
        for (const QString& name : files) {
            // For the folder "Two" and the name "Two.epub" this gives "Books/Two/Two.epub". The
            // same relative path is written to disk under root() and recorded in the format's
            // location.
            const QString relative = QStringLiteral("Books/") + bookFolder + u'/' + name;
            // The title is part of the bytes so that files with equal names still differ: the two
            // Same.epub files hold "Same A|Same.epub" and "Same B|Same.epub", which exposes a copy
            // taken from the wrong book.
            writeFile(root() + u'/' + relative, (title + u'|' + name).toUtf8());
            auto format = std::make_shared<DBResourceFormat>();
            format->setFormat(QFileInfo(name).suffix());
            format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(),
                                                                               DBLocation::libraryRelativeKind()));
            book->addFormat(format);
        }
        QList<AppBookRef> list{book};
        // An empty result becomes a null reference, which callers catch by asserting the returned
        // book.
        const QList<AppBookRef> stored = db->updateBooks(list);
        return stored.isEmpty() ? AppBookRef() : stored.first();
    }
    // Reads the list from the database again on each call and returns the first book with that
    // label, or a null reference. Titles within one library must therefore be distinct.
    AppBookRef stored(const QString& title)
    {
        for (const AppBookRef& book : db->listOfBooks(BookDetail::Basic))
            if (book->label() == title)
                return book;
        return {};
    }
    // Declared before db on purpose: members are destroyed in reverse order, so this struct lets
    // go of the database before the folder beneath it is deleted.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    bool ok = false;
};

// Gives each test two fresh libraries: source, filled with four books that drags start from, and
// target, left empty as the receiver. The helpers build a drag from source and hand back its
// texts, either as written or with one key changed.
class BookDrag : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on both
    // connections and on all four books. The set covers a book with two files, two books whose
    // files share a name, and a book with no file at all.
    void SetUp() override
    {
        ASSERT_TRUE(source.ok && target.ok);
        ASSERT_TRUE(source.addBook(QStringLiteral("Two Files"), QStringLiteral("Two"),
                                   {QStringLiteral("Two.epub"), QStringLiteral("Two.pdf")}));
        ASSERT_TRUE(source.addBook(QStringLiteral("Same A"), QStringLiteral("A"), {QStringLiteral("Same.epub")}));
        ASSERT_TRUE(source.addBook(QStringLiteral("Same B"), QStringLiteral("B"), {QStringLiteral("Same.epub")}));
        ASSERT_TRUE(source.addBook(QStringLiteral("No File"), QStringLiteral("None"), {}));
    }
    // Keeps the order of the titles, which the tests rely on when they index into a payload. A
    // title that is not stored adds a null reference.
    QList<AppBookRef> books(const QStringList& titles)
    {
        QList<AppBookRef> list;
        for (const QString& title : titles)
            list.append(source.stored(title));
        return list;
    }
    // The texts of a drag of those books, as a drop reads them.
    QStringList dragTexts(const QStringList& titles)
    {
        // The copies live only as long as this call; just the texts leave it. There is one text
        // per dragged file, so "Two Files" alone yields two equal texts. Data that readTexts
        // rejects comes back as an empty list, which shows up as a wrong size in the caller.
        Drag::Copies copies;
        const std::unique_ptr<QMimeData> data(Drag::mimeData(Drag::build(books(titles), copies)));
        return Drag::readTexts(data.get()).value_or(QStringList());
    }
    // The text of one dragged book with one key replaced.
    QString forged(const QString& title, const QString& key, const QVariant& value)
    {
        // Takes a genuine text, parses it, sets the one key and serializes it again. Everything
        // else stays as the drag wrote it, so a refusal can be traced to the changed key.
        const QStringList texts = dragTexts({title});
        const ZNTCoreLib::ZNTXmlPlistParser parser(texts.value(0));
        Dictionary data = Dictionary::fromVariant(parser.data());
        data.setValue(key, value);
        ZNTCoreLib::ZNTXmlPlistParser writer;
        writer.setData(data.toVariant());
        return writer.toString();
    }
    Library source;
    Library target;
};

TEST_F(BookDrag, CopiesEqualTheOriginalsInAPrivateFolder)
{
    Drag::Copies copies;
    ASSERT_TRUE(copies.isValid());
    // Every permission bit for group and others; the folder must have none of them set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions folder = QFileInfo(copies.folder().path()).permissions();
    EXPECT_FALSE(folder & others) << "only the owner reads the copies";
    EXPECT_TRUE(folder & QFile::ReadOwner);
    // The selection puts the book without files in the middle, so it must leave no gap: 2 + 0 + 1
    // + 1 files make four items, with the two Same.epub files at indexes 2 and 3.
    const Drag::Payload payload =
        Drag::build(books({QStringLiteral("Two Files"), QStringLiteral("No File"), QStringLiteral("Same A"),
                           QStringLiteral("Same B")}),
                    copies);
    ASSERT_EQ(payload.urls.size(), 4) << "one item per existing file; a book without files adds none";
    const QStringList originals{source.root() + "/Books/Two/Two.epub", source.root() + "/Books/Two/Two.pdf",
                                source.root() + "/Books/A/Same.epub", source.root() + "/Books/B/Same.epub"};
    QSet<QString> paths;
    for (int i = 0; i < 4; ++i) {
        const QString copy = payload.urls.at(i).toLocalFile();
        SCOPED_TRACE(copy.toStdString());
        EXPECT_TRUE(copy.startsWith(copies.folder().path() + u'/'));
        EXPECT_EQ(readAll(copy), readAll(originals.at(i))) << "byte for byte, in selection and format order";
        paths.insert(copy);
    }
    EXPECT_EQ(paths.size(), 4) << "equal names never share a path";
    EXPECT_EQ(payload.texts.at(0), payload.texts.at(1)) << "the files of one book carry its text";
    EXPECT_NE(payload.texts.at(2), payload.texts.at(3));

    const std::unique_ptr<QMimeData> data(Drag::mimeData(payload));
    EXPECT_EQ(data->urls(), payload.urls);
    // The round trip keeps repeated texts: all four come back, including the equal pair of the
    // two-file book. Merging them is left to readBooks.
    EXPECT_EQ(Drag::readTexts(data.get()), std::optional<QStringList>(payload.texts));

    Drag::Copies none;
    EXPECT_TRUE(Drag::build(books({QStringLiteral("No File")}), none).urls.isEmpty()) << "no files, no drag";
}

TEST_F(BookDrag, PrivateDataOutsideTheCapsIsNotRead)
{
    ZNTCoreLib::ZNTXmlPlistParser writer;
    const auto plist = [&](const QVariant& value) {
        writer.setData(value);
        return writer.toString().toUtf8();
    };
    struct Row {
        const char* why;
        QByteArray bytes;
    };
    QVariantList tooMany;
    // The bound is inclusive, so the list holds kMaxItems + 1 entries, one more than allowed.
    for (qsizetype i = 0; i <= Drag::kMaxItems; ++i)
        tooMany.append(QStringLiteral("x"));
    const Row rows[] = {
        {"empty", QByteArray()},
        {"not a property list", QByteArray("<plist><array><string>x")},
        {"a dictionary, not an array", plist(QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}})},
        {"an array of numbers", plist(QVariantList{1, 2})},
        {"an empty array", plist(QVariantList{})},
        {"too many items", plist(tooMany)},
        {"too many bytes", QByteArray(Drag::kMaxPayloadBytes + 1, ' ')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QMimeData data;
        data.setData(Drag::kBooksType, r.bytes);
        // Refused data gives no value at all, which is distinct from a value holding an empty
        // list; even a well-formed empty array counts as refused.
        EXPECT_FALSE(Drag::readTexts(&data).has_value());
    }
    // Ordinary text without the kBooksType format is not a drag of books.
    QMimeData plain;
    plain.setText(QStringLiteral("hello"));
    EXPECT_FALSE(Drag::readTexts(&plain).has_value());
}

TEST_F(BookDrag, DroppedBooksAreReadOncePerBookAndNeverFromTheOwnLibrary)
{
    const QStringList texts =
        dragTexts({QStringLiteral("Two Files"), QStringLiteral("Same A"), QStringLiteral("Same B")});
    ASSERT_EQ(texts.size(), 4);

    // The receiver differs from the library the texts came from, and the last argument marks the
    // drag as coming from another process.
    const Drag::DroppedBooks other = Drag::readBooks(texts, FolderItem(target.root()), true);
    EXPECT_TRUE(other.refusal.isEmpty()) << other.refusal.toStdString();
    ASSERT_EQ(other.books.size(), 3) << "the two-file book once";
    EXPECT_EQ(other.books.at(0)->label(), QStringLiteral("Two Files"));
    EXPECT_EQ(other.books.at(0)->availableFormats().size(), 2);
    // Index 2 shows that the repeated text was dropped and the order kept: Two Files, Same A, Same
    // B.
    EXPECT_EQ(other.books.at(2)->label(), QStringLiteral("Same B"));
    EXPECT_EQ(other.ownItems, 0);

    // Now the receiver is the library the books came from. ownItems counts items rather than
    // books, so the two-file book counts twice and the total is 4.
    const Drag::DroppedBooks own = Drag::readBooks(texts, FolderItem(source.root()), false);
    EXPECT_TRUE(own.books.isEmpty());
    EXPECT_EQ(own.ownItems, 4);

    // One item of the receiving library among others: skipped, reading goes on.
    QStringList mixed = dragTexts({QStringLiteral("Same A")});
    // With the item from the third library added below, the list has six items: Same A, Two Files
    // twice, Same A again, Same B and Third. One belongs to the receiver, and the other five
    // reduce to three books.
    mixed.append(texts);
    Library third;
    // SetUp checks only source and target, so this local library needs its own check.
    ASSERT_TRUE(third.ok);
    ASSERT_TRUE(third.addBook(QStringLiteral("Third"), QStringLiteral("T"), {QStringLiteral("T.epub")}));
    {
        // dragTexts draws on source alone, so this drag is built by hand. The block ends the life
        // of the copies before readBooks runs, so the texts must be enough by themselves.
        Drag::Copies copies;
        const Drag::Payload payload = Drag::build({third.stored(QStringLiteral("Third"))}, copies);
        mixed.append(payload.texts);
    }
    const Drag::DroppedBooks some = Drag::readBooks(mixed, FolderItem(third.root()), false);
    EXPECT_EQ(some.ownItems, 1);
    EXPECT_EQ(some.books.size(), 3);
}

TEST_F(BookDrag, HostileItemsRefuseTheWholeDrop)
{
    const QString outside = QDir(target.root()).filePath(QStringLiteral("outside.epub"));
    // The file really exists, so the rows that point to it cannot be refused merely because
    // nothing is there.
    writeFile(outside, "secret");
    const QString link = source.root() + QStringLiteral("/Books/A/Link.epub");
    ASSERT_TRUE(QFile::link(outside, link));
    const QString url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); }(outside);
    // Starts with the source root as plain text, yet leads elsewhere: the first ".." undoes Books,
    // the second leaves the source folder for the temporary directory that holds both libraries,
    // and the rest names outside.epub in target. Comparing prefixes without resolving the path
    // would let it through.
    const QString dotted = QStringLiteral("file://") + source.root() + QStringLiteral("/Books/../../")
                           + QFileInfo(target.root()).fileName() + QStringLiteral("/outside.epub");
    // An existing folder with no library in it, so the row using it is about the missing library
    // and not a missing folder.
    QTemporaryDir plain;
    const QString good = dragTexts({QStringLiteral("Same B")}).value(0);
    // A real PNG whose dimensions are the point: 9000 x 9000 is 81 million pixels, about 10 MB at
    // one bit each but 324 MB if expanded to 32 bits. The cover travels in the text as Base64.
    const QString big = QString::fromLatin1(ZNTCoreLib::zntPictureEncoded(QImage(9000, 9000, QImage::Format_Mono), "PNG").toBase64());

    struct Row {
        const char* why;
        QString text;
        // Passed as the last argument of readBooks; true stands for a drag from another process.
        bool foreign;
    };
    const Row rows[] = {
        {"a file outside the stated root", forged(QStringLiteral("Same A"), "book_urls", QVariantList{url}), false},
        {"a path climbing out with ..", forged(QStringLiteral("Same A"), "book_urls", QVariantList{dotted}), false},
        {"a link inside the root to a file outside",
         forged(QStringLiteral("Same A"), "book_urls", QVariantList{QUrl::fromLocalFile(link).toString()}), false},
        {"a cover that is no picture", forged(QStringLiteral("Same A"), "book_cover", QStringLiteral("AAAA")), false},
        {"a cover too large to decode", forged(QStringLiteral("Same A"), "book_cover", big), false},
        {"a root that is no URL", forged(QStringLiteral("Same A"), "ownerdb_rootfolder", QStringLiteral("http://x/")),
         false},
        {"from another process, a root without a library",
         forged(QStringLiteral("Same A"), "ownerdb_rootfolder", QUrl::fromLocalFile(plain.path()).toString()), true},
        {"no property list", QStringLiteral("<html/>"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The good item comes first, so a reader that handed over books as it went would already
        // hold one when it met the bad item.
        const Drag::DroppedBooks dropped = Drag::readBooks({good, r.text}, FolderItem(target.root()), r.foreign);
        EXPECT_FALSE(dropped.refusal.isEmpty());
        EXPECT_TRUE(dropped.books.isEmpty()) << "nothing taken, not even the good item before it";
    }
    // The counterpart to the rows: the same good item alone is accepted, even as a foreign drag,
    // so the refusals above come from the item next to it.
    EXPECT_TRUE(Drag::readBooks({good}, FolderItem(target.root()), true).refusal.isEmpty())
        << "a foreign drag from a real library is taken";
}

TEST(BookDrop, FilesAndFoldersStartTheirImports)
{
    QTemporaryDir base;
    // Creates the folder or file under base, parents included, and returns its item, so a table
    // row can create what it describes in place.
    const auto make = [&](const QString& relative, bool folder) {
        const QString path = base.path() + u'/' + relative;
        if (folder)
            QDir().mkpath(path);
        else
            writeFile(path, "x");
        return FolderItem(path);
    };
    // The package is itself a folder, named after the folder around it. Dropping Alice must start
    // the import one level up, at base.
    make(QStringLiteral("Alice/Alice.fvbook"), true);
    make(QStringLiteral("Books/Folvane.fvl"), false);
    // Fits both the calibre rule and the package rule, which makes the order of the two checks
    // visible: the expected source is the folder itself, not its parent.
    make(QStringLiteral("Calibre Packs/Calibre Packs.fvbook"), true);
    struct Row {
        const char* why;
        FolderItem item;
        wellKnownImportLocations location;
        FolderItem source;
    };
    const FolderItem alice(base.path() + QStringLiteral("/Alice"));
    const Row rows[] = {
        {"a calibre folder, any case", make(QStringLiteral("My CALIBRE Library"), true),
         wellKnownImportLocations::CalibreFolder, FolderItem(base.path() + QStringLiteral("/My CALIBRE Library"))},
        {"a book package's folder: its parent", alice, wellKnownImportLocations::BookPackages, FolderItem(base.path())},
        {"calibre wins over a package", FolderItem(base.path() + QStringLiteral("/Calibre Packs")),
         wellKnownImportLocations::CalibreFolder, FolderItem(base.path() + QStringLiteral("/Calibre Packs"))},
        {"a file named calibre is a file", make(QStringLiteral("calibre.epub"), false),
         wellKnownImportLocations::Folder, FolderItem(base.path() + QStringLiteral("/calibre.epub"))},
        {"a library folder is a folder", FolderItem(base.path() + QStringLiteral("/Books")),
         wellKnownImportLocations::Folder, FolderItem(base.path() + QStringLiteral("/Books"))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ImportRequest start = Drag::importRequestFor(r.item);
        EXPECT_EQ(start.kind, r.location);
        // Kind and source are checked separately, because a package folder changes the source as
        // well as the kind.
        EXPECT_EQ(start.source, ImportRequest::Source(r.source));
    }

    QMimeData data;
    // The web address comes first, so it has to be skipped without ending the search for the local
    // file behind it.
    data.setUrls({QUrl(QStringLiteral("http://example.invalid/book.epub")),
                  QUrl::fromLocalFile(base.path() + QStringLiteral("/calibre.epub"))});
    EXPECT_EQ(Drag::droppedFiles(&data), QList<FolderItem>{FolderItem(base.path() + QStringLiteral("/calibre.epub"))})
        << "only file URLs";
    // setUrls replaces the earlier list, leaving no local file; the result is then an empty list.
    data.setUrls({QUrl(QStringLiteral("http://example.invalid/book.epub"))});
    EXPECT_TRUE(Drag::droppedFiles(&data).isEmpty());
}

} // namespace
