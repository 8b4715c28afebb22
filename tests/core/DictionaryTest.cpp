/*
 * Pins down the rules of Dictionary and of variant comparison with GoogleTest cases that share no
 * state. Most cases take a handle from create(), write through setValue and then check both the
 * look-up side (value, hasKey) and the stored side (at, count), because a match changes a value
 * but leaves the key's spelling and place alone. Two table-driven tests run their rows on a small
 * and on a larger dictionary, since look-ups take a different route as entries grow. Later cases
 * cover handles that share one dictionary, deep clones, null handles and threads, and the last one
 * checks variantCompare and variantEquals against one table.
 */
#include "core/Dictionary.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTException.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Dictionary, KeysDifferingInCaseAreOneKeyKeepingTheFirstSpelling)
{
    // Four writes leave two entries: "TITLE" matches "Title", so 1 becomes 2 while the key stays
    // "Title", and "ÉMILE" likewise turns 3 into 4. The second pair shows that folding reaches
    // beyond ASCII.
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("Title"), 1);
    d.setValue(QStringLiteral("TITLE"), 2);
    d.setValue(QStringLiteral("émile"), 3);
    d.setValue(QStringLiteral("ÉMILE"), 4);
    ASSERT_EQ(d.count(), 2);
    EXPECT_EQ(d.at(0).first.toString(), QStringLiteral("Title"));
    EXPECT_EQ(d.value(QStringLiteral("title")).toInt(), 2);
    EXPECT_EQ(d.value(QStringLiteral("Émile")).toInt(), 4);
}

