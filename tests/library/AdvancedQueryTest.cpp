// The keys of the advanced search and the advanced query built from
// conditions (never from SQL text).
#include "LibraryTestSupport.h"

#include "base/AppLocalizedLists.h"
#include "library/AppAdvancedQueryKeyInfo.h"
#include "library/SearchDatePeriod.h"

#include <QSet>
#include <algorithm>
#include <sqlite3.h>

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

TEST(SearchDatePeriod, ReadsTheTypedPeriod)
{
    struct Row { const char* why; const char* typed; const char* first; const char* next; bool day; };
    const Row rows[] = {
        {"a year", "2001", "2001", "2002", false},
        {"a month", "2001-05", "2001-05", "2001-06", false},
        {"a month of one digit, as a mask leaves it", "2001-5", "2001-05", "2001-06", false},
        {"December: the next year's January", "2001-12", "2001-12", "2002-01", false},
        {"a day", "2001-05-12", "2001-05-12", "2001-05-13", true},
        {"a day of one digit", "2001-05-2", "2001-05-02", "2001-05-03", true},
        {"the last day of a year", "2001-12-31", "2001-12-31", "2002-01-01", true},
        {"a leap day", "2000-02-29", "2000-02-29", "2000-03-01", true},
        {"the last year: nothing after, every text of it before", "9999", "9999", "9999~", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<SearchDatePeriod> period = SearchDatePeriod::read(QString::fromUtf8(r.typed));
        ASSERT_TRUE(period);
        EXPECT_EQ(period->first(), QString::fromUtf8(r.first));
        EXPECT_EQ(period->next(), QString::fromUtf8(r.next));
        EXPECT_EQ(period->isDay(), r.day);
    }
    for (const char* none : {"", "200", "20011", "2001-", "2001-13", "2001-00", "2001-02-29", "2001-04-31", "0000",
                             " 2001", "2001-05-12T10:00", "2001/05", "abcd", "2001-05-12-1"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(SearchDatePeriod::read(QString::fromUtf8(none)));
    }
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
        const auto statement = query.statement(*db);
        QList<qint64> ids;
        if (statement.sql.isEmpty())
            return {-1};                                            // refused
        for (const auto& row : db->connection().fetch(statement.sql, statement.values))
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

TEST_F(AdvancedQuery, DatesCompareByThePeriodTypedAndRatingsByHalves)
{
    // Besides 1965-08-01 (1), 1815-12-23 (2) and 2001-01-01 (3): dates of
    // each precision, and ratings with halves.
    exec(QStringLiteral("INSERT INTO resource (id,title,sort,rating,pubblicationDate) VALUES "
                        "(4,'Year','year',3.5,'2001'),(5,'May','may',4,'2001-05'),(6,'Day','day',4.5,'2001-05-12'),"
                        "(7,'Next','next',0.5,'2002-03-01'),(8,'Eve','eve',NULL,'2000-12-31'),(9,'None','none',1,NULL)"));
    const auto date = [](Op op, const char* typed) {
        return condition("resource", "pubblicationDate", op, QString::fromUtf8(typed), "", "datetype");
    };
    const auto rating = [](Op op, const char* typed) {
        return condition("resource", "rating", op, QString::fromUtf8(typed), "", "numerictype");
    };
    struct Row { const char* why; Query::Condition condition; QList<qint64> ids; };
    const Row rows[] = {
        {"is a year: any day of it", date(Op::Is, "2001"), {3, 4, 5, 6}},
        {"is not a year", date(Op::IsNot, "2001"), {1, 2, 7, 8}},
        {"after a year: from the next on", date(Op::Greater, "2001"), {7}},
        {"before a year", date(Op::Less, "2001"), {1, 2, 8}},
        {"on or before a month: to its end", date(Op::AtMost, "2001-05"), {1, 2, 3, 4, 5, 6, 8}},
        {"on or after a month", date(Op::AtLeast, "2001-05"), {5, 6, 7}},
        {"is a month of one digit", date(Op::Is, "2001-5"), {5, 6}},
        {"is a day", date(Op::Is, "2001-05-12"), {6}},
        {"after a day", date(Op::Greater, "2001-05-12"), {7}},
        {"contains: the date's text", date(Op::Contains, "2001"), {3, 4, 5, 6}},
        {"rating of a half", rating(Op::Is, "3.5"), {4}},
        {"rating at least a whole", rating(Op::AtLeast, "4"), {1, 2, 5, 6}},
        {"rating below a half", rating(Op::Less, "1.5"), {7, 9}},
        {"rating with a zero decimal", rating(Op::Is, "4.0"), {5}},
        // Refused: no date, no rating, nothing run.
        {"month 13", date(Op::Is, "2001-13"), {-1}},
        {"a day February lacks", date(Op::Is, "2001-02-30"), {-1}},
        {"two digits of a year", date(Op::Greater, "20"), {-1}},
        {"two decimals", rating(Op::Is, "3.25"), {-1}},
        {"a comma", rating(Op::Is, "3,5"), {-1}},
        {"a word", rating(Op::Is, "four"), {-1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Query query;
        query.conditions = {r.condition};
        EXPECT_EQ(idsOf(query), r.ids);
        EXPECT_EQ(Query::valueReadsAs(r.condition.dataType, r.condition.value.toString()), r.ids != QList<qint64>{-1});
    }
}

TEST_F(AdvancedQuery, AllOfAnnotationsIsOneBranchEach)
{
    // Book 1 has the keyword "desert", book 2 the note "desert island": a
    // book with both kinds needs one annotation of each.
    exec(QStringLiteral("INSERT INTO annotations (id,role,content) VALUES (3,'note','signed')"));
    exec(QStringLiteral("INSERT INTO resource_annotations_link (resourceID,annotationsID) VALUES (1,3)"));
    Query query;
    query.conditions = {condition("annotations", "content", Op::Contains, "signed", "note"),
                        condition("annotations", "content", Op::Contains, "desert", "kwd")};
    EXPECT_EQ(idsOf(query), QList<qint64>{1});
    query.matchAll = false;
    EXPECT_EQ(idsOf(query), (QList<qint64>{1}));
    query.conditions.append(condition("annotations", "content", Op::Contains, "island", "note"));
    EXPECT_EQ(idsOf(query), (QList<qint64>{1, 2}));
}

TEST_F(AdvancedQuery, ValuesAreBoundNeverPasted)
{
    Query query;
    query.conditions = {condition("resource", "title", Op::Is, "x' OR '1'='1"), condition("contributor", "name", Op::Contains, "a", "aut")};
    const auto statement = query.statement(*db);
    EXPECT_FALSE(statement.sql.contains(QStringLiteral("x'")));
    EXPECT_FALSE(statement.sql.contains(QStringLiteral("aut")));
    EXPECT_EQ(statement.values.size(), 3);
    EXPECT_EQ(idsOf(query), QList<qint64>());
}

// What a statement reads, seen by SQLite's authorizer on a connection of
// the test's own: the tables it reads and any other action it takes.
struct StatementActions {
    QSet<QString> tablesRead;
    QStringList otherActions;
    qsizetype rows = -1;                             // -1: it did not run
};

StatementActions runWatched(const QString& file, const QString& sql, const QVariantList& values)
{
    StatementActions seen;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return seen;
    }
    sqlite3_set_authorizer(
        handle,
        [](void* data, int action, const char* a, const char*, const char*, const char*) {
            auto* out = static_cast<StatementActions*>(data);
            if (action == SQLITE_READ)
                out->tablesRead.insert(QString::fromUtf8(a).toLower());
            else if (action != SQLITE_SELECT && action != SQLITE_FUNCTION)
                out->otherActions << QString::number(action);
            return SQLITE_OK;
        },
        &seen);
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, &tail) == SQLITE_OK) {
        EXPECT_EQ(QByteArray(tail).trimmed(), QByteArray()) << "more than one statement";
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(statement, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                sqlite3_bind_int64(statement, i + 1, v.toLongLong());
            else
                sqlite3_bind_text(statement, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        seen.rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++seen.rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return seen;
}

TEST_F(AdvancedQuery, TypedSqlFindsNothingAndRunsNothingElse)
{
    const qint64 contributors = count(QStringLiteral("contributor"));
    for (const char* typed : {"x' UNION SELECT * FROM contributor --", "'); DROP TABLE resource; --",
                              "Dune' OR '1'='1"}) {
        SCOPED_TRACE(typed);
        for (Op op : {Op::Is, Op::Contains}) {
            Query query;
            query.conditions = {condition("resource", "title", op, QString::fromUtf8(typed))};
            const auto statement = query.statement(*db);
            ASSERT_FALSE(statement.sql.isEmpty());
            const StatementActions seen = runWatched(pathOf(AppDatabase::kDatabaseFileName), statement.sql,
                                                     statement.values);
            EXPECT_EQ(seen.rows, 0);
            EXPECT_EQ(seen.tablesRead, QSet<QString>{QStringLiteral("resource")});
            EXPECT_TRUE(seen.otherActions.isEmpty()) << seen.otherActions.join(u' ').toStdString();
            EXPECT_TRUE(query.books(*db).isEmpty());
        }
    }
    EXPECT_EQ(count(QStringLiteral("contributor")), contributors);
    EXPECT_EQ(count(QStringLiteral("resource")), 3);
}

} // namespace
