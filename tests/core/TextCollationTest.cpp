// The one order of texts shown to the user: the collator's rules, its
// comparison over UTF-8 for SQLite, the sort of nearly ordered texts, and
// the language that reaches every thread.
#include "core/TextCollation.h"
#include "support/SortTable.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstring>
#include <numeric>
#include <random>

namespace {

// Turns the positions that TextCollation::order() returns into the texts themselves, so a failure
// prints readable lists. The first position names the text shown first: for {"b", "a"} ascending,
// the positions 1, 0 give {"a", "b"}.
QStringList inOrder(const QStringList& texts, Qt::SortOrder direction = Qt::AscendingOrder)
{
    QStringList sorted;
    for (const qsizetype at : TextCollation::order(texts, direction))
        sorted.append(texts.at(at));
    return sorted;
}

} // namespace

TEST(TextCollation, TheSortTableInEnglishAndGerman)
{
    // The same shown list is expected under each of these languages, so a table row must not
    // depend on a rule that only one of them has.
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        // "the Salt" and "The Salt" are equal to the rules: they keep the order they had.
        EXPECT_EQ(inOrder(SortTable::stored()), SortTable::shown());
        // Descending is a stable sort with the comparison turned round, not the ascending list
        // read backwards, so equal texts keep their stored order in both directions. The reversed
        // list has such a pair the other way round, which is why both sides go through
        // SortTable::compared() first.
        EXPECT_EQ(SortTable::compared(inOrder(SortTable::stored(), Qt::DescendingOrder)),
                  SortTable::compared(SortTable::reversed(SortTable::shown())));
        EXPECT_EQ(TextCollation::compare(u"the Salt", u"The Salt"), 0);
    }
}

TEST(TextCollation, TheRulesPairByPair)
{
    // `before` must sort strictly ahead of `after`. "Item 2" and "Item 10" show why a row matters:
    // character by character '1' comes before '2' and "Item 10" would win, while as numbers 2 is
    // less than 10.
    struct Row { const char* why; const char16_t* before; const char16_t* after; };
    const Row rows[] = {
        {"letter case ignored", u"apple", u"Banana"},
        {"numbers as numbers", u"Item 2", u"Item 10"},
        {"an accent beside its letter", u"Unicode", u"Ünïcode"},
        {"accented before the next letter", u"Ünïcode", u"Zebra"},
        {"dates as dates", u"1999-05", u"1999-05-17"},
        {"a shorter text first", u"Salt", u"Salt, The"},
    };
    ScopedCollationLocale rules(QLocale(QLocale::English));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Both orders of the arguments are asked: a comparison that answers "less" whichever text
        // comes first would pass the first check alone, and no sort could rely on it.
        EXPECT_LT(TextCollation::compare(r.before, r.after), 0);
        EXPECT_GT(TextCollation::compare(r.after, r.before), 0);
    }
}

TEST(TextCollation, TheCLocaleSortsAsEnglish)
{
    // The C locale's own collator orders by code point ("Item 10" before
    // "Item 2", "Zebra" before "Ünïcode"); the interface is English there.
    ScopedCollationLocale rules(QLocale::c());
    // The locale reported is the one the rules were taken from, not the C locale that was handed
    // in.
    EXPECT_EQ(TextCollation::locale().language(), QLocale::English);
    EXPECT_EQ(inOrder(SortTable::stored()), SortTable::shown());
}

TEST(TextCollation, TheLanguageReachesEveryThread)
{
    // Swedish puts "Ö" after "Z"; German beside "O". A thread that compared
    // before the change compares by the new rules after it.
    const auto compareOnThread = [] {
        // The new thread writes this variable on the caller's stack through a reference, so it
        // must not be read, nor go out of scope, before wait() has returned.
        int result = 0;
        // Each call makes a new thread, which has compared nothing yet. The test's own thread is
        // the one that compares before and after a change, so the two together cover both ways of
        // meeting the new rules.
        QThread* thread = QThread::create([&result] { result = TextCollation::compare(u"Österreich", u"Zürich"); });
        thread->start();
        // A QThread must not be deleted while it runs. Waiting here ends the thread first and also
        // makes its result visible to the caller.
        thread->wait();
        delete thread;
        return result;
    };
    ScopedCollationLocale german(QLocale(QLocale::German));
    EXPECT_LT(TextCollation::compare(u"Österreich", u"Zürich"), 0);
    EXPECT_LT(compareOnThread(), 0);
    {
        // The inner scope replaces the German rules only until its closing brace; the check after
        // it expects German again, so the scoped object must put back what it found and not a
        // default.
        ScopedCollationLocale swedish(QLocale(QLocale::Swedish));
        EXPECT_GT(TextCollation::compare(u"Österreich", u"Zürich"), 0);
        EXPECT_GT(compareOnThread(), 0);
    }
    EXPECT_LT(TextCollation::compare(u"Österreich", u"Zürich"), 0);
}

