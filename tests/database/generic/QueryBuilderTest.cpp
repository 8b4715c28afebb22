/*
 * Pins the exact SQL that ZNTDBQuery writes from the tables, fields, criteria, grouping and
 * sorting given to it. A builder needs a table before it yields a statement, and defaultStatus
 * empties it for another use. Each statement comes in two forms: query() shows values as literals,
 * while boundQuery() puts question marks in their place and boundValues() carries the values. The
 * table-driven cases build a fresh ZNTDBQuery for each row, so no state passes from one to the
 * next. Comparisons are of whole texts, so a changed blank or keyword case fails them.
 */
#include "DbTestFixture.h"

#include "database/generic/ZNTDBQuery.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

using namespace ZNTDatabaseLib;

TEST(QueryBuilder, WritesTheStatementTexts)
{
    // The build step runs on a builder that already holds the table resource, so a row lists only
    // what it adds to "SELECT * from resource".
    struct Row {
        const char* why;
        std::function<void(ZNTDBQuery&)> build;
        const char* text;
    };
    const Row rows[] = {
        {"the table alone", [](ZNTDBQuery&) {}, "SELECT * from resource"},
        {"fields and an and-criterion",
         [](ZNTDBQuery& q) {
             q.addField("title", false);
             q.addField("id", false);
             q.addCriteria("id=5", true);
         },
         "SELECT title,id from resource WHERE id=5"},
        {"and-list joined to one parenthesised or-group",
         [](ZNTDBQuery& q) {
             q.addCriteria("a=1", true);
             q.addCriteria("b=2", true);
             // The or-criteria form a single parenthesised group after the and-list. Without the
             // parentheses SQL would bind "and" tighter, and d=4 alone would let a row through.
             q.addCriteria("c=3", false);
             q.addCriteria("d=4", false);
         },
         "SELECT * from resource WHERE a=1 and b=2 and (c=3 or d=4)"},
        {"or-list alone",
         [](ZNTDBQuery& q) {
             q.addCriteria("c=3", false);
             q.addCriteria("d=4", false);
         },
         "SELECT * from resource WHERE (c=3 or d=4)"},
        {"grouping and a descending sort-only field",
         [](ZNTDBQuery& q) {
             q.addGroupCriteria("genre");
             // A sort-only field reaches ORDER BY but not the select list, which therefore stays
             // at the asterisk.
             q.addFieldForSortOnly("sort");
             q.setSortDescending(true);
         },
         "SELECT * from resource GROUP BY genre ORDER BY sort DESC"},
        {"a table name with a blank is bracketed", [](ZNTDBQuery& q) { q.addTable("book list"); },
         "SELECT * from resource,[book list]"},
        {"the same table in another case is kept once",
         [](ZNTDBQuery& q) {
             q.addTable("RESOURCE");
             q.addTable("book list");
             q.addTable("book list");
         },
         "SELECT * from resource,[book list]"},
        {"DISTINCT has a blank on either side",
         [](ZNTDBQuery& q) {
             q.uniqueValues = true;
             q.addField("title", false);
             q.addField("sort", false);
         },
         "SELECT  DISTINCT title,sort from resource"},
        {"a field selected twice is not sorted by the second add",
         [](ZNTDBQuery& q) {
             // The second add is dropped whole, its sort flag included, so no ORDER BY appears.
             q.addField("title", false);
             q.addField("title", true);
         },
         "SELECT title from resource"},
        {"sort-only then sorted field: sorted twice",
         [](ZNTDBQuery& q) {
             q.addFieldForSortOnly("sort");
             q.addField("sort", true);
         },
         "SELECT sort from resource ORDER BY sort,sort ASC"},
        {"sort-only for a field already sorted adds nothing",
         [](ZNTDBQuery& q) {
             // Here the order of calls decides: the sort-only add comes last and finds title
             // already in the sort list, whereas in the case before it came first and the later
             // addField sorted again.
             q.addField("title", true);
             q.addField("sort", true);
             q.addFieldForSortOnly("title");
         },
         "SELECT title,sort from resource ORDER BY title,sort ASC"},
        {"the same criterion twice is written twice",
         [](ZNTDBQuery& q) {
             q.addCriteria("a=1", true);
             q.addCriteria("a=1", true);
         },
         "SELECT * from resource WHERE a=1 and a=1"},
        {"descending without a sort field changes nothing", [](ZNTDBQuery& q) { q.setSortDescending(true); },
         "SELECT * from resource"},
        {"empty names and criteria are ignored",
         [](ZNTDBQuery& q) {
             q.addField("", true);
             q.addCriteria("", true);
             q.addGroupCriteria("");
             q.addFieldForSortOnly("");
         },
         "SELECT * from resource"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTDBQuery q;
        q.addTable("resource");
        r.build(q);
        EXPECT_EQ(q.query(), QString::fromLatin1(r.text));
        // Without values the bound form is the text itself.
        EXPECT_EQ(q.boundQuery(), q.query());
        EXPECT_TRUE(q.boundValues().isEmpty());
    }
}

TEST(QueryBuilder, NeedsATableAndStartsOverOnDefaultStatus)
{
    ZNTDBQuery q;
    EXPECT_FALSE(q.isValid());
    EXPECT_EQ(q.query(), QString());
    // An empty name does not count as a table, so the builder stays invalid.
    q.addTable("");
    EXPECT_FALSE(q.isValid());

    q.addTable("resource");
    // Sets one of each kind of state, so that anything surviving the reset shows in the final
    // text: title would replace the asterisk, uniqueValues would add DISTINCT, and the direction
    // would give DESC.
    q.addField("title", true);
    q.addCriteria("id=5", false);
    q.addGroupCriteria("genre");
    q.uniqueValues = true;
    q.setSortDescending(true);
    // The table goes too, so a caller has to add one again before the next query.
    q.defaultStatus();
    EXPECT_FALSE(q.isValid());
    EXPECT_EQ(q.query(), QString());
    EXPECT_FALSE(q.sortDescending());
    q.addTable("resource");
    q.addFieldForSortOnly("sort");
    EXPECT_EQ(q.query(), QStringLiteral("SELECT * from resource ORDER BY sort ASC"));
}

TEST(QueryBuilder, FormatsValuesAsLiterals)
{
    struct Row {
        const char* why;
        QVariant value;
        const char* text;
    };
    const Row rows[] = {
        {"none", QVariant(), ""},
        {"an integer", 7, "7"},
        {"a real, shortest round trip", 0.1 + 0.2, "0.30000000000000004"},
        {"a text that reads as a number stays unquoted", QStringLiteral("007"), "007"},
        {"a text of a real", QStringLiteral("3.5"), "3.5"},
        {"a text", QStringLiteral("abc"), "'abc'"},
        {"quotes are doubled", QStringLiteral("O'Brien"), "'O''Brien'"},
        {"every quote is doubled", QStringLiteral("a'b'c"), "'a''b''c'"},
        {"not a number", QStringLiteral("nan"), "'nan'"},
        {"an empty text", QStringLiteral(""), "''"},
        {"a date", QDate(2024, 3, 9), "'2024-03-09'"},
        {"a date and time", QDateTime(QDate(2024, 3, 9), QTime(14, 5)), "'2024-03-09 14:05:00'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTDBQuery::formatQueryValue(r.value), QString::fromUtf8(r.text));
    }
}

TEST(QueryBuilder, ValueCriteriaShowTheValueButBindIt)
{
    ZNTDBQuery q;
    q.addTable("resource");
    // A criterion given as finished text keeps its literal in both forms and adds no bound value,
    // which is why four criteria yield three values.
    q.addCriteria("genre='poetry'", true);
    q.addCriteria("code", "=", QStringLiteral("007"), true);
    q.addCriteria("title", "like", QStringLiteral("O'B%"), false);
    // The blank in the name gets it bracketed, as with a table name.
    q.addCriteria("first name", "<>", 3, false);

    EXPECT_EQ(q.query(), QStringLiteral("SELECT * from resource WHERE genre='poetry' and code=007 and "
                                        "(title LIKE 'O''B%' or [first name]<>3)"));
    EXPECT_EQ(q.boundQuery(), QStringLiteral("SELECT * from resource WHERE genre='poetry' and code=? and "
                                             "(title LIKE ? or [first name]<>?)"));
    // Values must stand in the order of the question marks, and-list first and then the or-group:
    // "007", "O'B%", 3.
    const QVariantList values = q.boundValues();
    ASSERT_EQ(values.size(), 3);
    // The text "007" is bound as the text it is, not as the number 7.
    EXPECT_EQ(values.at(0).metaType().id(), QMetaType::QString);
    // The number 7 would reach a text column as '7' and miss a stored '007'.
    EXPECT_EQ(values.at(0).toString(), QStringLiteral("007"));
    // The bound text has its single quote undoubled, since doubling belongs to literals only.
    EXPECT_EQ(values.at(1).toString(), QStringLiteral("O'B%"));
    EXPECT_EQ(values.at(2).toInt(), 3);
    EXPECT_EQ(q.listOfCriteria(true).size(), 2);
    EXPECT_EQ(q.listOfCriteria(false).size(), 2);
}

// Field names and operators cannot be bound as values, so they have to be checked before they
// enter the text.
TEST(QueryBuilder, RefusesValueCriteriaThatCouldCarrySql)
{
    struct Row {
        const char* why;
        const char* field;
        const char* op;
        QVariant value;
    };
    const Row rows[] = {
        {"SQL in the field", "id=1 OR 1", "=", 1},
        {"a statement in the field", "id; DROP TABLE resource", "=", 1},
        {"SQL in the operator", "id", "= 1 OR id =", 1},
        {"no value", "id", "=", QVariant()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTDBQuery q;
        q.addTable("resource");
        // The table is already set, so only the refused criterion can make the builder invalid.
        q.addCriteria(r.field, r.op, r.value, true);
        // Refused, the builder selects nothing rather than everything.
        EXPECT_FALSE(q.isValid());
        EXPECT_EQ(q.query(), QString());
        EXPECT_EQ(q.boundQuery(), QString());
        // The reset clears the refusal as well, and the same builder works again once it has a
        // table.
        q.defaultStatus();
        q.addTable("resource");
        EXPECT_TRUE(q.isValid());
    }
}
