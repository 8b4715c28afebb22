// The import session database on a real (temporary) database: value lists,
// items and their reviews, the literal search, emptying.
#include "staging/AppImportDatabase.h"
#include "staging/ImportItemBooks.h"

#include "base/AppLocalizedLists.h"
#include "model/book/AppModelEnvironment.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using importfixtures::titles;

namespace {

DBResourceForImportRef item(const QString& title, const QString& author = {})
{
    auto made = std::make_shared<DBResourceForImport>(title);
    if (!author.isEmpty())
        made->setAuthors({author});
    return made;
}

} // namespace

class ImportDatabase : public ::testing::Test {
protected:
    AppImportDatabaseRef db = AppImportDatabase::create();
};

TEST_F(ImportDatabase, StartsWithTheBookTypesOnly)
{
    ASSERT_TRUE(db->isValid());
    QStringList labels = AppModelEnvironment::shared()->localizedLists().bookTypes();
    labels.removeDuplicates();
    std::sort(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_FALSE(labels.isEmpty());
    EXPECT_EQ(db->listOfBookTypes(), labels);
    EXPECT_TRUE(db->listOfAuthors().isEmpty());
    EXPECT_TRUE(db->listOfPublishers().isEmpty());
    EXPECT_TRUE(db->resourcesForKey(QString()).isEmpty());
    EXPECT_FALSE(db->source().isValid());
    EXPECT_EQ(db->lastResourceIndex(), 0);
}

TEST_F(ImportDatabase, ListsAddValuesOnce)
{
    EXPECT_FALSE(db->addAuthor(QString()));
    EXPECT_TRUE(db->addAuthor(QStringLiteral("O'Brien")));
    EXPECT_TRUE(db->hasAuthor(QStringLiteral("O'Brien")));
    EXPECT_TRUE(db->hasAuthor(QStringLiteral("o'brien")));
    EXPECT_FALSE(db->addAuthor(QStringLiteral("O'Brien")));
    EXPECT_FALSE(db->hasPublisher(QStringLiteral("O'Brien"))); // roles are apart

    AppImportDatabase::LibraryLists lists;
    lists.authors = {QStringLiteral("Ann"), QStringLiteral("Bob")};
    lists.bookTypes = {QStringLiteral("monogrph"), QStringLiteral("free text type")};
    const qsizetype types = db->listOfBookTypes().size();
    db->initLists(lists);
    db->initLists(lists);                            // rows doubled, each shown once
    EXPECT_EQ(db->listOfAuthors(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("O'Brien")}));
    EXPECT_EQ(db->listOfBookTypes().size(), types + 1); // a known type's label is listed already
    EXPECT_TRUE(db->hasBookType(QStringLiteral("free text type")));
    db->initListsWithLibraryDB(nullptr);             // nothing
}

TEST_F(ImportDatabase, StoresItemsFeedsListsAndKeepsReviews)
{
    const auto book = item(QStringLiteral("Dune"), QStringLiteral("Herbert"));
    book->setAuthors({QStringLiteral("Herbert"), QStringLiteral("Smith; J.")});
    book->setType(QStringLiteral("a type"));
    book->setGenre(QStringLiteral("SF"));
    book->setPublisher(QStringLiteral("Chilton"));
    book->setOwnerCollection(QStringLiteral("Dune saga"));
    book->setImage(QByteArray("\xff\xd8 not decoded", 14));
    book->reviews().append(std::make_shared<DBReviews>(QStringLiteral("great")));
    ASSERT_TRUE(db->updateResource(book));
    EXPECT_EQ(book->id(), 1);
    EXPECT_TRUE(db->hasAuthor(QStringLiteral("Smith; J.")));
    EXPECT_TRUE(db->hasCategory(QStringLiteral("SF")));
    EXPECT_TRUE(db->hasPublisher(QStringLiteral("Chilton")));
    EXPECT_TRUE(db->hasCollection(QStringLiteral("Dune saga")));
    EXPECT_TRUE(db->hasBookType(QStringLiteral("a type")));

    // A review added later is stored under the item's id; one already stored is not written again.
    book->reviews().append(std::make_shared<DBReviews>(QStringLiteral("second")));
    book->reviews().first()->setContent(QStringLiteral("changed"));
    book->setTitle(QStringLiteral("Dune (again)"));
    ASSERT_TRUE(db->updateResource(book));
    EXPECT_EQ(db->lastResourceIndex(), 1);           // updated, not inserted again

    const auto found = db->resourcesForKey(QString());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->title(), QStringLiteral("Dune (again)"));
    EXPECT_EQ(found.first()->authors(), book->authors());
    EXPECT_EQ(found.first()->image(), book->image()); // bytes, as stored
    QStringList reviews;
    for (const auto& review : found.first()->reviews())
        reviews.append(review->content());
    EXPECT_EQ(reviews, (QStringList{QStringLiteral("great"), QStringLiteral("second")}));
}

