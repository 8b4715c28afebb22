// Format records made from real files and folders, and location records.
#include "RecordsTestSupport.h"

#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"

#include <QDir>
#include <QUrl>

namespace {

// Every test gets its own temporary folder, which Qt deletes when the fixture is destroyed, so
// files made by one test can't affect another.
class FormatRecords : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// Lengths are in units of 1024 bytes and keep their fraction: 3000 bytes give 3000 / 1024 =
// 2.9296875, a value a double holds exactly.
TEST_F(FormatRecords, FromRealFiles)
{
    struct Row {
        const char* why;
        const char* name;
        qint64 size;
        const char* format;     // "" when none
        double length;
        bool storable;          // once the book's id is set
    };
    const Row rows[] = {
        {"upper-case extension kept", "book.EPUB", 3000, "EPUB", 2.9296875, true},
        {"exact kilobytes", "a.pdf", 2048, "pdf", 2.0, true},
        {"empty file: no length stored", "empty.txt", 0, "txt", 0.0, true},
        {"no extension: no format", "README", 100, "", 100.0 / 1024.0, false},
        {"last extension only", "archive.tar.gz", 1024, "gz", 1.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString file = fileOfSize(path(QString::fromLatin1(row.name)), row.size);
        auto record = std::make_shared<DBResourceFormat>(FolderItem(file), QString());
        EXPECT_EQ(record->format(), QString::fromLatin1(row.format));
        EXPECT_DOUBLE_EQ(record->length(), row.length);
        // length() gives 0 for the empty file, which alone wouldn't show whether a 0 was stored;
        // the key check proves that the column is left out.
        EXPECT_EQ(record->data().hasKey(QStringLiteral("length")), row.size > 0);
        EXPECT_EQ(record->lengthUnit(), QStringLiteral("Kb"));
        ASSERT_TRUE(record->location());
        EXPECT_EQ(record->location()->dataType(), QStringLiteral("urlType"));
        EXPECT_EQ(record->location()->toString(), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        EXPECT_EQ(record->description(), QString());
        EXPECT_FALSE(record->isLocalized());
        EXPECT_FALSE(record->hiddenToDB());
        EXPECT_FALSE(record->isStorable());             // no book yet
        // The book is the last thing needed for four of the rows. README stays unstorable, because
        // a record without a format is refused even when it has a location and a book.
        record->setResourceID(5);
        EXPECT_EQ(record->isStorable(), row.storable);
    }
}

TEST_F(FormatRecords, FromFolders)
{
    // An RTFD package: only its own files count.
    fileOfSize(path(QStringLiteral("Notes.rtfd/TXT.rtf")), 1024);
    fileOfSize(path(QStringLiteral("Notes.rtfd/picture.png")), 2048);
    fileOfSize(path(QStringLiteral("Notes.rtfd/inner/big.bin")), 100000);
    auto rtfd = std::make_shared<DBResourceFormat>(FolderItem(path(QStringLiteral("Notes.rtfd"))), QString());
    EXPECT_EQ(rtfd->format(), QStringLiteral("rtfd"));
    // (1024 + 2048) / 1024 = 3. The 100000 bytes one level down would raise this to about 100.66
    // if subfolders were counted.
    EXPECT_DOUBLE_EQ(rtfd->length(), 3.0);
    ASSERT_TRUE(rtfd->location());
    EXPECT_EQ(rtfd->location()->dataType(), QStringLiteral("urlType"));

    // An HTML book folder, whatever its name: its format is the HTML one.
    fileOfSize(path(QStringLiteral("Site.book/index.HTML")), 512);
    // The folder's own extension, book, is passed over, and the page's upper-case HTML comes out
    // as lower-case html. The length is again that of the folder's files: 512 / 1024 = 0.5.
    auto html = std::make_shared<DBResourceFormat>(FolderItem(path(QStringLiteral("Site.book"))), QString());
    EXPECT_EQ(html->format(), QStringLiteral("html"));
    EXPECT_DOUBLE_EQ(html->length(), 0.5);
    fileOfSize(path(QStringLiteral("Pages.htm/one.html")), 512);
    // A folder whose own extension is already an HTML one keeps it: the result is htm, though the
    // page inside ends in html.
    EXPECT_EQ(DBResourceFormat(FolderItem(path(QStringLiteral("Pages.htm"))), QString()).format(), QStringLiteral("htm"));

    // A plain folder, a folder of books with a web page beside them, and
    // nothing at all.
    fileOfSize(path(QStringLiteral("Plain.dir/a.txt")), 10);
    fileOfSize(path(QStringLiteral("Books/readme.html")), 10);
    fileOfSize(path(QStringLiteral("Books/novel.epub")), 10);
    // These three paths leave the record with no data at all, so giving it a book afterwards still
    // can't make it storable.
    for (const QString& name : {QStringLiteral("Plain.dir"), QStringLiteral("Books"), QStringLiteral("missing.epub")}) {
        SCOPED_TRACE(name.toStdString());
        auto none = std::make_shared<DBResourceFormat>(FolderItem(path(name)), QString());
        EXPECT_FALSE(none->location());
        EXPECT_TRUE(none->data().isEmpty());
        none->setResourceID(1);
        EXPECT_FALSE(none->isStorable());
    }
}

TEST_F(FormatRecords, LocalisedVersions)
{
    // The file lies in a folder named fr, yet the rows without a usable language expect no
    // localisation: the language comes from the argument, not from the path.
    const QString file = fileOfSize(path(QStringLiteral("fr/book.epub")), 10);
    struct Row { const char* language; const char* description; bool localized; const char* code; };
    // Only the two-letter code is accepted here; eng is dropped as if no language were given,
    // rather than cut down to en.
    const Row rows[] = {
        {"en", "localizedversion=en", true, "en"},
        {"eng", "", false, ""},
        {"", "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        for (const auto& record : {std::make_shared<DBResourceFormat>(QString::fromLatin1(row.language)),
                                   std::make_shared<DBResourceFormat>(FolderItem(file), QString::fromLatin1(row.language))}) {
            EXPECT_EQ(record->description(), QString::fromLatin1(row.description));
            EXPECT_EQ(record->isLocalized(), row.localized);
            EXPECT_EQ(record->localizedLanguage(), QString::fromLatin1(row.code));
        }
    }

    struct Stored { const char* description; bool localized; const char* code; };
    // The marker is found anywhere in the description and in any letter case. A record can
    // therefore be localised and still have no language, as in the second row, and callers must
    // allow for that.
    const Stored stored[] = {
        {"LocalizedVersion=fr", true, "fr"},
        {"x=localizedversion=de", true, ""},   // two "=": localised, no language
        {"EPUB document", false, ""},
    };
    for (const Stored& row : stored) {
        Dictionary data = Dictionary::create();
        data.setValue(QStringLiteral("description"), QString::fromLatin1(row.description));
        auto record = std::make_shared<DBResourceFormat>(data);
        EXPECT_EQ(record->isLocalized(), row.localized) << row.description;
        EXPECT_EQ(record->localizedLanguage(), QString::fromLatin1(row.code)) << row.description;
    }
}

TEST_F(FormatRecords, SettersIgnoreEmptyValuesAndALocalisedDescriptionStays)
{
    auto record = std::make_shared<DBResourceFormat>(QStringLiteral("de"));
    // A description that holds the language marker is locked: replacing it would lose the
    // language, which is read back from that text.
    record->setDescription(QStringLiteral("EPUB"));
    EXPECT_EQ(record->description(), QStringLiteral("localizedversion=de"));

    auto plain = std::make_shared<DBResourceFormat>(QString());
    plain->setDescription(QStringLiteral("EPUB"));
    plain->setDescription(QString());
    plain->setFormat(QStringLiteral("epub"));
    plain->setFormat(QString());
    plain->setLength(12.5);
    // A length of 0 counts as empty, like the null strings here, so 12.5 stays. The resource id
    // below differs: its 0 goes into the data, and isStorable() still refuses the record.
    plain->setLength(0);
    plain->setLengthUnit(QStringLiteral("KB"));
    plain->setLengthUnit(QString());
    plain->setResourceID(0);
    plain->setLocationID(0);
    EXPECT_EQ(plain->description(), QStringLiteral("EPUB"));
    EXPECT_EQ(plain->format(), QStringLiteral("epub"));
    EXPECT_EQ(plain->length(), 12.5);
    EXPECT_EQ(plain->lengthUnit(), QStringLiteral("KB"));
    EXPECT_TRUE(plain->data().hasKey(QStringLiteral("resourceID")));  // 0 is stored
    EXPECT_FALSE(plain->isStorable());

    // This link ties the location row to the format. FormatStorage below relies on it when
    // removing a format also empties the location table.
    const auto links = plain->links();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first()->fromTable(), QStringLiteral("resourceFormat"));
    EXPECT_EQ(links.first()->fromField(), QStringLiteral("locationID"));
    EXPECT_EQ(links.first()->toTable(), QStringLiteral("location"));
    EXPECT_EQ(links.first()->toField(), QStringLiteral("id"));
}

TEST(LocationRecord, DictionaryFormRoundTrip)
{
    // The address is 20 + 120 = 140 bytes, which Base64 turns into 47 groups of 4, or 188
    // characters. With at most 76 to a line, that needs three lines.
    const QByteArray url = "https://example.org/" + QByteArray(120, 'a');  // Base64 longer than one line
    auto location = std::make_shared<DBLocation>(url, QStringLiteral("urlType"));
    location->setLabel(QStringLiteral("GoodReads"));
    const Dictionary form = location->serialize();
    ASSERT_EQ(form.count(), 3);
    EXPECT_EQ(form.keys(), (QVariantList{QStringLiteral("label"), QStringLiteral("data"), QStringLiteral("type")}));
    const QString data = form.value(QStringLiteral("data")).toString();
    EXPECT_TRUE(data.contains(QLatin1Char('\n')));
    for (const QString& line : data.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);

    Dictionary crlf = form.clone();
    // Line ends may come back as CR LF, so decoding has to skip both characters. The change is
    // made on a clone because the loop still needs form with its plain line feeds.
    crlf.setValue(QStringLiteral("data"), data.split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));
    for (const Dictionary& input : {form, crlf}) {
        auto back = std::make_shared<DBLocation>();
        back->deserialize(input);
        EXPECT_EQ(back->content(), url);
        EXPECT_EQ(back->dataType(), QStringLiteral("urlType"));
        EXPECT_EQ(back->label(), QStringLiteral("GoodReads"));
    }

