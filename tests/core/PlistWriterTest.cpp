/*
 * Tests what ZNTXmlPlistParser writes, by comparing its text with literal XML, by reading it back,
 * or both. written() puts a value into a fresh parser and takes its text; roundTrip() parses that
 * text again, so a loss or change shows in what comes back. One rule runs through the tests: a
 * value with no written form drops out together with its key, while the container that held it
 * stays, empty if need be. Later tests turn to long documents, a list streamed item by item, and
 * the choice of file on disk.
 */
#include "core/ZNTObjectWithProperties.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace ZNTCoreLib;

namespace {

class Thing : public ZNTObjectWithProperties {
};

// The root goes into a parser built without arguments, which supplies the header with version 1.0;
// one built from a missing file would write an empty version instead.
QString written(const QVariant& root)
{
    ZNTXmlPlistParser writer;
    writer.setData(root);
    return writer.toString();
}

QVariant roundTrip(const QVariant& root)
{
    return ZNTXmlPlistParser(written(root)).data();
}

} // namespace

TEST(PlistWriter, WritesTheDocumentInDictionaryOrder)
{
    ZNTXmlPlistParser writer;
    // root shares its entries with the writer: no setData() follows, and yet the two values set
    // below appear in the text. With a detached copy the document would stay empty.
    Dictionary root = Dictionary::fromVariant(writer.data());
    root.setValue(QStringLiteral("name"), QStringLiteral("A"));
    root.setValue(QStringLiteral("count"), 7);
    EXPECT_EQ(writer.toString(), QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>name</key>\n"
        "\t<string>A</string>\n"
        "\t<key>count</key>\n"
        "\t<integer>7</integer>\n"
        "</dict>\n"
        "</plist>\n"));
}

TEST(PlistWriter, SingleValueForms)
{
    // 100 bytes are 33 full Base64 groups of three and one padded group, so 34 * 4 = 136
    // characters: one full line of 76 and one of 60.
    QByteArray hundred(100, 'x');
    struct Row { const char* why; QVariant value; const char* xml; };
    // Some values sit on an edge. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
    // detour through double would end in 992. The date drops its 999 milliseconds instead of
    // rounding up to 31 seconds, and takes the Z without any shift from local time. The carriage
    // return is written as a character reference because XML parsers turn a bare CR LF into one
    // line feed.
    const Row rows[] = {
        {"false", false, "<false/>"},
        {"true", true, "<true/>"},
        {"date: its own wall-clock fields", QDateTime(QDate(2016, 5, 4), QTime(10, 20, 30, 999)), "<date>2016-05-04T10:20:30Z</date>"},
        {"negative integer", qint64(-42), "<integer>-42</integer>"},
        {"large integer", qint64(9007199254740993LL), "<integer>9007199254740993</integer>"},
        {"real, shortest form", 0.1, "<real>0.1</real>"},
        {"real, integral", 3.0, "<real>3</real>"},
        {"real, tiny", 1e-300, "<real>1e-300</real>"},
        {"infinity", std::numeric_limits<double>::infinity(), "<real>inf</real>"},
        {"negative zero keeps its sign", -0.0, "<real>-0.0</real>"},
        {"positive zero", 0.0, "<real>0</real>"},
        {"text escaped", QStringLiteral("a<b>&c"), "<string>a&lt;b&gt;&amp;c</string>"},
        {"carriage return survives", QStringLiteral("a\r\nb"), "<string>a&#13;\nb</string>"},
        {"control characters are dropped", QStringLiteral("a\x01" "b"), "<string>ab</string>"},
        {"100 bytes: lines of 76 and 60", hundred, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString text = written(QVariantList{r.value});
        if (r.xml) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(r.xml))) << qPrintable(text);
        }
    }
    const QString data = written(hundred);
    const qsizetype open = data.indexOf(QLatin1String("<data>")) + 6;
    // Two parts mean that no line break follows the opening tag or precedes the closing one, and
    // lengths of exactly 76 and 60 leave no room for indentation at the root.
    const QStringList lines = data.mid(open, data.indexOf(QLatin1String("</data>")) - open).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).size(), 76);
    EXPECT_EQ(lines.at(1).size(), 60);
}