TEST(TextCollation, TheUtf8FormAgreesWithTheTextForm)
{
    ScopedCollationLocale rules(QLocale(QLocale::German));
    // The added texts stretch the byte lengths: the null text has none, and "日本" is two UTF-16
    // units but six UTF-8 bytes, so a length counted in characters would cut it short.
    const QStringList texts = SortTable::stored() + QStringList{QString(), QStringLiteral("Ünïcode Ü"), QStringLiteral("日本")};
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const QByteArray aBytes = a.toUtf8();
            const QByteArray bBytes = b.toUtf8();
            const int expected = TextCollation::compare(a, b);
            // The parameters have the form of an SQLite collation callback: a context pointer,
            // then a length in bytes and a pointer for each text. The context is null here, and
            // the lengths are narrowed to int because the callback takes them so.
            const int got = TextCollation::compareUtf8(nullptr, int(aBytes.size()), aBytes.constData(),
                                                       int(bBytes.size()), bBytes.constData());
            // Only the sign of a comparison has a meaning, so the two results are not compared as
            // numbers. Agreement on "less" and on "equal" leaves "greater" no room to differ.
            EXPECT_EQ(got < 0, expected < 0) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(got == 0, expected == 0) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST(TextCollation, SortsAnyOrderAsAPlainStableSortWould)
{
    // Titles as a library holds them: many share their words and differ in
    // a number or a letter's case. Read in byte order (nearly sorted), in a
    // random order, and backwards, each gives the stable sort's order.
    ScopedCollationLocale rules(QLocale(QLocale::English));
    static const char* const words[] = {"Silent", "silent", "river", "Empire", "glass", "Über", "Ober", "item"};
    // The fixed seed gives the same titles in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList titles;
    // Two of 8 words and one of 200 numbers make 12,800 possible titles, and some of those differ
    // only in letter case. Among 3000 draws there are thus many ties, and without ties a sort that
    // is not stable would go unnoticed.
    for (int n = 0; n < 3000; ++n) {
        titles.append(QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(words[random.bounded(8)]),
                                                     QString::fromUtf8(words[random.bounded(8)]))
                          .arg(random.bounded(200)));
    }
    QStringList byBytes = titles;
    // QString's own `<` goes by UTF-16 code units, so "Silent" stands before "glass" here though
    // the collation puts it after. The list is left with long ordered runs and some titles out of
    // place.
    std::sort(byBytes.begin(), byBytes.end());
    QStringList backwards = byBytes;
    std::reverse(backwards.begin(), backwards.end());
    for (const QStringList* input : {&titles, &byBytes, &backwards}) {
        for (const Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // The reference sorts positions, not texts, because that is what order() returns.
            // Starting from 0, 1, 2 and so on, a stable sort leaves equal titles with rising
            // positions.
            std::vector<qsizetype> expected(size_t(input->size()));
            std::iota(expected.begin(), expected.end(), qsizetype(0));
            std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
                const int c = TextCollation::compare(input->at(a), input->at(b));
                // Equal titles give c == 0 and so false in both directions, which keeps them in
                // input order even when descending. Using >= for the descending case would break
                // the strict ordering std::stable_sort requires.
                return direction == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            EXPECT_EQ(TextCollation::order(*input, direction), expected);
        }
    }
}