    auto unchanged = std::make_shared<DBLocation>(url, QStringLiteral("urlType"));
    // A null dictionary and an empty one aren't the same: the null one is ignored and the record
    // keeps its values, while the empty one is real input whose missing keys clear content and
    // type.
    unchanged->deserialize(Dictionary());
    EXPECT_EQ(unchanged->content(), url);
    auto partial = std::make_shared<DBLocation>(url, QStringLiteral("urlType"));
    partial->deserialize(Dictionary::create());
    EXPECT_EQ(partial->content(), QByteArray());
    EXPECT_EQ(partial->dataType(), QString());
}

TEST(LocationRecord, FromAndToDataReferences)
{
    auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>(QByteArray("/books/a.epub"), QStringLiteral("pathType"));
    reference->setLabel(QStringLiteral("mine"));
    auto location = std::make_shared<DBLocation>(std::shared_ptr<const ZNTCoreLib::ZNTDataReference>(reference));
    EXPECT_TRUE(location->isStorable());
    const auto back = location->toDataReference();
    EXPECT_EQ(back->dataType(), QStringLiteral("pathType"));
    EXPECT_EQ(back->content(), QByteArray("/books/a.epub"));
    EXPECT_EQ(back->label(), QStringLiteral("mine"));

    // A reference without a type is turned down whole: its content isn't taken over either, so the
    // record has no data and can't be stored.
    auto emptyKind = std::make_shared<ZNTCoreLib::ZNTDataReference>(QByteArray("x"), QString());
    auto none = std::make_shared<DBLocation>(std::shared_ptr<const ZNTCoreLib::ZNTDataReference>(emptyKind));
    EXPECT_FALSE(none->isStorable());
    EXPECT_TRUE(none->data().isEmpty());

    auto clone = std::dynamic_pointer_cast<DBLocation>(location->clone());
    ASSERT_TRUE(clone);
    clone->setLabel(QStringLiteral("other"));
    EXPECT_EQ(location->label(), QStringLiteral("mine"));
    EXPECT_EQ(clone->content(), location->content());
}

