/*
 * Checks JSON values from text to tree and back: what is read, what is refused and with which
 * error, how deep values may nest, who holds what was read, and what is written. A text can be
 * read by a quick scanner, which may leave it unread, by a full parser, whose tree and error are
 * the reference, or by parse(), which must agree with that reference. Helpers run a text through
 * these readings and compare the trees node by node. Random numbers and mangled texts come from
 * generators with fixed seeds.
 */
#include "core/JsonItem.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The parser's error numbers that these tests meet.
constexpr qint64 kDocumentEmpty = 1;
// Also the answer to a NUL after the value: the length of the byte array counts, not a terminator,
// so bytes behind a NUL are not silently ignored.
constexpr qint64 kRootNotSingular = 2;
constexpr qint64 kSurrogateInvalid = 9;
constexpr qint64 kInvalidEncoding = 12;
// Met here when nesting goes past the depth limit, where reading is broken off before the text
// ends.
constexpr qint64 kTerminated = 16;

// For tests that need a good value. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value, so after a failure the caller goes on with an item that is none.
JsonItem parseOk(const QByteArray& text)
{
    JsonItem::ParseError error;
    const JsonItem item = JsonItem::parse(text, &error);
    EXPECT_FALSE(item.isNone()) << error.message.toStdString();
    EXPECT_FALSE(error.isError());
    return item;
}

} // namespace

TEST(JsonItem, ObjectsKeepMemberOrderAndIgnoreLetterCase)
{
    // Six names in all, five of them at the top, make four top members: "ALPHA" finds "Alpha",
    // replaces its value and keeps its place and spelling.
    const JsonItem item = parseOk(R"({"zeta":1,"Alpha":"a","mid":null,"ALPHA":"b","list":[3,{"X":true}]})");
    ASSERT_TRUE(item.isObject());
    const Dictionary members = item.toDictionary();
    ASSERT_EQ(members.count(), 4) << "names that differ only in case are one member";
    EXPECT_EQ(members.at(0).first.toString(), QStringLiteral("zeta"));
    EXPECT_EQ(members.at(1).first.toString(), QStringLiteral("Alpha")) << "the first spelling stays";
    EXPECT_EQ(members.at(2).first.toString(), QStringLiteral("mid"));
    EXPECT_EQ(members.at(3).first.toString(), QStringLiteral("list"));
    EXPECT_EQ(item.value(QStringLiteral("alpha")).toString(), QStringLiteral("b")) << "the latest value wins";
    EXPECT_TRUE(item.hasMember(QStringLiteral("MID")));
    // An absent name gives an invalid value as well, so hasMember() is what tells a null member
    // from a missing one.
    EXPECT_FALSE(item.value(QStringLiteral("mid")).isValid()) << "null is a present key holding none";
    EXPECT_FALSE(item.hasMember(QStringLiteral("absent")));

    const QVariantList list = item.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toLongLong(), 3);
    // Objects inside a list become dictionaries too, with the same look-up that ignores letter
    // case: "x" finds "X".
    EXPECT_TRUE(Dictionary::fromVariant(list.at(1)).value(QStringLiteral("x")).toBool());
}

TEST(JsonItem, ScalarsAndNumbersAtTheEdgesOf64Bits)
{
    // The type is checked apart from the value, so an integer that came back as a double fails
    // even where the two compare as equal numbers.
    struct Row { const char* why; const char* json; QVariant expected; int type; };
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    // Integers take the first kind that holds them: signed up to 9223372036854775807, unsigned
    // from there to 18446744073709551615, then double. Below the signed range there is no unsigned
    // step, so one less than the smallest goes straight to double. A fraction or an exponent makes
    // a double even when the value is whole, as in 1e2.
    const Row rows[] = {
        {"small integer", "42", qint64(42), QMetaType::LongLong},
        {"largest signed", "9223372036854775807", max, QMetaType::LongLong},
        {"smallest signed", "-9223372036854775808", min, QMetaType::LongLong},
        {"one past signed: unsigned, exact", "9223372036854775808", quint64(9223372036854775808ULL), QMetaType::ULongLong},
        {"largest unsigned", "18446744073709551615", std::numeric_limits<quint64>::max(), QMetaType::ULongLong},
        {"past 64 bits: a double", "18446744073709551616", 18446744073709551616.0, QMetaType::Double},
        {"below signed: a double", "-9223372036854775809", -9223372036854775809.0, QMetaType::Double},
        {"a fraction", "0.1", 0.1, QMetaType::Double},
        {"an exponent", "1e2", 100.0, QMetaType::Double},
        {"true", "true", true, QMetaType::Bool},
        {"text with escapes", R"("a\"b\\c\n\u00e9")", QString::fromUtf8("a\"b\\c\n\xC3\xA9"), QMetaType::QString},
        {"a surrogate pair", R"("\ud83d\ude00")", QString::fromUtf8("\xF0\x9F\x98\x80"), QMetaType::QString},
        {"a NUL inside text", R"("a\u0000b")", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QMetaType::QString},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const JsonItem item = parseOk(r.json);
        EXPECT_EQ(item.toVariant().metaType().id(), r.type);
        EXPECT_TRUE(variantEquals(item.toVariant(), r.expected)) << item.toVariant().toString().toStdString();
    }
    // Null is a value that was read, so the item is null but not none; only its variant is
    // invalid. None is what a failed parse returns.
    const JsonItem null = parseOk("null");
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.toVariant().isValid());
}

