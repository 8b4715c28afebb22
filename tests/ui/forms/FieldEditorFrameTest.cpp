// The frame the popover field editors share: sizes, the places and pictures
// of the commit and close buttons, the locks, the keyboard's order, the
// presses taken, and the three ways of being dismissed.
#include "ui/forms/FieldEditorTestSupport.h"

#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/controls/ZNTFocusChain.h"
#include "ui/forms/IdentifierEditView.h"
#include "ui/forms/KeywordEditView.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

// One editor with the geometry expected of it. The factory returns a new editor without a parent,
// so whoever calls it has to give it an owner. The two lefts are the x positions of the commit and
// close buttons inside the editor.
struct EditorRow {
    const char* name;
    std::function<PopoverFieldEditor*()> make;
    QSize size;
    int commitLeft;
    int closeLeft;
};

QList<EditorRow> fiveEditors()
{
    // The close button stands 29 to the right of the commit button in each row, which is a width
    // of 26 and a gap of 3 (187 and 216 for the note). The distance to the right edge differs from
    // editor to editor, so the positions are spelt out.
    return {
        {"note", [] { return new NoteEditView(QString()); }, {256, 195}, 187, 216},
        {"keyword", [] { return new KeywordEditView({QStringLiteral("Poetry")}); }, {446, 55}, 378, 407},
        {"identifier", [] { return new IdentifierEditView(QString()); }, {446, 55}, 383, 412},
        {"location", [] { return new LocationEditView({QStringLiteral("Home")}, std::make_shared<DBLocation>()); },
         {446, 101}, 380, 409},
        {"review", [] { return new ReviewEditView(std::make_shared<DBReviews>()); }, {574, 236}, 509, 538},
    };
}

// Pixels of the button's grab that are mostly green (the tick) or red (the cross).
int tintedPixels(QWidget* widget, const QRect& area, bool green)
{
    // The area is in the widget's own coordinates, and the grab paints child widgets too, so a
    // button's picture can be counted through its editor.
    const QImage picture = widget->grab(area).toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int main = green ? c.green() : c.red();
            const int others = green ? qMax(c.red(), c.blue()) : qMax(c.green(), c.blue());
            // The wanted channel must beat the stronger of the other two by more than 50. A pixel
            // of (40, 160, 60) counts as green, since 160 is above 110; a grey one, with equal
            // channels, counts as neither colour.
            count += main > others + 50 ? 1 : 0;
        }
    return count;
}

// Focus may rest on the control itself or on a widget inside it, and both count. Without any focus
// widget the answer is false.
bool holdsFocus(const QWidget* control)
{
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

} // namespace

