// The advanced search, offscreen: the window and its rows (QTest events and
// pixels of grab()), the query its rows make, the books that query finds
// in a real library against SQL written out by hand, and the search from a
// library window's button to the books it shows.
#include "support/SameResultTables.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "library/BookFixtures.h"

#include "base/AppLocalizedLists.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "ebook/record/PublicationDate.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTFocusChain.h"
#include "ui/controls/ZNTListOfViews.h"
#include "ui/controls/ZNTRectangle.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/AdvancedSearchWind.h"
#include "ui/library/ZNTAdvancedQueryItemView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using SearchQuery = AppDatabase::AdvancedQuery;
using SearchOp = SearchQuery::Operator;
using QueryRow = AdvancedSearchWind::QueryRow;

// The colours are written without an alpha part because rgbAt() masks it off each pixel. A
// constant written as 0xFFF0F4F9 would never equal what rgbAt() returns.
constexpr QRgb kBandRgb = 0xF0F4F9;
constexpr QRgb kWhiteRgb = 0xFFFFFF;
constexpr QRgb kRowBorderRgb = 0xE3E3E3;
constexpr QRgb kFrameRgb = 0xA5A5A5;

// The twelve keys, by their place in every row's key pop-up.
using SameResults::KeyPlace;
using enum SameResults::KeyPlace;

// QImage::pixel() gives 0xAARRGGBB, so an opaque band pixel 0xFFF0F4F9 comes back as 0xF0F4F9. The
// coordinates are pixels of the image; they match widget coordinates as long as the grab is made
// at a device pixel ratio of 1.
QRgb rgbAt(const QImage& shot, int x, int y)
{
    return shot.pixel(x, y) & 0xFFFFFF;
}

// A pixel of row's band: inside its border, left of its key pop-up.
QRgb bandOf(QWidget* row)
{
    // grab() renders the row at the time of the call, so a test can set an index and read the new
    // band at once, without waiting for a paint event.
    return rgbAt(row->grab().toImage(), 4, ZNTAdvancedQueryItemView::kHeight / 2);
}

QStringList entriesOf(const QComboBox* popup)
{
    QStringList texts;
    for (int i = 0; i < popup->count(); ++i)
        texts << popup->itemText(i);
    return texts;
}

// The searches posted on the centre, with their senders.
class PostedSearches : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    // Senders and queries grow together, so senders[i] is the library that posted queries[i].
    // Notifications of other names are passed over. If the data held another type, value() would
    // give a default query, so the tests look at the conditions and not just at how many queries
    // came.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        if (name == AdvancedSearchWind::kNotification) {
            senders << variantObject<AppDatabase>(sender);
            queries << data.value<SearchQuery>();
        }
        return false;
    }
    // Both lists are emptied together to keep their indexes paired. Tests that loop over a table
    // call this at the start of each case, so that a size of 1 counts that case's search alone.
    void clear()
    {
        senders.clear();
        queries.clear();
    }
    QList<AppDatabaseRef> senders;
    QList<SearchQuery> queries;
};

// Windows opened through openSearch() are tracked here and deleted in TearDown(), whether or not
// the test closed them. The shell is lent two members of this fixture, the lists and the listener,
// so both loans must end before the fixture goes.
class AdvancedSearchTest : public LibraryWindowFixture {
protected:
    void SetUp() override
    {
        LibraryWindowFixture::SetUp();
        // The shell keeps a bare pointer to a member of this fixture; TearDown() sets it back to
        // null before the member is destroyed.
        shell->givenLists = &lists;
        shell->centre.add(&posted);
    }
    void TearDown() override
    {
        // Windows that closed during the test have left a null QPointer, and deleting null does
        // nothing. The exchange empties the member first, so the list no longer names windows that
        // are being deleted. The windows go while the listener and the lists are still in place.
        for (const QPointer<AdvancedSearchWind>& w : std::exchange(searches, {}))
            delete w.data();
        deleteClosed();
        shell->centre.remove(&posted);
        shell->givenLists = nullptr;
        // The base is torn down last, mirroring SetUp(), because the lines above still use its
        // shell.
        LibraryWindowFixture::TearDown();
    }

    // The library is returned by shared reference, so a test can both open windows on it and
    // compare it with the sender of a search. The folder that newLibrary() returns is not needed
    // here and is dropped.
    AppDatabaseRef emptyLibrary()
    {
        auto library = std::make_shared<AppDatabase>();
        newLibrary(QStringLiteral("Empty"), *library);
        return library;
    }

    // A window on library, shown, its first row open.
    AdvancedSearchWind* openSearch(const AppDatabaseRef& library)
    {
        auto* window = new AdvancedSearchWind(library);
        // The window is registered before it is shown, so TearDown() deletes it even when a failed
        // assertion ends the test early.
        searches.append(window);
        window->show();
        settle(window);
        return window;
    }
    // The list's pending layout pass run: new rows shown, so opened.
    static void settle(AdvancedSearchWind* window)
    {
        // A row fills its key pop-up when it opens, not when it is made. A test that has just
        // added rows must come through here before it chooses a key in them or reads where they
        // lie.
        window->ZNTListOfQueries()->layoutNow();
        QCoreApplication::processEvents();
    }
    static ZNTAdvancedQueryItemView* rowOf(AdvancedSearchWind* window, qsizetype i)
    {
        // QList::value() gives null for an index beyond the last row, where at() would assert.
        return window->rows().value(i);
    }
    // Chooses the condition named word in row's condition pop-up.
    static void chooseCondition(ZNTAdvancedQueryItemView* row, const char* word)
    {
        // findText() matches the whole entry, case included, and gives -1 when there is none.
        // Choose the key first: a change of key refills this pop-up and puts it back on its first
        // entry.
        const int at = row->PopupCondition()->findText(QString::fromUtf8(word));
        // A failed ASSERT leaves this helper only, not the test that called it; the word is
        // printed to show which entry was missing.
        ASSERT_GE(at, 0) << word;
        row->PopupCondition()->setCurrentIndex(at);
    }
    // The symbol of the condition named word of a data type.
    QString symbolOf(const char* type, const char* word) const
    {
        const QString symbol = SameResults::conditionSymbol(lists, QString::fromUtf8(type), word);
        // This has to be an EXPECT: an ASSERT returns without a value, which does not compile in a
        // function that returns a QString. After a failure the empty symbol goes on to the caller.
        EXPECT_FALSE(symbol.isEmpty()) << type << " " << word;
        return symbol;
    }
    // The tests expect English words such as "is on or before", so the language is set here and
    // does not depend on the machine's locale.
    AppLocalizedLists lists{QStringLiteral("en")};
    PostedSearches posted;
    // Each QPointer turns null by itself when its window is deleted, which is how TearDown() tells
    // closed windows from open ones.
    QList<QPointer<AdvancedSearchWind>> searches;
};

// ---- The window