TEST(TextCollation, AgreesWithTheCollatorOnNumbersInSameTexts)
{
    // Texts that differ in a number after the same words are compared
    // without the collator: every answer is the collator's.
    QRandomGenerator random(11);
    // What stands before the number: two heads that differ in case only, one with no blank, an
    // empty one that puts the number first, and two that already hold a digit, so the last number
    // is not the only one in the text.
    const QStringList heads = {QStringLiteral("Vol "), QStringLiteral("vol "), QStringLiteral("Item"), QString(),
                               QStringLiteral("Ünïcode 1."), QStringLiteral("Band 2 – ")};
    // What follows the number can change how it is read. A "0" turns 7 into 70, "٣" is a digit
    // outside ASCII that goes on with the number, and the combining accent attaches to the last
    // digit.
    const QStringList tails = {QString(), QStringLiteral(" a"), QStringLiteral("b"), QStringLiteral(".5"),
                               QStringLiteral("\u0301"), QStringLiteral("٣"), QStringLiteral("0"), QStringLiteral(" Ü")};
    QStringList texts;
    for (int n = 0; n < 400; ++n) {
        // About one number in three is below 20, so equal and neighbouring values meet often; the
        // others run up to 99,999 and vary in their count of digits.
        QString number = QString::number(random.bounded(3) == 0 ? random.bounded(20) : random.bounded(100000));
        // Leading zeros change a number's length but not its value: "007" has more digits than
        // "10" and is still smaller, so counting digits alone would give the wrong order.
        if (random.bounded(5) == 0)
            number.prepend(QStringLiteral("00"));
        QString tail = tails.at(random.bounded(tails.size()));
        tail.replace(QStringLiteral("\u0301"), QString(QChar(0x0301)));
        texts.append(heads.at(random.bounded(heads.size())) + number + tail);
    }
    for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale(QLocale::Swedish)}) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        // The reference is a collator set up here by hand, with the same language, case rule and
        // numeric mode, so TextCollation is not checked against itself.
        QCollator collator(language);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        for (const QString& a : texts) {
            // Forty random partners for each of 400 texts make 16,000 pairs per language instead
            // of all 160,000. The generator runs on between languages, so each language meets
            // other pairs.
            for (int k = 0; k < 40; ++k) {
                const QString& b = texts.at(random.bounded(texts.size()));
                const int expected = collator.compare(a, b);
                const int got = TextCollation::compare(a, b);
                // A wrong rule would fail for a great many pairs, so the first mismatch ends the
                // test with the two texts that show it.
                ASSERT_EQ(got < 0, expected < 0) << a.toStdString() << " / " << b.toStdString();
                ASSERT_EQ(got > 0, expected > 0) << a.toStdString() << " / " << b.toStdString();
            }
        }
    }
}

TEST(TextCollation, RanksAreEqualForEqualTexts)
{
    ScopedCollationLocale rules(QLocale(QLocale::English));
    const QStringList texts = {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("B"),
                               QStringLiteral("c")};
    const std::vector<quint32> ranks = TextCollation::ranks(std::span<const QString>(texts.cbegin(), texts.cend()));
    // Ranks come back in the order of the input and have no gaps. "A" and "a" share 0, "b" and "B"
    // share 1, and "c" gets 2, not the 4 that its place in the sorted list would give.
    EXPECT_EQ(ranks, (std::vector<quint32>{1, 0, 0, 1, 2}));
}