TEST(JsonItem, RefusesWhatIsNotJsonWithTheParsersNumberAndMessage)
{
    // The text is a byte array and not a C string, because some rows need a NUL inside. Those rows
    // give their length by hand, which must be kept in step with the literal: 7 bytes of object,
    // the NUL and 7 of "garbage" make 15.
    struct Row { const char* why; QByteArray json; qint64 code; };
    const Row rows[] = {
        {"empty", "", kDocumentEmpty},
        {"white space only", "  \n", kDocumentEmpty},
        {"a second value", "{} []", kRootNotSingular},
        {"a NUL and bytes after the value", QByteArray("{\"a\":1}\0garbage", 15), kRootNotSingular},
        {"a NUL alone after the value", QByteArray("[1]\0", 4), kRootNotSingular},
        {"a NUL after the value and its white space", QByteArray("[1] \n\0{}", 8), kRootNotSingular},
        {"a lone high surrogate", R"(["\ud83d"])", kSurrogateInvalid},
        {"a lone low surrogate", R"(["\ude00"])", kSurrogateInvalid},
        {"a lone low surrogate in a name", R"({"\ude00":1})", kSurrogateInvalid},
        {"an invalid byte", "[\"a\xFF\"]", kInvalidEncoding},
        {"an overlong form", "[\"\xC0\xAF\"]", kInvalidEncoding},
        {"a cut-off sequence", "[\"\xE2\x82\"]", kInvalidEncoding},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]", kInvalidEncoding},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        JsonItem::ParseError error;
        const JsonItem item = JsonItem::parse(r.json, &error);
        EXPECT_TRUE(item.isNone());
        EXPECT_EQ(error.code, r.code) << error.message.toStdString();
        EXPECT_FALSE(error.message.isEmpty());
    }

    // Truncation anywhere gives an error at the end of what there was.
    const QByteArray whole = R"({"a":[1,2,{"b":"text"}],"c":-1.5e3})";
    // The whole is an object, so no shorter piece of it can be complete and each cut must fail. A
    // number at the top would not do, as "12" cut from "123" still reads. A cut of 0 is the empty
    // row above.
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        JsonItem::ParseError error;
        EXPECT_TRUE(JsonItem::parse(whole.left(cut), &error).isNone());
        EXPECT_TRUE(error.isError());
        // The error may point just past the last byte, but not further, so a caller can use the
        // offset on the text it passed in.
        EXPECT_LE(error.offset, cut);
    }
}

TEST(JsonItem, NestingIsBoundedAndReadWithoutRecursion)
{
    // Far deeper than any call stack would take, read or refused.
    JsonItem::ParseError error;
    // No bracket is closed here, yet the error is the one for depth and not for a text that ends
    // too soon: the limit is reached long before the end.
    EXPECT_TRUE(JsonItem::parse(QByteArray(100000, '['), &error).isNone());
    EXPECT_EQ(error.code, kTerminated);
    // The limit stands here as digits, since the message names it. Changing the limit means
    // changing this text too.
    EXPECT_TRUE(error.message.contains(QStringLiteral("512"))) << error.message.toStdString();
    EXPECT_TRUE(JsonItem::parse(QByteArray(100000, '[') + QByteArray(100000, ']'), &error).isNone());

    // Checks both sides of the boundary: exactly the limit is read, one level more is refused.
    const int limit = JsonItem::kMaxDepth;
    EXPECT_FALSE(JsonItem::parse(QByteArray(limit, '[') + QByteArray(limit, ']')).isNone());
    EXPECT_TRUE(JsonItem::parse(QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']')).isNone());
    QByteArray objects;
    // The loop includes the limit itself and so opens one object too many. Objects must count
    // towards the depth as arrays do.
    for (int i = 0; i <= limit; ++i)
        objects += "{\"a\":";
    // The innermost value and all the closers are supplied, which leaves the depth as the one
    // reason to refuse the text.
    objects += "1" + QByteArray(limit + 1, '}');
    EXPECT_TRUE(JsonItem::parse(objects).isNone());
}

