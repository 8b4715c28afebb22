// The import pane's items: the short form following the selection (its
// three states, the slide and its end geometry, items read on a worker),
// merging selected items (by the command and by rows dropped on a row) and
// deleting them, each checked in the session's SQLite too.
#include "ImportPaneTestSupport.h"
#include "support/TestSupport.h"

#include "support/ScreenshotSupport.h"

#include "core/Variant.h"
#include "staging/AppImportDatabase.h"
#include "database/records/DBReviews.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/import/BookFormShortView.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class ImportPaneItems : public ImportPaneTest {
protected:
    // A pane of its own size over the parent, without a session.
    BooksImportView* bare(const QSize& size = QSize(900, 525))
    {
        pane = new BooksImportView(db, parent.get());
        pane->resize(size);
        pane->show();
        return pane;
    }
    // An item of one file, taken as read (its metadata is what is set here).
    DBResourceForImportRef staged(const QString& title, const QString& file)
    {
        const QString path = sourcePath(file);
        if (file.endsWith(QLatin1String(".epub")))
            epub(file, title);
        else
            writeFile(path, "%PDF-1.4 not really");
        auto item = std::make_shared<DBResourceForImport>(title);
        item->setFilesList({FolderItem(path)});
        item->setLanguage(QStringLiteral("en"));
        item->setLoaded(true);
        pane->p_threadItemFound(item);
        return pane->itemAt(int(pane->controls().list->count()) - 1);
    }
    void select(const QList<int>& rows)
    {
        // At once, as a click or a shift-click changes it.
        ZNTCoreList* list = pane->controls().list;
        QItemSelection selection;
        for (const int row : rows)
            selection.select(list->model()->index(row, 0), list->model()->index(row, 0));
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Runs the event loop until the form took the last items and any slide ended.
    bool settled()
    {
        return QTest::qWaitFor([&] { return !pane->isLoadingItems() && !pane->isTransitioning(); }, 10000);
    }
    // sql: one row, its count named n.
    qint64 storedCount(const QString& sql, const QVariantList& values = {})
    {
        const auto rows = pane->tempDB()->fetch(sql, values);
        return rows.isEmpty() ? -1 : rows.first()->data().value(QStringLiteral("n")).toLongLong();
    }
    // The session's database as a file of it holds it, byte for byte.
    QByteArray sessionBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.db"));
        {
            const auto copy = ZNTDatabaseLib::SQLiteConnection::create();
            if (!copy->openFile(path, true) || !pane->tempDB()->connection()->backupTo(*copy))
                return QByteArray();
            copy->close();
        }
        return readFile(path);
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < pane->controls().list->count(); ++row)
            texts.append(pane->rowLook(row).text);
        return texts;
    }
};

} // namespace

// ---- Merging

TEST_F(ImportPaneItems, MergeTakesEachMissingFormatOnceAndStoresTheReceivingItem)
{
    struct Case {
        const char* why;
        QList<int> selected;                         // rows of A (epub), B (pdf), C (pdf)
        int into;                                    // -1: the command; else rows dropped on that row
        QStringList rowsAfter;                       // as painted after an empty-key filter
    };
    const Case cases[] = {
        {"the command, A first: B into A, C stays", {0, 1, 2}, -1, {"A (EPUB,PDF)", "C (PDF)"}},
        {"one row: nothing merges", {1}, -1, {"A (EPUB)", "B (PDF)", "C (PDF)"}},
        {"dropped on a selected row: not into itself", {0, 1, 2}, 0, {"A (EPUB,PDF)", "C (PDF)"}},
        {"dropped on a row not selected", {1, 2}, 0, {"A (EPUB,PDF)", "C (PDF)"}},
        {"dropped on B: A comes in, C has B's format", {0, 2}, 1, {"B (PDF,EPUB)", "C (PDF)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        bare();
        staged(QStringLiteral("A"), QStringLiteral("a.epub"));
        staged(QStringLiteral("B"), QStringLiteral("b.pdf"));
        staged(QStringLiteral("C"), QStringLiteral("c.pdf"));
        select(c.selected);
        if (c.into == -1)
            pane->p_createMergedBook(-1);
        else
            pane->p_dropOnRow(c.into);
        ASSERT_TRUE(settled());
        pane->p_booksForKey(QString());
        EXPECT_EQ(rowTexts(), c.rowsAfter);
        EXPECT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM resource")), c.rowsAfter.size());
        delete pane.data();
    }
}

// The receiving item without formats takes the first item whatever its
// format, and the next ones are tested against what that brought.
TEST_F(ImportPaneItems, MergeIntoAnItemWithoutFormats)
{
    bare();
    auto web = std::make_shared<DBResourceForImport>(QStringLiteral("Web"));
    web->setAuthors({QStringLiteral("Lee")});
    pane->p_threadItemFound(web);
    staged(QStringLiteral("P1"), QStringLiteral("p1.pdf"));
    staged(QStringLiteral("P2"), QStringLiteral("p2.pdf"));
    select({0, 1, 2});
    pane->p_createMergedBook(-1);
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("Web (PDF)"), QStringLiteral("P2 (PDF)")}));
    EXPECT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM resource WHERE title = ?"), {QStringLiteral("P1")}), 0);
}