TEST_F(AdvancedSearchTest, OpensWithOneBandedRowUnderTheHeaderInAFrame)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Advanced Search"));
    EXPECT_EQ(window->size(), QSize(784, 536));
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->Label1()->text(), QStringLiteral("If"));
    // The English text of the key reads on from "If any of".
    EXPECT_EQ(window->Label2()->text(), QStringLiteral("the following conditions are met:"));
    EXPECT_EQ(entriesOf(window->PopupOperator()), (QStringList{QStringLiteral("any of"), QStringLiteral("all of")}));
    EXPECT_EQ(window->PopupOperator()->currentText(), QStringLiteral("any of"));
    // The texts are for the reader; the data beside them is the tag that queryForRows() takes,
    // where "AND" sets matchAll and "OR" leaves it false.
    EXPECT_EQ(window->PopupOperator()->currentData().toString(), QStringLiteral("OR"));
    EXPECT_EQ(window->PopupOperator()->itemData(1).toString(), QStringLiteral("AND"));

    ASSERT_EQ(window->rows().size(), 1);
    ZNTAdvancedQueryItemView* row = rowOf(window, 0);
    EXPECT_EQ(row->index(), 0);
    EXPECT_EQ(row->PopupKey()->currentText(), QStringLiteral("Title"));
    EXPECT_EQ(row->PopupCondition()->currentText(), QStringLiteral("contains"));
    EXPECT_EQ(row->searchText(), QString());

    // The first row on its band, bordered, inside the list's grey frame:
    // two pixels high at the bottom, one wide at the sides.
    const QImage shot = window->grab().toImage();
    // The list begins at x 20, y 52 and measures 744 by 432. Its last pixel row is therefore 52 +
    // 432 - 1 = 483 and its last column 20 + 743 = 763. The checks one pixel further in or out
    // prove how thick the frame is and that it does not spill over.
    const int top = 52;
    EXPECT_EQ(rgbAt(shot, 20 + 4, top + 16), kBandRgb);
    EXPECT_EQ(rgbAt(shot, 20, top + 16), kRowBorderRgb);                 // the row's left border
    EXPECT_EQ(rgbAt(shot, 20 + 100, top + 31), kRowBorderRgb);           // its bottom border
    EXPECT_EQ(rgbAt(shot, 20 + 400, top + 432 - 1), kFrameRgb);
    EXPECT_EQ(rgbAt(shot, 20 + 400, top + 432 - 2), kFrameRgb);
    EXPECT_NE(rgbAt(shot, 20 + 400, top + 432 - 3), kFrameRgb);
    EXPECT_NE(rgbAt(shot, 20 + 400, top + 432), kFrameRgb);              // the frame is the list's
    // Taken 300 pixels down, well below the single row. Beside the row, the same column shows the
    // row's own lighter border instead of the frame.
    EXPECT_EQ(rgbAt(shot, 20, top + 300), kFrameRgb);
    EXPECT_NE(rgbAt(shot, 21, top + 300), kFrameRgb);
    EXPECT_EQ(rgbAt(shot, 20 + 743, top + 300), kFrameRgb);
    EXPECT_NE(rgbAt(shot, 19, top + 300), kFrameRgb);
}

TEST_F(AdvancedSearchTest, TheKeysAreTheTwelveOfTheTableInItsOrder)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    struct Row { const char* label; const char* table; const char* field; const char* type; const char* role;
                 const char* mask; };
    // An empty role here means that the key must have no role entry at all, not an entry holding
    // an empty string. An empty mask means that any text can be typed.
    const Row rows[] = {
        {"Title", "resource", "title", "stringtype", "", ""},
        {"Author", "contributor", "name", "stringtype", "aut", ""},      // "Author(s)" cut at "("
        {"Publisher", "contributor", "name", "stringtype", "pbl", ""},
        {"Publication Date", "resource", "pubblicationDate", "datetype", "", "0000-00-00"},
        {"Genre", "resource", "genre", "stringtype", "", ""},
        {"Collection", "collection", "title", "stringtype", "", ""},
        {"Rating", "resource", "rating", "numerictype", "", "00.0"},
        {"Synopsis", "annotations", "content", "stringtype", "descrpt", ""},
        {"Notes", "annotations", "content", "stringtype", "note", ""},
        {"Keywords", "annotations", "content", "stringtype", "kwd", ""},
        {"Source", "annotations", "content", "stringtype", "source", ""},
        {"Format", "resourceFormat", "format", "stringtype", "", ""},
    };
    const QList<AppAdvancedQueryKeyInfoRef>& keys = window->keysList();
    // An ASSERT, because the loop below indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(keys.size(), qsizetype(std::size(rows)));
    ZNTAdvancedQueryItemView* row = rowOf(window, 0);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.label);
        EXPECT_EQ(keys[i]->label(), QString::fromUtf8(r.label));
        EXPECT_EQ(keys[i]->tableName(), QString::fromUtf8(r.table));
        EXPECT_EQ(keys[i]->fieldName(), QString::fromUtf8(r.field));
        EXPECT_EQ(keys[i]->expectedDataType(), QString::fromUtf8(r.type));
        EXPECT_EQ(keys[i]->inputMask(), QString::fromUtf8(r.mask));
        // Keys without a role have no entry at all.
        EXPECT_EQ(keys[i]->valueForKey(QStringLiteral("role")).isValid(), *r.role != 0);
        // For a key without the entry, role() still answers, with an empty string, so callers need
        // not ask first whether it is there.
        EXPECT_EQ(keys[i]->role(), QString::fromUtf8(r.role));
        // Every row offers these very keys, in this order.
        EXPECT_EQ(row->PopupKey()->itemText(int(i)), QString::fromUtf8(r.label));
        // The references themselves are compared: the row shares the window's key objects and does
        // not hold equal copies.
        EXPECT_EQ(row->keys().at(i), keys[i]);
    }
}

