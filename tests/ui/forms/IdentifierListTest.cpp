// The identifier-list panel on its own: its controls, the kind each code
// gets from the shipped lists, its default button, and the pairs a search
// sends (the real library window's part is in the shell's tests).
#include "ui/forms/FieldEditorTestSupport.h"

#include "core/Pair.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/forms/InsertIdentifiersView.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Each pair becomes one "left|right" text, so a single list comparison checks number, order and
// both halves at once, and spaces at the ends stay visible, as in "ISBN-13| b ".
QStringList pairTexts(const QList<Pair>& pairs)
{
    QStringList texts;
    for (const Pair& pair : pairs)
        texts.append(pair.left.toString() + QLatin1Char('|') + pair.right.toString());
    return texts;
}

} // namespace

TEST_F(FieldEditorFixture, TheIdentifierPanelPlacesItsControls)
{
    InsertIdentifiersView panel(IdentifierKind::ISBN, nullptr);
    // The frames below belong to this size: the list ends at 20 + 450 = 470, which leaves 20 of
    // the 490, and the buttons end at 554 + 20 = 574, which leaves 20 of the 594.
    EXPECT_EQ(panel.size(), QSize(490, 594));
    struct Row {
        QWidget* control;
        QRect frame;
        ZNTControlLocks::Locks locks;
    };
    using L = ZNTControlLocks;
    // The buttons stand as a centred pair: they run from 106 to 251 + 133 = 384, so 106 is free on
    // either side. Search is locked to the left and Close to the right, while the list is locked
    // on four sides.
    const Row rows[] = {
        {panel.LabelInfo(), {20, 8, 332, 20}, L::left | L::top | L::right},
        {panel.ComboIdentifierType(), {364, 8, 106, 20}, L::top | L::right},
        {panel.IdentifiersList(), {20, 40, 450, 502}, L::left | L::top | L::right | L::bottom},
        {panel.BtnSave(), {106, 554, 133, 20}, L::left | L::bottom},
        {panel.BtnClose(), {251, 554, 133, 20}, L::right | L::bottom},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control->metaObject()->className());
        EXPECT_EQ(r.control->geometry(), r.frame);
        EXPECT_EQ(ZNTControlLocks::of(&panel)->locks(r.control), r.locks);
    }
    EXPECT_EQ(panel.LabelInfo()->text(), QStringLiteral("Please, insert a return separated list of"));
    EXPECT_EQ(panel.BtnSave()->text(), QStringLiteral("Search On Web"));
    EXPECT_EQ(panel.BtnClose()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(panel.spelling()) << "the list is spell checked";
}

TEST_F(FieldEditorFixture, EachKindCodeChoosesItsKindAmongTheSearchableOnes)
{
    // The label and the chosen entry are checked apart, because labelOfKind() may give a text that
    // is not among the entries offered, such as "Google ID".
    struct Row {
        IdentifierKind kind;
        const char* label;
        const char* chosen;
    };
    // "ISBN" is no entry either and ends up on ISBN-13, not ISBN-10. The value 2 has the label
    // "n/a", and the panel still opens on a usable entry, the first one offered.
    const Row rows[] = {
        {IdentifierKind::ISBN, "ISBN", "ISBN-13"},
        {IdentifierKind::GoogleBooksID, "Google ID", "Google Books ID"}, // by its first word
        {IdentifierKind::ITunesID, "iTunes ID", "iTunes ID"},
        {IdentifierKind::DOI, "DOI", "DOI"},
        {IdentifierKind(2), "n/a", "ISBN-13"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(qint64(r.kind));
        EXPECT_EQ(InsertIdentifiersView::labelOfKind(r.kind), QString::fromLatin1(r.label));
        InsertIdentifiersView panel(r.kind, nullptr);
        EXPECT_EQ(panel.ComboIdentifierType()->currentText(), QString::fromLatin1(r.chosen));
        EXPECT_EQ(panel.idLabel(), QString::fromLatin1(r.chosen));
    }
    InsertIdentifiersView panel(IdentifierKind::ISBN, nullptr);
    QStringList offered;
    for (int i = 0; i < panel.ComboIdentifierType()->count(); ++i)
        offered.append(panel.ComboIdentifierType()->itemText(i));
    // The order counts as well as the content, since the list comparison goes entry by entry.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("ISBN-13"), QStringLiteral("ISBN-10"), QStringLiteral("DOI"),
                                    QStringLiteral("Amazon ASIN"), QStringLiteral("Google Books ID"),
                                    QStringLiteral("iTunes ID")}));
    // setEditText() changes the text without picking an entry, so idLabel() has to follow the edit
    // text and not the last entry chosen.
    panel.ComboIdentifierType()->setEditText(QStringLiteral("My own"));
    EXPECT_EQ(panel.idLabel(), QStringLiteral("My own")) << "a typed kind is used as typed";
}