TEST(Dictionary, LetterCaseIsFoldedWhateverTheTextsLengthAndScript)
{
    // Keys are matched four characters at a time while they are ASCII and
    // one code point at a time after: pairs cut across those places.
    struct Row { const char* why; QString a; QString b; bool oneKey; };
    const QString kelvin = QString(QChar(0x212A));                     // folds to "k"
    const QString longS = QString(QChar(0x017F));                      // folds to "s"
    const QString deseretCapital = QString::fromUcs4(U"\U00010400");  // folds to U+10428
    const QString deseretSmall = QString::fromUcs4(U"\U00010428");
    // The sign rows guard against folding by bit alone: "@" (0x40) and "`" (0x60) differ only by
    // 0x20, just as "A" and "a" do, and so do "[" and "{". Setting that bit without first checking
    // for a letter would merge these keys.
    const Row rows[] = {
        {"one letter", "A", "a", true},
        {"three letters", "aBc", "AbC", true},
        {"four letters", "AbCd", "aBcD", true},
        {"five letters", "abcdE", "ABCDe", true},
        {"nine letters", "industryI", "INDUSTRYi", true},
        {"the last letter differs", "industryIdentifierA", "industryIdentifierB", false},
        {"one more letter", "title", "titles", false},
        {"a letter and its shifted sign", "a@b", "a`b", false},
        {"brackets are not letters", "a[b", "a{b", false},
        {"Z and z", "Zeta", "zeta", true},
        {"accented after four", "abcdÉ", "ABCDé", true},
        {"accented before four", "éabcd", "Éabcd", true},
        {"the Kelvin sign is k", "ma" + kelvin + "e", "MAKE", true},
        {"the long s is s", "ca" + longS + "e", "case", true},
        {"past U+FFFF", "x" + deseretCapital + "yz", "X" + deseretSmall + "YZ", true},
        {"past U+FFFF, another letter", "x" + deseretCapital, "x" + deseretSmall + "a", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // keyToken states which keys are equal; the checks below then require the dictionary's own
        // matching to give the same answer, so the two cannot drift apart unnoticed.
        EXPECT_EQ(Dictionary::keyToken(r.a) == Dictionary::keyToken(r.b), r.oneKey) << "the rule itself";
        for (int filler : {0, 30}) { // scanned, and indexed
            Dictionary d = Dictionary::create();
            for (int i = 0; i < filler; ++i)
                d.setValue(QStringLiteral("filler %1").arg(i), i);
            d.setValue(r.a, 1);
            EXPECT_EQ(d.hasKey(r.b), r.oneKey);
            d.setValue(r.b, 2);
            // With 30 fillers the count is 31 when both spellings are one key and 32 when they are
            // two.
            EXPECT_EQ(d.count(), filler + (r.oneKey ? 1 : 2));
            // For one key the second write replaced the 1, so reading by the first spelling gives
            // 2; for two keys the first entry still holds its 1.
            EXPECT_EQ(d.value(r.a).toInt(), r.oneKey ? 2 : 1);
            // The fillers take positions 0 to filler - 1, so the first key written after them sits
            // at index filler.
            EXPECT_EQ(d.at(filler).first.toString(), r.a) << "the first spelling stays";
        }
    }
}

TEST(Dictionary, ALatinTextKeyFindsWhatItsTextFinds)
{
    // The stored key is a variant, while the searched key is a run of Latin-1 bytes: "\xc9" is É
    // and "\xb5" is the micro sign. The latter folds to U+03BC, which Latin-1 cannot hold, so
    // folding must not stay within one byte.
    struct Row { const char* why; QVariant stored; const char* key; bool found; };
    const Row rows[] = {
        {"the same", QStringLiteral("title"), "title", true},
        {"another case", QStringLiteral("Title"), "TITLE", true},
        {"longer than four", QStringLiteral("industryIdentifierA"), "INDUSTRYIDENTIFIERa", true},
        {"one letter more", QStringLiteral("creator"), "creators", false},
        {"a letter beyond ASCII", QStringLiteral("\u00e9mile"), "\xc9MILE", true},
        {"the micro sign folds to mu", QStringLiteral("\u03bc"), "\xb5", true},
        {"a number is not its text", QVariant(1), "1", false},
        {"empty", QString(), "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        for (int filler : {0, 30}) { // scanned, and indexed
            Dictionary d = Dictionary::create();
            for (int i = 0; i < filler; ++i)
                d.setValue(QStringLiteral("filler %1").arg(i), i);
            d.setValue(r.stored, QStringLiteral("value"));
            const QLatin1String key(r.key);
            EXPECT_EQ(d.value(key).isValid(), r.found);
            // The Latin-1 look-up must agree with the QString one on a miss too, where both sides
            // convert to an empty text.
            EXPECT_EQ(d.value(key).toString(), d.value(QString(key)).toString());
        }
    }
    EXPECT_FALSE(Dictionary().value(QLatin1String("title")).isValid()) << "a null handle holds nothing";
}

TEST(Dictionary, NumbersAreKeysByValueAndApartFromTexts)
{
    // Five writes make three entries. int 1, int64 1 and real 1.0 are the same key, so the last
    // value, "real", remains; the text "1" and the bool true each keep an entry of their own.
    Dictionary d = Dictionary::create();
    d.setValue(1, QStringLiteral("int"));
    d.setValue(qint64(1), QStringLiteral("int64"));
    d.setValue(1.0, QStringLiteral("real"));
    d.setValue(QStringLiteral("1"), QStringLiteral("text"));
    d.setValue(true, QStringLiteral("bool"));
    EXPECT_EQ(d.count(), 3);
    EXPECT_EQ(d.value(1).toString(), QStringLiteral("real"));
    EXPECT_EQ(d.value(QStringLiteral("1")).toString(), QStringLiteral("text"));
    EXPECT_EQ(d.value(true).toString(), QStringLiteral("bool"));
}

TEST(Dictionary, KeepsInsertionOrderThroughRemoval)
{
    Dictionary d = Dictionary::create();
    for (const char* k : {"c", "a", "b", "d"})
        d.setValue(QString::fromLatin1(k), QString::fromLatin1(k));
    // Removal folds case as look-up does, so "A" takes out "a". The return value tells whether an
    // entry was removed.
    EXPECT_TRUE(d.remove(QStringLiteral("A")));
    EXPECT_FALSE(d.remove(QStringLiteral("missing")));
    d.setValue(QStringLiteral("e"), 5);
    QStringList order;
    for (const auto& [k, v] : d)
        order << k.toString();
    EXPECT_EQ(order, QStringList({"c", "b", "d", "e"}));
    // The index follows the moved entries.
    EXPECT_EQ(d.value(QStringLiteral("d")).toString(), QStringLiteral("d"));
    EXPECT_EQ(d.value(QStringLiteral("E")).toInt(), 5);
}

TEST(Dictionary, LargeDictionariesFindEveryKeyThroughRemovalsAndClones)
{
    // Above a few dozen entries look-ups go through an index: it must follow
    // removals, keep the first spelling and survive a clone.
    Dictionary d = Dictionary::create();
    for (int i = 0; i < 300; ++i)
        d.setValue(QStringLiteral("Key%1").arg(i), i);
    d.setValue(7, QStringLiteral("seven"));
    d.setValue(QStringLiteral("\U00010400x"), 1);           // a letter outside the BMP
    // Takes out the 100 keys whose number is a multiple of 3, spelled differently from how they
    // were stored. Each removal shifts the entries behind it, which is what the index has to
    // follow.
    for (int i = 0; i < 300; i += 3)
        ASSERT_TRUE(d.remove(QStringLiteral("KEY%1").arg(i)));
    for (int i = 0; i < 300; ++i) {
        const QVariant found = d.value(QStringLiteral("kEy%1").arg(i));
        if (i % 3 == 0)
            EXPECT_FALSE(found.isValid()) << i;
        else
            EXPECT_EQ(found.toInt(), i) << i;
    }
    EXPECT_EQ(d.value(7).toString(), QStringLiteral("seven"));
    EXPECT_FALSE(d.hasKey(QStringLiteral("7")));
    EXPECT_EQ(d.value(QStringLiteral("\U00010428X")).toInt(), 1); // folded pair and letter
    // 300 numbered keys plus the number 7 and the text outside the BMP make 302; less the 100
    // removed, 202 remain.
    EXPECT_EQ(d.count(), 202);
    EXPECT_EQ(d.at(0).first.toString(), QStringLiteral("Key1"));

    Dictionary copy = d.clone();
    copy.setValue(QStringLiteral("KEY1"), -1);
    // "Key0" was removed before the clone, so this is a new entry and goes to the end instead of
    // its former first place.
    copy.setValue(QStringLiteral("Key0"), 0);
    EXPECT_EQ(copy.at(0).first.toString(), QStringLiteral("Key1"));  // first spelling kept
    EXPECT_EQ(copy.value(QStringLiteral("key1")).toInt(), -1);
    EXPECT_EQ(copy.at(copy.count() - 1).first.toString(), QStringLiteral("Key0"));
    EXPECT_EQ(d.value(QStringLiteral("key1")).toInt(), 1);           // the original is untouched
    EXPECT_FALSE(d.hasKey(QStringLiteral("key0")));
}

TEST(Dictionary, HandlesShareAndCloneCopiesDeeply)
{
    Dictionary outer = Dictionary::create();
    Dictionary inner = Dictionary::create();
    // The same inner dictionary is stored twice, once directly and once inside a list, so that the
    // clone has to copy through both kinds of nesting.
    inner.setValue(QStringLiteral("x"), 1);
    outer.setValue(QStringLiteral("inner"), inner.toVariant());
    outer.setValue(QStringLiteral("list"), QVariantList{inner.toVariant()});

    Dictionary alias = outer;
    alias.setValue(QStringLiteral("added"), true);
    EXPECT_TRUE(outer.hasKey(QStringLiteral("added")));
    EXPECT_TRUE(alias.isSameObject(outer));

    Dictionary copy = outer.clone();
    EXPECT_FALSE(copy.isSameObject(outer));
    // Changed only after the clone: the copies must still read 1. A clone that merely shared the
    // nested handle would show 2.
    inner.setValue(QStringLiteral("x"), 2);
    const Dictionary copiedInner = Dictionary::fromVariant(copy.value(QStringLiteral("inner")));
    const Dictionary listed = Dictionary::fromVariant(copy.value(QStringLiteral("list")).toList().at(0));
    EXPECT_EQ(copiedInner.value(QStringLiteral("x")).toInt(), 1);
    EXPECT_EQ(listed.value(QStringLiteral("x")).toInt(), 1);

    // Values set by position in a clone stay in the clone.
    copy.setValueAt(2, QStringLiteral("changed"));
    // Position 2 is "added", since the entries were inserted as "inner", "list", "added".
    EXPECT_EQ(copy.value(QStringLiteral("added")).toString(), QStringLiteral("changed"));
    EXPECT_EQ(outer.value(QStringLiteral("added")), QVariant(true));
    // The copy has three entries; a position past the end throws and does not grow the dictionary.
    EXPECT_THROW(copy.setValueAt(99, 1), ZNTCoreLib::ZNTException);
}

TEST(Dictionary, NullHandleIsNone)
{
    // A default-constructed handle refers to no dictionary, unlike one from create(), which is
    // empty but writable. Reads and iteration treat it as empty; a write throws.
    Dictionary none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.value(QStringLiteral("k")).isValid());
    EXPECT_FALSE(none.toVariant().isValid());
    // A variant holding something other than a dictionary gives a null handle, not an exception,
    // so callers can test with isNull().
    EXPECT_TRUE(Dictionary::fromVariant(QVariant(5)).isNull());
    EXPECT_THROW(none.setValue(QStringLiteral("k"), 1), ZNTCoreLib::ZNTException);
    int visited = 0;
    for (const auto& entry : none) {
        Q_UNUSED(entry);
        ++visited;
    }
    EXPECT_EQ(visited, 0);
}

