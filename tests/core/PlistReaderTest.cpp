/*
 * Checks what ZNTXmlPlistParser makes of property list text: the values with their types, the
 * status and reports of a failed reading, and the limits on entities and nesting. Small bodies go
 * through plist(), which adds the declaration and root, and readValue() reads one as the sole
 * element of an array. Many tests walk a table and name the row in a SCOPED_TRACE. Where reports
 * are counted, the ScopedErrorRecorder is made before the parser, so that it is there while the
 * text is read. The later tests compare two readings of the same content, or a reading with what
 * is written back.
 */
#include "core/ZNTXmlPlistParser.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// body goes in as it stands, without escaping, so a caller can pass markup, entities or comments.
QString plist(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") + body
        + QStringLiteral("</plist>");
}

// The value of body, read as the single element of an array (a root of
// none would leave the reader without a root).
QVariant readValue(const QString& body)
{
    ZNTXmlPlistParser reader(plist(QStringLiteral("<array>") + body + QStringLiteral("</array>")));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the code runs on, and value(0) gives an invalid QVariant for an empty list.
    EXPECT_TRUE(reader.isValid()) << qPrintable(body);
    const QVariantList list = reader.data().toList();
    EXPECT_EQ(list.size(), 1);
    return list.value(0);
}

Dictionary readDict(const QString& body)
{
    return Dictionary::fromVariant(readValue(body));
}

} // namespace

// The same content in two layouts: the indented one adds white space between elements, a comment
// and a DOCTYPE, and none of these may change the result.
TEST(PlistReader, ReadsADictionaryIndentedOrCompact)
{
    const QString compact = plist(QStringLiteral("<dict><key>name</key><string>A</string><key>count</key><integer>7</integer></dict>"));
    const QString indented = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- written by hand -->\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n\t<dict>\n\t\t<key>name</key>\n\t\t<string>A</string>\n"
        "\t\t<key>count</key>\n\t\t<integer>7</integer>\n\t</dict>\n</plist>\n");
    for (const QString& text : {compact, indented}) {
        ZNTXmlPlistParser reader(text);
        ASSERT_TRUE(reader.isValid());
        EXPECT_EQ(reader.error(), 0);
        EXPECT_EQ(reader.version(), QStringLiteral("1.0"));
        const Dictionary d = Dictionary::fromVariant(reader.data());
        // Two entries in both layouts show that the line breaks and tabs between elements are not
        // taken for content.
        ASSERT_EQ(d.count(), 2);
        EXPECT_EQ(d.value(QStringLiteral("name")), QVariant(QStringLiteral("A")));
        // The type is checked by itself because toLongLong() would also turn the text "7" into 7.
        EXPECT_EQ(d.value(QStringLiteral("count")).metaType().id(), QMetaType::LongLong);
        EXPECT_EQ(d.value(QStringLiteral("count")).toLongLong(), 7);
    }
}

