// Property lists exchanged with Python's plistlib, the reference reader and
// writer of the format that we have on every machine.
#include "core/ZNTXmlPlistParser.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// Runs script with args and gives its output as text without outer white space. A run that yields
// no value becomes empty text, so a failure shows up in what the caller checks next, not here. The
// trim also takes off the newline that print() puts after the last line, which would otherwise
// leave an extra empty entry after a split at '\n'.
QString pythonText(const QString& script, const QStringList& args)
{
    return QString::fromUtf8(runPython(script, args).value_or(QByteArray())).trimmed();
}

// Writes to the path in sys.argv[1]. Some values sit at edges: 9007199254740993 is 2^53 + 1, which
// no double holds, and -9223372036854775808 is the least 64-bit integer. checkPythonWrittenFile()
// repeats the values, so the two change together.
const char* kPythonWrites = R"PY(
import plistlib, sys, datetime
value = {
    "title": "Ünïcødé & <markup>",
    "blank": "   ",
    "empty": "",
    "count": 7,
    "big": 9007199254740993,
    "negative": -9223372036854775808,
    "ratio": 0.1,
    "third": 1/3,
    "yes": True,
    "no": False,
    "when": datetime.datetime(2016, 5, 4, 10, 20, 30),
    "blob": bytes(range(256)) * 2,
    "list": [1, "two", [3.5], {"k": "v"}],
    "nothing": {},
}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(value, f, sort_keys=False)
)PY";

// repr() shows the type as well as the value (1, 1.0 and True print differently) and keeps the
// order of the keys, so one string comparison covers the whole list.
const char* kPythonReads = R"PY(
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    v = plistlib.load(f)
print(repr(v))
)PY";

void checkPythonWrittenFile(const QString& file)
{
    // Braces are needed: with parentheses this line would declare a function that takes a
    // FolderItem, not a parser.
    ZNTXmlPlistParser reader{FolderItem(file)};
    // A failed ASSERT leaves this helper alone; the calling test goes on with its next step.
    ASSERT_TRUE(reader.isValid()) << reader.error();
    const Dictionary d = Dictionary::fromVariant(reader.data());
    EXPECT_EQ(d.value(QStringLiteral("title")).toString(), QStringLiteral("Ünïcødé & <markup>"));
    EXPECT_EQ(d.value(QStringLiteral("blank")).toString(), QStringLiteral("   "));
    EXPECT_EQ(d.value(QStringLiteral("empty")).toString(), QString());
    EXPECT_EQ(d.value(QStringLiteral("count")).toLongLong(), 7);
    // Read through a double, this would come back as 9007199254740992.
    EXPECT_EQ(d.value(QStringLiteral("big")).toLongLong(), 9007199254740993LL);
    // 9223372036854775808 does not fit a long long literal, so the least value is built by a
    // subtraction.
    EXPECT_EQ(d.value(QStringLiteral("negative")).toLongLong(), -9223372036854775807LL - 1);
    // Exact equality is right for the reals: plistlib writes digits that read back as the same
    // double.
    EXPECT_EQ(d.value(QStringLiteral("ratio")).toDouble(), 0.1);
    EXPECT_EQ(d.value(QStringLiteral("third")).toDouble(), 1.0 / 3.0);
    EXPECT_EQ(d.value(QStringLiteral("yes")), QVariant(true));
    // Compared as a QVariant because toBool() gives false for an invalid one too, which would let
    // a lost value pass.
    EXPECT_EQ(d.value(QStringLiteral("no")), QVariant(false));
    const QDateTime when = d.value(QStringLiteral("when")).toDateTime();
    EXPECT_EQ(when.date(), QDate(2016, 5, 4));
    EXPECT_EQ(when.time(), QTime(10, 20, 30));
    QByteArray blob;
    // The same bytes as Python's bytes(range(256)) * 2: 0 to 255, then from 0 again at i = 256.
    for (int i = 0; i < 512; ++i)
        blob.append(char(i % 256));
    EXPECT_EQ(d.value(QStringLiteral("blob")).toByteArray(), blob);
    const QVariantList list = d.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(2).toList().value(0).toDouble(), 3.5);
    EXPECT_EQ(Dictionary::fromVariant(list.at(3)).value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    EXPECT_EQ(Dictionary::fromVariant(d.value(QStringLiteral("nothing"))).count(), 0);
}