TEST_F(FieldEditorFixture, EachEditorHasItsSizeAndButtonsWithTheirPictures)
{
    for (const EditorRow& row : fiveEditors()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<PopoverFieldEditor> editor(row.make());
        // Size and button places are checked before the editor is shown, so they must already be
        // right when the constructor returns.
        EXPECT_EQ(editor->size(), row.size);
        EXPECT_EQ(editor->SBtnCommit()->geometry(), QRect(row.commitLeft, 3, 26, 22));
        EXPECT_EQ(editor->SBtnClose()->geometry(), QRect(row.closeLeft, 3, 26, 22));
        EXPECT_EQ(editor->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(editor->autoFillBackground());
        for (SegmentedControl* button : {editor->SBtnCommit(), editor->SBtnClose()}) {
            EXPECT_EQ(button->selectionType(), SegmentedControl::selectNone);
            EXPECT_EQ(button->segmentCount(), 1);
            // Top and right locks keep a button at the upper right corner when the editor widens.
            EXPECT_EQ(editor->locks()->locks(button), ZNTControlLocks::top | ZNTControlLocks::right);
        }
        EXPECT_EQ(editor->SBtnCommit()->segment(0).title, QStringLiteral("\u221A")) << "before it opens";
        EXPECT_EQ(editor->SBtnClose()->segment(0).title, QStringLiteral("x"));

        // Opening is what replaces the letters by pictures, so the titles are read before this
        // call and the icons after it.
        editor->show();
        QApplication::processEvents();
        for (SegmentedControl* button : {editor->SBtnCommit(), editor->SBtnClose()}) {
            EXPECT_TRUE(button->segment(0).title.isEmpty());
            EXPECT_FALSE(button->segment(0).icon.isNull());
        }
        // Both colours are counted on both buttons. Swapped pictures would fail here, which a
        // check that some icon is present would miss.
        EXPECT_GT(tintedPixels(editor.get(), editor->SBtnCommit()->geometry(), true), 10) << "the green tick";
        EXPECT_EQ(tintedPixels(editor.get(), editor->SBtnCommit()->geometry(), false), 0);
        EXPECT_GT(tintedPixels(editor.get(), editor->SBtnClose()->geometry(), false), 10) << "the red cross";
        EXPECT_EQ(tintedPixels(editor.get(), editor->SBtnClose()->geometry(), true), 0);
    }
}

// A missing picture leaves an empty button that still commits or closes.
TEST_F(FieldEditorFixture, WithoutThePicturesTheButtonsAreEmptyAndStillWork)
{
    QTemporaryDir empty;
    // The variable must point to the empty folder before an editor opens and looks for its
    // pictures.
    ScopedEnv resources("FOLVANE_RESOURCES", empty.path().toUtf8());
    auto* committing = new NoteEditView(QString());
    committing->show();
    QApplication::processEvents();
    // The letters are cleared even when no picture takes their place, so they do not serve as a
    // fallback.
    for (SegmentedControl* button : {committing->SBtnCommit(), committing->SBtnClose()}) {
        EXPECT_TRUE(button->segment(0).icon.isNull());
        EXPECT_TRUE(button->segment(0).title.isEmpty());
    }
    // The note needs a change before the commit, because an unchanged one would post nothing and
    // the button's effect could not be seen.
    committing->TextData()->setPlainText(QStringLiteral("a note"));
    clickButton(committing->SBtnCommit());
    EXPECT_EQ(postedNames(), QStringList{QStringLiteral("notechanged")});
    EXPECT_FALSE(committing->isVisible());

    auto* closing = new KeywordEditView({});
    closing->show();
    QApplication::processEvents();
    clickButton(closing->SBtnClose());
    EXPECT_FALSE(closing->isVisible());
    // Still the one post of the note editor: closing the keyword editor added none.
    EXPECT_EQ(shell.posts.size(), 1);
    // Dismissing an editor that has no host hides it and leaves the object alive, as the
    // visibility checks after the clicks rely on. With no parent either, both have to be deleted
    // here.
    delete committing;
    delete closing;
}

TEST_F(FieldEditorFixture, ControlsKeepTheirEdgesWhenAnEditorGrows)
{
    const QSize more(100, 40);
    // Builds the expected rectangle from the original one: dx and dy move it, dw and dh stretch
    // it. For growth by 100 x 40, a control held left and right gets dw 100 and one held only
    // right gets dx 100. Held at top and bottom gives dh 40, and at the bottom alone dy 40.
    auto grown = [](QRect r, int dx, int dy, int dw, int dh) { return QRect(r.x() + dx, r.y() + dy, r.width() + dw, r.height() + dh); };
    struct Row {
        const char* why;
        QWidget* control;
        QRect after;
    };
    NoteEditView note{QString()};
    KeywordEditView keywords({});
    IdentifierEditView identifier{QString()};
    LocationEditView location({}, std::make_shared<DBLocation>());
    ReviewEditView review(std::make_shared<DBReviews>());
    // The starting rectangles are written out and not read from the controls, so a wrong original
    // place fails too. The note's text, for instance, goes from (7, 37, 242, 159) to (7, 37, 342,
    // 199), while the review caption stays exactly where it was.
    const Row rows[] = {
        {"note: the text on every side", note.TextData(), grown({7, 37, 242, 159}, 0, 0, 100, 40)},
        {"keywords: left, right, bottom", keywords.ComboKeywords(), grown({7, 33, 432, 20}, 0, 40, 100, 0)},
        {"identifier kind: left, bottom", identifier.ComboIdentifierType(), grown({4, 33, 119, 20}, 0, 40, 0, 0)},
        {"identifier value: grows across", identifier.TextIdentifierValue(), grown({130, 31, 315, 22}, 0, 40, 100, 0)},
        {"identifier commit: top right", identifier.SBtnCommit(), grown({383, 3, 26, 22}, 100, 0, 0, 0)},
        {"location name", location.ComboLabels(), grown({10, 29, 430, 23}, 0, 0, 100, 0)},
        {"location address", location.TextUrl(), grown({10, 80, 430, 22}, 0, 0, 100, 0)},
        {"review text", review.TextContent(), grown({5, 37, 566, 140}, 0, 0, 100, 40)},
        {"review source", review.TextSource(), grown({5, 211, 370, 20}, 0, 40, 100, 0)},
        {"review date", review.TextPubDate(), grown({387, 211, 185, 20}, 100, 40, 0, 0)},
        {"review published caption", review.LabelPublished(), grown({387, 188, 184, 16}, 100, 40, 0, 0)},
        {"review caption", review.LabelReview(), QRect(6, 13, 174, 16)},
        {"review close: top right", review.SBtnClose(), grown({538, 3, 26, 22}, 100, 0, 0, 0)},
    };
    for (PopoverFieldEditor* editor :
         std::initializer_list<PopoverFieldEditor*>{&note, &keywords, &identifier, &location, &review}) {
        editor->resize(editor->size() + more);
        editor->locks()->follow();                   // hidden: Qt delivers the resize only when shown
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.control->geometry(), r.after);
    }
}

