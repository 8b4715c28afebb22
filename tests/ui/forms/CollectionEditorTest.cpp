// The collection-membership editor on a real library, shown in a drawn
// popover: titles complete as they are typed, numbers take integers from -1
// up, and the commit stores the memberships on a writer and posts only a
// change, with the very book it was handed.
#include "ui/forms/FormsLibrarySupport.h"
#include "support/ScreenshotSupport.h"
#include "support/QuietShell.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/forms/BookCollectionEditView.h"
#include "library/LibraryCollections.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Tests drive the editor through real mouse and key events, then compare three views of the
// outcome: the rows the list shows, the link rows in the database and the posts the shell
// recorded.
class CollectionEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is the book the editor opens. The second book is there to hold number 4 in Harbour
        // Tales, so that the collection has a highest number although this book is not in it.
        book = library.addBook(QStringLiteral("The Quay"));
        const AppBookRef other = library.addBook(QStringLiteral("Fourth Tide"));
        harbour = library.addCollection(QStringLiteral("Harbour Tales"));
        for (const char* title : {"Heron Quartet", "007 Files", "\u00c9cume"})
            library.addCollection(QString::fromUtf8(title));
        // Harbour Tales' highest number is 4; the book is in Heron Quartet as 2.
        harbour->setIndexOfAssociatedBook(4);
        ASSERT_TRUE(LibraryCollections(*library.db).updateCollectionsAssociatedToBook(other, {harbour}));
        // A number travels on the collection object: it is set there first, and the update then
        // writes it into the link row of that book. Setting it after the update would leave the
        // stored link without it.
        auto heron = library.db->collection(QStringLiteral("Heron Quartet"), BookDetails());
        heron->setIndexOfAssociatedBook(2);
        ASSERT_TRUE(LibraryCollections(*library.db).updateCollectionsAssociatedToBook(book, {heron}));
        window.resize(800, 500);
        anchor = new QPushButton(QStringLiteral("Series"), &window);
        anchor->setGeometry(300, 40, 120, 24);
        window.show();
    }
    // A failed commit leaves its popover open, so it is closed here; the pointer is null if the
    // popover is already gone. Widgets handed to deleteLater are then deleted at once, while the
    // window and the library still exist.
    void TearDown() override
    {
        if (popup)
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The editor in a drawn popover below the anchor, loaded with the book.
    BookCollectionEditView* open()
    {
        popup = new ZNTPopupView(QSize(460, 205));
        editor = new BookCollectionEditView;
        popup->setAttachedView(editor);
        popup->showRelativeToRect(std::nullopt, anchor, ZNTGUIUtilities::rectEdge::bottom);
        editor->setBook(book);
        // The rows arrive some time after setBook returns. Without this wait a test could read or
        // edit a list that is still being filled.
        EXPECT_TRUE(settle([&] { return !editor->isLoading(); }));
        return editor;
    }
    QStringList shown() const
    {
        QStringList rows;
        for (int row = 0; row < editor->ListCollections()->count(); ++row)
            rows.append(editor->ListCollections()->rows()->cell(row, 0) + u'#' + editor->ListCollections()->rows()->cell(row, 1));
        return rows;
    }
    CompletingTitleField* titleField() const { return editor->ListCollections()->findChild<CompletingTitleField*>(); }
    void commit()
    {
        QTest::mouseClick(editor->SBtnCommit(), Qt::LeftButton, Qt::NoModifier, QPoint(13, 11));
        // A commit ends in one of two ways: the popover closes, or it stays open with the editor
        // no longer committing. The popover is asked first, so that the editor is not read once
        // the popover is gone. After the deferred deletion below popup may be null, so tests
        // accept null as closed.
        EXPECT_TRUE(settle([&] { return popup.isNull() || popup->isClosed() || !editor->isCommitting(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Posts pile up over the whole test, so the counts are totals and not those of the last
    // commit.
    QList<QuietShell::Post> changes() const
    {
        QList<QuietShell::Post> found;
        for (const QuietShell::Post& post : shell.posts)
            if (post.name == QLatin1String("changedBookCollections"))
                found.append(post);
        return found;
    }
    // Reads the database and not the editor, and just for this book: Harbour Tales with 4 belongs
    // to the other one and does not appear. A row carries column name, type and value, as in
    // "resourceIndexInCollection=qlonglong:2".
    QStringList links() const
    {
        return library.rows(QStringLiteral("SELECT c.title, l.resourceIndexInCollection FROM resource_collection_link l, collection c "
                                           "WHERE l.collectionID = c.id AND l.resourceID = %1 ORDER BY l.id")
                                .arg(book->resource()->id()));
    }

    QuietShell shell;
    FormsLibrary library{QStringLiteral("Series")};
    AppBookRef book;
    AppBookCollectionRef harbour;
    QWidget window;
    QPushButton* anchor = nullptr;
    QPointer<ZNTPopupView> popup;
    QPointer<BookCollectionEditView> editor;
};

} // namespace

TEST_F(CollectionEditorTest, TitlesCompleteAsTheyAreTyped)
{
    open();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Heron Quartet#2")});
    EXPECT_EQ(editor->collectionNames().size(), 4);
    saveScreenshot(editor, QStringLiteral("collection_editor"));
    QTest::mouseClick(editor->BtnCollections(), Qt::LeftButton, Qt::NoModifier, editor->BtnCollections()->segmentRect(0).center());
    CompletingTitleField* field = titleField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Untitled Collection"));
    struct Step { const char* key; const char* text; const char* rest; };
    // Each key goes on from the last. "h" replaces the default title and completes to Harbour
    // Tales with "arbour Tales" selected; "e" overwrites that selection, giving "he", which now
    // fits Heron Quartet; "x" gives "hex", which fits none and stays as typed. A completed title
    // takes its stored capitals.
    const Step steps[] = {{"h", "Harbour Tales", "arbour Tales"}, {"e", "Heron Quartet", "ron Quartet"}, {"x", "hex", ""}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        QTest::keyClicks(field, QLatin1String(s.key));
        EXPECT_EQ(field->text(), QString::fromUtf8(s.text));
        EXPECT_EQ(field->selectedText(), QString::fromUtf8(s.rest));
    }
    // A digit 0 and a letter beyond a-z complete like any other.
    for (const auto& [key, completed] : {std::pair{"0", "007 Files"}, std::pair{"\u00c9", "\u00c9cume"}}) {
        // Cleared because a completion leaves its first letter unselected: a key typed after "007
        // Files" would follow the 0 and match nothing.
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(key));
        EXPECT_EQ(field->text(), QString::fromUtf8(completed)) << key;
    }
}

TEST_F(CollectionEditorTest, NumbersAreFromMinusOneUpAFractionAllowed)
{
    open();
    editor->ListCollections()->edit(editor->ListCollections()->model()->index(0, 1));
    // The open cell editor normally has the focus, but an application whose window is not active
    // may have no focus widget; then the last line edit inside the list is taken.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!field) {
        const auto fields = editor->ListCollections()->findChildren<QLineEdit*>();
        field = fields.isEmpty() ? nullptr : fields.last();
    }
    ASSERT_TRUE(field);
    struct Row { const char* typed; const char* kept; };
    // Keys are judged one at a time and a refused one leaves the text as it was. In "-5" the minus
    // is accepted as the start of -1 and the 5 refused; in "2.5.1" the second point is refused and
    // the 1 still follows, giving 2.51.
    for (const Row& r : {Row{"12abc", "12"}, Row{"abc", ""}, Row{"-1", "-1"}, Row{"-5", "-"}, Row{"3.7", "3.7"}, Row{"2.5.1", "2.51"}}) {
        field->clear();
        QTest::keyClicks(field, QLatin1String(r.typed));
        EXPECT_EQ(field->text(), QLatin1String(r.kept)) << r.typed;
    }
}

TEST_F(CollectionEditorTest, CommitStoresTheRowsAndPostsOnlyAChange)
{
    // Unchanged: nothing posted, the popover closes.
    open();
    commit();
    EXPECT_TRUE(popup.isNull() || popup->isClosed());
    EXPECT_TRUE(changes().isEmpty());

    // Harbour Tales typed in with no number: after its highest, 4.
    open();
    QTest::mouseClick(editor->BtnCollections(), Qt::LeftButton, Qt::NoModifier, editor->BtnCollections()->segmentRect(0).center());
    QTest::keyClicks(titleField(), QStringLiteral("Harbour Tales"));
    QTest::keyClick(titleField(), Qt::Key_Return);
    QCoreApplication::processEvents();               // the list takes the edit on its next turn
    // -1 stands for no number typed. The commit turns it into the one after the highest, 4 + 1 =
    // 5, as the stored links below show.
    EXPECT_EQ(shown().last(), QStringLiteral("Harbour Tales#-1"));
    commit();
    EXPECT_EQ(links(), (QStringList{QStringLiteral("title=QString:Heron Quartet|resourceIndexInCollection=qlonglong:2"),
                                    QStringLiteral("title=QString:Harbour Tales|resourceIndexInCollection=qlonglong:5")}));
    ASSERT_EQ(changes().size(), 1);
    const Pair pair = changes().first().data.value<Pair>();
    EXPECT_EQ(variantObject<AppBook>(pair.left), book) << "the very book handed in";
    EXPECT_EQ(pair.right.toList().size(), 2);
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM collection WHERE title='Harbour Tales'")).size(), 1) << "the stored one, not a new one";

    // Every row removed: the links go, posted with an empty list.
    open();
    editor->ListCollections()->selectAll();
    editor->ListCollections()->setFocus();
    QTest::keyClick(editor->ListCollections(), Qt::Key_Delete);
    EXPECT_TRUE(shown().isEmpty());
    commit();
    EXPECT_TRUE(links().isEmpty());
    // One post from the second round and one from this; the unchanged commit added none.
    ASSERT_EQ(changes().size(), 2);
    EXPECT_TRUE(changes().last().data.value<Pair>().right.toList().isEmpty());
}

TEST_F(CollectionEditorTest, AFailedCommitIsReportedAndTheEditorStays)
{
    open();
    QTest::mouseClick(editor->BtnCollections(), Qt::LeftButton, Qt::NoModifier, editor->BtnCollections()->segmentRect(0).center());
    QTest::keyClicks(titleField(), QStringLiteral("New Shore"));
    QTest::keyClick(titleField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The book leaves the library meanwhile (another window removed it).
    const qint64 id = book->resource()->id();
    // The removal goes straight to the library, so the editor still holds the book and meets the
    // loss when it commits.
    ASSERT_TRUE(library.db->removeBooks(library.db->bookByID(id)));
    ScopedErrorRecorder errors;
    commit();
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports().first().message, QStringLiteral("The collections could not be saved"));
    EXPECT_FALSE(popup->isClosed());
    EXPECT_EQ(shown().last(), QStringLiteral("New Shore#-1")) << "the edits stay";
    EXPECT_TRUE(editor->SBtnCommit()->isEnabled());
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM collection WHERE title='New Shore'")).isEmpty());
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(CollectionEditorTest, ALibraryThatRefusesTheWriteLosesNothing)
{
    open();
    const QStringList before = links();
    QTest::mouseClick(editor->BtnCollections(), Qt::LeftButton, Qt::NoModifier, editor->BtnCollections()->segmentRect(0).center());
    QTest::keyClicks(titleField(), QStringLiteral("New Shore"));
    QTest::keyClick(titleField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The new collection's row goes in before its link is refused: the
    // commit is one transaction, so it goes again.
    library.refuseWrites(QStringLiteral("resource_collection_link"));
    {
        // The scope ends this recorder before the retry makes its own, so the errors counted there
        // start from none.
        ScopedErrorRecorder errors;
        commit();
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_EQ(errors.reports().first().message, QStringLiteral("The collections could not be saved"));
    }
    EXPECT_FALSE(popup->isClosed());
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Heron Quartet#2"), QStringLiteral("New Shore#-1")})) << "the edits stay";
    EXPECT_TRUE(editor->SBtnCommit()->isEnabled());
    EXPECT_EQ(links(), before);
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM collection WHERE title='New Shore'")).isEmpty());
    EXPECT_TRUE(changes().isEmpty());

    // Tried again once the library takes writes: stored, as typed.
    library.allowWrites();
    ScopedErrorRecorder errors;
    commit();
    EXPECT_TRUE(errors.reports().isEmpty());
    EXPECT_TRUE(popup.isNull() || popup->isClosed());
    // New Shore has no numbered book yet, so its -1 becomes 1, where Harbour Tales with a highest
    // of 4 went on to 5.
    EXPECT_EQ(links(), (QStringList{QStringLiteral("title=QString:Heron Quartet|resourceIndexInCollection=qlonglong:2"),
                                    QStringLiteral("title=QString:New Shore|resourceIndexInCollection=qlonglong:1")}));
    EXPECT_EQ(changes().size(), 1);
}