// The expected repr lists the keys in the order of the setValue() calls, so a key added here
// belongs at the same place there.
void checkPythonReadsOurs(const QString& file)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("title"), QStringLiteral("Ünïcødé & <markup>"));
    d.setValue(QStringLiteral("blank"), QStringLiteral(" \t "));
    d.setValue(QStringLiteral("big"), qint64(9007199254740993LL));
    d.setValue(QStringLiteral("ratio"), 0.1);
    d.setValue(QStringLiteral("when"), QDateTime(QDate(2016, 5, 4), QTime(10, 20, 30)));
    // The length is given because the bytes begin with a zero; taken as a C string, the array
    // would be empty.
    d.setValue(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
    d.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), false});
    d.setValue(QStringLiteral("empty"), Dictionary::create().toVariant());
    ZNTXmlPlistParser writer;
    writer.setData(d.toVariant());
    ASSERT_TRUE(writer.write(FolderItem(file)));
    const QString repr = pythonText(QString::fromUtf8(kPythonReads), {file});
    // The backslashes are doubled because repr() prints a tab as the two characters \t and a zero
    // byte as the four characters \x00.
    EXPECT_EQ(repr, QStringLiteral(
        "{'title': 'Ünïcødé & <markup>', 'blank': ' \\t ', 'big': 9007199254740993, 'ratio': 0.1, "
        "'when': datetime.datetime(2016, 5, 4, 10, 20, 30), 'blob': b'\\x00\\x01\\xff', "
        "'list': [1, 'two', False], 'empty': {}}"));
}

} // namespace

TEST(PlistInterop, ReadsWhatPythonWritesAndPythonReadsOurs)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
    // The script prints nothing, so its result is dropped. Had it written no file, the validity
    // check in checkPythonWrittenFile() would fail.
    pythonText(QString::fromUtf8(kPythonWrites), {theirs});
    checkPythonWrittenFile(theirs);
    checkPythonReadsOurs(dir.filePath(QStringLiteral("ours.plist")));
}

// A conversion to or from UTC would show here: in May, New York is four hours behind, so 10:20:30
// would turn into 14:20:30 or 06:20:30, and Kolkata's offset of 5:30 would move the minutes too.
TEST(PlistInterop, DatesKeepTheirFieldsInAnotherTimeZone)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    for (const char* zone : {"America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // Set before the first date is made, since a QDateTime without a zone of its own takes the
        // local one.
        ScopedTimeZone tz(zone);
        QTemporaryDir dir;
        const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
        pythonText(QString::fromUtf8(kPythonWrites), {theirs});
        checkPythonWrittenFile(theirs);
        checkPythonReadsOurs(dir.filePath(QStringLiteral("ours.plist")));
    }
}

namespace {

// One line per file: the value in a form both sides can print exactly.
// Texts and keys as hex of their UTF-8, reals as %.17g (the sign of zero
// kept), dates as their wall-clock fields.
const char* kPythonCanonical = R"PY(
import plistlib, sys, datetime, base64
def c(v):
    if isinstance(v, bool): return "true" if v else "false"
    if isinstance(v, int): return "i%d" % v
    if isinstance(v, float): return "r%.17g" % v
    if isinstance(v, str): return "s" + v.encode("utf-8").hex()
    if isinstance(v, bytes): return "d" + base64.b64encode(v).decode()
    if isinstance(v, datetime.datetime): return "t" + v.strftime("%Y-%m-%dT%H:%M:%S")
    if isinstance(v, list): return "[" + ",".join(c(x) for x in v) + "]"
    if isinstance(v, dict): return "{" + ",".join(k.encode("utf-8").hex() + ":" + c(x) for k, x in v.items()) + "}"
    return "?"
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        print(c(plistlib.load(f)))
)PY";