TEST_F(FieldEditorFixture, TabGoesThroughTheControlsThenCloseThenCommit)
{
    NoteEditView note{QString()};
    KeywordEditView keywords({});
    IdentifierEditView identifier{QString()};
    LocationEditView location({}, std::make_shared<DBLocation>());
    ReviewEditView review(std::make_shared<DBReviews>());
    struct Row {
        const char* name;
        PopoverFieldEditor* editor;
        QList<QWidget*> order;
    };
    const Row rows[] = {
        {"note", &note, {note.TextData()}},
        {"keyword", &keywords, {keywords.ComboKeywords()}},
        {"identifier", &identifier, {identifier.ComboIdentifierType(), identifier.TextIdentifierValue()}},
        {"location", &location, {location.ComboLabels(), location.TextUrl()}},
        {"review", &review, {review.TextPubDate(), review.TextSource(), review.TextContent()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QList<QWidget*> expected = r.order;
        // After the editor's own controls come close and commit, and then the first control again,
        // which proves that the chain is a ring. For the identifier that reads kind, value, close,
        // commit, kind.
        expected << r.editor->SBtnClose() << r.editor->SBtnCommit() << r.order.first();
        QWidget* first = ZNTFocusChain::firstIn(r.editor);
        // The chain may name a widget inside the first control instead of the control itself, so
        // both are accepted.
        EXPECT_TRUE(first && (first == r.order.first() || r.order.first()->isAncestorOf(first)))
            << "a popover gives its first focus to the editor's first control";
        r.editor->show();
        r.editor->activateWindow();
        // Keyboard focus exists only in an active window, so the walk cannot start before the
        // editor's window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.editor));
        r.order.first()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(holdsFocus(expected.at(i))) << (QApplication::focusWidget()
                                                            ? QApplication::focusWidget()->metaObject()->className()
                                                            : "no focus");
            // The key goes to whatever really holds the focus. In the text areas this also shows
            // that Tab moves on, where a Qt text editor would by default insert a tab character.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        r.editor->hide();
    }
}

TEST_F(FieldEditorFixture, OnlyTheNoteEditorTakesPressesOnItself)
{
    NoteEditView note{QString()};
    struct Row {
        QPoint at;
        bool taken;
    };
    // The far edges are included: for an editor of 256 x 195 the point (256, 195) is still taken,
    // although the last pixel is (255, 194). One further across, or any negative coordinate, is
    // outside.
    const Row rows[] = {
        {{0, 0}, true}, {{256, 195}, true}, {{128, 20}, true}, {{257, 0}, false}, {{0, -1}, false}, {{-1, 5}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(r.at.x()).arg(r.at.y()).toStdString());
        EXPECT_EQ(note.Event_MouseDown(r.at.x(), r.at.y()), r.taken);
    }
    KeywordEditView keywords({});
    for (PopoverFieldEditor* editor : std::initializer_list<PopoverFieldEditor*>{&note, &keywords}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 20), QPointF(100, 20), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // A Qt event starts out accepted. Clearing the flag first means that an accepted press at
        // the end was accepted by the receiver.
        press.setAccepted(false);
        QApplication::sendEvent(editor, &press);
        EXPECT_EQ(press.isAccepted(), editor == &note);
    }
}

TEST_F(FieldEditorFixture, CommitAndCloseDismissTheSystemPopoverAndKeepTheEditor)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "close");
        PopoverHostWindow host;
        // A guarded pointer, so that a deletion of the editor shows as null below.
        QPointer<PopoverFieldEditor> editor = new NoteEditView(QString());
        host.show(editor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.popover.isShown() && editor->isVisible(); }, 5000));
        EXPECT_EQ(editor->size(), QSize(256, 195));
        // Text is typed in both rounds, so the close round has a change it could wrongly post.
        editor->findChild<QTextEdit*>()->setPlainText(QStringLiteral("typed"));
        clickButton(commit ? editor->SBtnCommit() : editor->SBtnClose());
        EXPECT_FALSE(host.popover.isShown());
        // Carries out any deletion that was merely scheduled by deleteLater. Without it an editor
        // about to be deleted would still look kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(editor) << "the host's window keeps the editor";
        EXPECT_EQ(editor->window(), &host.window);
        EXPECT_EQ(shell.posts.size(), commit ? 1 : 0);
        shell.posts.clear();
    }
}

