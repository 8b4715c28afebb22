// The import pane's rows: the list shows the rows' items through every
// change, items leave the session with their rows, a filter rebuilds the
// rows from the session, and the totals line counts them.
#include "ui/import/ImportRows.h"

#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportDatabase.h"
#include "staging/ImportScanSession.h"
#include "support/TestSupport.h"
#include "ui/import/QuietScanHost.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ImportRowsTest : public ::testing::Test {
protected:
    void SetUp() override { fill(); }
    // Five items staged in the session and listed.
    void fill()
    {
        QList<DBResourceForImportRef> items;
        for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
            items.append(std::make_shared<DBResourceForImport>(QString::fromLatin1(title)));
        rows.append(session.stageNow(items));
        ASSERT_EQ(rows.count(), 5);
    }
    QStringList titles() const
    {
        QStringList out;
        for (int row = 0; row < rows.count(); ++row)
            out.append(rows.itemAt(row)->title());
        return out;
    }
    QStringList storedTitles() const
    {
        QStringList out;
        for (const DBResourceForImportRef& item : session.database()->resourcesForKey(QString()))
            out.append(item->title());
        out.sort();
        return out;
    }
    const DBResourceForImport* itemTitled(const char* title) const
    {
        for (int row = 0; row < rows.count(); ++row) {
            if (rows.itemAt(row)->title() == QLatin1String(title))
                return rows.itemAt(row).get();
        }
        return nullptr;
    }

    // The rows read the session's database only; its reports go nowhere.
    QuietScanHost host;
    ImportScanSession session{nullptr, host};
    ZNTCoreList list;
    ImportRows& rows = installed(new ImportRows(&session));

private:
    ImportRows& installed(ImportRows* model)
    {
        list.setRowModel(model);                     // the list's child from here on
        return *model;
    }
};

TEST_F(ImportRowsTest, RemovedRowsKeepTheStoreInStep)
{
    struct Row {
        const char* why;
        QList<int> removed;
        QStringList left;
    };
    const Row cases[] = {
        {"none", {}, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}},
        {"neighbours in any order", {2, 1, 3}, {"Alpha", "Epsilon"}},
        {"apart", {0, 4, 2}, {"Beta", "Delta"}},
        {"out of range ignored", {7, -1, 1}, {"Alpha", "Gamma", "Delta", "Epsilon"}},
        {"out of range beside the last row", {5, 4}, {"Alpha", "Beta", "Gamma", "Delta"}},
        {"twice", {1, 1}, {"Alpha", "Gamma", "Delta", "Epsilon"}},
    };
    for (const Row& r : cases) {
        SCOPED_TRACE(r.why);
        rows.filter(QString());                      // every item of the session listed, then gone
        rows.leaveAll();
        ASSERT_EQ(list.count(), 0);
        ASSERT_TRUE(storedTitles().isEmpty());
        fill();
        rows.removeRows(r.removed);
        EXPECT_EQ(titles(), r.left);
        EXPECT_EQ(list.count(), rows.count());
        // Rows that only left the list are still the session's.
        EXPECT_EQ(storedTitles().size(), 5);
    }
}