// Rows of the list dragged onto a row (what the list's drag events call:
// Qt delivers no made-up drag events to a widget outside a real drag): the
// highlight follows the drag and goes with the drop.
TEST_F(ImportPaneItems, RowsDroppedOnARowMerge)
{
    bare();
    staged(QStringLiteral("A"), QStringLiteral("a.epub"));
    staged(QStringLiteral("B"), QStringLiteral("b.pdf"));
    staged(QStringLiteral("C"), QStringLiteral("c.pdf"));
    select({1});
    ASSERT_TRUE(settled());
    pane->p_dragOverRow(2);
    EXPECT_EQ(pane->lastDragOverRow(), 2);
    pane->p_dragOverRow(0);
    EXPECT_EQ(pane->lastDragOverRow(), 0);
    pane->p_dropOnRow(0);
    EXPECT_EQ(pane->lastDragOverRow(), -1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("A (EPUB,PDF)"), QStringLiteral("C (PDF)")}));
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 2, Selected: 0, Edited: 0"));

    // Below the last row or beside the rows: nothing merges.
    select({1});
    pane->p_dragOverRow(-1);
    pane->p_dropOnRow(-1);
    EXPECT_EQ(pane->lastDragOverRow(), -1);
    EXPECT_EQ(pane->controls().list->count(), 2);
}

// ---- Deleting

TEST_F(ImportPaneItems, DeleteRemovesRowsRecordsReviewsAndPendingEdits)
{
    bare();
    staged(QStringLiteral("A"), QStringLiteral("a.epub"));
    const DBResourceForImportRef b = staged(QStringLiteral("B"), QStringLiteral("b.epub"));
    staged(QStringLiteral("C"), QStringLiteral("c.pdf"));
    auto review = std::make_shared<DBReviews>(Dictionary::create());
    review->setValueForKey(QStringLiteral("content"), QStringLiteral("fine"));
    b->setReviews({review});
    ASSERT_TRUE(pane->tempDB()->updateResource(b));
    ASSERT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM reviews")), 1);

    select({1});
    ASSERT_TRUE(settled());
    ASSERT_NE(pane->bookForm(), nullptr);
    pane->bookForm()->TextTitle()->setText(QStringLiteral("B edited"));   // pending in the form
    select({1, 2});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(pane->controls().list, &del);
    ASSERT_TRUE(settled());

    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM resource")), 1);
    EXPECT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM reviews")), 0);
    EXPECT_EQ(pane->selectedCount(), 0);
    EXPECT_EQ(pane->bookForm(), nullptr);
    EXPECT_EQ(pane->controls().list->width(), pane->width());
    EXPECT_EQ(pane->controls().report->text(), QStringLiteral("Total Books: 1, Selected: 0, Edited: 0"));
    pane->p_booksForKey(QString());
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("A")}) << "a deleted item came back";

    // Its file may be listed again.
    pane->dropItems({FolderItem(sourcePath(QStringLiteral("b.epub")))});
    ASSERT_TRUE(waitForTasks(1));
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// ---- The form following the selection

