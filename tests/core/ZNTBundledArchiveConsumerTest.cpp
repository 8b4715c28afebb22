/*
 * Exercises an archive consumer, and the path check its extractors use, without opening a real
 * archive. A fake extractor answers from plain lists and logs extraction calls, and a consumer
 * subclass logs what its change hook could see, so tests mostly compare logs. Requests go from the
 * consumer to its extractor, while the hook runs in the consumer after an extractor or a source
 * has been set. The source is kept in the extractor, so consumers sharing one also share its
 * source. Tests that write or link files work in a temporary directory.
 */
#include "core/ZNTBundledArchiveConsumer.h"
#include "support/TestSupport.h"
#include "core/FolderItemPrinter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace ZNTArchiveLib;

namespace {

// An extractor over a list of names that records what it is asked and
// writes entries through entryDestination.
class FakeExtractor : public ZNTBundledArchiveExtractor {
public:
    QStringList list() override { return mEntries; }
    FolderItem extract(const FolderItem& destination, const QString& entryName) override
    {
        // Logged before the first return, so a forced result leaves a trace too.
        mCalls << QStringLiteral("extract:") + entryName;
        // A forced result bypasses entryDestination and writes nothing, which lets a test report
        // an item that the path check would have refused.
        if (!mForcedResult.isNull())
            return mForcedResult;
        const FolderItem item = entryDestination(destination, entryName);
        // A null item means the name was refused. Otherwise the file's content is the entry's own
        // name, for example "mimetype" inside mimetype.
        if (!item.isNull())
            writeFile(item.path(), entryName.toUtf8());
        return item;
    }
    std::optional<QByteArray> extract(const QString& entryName) override
    {
        mCalls << QStringLiteral("bytes:") + entryName;
        // This overload consults mEntries; the one above does not, so a test can extract a name
        // such as "x" to a folder without listing it.
        if (!mEntries.contains(entryName))
            return std::nullopt;
        return entryName.toUtf8();
    }
    // Echoes the destination and writes no files; the "all" entry in the log is what shows that
    // the whole archive was asked for.
    FolderItem extractAll(const FolderItem& destination) override
    {
        mCalls << QStringLiteral("all");
        return destination;
    }
    FolderItem source() const override { return mSource; }
    void setSource(const FolderItem& source) override { mSource = source; }
    QStringList supportedFormats() const override { return mFormats; }

    QStringList mEntries{QStringLiteral("mimetype"), QStringLiteral("OEBPS/content.opf")};
    QStringList mFormats{QStringLiteral("epub")};
    QStringList mCalls;
    FolderItem mSource;
    // Null by default, which leaves the choice of path to entryDestination.
    FolderItem mForcedResult;
};

// A consumer that records each run of the hook with the source it saw.
class RecordingConsumer : public ZNTBundledArchiveConsumer {
public:
    // One entry for each hook run, in order, so its size counts the runs and its last entry shows
    // the latest state.
    QStringList mSeen;
    bool mFail = false;

protected:
    void p_extractorChanged() override
    {
        // The marker tells a missing extractor apart from one whose source has not been set.
        mSeen << (isValid() ? source().path() : QStringLiteral("<no extractor>"));
        // Thrown after recording, so a failed run is still counted in mSeen.
        if (mFail)
            throw std::runtime_error("hook failed");
    }
};

} // namespace

TEST(ArchiveConsumer, WithoutExtractorGivesNeutralAnswers)
{
    // Constructed directly rather than through create, which would already have run the hook and
    // put an entry in mSeen.
    RecordingConsumer consumer;
    EXPECT_FALSE(consumer.isValid());
    EXPECT_EQ(consumer.activeExtractor(), nullptr);
    EXPECT_TRUE(consumer.browse().isEmpty());
    EXPECT_EQ(consumer.extract(QStringLiteral("mimetype")), std::nullopt);
    EXPECT_TRUE(consumer.extract(FolderItem(QStringLiteral("/tmp")), QString()).isNull());
    EXPECT_FALSE(consumer.formatSupported(QStringLiteral("epub")));
    EXPECT_TRUE(consumer.source().isNull());
    // With no extractor there is nowhere to keep a source, so the call has no effect and leaves
    // error() at 0.
    consumer.setSource(FolderItem(QStringLiteral("/srv/a.epub")));
    EXPECT_TRUE(consumer.mSeen.isEmpty()) << "no hook without an extractor";
    EXPECT_EQ(consumer.error(), 0);
}

