#include "core/ZNTException.h"
#include "core/ZNTObjectWithProperties.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// A class that keeps the base equality and clone.
class Plain : public ZNTObject {
public:
    Plain() = default;
    void fail(qint64 code) { libraryError = code; }
    void display(const QString& message) { errorLocalizedDisplay(message); }
};

class Props : public ZNTObjectWithProperties {
public:
    Props() = default;
    static std::shared_ptr<Props> with(std::initializer_list<std::pair<const char*, QVariant>> entries)
    {
        auto p = std::make_shared<Props>();
        for (const auto& [k, v] : entries)
            p->setValueForKey(QString::fromLatin1(k), v);
        return p;
    }

protected:
    ZNTObjectRef p_clone() const override
    {
        auto copy = std::make_shared<Props>();
        copy->setData(mStorage.clone());
        return copy;
    }
};

// Same entries, another class.
class OtherProps : public ZNTObjectWithProperties {
};

// Refuses values under "locked".
class Guarded : public ZNTObjectWithProperties {
protected:
    bool p_checkValueForKey(const QVariant& key, const QVariant& value) const override
    {
        return ZNTObjectWithProperties::p_checkValueForKey(key, value)
            && key.toString().compare(QLatin1String("locked"), Qt::CaseInsensitive) != 0;
    }
};

} // namespace

TEST(ObjectModel, Equality)
{
    auto a = Props::with({{"title", QStringLiteral("Dune")}, {"year", 1965}});
    auto sameReordered = Props::with({{"YEAR", qint64(1965)}, {"Title", QStringLiteral("dune")}});
    auto missingKey = Props::with({{"title", QStringLiteral("Dune")}, {"pages", 1965}});
    OtherProps other;
    other.setValueForKey(QStringLiteral("title"), QStringLiteral("Dune"));
    other.setValueForKey(QStringLiteral("year"), 1965);
    auto invalid = std::make_shared<Props>();
    invalid->setData(Dictionary());
    auto invalid2 = std::make_shared<Props>();
    invalid2->setData(Dictionary());

    EXPECT_TRUE(a->equal(a.get()));
    EXPECT_TRUE(invalid->equal(invalid.get())) << "an invalid object still equals itself";
    EXPECT_FALSE(a->equal(nullptr));
    EXPECT_TRUE(a->equal(sameReordered.get()));
    EXPECT_FALSE(a->equal(missingKey.get()));
    EXPECT_FALSE(a->equal(&other)) << "another class with the same entries";
    EXPECT_FALSE(a->equal(invalid.get()));
    EXPECT_TRUE(invalid->equal(invalid2.get())) << "both dictionaries none";
    EXPECT_TRUE(Props().equal(std::make_shared<Props>().get())) << "empty equals empty";

    Plain p1, p2;
    EXPECT_FALSE(p1.equal(&p2)) << "the base equality has no two equal objects";
    EXPECT_TRUE(p1.equal(&p1));
}

TEST(ObjectModel, CloneAndClassname)
{
    auto a = Props::with({{"title", QStringLiteral("Dune")}});
    ZNTObjectRef copy = a->clone();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(a->equal(copy.get()));
    a->setValueForKey(QStringLiteral("title"), QStringLiteral("Emma"));
    EXPECT_FALSE(a->equal(copy.get())) << "the clone does not share the dictionary";

    a->setData(Dictionary());
    EXPECT_EQ(a->clone(), nullptr) << "an invalid object gives none";
    EXPECT_EQ(Plain().clone(), nullptr) << "the base p_clone gives none";
    EXPECT_EQ(Plain().classname(), QStringLiteral("Plain"));
    EXPECT_EQ(Plain().objectDescription(), QStringLiteral("Plain"));
}

