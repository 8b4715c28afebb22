/*
 * Checks the value classes beneath the controller: entities, links and column descriptions, all of
 * which keep their state in a Dictionary. What matters most is whether that dictionary is shared
 * or copied: an entity and a link work on the caller's own, while a column description takes a
 * copy. Most of the other checks concern validity, and what a refused value leaves behind.
 */
#include "DbTestFixture.h"

#include "database/generic/ZNTDBFieldInfo.h"

using namespace ZNTDatabaseLib;

class EntityTest : public LibraryDbTest {};

TEST_F(EntityTest, WithoutADictionaryIsInvalidAndAnswersNothing)
{
    ZNTDBEntity entity{Dictionary()};
    EXPECT_FALSE(entity.isValid());
    EXPECT_FALSE(entity.isStorable());
    EXPECT_EQ(entity.nameOfAssociatedDBTable(), QString());
    EXPECT_FALSE(entity.valueForKey(QStringLiteral("title")).isValid());
}

TEST_F(EntityTest, NamesItsTableAndSharesItsDictionary)
{
    Dictionary data = Dictionary::create();
    ZNTDBEntity entity(data);
    EXPECT_FALSE(entity.isStorable());
    // A table name that is present but empty does not make the entity storable. Keys ignore case,
    // so the dbTable set below replaces this value.
    data.setValue(QStringLiteral("DBTABLE"), QString());
    EXPECT_FALSE(entity.isStorable());
    // A change through the caller's handle reaches the entity.
    data.setValue(QStringLiteral("dbTable"), QStringLiteral("resource"));
    EXPECT_EQ(entity.nameOfAssociatedDBTable(), QStringLiteral("resource"));
    EXPECT_TRUE(entity.isStorable());
    // Storable only means that a table is named; it does not say that a row is there.
    EXPECT_FALSE(entity.exists());
    EXPECT_TRUE(entity.data().isSameObject(data));
    EXPECT_TRUE(entity.links().isEmpty());
}

TEST_F(EntityTest, TakesOnlyAConnectedControllerAsOwner)
{
    auto entity = row("resource", {});
    auto unconnected = std::make_shared<ZNTDB>();
    entity->setOwner(unconnected);
    EXPECT_EQ(entity->owner(), nullptr);

    TestDbRef db = open();
    entity->setOwner(db);
    EXPECT_EQ(entity->owner(), db);
    // A refused owner leaves the current one in place; only nullptr clears it.
    entity->setOwner(unconnected);
    EXPECT_EQ(entity->owner(), db);
    entity->setOwner(nullptr);
    EXPECT_EQ(entity->owner(), nullptr);
}

TEST_F(EntityTest, DecodesBytesUnderThePictureKeyOnly)
{
    const QByteArray stored = "FAKE:PNG:pixels";
    auto entity = row("pictures", {{"Picture", stored}, {"thumb", stored}});
    // Without a codec nothing decodes and nothing is lost.
    EXPECT_EQ(entity->valueForKey(QStringLiteral("picture")).toByteArray(), stored);

    // From here on the same stored bytes read as a picture, with no change to the entity.
    ScopedFakePictureCodec codec;
    EXPECT_EQ(fakePixels(entity->valueForKey(QStringLiteral("picture"))), QByteArray("pixels"));
    EXPECT_EQ(fakePixels(entity->valueForKey(QStringLiteral("PICTURE"))), QByteArray("pixels"));
    // The same bytes under another key stay bytes: the key decides, not the content.
    EXPECT_EQ(entity->valueForKey(QStringLiteral("thumb")).toByteArray(), stored);
    // The dictionary keeps the bytes; every read decodes them again.
    EXPECT_EQ(entity->data().value(QStringLiteral("picture")).toByteArray(), stored);

    entity->data().setValue(QStringLiteral("picture"), QByteArray("no picture"));
    // With a codec installed, bytes it cannot decode read as an invalid value, not as the raw
    // bytes returned when there is no codec.
    EXPECT_FALSE(entity->valueForKey(QStringLiteral("picture")).isValid());
}