TEST(PlistReader, SingleValues)
{
    // expected carries the type as well as the value, hence the qint64 casts: a plain 12 would be
    // stored as int and fail the comparison of types. An invalid QVariant stands for an element
    // that yields none.
    struct Row { const char* why; const char* body; QVariant expected; };
    // Integers are read leniently: digits count up to the first character that does not fit, so
    // "12abc" gives 12 and "abc" gives 0. A fraction is cut, so -7.8 gives -7 where rounding down
    // would give -8. Empty elements differ by kind: integer, real and string give 0, 0.0 and an
    // empty text, date and data give none.
    const Row rows[] = {
        {"integer followed by letters", "<integer>12abc</integer>", qint64(12)},
        {"integer of letters only", "<integer>abc</integer>", qint64(0)},
        {"negative fraction truncates toward zero", "<integer>-7.8</integer>", qint64(-7)},
        {"fraction truncates", "<integer>3.9</integer>", qint64(3)},
        {"every digit kept beyond 2^53", "<integer>9007199254740993</integer>", qint64(9007199254740993LL)},
        {"largest 64-bit integer", "<integer>9223372036854775807</integer>", qint64(9223372036854775807LL)},
        {"too large saturates", "<integer>99999999999999999999</integer>", qint64(9223372036854775807LL)},
        {"empty integer", "<integer/>", qint64(0)},
        {"real", "<real>0.1</real>", 0.1},
        {"real with exponent", "<real>-2.5e-3x</real>", -0.0025},
        {"empty real", "<real></real>", 0.0},
        {"empty string", "<string/>", QString()},
        {"white space only string kept", "<string>  \n\t </string>", QStringLiteral("  \n\t ")},
        {"entities resolved", "<string>&lt;a&gt; &amp; &#233;&#x263A;</string>", QStringLiteral("<a> & é☺")},
        {"CDATA", "<string><![CDATA[<b>]]></string>", QStringLiteral("<b>")},
        {"true with content", "<true>no</true>", true},
        {"false", "<false/>", false},
        {"empty date", "<date/>", QVariant()},
        {"empty data", "<data></data>", QVariant()},
        {"unknown element", "<color>red</color>", QVariant()},
        {"element names ignore case", "<STRING>x</STRING>", QStringLiteral("x")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QVariant v = readValue(QString::fromUtf8(r.body));
        EXPECT_EQ(v.metaType(), r.expected.metaType());
        EXPECT_TRUE(variantEquals(v, r.expected)) << qPrintable(v.toString());
        // QString's == compares each character, case and white space included, so the text of
        // blanks, line break and tab must come back whole. A null and an empty QString count as
        // equal here.
        if (r.expected.metaType().id() == QMetaType::QString) {
            EXPECT_EQ(v.toString(), r.expected.toString()) << "exact text";
        }
    }
}

// The Z at the end of a date does not lead to a conversion: 10:20:30Z is read as 10:20:30 in local
// time, whatever the zone of the machine.
TEST(PlistReader, DatesAreWallClockFields)
{
    const QDateTime dt = readValue(QStringLiteral("<date>2016-05-04T10:20:30Z</date>")).toDateTime();
    EXPECT_EQ(dt.date(), QDate(2016, 5, 4));
    EXPECT_EQ(dt.time(), QTime(10, 20, 30));
    EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
    // A date without a time is accepted; only its day is checked.
    const QDateTime day = readValue(QStringLiteral("<date>2016-05-04</date>")).toDateTime();
    EXPECT_EQ(day.date(), QDate(2016, 5, 4));
    // Text that is no date gives a none value while the document stays valid, which readValue()
    // checks on the way.
    EXPECT_FALSE(readValue(QStringLiteral("<date>not a date</date>")).isValid());
}

TEST(PlistReader, DataInLinesReadsLikeDataUnbroken)
{
    QByteArray bytes;
    // 7 and 256 have no common factor, so the first 256 steps go through all byte values, those
    // whose base64 needs + and / included.
    for (int i = 0; i < 300; ++i)
        bytes.append(char(i * 7));
    const QByteArray b64 = bytes.toBase64();
    QByteArray lines;
    // The 300 bytes make 400 base64 characters, so there are five lines of 76 and one of 20, each
    // after a line break and a tab.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        lines += "\n\t" + b64.mid(i, 76);
    EXPECT_EQ(readValue(QStringLiteral("<data>") + QString::fromLatin1(b64) + QStringLiteral("</data>")).toByteArray(), bytes);
    EXPECT_EQ(readValue(QStringLiteral("<data>") + QString::fromLatin1(lines) + QStringLiteral("\n</data>")).toByteArray(), bytes);
}

TEST(PlistReader, DictionaryShapes)
{
    // A value where a key belongs ends the dictionary quietly.
    ZNTXmlPlistParser stopped(plist(QStringLiteral(
        "<dict><key>a</key><string>1</string><string>stray</string><key>b</key><string>2</string></dict>")));
    ASSERT_TRUE(stopped.isValid());
    EXPECT_EQ(stopped.error(), 0);
    // Only "a" is left: the stray string stops the reading of entries, so "b" after it is not
    // stored, and the status stays 0.
    EXPECT_EQ(Dictionary::fromVariant(stopped.data()).count(), 1);

    const Dictionary twice = readDict(QStringLiteral(
        "<dict><key>k</key><string>1</string><key>K</key><string>2</string></dict>"));
    // Keys that differ only in case are one key. "K" finds the entry of "k" and replaces its
    // value, so the count stays 1.
    ASSERT_EQ(twice.count(), 1);
    EXPECT_EQ(twice.value(QStringLiteral("k")).toString(), QStringLiteral("2"));

    const Dictionary colour = readDict(QStringLiteral("<dict><key>c</key><color>red</color></dict>"));
    // An unknown element as a value keeps its key, with an invalid value. hasKey() is therefore
    // needed to tell such an entry from a missing one.
    EXPECT_TRUE(colour.hasKey(QStringLiteral("c")));
    EXPECT_FALSE(colour.value(QStringLiteral("c")).isValid());

    const Dictionary empty = readDict(QStringLiteral("<dict/>"));
    // An empty element still makes a dictionary, one without entries, and not a null one.
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.count(), 0);
}

