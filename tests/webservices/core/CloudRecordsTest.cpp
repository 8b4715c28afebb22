// The cloud account and remote-item records: what the base answers, and
// what it computes from a subclass's answers.
#include "webservices/core/ZNTWSAccount.h"
#include "webservices/core/ZNTWSFolderitem.h"

#include <gtest/gtest.h>

using namespace ZNTWebServicesCoreLib;

namespace {

// A cloud client's records in miniature: their values under its own keys.
class StandInItem : public ZNTWSFolderitem {
public:
    // Only the plain answers are overridden. fileExtension(), exists() and lengthDescription()
    // stay those of the base and reach these values through the virtual calls.
    explicit StandInItem(const Dictionary& data) : ZNTWSFolderitem(data) {}
    QString name() const override { return textForKey(QStringLiteral("title")); }
    bool directory() const override { return booleanForKey(QStringLiteral("folder")); }
    QString id() const override { return textForKey(QStringLiteral("key")); }
    bool deleted() const override { return booleanForKey(QStringLiteral("gone")); }
    quint64 length() const override { return quint64(integerForKey(QStringLiteral("bytes"))); }
};

// Gives the two amounts and leaves freeBytes() to the base, which is the calculation under test.
class StandInAccount : public ZNTWSAccount {
public:
    explicit StandInAccount(const Dictionary& data) : ZNTWSAccount(data) {}
    quint64 totalBytes() const override { return quint64(integerForKey(QStringLiteral("quota"))); }
    quint64 usedBytes() const override { return quint64(integerForKey(QStringLiteral("used"))); }
};

Dictionary values(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    // create() makes an empty dictionary that can be filled. A plain Dictionary() is the invalid
    // one, which the session tests use for an invalid item.
    Dictionary d = Dictionary::create();
    for (const auto& entry : entries)
        d.setValue(QString::fromLatin1(entry.first), entry.second);
    return d;
}

} // namespace

TEST(CloudRecords, TheItemComputesFromItsOwnAnswers)
{
    struct Row {
        const char* why;
        Dictionary data;
        const char* extension;
        bool exists;
        const char* length;
    };
    // A key left out of a row reads as empty, false or 0. exists() depends on the id alone:
    // "trail." has none and does not exist, while the deleted "old.pdf" has one and does. The
    // extension is what follows the last dot, so ".bashrc" gives "bashrc", but a folder gives none
    // even with a dot in its name. Sizes step up at 1024: 1023 stays in bytes, and 1536 / 1024
    // gives "1.50 kB".
    const Row rows[] = {
        {"two dots: after the last, case kept", values({{"title", "a.tar.GZ"}, {"key", "id:1"}}), "GZ", true, "0.00 bytes"},
        {"no dot", values({{"title", "noext"}, {"key", "id:2"}}), "", true, "0.00 bytes"},
        {"a trailing dot", values({{"title", "trail."}}), "", false, "0.00 bytes"},
        {"a leading dot only", values({{"title", ".bashrc"}, {"bytes", 1023}}), "bashrc", false, "1023.00 bytes"},
        {"a folder has none", values({{"title", "photos.2024"}, {"folder", true}, {"key", "id:3"}}), "", true, "0.00 bytes"},
        {"a deleted item still exists", values({{"title", "old.pdf"}, {"key", "id:4"}, {"gone", true}}), "pdf", true,
         "0.00 bytes"},
        {"1536 bytes", values({{"title", "b.epub"}, {"bytes", 1536}}), "epub", false, "1.50 kB"},
        {"three megabytes", values({{"title", "c.cbz"}, {"bytes", 3 * 1024 * 1024}}), "cbz", false, "3.00 MB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const StandInItem item(r.data);
        EXPECT_EQ(item.fileExtension(), QString::fromUtf8(r.extension));
        EXPECT_EQ(item.exists(), r.exists);
        EXPECT_EQ(item.lengthDescription(), QString::fromUtf8(r.length));
    }
}

TEST(CloudRecords, TheBaseItemAnswersNeutrally)
{
    // The record holds a name, an id and a size, yet the base answers as if it were empty. The
    // values stay within reach through textForKey(), which is how a subclass gets at them.
    ZNTWSFolderitem item(JsonItem::parse(R"({"name":"x.epub","id":"7","size":9})"));
    EXPECT_TRUE(item.isValid());
    EXPECT_EQ(item.count(), 0);
    EXPECT_EQ(item.length(), 0u);
    EXPECT_FALSE(item.deleted());
    EXPECT_TRUE(item.name().isEmpty()) << "the base knows no service's keys";
    EXPECT_FALSE(item.directory());
    EXPECT_TRUE(item.id().isEmpty());
    EXPECT_FALSE(item.exists());
    EXPECT_TRUE(item.modificationDate().isEmpty());
    EXPECT_TRUE(item.thumbnailPath().isEmpty());
    EXPECT_TRUE(item.locationID().isEmpty());
    EXPECT_TRUE(item.fileExtension().isEmpty());
    EXPECT_FALSE(item.deleteFolderItem(std::make_shared<ZNTWSFolderitem>()));
    EXPECT_EQ(item.textForKey(QStringLiteral("name")), QStringLiteral("x.epub"));

    // The list comes back by value. Adding to the first must change neither the second nor what a
    // later call returns.
    QList<ZNTWSFolderitemRef> first = item.items();
    const QList<ZNTWSFolderitemRef> second = item.items();
    first.append(std::make_shared<ZNTWSFolderitem>());
    EXPECT_TRUE(second.isEmpty()) << "two calls share one list";
    EXPECT_TRUE(item.items().isEmpty());
}

TEST(CloudRecords, FreeBytesNeverWrapsRound)
{
    struct Row { const char* why; qint64 quota; qint64 used; quint64 free; };
    // The amounts are unsigned, so 1000 - 1250 would wrap to 18446744073709551366 free bytes. An
    // account over its quota has to give 0 instead.
    const Row rows[] = {
        {"some free", 1000, 250, 750},
        {"full", 1000, 1000, 0},
        {"over the quota", 1000, 1250, 0},
        {"nothing known", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const StandInAccount account(values({{"quota", r.quota}, {"used", r.used}}));
        EXPECT_EQ(account.freeBytes(), r.free);
    }
    // Without a subclass both amounts are 0, so free space is 0 as well and does not mean a full
    // account.
    const ZNTWSAccount base(Dictionary::create());
    EXPECT_TRUE(base.displayName().isEmpty());
    EXPECT_TRUE(base.locale().isEmpty());
    EXPECT_EQ(base.totalBytes(), 0u);
    EXPECT_EQ(base.usedBytes(), 0u);
    EXPECT_EQ(base.freeBytes(), 0u);
}