TEST(EntityLink, IsValidWithATypeAndAllFourNames)
{
    ZNTDBEntityLink link(linkTypes::type1);
    EXPECT_FALSE(link.isValid());
    link.setFromTable("resource");
    link.setFromField("pictureID");
    link.setToTable("pictures");
    // Three names out of four are not enough.
    EXPECT_FALSE(link.isValid());
    link.setToField("id");
    EXPECT_TRUE(link.isValid());
    // A name is replaced, never cleared.
    link.setToField("");
    EXPECT_EQ(link.toField(), QStringLiteral("id"));
    link.setToField("pictureKey");
    EXPECT_EQ(link.toField(), QStringLiteral("pictureKey"));

    // Restored from its dictionary, shared.
    ZNTDBEntityLink copy(link.data());
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.fromField(), QStringLiteral("pictureID"));
    EXPECT_EQ(copy.type(), linkTypes::type1);
}

TEST(EntityLink, ReadsTypesOutsideOneToThreeAsNone)
{
    ZNTDBEntityLink link(linkTypes::type3);
    link.setFromTable("a");
    link.setFromField("b");
    link.setToTable("c");
    link.setToField("d");
    EXPECT_TRUE(link.isValid());
    // The setter stores the 4 as it is and the getter maps it to none. The link thus turns invalid
    // although its four names are still set.
    link.setType(linkTypes(4));
    EXPECT_EQ(link.data().value(QStringLiteral("j_type")).toLongLong(), 4);
    EXPECT_EQ(link.type(), linkTypes::none);
    EXPECT_FALSE(link.isValid());

    ZNTDBEntityLink empty{Dictionary()};
    EXPECT_EQ(empty.type(), linkTypes::none);
    EXPECT_FALSE(empty.isValid());
}

TEST_F(EntityTest, LinksKeepNoOwner)
{
    ZNTDBEntityLink link(linkTypes::type1);
    // open() gives a connected controller, which a plain entity would accept, so the refusal comes
    // from the link itself.
    link.setOwner(open());
    EXPECT_EQ(link.owner(), nullptr);
}

TEST(FieldInfo, DescribesAColumn)
{
    ZNTDBFieldInfo info;
    EXPECT_FALSE(info.isValid());
    EXPECT_EQ(info.type(), 0);
    EXPECT_FALSE(info.primaryKey());
    EXPECT_FALSE(info.valueRequired());
    EXPECT_EQ(info.length(), 0);
    info.setFieldName("title");
    EXPECT_TRUE(info.isValid());

    info.setType(19);
    EXPECT_EQ(info.type(), 19);
    // Types outside the range are ignored, at both ends, and the 19 stays.
    info.setType(20);
    info.setType(-1);
    EXPECT_EQ(info.type(), 19);

    // 14 to 17 are the binary types; 13 and 18 test the neighbours on either side.
    for (const qint64 code : {13, 14, 15, 16, 17, 18}) {
        info.setType(code);
        EXPECT_EQ(info.isBinaryField(), code >= 14 && code <= 17) << code;
    }
}

TEST(FieldInfo, CopiesADescriptionThatNamesAColumnAndAType)
{
    Dictionary description = Dictionary::create();
    description.setValue(QStringLiteral("ColumnName"), QStringLiteral("title"));
    description.setValue(QStringLiteral("FieldType"), 5);
    description.setValue(QStringLiteral("Collation"), QStringLiteral("NOCASE"));
    ZNTDBFieldInfo info(description);
    EXPECT_TRUE(info.isValid());
    EXPECT_EQ(info.data().value(QStringLiteral("Collation")).toString(), QStringLiteral("NOCASE"));
    // Copied, not shared.
    description.setValue(QStringLiteral("ColumnName"), QStringLiteral("other"));
    EXPECT_EQ(info.fieldName(), QStringLiteral("title"));

    description.setValue(QStringLiteral("FieldType"), 0);
    // Type 0 is enough for a valid description: the key has to be present, its value need not be
    // above zero.
    EXPECT_TRUE(ZNTDBFieldInfo(description).isValid());
    description.setValue(QStringLiteral("FieldType"), 25);   // copied as it is, unlike the setter
    ZNTDBFieldInfo unknown(description);
    EXPECT_EQ(unknown.type(), 25);
    EXPECT_FALSE(unknown.isBinaryField());

    description.remove(QStringLiteral("FieldType"));
    ZNTDBFieldInfo untyped(description);
    EXPECT_FALSE(untyped.isValid());
    // Without a type nothing is copied at all, not even the column name, so no half description is
    // left.
    EXPECT_TRUE(untyped.data().isEmpty());
    description.setValue(QStringLiteral("FieldType"), 5);
    description.setValue(QStringLiteral("ColumnName"), QString());
    // An empty column name is treated like a missing one.
    EXPECT_TRUE(ZNTDBFieldInfo(description).data().isEmpty());
}