TEST(PlistWriter, UnwritableValuesLeaveNoTrace)
{
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("none"), QVariant());
    root.setValue(QStringLiteral("point"), QPointF(1, 2));
    root.setValue(QStringLiteral("object"), objectVariant(std::make_shared<Thing>()));
    root.setValue(QStringLiteral("kept"), 1);
    const QString text = written(root.toVariant());
    // These words are the keys, so their absence shows that no key was left without its value,
    // which would upset the pairing of keys and values in a dict.
    EXPECT_FALSE(text.contains(QLatin1String("none")));
    EXPECT_FALSE(text.contains(QLatin1String("point")));
    EXPECT_FALSE(text.contains(QLatin1String("object")));
    EXPECT_TRUE(text.contains(QLatin1String("<key>kept</key>")));

    // A picture without the GUI encoder installed is not writable either.
    EXPECT_EQ(Dictionary::fromVariant(roundTrip(root.toVariant())).count(), 1);
}

TEST(PlistWriter, ArraysOfEveryElementKind)
{
    Dictionary inner = Dictionary::create();
    inner.setValue(QStringLiteral("x"), 1);
    // The none at index 1 is left out in writing, so what follows moves up: the dictionary from
    // index 2 to 1, the inner list from 3 to 2.
    const QVariantList mixed{QStringLiteral("a"), QVariant(), inner.toVariant(), QVariantList{1, 2}};
    const QVariantList back = roundTrip(mixed).toList();
    ASSERT_EQ(back.size(), 3) << "the none element leaves no trace";
    EXPECT_EQ(back.at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(Dictionary::fromVariant(back.at(1)).value(QStringLiteral("x")).toInt(), 1);
    EXPECT_EQ(back.at(2).toList().size(), 2);

    EXPECT_EQ(roundTrip(QStringList{"a", "b"}).toList(), QVariantList({QStringLiteral("a"), QStringLiteral("b")}));
    const QVariantList ints = roundTrip(QVariant::fromValue(QList<qint64>{1, -2})).toList();
    EXPECT_EQ(ints, QVariantList({qint64(1), qint64(-2)}));
    EXPECT_TRUE(written(QVariant::fromValue(QList<QPointF>{QPointF()})).contains(QLatin1String("<array/>")))
        << "an array of unwritable kinds stays, empty";
}

TEST(PlistWriter, ADictionaryOfUnwritableValuesWritesAsTheEmptyDictionaryItReadsBackAs)
{
    // Each dictionary holds one entry that has no written form, and must
    // write as what it reads back as: an unreadable date reads as none, and
    // data of no bytes, written, reads back as none.
    for (const char* value : {"<date>20212:70:00Z</date>", "<data>=</data>"}) {
        SCOPED_TRACE(value);
        const QByteArray stored = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                             "<dict>\n\t<key>gap</key>\n\t")
            + value + "\n</dict>\n</plist>\n";
        const QByteArray once = ZNTXmlPlistParser::fromBytes(stored).toBytes();
        EXPECT_EQ(once, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n");
        // The first pass may change the document, the second must not: what was written reads back
        // to the same bytes.
        EXPECT_EQ(ZNTXmlPlistParser::fromBytes(once).toBytes(), once);
    }

    Dictionary inner = Dictionary::create();
    inner.setValue(QStringLiteral("point"), QPointF(1, 2));
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("inner"), inner.toVariant());
    // The key inner stays because its value is a dictionary, even though nothing in it can be
    // written; the point and its own key are what goes.
    EXPECT_TRUE(written(root.toVariant()).contains(QLatin1String("\t<key>inner</key>\n\t<dict/>\n")));
}

// A long document's bytes are written a piece at a time: they are the text's
// UTF-8 whole, wherever the pieces end (beside characters outside the BMP,
// empty dictionaries and arrays, and containers whose values write nothing).
TEST(PlistWriter, ALongDocumentsBytesAreItsTextInUtf8)
{
    QVariantList entries;
    // The divisors 7, 11 and 13 are coprime, so their cases also occur together: entry 1001 has
    // nothing, empty and hollow at once, and is kept because 1001 is no multiple of 17.
    for (int i = 0; i < 20000; ++i) {
        Dictionary entry = Dictionary::create();
        entry.setValue(QStringLiteral("id"), i);
        // The title mixes characters of one, two and four UTF-8 bytes. U+1F600 is two QChars, so a
        // piece that ended between them and was encoded alone would lose it.
        entry.setValue(QStringLiteral("title"), QStringLiteral("Über %1 \U0001F600 <&>").arg(i));
        if (i % 7 == 0)
            entry.setValue(QStringLiteral("nothing"), QPointF(1, 2));        // no written form
        if (i % 11 == 0)
            entry.setValue(QStringLiteral("empty"), QVariantList());
        if (i % 13 == 0) {
            Dictionary unwritable = Dictionary::create();
            unwritable.setValue(QStringLiteral("point"), QPointF(3, 4));
            entry.setValue(QStringLiteral("hollow"), unwritable.toVariant());
        }
        entries.append(i % 17 == 0 ? QVariant(QVariantList{QPointF(5, 6)}) : entry.toVariant());
    }
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("entries"), entries);
    // Hollow dictionaries under long keys: a piece fills up with a key and
    // an opening tag whose dictionary turns out empty.
    for (int i = 0; i < 200; ++i) {
        Dictionary unwritable = Dictionary::create();
        unwritable.setValue(QStringLiteral("point"), QPointF(7, 8));
        root.setValue(QString(QString(3000, QLatin1Char('k')) + QString::number(i)), unwritable.toVariant());
    }
    ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    const QString text = writer.toString();
    ASSERT_GT(text.size(), 1024 * 1024);
    EXPECT_TRUE(writer.toBytes() == text.toUtf8());
    EXPECT_EQ(ZNTXmlPlistParser::fromBytes(writer.toBytes()).toBytes(), writer.toBytes());
}