TEST_F(ImportPaneItems, FormFollowsTheSelection)
{
    bare();
    const DBResourceForImportRef a = staged(QStringLiteral("A"), QStringLiteral("a.epub"));
    const DBResourceForImportRef b = staged(QStringLiteral("B"), QStringLiteral("b.pdf"));
    staged(QStringLiteral("C"), QStringLiteral("c.pdf"));
    const int full = pane->width();

    struct Step {
        const char* why;
        QList<int> selected;
        bool all;                                    // the "edit all selected" command after the change
        int shown;                                   // items the form edits; 0: no form
        DBResourceForImportRef first;
        const char* report;
    };
    const Step steps[] = {
        // Showing items in the form is no edit: nothing is counted edited.
        {"one row", {1}, false, 1, b, "Total Books: 3, Selected: 1, Edited: 0"},
        {"three rows: the first alone", {0, 1, 2}, false, 1, a, "Total Books: 3, Selected: 3, Edited: 0"},
        {"three rows, all of them", {0, 1, 2}, true, 3, a, "Total Books: 3, Selected: 3, Edited: 0"},
        {"none: the form goes", {}, false, 0, nullptr, "Total Books: 3, Selected: 0, Edited: 0"},
        {"one again: a new form", {0}, false, 1, a, "Total Books: 3, Selected: 1, Edited: 0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        select(s.selected);
        if (s.all)
            pane->p_editSelection(true);
        ASSERT_TRUE(settled());
        EXPECT_EQ(pane->controls().report->text(), QString::fromUtf8(s.report));
        if (s.shown == 0) {
            EXPECT_EQ(pane->bookForm(), nullptr);
            EXPECT_EQ(pane->controls().list->width(), full);
            EXPECT_TRUE(pane->editingList().isEmpty());
            continue;
        }
        BookFormShortView* form = pane->bookForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->editedItems().size(), s.shown);
        EXPECT_EQ(form->book(), s.first);
        EXPECT_EQ(form->isComboMode(), s.shown > 1);
        EXPECT_EQ(pane->editingList().size(), s.shown);
        // The slide's end: the list narrowed by the form's width, the form
        // beside it as high as the list, its labels white.
        const int designWidth = BookFormShortView::kDesignSize.width();
        const int target = full - designWidth;
        EXPECT_EQ(pane->controls().list->width(), target);
        ASSERT_NE(pane->bookFormFrame(), nullptr);
        EXPECT_EQ(pane->bookFormFrame()->geometry(),
                  QRect(target + 2, pane->controls().list->y(), designWidth, pane->controls().list->height()));
        EXPECT_TRUE(pane->bookFormFrame()->isAncestorOf(form));
        EXPECT_EQ(form->LabelTitle()->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    // Showing and leaving items stores nothing: nothing was edited.
    for (const DBResourceForImportRef& item : {a, b})
        EXPECT_FALSE(item->contentsChanged());
}

// Rows are drawn without icons while the form slides; a new slide ends the
// running one where it was going; a pane narrower than the form gives the
// list no width, never less.
TEST_F(ImportPaneItems, SlideRunsOnTheEventLoopAndEndsAtItsGeometry)
{
    bare(QSize(1000, 525));
    staged(QStringLiteral("A"), QStringLiteral("a.epub"));
    QSignalSpy ended(pane, &BooksImportView::slideFinished);
    select({0});
    EXPECT_TRUE(pane->isTransitioning());
    EXPECT_GT(pane->controls().list->width(), 1000 - BookFormShortView::kDesignSize.width());
    ASSERT_TRUE(settled());
    EXPECT_EQ(ended.size(), 1);

    select({});
    select({0});                                     // the slide out ends at once, the new one starts
    EXPECT_EQ(ended.size(), 2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ended.size(), 3);
    EXPECT_EQ(pane->controls().list->width(), 1000 - BookFormShortView::kDesignSize.width());

    select({});
    ASSERT_TRUE(settled());
    pane->resize(400, 525);
    select({0});
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane->controls().list->width(), 0);
    EXPECT_EQ(pane->bookFormFrame()->x(), 2);
}

// An item never read is read on a worker; the form shows it when it
// arrives, and the session stores what was read. An item without a
// language shows none and is given none.
TEST_F(ImportPaneItems, UnreadItemIsReadBeforeTheFormShowsIt)
{
    bare();
    epub(QStringLiteral("read.epub"), QStringLiteral("The Real Title"), {QStringLiteral("Ann Lee")});
    auto item = std::make_shared<DBResourceForImport>(QStringLiteral("read.epub"));
    item->setFilesList({FolderItem(sourcePath(QStringLiteral("read.epub")))});
    pane->p_threadItemFound(item);
    const DBResourceForImportRef listed = pane->itemAt(0);
    ASSERT_FALSE(listed->loaded());

    QSignalSpy shown(pane, &BooksImportView::itemsShown);
    select({0});
    EXPECT_TRUE(pane->isLoadingItems());
    EXPECT_EQ(shown.size(), 0);
    ASSERT_TRUE(settled());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(listed->loaded());
    ASSERT_NE(pane->bookForm(), nullptr);
    EXPECT_EQ(pane->bookForm()->TextTitle()->text(), QStringLiteral("The Real Title"));
    EXPECT_FALSE(listed->contentsChanged());
    EXPECT_EQ(storedCount(QStringLiteral("SELECT count(*) AS n FROM resource WHERE title = ?"), {QStringLiteral("The Real Title")}), 1);

    auto bare = std::make_shared<DBResourceForImport>(QStringLiteral("No Language"));
    bare->setLoaded(true);
    pane->p_threadItemFound(bare);
    select({1});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pane->itemAt(1)->language().isEmpty());
    EXPECT_TRUE(pane->bookForm()->ComboLanguage()->currentText().isEmpty());
    EXPECT_FALSE(pane->itemAt(1)->contentsChanged());
}

