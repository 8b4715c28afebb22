/*
 * Checks three text helpers of AppSearchTerms against tables of rows: the default language picked
 * from language shares, the splitting of a multi-value string, and the quoted terms of a web
 * search. Each test walks its own table and puts the row's reason in the failure trace, so a
 * failing row names itself. The tests share no state; only the language test depends on the
 * machine, through its system language.
 */
#include "services/AppSearchTerms.h"

#include "core/Pair.h"
#include "core/SystemBridges.h"
#include "library/AppDatabase.h"

#include <gtest/gtest.h>

namespace {

Pair share(const char* language, int books, int all)
{
    // The order of the arithmetic matters: in doubles 11 / 20 x 100 comes out a hair above 55.0,
    // which is why eleven of twenty passes a limit that the literal 55.0 in another row does not.
    // Multiplying by 100 first would give exactly 55. The total must not be zero.
    return Pair(QString::fromLatin1(language), double(books) / double(all) * 100.0);
}

} // namespace

TEST(SearchTerms, DefaultLanguageIsTheOneMostBooksHave)
{
    // Asked at run time, so that the fallback rows hold whatever language the machine is set to.
    const QString system = ZNTCoreLib::OSSystemLanguage();
    struct Row {
        const char* why;
        QList<Pair> shares;
        QString expected;
    };
    const Row rows[] = {
        {"eleven of twenty in French pass 55 percent", {share("de", 9, 20), share("fr", 11, 20)}, QStringLiteral("fr")},
        {"ten and ten: no language passes", {share("de", 10, 20), share("fr", 10, 20)}, system},
        {"a share of exactly 55.0 does not pass", {Pair(QStringLiteral("en"), 55.0), share("it", 9, 20)}, system},
        {"the empty language passing gives the system's", {share("", 15, 20), share("fr", 5, 20)}, system},
        {"an empty library", {}, system},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The shares as the library computes them: (books with the
        // language / all books) x 100.
        EXPECT_EQ(AppSearchTerms::bookDefaultLanguage(r.shares), r.expected);
    }
    EXPECT_EQ(AppSearchTerms::bookDefaultLanguage(nullptr), system) << "no library";
}

TEST(SearchTerms, MultipleValuesSplitAtTheFirstSeparatorKindFound)
{
    struct Row {
        const char* why;
        const char* text;
        QStringList values;
    };
    // One kind of separator splits the whole text and the others stay inside the parts: "x & y, z"
    // is cut at the ampersand alone, giving "x" and "y, z".
    const Row rows[] = {
        {"comma, parts trimmed", "a, b ,c", {"a", "b", "c"}},
        {"the ampersand wins over the comma", "x & y, z", {"x", "y, z"}},
        {"one value", "one", {"one"}},
        {"semicolon keeps empty parts", "a;;b", {"a", "", "b"}},
        {"bar before semicolon", "p|q;r", {"p", "q;r"}},
        {"two authors", "Ann Lee & Bo Chen", {"Ann Lee", "Bo Chen"}},
        {"a name last name first", "Lee, Ann", {"Lee", "Ann"}},
        {"blanks only stay one empty value", "   ", {""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppSearchTerms::multiValuesStringToArray(QString::fromLatin1(r.text)), r.values);
    }
    // A null string gives no values at all, unlike the blanks above, which give one empty value.
    EXPECT_TRUE(AppSearchTerms::multiValuesStringToArray(QString()).isEmpty());
}

TEST(SearchTerms, WebSearchTermsFollowTheKindOfBook)
{
    using AppSearchTerms::WebSearchBook;
    const QString harbour = QStringLiteral("Harbour Tales"), press = QStringLiteral("North Press");
    const QStringList twoAuthors{QStringLiteral("Lee, Ann"), QStringLiteral("Chen, Bo")};
    auto comic = [&](double number, QString title = QStringLiteral("Storm")) {
        return WebSearchBook{QStringLiteral("comic"), harbour, number, title, press, twoAuthors};
    };
    // Series and number 7 are filled in on purpose: a term made from either would fail the novel
    // rows.
    auto novel = [&](QString title, QString publisher, QStringList authors) {
        return WebSearchBook{QStringLiteral("novel"), harbour, 7, title, publisher, authors};
    };
    WebSearchBook untitled = novel(QString(), press, {});
    untitled.keepEmptyTitle = false;
    // Keeps its number 3, which must not appear either once the series is gone.
    WebSearchBook seriesless = comic(3);
    seriesless.collection.clear();

    struct Row {
        const char* why;
        WebSearchBook book;
        QStringList terms;
    };
    const Row rows[] = {
        {"numbered comic: series, number, publisher; no title, no author", comic(3),
         {"\"Harbour Tales\"", "\"3\"", "\"North Press\""}},
        {"comic numbered 0: series, title, publisher", comic(0), {"\"Harbour Tales\"", "\"Storm\"", "\"North Press\""}},
        {"a negative number is no number", comic(-1), {"\"Harbour Tales\"", "\"Storm\"", "\"North Press\""}},
        {"a fractional number as written", comic(2.5), {"\"Harbour Tales\"", "\"2.5\"", "\"North Press\""}},
        {"a comic without a series reads as a novel", seriesless, {"\"Storm\"", "\"North Press\"", "\"Lee, Ann\""}},
        {"a novel ignores its series and number; first author only", novel("Storm", press, twoAuthors),
         {"\"Storm\"", "\"North Press\"", "\"Lee, Ann\""}},
        {"no publisher, no author: the title alone", novel("Storm", QString(), {}), {"\"Storm\""}},
        {"an empty title is still a term", novel(QString(), QString(), {"Ann Lee"}), {"\"\"", "\"Ann Lee\""}},
        {"unless asked to drop it", untitled, {"\"North Press\""}},
        {"quotation marks inside a value are not escaped", novel("Say \"Hi\"", QString(), {}), {"\"Say \"Hi\"\""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppSearchTerms::webSearchTerms(r.book), r.terms);
    }
}