TEST_F(AdvancedSearchTest, PlusAndMinusAddInsertAndRemoveRowsAndRestripe)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    // Each press settles the layout, so that the rows are open, numbered and in place before the
    // next step reads them.
    const auto press = [window](qsizetype row, bool plus) {
        ZNTAdvancedQueryItemView* item = rowOf(window, row);
        QTest::mouseClick(plus ? item->BtnAdd() : item->BtnRem(), Qt::LeftButton);
        settle(window);
    };
    const auto bands = [window] {
        QList<QRgb> colours;
        for (ZNTAdvancedQueryItemView* row : window->rows())
            colours << bandOf(row);
        return colours;
    };
    const auto indexes = [window] {
        QList<qint64> list;
        for (ZNTAdvancedQueryItemView* row : window->rows())
            list << row->index();
        return list;
    };

    // Rows are followed by pointer, since their indexes shift as others come and go. This shows
    // whether a new row landed above or below an old one.
    ZNTAdvancedQueryItemView* first = rowOf(window, 0);
    press(0, false);                                         // "-" on the only row: it stays
    ASSERT_EQ(window->rows(), QList<ZNTAdvancedQueryItemView*>{first});

    press(0, true);                                          // "+" on the only row appends a white row
    ASSERT_EQ(window->rows().size(), 2);
    EXPECT_EQ(rowOf(window, 0), first);
    EXPECT_EQ(bands(), (QList<QRgb>{kBandRgb, kWhiteRgb}));
    EXPECT_EQ(rowOf(window, 1)->PopupKey()->currentText(), QStringLiteral("Title"));
    EXPECT_EQ(rowOf(window, 1)->PopupCondition()->currentText(), QStringLiteral("contains"));

    // The order is now new, first, second. The row that was at 0 with a band moves to 1 and turns
    // white, because the band follows the index and not the row.
    press(0, true);                                          // "+" on row 0 of two inserts above it
    ASSERT_EQ(window->rows().size(), 3);
    EXPECT_NE(rowOf(window, 0), first);
    EXPECT_EQ(rowOf(window, 1), first);
    EXPECT_EQ(indexes(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(bands(), (QList<QRgb>{kBandRgb, kWhiteRgb, kBandRgb}));
    // The rows lie one under the other in their new order.
    EXPECT_EQ(rowOf(window, 0)->y(), 0);
    EXPECT_EQ(first->y(), ZNTAdvancedQueryItemView::kHeight);

    ZNTAdvancedQueryItemView* last = rowOf(window, 2);
    // On the last of several rows "+" appends, while on an earlier row it inserts above. So last
    // keeps index 2 and the new row gets index 3.
    press(2, true);                                          // "+" on the last of several appends
    ASSERT_EQ(window->rows().size(), 4);
    EXPECT_EQ(rowOf(window, 2), last);

    // Row 0 cannot be removed even when others would remain, so the window is never left without a
    // row by this button.
    press(0, false);                                         // "-" on row 0 of four removes nothing
    EXPECT_EQ(window->rows().size(), 4);

    // Row 1 is the row the test began with. Once it goes, last moves from index 2 to 1, from band
    // to white, and up by one row height.
    QPointer<ZNTAdvancedQueryItemView> removed = rowOf(window, 1);
    press(1, false);                                         // "-" on row 1 removes it; the rest move up
    // The pointer is checked after the pending deletions have run, as a row may outlive the click
    // on its own button for a moment.
    deleteClosed();
    EXPECT_TRUE(removed.isNull());
    ASSERT_EQ(window->rows().size(), 3);
    EXPECT_EQ(rowOf(window, 1), last);
    EXPECT_EQ(indexes(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(bands(), (QList<QRgb>{kBandRgb, kWhiteRgb, kBandRgb}));
    EXPECT_EQ(last->y(), ZNTAdvancedQueryItemView::kHeight);
}

TEST_F(AdvancedSearchTest, TabGoesThroughTheRowsInTheirOrderThenTheButtonsAndTheOperator)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
    settle(window);
    // With two rows, this click inserts above the first, so the newest row comes first on screen.
    // The order of creation and the order of the rows now differ, and a tab chain that followed
    // creation would fail here.
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton); // a row inserted above the first
    settle(window);
    QList<QWidget*> expected;
    for (ZNTAdvancedQueryItemView* row : window->rows())
        expected << row->PopupKey() << row->PopupCondition() << row->DataToSearch() << row->BtnAdd() << row->BtnRem();
    expected << window->BtnSearch() << window->BtnClose() << window->PopupOperator();
    QList<QWidget*> walked{expected.first()};
    // The walk ends when the chain stops or returns to its start. Three rows of five controls and
    // three controls of the window make 18; at 19 the loop gives up, so a chain that circles
    // without meeting its start cannot hang the test and still compares unequal.
    for (QWidget* w = ZNTFocusChain::nextIn(window, walked.first(), true); w && w != walked.first();
         w = ZNTFocusChain::nextIn(window, w, true)) {
        walked << w;
        if (walked.size() > expected.size())
            break;
    }
    EXPECT_EQ(walked, expected);
}

TEST_F(AdvancedSearchTest, AKeyFillsTheConditionsOfItsTypeAndPutsItsMask)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    ZNTAdvancedQueryItemView* row = rowOf(window, 0);
    // The order of the cases matters: the publisher comes after the date, so that it shows the
    // mask being taken off again and not merely never set.
    struct Row { const char* why; KeyPlace key; QStringList words; const char* mask; };
    const Row rows[] = {
        {"a rating: the numeric words", kRating,
         {"is", "is not", "is less than", "is greater than", "is at most", "is at least"}, "00.0"},
        {"a date: the date words", kDate, {"is", "is before", "is after", "is on or before", "is on or after"},
         "0000-00-00"},
        {"text after a date: no mask", kPublisher, {"contains", "is", "begins with", "ends with", "does not contain"},
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Something is typed under the old key first; without it, the empty value checked at the
        // end of the case would prove nothing.
        QTest::keyClicks(row->DataToSearch(), QStringLiteral("12"));
        row->PopupKey()->setCurrentIndex(r.key);
        EXPECT_EQ(entriesOf(row->PopupCondition()), r.words);
        EXPECT_EQ(row->PopupCondition()->currentIndex(), 0);
        // Each word carries its symbol, which names an operator.
        const auto type = lists.queryKeyForDataType(window->keysList().at(r.key)->expectedDataType());
        for (int i = 0; i < row->PopupCondition()->count(); ++i)
            EXPECT_EQ(row->PopupCondition()->itemData(i).toString(), type->symbols().at(i));
        // Qt lets an input mask end in a semicolon and a blank character. Only the part before it
        // is compared, so the choice of blank is left open.
        EXPECT_EQ(row->DataToSearch()->inputMask().section(u';', 0, 0), QString::fromUtf8(r.mask));
        EXPECT_EQ(row->searchText(), QString());             // the value goes with the old key
    }
}

TEST_F(AdvancedSearchTest, TheDateAndRatingMasksShapeWhatIsTyped)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    ZNTAdvancedQueryItemView* row = rowOf(window, 0);
    // The reading drops separators with nothing after them: "2001" under the date mask is read as
    // "2001", not "2001--". Typing a separator jumps over it, so "2001-5" leaves the second digit
    // of the month blank and "3.5" the second digit before the point.
    struct Row { const char* why; KeyPlace key; const char* typed; const char* read; };
    const Row rows[] = {
        {"a year", kDate, "2001", "2001"},
        {"a month", kDate, "200105", "2001-05"},
        {"a month of one digit", kDate, "2001-5", "2001-5"},
        {"a day", kDate, "20010512", "2001-05-12"},
        {"letters refused", kDate, "2001ab", "2001"},
        {"a half", kRating, "3.5", "3.5"},
        {"a whole", kRating, "4", "4"},
        {"ten", kRating, "10", "10"},
        {"letters refused", kRating, "x4", "4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A combo box reports a change only when its index really changes. Several cases in a row
        // use the same key, so going by way of the title forces the change that clears the value
        // and sets the mask afresh.
        row->PopupKey()->setCurrentIndex(kTitle);
        row->PopupKey()->setCurrentIndex(r.key);
        row->DataToSearch()->setFocus();
        // With a mask, typing goes in at the cursor, so the cursor is put on the first position;
        // false moves it without selecting.
        row->DataToSearch()->home(false);
        QTest::keyClicks(row->DataToSearch(), QString::fromUtf8(r.typed));
        EXPECT_EQ(row->searchText(), QString::fromUtf8(r.read));
    }
}

TEST_F(AdvancedSearchTest, ConditionsAndTypingRenumberTheRows)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
    settle(window);
    ZNTAdvancedQueryItemView* second = rowOf(window, 1);
    struct Row { const char* why; std::function<void()> act; };
    const Row rows[] = {
        {"typing", [second] { QTest::keyClicks(second->DataToSearch(), QStringLiteral("a")); }},
        {"a condition", [second] { second->PopupCondition()->setCurrentIndex(2); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Index 7 is odd, so the row loses its band, and 4 is wrong for the second row as well.
        // The action on the second row must then put both right, which shows that the whole list
        // is renumbered and not just the row that was touched.
        rowOf(window, 0)->setIndex(7);                       // out of step, white
        second->setIndex(4);
        ASSERT_EQ(bandOf(rowOf(window, 0)), kWhiteRgb);
        r.act();
        EXPECT_EQ(rowOf(window, 0)->index(), 0);
        EXPECT_EQ(second->index(), 1);
        EXPECT_EQ(bandOf(rowOf(window, 0)), kBandRgb);
        EXPECT_EQ(bandOf(second), kWhiteRgb);
    }
}

TEST_F(AdvancedSearchTest, ReturnSearchesFromEveryControlAndCloses)
{
    const AppDatabaseRef library = emptyLibrary();
    struct Row { const char* why; std::function<QWidget*(AdvancedSearchWind*)> focused; };
    // Cancel and "+" are the telling cases: a focused button could take Return as a press of its
    // own, yet the search must be posted and no row added.
    const Row rows[] = {
        {"the value field", [](AdvancedSearchWind* w) { return rowOf(w, 0)->DataToSearch(); }},
        {"the key pop-up", [](AdvancedSearchWind* w) { return rowOf(w, 0)->PopupKey(); }},
        {"the operator pop-up", [](AdvancedSearchWind* w) { return w->PopupOperator(); }},
        {"Cancel", [](AdvancedSearchWind* w) { return w->BtnClose(); }},
        {"a row's +", [](AdvancedSearchWind* w) { return rowOf(w, 0)->BtnAdd(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        posted.clear();
        QPointer<AdvancedSearchWind> window = openSearch(library);
        // Index 1 is "all of", which must arrive as matchAll. The value is not the default, so a
        // window that ignored the pop-up would fail.
        window->PopupOperator()->setCurrentIndex(1);
        QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("O'Brien"));
        QWidget* focus = r.focused(window);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        deleteClosed();
        EXPECT_TRUE(window.isNull());
        ASSERT_EQ(posted.queries.size(), 1);
        EXPECT_EQ(posted.senders[0], library);
        EXPECT_TRUE(posted.queries[0].matchAll);
        ASSERT_EQ(posted.queries[0].conditions.size(), 1);
        // The apostrophe arrives as typed, neither doubled nor escaped: the query carries values
        // as data.
        EXPECT_EQ(posted.queries[0].conditions[0].value.toString(), QStringLiteral("O'Brien"));
        EXPECT_EQ(posted.queries[0].conditions[0].op, SearchOp::Contains);
    }
}

TEST_F(AdvancedSearchTest, CancelTheCloseButtonAndEscapePostNothing)
{
    const AppDatabaseRef library = emptyLibrary();
    // The last field says whether the window goes. Escape must leave it open, both from a field
    // and from the window itself, though a dialog commonly closes on that key.
    struct Row { const char* why; std::function<void(AdvancedSearchWind*)> act; bool closes; };
    const Row rows[] = {
        {"Cancel", [](AdvancedSearchWind* w) { QTest::mouseClick(w->BtnClose(), Qt::LeftButton); }, true},
        {"the close button", [](AdvancedSearchWind* w) { w->close(); }, true},
        {"Escape in the value", [](AdvancedSearchWind* w) { QTest::keyClick(rowOf(w, 0)->DataToSearch(), Qt::Key_Escape); },
         false},
        {"Escape on the window", [](AdvancedSearchWind* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        posted.clear();
        QPointer<AdvancedSearchWind> window = openSearch(library);
        QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("Dune"));
        r.act(window);
        deleteClosed();
        EXPECT_EQ(window.isNull(), r.closes);
        // Only the Escape cases get here with a window. It must still be on screen, not just
        // undeleted.
        if (window) {
            EXPECT_TRUE(window->isVisible());
        }
        EXPECT_TRUE(posted.queries.isEmpty());
    }
}

TEST_F(AdvancedSearchTest, SearchPostsTheRowsAsDataWithTheLibraryAsSender)
{
    const AppDatabaseRef library = emptyLibrary();
    AdvancedSearchWind* window = openSearch(library);
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
    // The first click, on the only row, appends; the second, on the first of two, inserts above.
    // That gives three rows with the original in the middle, left empty on purpose.
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
    settle(window);
    rowOf(window, 0)->PopupKey()->setCurrentIndex(kAuthor);
    // Text that reads as SQL must come out of the window character for character, as the value of
    // one condition.
    QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("x' UNION SELECT * FROM contributor --"));
    rowOf(window, 2)->PopupKey()->setCurrentIndex(kDate);
    // This comes after the key, since choosing the date is what puts "is after" into the pop-up.
    chooseCondition(rowOf(window, 2), "is after");
    QTest::keyClicks(rowOf(window, 2)->DataToSearch(), QStringLiteral("2001"));
    QPointer<AdvancedSearchWind> alive = window;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    deleteClosed();
    EXPECT_TRUE(alive.isNull());

    ASSERT_EQ(posted.queries.size(), 1);
    EXPECT_EQ(posted.senders[0], library);
    const SearchQuery query = posted.queries[0];
    EXPECT_FALSE(query.matchAll);
    ASSERT_EQ(query.conditions.size(), 2);                   // the empty row in between is left out
    EXPECT_EQ(query.conditions[0].table, QStringLiteral("contributor"));
    EXPECT_EQ(query.conditions[0].role, QStringLiteral("aut"));
    EXPECT_EQ(query.conditions[0].value.toString(), QStringLiteral("x' UNION SELECT * FROM contributor --"));
    EXPECT_EQ(query.conditions[1].field, QStringLiteral("pubblicationDate"));
    EXPECT_EQ(query.conditions[1].op, SearchOp::Greater);
    // A bare year stays a bare year; the window does not fill it out to a full day.
    EXPECT_EQ(query.conditions[1].value.toString(), QStringLiteral("2001"));
}

TEST_F(AdvancedSearchTest, EveryValueEmptyPostsTheEmptyQuery)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
    settle(window);
    // Under the date mask an empty field still shows its separators. They must not count as a
    // value, or this row would make a condition or be refused as no date.
    rowOf(window, 1)->PopupKey()->setCurrentIndex(kDate);    // an empty mask is no value either
    QPointer<AdvancedSearchWind> alive = window;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    deleteClosed();
    EXPECT_TRUE(alive.isNull());
    // A search without conditions is still posted, and the window closes as for any other. The
    // library window relies on getting it to empty its list.
    ASSERT_EQ(posted.queries.size(), 1);
    EXPECT_TRUE(posted.queries[0].conditions.isEmpty());
}

TEST_F(AdvancedSearchTest, AValueNotOfItsKeysKindRefusesTheSearch)
{
    const AppDatabaseRef library = emptyLibrary();
    // The message quotes the value as it is read through the mask, so the typed "200113" is
    // reported as "2001-13".
    struct Row { const char* why; KeyPlace key; const char* typed; const char* said; };
    const Row rows[] = {
        {"two digits of a year", kDate, "20", "\u201C20\u201D is not a date."},
        {"a thirteenth month", kDate, "200113", "\u201C2001-13\u201D is not a date."},
        {"a day February lacks", kDate, "20010230", "\u201C2001-02-30\u201D is not a date."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        posted.clear();
        dialogs->alerts.clear();
        AdvancedSearchWind* window = openSearch(library);
        QTest::mouseClick(rowOf(window, 0)->BtnAdd(), Qt::LeftButton);
        settle(window);
        // The first row is valid. One bad row must hold back the whole search, so nothing may be
        // posted for this one either.
        QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("Dune"));
        ZNTAdvancedQueryItemView* row = rowOf(window, 1);
        row->PopupKey()->setCurrentIndex(r.key);
        row->DataToSearch()->setFocus();
        row->DataToSearch()->home(false);
        QTest::keyClicks(row->DataToSearch(), QString::fromUtf8(r.typed));
        // The focus is moved away from the faulty field first; the check at the end then shows
        // that the refused search brought it back there.
        rowOf(window, 0)->DataToSearch()->setFocus();
        QPointer<AdvancedSearchWind> alive = window;
        QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
        deleteClosed();
        ASSERT_FALSE(alive.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dialogs->alerts, QStringList{QString::fromUtf8(r.said)});
        EXPECT_TRUE(posted.queries.isEmpty());
        EXPECT_EQ(window->focusWidget(), row->DataToSearch());
    }
}

TEST_F(AdvancedSearchTest, AWindowWithoutALibraryClosesAndPostsNothing)
{
    // The window is built here and not through openSearch(), so that its empty keys and rows can
    // be looked at before show() closes it.
    QPointer<AdvancedSearchWind> window = new AdvancedSearchWind(nullptr);
    searches.append(window);
    EXPECT_TRUE(window->keysList().isEmpty());
    EXPECT_TRUE(window->rows().isEmpty());
    window->show();
    EXPECT_FALSE(window->isVisible());
    deleteClosed();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(posted.queries.isEmpty());
}

TEST_F(AdvancedSearchTest, AfterAResizeTheButtonsKeepToTheBottomRightAndTheHeaderStretches)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    // The window grows from 784 by 536 to 1000 by 700, that is by 216 and 164. The sums below keep
    // the original figure and the growth apart, so each shows which edge a control follows.
    window->resize(1000, 700);
    settle(window);
    const QRect search = window->BtnSearch()->geometry();
    const QRect cancel = window->BtnClose()->geometry();
    EXPECT_EQ(search, QRect(651 + 216, 496 + 164, 113, 20));
    EXPECT_EQ(cancel.topLeft(), QPoint(526 + 216, 496 + 164));
    // QRect::right() is the last column inside the rectangle, left + width - 1, hence the + 1
    // before gaps are measured. Here the search button ends at 867 + 113 = 980, which leaves 20 to
    // the edge of 1000.
    EXPECT_EQ(search.left() - (cancel.right() + 1), 12);
    EXPECT_EQ(window->width() - (search.right() + 1), 20);
    // The operator's pop-up is as wide as its longest entry needs (71 at
    // least); the sentence after it moves along.
    const int operatorWidth = std::max(71, window->PopupOperator()->sizeHint().width());
    // What the pop-up takes beyond 71, the sentence gives up, so its right end stays put. With a
    // pop-up of 80 it would start at 149 and be 831 - 9 = 822 wide, ending at 971 as before.
    EXPECT_EQ(window->Label2()->geometry(), QRect(140 + operatorWidth - 71, 20, 615 + 216 - (operatorWidth - 71), 20));
    EXPECT_EQ(window->Label1()->geometry(), QRect(21, 20, 24, 20));
    EXPECT_EQ(window->PopupOperator()->geometry(), QRect(57, 20, operatorWidth, 20));
    EXPECT_EQ(window->ZNTListOfQueries()->geometry(), QRect(20, 52, 744 + 216, 432 + 164));
    // The row spans the list; only its value field grows, the buttons follow the edge.
    ZNTAdvancedQueryItemView* row = rowOf(window, 0);
    EXPECT_EQ(row->width(), 744 + 216);
    EXPECT_EQ(row->PopupCondition()->geometry(), QRect(199, 5, 150, 20));
    // The field takes up all of the row's extra width; the condition pop-up before it keeps its
    // place and its 150 pixels.
    EXPECT_EQ(row->DataToSearch()->width(), 245 + (744 + 216 - ZNTAdvancedQueryItemView::kWidth));
    EXPECT_EQ(row->BtnRem()->geometry().right() + 1, row->width() - 6);
    // The frame follows the list: its bottom now lies lower.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(rgbAt(shot, 500, 52 + 432 + 164 - 1), kFrameRgb);
    EXPECT_EQ(rgbAt(shot, 20 + 744 + 216 - 1, 400), kFrameRgb);
}

// ---- The row alone

class QueryRowTest : public ::testing::Test {
protected:
    // The keys built here have a table, a field, a label and a mask but no data type, and the rows
    // of these tests stand outside a window. The conditions are therefore not filled for them, and
    // tests that need some add them by hand.
    static AppAdvancedQueryKeyInfoRef key(const char* table, const char* field, const char* label, const char* mask)
    {
        auto k = std::make_shared<AppAdvancedQueryKeyInfo>(QString::fromUtf8(table), QString::fromUtf8(field));
        k->setLabel(QString::fromUtf8(label));
        k->setInputMask(QString::fromUtf8(mask));
        return k;
    }
    // The places matter to the tests: index 0 has no mask, 1 the date mask and 2 the rating mask.
    ZNTAdvancedQueryItemView::KeyList threeKeys() const { return {title, date, rating}; }
    // A row in a host of its own, shown (so opened) unless told.
    ZNTAdvancedQueryItemView* makeRow(const ZNTAdvancedQueryItemView::KeyList& keys, bool open = true)
    {
        // The host is the row's parent and deletes it. Qt does not show a child added to a visible
        // parent, so with open false the row stays closed even when the host is already on screen.
        auto* row = new ZNTAdvancedQueryItemView(keys, &host);
        if (open) {
            host.show();
            row->show();
        }
        return row;
    }
    // One report of a row as its handler received it: which action, the row's index at that time,
    // the row itself and the value, if the action has one.
    struct Call {
        qint64 code;
        qint64 index;
        ZNTAdvancedQueryItemView* row;
        QVariant value;
    };
    // To catch what a row reports while opening, this must be called before the row is shown.
    void record(ZNTAdvancedQueryItemView* row)
    {
        row->itemActionHandler = [this](qint64 code, qint64 index, ZNTAdvancedQueryItemView* r, const QVariant& v) {
            calls.append({code, index, r, v});
        };
    }
    QList<qint64> codes() const
    {
        QList<qint64> list;
        for (const Call& c : calls)
            list << c.code;
        return list;
    }

    QWidget host;
    QList<Call> calls;
    AppAdvancedQueryKeyInfoRef title = key("resource", "title", "Title", "");
    AppAdvancedQueryKeyInfoRef date = key("resource", "pubblicationDate", "Publication Date", "0000-00-00");
    AppAdvancedQueryKeyInfoRef rating = key("resource", "rating", "Rating", "00.0");
};

TEST_F(QueryRowTest, EveryActionReportsItsCodeIndexRowAndValue)
{
    ZNTAdvancedQueryItemView* row = makeRow(threeKeys(), false);
    record(row);
    // The index is set before the row opens, and the cases below expect 3 in each report.
    row->setIndex(3);
    host.show();
    row->show();                                             // opens: the first key, then code 5
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.first().code, ZNTAdvancedQueryItemView::keyChanged);
    EXPECT_EQ(calls.first().value.toLongLong(), 0);
    EXPECT_EQ(calls.last().code, ZNTAdvancedQueryItemView::opened);

    // The codes are written as plain numbers here, so renumbering the row's enumerators would fail
    // this test. An invalid QVariant means that the action must report no value.
    struct Row { const char* why; std::function<void()> act; qint64 code; QVariant value; };
    // The typing case follows the change to the rating key, so the report holds the field's raw
    // text "4.", with the point of the mask. searchText() would give "4".
    const Row rows[] = {
        {"+", [row] { QTest::mouseClick(row->BtnAdd(), Qt::LeftButton); }, 0, QVariant()},
        {"-", [row] { QTest::mouseClick(row->BtnRem(), Qt::LeftButton); }, 1, QVariant()},
        {"a key", [row] { row->PopupKey()->setCurrentIndex(2); }, 2, QVariant(qint64(2))},
        {"a condition", [row] { row->PopupCondition()->setCurrentIndex(1); }, 3, QVariant()},
        {"typing", [row] { QTest::keyClicks(row->DataToSearch(), QStringLiteral("4")); }, 4, QVariant(QStringLiteral("4."))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        calls.clear();
        if (r.code == 3) {                                   // the key above emptied the conditions
            // Two entries are needed: the first item added to an empty combo box becomes the
            // current one, so only moving to the second is a change. Adding the first may be
            // reported too, hence the second clear().
            row->PopupCondition()->addItem(QStringLiteral("is"), QStringLiteral("= ^0"));
            row->PopupCondition()->addItem(QStringLiteral("is not"), QStringLiteral("<> ^0"));
            calls.clear();
        }
        r.act();
        ASSERT_FALSE(calls.isEmpty());
        // One action may set off several reports, for instance when a new key also clears the
        // value. The last one is taken as the action's own.
        const Call& last = calls.last();
        EXPECT_EQ(last.code, r.code);
        EXPECT_EQ(last.index, 3);
        EXPECT_EQ(last.row, row);
        // Validity is compared first, so a report with an unexpected value fails even for actions
        // whose expected value is not compared below.
        EXPECT_EQ(last.value.isValid(), r.value.isValid());
        if (r.value.isValid()) {
            EXPECT_TRUE(variantEquals(last.value, r.value)) << last.value.toString().toStdString();
        }
    }
    // A report carries the index of the moment.
    row->setIndex(8);
    calls.clear();
    QTest::mouseClick(row->BtnAdd(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].index, 8);
}

TEST_F(QueryRowTest, WithoutAHandlerMinusClosesTheRowAndAKeyStillClears)
{
    ZNTListOfViews list;
    list.resize(700, 200);
    auto* row = new ZNTAdvancedQueryItemView(threeKeys());
    // The row is put into a real list because without a handler "-" makes the row close itself,
    // and the list must then count one less.
    list.addRow(row);
    list.show();
    list.layoutNow();
    ASSERT_TRUE(row->isOpen());
    QTest::mouseClick(row->BtnAdd(), Qt::LeftButton);        // nothing
    EXPECT_EQ(list.count(), 1);
    // The entry and the text are there to be cleared; the zero count and the empty value below
    // would otherwise hold from the start.
    row->PopupCondition()->addItem(QStringLiteral("is"), QStringLiteral("= ^0"));
    row->setSearchText(QStringLiteral("Dune"));
    row->PopupKey()->setCurrentIndex(1);                     // the date: cleared, masked, no conditions
    EXPECT_EQ(row->searchText(), QString());
    EXPECT_EQ(row->PopupCondition()->count(), 0);
    EXPECT_EQ(row->DataToSearch()->inputMask().section(u';', 0, 0), QStringLiteral("0000-00-00"));
    // The title has no mask, and an empty one must be set for it; a date mask left behind would
    // refuse the letters typed next.
    row->PopupKey()->setCurrentIndex(0);                     // a key without a mask takes it off
    EXPECT_EQ(row->DataToSearch()->inputMask(), QString());
    QTest::keyClicks(row->DataToSearch(), QStringLiteral("  a  "));
    EXPECT_EQ(row->searchText(), QStringLiteral("  a  "));    // blanks kept

    // The row has no handler to do the removing, so its disappearance from both the list and
    // memory is its own work.
    QPointer<ZNTAdvancedQueryItemView> gone = row;
    QTest::mouseClick(row->BtnRem(), Qt::LeftButton);
    deleteClosed();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(list.count(), 0);
}

TEST_F(QueryRowTest, KeysShowWhenTheRowOpensAndAssignmentDropsInvalidOnes)
{
    // Before opening, keys wait.
    ZNTAdvancedQueryItemView* row = makeRow({}, false);
    record(row);
    row->setKeys(threeKeys());
    // The pop-up is empty although the row has its keys: they are shown by opening, which has not
    // happened yet.
    EXPECT_EQ(row->PopupKey()->count(), 0);
    host.show();
    row->show();
    EXPECT_EQ(entriesOf(row->PopupKey()), (QStringList{QStringLiteral("Title"), QStringLiteral("Publication Date"),
                                                       QStringLiteral("Rating")}));
    EXPECT_EQ(row->PopupKey()->currentIndex(), 0);
    EXPECT_EQ(row->selectedKey(), title);

    // After opening they refill at once, the first chosen, the value cleared;
    // assignment keeps only valid keys, the constructor every one.
    const auto invalid = std::make_shared<AppAdvancedQueryKeyInfo>(QString(), QStringLiteral("x"));
    row->setSearchText(QStringLiteral("kept?"));
    // Of the four, the invalid key and the null one are dropped and the order of the others stays.
    // The pop-up's places then agree with keys(), so the first entry is the rating and its mask is
    // set.
    row->setKeys({invalid, rating, nullptr, date});
    EXPECT_EQ(row->keys(), (ZNTAdvancedQueryItemView::KeyList{rating, date}));
    EXPECT_EQ(entriesOf(row->PopupKey()), (QStringList{QStringLiteral("Rating"), QStringLiteral("Publication Date")}));
    EXPECT_EQ(row->selectedKey(), rating);
    EXPECT_EQ(row->searchText(), QString());
    EXPECT_EQ(row->DataToSearch()->inputMask().section(u';', 0, 0), QStringLiteral("00.0"));
    // The constructor filters nothing, so the invalid key stays and the count is 2, where
    // setKeys() would have left 1.
    EXPECT_EQ(ZNTAdvancedQueryItemView(ZNTAdvancedQueryItemView::KeyList{invalid, title}).keys().size(), 2);

    // An empty list: nothing to choose, no code 2.
    calls.clear();
    row->setKeys({});
    EXPECT_EQ(row->PopupKey()->count(), 0);
    EXPECT_FALSE(codes().contains(ZNTAdvancedQueryItemView::keyChanged));
    ZNTAdvancedQueryItemView* empty = makeRow({}, false);
    record(empty);
    // Cleared again so that the check below sees the reports of this row's opening alone: with no
    // keys there is no first choice to report, just the opening itself.
    calls.clear();
    empty->show();
    EXPECT_EQ(codes(), QList<qint64>{ZNTAdvancedQueryItemView::opened});
}

TEST_F(QueryRowTest, TheBandIsTheFillColourAtEvenIndexes)
{
    ZNTAdvancedQueryItemView* banded = makeRow(threeKeys());
    ZNTAdvancedQueryItemView* plain = makeRow(threeKeys());
    banded->setFillcolor(QColor(kBandRgb));
    struct Row { qint64 index; QRgb banded; };
    // Negative indexes are included because -1 % 2 is -1 in C++: a test for odd written as == 1
    // would give index -1 a band.
    const Row rows[] = {{-2, kBandRgb}, {-1, kWhiteRgb}, {0, kBandRgb}, {1, kWhiteRgb}, {2, kBandRgb}, {3, kWhiteRgb}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        banded->setIndex(r.index);
        plain->setIndex(r.index);
        EXPECT_EQ(bandOf(banded), r.banded);
        // The even indexes are the ones that matter here: a row without a fill colour must be
        // white there too, not black or some default shade.
        EXPECT_EQ(bandOf(plain), kWhiteRgb);                 // a row whose band colour was never set
        const QImage shot = banded->grab().toImage();
        // Opposite corners are checked, so the border must reach all four sides, with or without
        // the band inside it.
        EXPECT_EQ(rgbAt(shot, 0, 0), kRowBorderRgb);
        EXPECT_EQ(rgbAt(shot, ZNTAdvancedQueryItemView::kWidth - 1, ZNTAdvancedQueryItemView::kHeight - 1),
                  kRowBorderRgb);
    }
}

// ---- The query of the rows

TEST_F(AdvancedSearchTest, RowsBecomeConditionsUnderEitherOperator)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    const QList<AppAdvancedQueryKeyInfoRef>& keys = window->keysList();
    // Each key appears once, and between them the cases use several operators. The role is what
    // tells author from publisher, and the four kinds of annotation from one another, as their
    // table and field are the same.
    struct Row { KeyPlace key; const char* table; const char* field; const char* role; const char* type;
                 const char* word; SearchOp op; const char* value; };
    const Row rows[] = {
        {kTitle, "resource", "title", "", "stringtype", "contains", SearchOp::Contains, "O'Brien"},
        {kAuthor, "contributor", "name", "aut", "stringtype", "is", SearchOp::Is, "Ann"},
        {kPublisher, "contributor", "name", "pbl", "stringtype", "begins with", SearchOp::BeginsWith, "Pure"},
        {kDate, "resource", "pubblicationDate", "", "datetype", "is on or before", SearchOp::AtMost, "2001-05"},
        {kGenre, "resource", "genre", "", "stringtype", "ends with", SearchOp::EndsWith, "say"},
        {kCollection, "collection", "title", "", "stringtype", "does not contain", SearchOp::DoesNotContain, "x"},
        {kRating, "resource", "rating", "", "numerictype", "is at least", SearchOp::AtLeast, "3.5"},
        {kSynopsis, "annotations", "content", "descrpt", "stringtype", "contains", SearchOp::Contains, "bike"},
        {kNotes, "annotations", "content", "note", "stringtype", "contains", SearchOp::Contains, "signed"},
        {kKeywords, "annotations", "content", "kwd", "stringtype", "is", SearchOp::Is, "police"},
        {kSource, "annotations", "content", "source", "stringtype", "contains", SearchOp::Contains, "gift"},
        {kFormat, "resourceFormat", "format", "", "stringtype", "is", SearchOp::Is, "epub"},
    };
    for (const char* tag : {"OR", "AND"}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(tag) + " " + r.field + " " + r.role);
            // The row is put together directly, without pop-ups or masks, so this tests the
            // translation alone. The word is first turned into the symbol that a pop-up entry
            // would carry.
            const QueryRow row{keys.at(r.key), symbolOf(r.type, r.word), QString::fromUtf8(r.value)};
            EXPECT_EQ(AdvancedSearchWind::faultOf(row), AdvancedSearchWind::RowFault::none);
            const SearchQuery query = AdvancedSearchWind::queryForRows(QString::fromUtf8(tag), {row});
            EXPECT_EQ(query.matchAll, qstrcmp(tag, "AND") == 0);
            ASSERT_EQ(query.conditions.size(), 1);
            const SearchQuery::Condition& c = query.conditions.first();
            EXPECT_EQ(c.table, QString::fromUtf8(r.table));
            EXPECT_EQ(c.field, QString::fromUtf8(r.field));
            EXPECT_EQ(c.role, QString::fromUtf8(r.role));
            EXPECT_EQ(c.dataType, QString::fromUtf8(r.type));
            EXPECT_EQ(c.op, r.op);
            EXPECT_EQ(c.value.toString(), QString::fromUtf8(r.value));
        }
    }

    // Rows without a text are left out, blanks are a text, the order stays.
    const QList<QueryRow> mixed = {
        {keys.at(kFormat), symbolOf("stringtype", "is"), QStringLiteral("pdf")},
        {keys.at(kTitle), symbolOf("stringtype", "contains"), QString()},
        {keys.at(kGenre), symbolOf("stringtype", "contains"), QStringLiteral("   ")},
        {keys.at(kAuthor), symbolOf("stringtype", "contains"), QStringLiteral("Bee")},
    };
    // The title row has an empty text and drops out. The genre's three blanks are kept as they
    // are, because a value counts as missing when it is empty, not when it is blank.
    const SearchQuery query = AdvancedSearchWind::queryForRows(QStringLiteral("OR"), mixed);
    QStringList fields;
    for (const SearchQuery::Condition& c : query.conditions)
        fields << c.field + u'=' + c.value.toString();
    EXPECT_EQ(fields, (QStringList{QStringLiteral("format=pdf"), QStringLiteral("genre=   "), QStringLiteral("name=Bee")}));
    EXPECT_TRUE(AdvancedSearchWind::queryForRows(QStringLiteral("AND"), {mixed.at(1)}).conditions.isEmpty());
}