TEST(TextCollation, RanksFollowTheComparisonOverManyTexts)
{
    // Enough texts to be ranked in several slices at once: every rank is
    // what sorting by the comparison gives, equal texts (letter case, empty
    // and ignorable ones) sharing one, in each language.
    QRandomGenerator random(23);
    // Two of these 12 words are joined without a blank. The pair may be two empty texts, or a
    // zero-width space beside an empty one, so texts with nothing to compare are ranked as well.
    const QStringList words = {QStringLiteral("Silent"), QStringLiteral("silent"), QStringLiteral("Über"),
                               QStringLiteral("Ober"),   QStringLiteral("Österreich"), QStringLiteral("Zürich"),
                               QStringLiteral("item"),   QStringLiteral("Item "), QStringLiteral("日本"),
                               QString(),                QString(QChar(0x200B)), QStringLiteral("-")};
    QStringList texts;
    for (int n = 0; n < 50000; ++n) {
        QString text = words.at(random.bounded(words.size())) + words.at(random.bounded(words.size()));
        // The upper bound is itself drawn: below 12 the numbers repeat and make equal texts, below
        // 100,000 they mostly differ and make many distinct ranks.
        if (random.bounded(3) == 0)
            text += QString::number(random.bounded(random.bounded(2) == 0 ? 12 : 100000));
        texts.append(text);
    }
    for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::Swedish)}) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        // The expected ranks come from a plain sort of the positions followed by one walk over the
        // result, with no use of ranks() itself.
        std::vector<qsizetype> sorted(size_t(texts.size()));
        std::iota(sorted.begin(), sorted.end(), qsizetype(0));
        std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
            return TextCollation::compare(texts.at(a), texts.at(b)) < 0;
        });
        std::vector<quint32> expected(sorted.size());
        quint32 next = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            // Equal texts stand next to each other after the sort, so comparing with the neighbour
            // is enough. Sorted texts "a", "A", "b" get 0, 0, 1: the rank rises only where the
            // text differs.
            if (i > 0 && TextCollation::compare(texts.at(sorted[i]), texts.at(sorted[i - 1])) != 0)
                ++next;
            // The rank is stored at the text's place in the input, not at its place in the sorted
            // list.
            expected[size_t(sorted[i])] = next;
        }
        // `next` is now the highest rank. Requiring more than 1000 makes sure the texts did not
        // collapse into a few ties, which would leave little order to check.
        ASSERT_GT(next, 1000u);
        EXPECT_EQ(TextCollation::ranks(std::span<const QString>(texts.cbegin(), texts.cend())), expected);
    }
}