// Must match kPythonCanonical letter for letter, so a change of form goes into both. A dictionary
// with the key "a" and the integer 7 gives {61:i7}. Arrays and dictionaries recurse.
QString canonical(const QVariant& v)
{
    const auto hex = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toHex()); };
    // The stored type decides, not what the value could convert to: an integer held as int instead
    // of qint64 ends at "?".
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (id == QMetaType::LongLong)
        return QStringLiteral("i") + QString::number(v.toLongLong());
    if (id == QMetaType::Double) {
        char text[40];
        // 40 characters are enough: a sign, 17 digits, a point and an exponent such as e-308 make
        // 24.
        std::snprintf(text, sizeof text, "%.17g", v.toDouble()); // as Python's "%" does, "-0" included
        return QStringLiteral("r") + QString::fromLatin1(text);
    }
    if (id == QMetaType::QString)
        return QStringLiteral("s") + hex(v.toString());
    if (id == QMetaType::QByteArray)
        return QStringLiteral("d") + QString::fromLatin1(v.toByteArray().toBase64());
    if (id == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        // No fraction of a second, as in the strftime() format on the Python side.
        return QStringLiteral("t") + t.date().toString(Qt::ISODate) + QLatin1Char('T') + t.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (id == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& item : v.toList())
            items.append(canonical(item));
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (v.metaType() == QMetaType::fromType<Dictionary>()) {
        QStringList items;
        // Entries are not sorted, so a different order of keys counts as a difference.
        for (const auto& [key, value] : Dictionary::fromVariant(v))
            items.append(hex(key.toString()) + QLatin1Char(':') + canonical(value));
        return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    // An invalid QVariant ends here, so a none element in our list shows up where Python has no
    // element.
    return QStringLiteral("?");
}

} // namespace

// Property lists from other writers, each showing a fault we had: our
// reader must see what plistlib sees, and what we write back must read the
// same in plistlib, in zones where the dates of the table fall into a gap.
TEST(PlistInterop, PythonAndWeAgreeOnEveryListOfTheTable)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    // file is a name below plists/ in the test data; shows is used only in the trace of a failure.
    struct Row { const char* file; const char* shows; };
    const Row rows[] = {
        {"comments_everywhere.plist", "comments before the root, between and inside values (a dictionary read empty, "
                                      "values cut)"},
        {"comment_before_root.plist", "a comment before the root value (the file refused) and in an array (a none element)"},
        {"dates_in_gaps.plist", "dates in the spring gap of Berlin and Auckland (the key dropped on write)"},
        {"signed_zeros.plist", "-0.0 (written back as 0)"},
    };
    for (const char* zone : {"Europe/Berlin", "Pacific/Auckland", "UTC"}) {
        // Stands before both reading and writing, because local dates depend on the zone in either
        // step.
        ScopedTimeZone tz(zone);
        QTemporaryDir dir;
        QStringList files;
        QStringList ours;
        for (const Row& r : rows) {
            const QString file = testDataPath(FV_TEST_DATA_DIR, QStringLiteral("plists/") + QLatin1String(r.file));
            ZNTXmlPlistParser reader{FolderItem(file)};
            ASSERT_TRUE(reader.isValid()) << r.file;
            ours.append(canonical(reader.data()));
            const QString written = dir.filePath(QLatin1String(r.file));
            ASSERT_TRUE(reader.write(FolderItem(written)));
            // Two entries per row, the file and our copy of it, while ours gets one: row i has
            // ours[i], files[2i] and files[2i + 1].
            files << file << written;
        }
        // One Python run serves all files of a zone, a line for each. This works because texts are
        // printed as hex, so a line break inside a string cannot split a line.
        const QStringList theirs = pythonText(QString::fromUtf8(kPythonCanonical), files).split(QLatin1Char('\n'));
        // Guards the indexing below. A failed run gives empty text, which splits into one entry
        // instead of eight.
        ASSERT_EQ(theirs.size(), files.size()) << zone;
        for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
            SCOPED_TRACE(std::string(zone) + ": " + rows[i].file + " shows " + rows[i].shows);
            EXPECT_EQ(ours.at(i).toStdString(), theirs.at(2 * i).toStdString()) << "read";
            EXPECT_EQ(theirs.at(2 * i + 1).toStdString(), theirs.at(2 * i).toStdString()) << "written back";
        }
    }
}