TEST_F(FieldEditorFixture, SearchIsTheDefaultOnceThereIsText)
{
    // An empty panel has nothing to search for, so Close is the default button. The default then
    // moves to the search with the first text and has to come back when the text is cleared; the
    // last step checks that way back.
    InsertIdentifiersView panel(IdentifierKind::ISBN, nullptr);
    EXPECT_FALSE(panel.BtnSave()->isEnabled());
    EXPECT_FALSE(panel.BtnSave()->isDefault());
    EXPECT_TRUE(panel.BtnClose()->isDefault());
    panel.IdentifiersList()->setPlainText(QStringLiteral("9780306406157"));
    EXPECT_TRUE(panel.BtnSave()->isEnabled());
    EXPECT_TRUE(panel.BtnSave()->isDefault());
    EXPECT_FALSE(panel.BtnClose()->isDefault());
    panel.IdentifiersList()->clear();
    EXPECT_FALSE(panel.BtnSave()->isEnabled());
    EXPECT_TRUE(panel.BtnClose()->isDefault());
}

TEST_F(FieldEditorFixture, TheLinesThatAreNotBlankGoAsTheyStand)
{
    struct Row {
        const char* why;
        const char* kind;
        const char* text;
        QStringList pairs;
    };
    // The first row splits into "a", "", " b " and "". The two blank ones drop out, and " b " goes
    // with its spaces: trimming decides only whether a line is blank, not what is sent. If CRLF
    // were cut at the line feed alone, the third row would give "1\r". An empty kind yields no
    // pairs even when there is text.
    const Row rows[] = {
        {"blank lines skipped, spaces kept", "ISBN-13", "a\n\n b \n", {QStringLiteral("ISBN-13|a"), QStringLiteral("ISBN-13| b ")}},
        {"a line of blanks is blank", "DOI", "  \n10.1/x", {QStringLiteral("DOI|10.1/x")}},
        {"a pasted CRLF ends lines", "ISBN-10", "1\r\n2\r\n", {QStringLiteral("ISBN-10|1"), QStringLiteral("ISBN-10|2")}},
        {"repeats stay", "ISBN-13", "a\na", {QStringLiteral("ISBN-13|a"), QStringLiteral("ISBN-13|a")}},
        {"only blank lines", "ISBN-13", "\n \n", {}},
        {"no kind", "", "a", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(pairTexts(InsertIdentifiersView::identifierPairs(QString::fromLatin1(r.kind), QString::fromLatin1(r.text))),
                  r.pairs);
    }
}

TEST_F(FieldEditorFixture, OnlyBlankLinesCloseTheSheetAndPostNothing)
{
    QWidget window;
    // Larger than the panel's 490 by 594, so the sheet fits inside the window.
    window.resize(700, 700);
    window.show();
    auto* sheet = new PanelUtilsSheetWind(&window);
    auto* panel = new InsertIdentifiersView(IdentifierKind::ISBN, nullptr);
    sheet->resize(panel->size());
    sheet->embedView(panel);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Blanks and line ends are text enough to enable the button, though no line among them makes a
    // pair. That is how a click can start a search with nothing to send.
    panel->IdentifiersList()->setPlainText(QStringLiteral("\n   \n"));
    ASSERT_TRUE(panel->BtnSave()->isEnabled());
    QTest::mouseClick(panel->BtnSave(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // The whole list of posts is checked, so a post under some other name would fail here too.
    EXPECT_TRUE(shell.posts.isEmpty());
}