// A dictionary with a list given an item at a time reads back as the same
// dictionary written whole, whatever the list's length (none, one, many
// pieces' worth, items of no written form among them); a sink that refuses
// a piece stops the writing there.
TEST(PlistWriter, AListGivenAnItemAtATimeReadsBackAsTheWholeDocument)
{
    // Makes item i afresh on demand, so the streamed and the whole document get equal items. The
    // point is wrapped in QVariant because both returns of a lambda without a declared type must
    // agree.
    const auto itemAt = [](qsizetype i) {
        if (i % 9 == 4)
            return QVariant(QPointF(1, 2));                               // no written form
        Dictionary entry = Dictionary::create();
        entry.setValue(QStringLiteral("id"), i);
        entry.setValue(QStringLiteral("uid"), QStringLiteral("Ü-%1 <&>").arg(i));
        entry.setValue(QStringLiteral("cover"), i % 2 == 0);
        return entry.toVariant();
    };
    // Items 4, 13, 22 and so on have no written form. A count of 4 therefore has none of them, 5
    // ends in one, and 0 leaves the list empty.
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(4), qsizetype(5), qsizetype(30000)}) {
        SCOPED_TRACE(count);
        Dictionary rest = Dictionary::create();
        rest.setValue(QStringLiteral("kind"), QStringLiteral("rewrites"));
        QByteArray streamed;
        qsizetype pieces = 0;
        // rest supplies the other entries; then come the list's key, its length, the maker of
        // items and the sink. The sink answers true to go on, and the call returns true when no
        // piece was refused.
        ASSERT_TRUE(ZNTXmlPlistParser::streamDictionaryWithList(rest, QStringLiteral("entries"), count, itemAt,
                                                                [&](const QByteArray& bytes) {
                                                                    streamed += bytes;
                                                                    ++pieces;
                                                                    return true;
                                                                }));
        QVariantList items;
        for (qsizetype i = 0; i < count; ++i)
            items.append(itemAt(i));
        Dictionary whole = Dictionary::create();
        whole.setValue(QStringLiteral("kind"), QStringLiteral("rewrites"));
        // entries is set last: the order of keys survives reading and writing, so the streamed
        // list has to follow the entries of rest for the bytes to match.
        whole.setValue(QStringLiteral("entries"), items);
        const ZNTXmlPlistParser read = ZNTXmlPlistParser::fromBytes(streamed);
        ASSERT_TRUE(read.isValid()) << streamed.left(400).toStdString();
        // Both sides are read and written once more before they are compared. That makes content
        // and key order count, not the layout the stream happened to use.
        EXPECT_EQ(read.toBytes(), ZNTXmlPlistParser::fromBytes(written(whole.toVariant()).toUtf8()).toBytes());
        if (count == 30000)
            EXPECT_GT(pieces, 2) << "handed on a piece at a time";
    }

    // Counts the calls for items, which tells whether they are made as writing goes on or all
    // beforehand.
    qsizetype made = 0;
    const bool finished = ZNTXmlPlistParser::streamDictionaryWithList(
        Dictionary::create(), QStringLiteral("entries"), 30000,
        [&](qsizetype i) {
            ++made;
            return itemAt(i);
        },
        [](const QByteArray&) { return false; });
    EXPECT_FALSE(finished);
    EXPECT_LT(made, 30000) << "nothing more is made once a piece is refused";
}