TEST(PlistReader, ArraysKeepOrderAndNest)
{
    const QVariantList list = readValue(QStringLiteral(
        "<array><string>a</string><!-- note --><string>b</string>"
        "<array><integer>1</integer><dict><key>x</key><true/></dict></array><array/></array>")).toList();
    // The strings a and b, the nested array and the empty one; the comment between the strings
    // does not count. The ASSERT also guards the at() calls below.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(list.at(1).toString(), QStringLiteral("b")) << "a comment in an array is no element";
    const QVariantList nested = list.at(2).toList();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_TRUE(Dictionary::fromVariant(nested.at(1)).value(QStringLiteral("x")).toBool());
    // The type is checked because toList() of an invalid QVariant is an empty list too.
    EXPECT_EQ(list.at(3).metaType().id(), QMetaType::QVariantList);
    EXPECT_TRUE(list.at(3).toList().isEmpty());
}

TEST(PlistReader, Failures)
{
    // status is what error() must give. reported tells whether exactly one report with that same
    // code must arrive, since some failures are silent.
    struct Row { const char* why; const char* text; qint64 status; bool reported; };
    // The last row fails with status 0: a root of none leaves nothing to hold, yet counts as no
    // error. A caller therefore has to ask isValid() and cannot rely on error() alone.
    const Row rows[] = {
        {"root without a value", "<plist version=\"1.0\"></plist>", 1000, false},
        {"two values", "<plist><string>a</string><string>b</string></plist>", 1000, false},
        {"another root element", "<list><string>a</string></list>", 1000, false},
        {"key without a value", "<plist><dict><key>a</key></dict></plist>", -108, true},
        {"empty key", "<plist><dict><key></key><string>a</string></dict></plist>", -108, true},
        {"malformed", "<plist><dict><key>a</key><string>b</dict></plist>", 3, true},
        {"truncated", "<plist><dict><key>a</key>", 4, true},
        {"undeclared entity", "<plist><string>&nbsp;</string></plist>", 3, true},
        {"root value of none", "<plist><color/></plist>", 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A recorder for each row, made before the parser, so that the reports counted belong to
        // this text.
        ScopedErrorRecorder recorder;
        ZNTXmlPlistParser reader(QString::fromUtf8(r.text));
        EXPECT_FALSE(reader.isValid());
        // A failure keeps nothing of what was read before it: for "two values" the first string is
        // not left behind as data.
        EXPECT_FALSE(reader.data().isValid());
        EXPECT_EQ(reader.error(), r.status);
        // ASSERT, because at(0) below needs the report to be there.
        ASSERT_EQ(recorder.reports().size(), r.reported ? 1 : 0);
        if (r.reported) {
            EXPECT_EQ(recorder.reports().at(0).code, r.status);
        }
    }

    // Braces again: with parentheses this would declare a function instead of a parser.
    ZNTXmlPlistParser empty{QString()};
    EXPECT_EQ(empty.error(), -50);
    ZNTXmlPlistParser missing(FolderItem(QStringLiteral("/nonexistent/x.plist")));
    // A file that is not there gives the same status as empty text.
    EXPECT_EQ(missing.error(), -50);
    EXPECT_FALSE(missing.write()) << "no file is remembered";
}

TEST(PlistReader, RefusesExternalEntitiesWithoutReadingThem)
{
    QTemporaryDir dir;
    // The file really exists and can be read, so the refusal cannot come from a missing file, and
    // its words would turn up in the output if the entity were followed.
    const QString secret = writeFile(dir.filePath(QStringLiteral("secret.txt")), "TOP SECRET");
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY leak SYSTEM \"file://%1\">]>\n"
        "<plist version=\"1.0\"><string>&leak;</string></plist>").arg(secret);
    const QString file = writeFile(dir.filePath(QStringLiteral("evil.plist")), text.toUtf8());
    ScopedErrorRecorder recorder;
    ZNTXmlPlistParser reader{FolderItem(file)};
    EXPECT_FALSE(reader.isValid());
    EXPECT_NE(reader.error(), 0);
    ASSERT_EQ(recorder.reports().size(), 1);
    // The report names the entity, which shows that the entity was the cause and not some other
    // mistake in the text.
    EXPECT_TRUE(recorder.reports().at(0).message.contains(QLatin1String("leak")));
    EXPECT_FALSE(reader.toString().contains(QLatin1String("SECRET")));
}

