/*
 * Checks what a controller knows about the tables of its database and when it learns it. The
 * schema is read on connecting, and again by defaultStatus and p_dbSchemaUpdate; between those
 * calls lookups answer from the copy in memory, even after a CREATE TABLE. The lists handed out
 * are that copy itself, so changing one changes later lookups and what insert writes. Without a
 * connection the lookups give empty or null results, and the dump writes no file.
 */
#include "DbTestFixture.h"

#include "core/ZNTXmlPlistParser.h"

using namespace ZNTDatabaseLib;

// Adds no SetUp, because some tests need a controller without a connection; the others open their
// own.
class ControllerSchemaTest : public LibraryDbTest {};

TEST_F(ControllerSchemaTest, ANewControllerHasNothing)
{
    auto db = std::make_shared<ZNTDB>();
    EXPECT_FALSE(db->isValid());
    EXPECT_TRUE(db->dbSchema().isNull());
    EXPECT_TRUE(db->listOfTables().isEmpty());
    EXPECT_FALSE(db->tableExists(QStringLiteral("resource")));
    EXPECT_EQ(db->dbName(), QString());
    EXPECT_FALSE(db->source().isValid());
    EXPECT_EQ(db->connection(), nullptr);
    // connect tells whether there is a connection afterwards, so with none before and no connector
    // given it is false; the next test gets true from the same call.
    EXPECT_FALSE(db->connect(nullptr));
}

TEST_F(ControllerSchemaTest, KeepsItsConnectionWhenGivenNoConnector)
{
    TestDbRef db = open();
    const SQLiteConnectionRef connection = db->connection();
    EXPECT_TRUE(db->connect(nullptr));
    // A connector made without a file is not valid and is ignored. Comparing the connection below
    // shows that it was not even reopened.
    EXPECT_TRUE(db->connect(std::make_shared<ZNTSQLiteDBConnector>()));   // invalid: changes nothing
    EXPECT_EQ(db->connection(), connection);
}

TEST_F(ControllerSchemaTest, ReadsTablesAndColumnTypeCodes)
{
    TestDbRef db = open();
    EXPECT_EQ(db->listOfTables(), (QStringList{"resource", "pictures", "location", "book list", "pair", "plain",
                                                "tag", "person"}));
    struct Column {
        const char* name;
        qint64 type;
        bool primary;
    };
    // Has to list the columns in the table's order, since the loop compares by position. A column
    // added to resource needs an entry here and a new count in the tests that expect 16.
    const Column columns[] = {
        {"id", ZNTDBFieldInfo::kInteger64, true}, {"title", ZNTDBFieldInfo::kText, false},
        {"sort", ZNTDBFieldInfo::kString, false}, {"code", ZNTDBFieldInfo::kText, false},
        {"rating", ZNTDBFieldInfo::kDouble, false}, {"score", ZNTDBFieldInfo::kFloat, false},
        {"price", ZNTDBFieldInfo::kCurrency, false}, {"pages", ZNTDBFieldInfo::kInteger64, false},
        {"size", ZNTDBFieldInfo::kInteger64, false}, {"finished", ZNTDBFieldInfo::kBoolean, false},
        {"pubDate", ZNTDBFieldInfo::kDate, false}, {"added", ZNTDBFieldInfo::kTimeStamp, false},
        {"readAt", ZNTDBFieldInfo::kTime, false}, {"notes", ZNTDBFieldInfo::kLongBinary, false},
        {"pictureID", ZNTDBFieldInfo::kInteger64, false}, {"locationID", ZNTDBFieldInfo::kInteger64, false},
    };
    const ZNTDBFieldInfoListRef fields = db->listOfFieldsInfo(QStringLiteral("resource"));
    // Has to stop the test on a mismatch: the loop runs over the fields and would read past the
    // end of columns if there were more of them.
    ASSERT_EQ(fields->size(), std::size(columns));
    for (qsizetype i = 0; i < fields->size(); ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(fields->at(i)->fieldName(), QString::fromLatin1(columns[i].name));
        EXPECT_EQ(fields->at(i)->type(), columns[i].type);
        EXPECT_EQ(fields->at(i)->primaryKey(), columns[i].primary);
    }
    // The length comes from the declaration of the column, and the property list below reports the
    // same 80.
    EXPECT_EQ(db->tableFieldInfo(QStringLiteral("resource"), QStringLiteral("sort"))->length(), 80);
    // Picture columns have a type of their own, apart from other binary ones such as notes and the
    // data column of location.
    EXPECT_EQ(db->tableFieldInfo(QStringLiteral("pictures"), QStringLiteral("picture"))->type(),
              ZNTDBFieldInfo::kPicture);
    EXPECT_EQ(db->tableFieldInfo(QStringLiteral("location"), QStringLiteral("data"))->type(),
              ZNTDBFieldInfo::kLongBinary);
    EXPECT_TRUE(db->tableFieldInfo(QStringLiteral("tag"), QStringLiteral("name"))->valueRequired());
}

TEST_F(ControllerSchemaTest, LooksNamesUpWithoutRegardToCase)
{
    TestDbRef db = open();
    EXPECT_TRUE(db->tableExists(QStringLiteral("RESOURCE")));
    EXPECT_FALSE(db->tableExists(QString()));
    const ZNTDBFieldInfoRef id = db->tableFieldInfo(QStringLiteral("resource"), QStringLiteral("ID"));
    ASSERT_NE(id, nullptr);
    // The field keeps the spelling of the schema, not that of the lookup.
    EXPECT_EQ(id->fieldName(), QStringLiteral("id"));
    EXPECT_EQ(db->tableFieldInfo(Pair(QStringLiteral("resource"), QString())), nullptr);
    EXPECT_EQ(db->tableFieldInfo(QStringLiteral("resource"), QStringLiteral("absent")), nullptr);
    EXPECT_TRUE(db->listOfFieldsNames(QStringLiteral("absent")).isEmpty());
    // A table without a primary key gives null, so the result has to be tested before it is used.
    EXPECT_EQ(db->tablePrimaryKeyField(QStringLiteral("plain")), nullptr);
}