TEST(TextCollation, RanksAgreeWithTheCollatorOnTrickyTexts)
{
    // Every pair of these texts ranks as the collator itself compares them
    // (the collator made as the rules say: the language, letter case
    // ignored, numbers as numbers, punctuation counted). Repeated in a
    // shuffled order, enough times to be keyed in several slices, each copy
    // takes its text's rank.
    const QString longHead = QStringLiteral("The Complete Works of the Poets of the Northern Isles, ").repeated(4);
    // The texts built on longHead share their first 220 characters and differ only behind them, so
    // a key that covers just the start of a text cannot tell them apart. longHead alone is a
    // prefix of the others and must rank first among them.
    const QStringList tricky = {
        QString(), QStringLiteral(" "), QStringLiteral("\t"), QString(QChar(0x200B)), QStringLiteral("-"),
        QStringLiteral("!"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("á"), QStringLiteral("b"),
        QStringLiteral("resume"), QStringLiteral("Résumé"), QStringLiteral("RESUME"), QStringLiteral("résume"),
        QStringLiteral("re\u0301sume\u0301"), QStringLiteral("co-op"), QStringLiteral("coop"), QStringLiteral("co op"),
        QStringLiteral("co.op"), QStringLiteral("Item 2"), QStringLiteral("item 02"), QStringLiteral("Item 10"),
        QStringLiteral("Item 9a"), QStringLiteral("Item ١٠"), QStringLiteral("Item １２"), QStringLiteral("Straße"),
        QStringLiteral("Strasse"), QStringLiteral("Æsop"), QStringLiteral("Aesop"), QStringLiteral("Österreich"),
        QStringLiteral("Zürich"), QStringLiteral("Oesterreich"), QStringLiteral("日本"), QStringLiteral("日本語"),
        QStringLiteral("Москва"), QStringLiteral("москва"), QStringLiteral("Αθήνα"), QStringLiteral("עברית"),
        QStringLiteral("العربية"), QStringLiteral("한국어"), QStringLiteral("😀 smile"),
        QStringLiteral("The Complete Works"), QStringLiteral("The Complete Works 9"),
        QStringLiteral("The Complete Works 10"), QStringLiteral("The complete works of A"),
        QStringLiteral("The Complete Works of á"), QStringLiteral("The Complete Works of B"),
        longHead + QStringLiteral("Vol. 2"), longHead + QStringLiteral("vol. 2"), longHead + QStringLiteral("Vol. 10"),
        longHead + QStringLiteral("Vol. 2 "), longHead,
    };
    std::vector<qsizetype> copies;
    // Positions are repeated instead of texts, so after the shuffle each entry still says which
    // tricky text it is a copy of.
    for (int copy = 0; copy < 800; ++copy) {
        for (qsizetype at = 0; at < tricky.size(); ++at)
            copies.push_back(at);
    }
    QRandomGenerator random(5);
    std::shuffle(copies.begin(), copies.end(), std::mt19937(random.generate()));
    // These views point into the strings held by `tricky`, which therefore must stay alive and
    // unchanged for the rest of the test.
    std::vector<QStringView> texts;
    for (const qsizetype at : copies)
        texts.push_back(tricky.at(at));
    // The same texts as one UTF-8 block, each decoded only as it is keyed.
    QByteArray utf8;
    // Entry i is the byte offset just past text i; the text starts where the one before it ended,
    // or at 0. The texts "a", "" and "á" would give 1, 1, 3, an empty text repeating the end
    // before it.
    std::vector<quint32> ends;
    for (const QStringView text : texts) {
        utf8 += text.toUtf8();
        ends.push_back(quint32(utf8.size()));
    }
    for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale(QLocale::Swedish),
                                    QLocale(QLocale::Japanese)}) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        QCollator collator(language);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        collator.setIgnorePunctuation(false);
        const std::vector<quint32> ranks = TextCollation::ranks(std::span<const QStringView>(texts));
        EXPECT_EQ(TextCollation::ranksOfUtf8(utf8, ends), ranks) << "the same texts in UTF-8";
        // One rank is kept for each distinct text, a later copy overwriting an earlier one. The
        // next loop shows that all copies had the same rank, so the pairs can be checked on the
        // distinct texts alone.
        std::vector<quint32> rankOf(size_t(tricky.size()));
        for (size_t i = 0; i < copies.size(); ++i)
            rankOf[size_t(copies[i])] = ranks[i];
        for (size_t i = 0; i < copies.size(); ++i)
            ASSERT_EQ(ranks[i], rankOf[size_t(copies[i])]) << tricky.at(copies[i]).toStdString();
        for (qsizetype a = 0; a < tricky.size(); ++a) {
            for (qsizetype b = 0; b < tricky.size(); ++b) {
                const int expected = collator.compare(tricky.at(a), tricky.at(b));
                // The ranks are unsigned, so a subtraction would wrap round: 0 - 1 is a huge
                // positive number. The three-way comparison keeps the sign.
                const auto got = rankOf[size_t(a)] <=> rankOf[size_t(b)];
                EXPECT_EQ(got < 0, expected < 0) << tricky.at(a).toStdString() << " / " << tricky.at(b).toStdString();
                EXPECT_EQ(got > 0, expected > 0) << tricky.at(a).toStdString() << " / " << tricky.at(b).toStdString();
            }
        }
    }
}

