// The frames the library's writes run in (LibraryConnection::inOneFrame):
// what a frame wrote stays or goes whole, a failed frame runs its undo and
// leaves the failing write's code, a frame nests in the caller's; and the
// ids a failed write set are given back (IdSnapshot).
#include "LibraryTestSupport.h"

#include "database/records/DBCollection.h"

namespace {

const QString kAddNote = QStringLiteral("INSERT INTO annotations (role, content) VALUES ('note', ?)");
const QString kNoSuchTable = QStringLiteral("INSERT INTO no_such_table (content) VALUES (?)");
constexpr qint64 kSqliteError = 1;                   // SQLITE_ERROR: what a statement naming no table leaves

class WriteFramesTest : public LibraryFolderTest {
protected:
    LibraryConnection& connection() { return db->connection(); }
    // One note written in a frame of its own, then, when failing, a write that fails.
    bool noteFrame(const QString& note, bool failing, int& undone)
    {
        return connection().inOneFrame(
            [&] { return connection().run(kAddNote, {note}) && (!failing || connection().run(kNoSuchTable, {note})); },
            [&] { ++undone; });
    }
    QVariantList notes() const { return column(QStringLiteral("SELECT content FROM annotations ORDER BY id")); }
};

TEST_F(WriteFramesTest, AFrameKeepsAllItWroteOrNothing)
{
    struct Row {
        const char* why;
        bool failing;
        bool stays;
        int undone;
        qint64 status;
    };
    const Row rows[] = {
        {"a frame whose writes succeed stays, its undo unused", false, true, 0, 0},
        {"a frame with a failing write leaves none of its rows, and undoes", true, false, 1, kSqliteError},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        exec(QStringLiteral("DELETE FROM annotations"));
        int undone = 0;
        EXPECT_EQ(noteFrame(QStringLiteral("kept"), r.failing, undone), r.stays);
        EXPECT_EQ(notes(), r.stays ? QVariantList{QStringLiteral("kept")} : QVariantList{});
        EXPECT_EQ(undone, r.undone);
        EXPECT_EQ(db->error(), r.status);
    }
}

TEST_F(WriteFramesTest, AFailedInnerFrameLeavesTheOuterFramesWrites)
{
    int undone = 0;
    const bool outer = connection().inOneFrame([&] {
        const bool before = connection().run(kAddNote, {QStringLiteral("outer")});
        const bool inner = noteFrame(QStringLiteral("inner"), true, undone);
        return before && !inner && connection().run(kAddNote, {QStringLiteral("after")});
    });
    EXPECT_TRUE(outer);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(notes(), (QVariantList{QStringLiteral("outer"), QStringLiteral("after")}));
}

TEST_F(WriteFramesTest, AFrameOnALibraryNotOpenWritesNothing)
{
    AppDatabase closed;
    bool written = false;
    EXPECT_FALSE(closed.connection().inOneFrame([&] { return written = true; }));
    EXPECT_FALSE(written);
}

TEST_F(WriteFramesTest, ASnapshotGivesBackTheColumnsAsTheyWereFirst)
{
    auto record = std::make_shared<DBCollection>();
    Dictionary data = record->data();
    data.setValue(QString(DBObjectCore::kColumnId), 5);
    data.setValue(QString(DBCollection::kColumnPictureID), 7);
    const std::initializer_list<QLatin1String> columns = {DBObjectCore::kColumnId, DBCollection::kColumnPictureID,
                                                          DBCollection::kColumnLocationID};
    LibraryConnection::IdSnapshot ids;
    ids.keep(record, columns);
    data.setValue(QString(DBObjectCore::kColumnId), 9);
    data.setValue(QString(DBCollection::kColumnLocationID), 3);
    ids.keep(record, columns);                       // kept again after a first write
    data.setValue(QString(DBObjectCore::kColumnId), 12);
    data.setValue(QString(DBCollection::kColumnPictureID), 8);

    ids.restore();
    EXPECT_EQ(data.value(QString(DBObjectCore::kColumnId)).toLongLong(), 5);
    EXPECT_EQ(data.value(QString(DBCollection::kColumnPictureID)).toLongLong(), 7);
    EXPECT_FALSE(data.hasKey(QString(DBCollection::kColumnLocationID))) << "a column that was absent is absent again";
}

} // namespace