TEST(ObjectModel, PropertiesAreSharedNotCopied)
{
    Props p;
    Dictionary handed = p.data();
    handed.setValue(QStringLiteral("k"), 1);
    EXPECT_EQ(p.valueForKey(QStringLiteral("K")).toInt(), 1);
    EXPECT_TRUE(p.serialize().isSameObject(handed));

    p.defaultStatus();
    EXPECT_EQ(handed.count(), 0) << "defaultStatus empties the dictionary in place";

    Dictionary replacement = Dictionary::create();
    p.deserialize(replacement);
    EXPECT_TRUE(p.data().isSameObject(replacement));
    p.deserialize(Dictionary());
    EXPECT_TRUE(p.data().isSameObject(replacement)) << "deserialize from none keeps the dictionary";

    p.setData(Dictionary());
    EXPECT_FALSE(p.isValid());
    EXPECT_FALSE(p.valueForKey(QStringLiteral("k")).isValid());
    EXPECT_NO_THROW(p.setValueForKey(QStringLiteral("k"), 1));
    const Dictionary empty = p.serialize();
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(p.isValid()) << "serialize() does not keep the empty dictionary";
}

TEST(ObjectModel, RefusedValuesAreSilentlyIgnored)
{
    Guarded g;
    g.setValueForKey(QStringLiteral("Locked"), 1);
    g.setValueForKey(QStringLiteral("open"), 2);
    EXPECT_FALSE(g.valueForKey(QStringLiteral("locked")).isValid());
    EXPECT_EQ(g.valueForKey(QStringLiteral("open")).toInt(), 2);
    EXPECT_EQ(g.error(), 0);
}

TEST(ObjectModel, FileSerialisation)
{
    QTemporaryDir dir;
    auto a = Props::with({{"title", QStringLiteral("Dune")}, {"count", 7}});

    a->serialize(FolderItem(dir.filePath(QStringLiteral("book"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("book.plist"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("book"))));

    Props b;
    b.deserialize(FolderItem(dir.filePath(QStringLiteral("book.plist"))));
    EXPECT_EQ(b.error(), 0);
    EXPECT_TRUE(a->equal(&b));

    // Failures: no file, missing file, a root that is not a dictionary.
    Props c;
    c.serialize(FolderItem());
    EXPECT_EQ(c.error(), 1001);
    c.defaultStatus();
    c.setValueForKey(QStringLiteral("kept"), 1);
    c.deserialize(FolderItem(dir.filePath(QStringLiteral("missing.plist"))));
    EXPECT_EQ(c.error(), 1000);
    EXPECT_EQ(c.valueForKey(QStringLiteral("kept")).toInt(), 1) << "a failed read leaves the state";

    const QString arrayFile = writeFile(dir.filePath(QStringLiteral("array.plist")),
        "<plist version=\"1.0\"><array><string>x</string></array></plist>");
    Props d;
    d.deserialize(FolderItem(arrayFile));
    EXPECT_EQ(d.error(), 1000);
    d.deserialize(FolderItem(dir.filePath(QStringLiteral("book.plist"))));
    EXPECT_EQ(d.error(), 1000) << "success does not reset an earlier status";
    EXPECT_EQ(d.valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Dune"));

    // serialize() giving none writes nothing.
    Plain plain;
    plain.serialize(FolderItem(dir.filePath(QStringLiteral("plain"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("plain.plist"))));
    EXPECT_EQ(plain.error(), 0);
}

TEST(ObjectModel, XmlNodeFormWritesEveryValueAsText)
{
    auto a = Props::with({{"title", QStringLiteral("A & B")}, {"count", 7}});
    EXPECT_EQ(a->testOnlySerializeToXml(QString()), QStringLiteral("<Props><title>A &amp; B</title><count>7</count></Props>"));
    EXPECT_EQ(a->testOnlySerializeToXml(QStringLiteral("book")), QStringLiteral("<book><title>A &amp; B</title><count>7</count></book>"));
}

TEST(ObjectModel, ErrorDisplayAndException)
{
    ScopedErrorRecorder recorder;
    Plain p;
    p.fail(-108);
    p.display(QString());
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().at(0).code, -108);
    EXPECT_TRUE(recorder.reports().at(0).message.isEmpty());
    EXPECT_EQ(recorder.reports().at(0).sender, QStringLiteral("Plain"));

    const ZNTException none(1002, QStringLiteral("no data"));
    EXPECT_TRUE(none.senderName().isEmpty());
    const ZNTException withSender(-50, QStringLiteral("missing"), &p);
    EXPECT_EQ(withSender.senderName(), QStringLiteral("Plain"));
    EXPECT_EQ(withSender.errorNumber(), -50);
    EXPECT_FALSE(withSender.stack().isEmpty());
}