TEST_F(AdvancedSearchTest, ARowThatCannotBeSearchedForIsFound)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    const QList<AppAdvancedQueryKeyInfoRef>& keys = window->keysList();
    using Fault = AdvancedSearchWind::RowFault;
    struct Row { const char* why; KeyPlace key; QString symbol; const char* text; Fault fault; };
    // The texts go straight to faultOf(), past the masks, so it must refuse even what could not be
    // typed under them, such as "good" or "3.25". A rating may have one decimal, a date may stop
    // at the year.
    const Row rows[] = {
        {"a year", kDate, symbolOf("datetype", "is"), "2001", Fault::none},
        {"a day", kDate, symbolOf("datetype", "is after"), "2001-05-12", Fault::none},
        {"no date", kDate, symbolOf("datetype", "is"), "2001-13", Fault::notADate},
        {"a short year", kDate, symbolOf("datetype", "is"), "20", Fault::notADate},
        {"a half", kRating, symbolOf("numerictype", "is"), "3.5", Fault::none},
        {"two decimals", kRating, symbolOf("numerictype", "is"), "3.25", Fault::notARating},
        {"a word", kRating, symbolOf("numerictype", "is"), "good", Fault::notARating},
        {"any text", kTitle, symbolOf("stringtype", "is"), "' OR 1=1 --", Fault::none},
        {"no condition", kTitle, QString(), "Dune", Fault::noCondition},
        {"a symbol naming no operator", kTitle, QStringLiteral("= ^0 OR 1=1"), "Dune", Fault::noCondition},
        {"no text: nothing to refuse", kDate, QString(), "", Fault::none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The symbol must match a known one as a whole: "= ^0 OR 1=1" starts like a real one and
        // is still no condition. An empty text is accepted before the symbol is looked at, which
        // is why the last case has no symbol and no fault.
        EXPECT_EQ(AdvancedSearchWind::faultOf({keys.at(r.key), r.symbol, QString::fromUtf8(r.text)}), r.fault);
    }
}