// Showing books changes none of them: clicks and shift- and ctrl-clicks on
// the rows of a scanned folder leave the items as read (a book without a
// language keeps none, shown as an empty box) and the session's database
// byte for byte.
TEST_F(ImportPaneItems, ShowingRowsLeavesTheItemsAndTheSessionAsTheyWere)
{
    epub(QStringLiteral("a.epub"), QStringLiteral("Deutsch"), {QStringLiteral("Ann Lee")}, true, QStringLiteral("de"));
    epub(QStringLiteral("b.epub"), QStringLiteral("Languageless"), {QStringLiteral("Bo Ek")}, true, QString());
    epub(QStringLiteral("c.epub"), QStringLiteral("English"), {}, false);
    {
        // A PDF: a kind the scan lists without reading it whole.
        QPdfWriter pdf(sourcePath(QStringLiteral("d.pdf")));
        pdf.setTitle(QStringLiteral("Paper"));
        QPainter painter(&pdf);
        painter.drawText(100, 100, QStringLiteral("Paper"));
    }
    open(ImportSource::Folder, FolderItem(mSources.path()));
    ASSERT_TRUE(waitForTasks(1));
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->controls().list->count(), 4);
    QHash<QString, QString> languages;
    for (int row = 0; row < 4; ++row)
        languages.insert(pane->itemAt(row)->title(), pane->itemAt(row)->language());
    ASSERT_EQ(languages.value(QStringLiteral("Languageless")), QString());
    const QByteArray before = sessionBytes();
    ASSERT_FALSE(before.isEmpty());

    ZNTCoreList* list = pane->controls().list;
    const auto click = [&](const QString& title, Qt::KeyboardModifiers modifiers) {
        for (int row = 0; row < list->count(); ++row) {
            if (pane->itemAt(row)->title() != title)
                continue;
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
            return;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    };
    struct Step {
        const char* title;
        Qt::KeyboardModifiers modifiers;
        const char* shownLanguage;                   // in the form's box; none: combo mode, empty
    };
    const Step steps[] = {
        {"Languageless", Qt::NoModifier, ""},
        {"Deutsch", Qt::NoModifier, "German"},
        {"Languageless", Qt::NoModifier, ""},
        {"English", Qt::ShiftModifier, nullptr},
        {"Deutsch", Qt::ControlModifier, nullptr},
        {"English", Qt::NoModifier, "English"},
        {"Paper", Qt::NoModifier, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.title) + (s.modifiers ? " with a modifier" : ""));
        click(QString::fromLatin1(s.title), s.modifiers);
        ASSERT_TRUE(settled());
        ASSERT_NE(pane->bookForm(), nullptr);
        if (s.shownLanguage)
            EXPECT_EQ(pane->bookForm()->ComboLanguage()->currentText(), QString::fromLatin1(s.shownLanguage));
        EXPECT_TRUE(pane->controls().report->text().endsWith(QLatin1String(", Edited: 0")))
            << pane->controls().report->text().toStdString();
        EXPECT_EQ(sessionBytes(), before);
    }
    // Leaving the last row shown is no edit either.
    select({});
    ASSERT_TRUE(settled());
    for (int row = 0; row < 4; ++row) {
        const DBResourceForImportRef item = pane->itemAt(row);
        EXPECT_EQ(item->language(), languages.value(item->title())) << item->title().toStdString();
        EXPECT_FALSE(item->contentsChanged());
    }
    EXPECT_EQ(sessionBytes(), before);

    // Imported, each book has the language it came with, none for none.
    pane->p_doImport(false);
    ASSERT_TRUE(waitClosed());
    const QVariantList stored = column(QStringLiteral("SELECT language FROM resource WHERE title = ?"),
                                       {QStringLiteral("Languageless")});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toString(), QString());
    EXPECT_EQ(column(QStringLiteral("SELECT language FROM resource WHERE title = ?"), {QStringLiteral("Deutsch")}),
              QVariantList{QStringLiteral("de")});
}