// The key is taken literally, apostrophes and LIKE's wildcards included.
TEST_F(ImportDatabase, SearchTakesTheKeyLiterally)
{
    for (const auto& made : {item(QStringLiteral("Tales"), QStringLiteral("O'Brien")), item(QStringLiteral("100% Sure")),
                             item(QStringLiteral("1000 Years")), item(QStringLiteral("a_b")), item(QStringLiteral("axb"))})
        ASSERT_TRUE(db->updateResource(made));
    struct Row {
        const char* why;
        const char* key;
        QStringList found;
    };
    const Row rows[] = {
        {"an apostrophe", "O'Brien", {"Tales"}},
        {"letters in either case", "o'brIEN", {"Tales"}},
        {"a percent sign is itself", "100%", {"100% Sure"}},
        {"an underscore is itself", "a_b", {"a_b"}},
        {"a backslash finds nothing", "\\", {}},
        {"every item by title for no key", "", {"100% Sure", "1000 Years", "a_b", "axb", "Tales"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QStringList found = titles(db->resourcesForKey(QString::fromUtf8(r.key)));
        if (*r.key)
            found.sort(Qt::CaseInsensitive);
        EXPECT_EQ(found, r.found);
    }
    // A book-type label finds the items whose type is its key.
    const QStringList labels = AppModelEnvironment::shared()->localizedLists().bookTypes();
    ASSERT_FALSE(labels.isEmpty());
    const auto typed = item(QStringLiteral("Typed"));
    typed->setType(AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(labels.first()));
    ASSERT_TRUE(db->updateResource(typed));
    EXPECT_TRUE(titles(db->resourcesForKey(labels.first())).contains(QStringLiteral("Typed")));
}

// Ids restart in an emptied table: no review of an old item reaches a new one.
TEST_F(ImportDatabase, EmptiedTableLeavesNoStaleReviews)
{
    EXPECT_FALSE(db->removeAllResources());
    const auto old = item(QStringLiteral("Old"), QStringLiteral("Ann"));
    old->reviews().append(std::make_shared<DBReviews>(QStringLiteral("old review")));
    ASSERT_TRUE(db->updateResource(old));
    ASSERT_TRUE(db->removeAllResources());
    EXPECT_TRUE(db->resourcesForKey(QString()).isEmpty());
    EXPECT_TRUE(db->hasAuthor(QStringLiteral("Ann")));  // the lists stay

    const auto fresh = item(QStringLiteral("New"));
    ASSERT_TRUE(db->updateResource(fresh));
    EXPECT_EQ(fresh->id(), old->id());               // the id came back
    const auto found = db->resourcesForKey(QString());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first()->reviews().isEmpty());
}

// Removing items takes their reviews with them (the last id comes back for
// the next item); items never stored are passed over; nothing stored:
// nothing changes.
TEST_F(ImportDatabase, RemovedItemsTakeTheirReviews)
{
    const auto kept = item(QStringLiteral("Kept"));
    kept->reviews().append(std::make_shared<DBReviews>(QStringLiteral("kept review")));
    const auto gone = item(QStringLiteral("Gone"));
    gone->reviews().append(std::make_shared<DBReviews>(QStringLiteral("gone review")));
    ASSERT_TRUE(db->updateResource(kept));
    ASSERT_TRUE(db->updateResource(gone));
    const qint64 goneId = gone->id();

    EXPECT_EQ(db->removeResources({item(QStringLiteral("Never stored"))}), 0);
    EXPECT_EQ(db->removeResources({gone, item(QStringLiteral("Never stored")), nullptr}), 1);
    EXPECT_EQ(titles(db->resourcesForKey(QString())), QStringList{QStringLiteral("Kept")});

    const auto fresh = item(QStringLiteral("Fresh"));
    ASSERT_TRUE(db->updateResource(fresh));
    EXPECT_EQ(fresh->id(), goneId);                  // the id came back
    for (const auto& found : db->resourcesForKey(QString())) {
        SCOPED_TRACE(found->title().toStdString());
        EXPECT_EQ(found->reviews().size(), found->title() == QLatin1String("Kept") ? 1 : 0);
    }
}

// An item the session stored may let its cover's bytes go: it reads them
// back from its row (so does a copy of it), an edit stored later leaves the
// row's cover alone, a cover set or taken away again is the item's own and
// reaches the row.
TEST_F(ImportDatabase, AnItemThatLetItsCoverGoReadsItFromItsRow)
{
    const QByteArray cover("\xff\xd8 the cover's bytes", 21);
    const auto staged = item(QStringLiteral("Staged"));
    staged->setImage(cover);
    ASSERT_TRUE(db->updateResource(staged));
    staged->letCoverStayIn(db->coverSource());
    EXPECT_FALSE(staged->valueForKey(QStringLiteral("picture")).isValid()); // the item holds them no more
    EXPECT_EQ(staged->storedImage(), cover);
    EXPECT_EQ(staged->image(), cover);
    const auto copy = std::static_pointer_cast<DBResourceForImport>(staged->clone());
    EXPECT_EQ(copy->image(), cover);
    EXPECT_EQ(ImportItemBooks::toAppBook(*copy)->book()->cover(), cover);
    EXPECT_FALSE(ImportItemBooks::toAppBook(*copy, ImportItemBooks::Cover::LeftOut)->book()->cover());

    const auto rowCover = [&] {
        const auto found = db->resourcesForKey(QString());
        if (found.size() != 1)
            return std::optional<QByteArray>();
        // A fetched row holds no bytes of its own either.
        EXPECT_TRUE(found.first()->valueForKey(QStringLiteral("picture")).toByteArray().isEmpty());
        return found.first()->image();
    };
    staged->setTitle(QStringLiteral("Edited"));
    ASSERT_TRUE(db->updateResource(staged));
    EXPECT_EQ(rowCover(), cover);

    const QByteArray other("\xff\xd8 another cover", 17);
    staged->setImage(other);
    ASSERT_TRUE(db->updateResource(staged));
    EXPECT_EQ(rowCover(), other);
    staged->letCoverStayIn(db->coverSource());
    staged->setImage(std::nullopt);
    ASSERT_TRUE(db->updateResource(staged));
    EXPECT_FALSE(rowCover());
    EXPECT_FALSE(staged->image());

    // Without bytes nothing goes: the item keeps its cover file.
    const auto bare = item(QStringLiteral("Bare"));
    ASSERT_TRUE(db->updateResource(bare));
    bare->letCoverStayIn(db->coverSource());
    EXPECT_FALSE(bare->storedImage());
}

// Rows read by id come in the order of the ids asked (more of them than one
// statement takes), ids not stored passed over, each with its own reviews
// and none of its cover's bytes: the item reads them from its row when
// asked, an item without a stored cover has none, and an edit stored from
// such an item leaves the row's cover alone.
TEST_F(ImportDatabase, RowsReadByIdComeInTheirOrderWithoutTheirCoversBytes)
{
    const QByteArray cover("\xff\xd8 a row's cover", 19);
    QList<qint64> ids;
    for (int i = 0; i < 450; ++i) {
        const auto made = item(QStringLiteral("Book %1").arg(i));
        if (i % 3 == 0)
            made->setImage(cover);
        if (i % 100 == 1)
            made->reviews().append(std::make_shared<DBReviews>(QStringLiteral("review of %1").arg(i)));
        ASSERT_TRUE(db->updateResource(made));
        ids.append(made->id());
    }
    QList<qint64> asked;                             // backwards, with an id never stored among them
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        asked.append(ids.at(i));
        if (i == 300)
            asked.append(99999);
    }
    const QList<DBResourceForImportRef> read = db->resourcesWithIds(asked);
    ASSERT_EQ(read.size(), ids.size());
    for (qsizetype k = 0; k < read.size(); ++k) {
        const qsizetype i = ids.size() - 1 - k;
        const DBResourceForImportRef& found = read.at(k);
        SCOPED_TRACE(i);
        ASSERT_EQ(found->title(), QStringLiteral("Book %1").arg(i));
        EXPECT_FALSE(found->valueForKey(QStringLiteral("picture")).isValid());
        EXPECT_EQ(found->image(), i % 3 == 0 ? std::optional<QByteArray>(cover) : std::nullopt);
        ASSERT_EQ(found->reviews().size(), i % 100 == 1 ? 1 : 0);
        if (i % 100 == 1)
            EXPECT_EQ(found->reviews().first()->valueForKey(QStringLiteral("content")).toString(),
                      QStringLiteral("review of %1").arg(i));
    }
    EXPECT_TRUE(db->resourcesWithIds({}).isEmpty());

    const DBResourceForImportRef edited = db->resourcesWithIds({ids.first()}).value(0);
    ASSERT_TRUE(edited);
    edited->setTitle(QStringLiteral("Edited"));
    ASSERT_TRUE(db->updateResource(edited));
    const DBResourceForImportRef again = db->resourcesWithIds({ids.first()}).value(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title(), QStringLiteral("Edited"));
    EXPECT_EQ(again->image(), cover);
}