TEST(LocationRecord, LibraryRelativeKindIsFoundByContainment)
{
    EXPECT_EQ(DBLocation::libraryRelativeKind(), QStringLiteral("binaryType:quernfield.folvane.path"));
    // The name is searched for within the type, ignoring case, so text before or after it doesn't
    // matter.
    EXPECT_TRUE(DBLocation::isLibraryRelativeKind(QStringLiteral("binaryType:QUERNFIELD.FOLVANE.PATH")));
    EXPECT_TRUE(DBLocation::isLibraryRelativeKind(QStringLiteral("x-quernfield.folvane.path-y")));
    EXPECT_FALSE(DBLocation::isLibraryRelativeKind(QStringLiteral("pathType")));
}

class FormatStorage : public LibraryTablesTest {};

TEST_F(FormatStorage, FormatAndLocationRowsAndTheirLink)
{
    auto location = std::make_shared<DBLocation>(QByteArray("Books/A/a.epub"), DBLocation::libraryRelativeKind());
    // The location goes in first, since it gets its id when the row is stored and the format needs
    // that id for locationID.
    store(location);
    auto format = std::make_shared<DBResourceFormat>(QString());
    format->setResourceID(3);
    format->setFormat(QStringLiteral("EPUB"));
    format->setLength(2.5);
    format->setLengthUnit(QStringLiteral("Kb"));
    format->setLocationID(location->id());
    store(format);

    auto back = std::make_shared<DBResourceFormat>(
        rows(QStringLiteral("SELECT * FROM resourceFormat WHERE id = ?"), {format->id()}).first());
    EXPECT_EQ(back->format(), QStringLiteral("EPUB"));
    EXPECT_EQ(back->length(), 2.5);
    EXPECT_EQ(back->resourceID(), 3);
    auto storedLocation = std::make_shared<DBLocation>(
        rows(QStringLiteral("SELECT * FROM location WHERE id = ?"), {back->locationID()}).first());
    EXPECT_EQ(storedLocation->content(), QByteArray("Books/A/a.epub"));
    EXPECT_TRUE(DBLocation::isLibraryRelativeKind(storedLocation->dataType()));

    // back was built from a fetched row and no location object is handed over; the stored
    // locationID is enough for the location row to go too.
    ASSERT_TRUE(db->remove(back));
    EXPECT_EQ(count(QStringLiteral("resourceFormat")), 0);
    EXPECT_EQ(count(QStringLiteral("location")), 0);
}