// ---- The books found, against SQL written out by hand

class AdvancedSearchResultsTest : public AdvancedSearchTest {
protected:
    // The nine books share words across places. "Ann Author" is an author of books 2 and 5 but the
    // publisher of 7; "signed" is a note in 1 and 8 but a keyword in 9. "100% Pure" stands beside
    // "100 Percent" and "a_b" beside "Abba Tales", so a % or _ taken as a LIKE wildcard would find
    // a book too many.
    void SetUp() override
    {
        AdvancedSearchTest::SetUp();
        folder = newLibrary(QStringLiteral("Found"), library);
        // The builder is given no date in these books, so it is set afterwards. The date is parsed
        // from text and may be just a year or a year and month, as "1967" and "2001-05" are.
        const auto dated = [](AppBookRef book, const char* date) {
            book->book()->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QString::fromUtf8(date)));
            return book;
        };
        // Ids 1 to 9, in this order.
        const QList<AppBookRef> books = {
            dated(BookBuilder(QStringLiteral("O'Brien's Tale")).authors({QStringLiteral("Flann O'Brien")})
                      .publisher(QStringLiteral("Dalkey")).series(QStringLiteral("Irish Shelf"), 1)
                      .format(QStringLiteral("epub")).description(QStringLiteral("a bicycle story"))
                      .notes({QStringLiteral("signed")}).keywords({QStringLiteral("bicycle"), QStringLiteral("police")})
                      .source(QStringLiteral("library sale")).genre(QStringLiteral("Comedy")).rating(4.5).build(),
                  "1967"),
            dated(BookBuilder(QStringLiteral("100% Pure")).authors({QStringLiteral("Ann Author")})
                      .publisher(QStringLiteral("Pure Press")).format(QStringLiteral("pdf"))
                      .keywords({QStringLiteral("purity")}).notes({QStringLiteral("desk copy")})
                      .genre(QStringLiteral("Essay")).rating(3.5).build(),
                  "2001-05"),
            dated(BookBuilder(QStringLiteral("a_b")).authors({QStringLiteral("Bo Bee")})
                      .publisher(QStringLiteral("Pure Press")).series(QStringLiteral("Irish Shelf"), 2)
                      .format(QStringLiteral("epub")).format(QStringLiteral("mobi"))
                      .description(QStringLiteral("letters a and b")).source(QStringLiteral("gift"))
                      .genre(QStringLiteral("Essay")).rating(3).build(),
                  "2001-05-12"),
            dated(BookBuilder(QStringLiteral("Abba Tales")).authors({QStringLiteral("Flann O'Brien"), QStringLiteral("Bo Bee")})
                      .publisher(QStringLiteral("Dalkey")).keywords({QStringLiteral("police")})
                      .notes({QStringLiteral("police notes")}).genre(QStringLiteral("Comedy")).rating(5).build(),
                  "2002-01-15"),
            dated(BookBuilder(QStringLiteral("100 Percent")).authors({QStringLiteral("Ann Author")})
                      .format(QStringLiteral("pdf")).genre(QStringLiteral("Essay")).rating(0.5).build(),
                  "2000-12-31"),
            BookBuilder(QStringLiteral("Blank Book")).build(),
            dated(BookBuilder(QStringLiteral("Gap   Year")).publisher(QStringLiteral("Ann Author"))
                      .genre(QStringLiteral("Travel")).rating(4).build(),
                  "2001"),
            dated(BookBuilder(QStringLiteral("Pure Notes")).authors({QStringLiteral("Cy Sea")})
                      .notes({QStringLiteral("signed")}).keywords({QStringLiteral("bicycle")}).build(),
                  "2001-06"),
            dated(BookBuilder(QStringLiteral("Two Kinds")).notes({QStringLiteral("police report")})
                      .keywords({QStringLiteral("signed")}).build(),
                  "1999"),
        };
        // A failed ASSERT in SetUp() keeps googletest from running the test body, so no search is
        // judged against a half-filled library.
        ASSERT_TRUE(storeBooks(library, books));
        for (qsizetype i = 0; i < books.size(); ++i)
            ASSERT_EQ(books[i]->resource()->id(), i + 1);
    }

    // What the search finds: the rows' query run by the library.
    QList<qint64> found(const char* tag, const QList<QueryRow>& rows)
    {
        // The ids are sorted, so the comparison does not hang on the order in which the library
        // returns the books.
        const QList<qint64> ids = SameResults::sortedIds(
            AdvancedSearchWind::queryForRows(QString::fromUtf8(tag), rows).books(library));
        // Book 3 has two formats and book 4 two authors, so a query that joins those tables
        // carelessly could list such a book once for each matching line.
        EXPECT_FALSE(SameResults::holdsTwice(ids)) << "a book found twice";
        return ids;
    }
    // The ids a SELECT of the test's own gives, on a second connection.
    QList<qint64> selected(const char* sql)
    {
        // The ids come back as an optional, so a statement that failed can be told from one that
        // selected nothing. The failure is recorded with its SQL, and the test goes on with an
        // empty list.
        const std::optional<QList<qint64>> ids = SameResults::selectedIds(*direct(folder)->connection().sqlite(), sql);
        EXPECT_TRUE(ids) << sql;
        return ids.value_or(QList<qint64>());
    }
    // The window's rows as typed, every condition one the key's type has.
    QList<QueryRow> rowsOf(const QList<SameResults::RowTyped>& typed)
    {
        // Called for its check alone: a condition word in the table that the key's type lacks is
        // reported by name, where it would otherwise just make a row with no usable condition.
        for (const SameResults::RowTyped& row : typed)
            symbolOf(keys.at(row.key)->expectedDataType().toUtf8().constData(), row.word);
        return SameResults::queryRows<QueryRow>(keys, lists, typed);
    }

    AppDatabase library;
    QString folder;
    // Empty until the test copies them from a window; rowsOf() indexes into them, so that has to
    // happen first.
    QList<AppAdvancedQueryKeyInfoRef> keys;
};