TEST(JsonItem, EachRecordOfAnAnswerReadsAsItDoesAlone)
{
    // Records that repeat names and short values in the same order, then
    // depart from it: names and values that differ only inside, or only in
    // letter case, values that change kind, names past any length kept.
    const QByteArray longName(70, 'n');
    // The first two records agree in all names and most values. The third keeps the lengths and
    // the first and last eight bytes of its long texts but changes the middle, so a comparison by
    // length and ends alone would return the wrong text. The sixth has names of 70 and 71 letters,
    // the shorter one repeated. The last returns to the first shape after all the departures.
    const QList<QByteArray> records = {
        R"({"kind":"volume","abcdefghMIDDLE1stuvwxyz":1,"code":"ABCDEFGH-first-STUVWXYZ","s":"ab","t":"abc"})",
        R"({"kind":"volume","abcdefghMIDDLE1stuvwxyz":2,"code":"ABCDEFGH-first-STUVWXYZ","s":"ab","t":"abc"})",
        R"({"kind":"volume","abcdefghMIDDLE2stuvwxyz":3,"code":"ABCDEFGH-other-STUVWXYZ","s":"ba","t":"aXc"})",
        R"({"code":7,"kind":null,"s":{"kind":"inner"},"t":["abc","abc"],"Kind":"again"})",
        R"({"Title":"first","TITLE":"latest","a\u0000b":1,"a\u0000c":2,"émile":"é","ÉMILE":"è"})",
        "{\"" + longName + "\":\"x\",\"" + longName + "m\":\"y\",\"" + longName + "\":\"z\"}",
        R"({"kind":"volume","abcdefghMIDDLE1stuvwxyz":1,"code":"ABCDEFGH-first-STUVWXYZ","s":"ab","t":"abc"})",
    };
    // The outer object has a "kind" of its own after the records, so names met inside the records
    // are met once more at another level.
    const QByteArray answer = "{\"items\":[" + records.join(',') + "],\"kind\":\"list\"}";
    // Compares each record, read as part of the answer, with the same bytes parsed on their own,
    // both written out as JSON. It returns a bool instead of using EXPECT because the reader
    // threads call it as well.
    const auto check = [&](const JsonItem& item) {
        const QVariantList items = item.value(QStringLiteral("items")).toList();
        if (items.size() != records.size())
            return false;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (JsonItem::fromVariant(items.at(i)).toJson() != JsonItem::parse(records.at(i)).toJson())
                return false;
        }
        return item.value(QStringLiteral("KIND")).toString() == QStringLiteral("list");
    };
    const JsonItem item = parseOk(answer);
    EXPECT_TRUE(check(item)) << item.toJson().toStdString();
    // Eight names or fewer are not the point here but which ones fold together: Title with TITLE,
    // and émile with ÉMILE, which shows that case is ignored beyond ASCII. The two names with a
    // NUL differ only after it and stay apart, which gives 4.
    const Dictionary cased = Dictionary::fromVariant(item.value(QStringLiteral("items")).toList().at(4));
    EXPECT_EQ(cased.count(), 4);
    EXPECT_EQ(cased.at(0).first.toString(), QStringLiteral("Title"));
    EXPECT_EQ(cased.value(QStringLiteral("title")).toString(), QStringLiteral("latest"));
    EXPECT_EQ(cased.value(QStringLiteral("Émile")).toString(), QStringLiteral("è"));

    // Member names are shared between answers read at the same time.
    std::vector<std::future<bool>> readers;
    for (int t = 0; t < 4; ++t) {
        // The launch policy forces a thread for each reader instead of a deferred call. The lambda
        // refers to locals of the test, which stay alive because every future is waited for below.
        readers.push_back(std::async(std::launch::async, [&] {
            bool same = true;
            for (int i = 0; i < 20; ++i)
                same = same && check(JsonItem::parse(answer));
            return same;
        }));
    }
    for (auto& reader : readers)
        EXPECT_TRUE(reader.get());
}