TEST(PlistReader, InternalEntitiesExpandWithinLimits)
{
    // Taken before the first document, so the limit of five seconds below covers both entity
    // documents.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_EQ(ZNTXmlPlistParser(QStringLiteral(
        "<!DOCTYPE plist [<!ENTITY who \"Ada\">]><plist><string>Hi &who;</string></plist>")).data().toString(),
        QStringLiteral("Hi Ada"));

    // A billion laughs must fail fast, not expand.
    QString bomb = QStringLiteral("<!DOCTYPE plist [<!ENTITY l0 \"lol\">");
    // Each level names the one below it ten times: l1 stands for 10 times "lol", l2 for 100, and
    // l9 for 10^9, about 3 GB of text. arg() fills all ten %2 at once.
    for (int i = 1; i <= 9; ++i)
        bomb += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">").arg(i).arg(i - 1);
    bomb += QStringLiteral("]><plist><string>&l9;</string></plist>");
    ScopedErrorRecorder recorder;
    ZNTXmlPlistParser reader(bomb);
    EXPECT_FALSE(reader.isValid());
    // secsTo() counts whole seconds. The bound is wide enough for a slow machine, but far too
    // short for a full expansion.
    EXPECT_LT(before.secsTo(QDateTime::currentDateTime()), 5);

    // Nesting beyond the limit is refused instead of exhausting the stack.
    QString deep;
    for (int i = 0; i < ZNTXmlPlistParser::kMaxDepth + 10; ++i)
        deep += QStringLiteral("<array>");
    // As many closing tags as opening ones, so the document is well formed and its depth is the
    // one reason to refuse it.
    for (int i = 0; i < ZNTXmlPlistParser::kMaxDepth + 10; ++i)
        deep += QStringLiteral("</array>");
    ZNTXmlPlistParser deepReader(plist(deep));
    EXPECT_FALSE(deepReader.isValid());
}

// setData() keeps the very dictionary it is given, not a copy, so a change made through root is
// seen in the parser as well.
TEST(PlistReader, RootIsSharedAndOnlyWritableKindsAreAccepted)
{
    ZNTXmlPlistParser p;
    Dictionary root = Dictionary::create();
    p.setData(root.toVariant());
    EXPECT_TRUE(Dictionary::fromVariant(p.data()).isSameObject(root));
    p.setData(QVariant());
    // A QSize has no form in a property list. Both this call and the one with an invalid QVariant
    // must leave the old root in place, so one check after the two covers them.
    p.setData(QVariant::fromValue(QSize(1, 1)));
    EXPECT_TRUE(Dictionary::fromVariant(p.data()).isSameObject(root)) << "ignored kinds keep the old root";
    p.setData(QVariantList{1, 2});
    EXPECT_EQ(p.data().toList().size(), 2);
    // The root need not be a container: a single text is accepted and replaces the list.
    p.setData(QStringLiteral("text"));
    EXPECT_EQ(p.data().toString(), QStringLiteral("text"));
}

