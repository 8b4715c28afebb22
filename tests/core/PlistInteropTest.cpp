// Property lists exchanged with Python's plistlib, the reference reader and
// writer of the format that we have on every machine.
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ctime>

using namespace ZNTCoreLib;

namespace {

QString runPython(const QString& script, const QStringList& args)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QString();
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Sets the process time zone for the life of the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : mOld(qgetenv("TZ")), mHad(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (mHad)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray mOld;
    bool mHad;
};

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

const char* kPythonReads = R"PY(
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    v = plistlib.load(f)
print(repr(v))
)PY";

void checkPythonWrittenFile(const QString& file)
{
    ZNTXmlPlistParser reader{FolderItem(file)};
    ASSERT_TRUE(reader.isValid()) << reader.error();
    const Dictionary d = Dictionary::fromVariant(reader.data());
    EXPECT_EQ(d.value(QStringLiteral("title")).toString(), QStringLiteral("Ünïcødé & <markup>"));
    EXPECT_EQ(d.value(QStringLiteral("blank")).toString(), QStringLiteral("   "));
    EXPECT_EQ(d.value(QStringLiteral("empty")).toString(), QString());
    EXPECT_EQ(d.value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_EQ(d.value(QStringLiteral("big")).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(d.value(QStringLiteral("negative")).toLongLong(), -9223372036854775807LL - 1);
    EXPECT_EQ(d.value(QStringLiteral("ratio")).toDouble(), 0.1);
    EXPECT_EQ(d.value(QStringLiteral("third")).toDouble(), 1.0 / 3.0);
    EXPECT_EQ(d.value(QStringLiteral("yes")), QVariant(true));
    EXPECT_EQ(d.value(QStringLiteral("no")), QVariant(false));
    const QDateTime when = d.value(QStringLiteral("when")).toDateTime();
    EXPECT_EQ(when.date(), QDate(2016, 5, 4));
    EXPECT_EQ(when.time(), QTime(10, 20, 30));
    QByteArray blob;
    for (int i = 0; i < 512; ++i)
        blob.append(char(i % 256));
    EXPECT_EQ(d.value(QStringLiteral("blob")).toByteArray(), blob);
    const QVariantList list = d.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(2).toList().value(0).toDouble(), 3.5);
    EXPECT_EQ(Dictionary::fromVariant(list.at(3)).value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    EXPECT_EQ(Dictionary::fromVariant(d.value(QStringLiteral("nothing"))).count(), 0);
}

void checkPythonReadsOurs(const QString& file)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("title"), QStringLiteral("Ünïcødé & <markup>"));
    d.setValue(QStringLiteral("blank"), QStringLiteral(" \t "));
    d.setValue(QStringLiteral("big"), qint64(9007199254740993LL));
    d.setValue(QStringLiteral("ratio"), 0.1);
    d.setValue(QStringLiteral("when"), QDateTime(QDate(2016, 5, 4), QTime(10, 20, 30)));
    d.setValue(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
    d.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), false});
    d.setValue(QStringLiteral("empty"), Dictionary::create().toVariant());
    ZNTXmlPlistParser writer;
    writer.setData(d.toVariant());
    ASSERT_TRUE(writer.write(FolderItem(file)));
    const QString repr = runPython(QString::fromUtf8(kPythonReads), {file});
    EXPECT_EQ(repr, QStringLiteral(
        "{'title': 'Ünïcødé & <markup>', 'blank': ' \\t ', 'big': 9007199254740993, 'ratio': 0.1, "
        "'when': datetime.datetime(2016, 5, 4, 10, 20, 30), 'blob': b'\\x00\\x01\\xff', "
        "'list': [1, 'two', False], 'empty': {}}"));
}

} // namespace

TEST(PlistInterop, ReadsWhatPythonWritesAndPythonReadsOurs)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
    runPython(QString::fromUtf8(kPythonWrites), {theirs});
    checkPythonWrittenFile(theirs);
    checkPythonReadsOurs(dir.filePath(QStringLiteral("ours.plist")));
}

TEST(PlistInterop, DatesKeepTheirFieldsInAnotherTimeZone)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    for (const char* zone : {"America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        QTemporaryDir dir;
        const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
        runPython(QString::fromUtf8(kPythonWrites), {theirs});
        checkPythonWrittenFile(theirs);
        checkPythonReadsOurs(dir.filePath(QStringLiteral("ours.plist")));
    }
}