TEST(JsonItem, TextsReadAreValuesOfTheirOwn)
{
    // Short texts of an answer are read into shared blocks: each must still
    // behave as a text of its own, changed or kept past everything else.
    QByteArray answer = "[";
    // Text i is its number, a dash and i % 40 letters, so lengths vary and no two texts are alike:
    // 41 gives "41-x". Three more follow, a long one, one with escapes beyond ASCII and an empty
    // one, which makes 603.
    for (int i = 0; i < 600; ++i)
        answer += (i ? ",\"" : "\"") + QByteArray::number(i) + "-" + QByteArray(i % 40, 'x') + "\"";
    answer += ",\"" + QByteArray(300, 'L') + "\",\"\\u00e9t\\u00e9\",\"\"]";
    // The return type is spelled out so that the sum becomes a QString before its temporary parts
    // are gone, even where string concatenation is built lazily.
    const auto expected = [](int i) -> QString { return QString::number(i) + QLatin1Char('-') + QString(i % 40, QLatin1Char('x')); };

    QVariantList texts = parseOk(answer).toList();
    ASSERT_EQ(texts.size(), 603);
    EXPECT_EQ(texts.at(600).toString(), QString(300, QLatin1Char('L')));
    EXPECT_EQ(texts.at(601).toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(texts.at(602).toString().isEmpty());

    // Changing a text leaves its neighbours as they were, and the other way round.
    QString changed = texts.at(10).toString();
    // Text 10 has 13 characters and grows well past them. Written in place it would run over the
    // texts that follow, so growing must first move it to memory of its own.
    changed.append(QStringLiteral("-and-more-text-than-the-gap-after-it"));
    changed[0] = QLatin1Char('#');
    QString truncated = texts.at(11).toString();
    // Shortening must not touch the shared characters either, or text 11 in the list would change
    // with it.
    truncated.truncate(1);
    EXPECT_EQ(texts.at(10).toString(), expected(10));
    EXPECT_EQ(texts.at(11).toString(), expected(11));
    EXPECT_EQ(texts.at(12).toString(), expected(12));
    EXPECT_EQ(changed, QLatin1Char('#') + expected(10).mid(1) + QStringLiteral("-and-more-text-than-the-gap-after-it"));

    // Texts kept after the answer and the rest of its texts are gone.
    QStringList kept;
    // Takes the first, the second, a middle and the last of the short texts, so that texts from
    // different places in the shared memory are kept.
    for (int i : {0, 1, 299, 599})
        kept.append(texts.at(i).toString());
    // Drops the list's hold on its texts. The four kept ones must go on holding their characters,
    // and are then changed while nothing else of the answer is left.
    texts.clear();
    for (QString& text : kept)
        text.append(QStringLiteral("+grown"));
    EXPECT_EQ(kept, QStringList({expected(0) + "+grown", expected(1) + "+grown", expected(299) + "+grown", expected(599) + "+grown"}));
    for (const QString& text : kept)
        EXPECT_EQ(text.utf16()[text.size()], 0) << "a text ends with a NUL, as every QString's does";
}

TEST(JsonItem, WritesWhatItReads)
{
    const QByteArray text = R"({"z":[1,2.5,"\u00e9\n\"",null,true],"a":{"b":{}},"big":18446744073709551615})";
    const JsonItem item = parseOk(text);
    // The escaped é comes out as its two UTF-8 bytes, while the newline and the quote stay
    // escaped. The expected text is glued from pieces because a raw string cannot express bytes as
    // \xC3. The unsigned number must keep all its digits.
    EXPECT_EQ(item.toJson(), QByteArray(R"({"z":[1,2.5,")" "\xC3\xA9" R"(\n\"",null,true],"a":{"b":{}},"big":18446744073709551615})"));
    // Indented output differs only in white space, so reading it back and writing it compactly
    // gives the same bytes.
    EXPECT_EQ(parseOk(item.toJson(JsonItem::Format::Indented)).toJson(), item.toJson());

    JsonItem built = JsonItem::object();
    // Needs all 17 digits to read back as the same double; fewer would give 0.3, which is a
    // different number.
    built.setValue(QStringLiteral("third"), 0.1 + 0.2);
    // JSON has no way to write NaN, so it becomes null. An invalid variant does too, and in both
    // cases the member keeps its name and place.
    built.setValue(QStringLiteral("nan"), std::nan(""));
    built.setValue(QStringLiteral("none"), QVariant());
    JsonItem list = JsonItem::array();
    list.append(qint64(-1));
    list.append(QStringLiteral("x"));
    built.setValue(QStringLiteral("list"), list.toVariant());
    EXPECT_EQ(built.toJson(), QByteArray(R"({"third":0.30000000000000004,"nan":null,"none":null,"list":[-1,"x"]})"));
    // An item that is none writes nothing at all, which sets it apart from null.
    EXPECT_EQ(JsonItem().toJson(), QByteArray());
}

TEST(JsonItem, CopiesShareAndClonesDoNot)
{
    JsonItem item = parseOk(R"({"inner":{"v":1}})");
    JsonItem shared = item;
    JsonItem copy = item.clone();
    // The change is made through a temporary dictionary and still reaches the tree, because the
    // dictionary taken out refers to the same data. It is made one level down, so a clone that
    // copied only the outer object would fail here.
    Dictionary::fromVariant(item.value(QStringLiteral("inner"))).setValue(QStringLiteral("v"), 2);
    EXPECT_EQ(Dictionary::fromVariant(shared.value(QStringLiteral("inner"))).value(QStringLiteral("v")).toInt(), 2);
    EXPECT_EQ(Dictionary::fromVariant(copy.value(QStringLiteral("inner"))).value(QStringLiteral("v")).toInt(), 1);
}

TEST(JsonItem, WritingStopsAtTheDepthLimit)
{
    // A value built in code may nest deeper than a parsed one can.
    QVariant value = qint64(7);
    // Wraps the 7 in ten lists more than the limit allows. A loop builds the value, so the test
    // itself does not recurse.
    for (int i = 0; i < JsonItem::kMaxDepth + 10; ++i)
        value = QVariantList{value};
    const QByteArray json = JsonItem::fromVariant(value).toJson();
    // Writing goes on down to the limit, and what lies deeper becomes a single null inside the
    // last list. The 7 is lost, but the brackets balance and the result is exactly as deep as
    // parse() accepts.
    EXPECT_EQ(json.count('['), JsonItem::kMaxDepth);
    EXPECT_TRUE(json.contains("[null]"));
    EXPECT_FALSE(JsonItem::parse(json).isNone());
}