TEST(PlistWriter, EveryKindRoundTripsThroughAFileAndText)
{
    QTemporaryDir dir;
    Dictionary nested = Dictionary::create();
    nested.setValue(QStringLiteral("deep"), QVariantList{QVariantList{true, false}, Dictionary::create().toVariant()});
    QByteArray blob;
    // 31 is odd, so the bytes step through all 256 values before they repeat: 7, 38, 69 and on,
    // zero included.
    for (int i = 0; i < 1000; ++i)
        blob.append(char(i * 31 + 7));

    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("text"), QStringLiteral("Ünïcødé ☺ <&>"));
    root.setValue(QStringLiteral("spaces"), QStringLiteral("   "));
    root.setValue(QStringLiteral("empty"), QString());
    // The smallest qint64. It is spelled as a subtraction because 9223372036854775808 does not fit
    // a signed 64-bit literal, even with a minus before it.
    root.setValue(QStringLiteral("big"), qint64(-9223372036854775807LL - 1));
    root.setValue(QStringLiteral("third"), 1.0 / 3.0);
    root.setValue(QStringLiteral("huge"), 1.7976931348623157e308);
    root.setValue(QStringLiteral("when"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    root.setValue(QStringLiteral("blob"), blob);
    root.setValue(QStringLiteral("nested"), nested.toVariant());
    root.setValue(QStringLiteral("yes"), true);

    ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    // The given name has no ending and the writer adds .plist, which is why the reader opens
    // all.plist next.
    ASSERT_TRUE(writer.write(FolderItem(dir.filePath(QStringLiteral("all")))));
    const ZNTXmlPlistParser fromFile{FolderItem(dir.filePath(QStringLiteral("all.plist")))};
    const ZNTXmlPlistParser fromText(writer.toString());

    for (const ZNTXmlPlistParser* reader : {&fromFile, &fromText}) {
        ASSERT_TRUE(reader->isValid());
        const Dictionary back = Dictionary::fromVariant(reader->data());
        ASSERT_EQ(back.count(), root.count());
        for (const auto& [key, value] : root) {
            SCOPED_TRACE(qPrintable(key.toString()));
            const QVariant got = back.value(key);
            if (key.toString() == QLatin1String("nested")) {
                const QVariantList deep = Dictionary::fromVariant(got).value(QStringLiteral("deep")).toList();
                ASSERT_EQ(deep.size(), 2);
                EXPECT_EQ(deep.at(0).toList(), QVariantList({true, false}));
                EXPECT_EQ(Dictionary::fromVariant(deep.at(1)).count(), 0);
            } else {
                EXPECT_TRUE(variantEquals(got, value)) << qPrintable(got.toString());
            }
        }
        EXPECT_EQ(back.value(QStringLiteral("text")).toString(), QStringLiteral("Ünïcødé ☺ <&>"));
        EXPECT_EQ(back.value(QStringLiteral("third")).toDouble(), 1.0 / 3.0) << "reals read back exactly";
    }
    EXPECT_TRUE(fromFile.write()) << "a file that was read is written back in place";
}

TEST(PlistWriter, FileNameRule)
{
    QTemporaryDir dir;
    // settings gets the ending added. The other names already contain .plist, be it in another
    // letter case or before a further ending, and are used as given.
    const struct { const char* given; const char* written; } rows[] = {
        {"settings", "settings.plist"},
        {"info.plist", "info.plist"},
        {"Notes.PLIST", "Notes.PLIST"},
        {"backup.plist.old", "backup.plist.old"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.given);
        const QString given = dir.filePath(QString::fromLatin1(r.given));
        if (QString::fromLatin1(r.given) == QLatin1String("info.plist"))
            writeFile(given, "old contents");
        ZNTXmlPlistParser writer;
        ASSERT_TRUE(writer.write(FolderItem(given)));
        EXPECT_TRUE(readFile(dir.filePath(QString::fromLatin1(r.written))).startsWith("<?xml"));
        if (QString::fromLatin1(r.given) != QString::fromLatin1(r.written)) {
            EXPECT_FALSE(QFileInfo::exists(given)) << "the given file itself is not created";
        }
    }
}

TEST(PlistWriter, InstanceReadFromAMissingFile)
{
    QTemporaryDir dir;
    // The parser keeps neither a file nor a version: its text has an empty version and no root
    // element, and setData() later supplies a root but not the version.
    ZNTXmlPlistParser p{FolderItem(dir.filePath(QStringLiteral("missing.plist")))};
    EXPECT_EQ(p.toString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"\">\n</plist>\n"));
    p.setData(Dictionary::create().toVariant());
    EXPECT_FALSE(p.write()) << "nothing is remembered";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.plist"))));
    ASSERT_TRUE(p.write(FolderItem(dir.filePath(QStringLiteral("other.plist")))));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("other.plist"))).contains("<plist version=\"\">"));
    EXPECT_FALSE(ZNTXmlPlistParser().write(FolderItem())) << "no file";
}