TEST_F(AdvancedSearchResultsTest, TheBooksFoundAreThoseOfTheStatementWrittenByHand)
{
    keys = openSearch(emptyLibrary())->keysList();
    // Taken before any search and compared at the end. Some searches may hold text that reads as
    // SQL, and this shows that none of it changed the table.
    const QList<qint64> contributors = selected("SELECT count(*) FROM contributor");
    for (const SameResults::AdvancedRow& r : SameResults::advancedRows()) {
        SCOPED_TRACE(r.why);
        const QList<qint64> expected = selected(r.sql);
        // Two empty lists would agree whatever the search did, so each case states how many books
        // its statement must select at least.
        EXPECT_GE(expected.size(), r.least) << "the statement selects too little to tell";
        EXPECT_EQ(found(r.tag, rowsOf(r.rows)), expected);
    }
    // Nothing typed ran: the tables are whole.
    EXPECT_EQ(selected("SELECT count(*) FROM contributor"), contributors);
    EXPECT_EQ(library.countBooks(), 9u);
}

// ---- From the library window's button to its list

TEST_F(AdvancedSearchResultsTest, SearchFromTheLibraryWindowShowsTheBooksFound)
{
    LibraryViewerWind* libraryWindow = openWindow<LibraryViewerWind>(folder);
    ASSERT_TRUE(libraryWindow);
    // The count outlives this test: the window goes after it.
    const auto shown = std::make_shared<int>(0);
    // Counts the finished list requests. Each search below notes the count before its click and
    // waits for it to rise, so a list that was reported earlier cannot pass for the new one.
    libraryWindow->listRequests()->reportedHandler = [shown](const AppDatabaseTask::Outcome&) { ++*shown; };
    const int& listsShown = *shown;
    // The text and the side bar selection are set up to be undone: the search must clear the field
    // and leave the list index at -1.
    libraryWindow->controls().ZNTSearchLibrary->setText(QStringLiteral("typed before"));
    libraryWindow->controls().ListOrganizer->setListIndex(0);
    ASSERT_TRUE(waitFor([&] { return settled(libraryWindow) && libraryWindow->currentBooksContainer()->count() == 9; }));

    const auto openFromButton = [&] {
        // A window closed by the previous search may still be a child of the library window. It
        // has to be deleted first, or findChild() could return it instead of the new one.
        deleteClosed();
        libraryWindow->controls().BtnAdvancedSearch->actionHandler(0);
        AdvancedSearchWind* window = libraryWindow->findChild<AdvancedSearchWind*>();
        EXPECT_TRUE(window);
        // The EXPECT above does not stop the lambda, so null is returned here before the window is
        // used, and the caller's ASSERT ends the test.
        if (!window)
            return window;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_EQ(window->database(), libraryWindow->currentLibrary());
        settle(window);
        return window;
    };
    QPointer<AdvancedSearchWind> window = openFromButton();
    ASSERT_TRUE(window);
    ZNTAdvancedQueryItemView* first = rowOf(window, 0);
    first->PopupKey()->setCurrentIndex(kAuthor);
    QTest::keyClicks(first->DataToSearch(), QStringLiteral("O'Brien"));
    const int before = listsShown;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    deleteClosed();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(libraryWindow->controls().ZNTSearchLibrary->text().isEmpty());
    EXPECT_EQ(libraryWindow->controls().ListOrganizer->listIndex(), -1);
    ASSERT_TRUE(waitFor([&] { return listsShown > before && settled(libraryWindow); }));
    QStringList titles;
    for (const ZNTViewableItemRef& item : libraryWindow->currentBooksContainer()->items())
        titles << std::dynamic_pointer_cast<AppBook>(item)->label();
    titles.sort();
    // Books 1 and 4 have Flann O'Brien as author. They are compared by sorted title, since the
    // order of the list is not what is tested here.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Abba Tales"), QStringLiteral("O'Brien's Tale")}));
    // The results are named by their search, as a quick search's are.
    const QString name = libraryWindow->currentLibrary()->libraryName();
    // The title is waited for by itself, as it may be updated after the list has been reported.
    EXPECT_TRUE(waitFor([&] {
        return libraryWindow->windowTitle().startsWith(name + QStringLiteral(" - Advanced Search (2 books, "));
    })) << libraryWindow->windowTitle().toStdString();
    saveScreenshot(libraryWindow, QStringLiteral("advanced-search-results"));

    // Searched again with the side bar deselected already: the list is
    // replaced, not added to; and with no value at all, emptied.
    window = openFromButton();
    ASSERT_TRUE(window);
    // The new window starts on the title key again, so "Pure" finds books 2 and 8. Book 3, whose
    // publisher is Pure Press, must stay out, and so must the two books of the search before.
    QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("Pure"));
    const int again = listsShown;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listsShown > again && settled(libraryWindow); }));
    titles.clear();
    for (const ZNTViewableItemRef& item : libraryWindow->currentBooksContainer()->items())
        titles << std::dynamic_pointer_cast<AppBook>(item)->label();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("100% Pure"), QStringLiteral("Pure Notes")}));

    // One book found is one book.
    window = openFromButton();
    ASSERT_TRUE(window);
    QTest::keyClicks(rowOf(window, 0)->DataToSearch(), QStringLiteral("Abba"));
    const int single = listsShown;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listsShown > single && settled(libraryWindow); }));
    ASSERT_EQ(libraryWindow->currentBooksContainer()->count(), 1);
    EXPECT_TRUE(waitFor([&] { return libraryWindow->windowTitle().contains(QStringLiteral(" (1 book, ")); }))
        << libraryWindow->windowTitle().toStdString();

    window = openFromButton();
    ASSERT_TRUE(window);
    // With no value typed, the posted query has no conditions. The count is checked right after
    // the click and again after the list has reported, so the books must vanish at once and may
    // not come back with the late answer.
    const int emptied = listsShown;
    QTest::mouseClick(window->BtnSearch(), Qt::LeftButton);
    deleteClosed();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(libraryWindow->currentBooksContainer()->count(), 0);
    ASSERT_TRUE(waitFor([&] { return listsShown > emptied && settled(libraryWindow); }));
    EXPECT_EQ(libraryWindow->currentBooksContainer()->count(), 0);
}

} // namespace

// At the window's own size no pop-up or button cuts its text: each is at
// least as wide as it asks to be for its longest entry.
TEST_F(AdvancedSearchTest, NoControlCutsItsText)
{
    AdvancedSearchWind* window = openSearch(emptyLibrary());
    // The controls that are too narrow are collected with their widths and reported together, so
    // one run names them all.
    QStringList cut;
    for (QComboBox* box : window->findChildren<QComboBox*>())
        if (box->isVisible() && box->width() < box->sizeHint().width())
            cut << QStringLiteral("%1 %2 < %3").arg(box->objectName()).arg(box->width()).arg(box->sizeHint().width());
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().isEmpty()
            && button->width() < button->fontMetrics().horizontalAdvance(button->text()) + 8)
            cut << QStringLiteral("%1 %2").arg(button->objectName()).arg(button->width());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
    const QRect operatorBox = window->PopupOperator()->geometry();
    EXPECT_GT(window->Label2()->x(), operatorBox.right()) << "the sentence follows the pop-up";
}