namespace {

// Where two read values first differ (kinds, texts exactly, numbers to the
// bit, members in order with their spelling); empty when they are the same.
std::string treeDifference(const QVariant& a, const QVariant& b, const std::string& at = "$")
{
    // Kinds are compared first, so everything below may convert both values by the kind of the
    // first.
    if (a.metaType() != b.metaType())
        return at + ": " + a.metaType().name() + " against " + b.metaType().name();
    if (a.metaType() == QMetaType::fromType<Dictionary>()) {
        const Dictionary x = Dictionary::fromVariant(a);
        const Dictionary y = Dictionary::fromVariant(b);
        if (x.count() != y.count())
            return at + ": " + std::to_string(x.count()) + " members against " + std::to_string(y.count());
        // Members are paired by position, not by name, so a difference in order or in the spelling
        // of a name counts. The path grows on the way down, to something like "$.Items[0].id", and
        // names the spot in the failure message.
        for (qsizetype i = 0; i < x.count(); ++i) {
            const QString name = x.at(i).first.toString();
            if (name != y.at(i).first.toString())
                return at + ": member " + name.toStdString() + " against " + y.at(i).first.toString().toStdString();
            const std::string inner = treeDifference(x.at(i).second, y.at(i).second, at + "." + name.toStdString());
            if (!inner.empty())
                return inner;
            // Looks the member up by name as well, since the walk by position would not notice a
            // look-up that leads to the wrong member. Lists and dictionaries are left out, as the
            // recursion has already compared their contents.
            if (!variantEquals(x.value(name), y.value(name)) && x.value(name).metaType().id() != qMetaTypeId<Dictionary>()
                && x.value(name).metaType().id() != QMetaType::QVariantList)
                return at + ": look-up of " + name.toStdString();
        }
        return {};
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return at + ": " + std::to_string(x.size()) + " elements against " + std::to_string(y.size());
        for (qsizetype i = 0; i < x.size(); ++i) {
            const std::string inner = treeDifference(x.at(i), y.at(i), at + "[" + std::to_string(i) + "]");
            if (!inner.empty())
                return inner;
        }
        return {};
    }
    switch (a.metaType().id()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // Compares the bits because == takes 0.0 and -0.0 for equal, and a lost sign must show.
        return std::memcmp(&x, &y, sizeof x) == 0 ? std::string() : at + ": " + std::to_string(x) + " against " + std::to_string(y);
    }
    case QMetaType::QString:
        return a.toString() == b.toString() ? std::string()
                                            : at + ": \"" + a.toString().toStdString() + "\" against \"" + b.toString().toStdString() + "\"";
    default:
        // The kinds are known to be equal here, so this does not take a signed integer and an
        // unsigned one of the same value for alike.
        return a == b ? std::string() : at + ": " + a.toString().toStdString() + " against " + b.toString().toStdString();
    }
}

// Reads text each way and checks that they agree: the quick scanner reads
// it or leaves it as told, and whatever it reads is the full parser's tree;
// parse() gives that tree, or the full parser's error.
void expectOneReading(const QByteArray& text, bool quickReads)
{
    // Kept apart from the error that parse() fills in, so that the two can be compared field by
    // field at the end.
    JsonItem::ParseError fullError;
    const JsonItem full = JsonItem::testOnlyParseFully(text, &fullError);
    const JsonItem quick = JsonItem::testOnlyParseQuickly(text);
    // Checks the scanner's choice as well as its result. Without this, a scanner that left every
    // text unread would pass all the comparisons, and the quick path would be lost unnoticed.
    EXPECT_EQ(quick.isNone(), !quickReads) << "the quick scanner " << (quickReads ? "leaves" : "reads") << " it";
    if (!quick.isNone()) {
        // The scanner may be stricter than the full parser but not looser. The ASSERT leaves only
        // this helper, so a loop over rows carries on with the next one.
        ASSERT_FALSE(full.isNone()) << "read quickly, refused in full: " << fullError.message.toStdString();
        EXPECT_EQ(treeDifference(quick.toVariant(), full.toVariant()), "");
        EXPECT_EQ(quick.kind(), full.kind());
    }
    JsonItem::ParseError error;
    const JsonItem item = JsonItem::parse(text, &error);
    // Holds for texts the scanner left as well: parse() must then end with the full parser's tree,
    // or with its code, offset and message, so a caller cannot tell which reader was at work.
    EXPECT_EQ(item.isNone(), full.isNone());
    EXPECT_EQ(treeDifference(item.toVariant(), full.toVariant()), "");
    EXPECT_EQ(error.code, fullError.code);
    EXPECT_EQ(error.offset, fullError.offset);
    EXPECT_EQ(error.message, fullError.message);
}

} // namespace