// Other writers (and people editing by hand) leave comments wherever white
// space may stand; a comment never changes what the list holds.
TEST(PlistReader, CommentsAreWhiteSpaceWhereverTheyStand)
{
    // same is body as it would read without its comment or processing instruction. Both go through
    // plist(), so they differ in nothing else.
    struct Row { const char* why; const char* body; const char* same; };
    // The rows with a comment inside a value need the pieces joined before the conversion: 12 and
    // 34 must give 1234. Converting the first piece alone would give 12, and 2 instead of 2.75 for
    // the real.
    const Row rows[] = {
        {"before the root value", "<!-- c --><dict><key>a</key><string>x</string></dict>",
         "<dict><key>a</key><string>x</string></dict>"},
        {"after the root value", "<dict><key>a</key><string>x</string></dict><!-- c -->",
         "<dict><key>a</key><string>x</string></dict>"},
        {"between dictionary entries", "<dict><key>a</key><string>x</string><!-- c --><key>b</key><true/></dict>",
         "<dict><key>a</key><string>x</string><key>b</key><true/></dict>"},
        {"between a key and its value", "<dict><key>a</key><!-- c --><string>x</string></dict>",
         "<dict><key>a</key><string>x</string></dict>"},
        {"first in a dictionary", "<dict><!-- c --><key>a</key><string>x</string></dict>",
         "<dict><key>a</key><string>x</string></dict>"},
        {"in an array", "<array><!-- c --><integer>1</integer><!-- c --></array>", "<array><integer>1</integer></array>"},
        {"processing instruction in an array", "<array><?pi x?><integer>1</integer></array>",
         "<array><integer>1</integer></array>"},
        {"inside a text", "<string>ab<!-- c -->cd</string>", "<string>abcd</string>"},
        {"inside a key", "<dict><key>k<!-- c -->ey</key><string>x</string></dict>",
         "<dict><key>key</key><string>x</string></dict>"},
        {"inside an integer", "<integer>12<!-- c -->34</integer>", "<integer>1234</integer>"},
        {"inside a real", "<real>2.<!-- c -->75</real>", "<real>2.75</real>"},
        {"inside a date", "<date>2016-05-04<!-- c -->T10:20:30Z</date>", "<date>2016-05-04T10:20:30Z</date>"},
        {"inside data", "<data>AAEC<!-- c -->/w==</data>", "<data>AAEC/w==</data>"},
        {"a string of a comment only", "<string><!-- c --></string>", "<string></string>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        ZNTXmlPlistParser commented(plist(QString::fromUtf8(r.body)));
        ZNTXmlPlistParser plain(plist(QString::fromUtf8(r.same)));
        ASSERT_TRUE(commented.isValid()) << commented.error();
        ASSERT_TRUE(plain.isValid());
        // The written text names the element of each value, so this compares types, keys and order
        // as well as the values. It also shows that the comment is not written back.
        EXPECT_EQ(commented.toString(), plain.toString());
        // A comment is no error, so neither reading may report anything.
        EXPECT_TRUE(recorder.reports().isEmpty());
    }
}

// Only the wall-clock fields are stored: a time that the local clock skips
// (the spring daylight-saving gap) is still a date with those fields.
TEST(PlistReader, DatesInADaylightSavingGapKeepTheirFields)
{
    // date and time are the fields spelled in text. text is also searched for in the written
    // output, so it has to be in the form the writer uses, seconds and Z included.
    struct Row { const char* zone; const char* text; QDate date; QTime time; };
    // On these spring days the clocks go from 02:00 straight to 03:00, so 02:00:00, 02:30:00 and
    // 02:59:59 do not exist locally; the rows take the first and last second of the gap and its
    // middle. In the October row the hour from 02:00 comes twice, and the fields alone do not tell
    // which one is meant.
    const Row rows[] = {
        {"Europe/Berlin", "2021-03-28T02:30:00Z", QDate(2021, 3, 28), QTime(2, 30)},
        {"Europe/Berlin", "2021-03-28T02:00:00Z", QDate(2021, 3, 28), QTime(2, 0)},
        {"Pacific/Auckland", "2021-09-26T02:30:00Z", QDate(2021, 9, 26), QTime(2, 30)},
        {"Pacific/Auckland", "2021-09-26T02:59:59Z", QDate(2021, 9, 26), QTime(2, 59, 59)},
        {"Europe/Berlin", "2021-10-31T02:30:00Z", QDate(2021, 10, 31), QTime(2, 30)}, // the repeated hour
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.zone) + " " + r.text);
        // Must come before the parser and before the QDateTime made further down, since both work
        // in the local zone.
        ScopedTimeZone tz(r.zone);
        const QString text = plist(QStringLiteral("<dict><key>when</key><date>%1</date></dict>").arg(QLatin1String(r.text)));
        ZNTXmlPlistParser reader(text);
        ASSERT_TRUE(reader.isValid());
        const QVariant value = Dictionary::fromVariant(reader.data()).value(QStringLiteral("when"));
        // Checks that the entry holds a date at all before toDateTime() is used; a dropped key or
        // a none value stops the test here.
        ASSERT_EQ(value.metaType().id(), QMetaType::QDateTime);
        const QDateTime when = value.toDateTime();
        // Qt may treat a local time inside a gap as invalid or move it out by the length of the
        // gap, so validity and both fields are checked.
        EXPECT_TRUE(when.isValid());
        EXPECT_EQ(when.date(), r.date);
        EXPECT_EQ(when.time(), r.time);
        // Written back, the key and the same text are there.
        EXPECT_TRUE(reader.toString().contains(QStringLiteral("<key>when</key>\n\t<date>%1</date>").arg(QLatin1String(r.text))))
            << qPrintable(reader.toString());
        // A local date that a caller made in the gap is written with its fields too.
        ZNTXmlPlistParser writer;
        // This date has not passed through the reader: Qt builds it from the fields in the zone
        // set above. The writer must still put out 02:30:00 for the first row, not 03:30:00 from
        // beyond the gap.
        writer.setData(QVariantList{QDateTime(r.date, r.time)});
        EXPECT_TRUE(writer.toString().contains(QStringLiteral("<date>%1</date>").arg(QLatin1String(r.text))));
    }
}