// A virtual call made while the base class is being constructed cannot reach an override in
// RecordingConsumer. The entry in mSeen therefore shows that the hook ran on a complete object,
// with the extractor already in place.
TEST(ArchiveConsumer, CreateRunsTheSubclassHookOnce)
{
    const auto extractor = std::make_shared<FakeExtractor>();
    extractor->mSource = FolderItem(QStringLiteral("/srv/a.epub"));
    const auto consumer = ZNTBundledArchiveConsumer::create<RecordingConsumer>(extractor);
    EXPECT_TRUE(consumer->isValid());
    EXPECT_EQ(consumer->mSeen, QStringList{QStringLiteral("/srv/a.epub")});

    // A null extractor is accepted and still triggers the hook, so an override must check
    // isValid() before it relies on a source.
    const auto empty = ZNTBundledArchiveConsumer::create<RecordingConsumer>(nullptr);
    EXPECT_FALSE(empty->isValid());
    EXPECT_EQ(empty->mSeen, QStringList{QStringLiteral("<no extractor>")});
}

TEST(ArchiveConsumer, HookRunsAfterEverySetterCall)
{
    const auto extractor = std::make_shared<FakeExtractor>();
    RecordingConsumer consumer;
    consumer.setActiveExtractor(extractor);
    consumer.setActiveExtractor(extractor);
    EXPECT_EQ(consumer.mSeen.size(), 2) << "the same extractor twice runs the hook twice";
    consumer.setSource(FolderItem(QStringLiteral("/srv/b.epub")));
    EXPECT_EQ(consumer.mSeen.last(), QStringLiteral("/srv/b.epub")) << "new value first, hook second";
    // Clearing the extractor counts as a change as well; the hook then finds the consumer already
    // invalid.
    consumer.setActiveExtractor(nullptr);
    EXPECT_EQ(consumer.mSeen.last(), QStringLiteral("<no extractor>"));
    EXPECT_FALSE(consumer.isValid());
}

TEST(ArchiveConsumer, ForwardsToItsExtractor)
{
    QTemporaryDir dir;
    const FolderItem destination(dir.path());
    const auto extractor = std::make_shared<FakeExtractor>();
    const auto consumer = ZNTBundledArchiveConsumer::create(extractor);

    EXPECT_EQ(consumer->browse(), extractor->mEntries);
    EXPECT_EQ(consumer->extract(QStringLiteral("mimetype")), QByteArray("mimetype"));
    // An empty entry name selects the whole archive: the call arrives as extractAll and returns
    // the destination itself.
    EXPECT_EQ(consumer->extract(destination, QString()), destination);
    EXPECT_EQ(consumer->extract(destination, QStringLiteral("OEBPS/content.opf")),
              FolderItem(dir.filePath(QStringLiteral("OEBPS/content.opf"))));
    // browse() is absent because list() does not log. The order shows which extractor method each
    // of the three extract calls reached.
    EXPECT_EQ(extractor->mCalls, (QStringList{QStringLiteral("bytes:mimetype"), QStringLiteral("all"),
                                              QStringLiteral("extract:OEBPS/content.opf")}));
}