TEST(JsonItem, TheQuickScannerReadsAsTheFullParserDoes)
{
    // A row marked false is not necessarily bad JSON. "0e400" and an integer of 301 digits follow
    // the grammar, and the scanner just leaves them to the full parser, while "[1,2,]" is refused
    // by both.
    struct Row { const char* why; QByteArray json; bool quick; };
    // Exactly the limit and one level more, as the scanner has to stop at the same depth as the
    // full parser.
    const QByteArray deep = QByteArray(JsonItem::kMaxDepth, '[') + QByteArray(JsonItem::kMaxDepth, ']');
    const QByteArray tooDeep = QByteArray(JsonItem::kMaxDepth + 1, '[') + QByteArray(JsonItem::kMaxDepth + 1, ']');
    const Row rows[] = {
        {"objects and arrays nested", R"({"a":[1,{"b":[[],{}]}],"c":{"d":{"e":"f"}}})", true},
        {"every kind of space between tokens", "\t{ \"a\" :\r\n [ 1 , 2 ]\n,\"b\":{ } } \n", true},
        {"escapes of every kind", R"(["\" \\ \/ \b \f \n \r \t", "\u00e9\u20AC\u0041", "x\u0000y"])", true},
        {"an escaped surrogate pair", R"(["\uD83D\uDE00", "\ud83d\ude00 after"])", true},
        {"UTF-8 of two, three and four bytes", "[\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]", true},
        {"names in UTF-8 and escaped", "{\"\xC3\xA9mile\":1,\"a\\u0000b\":2,\"x\\ny\":3,\"\\u00c9MILE\":4}", true},
        {"names differing only in case", R"({"Kind":1,"kind":2,"KIND":{"x":1},"other":3})", true},
        {"integers at the edges of 64 bits",
         "[0,-0,7,-7,9223372036854775807,-9223372036854775808,9223372036854775808,18446744073709551615,"
         "18446744073709551616,-9223372036854775809,99999999999999999999,100000000000000000000]", true},
        {"reals", "[0.1,-0.0,1e2,1E-2,2.5e+3,-1.5E-3,0e0,1.7976931348623157e308,2.2250738585072014e-308,5e-324,"
                  "0.30000000000000004,9007199254740993.0,123456789012345678901234567890]", true},
        {"literals", "[true,false,null]", true},
        {"a text at the top", "  \"top\"  ", true},
        {"a number at the top", "-12.5e1", true},
        {"null at the top", "null", true},
        {"empty containers", R"({"a":{},"b":[],"c":[{}],"d":[[]]})", true},
        {"an empty object before any member", R"([{},[],{"a":{}}])", true},
        {"a long text, ASCII and not", "[\"" + QByteArray(300, 'x') + "\",\"" + QByteArray(150, 'y') + "\xC3\xA9\"]", true},
        {"nesting at the limit", deep, true},
        {"a number of many digits", "[1.000000000000000000000000000000000000000000001,-0.000000000000000000000000000000000000000000000001e-5]", true},
        {"a number nearer zero than any double", "[1e-400,-1e-400]", true},
        {"an integer part of hundreds of digits", "[" + QByteArray(301, '1') + "]", false},
        {"an exponent past a double", "[1e400]", false},
        {"a number past the largest double", "[9e308]", false},
        {"zero with a large exponent", "[0e400]", false},
        {"an exponent of many digits", "[1e-00001]", false},
        {"nesting past the limit", tooDeep, false},
        {"a trailing comma", "[1,2,]", false},
        {"a missing colon", R"({"a" 1})", false},
        {"a name that is no text", "{1:2}", false},
        {"a leading zero", "[01]", false},
        {"a bare fraction", "[.5]", false},
        {"a fraction without digits", "[1.]", false},
        {"an exponent without digits", "[1e+]", false},
        {"a plus sign", "[+1]", false},
        {"a cut-off literal", "[tru]", false},
        {"a literal run on", "truex", false},
        {"a control character in text", "[\"a\tb\"]", false},
        {"an unknown escape", R"(["\x41"])", false},
        {"a short unicode escape", R"(["\u12"])", false},
        {"a high surrogate before a letter", R"(["\ud83dx"])", false},
        {"a low surrogate escaped alone", R"(["a\uDE00b"])", false},
        {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
        {"a NUL between tokens", QByteArray("[1,\0 2]", 7), false},
        {"an unclosed text", "[\"abc", false},
        {"an unclosed object", R"({"a":1)", false},
        {"mismatched closers", "[1}", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        expectOneReading(r.json, r.quick);
    }
}

TEST(JsonItem, NumbersReadToTheSameBitsEitherWay)
{
    // Doubles from random bits, written in the forms services use, and
    // integers of every length: the quick scanner's conversion and the full
    // parser's must round alike.
    std::mt19937_64 random(20240611);
    QByteArray list = "[";
    for (int i = 0; i < 3000; ++i) {
        double x;
        // Random bits reach every exponent, including numbers so small that they have lost
        // precision. Infinities and NaN have no form in JSON, so they are drawn again. The bytes
        // are copied because reading an integer through a double pointer is undefined.
        do {
            const quint64 bits = random();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        // The four forms take turns: the shortest text that reads back the same, 17 digits, two
        // decimals, and integers. A draw of 1234567 gives 2345.67 in the third. In the fourth a
        // random shift of 0 to 63 bits spreads the lengths from one digit to nineteen.
        const int form = i % 4;
        const QByteArray text = form == 0 ? QByteArray::number(x, 'g', QLocale::FloatingPointShortest)
                              : form == 1 ? QByteArray::number(x, 'g', 17)
                              : form == 2 ? QByteArray::number(double(qint64(random() % 2000000) - 1000000) / 100, 'f', 2)
                                          : QByteArray::number(qint64(random() >> (random() % 64)) * (random() % 2 ? 1 : -1));
        list += (i ? "," : "") + text;
    }
    list += "]";
    // All numbers are in one list, so the scanner must read every one of them: a single number
    // that it left would leave the whole text unread. A difference is reported with its index.
    expectOneReading(list, true);
}

TEST(JsonItem, TheQuickScannerAndTheFullParserAgreeOnMangledTexts)
{
    // Bytes of a text that has every feature changed, put in and taken out
    // at random: each result is read alike, or refused by both with the
    // full parser's error.
    const QByteArray seed = "{\"kind\":\"books#volumes\",\"Items\":[{\"id\":\"a\\\"b\\\\c\\/d\",\"n\":-12.5e-3,\"i\":18446744073709551615,"
                            "\"t\":true,\"f\":false,\"z\":null,\"u\":\"\\u00e9\\uD83D\\uDE00\\n\",\"\xC3\xA9\":\"\xE2\x82\xAC\xF0\x9F\x98\x80\","
                            "\"ITEMS\":[[],{}, 0 ,\t-0.0e+1]}]}";
    // Holds what decides how a text is read: brackets and separators, parts of numbers, letters of
    // escapes and literals, control characters, and bytes that start, continue or break UTF-8.
    // Purely random bytes would mostly be refused at once and test little.
    const char pool[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', '1', '9', '-', '+', '.', 'e', 'E', ' ', '\n', 'u', 'D',
                         'd', 'n', 't', 'f', 'a', '/', '\0', '\x1F', '\x7F', '\x80', '\xBF', '\xC0', '\xC3', '\xE0', '\xED', '\xF0',
                         '\xF4', '\xFF'};
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        QByteArray text = seed;
        // One to three changes keep most of the text intact, so reading gets far into it before it
        // meets the damage.
        const int changes = 1 + int(random() % 3);
        // A truncation at 0 empties the text. The loop must stop then, as the next place is a
        // remainder by the size, which would be a division by zero.
        for (int c = 0; c < changes && !text.isEmpty(); ++c) {
            const qsizetype at = qsizetype(random() % quint32(text.size()));
            const char byte = pool[random() % sizeof pool];
            switch (random() % 4) {
            case 0: text[at] = byte; break;
            case 1: text.insert(at, byte); break;
            case 2: text.remove(at, 1); break;
            default: text.truncate(at); break;
            }
        }
        SCOPED_TRACE(text.toStdString());
        JsonItem::ParseError fullError;
        const JsonItem full = JsonItem::testOnlyParseFully(text, &fullError);
        const JsonItem quick = JsonItem::testOnlyParseQuickly(text);
        // No choice is expected of the scanner here, because a mangled text may or may not still
        // be JSON. Only what it does read has to match the full parser.
        if (!quick.isNone()) {
            // ASSERT ends the test at the first text that is read differently, instead of
            // reporting much the same failure for thousands of rounds. The trace shows that text.
            ASSERT_FALSE(full.isNone()) << fullError.message.toStdString();
            ASSERT_EQ(treeDifference(quick.toVariant(), full.toVariant()), "");
        }
        JsonItem::ParseError error;
        const JsonItem item = JsonItem::parse(text, &error);
        ASSERT_EQ(treeDifference(item.toVariant(), full.toVariant()), "");
        ASSERT_EQ(error.code, fullError.code);
        ASSERT_EQ(error.offset, fullError.offset);
    }
}

TEST(JsonItem, NumbersPastSixtyFourBitsReadToTheNearestDouble)
{
    // Integers too long for 64 bits, and numbers near the largest double,
    // read as their nearest double or are refused as too big: never as
    // some other number.
    struct Row { const char* why; const char* json; double expected; };
    // 184467440737095516159 is ten times the largest unsigned value plus 9, so adding up its
    // digits in 64 bits would wrap round to a small number. The last two rows write the same
    // double with its point in different places, and both must be read without passing the largest
    // double on the way.
    const Row rows[] = {
        {"21 digits", "184467440737095516159", 184467440737095516159.0},
        {"21 digits, negative", "-184467440737095516159", -184467440737095516159.0},
        {"22 digits", "1234567890123456789012", 1234567890123456789012.0},
        {"with a fraction", "12345678901234567890123.5", 12345678901234567890123.5},
        {"the largest double written out", "1.7976931348623157e308", 1.7976931348623157e308},
        {"a tenth of it with one more digit", "17.976931348623157e307", 1.7976931348623157e308},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const JsonItem item = parseOk(r.json);
        EXPECT_EQ(item.toVariant().metaType().id(), QMetaType::Double);
        // Compared without a tolerance: the compiler's reading of the same literal is the
        // reference, and a neighbouring double is a failure.
        EXPECT_EQ(item.toVariant().toDouble(), r.expected);
    }
    // The largest double is about 1.798e308, so 1.8e308 is just past it. 9e308 has a single digit,
    // so it is the exponent and not the length that makes it too big. None of them may turn into
    // infinity.
    for (const char* tooBig : {"10e308", "9e308", "-9e308", "[1,1.8e308]"}) {
        SCOPED_TRACE(tooBig);
        JsonItem::ParseError error;
        EXPECT_TRUE(JsonItem::parse(tooBig, &error).isNone());
        EXPECT_EQ(error.code, 13) << error.message.toStdString(); // too big for a double
        EXPECT_TRUE(error.message.contains(QStringLiteral("too big"))) << error.message.toStdString();
    }
}

TEST(JsonItem, ValuesKeptOutliveTheTreeTheyWereReadInto)
{
    // Freeing a tree lets go of what it alone holds: a list, dictionary or
    // text that is also held elsewhere stays whole.
    QVariantList list;
    Dictionary inner;
    QVariant text;
    {
        // The item lives only in this block. It is freed at the closing brace, before the first
        // check, so the values below are read without their tree.
        const JsonItem item = parseOk(R"({"list":["x",{"k":"v"},[1,"y"]],"inner":{"a":["b"]},"text":"kept"})");
        list = item.value(QStringLiteral("list")).toList();
        inner = Dictionary::fromVariant(item.value(QStringLiteral("inner")));
        text = item.value(QStringLiteral("text"));
    }
    // Stops here if the size is wrong, since at() with an index past the end is not allowed.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).toString(), QStringLiteral("x"));
    EXPECT_EQ(Dictionary::fromVariant(list.at(1)).value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    EXPECT_EQ(list.at(2).toList().at(1).toString(), QStringLiteral("y"));
    // Look-up that ignores letter case must still work after the tree is gone: "A" finds "a".
    // value(0) gives an invalid variant for an empty list, so a loss shows as a failed check
    // instead of a crash.
    EXPECT_EQ(inner.value(QStringLiteral("A")).toList().value(0).toString(), QStringLiteral("b"));
    EXPECT_EQ(text.toString(), QStringLiteral("kept"));
}

TEST(JsonItem, ControlCharactersAreRefusedRawAndWrittenEscaped)
{
    // Every control character, alone and in runs long enough for any
    // scanning of sixteen bytes at a time, at every place in the line.
    constexpr qint64 kEscapeInvalid = 10;
    // The code for a raw NUL inside a text. The other control characters give the code above, so
    // the two cases are told apart below.
    constexpr qint64 kMissingQuote = 11;
    for (int c = 0; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        // Moves the start of the run to before, at and after a step of sixteen bytes. The run of
        // 40 is long enough to fill at least one whole step wherever it starts.
        for (int lead : {0, 1, 7, 15, 16, 31}) {
            const QByteArray raw = "[\"" + QByteArray(lead, 'a') + QByteArray(40, char(c)) + "\"]";
            JsonItem::ParseError error;
            EXPECT_TRUE(JsonItem::parse(raw, &error).isNone()) << "raw, after " << lead;
            EXPECT_EQ(error.code, c == 0 ? kMissingQuote : kEscapeInvalid) << error.message.toStdString();
        }
        // Two runs with ordinary letters between them. The second has 17 characters, one more than
        // sixteen, and ends the text, so what is left over after a full step has to be escaped
        // too.
        const QString text = QStringLiteral("ab") + QString(40, QChar(c)) + QStringLiteral("cd") + QString(17, QChar(c));
        const QByteArray written = JsonItem::fromVariant(text).toJson();
        // Compared as unsigned: where char is signed, a byte above 0x7F would be negative and
        // would be taken for a control character.
        EXPECT_TRUE(std::none_of(written.cbegin(), written.cend(), [](char b) { return uchar(b) < 0x20; }))
            << written.toHex().toStdString();
        // Reading the escapes back gives the first text again, which shows that each was written
        // as the right character and none was dropped.
        EXPECT_EQ(parseOk(written).toVariant().toString(), text);
    }
}