// The plain shape of document is read straight from its bytes, everything
// else through QXmlStreamReader: both readings give the same value, the same
// version and the same status, whichever reader takes the document.
TEST(PlistReader, PlainDocumentsReadAsTheStreamReadsThem)
{
    // The declaration, DOCTYPE and root that most of the documents share; those that need another
    // opening are given whole in the list.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    // The return type is spelled out because, with Qt's string builder switched on, the + gives an
    // expression that refers to its operands instead of a QByteArray.
    const auto doc = [&](const QByteArray& body) -> QByteArray { return head + body + "\n</plist>\n"; };
    // No row states a result: the stream reading is the measure, and a document that fails must
    // fail alike in both. A new row therefore needs only its bytes. Where a letter from a to f or
    // a digit follows a \x escape, the literal has to be split, as in "\xBF" "b", or the compiler
    // would take that letter into the escape.
    const QList<QByteArray> documents = {
        // What the writer makes, and the spellings a reader meets beside it.
        doc("<dict>\n\t<key>books</key>\n\t<array>\n\t\t<dict>\n\t\t\t<key>title</key>\n\t\t\t<string>A &amp; B &lt;c&gt; &quot;d&quot; &apos;e&apos;</string>\n"
            "\t\t\t<key>n</key><integer>-42</integer><key>r</key><real>2.5e3</real><key>t</key><true/><key>f</key><false/>\n"
            "\t\t\t<key>d</key><date>2016-05-04T10:20:30Z</date><key>b</key><data>aGVs\nbG8=</data>\n"
            "\t\t\t<key>cr</key><string>a&#13;b&#x9;c&#65;</string><key>empty</key><string/><key>e2</key><string></string>\n"
            "\t\t</dict>\n\t\t<array/>\n\t\t<dict/>\n\t</array>\n</dict>"),
        doc("<array><string>\u00DCber \u2014 \xF0\x9F\x93\x9A</string><string>  </string><integer></integer><real/><date/><data/></array>"),
        doc("<array><string>1<!-- c -->2</string><!-- between --><other>x</other><Integer>7</Integer><STRING>up</STRING></array>"),
        doc("<dict><key>k</key><string>1</string><key>k</key><string>2</string><key> </key><string>blank key</string></dict>"),
        doc("<dict><key>a</key><!-- c --><string>b</string></dict >"),
        // A U+FEFF is a character like any other, at the start of a text too.
        doc("<dict><key>list</key><string>a</string><key>\xEF\xBB\xBFlist</key><string>\xEF\xBB\xBF" "b</string>"
            "<key>&#xFEFF;x</key><string>&#65279;</string></dict>"),
        doc("<dict><key>\xEF\xBB\xBF</key><string>\xEF\xBB\xBF\xEF\xBB\xBF</string></dict>"),
        doc("<dict><key>cut \xE5</key><string>a character cut short</string></dict>"),
        QByteArray("<plist><string>no declaration, no version</string></plist>"),
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><integer>12abc</integer></plist>"),
        // What the plain reading leaves to the stream, and what fails there.
        doc("<array><string><![CDATA[<raw>]]></string><?pi x?></array>"),
        doc("<array><string>a\r\nb</string></array>"),
        doc("<array>loose text<string>x</string></array>"),
        doc("<dict><string>no key</string><key>k</key><string>v</string></dict>"),
        doc("<dict><key>k</key></dict>"),
        doc("<dict><key></key><string>v</string></dict>"),
        doc("<array><string a=\"1\">x</string></array>"),
        doc("<array><string>x</String></array>"),
        doc("<array><string>&bogus;</string></array>"),
        doc("<array><string>&#0;</string></array>"),
        doc("<array><string>\xC3\x28 not UTF-8</string></array>"),
        doc("<array><string>a]]>b</string></array>"),
        doc("<array><string>x</string></array><string>second</string>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xFC</string></plist>"),
        QByteArray("<!DOCTYPE plist [<!ENTITY e \"ent\">]><plist><string>&e;</string></plist>"),
        QByteArray("<plist version=\"1.0\"/>"),
        QByteArray("<other><string>x</string></other>"),
        QByteArray("<plist><string>unclosed</string>"),
    };
    for (const QByteArray& bytes : documents) {
        SCOPED_TRACE(bytes.toStdString());
        const ZNTXmlPlistParser read = ZNTXmlPlistParser::fromBytes(bytes);
        const ZNTXmlPlistParser streamed = ZNTXmlPlistParser::testOnlyStreamRead(bytes);
        EXPECT_EQ(read.isValid(), streamed.isValid());
        // Checked for valid documents too, so a reading that gives data but another status does
        // not pass.
        EXPECT_EQ(read.error(), streamed.error());
        EXPECT_EQ(read.version().toStdString(), streamed.version().toStdString());
        // Compared only when both have data. If just one is valid, the first check has failed
        // already.
        if (read.isValid() && streamed.isValid())
            EXPECT_EQ(read.toString().toStdString(), streamed.toString().toStdString());
    }
}