TEST(ArchiveConsumer, FormatSupportIgnoresLetterCase)
{
    const auto extractor = std::make_shared<FakeExtractor>();
    const auto consumer = ZNTBundledArchiveConsumer::create(extractor);
    struct Row { const char* format; bool supported; };
    // "epu" rules out a match on a mere prefix of a supported format.
    const Row rows[] = {{"epub", true}, {"EPUB", true}, {"ePub", true}, {"pdf", false}, {"", false}, {"epu", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(consumer->formatSupported(QString::fromUtf8(r.format)), r.supported);
    }
    // Emptied after the consumer was created: the answer changes at once, so formats are asked of
    // the extractor per call and not remembered.
    extractor->mFormats.clear();
    EXPECT_FALSE(consumer->formatSupported(QStringLiteral("epub")));
}

// The consumer checks the item an extractor returns instead of relying on the extractor to have
// used entryDestination.
TEST(ArchiveConsumer, RefusesAnItemWrittenOutsideTheDestination)
{
    QTemporaryDir dir;
    // The file really exists beside dest, so a refusal below cannot be explained by a missing
    // file.
    writeFile(dir.filePath(QStringLiteral("outside.txt")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("dest")));
    const FolderItem destination(dir.filePath(QStringLiteral("dest")));
    const auto extractor = std::make_shared<FakeExtractor>();
    const auto consumer = ZNTBundledArchiveConsumer::create(extractor);

    extractor->mForcedResult = FolderItem(dir.filePath(QStringLiteral("outside.txt")));
    EXPECT_TRUE(consumer->extract(destination, QStringLiteral("x")).isNull());
    // The link's own path lies inside dest while its target does not, so comparing path text alone
    // would accept it.
    QFile::link(dir.filePath(QStringLiteral("outside.txt")), dir.filePath(QStringLiteral("dest/link")));
    extractor->mForcedResult = FolderItem(dir.filePath(QStringLiteral("dest/link")));
    EXPECT_TRUE(consumer->extract(destination, QStringLiteral("x")).isNull()) << "a link out of the destination";
    // This path begins with the text of dest and then climbs out, so a bare prefix comparison
    // would accept it too.
    extractor->mForcedResult = FolderItem(dir.filePath(QStringLiteral("dest/../outside.txt")));
    EXPECT_TRUE(consumer->extract(destination, QStringLiteral("x")).isNull());
}

TEST(ArchiveConsumer, FailingHookKeepsThePreviousExtractorButTheNewSource)
{
    const auto first = std::make_shared<FakeExtractor>();
    const auto second = std::make_shared<FakeExtractor>();
    RecordingConsumer consumer;
    consumer.setActiveExtractor(first);
    // Set after the first extractor went in, so that one is installed normally and can be the one
    // kept.
    consumer.mFail = true;
    EXPECT_THROW(consumer.setActiveExtractor(second), std::runtime_error);
    EXPECT_EQ(consumer.activeExtractor(), first);
    // The two setters differ on failure: the extractor is restored, but the source was stored
    // before the hook ran and stays changed.
    EXPECT_THROW(consumer.setSource(FolderItem(QStringLiteral("/srv/c.epub"))), std::runtime_error);
    EXPECT_EQ(first->mSource, FolderItem(QStringLiteral("/srv/c.epub")));
}

TEST(ArchiveConsumer, SharedExtractorSharesTheSource)
{
    const auto extractor = std::make_shared<FakeExtractor>();
    const auto a = ZNTBundledArchiveConsumer::create<RecordingConsumer>(extractor);
    const auto b = ZNTBundledArchiveConsumer::create<RecordingConsumer>(extractor);
    a->setSource(FolderItem(QStringLiteral("/srv/shared.epub")));
    EXPECT_EQ(b->source(), FolderItem(QStringLiteral("/srv/shared.epub")));
    // The two runs come from create and setSource; b has just the one from create, so a consumer
    // is not told when another changes the shared source.
    EXPECT_EQ(a->mSeen.size(), 2);
    EXPECT_EQ(b->mSeen.size(), 1) << "only the hook of the consumer that set it runs";
}

TEST(ArchiveExtractor, PlacesEntriesOnlyInsideTheDestination)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("dest/OEBPS")));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("dest/out")));
    // The target elsewhere/x is never created. An existence check that follows links would call
    // this name free, yet writing to it would create a file outside dest.
    QFile::link(dir.filePath(QStringLiteral("elsewhere/x")), dir.filePath(QStringLiteral("dest/file-link")));
    const FolderItem destination(dir.filePath(QStringLiteral("dest")));

    // The entry is a QString because a name holding a nul character would be cut short as a C
    // string.
    struct Row { const char* why; QString entry; const char* expected; }; // nullptr: refused
    // Empty and "." parts are dropped, so "a//./b" becomes a/b, but a ".." part is refused even
    // where the result would stay inside, as in "a/../b".
    const Row rows[] = {
        {"plain entry", "OEBPS/ch1.xhtml", "dest/OEBPS/ch1.xhtml"},
        {"folder entry", "OEBPS/", "dest/OEBPS"},
        {"dot and empty parts", "a//./b", "dest/a/b"},
        {"climbing out", "../evil.txt", nullptr},
        {"climbing out from inside", "OEBPS/../../evil.txt", nullptr},
        {"any dot-dot", "a/../b", nullptr},
        {"absolute name", "/etc/cron.d/evil", nullptr},
        {"through a link out", "out/evil.txt", nullptr},
        {"onto a link", "file-link", nullptr},
        {"empty", "", nullptr},
        {"only a dot", ".", nullptr},
        {"nul character", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), nullptr},
        {"backslashes are plain characters here", "..\\evil.txt", "dest/..\\evil.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FolderItem expected = r.expected ? FolderItem(dir.filePath(QString::fromUtf8(r.expected))) : FolderItem();
        EXPECT_EQ(ZNTBundledArchiveExtractor::entryDestination(destination, r.entry), expected);
    }
    // A destination that does not exist refuses even a plain name.
    EXPECT_TRUE(ZNTBundledArchiveExtractor::entryDestination(FolderItem(dir.filePath(QStringLiteral("none"))),
                                                             QStringLiteral("a")).isNull());
}