TEST(Dictionary, MovedFromHandlesAreNullAndCopiesOnManyThreadsKeepItAlive)
{
    Dictionary first = Dictionary::create();
    first.setValue(QStringLiteral("k"), QStringLiteral("v"));
    // The identity is compared after each move to show that the same dictionary was handed over,
    // not copied.
    const void* identity = first.identity();
    Dictionary second = std::move(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second.identity(), identity);
    Dictionary third = Dictionary::create();
    // third already holds a dictionary here, so move assignment must let go of that one as well as
    // take over the new one.
    third = std::move(second);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(third.identity(), identity);

    // Handles are taken and dropped on several threads at once: the count
    // of handles must never lose one, or the dictionary goes under the rest.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures third by reference and only reads it, so third must stay unchanged
        // until all threads are joined.
        threads.emplace_back([&third] {
            for (int i = 0; i < 20000; ++i) {
                const Dictionary copy = third;
                const QVariant held = copy.toVariant();
                Dictionary again = Dictionary::fromVariant(held);
                // again already refers to this dictionary, so the assignment drops and takes a
                // handle on the same object, which must not release it in between.
                again = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(third.value(QStringLiteral("K")).toString(), QStringLiteral("v"));
    Dictionary last = third;
    // Drops one of the two remaining handles; last alone must now keep the dictionary alive.
    third = Dictionary();
    EXPECT_EQ(last.count(), 1);
}

TEST(Variant, ComparesTheSystemsWay)
{
    Dictionary d1 = Dictionary::create();
    Dictionary d2 = Dictionary::create();
    struct Row { const char* why; QVariant a; QVariant b; int expected; };
    // The large integers are 2^53 + 1 and 2^53, which become equal when converted to double, so
    // integers must be compared as integers. "apple" sorts before "Banana" only because case is
    // folded: by code, "B" (66) precedes "a" (97). Distinct dictionaries order by identity, which
    // changes between runs, so that row works out its expected sign at run time.
    const Row rows[] = {
        {"none equals none", QVariant(), QVariant(), 0},
        {"none before anything", QVariant(), QVariant(0), -1},
        {"int and int64 by value", QVariant(3), QVariant(qint64(3)), 0},
        {"int and real by value", QVariant(3), QVariant(3.0), 0},
        {"large integers exactly", QVariant(qint64(9007199254740993LL)), QVariant(qint64(9007199254740992LL)), 1},
        {"texts ignore case", QVariant(QStringLiteral("Émile")), QVariant(QStringLiteral("émile")), 0},
        {"texts order", QVariant(QStringLiteral("apple")), QVariant(QStringLiteral("Banana")), -1},
        {"text is not a number", QVariant(QStringLiteral("1")), QVariant(1), 1},
        {"bool is not a number", QVariant(true), QVariant(1), -1},
        {"bytes exactly", QVariant(QByteArray("a")), QVariant(QByteArray("A")), 1},
        {"dictionaries by identity", d1.toVariant(), d1.toVariant(), 0},
        {"distinct dictionaries differ", d1.toVariant(), d2.toVariant(), d1.identity() < d2.identity() ? -1 : 1},
        {"lists by element", QVariant(QVariantList{1, QStringLiteral("A")}), QVariant(QVariantList{1, QStringLiteral("a")}), 0},
        {"shorter list first", QVariant(QVariantList{1}), QVariant(QVariantList{1, 2}), -1},
        {"pairs left then right", Pair(1, 2).toVariant(), Pair(1, 3).toVariant(), -1},
        {"dates by instant", QVariant(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)),
         QVariant(QDateTime(QDate(2020, 1, 1), QTime(1, 0), Qt::UTC)), -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(variantCompare(r.a, r.b), r.expected);
        // Swapping the sides must flip the sign exactly, so results are held to -1, 0 and 1, not
        // just to negative or positive.
        EXPECT_EQ(variantCompare(r.b, r.a), -r.expected);
        EXPECT_EQ(variantEquals(r.a, r.b), r.expected == 0);
    }
}