namespace {

// The sign of a memcmp of two keys, the shorter first on a common prefix:
// the order SQLite gives BLOBs.
int keyOrder(const QByteArray& a, const QByteArray& b)
{
    // memcmp compares bytes as unsigned values, so those from 0x80 up sort after ASCII. Only the
    // shared length is compared; if it is zero the result is 0 and the lengths decide.
    const int common = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (common != 0)
        return common < 0 ? -1 : 1;
    // With a common prefix the shorter key comes first: "ab" against "abc" gives -1, and only keys
    // of the same bytes and length give 0.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// compare() may return any number of the right sign, while keyOrder() returns -1, 0 or 1; this
// brings the first to the same three values so that they can be tested for equality.
int signOf(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

TEST(TextCollation, SortKeysOrderAsTheComparisonThenByBytes)
{
    // Every pair of these texts: keys in compare()'s order, and texts it
    // finds equal in the order of their UTF-8 bytes (the lists' tie-break).
    const QStringList texts = {
        QString(), QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("!"), QString(QChar(0x200B)),
        QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("á"), QStringLiteral("b"), QStringLiteral("resume"),
        QStringLiteral("Résumé"), QStringLiteral("RESUME"), QStringLiteral("re\u0301sume\u0301"),
        QStringLiteral("co-op"), QStringLiteral("coop"), QStringLiteral("co op"), QStringLiteral("Book 2"),
        QStringLiteral("book 02"), QStringLiteral("Book 10"), QStringLiteral("Book 9a"), QStringLiteral("Book 100000000000000000001"),
        QStringLiteral("Book 99999999999999999999"), QStringLiteral("Straße"), QStringLiteral("Strasse"),
        QStringLiteral("Çiçek"), QStringLiteral("Cicek"), QStringLiteral("Dz"), QStringLiteral("Ira"),
        QStringLiteral("İra"), QStringLiteral("ıra"), QStringLiteral("Österreich"), QStringLiteral("Oesterreich"),
        QStringLiteral("Ober"), QStringLiteral("Zürich"), QStringLiteral("Zebra"), QStringLiteral("日本"),
        QStringLiteral("日本語"), QStringLiteral("本"), QStringLiteral("Москва"), QStringLiteral("москва"),
        QStringLiteral("😀 smile"), QStringLiteral("the Salt"), QStringLiteral("The Salt"),
    };
    // Turkish is among them for the dotted and dotless i: "İra", "ıra" and "Ira" pair up
    // differently there than in English.
    for (const QLocale& language : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale(QLocale::Turkish),
                                    QLocale(QLocale::Swedish), QLocale(QLocale::Japanese)}) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        ASSERT_FALSE(TextCollation::sortKeyRules().isEmpty());
        for (const QString& a : texts) {
            const QByteArray aKey = TextCollation::sortKey(a);
            // Even the null text needs a key with bytes in it, so an empty key never stands for a
            // text here.
            ASSERT_FALSE(aKey.isEmpty()) << a.toStdString();
            for (const QString& b : texts) {
                const int compared = signOf(TextCollation::compare(a, b));
                // The bytes decide only where the rules see no difference. "resume" and "RESUME"
                // compare equal, but 'R' is 0x52 and 'r' 0x72, so "RESUME" comes first. Two keys
                // may be equal only for texts with the same bytes.
                const int expected = compared != 0 ? compared : keyOrder(a.toUtf8(), b.toUtf8());
                EXPECT_EQ(keyOrder(aKey, TextCollation::sortKey(b)), expected)
                    << a.toStdString() << " / " << b.toStdString();
            }
        }
    }
}

TEST(TextCollation, SortKeysFollowTheLanguage)
{
    // In both rows with a dotless ı the text expected first is the longer one. If the two letters
    // counted as the same, "ira 2" would sort after "ıra" for its extra characters, so the row
    // passes only when the letters differ.
    struct Row { const char* why; QLocale language; const char16_t* before; const char16_t* after; };
    const Row rows[] = {
        {"English: ö beside o", QLocale(QLocale::English), u"Österreich", u"Peru"},
        {"Swedish: ö after z", QLocale(QLocale::Swedish), u"Zürich", u"Österreich"},
        {"English: dotless ı after i", QLocale(QLocale::English), u"ira 2", u"ıra"},
        {"Turkish: ı before i", QLocale(QLocale::Turkish), u"ıra 2", u"ira"},
        {"numbers as numbers", QLocale(QLocale::English), u"Book 2", u"Book 10"},
        {"the empty text first", QLocale(QLocale::German), u"", u" "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedCollationLocale rules(r.language);
        // The comparison is checked beside the keys, so a failure tells whether the rule itself or
        // only the key made from it is off.
        EXPECT_LT(TextCollation::compare(r.before, r.after), 0);
        EXPECT_LT(keyOrder(TextCollation::sortKey(r.before), TextCollation::sortKey(r.after)), 0);
        EXPECT_TRUE(TextCollation::sortKeyRules().startsWith(r.language.bcp47Name()))
            << TextCollation::sortKeyRules().toStdString();
    }
    // The rules name the language: keys made under one are not taken for another's.
    QString english;
    // Both strings are declared outside the scopes because they are compared after the rules that
    // produced them are gone.
    QString swedish;
    {
        ScopedCollationLocale rules{QLocale(QLocale::English)};
        english = TextCollation::sortKeyRules();
    }
    {
        ScopedCollationLocale rules{QLocale(QLocale::Swedish)};
        swedish = TextCollation::sortKeyRules();
    }
    EXPECT_NE(english, swedish);
}