TEST_F(FieldEditorFixture, InASheetTheSheetClosesAndWithoutAHostTheEditorDoes)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* sheet = new PanelUtilsSheetWind(&window);
    auto* inSheet = new KeywordEditView({});
    sheet->resize(inSheet->size());
    sheet->embedView(inSheet);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // The close button of an embedded editor has to dismiss the sheet around it, not just the
    // editor.
    clickButton(inSheet->SBtnClose());
    EXPECT_FALSE(sheet->isVisible());

    auto* alone = new IdentifierEditView(QString());
    alone->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alone));
    clickButton(alone->SBtnClose());
    EXPECT_FALSE(alone->isVisible());

    // A reference to a host that is gone counts as none.
    auto* orphan = new IdentifierEditView(QString());
    {
        ZNTMacWindows::ZNTNSPopover gone;
        // The popover is destroyed at the end of this block, before the editor is used. The
        // reference was handed over as a QPointer, which turns null when its object goes, so the
        // editor must then behave as one without a host and hide itself.
        orphan->setNsPopoverRef(QPointer<QObject>(&gone));
    }
    orphan->show();
    clickButton(orphan->SBtnClose());
    EXPECT_FALSE(orphan->isVisible());
    EXPECT_TRUE(shell.posts.isEmpty());
    // Neither of these has a parent, and closing only hid them.
    delete alone;
    delete orphan;
}

// A person's look at each editor in its popover (FOLVANE_SCREENSHOTS), filled
// as a person would have it.
TEST_F(FieldEditorFixture, EachEditorShowsWholeInItsPopover)
{
    auto location = std::make_shared<DBLocation>();
    location->setLabel(QStringLiteral("Author's home page"));
    location->setContent(QByteArray("https://example.org/author"));
    location->setDataType(QStringLiteral("urlType"));
    // The misspelt word, like the one in the note below, gives the spelling check something to
    // mark in the picture.
    auto review = std::make_shared<DBReviews>(QStringLiteral("A gripping story, though the endign drags."));
    // These rows use just the name and the factory; the empty sizes and the zeros are not read by
    // this test. The lambdas hold the shared location and review by value, so the records live as
    // long as the rows.
    const QList<EditorRow> rows = {
        {"note", [] { return new NoteEditView(QStringLiteral("Lent to Ann; she liked the secnd part.")); }, {}, 0, 0},
        {"keyword",
         [] {
             auto* editor = new KeywordEditView({QStringLiteral("Poetry"), QStringLiteral("Travel")});
             editor->ComboKeywords()->setEditText(QStringLiteral("e-book, classics"));
             return editor;
         },
         {}, 0, 0},
        {"identifier", [] { return new IdentifierEditView(QStringLiteral("ISBN-13:9780306406157")); }, {}, 0, 0},
        {"location", [location] { return new LocationEditView({QStringLiteral("Home")}, location); }, {}, 0, 0},
        {"review", [review] { return new ReviewEditView(review); }, {}, 0, 0},
    };
    for (const EditorRow& row : rows) {
        SCOPED_TRACE(row.name);
        PopoverHostWindow host;
        PopoverFieldEditor* editor = row.make();
        host.show(editor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.popover.isShown() && editor->isVisible(); }, 5000));
        // The spelling's lines come from its worker: each area's dictionary
        // chosen (or none found) and its words answered.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // A checker is settled when it has no dictionary, or when it has chosen one and is no
            // longer checking. One unsettled checker keeps the wait going, and an editor without
            // checkers passes at once.
            for (const SpellCheckHighlighter* checker : editor->findChildren<SpellCheckHighlighter*>())
                if (!checker->hasNoDictionary() && (checker->dictionaryName().isEmpty() || checker->isChecking()))
                    return false;
            return true;
        }, 10000));
        PopoverHost* frame = host.popover.testOnlyHost();
        ASSERT_TRUE(frame);
        // The editor's rectangle is translated into the popover frame's coordinates, since its own
        // start at (0, 0) and would say nothing about being cut off.
        const QRect inHost(editor->mapTo(frame, QPoint(0, 0)), editor->size());
        EXPECT_TRUE(frame->rect().contains(inHost)) << "the whole editor is on show";
        // The tick is counted in the frame's picture, so the button has to be visible through the
        // popover and not merely have the right geometry.
        EXPECT_GT(tintedPixels(frame, QRect(editor->SBtnCommit()->mapTo(frame, QPoint(0, 0)), QSize(26, 22)), true), 10);
        saveScreenshot(frame, QStringLiteral("field-editor-%1-in-popover").arg(QString::fromLatin1(row.name)));
    }
}