TEST(PlistReader, AByteOrderMarkInsideTheDocumentIsAKeptCharacter)
{
    // Only the mark before the document is no character of it: one at the
    // start of a key or a text stays, so keys that differ by it stay two.
    const QByteArray bom = "\xEF\xBB\xBF";
    // One mark before the declaration, one at the start of the second key and one at the start of
    // its text: the first must go, the other two must stay.
    const QByteArray bytes = bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>list</key><string>plain</string><key>" + bom + "list</key><string>" + bom + "marked</string>"
                             "</dict></plist>";
    const ZNTXmlPlistParser read = ZNTXmlPlistParser::fromBytes(bytes);
    const ZNTXmlPlistParser streamed = ZNTXmlPlistParser::testOnlyStreamRead(bytes);
    // mid(3) takes off the three bytes of the leading mark, so the text begins at the declaration;
    // the marks further in are left as they are.
    const ZNTXmlPlistParser fromText{QString::fromUtf8(bytes.mid(3))};
    for (const ZNTXmlPlistParser* reading : {&read, &streamed, &fromText}) {
        ASSERT_TRUE(reading->isValid());
        const Dictionary dict = Dictionary::fromVariant(reading->data());
        // If the mark in the key were dropped, both keys would read "list", the second value would
        // replace the first and the count would be 1.
        ASSERT_EQ(dict.count(), 2);
        EXPECT_EQ(dict.value(QStringLiteral("list")).toString(), QStringLiteral("plain"));
        EXPECT_EQ(dict.value(QStringLiteral("\uFEFFlist")).toString(), QStringLiteral("\uFEFFmarked"));
        // Written and read again, both stay.
        const ZNTXmlPlistParser again = ZNTXmlPlistParser::fromBytes(reading->toBytes());
        // Writing is stable: what was written and read again gives the same bytes. The count below
        // is still needed, because a mark lost in the first writing would leave two equal outputs.
        EXPECT_EQ(again.toBytes(), reading->toBytes());
        EXPECT_EQ(Dictionary::fromVariant(again.data()).count(), 2);
    }
}