// The ids of a search are those of its rows, in its order; removing rows by
// id takes their reviews (a reused id brings none back) and answers how
// many went.
TEST_F(ImportDatabase, IdsOfASearchAndRemovalById)
{
    for (const char* title : {"Delta", "alpha", "Charlie", "bravo"}) {
        const auto made = item(QString::fromLatin1(title), QStringLiteral("Ann"));
        made->reviews().append(std::make_shared<DBReviews>(QStringLiteral("on ") + QString::fromLatin1(title)));
        ASSERT_TRUE(db->updateResource(made));
    }
    for (const char* key : {"", "a", "ann", "zzz"}) {
        SCOPED_TRACE(key);
        QList<qint64> expected;
        for (const DBResourceForImportRef& found : db->resourcesForKey(QString::fromLatin1(key)))
            expected.append(found->id());
        EXPECT_EQ(db->idsForKey(QString::fromLatin1(key)), expected);
    }
    const QList<qint64> all = db->idsForKey(QString());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(db->removeResourcesWithIds({}), 0);
    EXPECT_EQ(db->removeResourcesWithIds({99999}), 0);
    const qint64 last = db->lastResourceIndex();
    EXPECT_EQ(db->removeResourcesWithIds({last, all.first(), last}), 2);
    EXPECT_EQ(db->idsForKey(QString()).size(), 2);
    const auto fresh = item(QStringLiteral("Fresh"));
    ASSERT_TRUE(db->updateResource(fresh));
    ASSERT_EQ(fresh->id(), last);                    // the id came back
    EXPECT_TRUE(db->resourcesWithIds({fresh->id()}).value(0)->reviews().isEmpty());
}

// The session database is SQLite's temporary one: rows far beyond its page
// cache (spilled to its file) read back whole, and it names no file.
TEST_F(ImportDatabase, ManyLargeRowsReadBackWhole)
{
    const QByteArray filler(256 * 1024, 'x');
    QList<DBResourceForImportRef> staged;
    for (int i = 0; i < 40; ++i) {                   // 10 MB, five times the page cache
        const auto made = item(QStringLiteral("Book %1").arg(i));
        made->setImage(filler + QByteArray::number(i));
        ASSERT_TRUE(db->updateResource(made));
        made->letCoverStayIn(db->coverSource());
        staged.append(made);
    }
    for (int i = 0; i < staged.size(); ++i)
        ASSERT_EQ(staged.at(i)->image(), filler + QByteArray::number(i)) << i;
    EXPECT_TRUE(db->connection()->fileName().isEmpty());
}