TEST_F(ControllerSchemaTest, TakesTheFirstColumnOfATwoColumnKey)
{
    TestDbRef db = open();
    // One field is returned though the key is made of a and b, so its value alone need not
    // identify a row of pair.
    EXPECT_EQ(db->tablePrimaryKeyField(QStringLiteral("pair"))->fieldName(), QStringLiteral("a"));
    for (const char* column : {"a", "b", "note"}) {
        const bool primary = db->isPrimaryKey(QStringLiteral("pair"), QString::fromLatin1(column));
        // Unlike tablePrimaryKeyField, this is true for both key columns: a and b give true, note
        // gives false.
        EXPECT_EQ(primary, QByteArray(column) != "note") << column;
        EXPECT_EQ(db->isAutoInsert(QStringLiteral("pair"), QString::fromLatin1(column)), primary);
    }
}

TEST_F(ControllerSchemaTest, SeesNewTablesOnlyAfterReadingTheSchemaAgain)
{
    TestDbRef db = open();
    EXPECT_FALSE(db->tableExists(QStringLiteral("later")));
    exec(db, QStringLiteral("CREATE TABLE later (id INTEGER PRIMARY KEY)"));
    // The table exists in the file by now, but the schema in memory is from before. Code that
    // creates a table has to have the schema read again before using it through the controller.
    EXPECT_FALSE(db->tableExists(QStringLiteral("later")));
    db->defaultStatus();
    EXPECT_TRUE(db->tableExists(QStringLiteral("later")));
    exec(db, QStringLiteral("CREATE TABLE later2 (id INTEGER PRIMARY KEY)"));
    db->p_dbSchemaUpdate();
    EXPECT_TRUE(db->tableExists(QStringLiteral("later2")));
}

TEST_F(ControllerSchemaTest, HandsOutTheSchemasOwnLists)
{
    TestDbRef db = open();
    const ZNTDBFieldInfoListRef fields = db->listOfFieldsInfo(QStringLiteral("plain"));
    // Removes y, the last column, from the schema itself and not from a copy. A caller who wants
    // to change the list for its own use has to copy it first.
    fields->removeLast();
    EXPECT_EQ(db->listOfFieldsNames(QStringLiteral("plain")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(db->tableFieldInfo(QStringLiteral("plain"), QStringLiteral("y")), nullptr);
    // The writers follow the list too: the column is no longer written.
    EXPECT_TRUE(db->insert(row("plain", {{"x", QStringLiteral("a")}, {"y", 5}})));
    // The row was stored, but the 5 given for y was left out without an error, so the column reads
    // NULL.
    EXPECT_FALSE(scalar(db, QStringLiteral("SELECT y FROM plain")).isValid());
}

TEST_F(ControllerSchemaTest, DefaultStatusKeepsTheStatusCode)
{
    TestDbRef db = open();
    // An empty text is a simple way to get a status other than 0.
    db->p_find(QString());
    EXPECT_EQ(db->error(), -50);
    db->defaultStatus();
    // Only the schema is read again; a status left by an earlier call stays until another call
    // sets it.
    EXPECT_EQ(db->error(), -50);
    EXPECT_TRUE(db->isValid());
}

TEST_F(ControllerSchemaTest, DumpsTheSchemaAsAPropertyList)
{
    auto unconnected = std::make_shared<ZNTDB>();
    unconnected->dumpDbSchema(FolderItem(dir.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.plist"))));

    TestDbRef db = open();
    // The path is given without an ending and .plist is added to it, so the file to read back is
    // schema.plist.
    db->dumpDbSchema(FolderItem(dir.filePath(QStringLiteral("schema"))));
    ZNTCoreLib::ZNTXmlPlistParser reader{FolderItem(dir.filePath(QStringLiteral("schema.plist")))};
    ASSERT_TRUE(reader.isValid());
    const Dictionary root = Dictionary::fromVariant(reader.data());
    ASSERT_FALSE(root.isNull());
    // One key per table, matching the eight names of listOfTables; each value checked here is a
    // list with one dictionary per column, in the table's order.
    EXPECT_EQ(root.count(), 8);
    const QVariantList resource = root.value(QStringLiteral("resource")).toList();
    ASSERT_EQ(resource.size(), 16);
    const Dictionary id = Dictionary::fromVariant(resource.first());
    EXPECT_EQ(id.value(QStringLiteral("ColumnName")).toString(), QStringLiteral("id"));
    EXPECT_EQ(id.value(QStringLiteral("FieldType")).toLongLong(), ZNTDBFieldInfo::kInteger64);
    EXPECT_TRUE(id.value(QStringLiteral("IsPrimary")).toBool());
    // NotNull does not follow from being the primary key: id is primary and still reports false.
    EXPECT_FALSE(id.value(QStringLiteral("NotNull")).toBool());
    // Index 2 is the column sort, the one whose length is 80.
    EXPECT_EQ(Dictionary::fromVariant(resource.at(2)).value(QStringLiteral("Length")).toLongLong(), 80);
}
