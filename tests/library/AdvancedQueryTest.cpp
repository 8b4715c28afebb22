// The keys of the advanced search and the advanced query built from
// conditions (never from SQL text).
#include "LibraryTestSupport.h"

#include "base/AppLocalizedLists.h"
#include "library/AppAdvancedQueryKeyInfo.h"

#include <algorithm>

namespace {

using Query = AppDatabase::AdvancedQuery;
using Op = Query::Operator;

TEST(AdvancedQueryKeys, KeyInfoValidityLabelAndClone)
{
    EXPECT_FALSE(AppAdvancedQueryKeyInfo(QStringLiteral("resource"), QString()).isValid());
    EXPECT_FALSE(AppAdvancedQueryKeyInfo(QString(), QStringLiteral("title")).isValid());
    EXPECT_FALSE(AppAdvancedQueryKeyInfo().isValid());

    AppAdvancedQueryKeyInfo key(QStringLiteral("contributor"), QStringLiteral("name"));
    EXPECT_TRUE(key.isValid());
    EXPECT_EQ(key.label(), QStringLiteral("name"));                 // no label: the field's name
    key.setLabel(QStringLiteral("Author"));
    key.setExpectedDataType(QStringLiteral("stringtype"));
    key.setInputMask(QStringLiteral("9"));
    key.setValueForKey(QStringLiteral("role"), QStringLiteral("aut"));
    EXPECT_EQ(key.label(), QStringLiteral("Author"));
    EXPECT_EQ(key.role(), QStringLiteral("aut"));

    const auto copy = std::dynamic_pointer_cast<AppAdvancedQueryKeyInfo>(key.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->label(), QStringLiteral("Author"));
    EXPECT_EQ(copy->expectedDataType(), QStringLiteral("stringtype"));
    EXPECT_EQ(copy->inputMask(), QStringLiteral("9"));
    EXPECT_EQ(copy->tableName(), QStringLiteral("contributor"));
    EXPECT_EQ(copy->fieldName(), QStringLiteral("name"));
    EXPECT_EQ(copy->role(), QString());                             // the role is not copied
    EXPECT_FALSE(copy->data().isSameObject(key.data()));            // a dictionary of its own

    // The base key copies only what a row shows.
    ZNTAdvancedQueryKeyForItem item;
    item.setLabel(QStringLiteral("Rating"));
    item.setValueForKey(QStringLiteral("extra"), 1);
    const auto itemCopy = std::dynamic_pointer_cast<ZNTAdvancedQueryKeyForItem>(item.clone());
    ASSERT_TRUE(itemCopy);
    EXPECT_EQ(itemCopy->label(), QStringLiteral("Rating"));
    EXPECT_FALSE(itemCopy->valueForKey(QStringLiteral("extra")).isValid());
    EXPECT_EQ(itemCopy->inputMask(), QString());
}

TEST(AdvancedQueryKeys, EverySymbolOfTheLocalisedListsHasAnOperator)
{
    const AppLocalizedLists lists(QStringLiteral("en"));
    for (const char* type : {"stringtype", "datetype", "numerictype"}) {
        SCOPED_TRACE(type);
        const auto key = lists.queryKeyForDataType(QString::fromUtf8(type));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->symbols().size(), key->symbolsAsText().size());
        for (const QString& symbol : key->symbols())
            EXPECT_TRUE(Query::operatorForSymbol(symbol)) << symbol.toStdString();
    }
    EXPECT_EQ(Query::operatorForSymbol(QStringLiteral("LIKE '%' || ^0 || '%'")), Op::Contains);
    EXPECT_EQ(Query::operatorForSymbol(QStringLiteral("not like '%'||^0||'%'")), Op::DoesNotContain);
    EXPECT_EQ(Query::operatorForSymbol(QStringLiteral(">= ^0")), Op::AtLeast);
    EXPECT_FALSE(Query::operatorForSymbol(QStringLiteral("= ^0 OR 1=1")));
    EXPECT_FALSE(Query::operatorForSymbol(QString()));
}

