// Formats of books with their locations.
#include "LibraryTestSupport.h"

#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "library/LibraryFormats.h"

using namespace ZNTDatabaseLib;
using ZNTCoreLib::ZNTDataReference;

namespace {

// Checks how LibraryFormats keeps format records in step with the tables resourceFormat and
// location. formatAt builds a record in memory, with a library-relative location unless the path
// is empty. The tests pass such records to p_updateFormats or removeBookFormats, then compare the
// rows read by formatRows with the ids set on the records. Further tests make statements fail
// through triggers to show that a call is undone as a whole, and look for the files that locations
// name.
DBResourceFormatRef formatAt(const QString& name, const QByteArray& path, qint64 resourceID = 0)
{
    auto format = std::make_shared<DBResourceFormat>();
    format->setFormat(name);
    format->setResourceID(resourceID);
    if (!path.isEmpty())
        format->setLocation(std::make_shared<ZNTDataReference>(path, DBLocation::libraryRelativeKind()));
    return format;
}

} // namespace

class FormatsTest : public LibraryFolderTest {
protected:
    // Gives one text per format, as book id, format and path. The LEFT JOIN keeps formats that
    // have no location row, and ifnull puts "-" for the path, because joining text with NULL in
    // SQLite gives NULL: "9:pdf:-".
    QVariantList formatRows() const
    {
        return column(QStringLiteral("SELECT f.resourceID || ':' || f.format || ':' || ifnull(l.data, '-') "
                                     "FROM resourceFormat f LEFT JOIN location l ON l.id = f.locationID ORDER BY f.id"));
    }
};

TEST_F(FormatsTest, NewFormatsGetRowsAndIdsAtOnce)
{
    const auto epub = formatAt("epub", "Books/Dune/dune.epub");
    const auto unknown = formatAt("???", "Books/Dune/x.bin");
    // The call is made for book 5. A record whose book id is 0 takes that id, while this one keeps
    // its 9.
    const auto other = formatAt("pdf", "", 9);       // no location; its own book id stays
    auto hidden = formatAt("mobi", "Books/Dune/dune.mobi");
    hidden->setHiddenToDB(true);

    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub, unknown, other, hidden}));
    EXPECT_EQ(formatRows(), (QVariantList{"5:epub:Books/Dune/dune.epub", "9:pdf:-"}));
    EXPECT_EQ(epub->id(), 1);
    EXPECT_EQ(epub->locationID(), 1);
    EXPECT_EQ(other->id(), 2);
    EXPECT_EQ(other->locationID(), 0);
    EXPECT_EQ(unknown->id(), 0);
    EXPECT_EQ(hidden->id(), 0);
    EXPECT_EQ(count("location"), 1);

    // Saving again unchanged adds nothing; a cleared mark writes the format.
    hidden->setHiddenToDB(false);
    // Two formats are stored already and hidden is new, so there are 3 rows; pdf has no location,
    // so there are 2 of those.
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub, other, hidden}));
    EXPECT_EQ(count("resourceFormat"), 3);
    EXPECT_EQ(count("location"), 2);
}

TEST_F(FormatsTest, StoredFormatRowsFollowTheirRecords)
{
    const auto epub = formatAt("epub", "Books/Dune/dune.epub");
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub}));
    epub->setLength(12.5);
    // A new reference object replaces the old one, yet the row in location is reused and the count
    // stays at 1.
    epub->setLocation(std::make_shared<ZNTDataReference>(QByteArray("Books/Dune/moved.epub"),
                                                         DBLocation::libraryRelativeKind()));
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub}));
    EXPECT_EQ(formatRows(), QVariantList{"5:epub:Books/Dune/moved.epub"});
    EXPECT_EQ(column("SELECT length FROM resourceFormat"), QVariantList{12.5});
    EXPECT_EQ(count("location"), 1);                 // rewritten in place

    // A stored format without a location row gets one.
    exec("DELETE FROM location");
    // An UPDATE of location would find no row here, so the call has to insert one.
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub}));
    EXPECT_EQ(formatRows(), QVariantList{"5:epub:Books/Dune/moved.epub"});
    EXPECT_EQ(count("location"), 1);
}

TEST_F(FormatsTest, AFailingFormatUndoesTheWholeCall)
{
    const auto epub = formatAt("epub", "Books/Dune/dune.epub");
    auto broken = formatAt("pdf", "Books/Dune/dune.pdf");
    // A trigger stands for a statement that fails in the middle of the write.
    exec("CREATE TRIGGER no_pdf BEFORE INSERT ON resourceFormat WHEN NEW.format = 'pdf' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // epub comes first and is written before pdf fails. RAISE(ABORT) undoes just the failing
    // statement and leaves a transaction open, so the empty tables show that the call itself
    // rolled back the rows of epub.
    EXPECT_FALSE(LibraryFormats(*db).p_updateFormats(5, {epub, broken}));
    EXPECT_EQ(count("resourceFormat"), 0);
    EXPECT_EQ(count("location"), 0);
    // The records did not keep ids of rows that are not there.
    EXPECT_EQ(epub->id(), 0);
    EXPECT_EQ(epub->locationID(), 0);
    // The book id given during the call is taken back too, not just the row ids.
    EXPECT_EQ(broken->resourceID(), 0);

    exec("DROP TRIGGER no_pdf");
    // The same records are written again. With ids left from the failed call they would pass for
    // stored formats, though their rows do not exist.
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub, broken}));
    EXPECT_EQ(count("resourceFormat"), 2);
}