// Clicking through rows (one, a shift-click to three) counts nothing as
// edited; a title typed into the form counts its item once, however often
// it is shown again, until the item leaves the list.
TEST_F(ImportPaneItems, OnlyATypedChangeCountsAsAnEdit)
{
    bare();
    staged(QStringLiteral("A"), QStringLiteral("a.epub"));
    staged(QStringLiteral("B"), QStringLiteral("b.epub"));
    staged(QStringLiteral("C"), QStringLiteral("c.pdf"));
    ZNTCoreList* list = pane->controls().list;
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
        return settled();
    };
    const auto report = [&] { return pane->controls().report->text(); };

    ASSERT_TRUE(click(0, Qt::NoModifier));
    ASSERT_TRUE(click(2, Qt::ShiftModifier));
    EXPECT_EQ(report(), QStringLiteral("Total Books: 3, Selected: 3, Edited: 0"));
    ASSERT_TRUE(click(1, Qt::NoModifier));
    EXPECT_EQ(report(), QStringLiteral("Total Books: 3, Selected: 1, Edited: 0"));

    ASSERT_NE(pane->bookForm(), nullptr);
    QLineEdit* title = pane->bookForm()->TextTitle();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" revised"));
    ASSERT_TRUE(click(0, Qt::NoModifier));
    EXPECT_EQ(report(), QStringLiteral("Total Books: 3, Selected: 1, Edited: 1"));
    for (const int row : {1, 2, 1}) {
        ASSERT_TRUE(click(row, Qt::NoModifier));
        EXPECT_EQ(report(), QStringLiteral("Total Books: 3, Selected: 1, Edited: 1")) << "row " << row;
    }
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("B revised"), QStringLiteral("C")}));

    // The edited item deleted: no edit is left to count.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    ASSERT_TRUE(settled());
    EXPECT_EQ(report(), QStringLiteral("Total Books: 2, Selected: 0, Edited: 0"));
}

// A person's look: the pane with the form showing one book.
TEST_F(ImportPaneItems, FormShowingOneBookScreenshot)
{
    epub(QStringLiteral("shelf/dune.epub"), QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")});
    epub(QStringLiteral("shelf/emma.epub"), QStringLiteral("Emma"), {QStringLiteral("Jane Austen")});
    open(ImportSource::Folder, FolderItem(sourcePath(QStringLiteral("shelf"))));
    ASSERT_TRUE(waitForTasks(1));
    select({0});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->bookForm()->workPending(); }, 10000));
    // The list is lower than the form's design: the form keeps its height
    // (it scrolls) rather than pushing its fields onto each other.
    BookFormShortView* form = pane->bookForm();
    EXPECT_LT(pane->controls().list->height(), BookFormShortView::kDesignSize.height());
    EXPECT_GE(form->height(), BookFormShortView::kDesignSize.height());
    EXPECT_GT(form->TextSynopsis()->height(), 0);
    EXPECT_GE(form->LabelSource()->y(), form->ComboCollection()->geometry().bottom());
    const QImage picture = pane->window()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    saveScreenshot(picture, QStringLiteral("import_pane_form_one_book"));
}