class AdvancedQuery : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        exec(QStringLiteral("INSERT INTO resource (id,title,sort,rating,pubblicationDate,genre) VALUES "
                            "(1,'Dune','dune',5,'1965-08-01','SF'),"
                            "(2,'Emma','emma',8,'1815-12-23','Novel'),"
                            "(3,'100% Pure','100% pure',3,'2001-01-01','Essay')"));
        exec(QStringLiteral("INSERT INTO contributor (id,name) VALUES (1,'Frank Herbert'),(2,'Jane Austen'),(3,'Ace')"));
        exec(QStringLiteral("INSERT INTO resource_contributor_link (resourceID,contributorID,role,contributorIndexInList) "
                            "VALUES (1,1,'aut',1),(2,2,'aut',1),(1,3,'pbl',1),(3,3,'aut',1)"));
        exec(QStringLiteral("INSERT INTO annotations (id,role,content) VALUES (1,'kwd','desert'),(2,'note','desert island')"));
        exec(QStringLiteral("INSERT INTO resource_annotations_link (resourceID,annotationsID) VALUES (1,1),(2,2)"));
        exec(QStringLiteral("INSERT INTO resourceFormat (resourceID,format,length,lengthUnit) VALUES (1,'epub',300,'Kb'),(2,'pdf',90,'Kb')"));
    }

    static Query::Condition condition(const char* table, const char* field, Op op, const QVariant& value,
                                      const char* role = "", const char* type = "stringtype")
    {
        return {QString::fromUtf8(table), QString::fromUtf8(field), QString::fromUtf8(role), QString::fromUtf8(type),
                op, value};
    }

    QList<qint64> idsOf(const Query& query)
    {
        const auto statement = seam(db).testOnlyAdvancedQueryStatement(query);
        QList<qint64> ids;
        if (statement.sql.isEmpty())
            return {-1};                                            // refused
        for (const auto& row : db->fetch(statement.sql, statement.values))
            ids.append(row->data().value(QStringLiteral("id")).toLongLong());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(AdvancedQuery, ConditionsSelectTheirBooks)
{
    struct Row { const char* why; QList<Query::Condition> conditions; bool all; QList<qint64> ids; };
    const Row rows[] = {
        {"title contains", {condition("resource", "title", Op::Contains, "un")}, true, {1}},
        {"percent typed is literal", {condition("resource", "title", Op::Contains, "%")}, true, {3}},
        {"begins with", {condition("resource", "title", Op::BeginsWith, "e")}, true, {2}},
        {"ends with", {condition("resource", "title", Op::EndsWith, "ure")}, true, {3}},
        {"does not contain", {condition("resource", "title", Op::DoesNotContain, "u")}, true, {2}},
        {"is", {condition("resource", "genre", Op::Is, "SF")}, true, {1}},
        {"numbers compare as numbers", {condition("resource", "rating", Op::AtLeast, "5", "", "numerictype")}, true, {1, 2}},
        {"dates compare as text", {condition("resource", "pubblicationDate", Op::Less, "1966", "", "datetype")}, true, {1, 2}},
        {"author by role", {condition("contributor", "name", Op::Contains, "a", "aut")}, true, {1, 2, 3}},
        {"publisher by role", {condition("contributor", "name", Op::Is, "Ace", "pbl")}, true, {1}},
        {"keyword by role", {condition("annotations", "content", Op::Contains, "desert", "kwd")}, true, {1}},
        {"any annotation", {condition("annotations", "content", Op::Contains, "desert")}, true, {1, 2}},
        {"format", {condition("resourceFormat", "format", Op::Is, "pdf")}, true, {2}},
        {"all of two", {condition("resource", "rating", Op::Greater, 4, "", "numerictype"),
                        condition("contributor", "name", Op::Contains, "herbert", "aut")}, true, {1}},
        {"any of two: each book once", {condition("resource", "title", Op::Contains, "dune"),
                                        condition("contributor", "name", Op::Contains, "herbert")}, false, {1}},
        {"any of two", {condition("resource", "title", Op::Contains, "emma"),
                        condition("resourceFormat", "format", Op::Is, "epub")}, false, {1, 2}},
        // Refused: the statement is never built.
        {"unknown table", {condition("pictures", "label", Op::Is, "x")}, true, {-1}},
        {"unknown column", {condition("resource", "title) OR (1=1", Op::Is, "x")}, true, {-1}},
        {"no number", {condition("resource", "rating", Op::Is, "five", "", "numerictype")}, true, {-1}},
        {"one bad condition refuses all", {condition("resource", "title", Op::Contains, "u"),
                                           condition("resource", "nope", Op::Is, "x")}, false, {-1}},
        {"no conditions", {}, true, {-1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Query query;
        query.conditions = r.conditions;
        query.matchAll = r.all;
        EXPECT_EQ(idsOf(query), r.ids);
    }
}

TEST_F(AdvancedQuery, ValuesAreBoundNeverPasted)
{
    Query query;
    query.conditions = {condition("resource", "title", Op::Is, "x' OR '1'='1"), condition("contributor", "name", Op::Contains, "a", "aut")};
    const auto statement = seam(db).testOnlyAdvancedQueryStatement(query);
    EXPECT_FALSE(statement.sql.contains(QStringLiteral("x'")));
    EXPECT_FALSE(statement.sql.contains(QStringLiteral("aut")));
    EXPECT_EQ(statement.values.size(), 3);
    EXPECT_EQ(idsOf(query), QList<qint64>());
}

} // namespace