// Scattered rows go in one change of the list's layout: the rows that stay
// keep their selection and the current row, and the list and its totals
// follow; a selected row that went is selected no more.
TEST_F(ImportRowsTest, RowsThatStayKeepTheirSelectionWhenScatteredRowsGo)
{
    QItemSelectionModel& selection = *list.selectionModel();
    for (const int row : {1, 2, 3})
        selection.select(rows.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(rows.index(3, 0), QItemSelectionModel::NoUpdate);
    const QPersistentModelIndex epsilon = rows.index(4, 0);

    rows.removeRows({2, 0, 2});                      // twice: once
    EXPECT_EQ(titles(), (QStringList{"Beta", "Delta", "Epsilon"}));
    const auto selectedTitles = [&] {
        QStringList out;
        for (const QModelIndex& index : selection.selectedRows())
            out.append(rows.itemAt(index.row())->title());
        out.sort();
        return out;
    };
    EXPECT_EQ(selectedTitles(), (QStringList{"Beta", "Delta"}));
    EXPECT_EQ(rows.itemAt(selection.currentIndex().row())->title(), QStringLiteral("Delta"));
    EXPECT_EQ(epsilon.row(), 2);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(rows.totalsLine(int(selection.selectedRows().size())),
              QStringLiteral("Total Books: 3, Selected: 2, Edited: 0"));

    // A selected row that goes is selected no more; a row kept by index that
    // goes is no row.
    rows.removeRows({});
    rows.removeRows({2, 0});
    rows.removeRows({});
    EXPECT_EQ(titles(), (QStringList{"Delta"}));
    EXPECT_EQ(selectedTitles(), (QStringList{"Delta"}));
    EXPECT_FALSE(epsilon.isValid());
}

// The list removes rows by itself too (its removeAll): the items follow.
TEST_F(ImportRowsTest, RowsTheListRemovesTakeTheirItems)
{
    ASSERT_TRUE(list.model()->removeRows(1, 2));
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Delta", "Epsilon"}));
    EXPECT_EQ(rows.count(), list.count());
    EXPECT_EQ(rows.totalsLine(0), QStringLiteral("Total Books: 3, Selected: 0, Edited: 0"));
    EXPECT_FALSE(list.model()->removeRows(2, 2));   // beyond the last row: nothing goes
    EXPECT_EQ(rows.count(), 3);
    list.removeAll();
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(storedTitles().size(), 5);            // the items stay the session's
}

TEST_F(ImportRowsTest, LeavingRowsLeaveTheSession)
{
    rows.leave({itemTitled("Beta"), itemTitled("Delta")});
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Gamma", "Epsilon"}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(storedTitles(), (QStringList{"Alpha", "Epsilon", "Gamma"}));
    EXPECT_EQ(rows.rowOf(itemTitled("Gamma")), 1);

    // A filter rebuilds the rows from the session: what left stays gone.
    rows.filter(QString());
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Epsilon", "Gamma"}));
    EXPECT_EQ(list.count(), 3);

    rows.remove({0, 2});
    EXPECT_EQ(titles(), QStringList{"Epsilon"});
    EXPECT_EQ(storedTitles(), QStringList{"Epsilon"});

    rows.leaveAll();
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(storedTitles().isEmpty());
}

TEST_F(ImportRowsTest, MergedRowsLeaveTheListAndTheSession)
{
    const char* files[] = {"/x/alpha.pdf", "/x/beta.epub", "/x/gamma.epub", "/x/delta.mobi", "/x/epsilon.epub"};
    for (int row = 0; row < rows.count(); ++row)
        rows.itemAt(row)->setFilesList({FolderItem(QString::fromLatin1(files[row]))});
    list.setSelectionType(ZNTCoreList::SelectionType::multiple);
    list.selectAll();
    EXPECT_TRUE(rows.merge(1, {0, 1, 3}));          // Alpha and Delta into Beta, never Beta into itself
    EXPECT_EQ(titles(), (QStringList{"Beta", "Gamma", "Epsilon"}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.selectedCount(), 3);
    EXPECT_EQ(storedTitles(), (QStringList{"Beta", "Epsilon", "Gamma"}));
    EXPECT_FALSE(rows.merge(0, {0, 9}));
    EXPECT_EQ(rows.totalsLine(list.selectedCount()), QStringLiteral("Total Books: 3, Selected: 3, Edited: 0"));
}

// A row without a file (a book found on the web) merges like any other,
// giving and taking.
TEST_F(ImportRowsTest, RowsWithoutAFileMerge)
{
    rows.itemAt(1)->setFilesList({FolderItem(QStringLiteral("/x/beta.epub"))});
    EXPECT_TRUE(rows.merge(1, {0}));                // Alpha, no file, into Beta
    EXPECT_EQ(titles(), (QStringList{"Beta", "Gamma", "Delta", "Epsilon"}));
    EXPECT_TRUE(rows.merge(3, {0}));                // Beta, with its file, into Epsilon, none
    EXPECT_EQ(titles(), (QStringList{"Gamma", "Delta", "Epsilon"}));
    EXPECT_EQ(rows.itemAt(2)->file().path(), QStringLiteral("/x/beta.epub"));
    EXPECT_EQ(storedTitles(), (QStringList{"Delta", "Epsilon", "Gamma"}));
}

TEST_F(ImportRowsTest, TheTotalsLineCountsRowsAndSelection)
{
    EXPECT_EQ(rows.totalsLine(2), QStringLiteral("Total Books: 5, Selected: 2, Edited: 0"));
    rows.removeRows({0});
    EXPECT_EQ(rows.totalsLine(0), QStringLiteral("Total Books: 4, Selected: 0, Edited: 0"));
    // Showing items in the form is no edit.
    rows.setEditing({rows.itemAt(0), rows.itemAt(1)});
    EXPECT_EQ(rows.totalsLine(1), QStringLiteral("Total Books: 4, Selected: 1, Edited: 0"));
    EXPECT_FALSE(rows.storeEdits());
    EXPECT_TRUE(rows.editing().isEmpty());
}

// A long list holds its rows' ids, not their items: once no one else holds
// them, the items of rows asked for long ago are let go and read again from
// the session when asked, with what was stored of them; an item someone
// still holds (the form's) is the one the row gives, unstored changes and
// all, however many rows were asked for since.
TEST_F(ImportRowsTest, ALongListHoldsItsIdsAndReadsItsItemsAsAsked)
{
    rows.leaveAll();
    QList<DBResourceForImportRef> staged;
    for (int i = 0; i < 3000; ++i)
        staged.append(std::make_shared<DBResourceForImport>(QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0'))));
    rows.append(session.stageNow(staged));
    ASSERT_EQ(rows.count(), 3000);
    QList<std::weak_ptr<DBResourceForImport>> handedIn(staged.cbegin(), staged.cend());
    staged.clear();
    const auto alive = [](const QList<std::weak_ptr<DBResourceForImport>>& items) {
        return std::count_if(items.cbegin(), items.cend(), [](const auto& item) { return !item.expired(); });
    };
    EXPECT_LT(alive(handedIn), 1000) << "the rows keep the last items, not every one";

    const DBResourceForImportRef shown = rows.itemAt(10);
    ASSERT_TRUE(shown);
    shown->setNotes({QStringLiteral("not stored yet")});
    rows.itemAt(20)->setTitle(QStringLiteral("Changed, never stored"));
    const DBResourceForImportRef stored = rows.itemAt(30);
    stored->setTitle(QStringLiteral("Stored"));
    rows.storeChanged(stored);
    QList<std::weak_ptr<DBResourceForImport>> asked;
    for (int row = 0; row < rows.count(); ++row) {
        ASSERT_EQ(rows.idAt(row) > 0, true);
        asked.append(rows.itemAt(row));
    }
    EXPECT_LT(alive(asked), 1000) << "rows asked for once are let go again";
    EXPECT_EQ(rows.itemAt(10), shown);
    EXPECT_EQ(rows.itemAt(10)->notes(), QStringList{QStringLiteral("not stored yet")});
    EXPECT_EQ(rows.itemAt(20)->title(), QStringLiteral("Book 0020")) << "read again: what was stored";
    EXPECT_EQ(rows.itemAt(30)->title(), QStringLiteral("Stored"));
    EXPECT_EQ(rows.rowOf(shown.get()), 10);
    EXPECT_EQ(rows.rowOfId(rows.idAt(2999)), 2999);
    EXPECT_FALSE(rows.itemAt(3000));
    EXPECT_EQ(rows.idAt(-1), 0);
}

} // namespace

// Rows painted over and over keep their place among the items kept: the
// items read ahead below them stay at hand for the scroll to come.
TEST_F(ImportRowsTest, RepaintedRowsDoNotPushOutTheRowsReadAhead)
{
    rows.leaveAll();
    QList<DBResourceForImportRef> staged;
    for (int i = 0; i < 1000; ++i)
        staged.append(std::make_shared<DBResourceForImport>(QStringLiteral("Book %1").arg(i)));
    rows.append(session.stageNow(staged));
    staged.clear();
    rows.takeHeld();                                 // nothing at hand now
    EXPECT_FALSE(rows.itemAtHand(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.itemAtHand(0) != nullptr; }, 10000));
    ASSERT_TRUE(rows.itemAtHand(200)) << "read ahead below the painted row";
    for (int paint = 0; paint < 600; ++paint) {
        for (int row = 0; row < 30; ++row)
            ASSERT_TRUE(rows.itemAtHand(row));
    }
    const DBResourceForImportRef below = rows.itemAtHand(200);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->title(), QStringLiteral("Book 200"));
}