TEST_F(FormatsTest, RemovingFormatsTakesTheirLocations)
{
    const auto epub = formatAt("epub", "Books/Dune/dune.epub");
    const auto pdf = formatAt("pdf", "Books/Dune/dune.pdf");
    ASSERT_TRUE(LibraryFormats(*db).p_updateFormats(5, {epub, pdf}));
    ASSERT_TRUE(LibraryFormats(*db).removeBookFormats({epub}));
    EXPECT_EQ(formatRows(), QVariantList{"5:pdf:Books/Dune/dune.pdf"});
    EXPECT_EQ(count("location"), 1);

    // All or nothing: a format that cannot go keeps the others.
    exec("CREATE TRIGGER keep BEFORE DELETE ON resourceFormat BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // The location count below shows that the location stays too when its format cannot be
    // deleted.
    EXPECT_FALSE(LibraryFormats(*db).removeBookFormats({pdf}));
    EXPECT_EQ(count("resourceFormat"), 1);
    EXPECT_EQ(count("location"), 1);
}

TEST_F(FormatsTest, BookFormatsAndLocalisedCopiesOfAStoredBook)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
    ASSERT_TRUE(db->insert(record));
    // Read straight after the insert, since the next insert on this connection would change the
    // value.
    record->setId(db->connection().lastInsertRowID());
    auto book = std::make_shared<AppBook>(record, false);
    auto french = formatAt("epub", "Books/Dune/fr/dune.epub");
    french->setDescription(QStringLiteral("localizedversion=fr"));
    // Neither format has a book id yet. The rows must start with the id of the stored record, so
    // updateBookFormats has to fill it in from the book.
    book->addFormat({formatAt("epub", "Books/Dune/dune.epub"), french});
    ASSERT_TRUE(db->updateBookFormats(book));
    const QVariantList rows = formatRows();
    ASSERT_EQ(rows.size(), 2);
    for (const QVariant& row : rows)
        EXPECT_TRUE(row.toString().startsWith(QString::number(record->id()) + ':'));

    EXPECT_FALSE(db->updateBookFormats(nullptr));
    // This book's record was never inserted, so there is no id that its formats could belong to.
    EXPECT_FALSE(db->updateBookFormats(std::make_shared<AppBook>(std::make_shared<DBResource>(QStringLiteral("New")), false)));
}

TEST_F(FormatsTest, FormatCheckLooksForTheFile)
{
    EXPECT_FALSE(LibraryFormats(*db).pp_bookFormatCheck(nullptr));
    // Without a location there is no file to miss, so the check passes; a null format does not.
    EXPECT_TRUE(LibraryFormats(*db).pp_bookFormatCheck(formatAt("epub", "")));              // no location
    const auto inLibrary = formatAt("epub", "Books/Dune/dune.epub");
    // The same record fails now and passes once the file is written, so the answer follows the
    // disk and not the record.
    EXPECT_FALSE(LibraryFormats(*db).pp_bookFormatCheck(inLibrary));
    writeFile(pathOf("Books/Dune/dune.epub"), "book");
    EXPECT_TRUE(LibraryFormats(*db).pp_bookFormatCheck(inLibrary));
    const auto unopened = std::make_shared<AppDatabase>();
    // A relative path needs the library folder to be resolved, so it fails here even though the
    // file exists by now.
    EXPECT_FALSE(LibraryFormats(*unopened).pp_bookFormatCheck(inLibrary)); // no library folder

    auto web = formatAt("html", "");
    web->setLocation(std::make_shared<ZNTDataReference>(QByteArray("https://example.org/dune"), "urlType"));
    // A web address passes with no file behind it.
    EXPECT_TRUE(LibraryFormats(*db).pp_bookFormatCheck(web));
    auto outside = formatAt("pdf", "");
    // The path is stored whole, the same one that writeFile gets below, and is looked up on disk
    // like a relative one.
    outside->setLocation(std::make_shared<ZNTDataReference>(pathOf("elsewhere.pdf").toUtf8(), "pathType"));
    EXPECT_FALSE(LibraryFormats(*db).pp_bookFormatCheck(outside));
    writeFile(pathOf("elsewhere.pdf"), "pdf");
    EXPECT_TRUE(LibraryFormats(*db).pp_bookFormatCheck(outside));
}
