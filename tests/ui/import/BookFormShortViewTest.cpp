// The import pane's short form: its layout, its three states, what edits
// write into the staged books (and that showing them writes nothing), and
// the cover well.
#include "ui/import/BookFormShortView.h"

#include "base/AppLocalizedLists.h"
#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/StyledTextDocument.h"
#include "core/gui/ZNTTextData.h"
#include "staging/AppImportDatabase.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTFocusChain.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

constexpr int kWait = 10000;                         // ms, for the form's worker

// A picture of one flat colour: its size and colour are enough for a test to tell later which
// picture it is looking at.
QImage picture(int width, int height, const QColor& colour)
{
    QImage made(width, height, QImage::Format_ARGB32);
    made.fill(colour);
    return made;
}

// Encodes in memory. The buffer writes straight into bytes and has to be open before save(), which
// does not write to a closed device.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Asks the same lists the application uses, so the tests compare with the label in whatever
// language is active and not with a fixed English word.
QString monographLabel()
{
    return AppModelEnvironment::shared()->localizedLists().bookLabelForType(QStringLiteral("monogrph"));
}

QString languageName(const char* code)
{
    return AppModelEnvironment::shared()->localizedLists().longLanguageName(QString::fromLatin1(code));
}

// A staged book that needs no file read: loaded, no page images.
DBResourceForImportRef item(const QString& title)
{
    // Being loaded is what keeps the form from reading a record for this item. The tests about
    // pages build their item without this helper for that reason.
    auto made = std::make_shared<DBResourceForImport>(title);
    made->setLoaded(true);
    made->setImagesCount(0);
    return made;
}

// Answers file dialogs with one file (or cancels) and records what was offered.
class ChooseFile : public DialogService {
public:
    // An empty file name plays the person who cancels. The export test uses this class too, so the
    // one override answers both for opening and for saving.
    explicit ChooseFile(QString file) : mFile(std::move(file)) {}
    void showAlert(const Alert&) override {}
    QStringList chooseFiles(const FileRequest& request) override
    {
        offered = request.suggestedName;
        ++asked;
        return mFile.isEmpty() ? QStringList() : QStringList{mFile};
    }
    QString offered;
    int asked = 0;

private:
    QString mFile;
};

// Holds one shown form per test. The usual sequence is edit(), settle(), then checks: covers,
// records and the report arrive from a worker, so looking before settle() may see the state of the
// item before.
class ShortForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<BookFormShortView>();
        form->show();
        // A failed ASSERT in SetUp keeps the test's body from running against a form that did not
        // show.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { form.reset(); }

public:
    // Lets the form's worker answer and the report settle.
    // Items "Item 0", "Item 1", ... (count of them), each passed to prepare when given.
    static QList<DBResourceForImportRef> numberedItems(int count, const std::function<void(DBResourceForImport&)>& prepare)
    {
        // Distinct titles keep the items apart. prepare works on the item before the form sees it,
        // so what it sets is part of the state that edit() starts from.
        QList<DBResourceForImportRef> items;
        for (int i = 0; i < count; ++i) {
            items.append(item(QStringLiteral("Item %1").arg(i)));
            if (prepare)
                prepare(*items.last());
        }
        return items;
    }
    void settle()
    {
        // Waits for both, as the report may still be pending after the worker is done. A timeout
        // is recorded as a failure but ends just this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->workPending() && !form->HTMLReport()->reportPending(); }, kWait));
    }
    // This and setBoxText() have to be public: the lambdas in the table tests call them through a
    // ShortForm reference, and a derived test class may not reach protected members that way.
    void typeInto(QWidget* field, const QString& text)
    {
        // The keys go in at the caret and add to what is there, so a test that wants a new text
        // clears the field first.
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    void setBoxText(QComboBox* box, const QString& text)
    {
        // Selects and deletes as a person would, then types. With an empty text it stops after the
        // deletion, which is how the "emptied" cases are made.
        box->lineEdit()->selectAll();
        box->lineEdit()->del();
        if (!text.isEmpty())
            QTest::keyClicks(box->lineEdit(), text);
    }

    std::unique_ptr<BookFormShortView> form;
};

// The fields that take part when a single item is shown and are off in combo mode. The boxes in
// boxesOf() are on in both.
QList<QWidget*> fieldsOf(BookFormShortView& f)
{
    return {f.TextTitle(), f.TextSource(), f.TextPubDate(), f.TextSynopsis()};
}

QList<QComboBox*> boxesOf(BookFormShortView& f)
{
    return {f.ComboAuthors(), f.ComboPublisher(), f.ComboLanguage(), f.ComboType(), f.ComboGenre(), f.ComboCollection()};
}

QString textOf(QWidget* field)
{
    // The date field is asked first, before the general line edit, whose plain text() would be the
    // wrong question for it. Whatever is no line edit has to be a QTextEdit, since the last cast
    // is used unchecked; fieldsOf() hands over nothing else.
    if (auto* date = qobject_cast<SQLDateInputField*>(field))
        return date->typedText();                    // the mask's separators are no text
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return qobject_cast<QTextEdit*>(field)->toPlainText();
}

} // namespace

// ---- Layout

TEST_F(ShortForm, OpensWithItsCaptionsAndHiddenLinkIcons)
{
    EXPECT_EQ(form->size(), QSize(553, 585));
    const std::pair<QLabel*, const char*> captions[] = {
        {form->LabelTitle(), "Title"},          {form->LabelAuthors(), "Author(s)"},
        {form->LabelSynopsis(), "Synopsis"},    {form->LabelLanguage(), "Language"},
        {form->LabelType(), "Type"},            {form->LabelGenre(), "Genre"},
        {form->LabelPublisher(), "Publisher"},  {form->LabelPublished(), "Published (YYYY-MM-DD)"},
        {form->LabelGenre1(), "Collection"},    {form->LabelSource(), "Source"}};
    for (const auto& [label, caption] : captions)
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
    ASSERT_EQ(form->linkIconCount(), 6);
    // In the order of the icons' indexes: entry i is where LinkIcon(i) sits.
    const QPoint places[] = {{529, 60}, {529, 113}, {529, 222}, {529, 275}, {529, 330}, {440, 393}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form->LinkIcon(i)->geometry(), QRect(places[i], QSize(16, 16)));
        EXPECT_FALSE(form->LinkIcon(i)->isVisible());
        EXPECT_FALSE(form->LinkIcon(i)->pixmap().isNull()) << "the link picture is loaded";
    }
    // Six icons are numbered 0 to 5, and an index past them answers with null.
    EXPECT_EQ(form->LinkIcon(6), nullptr);
    EXPECT_FALSE(form->SliderPages()->isVisible());
    EXPECT_FALSE(form->LabelPages()->isVisible());
}

TEST_F(ShortForm, ResizingFollowsTheLocks)
{
    // The three flags say how a control follows the window: wider, taller, or pushed down at its
    // own height. Where all are false the control keeps its place and size.
    struct Row {
        const char* name;
        QWidget* control;
        QRect design;
        bool growsWide, growsTall, movesDown;
    };
    const Row rows[] = {
        {"TextTitle", form->TextTitle(), {243, 28, 302, 20}, true, false, false},
        {"ComboAuthors", form->ComboAuthors(), {243, 81, 302, 20}, true, false, false},
        {"TextSynopsis", form->TextSynopsis(), {243, 473, 302, 54}, true, true, false},
        {"ComboPublisher", form->ComboPublisher(), {243, 133, 302, 20}, true, false, false},
        {"ComboLanguage", form->ComboLanguage(), {243, 243, 302, 20}, true, false, false},
        {"ComboType", form->ComboType(), {243, 298, 302, 20}, true, false, false},
        {"ComboGenre", form->ComboGenre(), {243, 358, 302, 20}, true, false, false},
        {"SliderPages", form->SliderPages(), {8, 305, 177, 23}, false, false, false},
        {"LabelPages", form->LabelPages(), {197, 303, 35, 20}, false, false, false},
        {"BookCover", form->BookCover(), {1, 1, 231, 300}, false, false, false},
        {"TextPubDate", form->TextPubDate(), {243, 190, 302, 20}, true, false, false},
        {"ComboCollection", form->ComboCollection(), {243, 417, 213, 20}, true, false, false},
        {"CollectionIndex", form->CollectionIndex(), {471, 417, 74, 22}, false, false, false},
        {"LinkIcon 5", form->LinkIcon(5), {440, 393, 16, 16}, false, false, false},
        {"LinkIcon 0", form->LinkIcon(0), {529, 60, 16, 16}, false, false, false},
        {"HTMLReport", form->HTMLReport(), {1, 330, 231, 254}, false, true, false},
        {"LabelSource", form->LabelSource(), {244, 539, 70, 16}, false, false, true},
        {"TextSource", form->TextSource(), {243, 560, 302, 20}, true, false, true},
        {"LabelTitle", form->LabelTitle(), {243, 7, 62, 16}, false, false, false},
        {"LabelSynopsis", form->LabelSynopsis(), {244, 449, 70, 16}, false, false, false},
    };
    // The design's own size is checked first, so that a wrong starting place is not mistaken for a
    // wrong resize.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.control->geometry(), r.design) << "the design's place at 553 x 585";
    }
    const int d = 40;
    // Grows both ways by 40. TextSynopsis goes from 302 x 54 to 342 x 94 in place, LabelSource
    // moves from y 539 to 579 at its size, and TextSource does both: y 560 to 600 and width 342.
    form->resize(553 + d, 585 + d);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QRect expected = r.design;
        if (r.growsWide)
            expected.setWidth(expected.width() + d);
        if (r.growsTall)
            expected.setHeight(expected.height() + d);
        // translate() moves the rectangle and leaves its size, where setTop() would have stretched
        // it.
        if (r.movesDown)
            expected.translate(0, d);
        EXPECT_EQ(r.control->geometry(), expected);
    }
}

TEST_F(ShortForm, TabGoesInTheDesignsOrder)
{
    // With one item the fields are enabled. Without a book most of them would be disabled, and Tab
    // passes over disabled widgets.
    form->setBook(item(QStringLiteral("Dune")));
    settle();
    const QList<QWidget*> order = {form->TextTitle(),      form->ComboAuthors(),    form->TextSynopsis(),
                                   form->ComboPublisher(),  form->ComboLanguage(),  form->ComboType(),
                                   form->ComboGenre(),      form->TextPubDate(),    form->ComboCollection(),
                                   form->CollectionIndex()->textVal(), form->HTMLReport(), form->TextSource()};
    // Compares neighbours, so twelve stops give eleven steps; the bound keeps order[i + 1] inside
    // the list.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget* from = order[i];
        // A box's focus sits in its line edit; Tab leaves the box as a whole.
        if (auto* box = qobject_cast<QComboBox*>(from))
            from = box;
        QWidget* next = ZNTFocusChain::nextIn(form.get(), from, true);
        // The chain may name a box by its inner line edit. Both mean the same stop, so the line
        // edit is turned back into its box before comparing.
        if (auto* box = qobject_cast<QComboBox*>(order[i + 1]); box && next == box->lineEdit())
            next = box;
        EXPECT_EQ(next, order[i + 1]);
    }
}

// ---- The three states

TEST_F(ShortForm, ShowsNoItemOneItemOrSeveral)
{
    auto first = item(QStringLiteral("Dune"));
    first->setType(QStringLiteral("Novel"));
    first->setSource(QStringLiteral("Shelf"));
    first->setSynopsis(QStringLiteral("Sand."));
    first->setIndexInCollection(3);
    first->setOwnerCollection(QStringLiteral("Dune Saga"));
    first->setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
    first->setLanguage(QStringLiteral("en"));
    first->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1965-08-01")));
    auto second = item(QStringLiteral("Emma"));
    second->setIndexInCollection(9);
    // -1 is the value for "no number". It is set here because 0 is a number of its own and is
    // shown as one.
    auto unnumbered = item(QStringLiteral("Loose"));
    unnumbered->setIndexInCollection(-1);

    struct Expect {
        bool fieldsEnabled, boxesEnabled, coverEnabled, linksShown, combo;
        double collectionIndex;
        QString title;
        QString reportTitle;
    };
    first->setImage(png(picture(300, 450, QColor(0x8a, 0x5a, 0x2b))));
    struct Row {
        const char* why;
        QList<DBResourceForImportRef> items;
        Expect expect;
        const char* screenshot;
    };
    // One form goes through all rows in this order, so each row also checks that the state before
    // it was left behind. The last row returns to no item to see the fields emptied after they
    // held texts.
    const Row rows[] = {
        {"no item", {}, {false, false, false, false, false, 0, QString(), QString()}, "i2a-form-none"},
        {"one item", {first}, {true, true, true, false, false, 3, QStringLiteral("Dune"), QStringLiteral("Dune")}, "i2a-form-one"},
        {"two items: combo mode", {first, second}, {false, true, false, true, true, 0, QString(), QStringLiteral("Mixed")},
         "i2a-form-several"},
        {"one item without a number", {unnumbered}, {true, true, true, false, false, -1, QStringLiteral("Loose"),
                                                      QStringLiteral("Loose")}, "i2a-form-unnumbered"},
        {"back to none", {}, {false, false, false, false, false, 0, QString(), QString()}, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        form->edit(r.items);
        // The report's title and the cover come from pending work, so the checks below have to
        // wait for it.
        settle();
        if (r.screenshot)
            saveScreenshot(form.get(), QString::fromLatin1(r.screenshot));
        const Expect& e = r.expect;
        for (QWidget* field : fieldsOf(*form)) {
            EXPECT_EQ(field->isEnabled(), e.fieldsEnabled) << field->metaObject()->className();
            if (!e.fieldsEnabled) {
                EXPECT_TRUE(textOf(field).isEmpty());
            }
        }
        for (QComboBox* box : boxesOf(*form))
            EXPECT_EQ(box->isEnabled(), e.boxesEnabled);
        EXPECT_EQ(form->CollectionIndex()->isEnabled(), e.fieldsEnabled);
        EXPECT_EQ(form->CollectionIndex()->value(), e.collectionIndex);
        // The value stays -1 while the field shows nothing, so a person does not take -1 for a
        // real number.
        if (e.collectionIndex < 0) {
            EXPECT_TRUE(form->CollectionIndex()->textVal()->text().isEmpty()) << "no number, not \"-1\"";
        }
        EXPECT_EQ(form->BookCover()->isEnabled(), e.coverEnabled);
        for (int i = 0; i < form->linkIconCount(); ++i)
            EXPECT_EQ(form->LinkIcon(i)->isVisible(), e.linksShown);
        EXPECT_EQ(form->isComboMode(), e.combo);
        EXPECT_EQ(form->book(), r.items.isEmpty() ? nullptr : r.items.first());
        EXPECT_EQ(form->TextTitle()->text(), e.title);
        EXPECT_EQ(form->HTMLReport()->documentTitle(), e.reportTitle);
        EXPECT_FALSE(form->SliderPages()->isVisible()) << "no record with pages";
    }

    // The loop ended with no item, so the book is shown again to look at its remaining fields.
    // Authors are joined by a semicolon without a space.
    form->edit({first});
    settle();
    EXPECT_EQ(form->ComboAuthors()->currentText(), QStringLiteral("Frank Herbert;Brian Herbert"));
    EXPECT_EQ(form->ComboLanguage()->currentText(), languageName("en"));
    EXPECT_EQ(form->ComboCollection()->currentText(), QStringLiteral("Dune Saga"));
    EXPECT_EQ(form->ComboType()->currentText(), QStringLiteral("Novel"));
    EXPECT_EQ(form->TextPubDate()->typedText(), QStringLiteral("1965-08-01"));
    EXPECT_EQ(form->TextSource()->text(), QStringLiteral("Shelf"));
    EXPECT_EQ(form->TextSynopsis()->toPlainText(), QStringLiteral("Sand."));

    // With several items the boxes stay empty, as one text cannot stand for all, except the type,
    // which is taken from the first.
    form->edit({first, second});
    settle();
    EXPECT_EQ(form->ComboType()->currentText(), QStringLiteral("Novel")) << "the first item's type in combo mode";
    for (QComboBox* box : {form->ComboAuthors(), form->ComboGenre(), form->ComboCollection(), form->ComboLanguage()})
        EXPECT_TRUE(box->currentText().isEmpty());
    // The number field was set to 0 for display. Had that been taken for an edit, both items would
    // have lost their numbers.
    EXPECT_EQ(first->indexInCollection(), 3) << "combo mode shows 0 and writes nothing";
    EXPECT_EQ(second->indexInCollection(), 9);
}

TEST_F(ShortForm, ShowsTypesLanguagesAndDatesForDisplay)
{
    struct Row {
        const char* why;
        const char* type;
        const char* language;
        const char* date;                            // none: no date
        QString shownType, shownLanguage, shownDate;
    };
    // Each row gives a stored value and the text the form makes of it. The first type is written
    // in mixed case to show that the match ignores case. Dates keep their precision: "1999" and
    // "1999-05" are shown without an invented month or day.
    const Row rows[] = {
        {"Electronic Book is the monograph", "electronic BOOK", "en", nullptr, monographLabel(), languageName("en"), QString()},
        {"another type as it is", "Thesis", "de", "1999", QStringLiteral("Thesis"), languageName("de"), QStringLiteral("1999")},
        {"no language: an empty box", "", "", "1999-05", QString(), QString(), QStringLiteral("1999-05")},
        {"an unknown code as it is", "", "xx", "2001-02-03", QString(), QStringLiteral("xx"), QStringLiteral("2001-02-03")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto one = item(QStringLiteral("Book"));
        one->setType(QString::fromLatin1(r.type));
        one->setLanguage(QString::fromLatin1(r.language));
        if (r.date)
            one->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QString::fromLatin1(r.date)));
        form->edit({one});
        settle();
        EXPECT_EQ(form->ComboType()->currentText(), r.shownType);
        EXPECT_EQ(form->ComboLanguage()->currentText(), r.shownLanguage);
        EXPECT_EQ(form->TextPubDate()->typedText(), r.shownDate);
        // The label or the language's name now stands in the box in place of the stored value.
        // Writing it back would change the item just by looking at it.
        EXPECT_FALSE(one->contentsChanged()) << "what is shown for display is not written";
    }
}

TEST_F(ShortForm, SettingTheBookRefillsWithoutANewEditMode)
{
    auto first = item(QStringLiteral("Dune"));
    auto second = item(QStringLiteral("Emma"));
    form->edit({first, second});
    settle();
    // The same two items in another order. The form has to notice the new first one and not treat
    // the list as already shown.
    form->edit({second, first});
    settle();
    EXPECT_EQ(form->book(), second) << "the new first item";

    form->edit({first});
    settle();
    // Set on the item behind the form's back, so the title field still holds the old text until
    // setBook() fills it again.
    first->setTitle(QStringLiteral("Dune Messiah"));  // changed elsewhere
    form->setBook(first);
    settle();
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dune Messiah"));
    // contentsChanged() compares with the copy taken when editing began. If setBook() took a new
    // copy, the changed title would become the starting point and the item would count as
    // unchanged.
    EXPECT_TRUE(first->contentsChanged()) << "the copy taken by edit() stays";
}

TEST_F(ShortForm, AnAnswerForABookNoLongerShownIsDropped)
{
    auto covered = item(QStringLiteral("Covered"));
    covered->setImage(png(picture(60, 90, Qt::red)));
    auto bare = item(QStringLiteral("Bare"));
    // No settle() here: the cover of this item is still being made when the next item arrives, and
    // its late answer must not land in the bare book's well.
    form->edit({covered});
    form->edit({bare});                              // before the first cover arrives
    settle();
    EXPECT_TRUE(form->BookCover()->shownPicture().isNull()) << "the bare book's well stays empty";
    form->edit({covered});
    settle();
    // Showing the item again proves that the empty well above came from dropping the answer and
    // not from a cover that cannot be read. The size is the well's 231 x 300 less 4 each way.
    EXPECT_EQ(form->BookCover()->shownPicture().size(), QSize(227, 296));
}

// ---- Edits

TEST_F(ShortForm, EditsReachTheItems)
{
    // One row is one story: prepare sets the items up before the form sees them, act works the
    // form's controls, and check looks at the items alone, not at the form.
    struct Row {
        const char* why;
        int items;
        std::function<void(DBResourceForImport&)> prepare;
        std::function<void(ShortForm&, BookFormShortView&)> act;
        std::function<void(const QList<DBResourceForImportRef>&)> check;
    };
    const Row rows[] = {
        {"a title is trimmed and sorted by its article", 1,
         [](DBResourceForImport& it) { it.setLanguage(QStringLiteral("en")); },
         [](ShortForm& t, BookFormShortView& f) {
             // The field starts with "Item 0", and typing would add to it.
             f.TextTitle()->clear();
             t.typeInto(f.TextTitle(), QStringLiteral(" The Hobbit "));
         },
         [](const QList<DBResourceForImportRef>& its) {
             EXPECT_EQ(its[0]->title(), QStringLiteral("The Hobbit"));
             // The article moves to the end by the rules of the item's language, which is why
             // prepare sets "en". The outer blanks are gone from both the title and the sort text.
             EXPECT_EQ(its[0]->sort(), QStringLiteral("Hobbit, The"));
         }},
        {"two authors joined by an ampersand", 1, nullptr,
         [](ShortForm& t, BookFormShortView& f) { t.setBoxText(f.ComboAuthors(), QStringLiteral("Ann Lee & Bo Chen")); },
         [](const QList<DBResourceForImportRef>& its) {
             EXPECT_EQ(its[0]->authors(), QStringList({"Ann Lee", "Bo Chen"}));
         }},
        {"an emptied authors box writes nothing", 2,
         [](DBResourceForImport& it) { it.setAuthors({QStringLiteral("Kept")}); },
         [](ShortForm& t, BookFormShortView& f) {
             // Two edits: "X" goes to both items and replaces "Kept", then the empty box is
             // ignored. The check therefore expects "X", the last text that named somebody.
             t.setBoxText(f.ComboAuthors(), QStringLiteral("X"));
             t.setBoxText(f.ComboAuthors(), QString());
         },
         [](const QList<DBResourceForImportRef>& its) {
             for (const auto& it : its)
                 EXPECT_EQ(it->authors(), QStringList({"X"})) << "the last names typed stay";
         }},
        {"a number above the limit is held at 1000000", 1,
         [](DBResourceForImport& it) { it.setOwnerCollection(QStringLiteral("Saga")); },
         [](ShortForm& t, BookFormShortView& f) {
             // Clears the number shown, so that the digits typed are the whole number and not
             // added to an old one.
             f.CollectionIndex()->textVal()->clear();
             t.typeInto(f.CollectionIndex()->textVal(), QStringLiteral("2000000"));
         },
         [](const QList<DBResourceForImportRef>& its) { EXPECT_EQ(its[0]->indexInCollection(), 1000000); }},
        {"an emptied collection takes the number -1", 1,
         [](DBResourceForImport& it) {
             // An item with a collection and the number 4, so that emptying the collection has a
             // number to take away.
             it.setOwnerCollection(QStringLiteral("Saga"));
             it.setIndexInCollection(4);
         },
         [](ShortForm& t, BookFormShortView& f) { t.setBoxText(f.ComboCollection(), QString()); },
         [](const QList<DBResourceForImportRef>& its) {
             EXPECT_EQ(its[0]->ownerCollection(), QString());
             // A number means nothing without a collection, so it goes back to "no number" and not
             // to 0.
             EXPECT_EQ(its[0]->indexInCollection(), -1);
         }},
        {"combo mode: a genre goes to every item, nothing else changes", 3,
         [](DBResourceForImport& it) { it.setSource(QStringLiteral("S")); },
         [](ShortForm& t, BookFormShortView& f) { t.setBoxText(f.ComboGenre(), QStringLiteral("Fantasy")); },
         [](const QList<DBResourceForImportRef>& its) {
             for (const auto& it : its) {
                 EXPECT_EQ(it->genre(), QStringLiteral("Fantasy"));
                 // The source field is disabled and empty in combo mode. That emptiness must not
                 // be written over the items' own sources.
                 EXPECT_EQ(it->source(), QStringLiteral("S"));
             }
         }},
        {"combo mode: a collection changes no item's number", 2,
         [](DBResourceForImport& it) { it.setIndexInCollection(5); },
         [](ShortForm& t, BookFormShortView& f) { t.setBoxText(f.ComboCollection(), QStringLiteral("Saga")); },
         [](const QList<DBResourceForImportRef>& its) {
             for (const auto& it : its) {
                 EXPECT_EQ(it->ownerCollection(), QStringLiteral("Saga"));
                 // The number field shows 0 here, yet both items keep 5: the collection is shared,
                 // the place in it is not.
                 EXPECT_EQ(it->indexInCollection(), 5);
             }
         }},
        {"combo mode: an emptied publisher empties every item's", 2,
         [](DBResourceForImport& it) { it.setPublisher(QStringLiteral("Ace")); },
         [](ShortForm& t, BookFormShortView& f) {
             // Typing a letter first makes the emptying a change, whatever the box showed before.
             // Unlike the authors, an empty publisher is a valid answer and is written to all
             // items.
             t.setBoxText(f.ComboPublisher(), QStringLiteral("Z"));
             t.setBoxText(f.ComboPublisher(), QString());
         },
         [](const QList<DBResourceForImportRef>& its) {
             for (const auto& it : its)
                 EXPECT_EQ(it->publisher(), QString());
         }},
        {"a language's name chosen stores its code", 2, nullptr,
         [](ShortForm&, BookFormShortView& f) {
             // The item is found by its shown name and chosen by index; what is stored is the code
             // behind the name, "de".
             f.ComboLanguage()->setCurrentIndex(f.ComboLanguage()->findText(languageName("de")));
         },
         [](const QList<DBResourceForImportRef>& its) {
             for (const auto& it : its)
                 EXPECT_EQ(it->language(), QStringLiteral("de"));
         }},
        {"a language text that names no language is stored as it is", 1, nullptr,
         [](ShortForm& t, BookFormShortView& f) { t.setBoxText(f.ComboLanguage(), QStringLiteral("qq")); },
         [](const QList<DBResourceForImportRef>& its) { EXPECT_EQ(its[0]->language(), QStringLiteral("qq")); }},
        {"a full date is written; emptying the field keeps it", 1, nullptr,
         [](ShortForm& t, BookFormShortView& f) {
             // The field has an input mask, so the caret is put at its first place and just the
             // eight digits are typed; the mask supplies the separators, giving 2017-05-12.
             f.TextPubDate()->setCursorPosition(0);
             t.typeInto(f.TextPubDate(), QStringLiteral("20170512"));
             // An empty date is not a full date, so the one written a moment ago stays.
             f.TextPubDate()->clear();
         },
         [](const QList<DBResourceForImportRef>& its) {
             ASSERT_TRUE(its[0]->pubblicationDate());
             EXPECT_EQ(its[0]->pubblicationDate()->text(), QStringLiteral("2017-05-12"));
         }},
        {"a source is trimmed", 1, nullptr,
         [](ShortForm& t, BookFormShortView& f) { t.typeInto(f.TextSource(), QStringLiteral(" Shelf 3 ")); },
         [](const QList<DBResourceForImportRef>& its) { EXPECT_EQ(its[0]->source(), QStringLiteral("Shelf 3")); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Fresh items for every row, so no edit carries over. The form is the same one and has to
        // let go of the items of the row before.
        const QList<DBResourceForImportRef> items = numberedItems(r.items, r.prepare);
        form->edit(items);
        settle();
        r.act(*this, *form);
        // There is no settle() between the act and the check: an edit has to be in the items by
        // the time the control's call returns.
        r.check(items);
        for (const auto& it : items)
            EXPECT_TRUE(it->contentsChanged());
    }
}

TEST_F(ShortForm, ShowingAndLeavingWritesNothing)
{
    const auto rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 plain {\\b bold} end}");
    struct Row {
        const char* why;
        int items;
        std::function<void(DBResourceForImport&)> prepare;
    };
    // The rows pick values that a form could easily write back altered: a date of a year alone, a
    // type shown under another label, a number 0 without a collection, a title whose sort text
    // would differ, a styled synopsis read through a plain view.
    const Row rows[] = {
        {"undated", 1, nullptr},
        {"a year only", 1, [](DBResourceForImport& it) { it.setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999"))); }},
        {"Electronic Book", 1, [](DBResourceForImport& it) { it.setType(QStringLiteral("Electronic Book")); }},
        {"empty language with a default", 1, nullptr},
        {"a collection with its number", 1,
         [](DBResourceForImport& it) {
             it.setOwnerCollection(QStringLiteral("Saga"));
             it.setIndexInCollection(2);
         }},
        {"no collection, number 0", 1, [](DBResourceForImport& it) { it.setIndexInCollection(0); }},
        {"a styled synopsis", 1, [&rtf](DBResourceForImport& it) { it.setSynopsis(rtf); }},
        {"a title with an article", 1, [](DBResourceForImport& it) { it.setTitle(QStringLiteral("The End")); }},
        {"combo mode", 3,
         [](DBResourceForImport& it) {
             it.setType(QStringLiteral("Electronic Book"));
             it.setIndexInCollection(7);
             it.setOwnerCollection(QStringLiteral("Saga"));
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<DBResourceForImportRef> items = numberedItems(r.items, r.prepare);
        form->edit(items);
        settle();
        // Leaves the items. Anything a form writes on the way out happens here, so the check comes
        // after it and after the pending work.
        form->reset();
        settle();
        for (const auto& it : items)
            EXPECT_FALSE(it->contentsChanged());
    }

    // A text changed and changed back is no change either.
    auto one = item(QStringLiteral("Dune"));
    // Editing the title writes the sort text as well. With the sort set beforehand to what that
    // edit produces, going back to "Dune" brings both back to the start; otherwise the sort alone
    // could count as a change.
    one->setSort(QStringLiteral("Dune"));
    form->edit({one});
    settle();
    typeInto(form->TextTitle(), QStringLiteral("x"));
    EXPECT_TRUE(one->contentsChanged());
    QTest::keyClick(form->TextTitle(), Qt::Key_Backspace);
    // A change is judged by comparing contents, not by a flag that stays up after the first key.
    EXPECT_FALSE(one->contentsChanged());
}

TEST_F(ShortForm, AStyledSynopsisKeepsItsStylingWhenEdited)
{
    auto styled = item(QStringLiteral("Dune"));
    styled->setSynopsis(QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 plain {\\b bold} end}"));
    auto plain = item(QStringLiteral("Emma"));
    plain->setSynopsis(QStringLiteral("Just text"));

    form->edit({styled});
    settle();
    // textCursor() is a copy, so it has to be set again after moving. Typing at the end puts the
    // new words into the plain run, away from the bold one.
    QTextCursor end = form->TextSynopsis()->textCursor();
    end.movePosition(QTextCursor::End);
    form->TextSynopsis()->setTextCursor(end);
    typeInto(form->TextSynopsis(), QStringLiteral(" more"));
    const ZNTTextData stored(styled->synopsis());
    ASSERT_TRUE(stored.isRTF()) << styled->synopsis().toStdString();
    const std::unique_ptr<QTextDocument> document = stored.toTextDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("plain bold end more"));
    bool boldRun = false;
    // The run has to be exactly "bold". If the bold had spread to its neighbours or been split, no
    // run would match.
    for (const StyleRun& run : StyledTextDocument::runs(*document))
        boldRun = boldRun || (run.bold && run.text == QStringLiteral("bold"));
    EXPECT_TRUE(boldRun) << "the bold run survives the edit";

    form->edit({plain});
    settle();
    // The caret's place is not set here, so the check below asks just for the words and accepts
    // the mark on either side of them.
    typeInto(form->TextSynopsis(), QStringLiteral("!"));
    EXPECT_FALSE(ZNTTextData(plain->synopsis()).isRTF()) << "a plain synopsis stays plain";
    EXPECT_TRUE(plain->synopsis().contains(QStringLiteral("Just text")));
}

TEST_F(ShortForm, ListsFillFromTheSessionWithoutTouchingTheShownTexts)
{
    const AppImportDatabaseRef session = AppImportDatabase::create();
    ASSERT_TRUE(session->isValid());
    // Added out of order on purpose of the check below, which expects them ascending.
    session->addAuthor(QStringLiteral("Zed Ames"));
    session->addAuthor(QStringLiteral("Ann Lee"));
    session->addCategory(QStringLiteral("Poetry"));
    auto one = item(QStringLiteral("Dune"));
    one->setAuthors({QStringLiteral("Frank Herbert")});
    form->edit({one});
    settle();
    // Filled twice: the second call has to replace the entries and not add to them.
    form->initDynamicLists(session.get());
    form->initDynamicLists(session.get());
    QStringList authors;
    for (int i = 0; i < form->ComboAuthors()->count(); ++i)
        authors << form->ComboAuthors()->itemText(i);
    EXPECT_EQ(authors, QStringList({"Ann Lee", "Zed Ames"})) << "ascending, no duplicates after a second fill";
    EXPECT_EQ(form->ComboGenre()->findText(QStringLiteral("Poetry")), 0);
    // The shown author is not in the session's list, and filling a box's list can easily replace
    // its text. Here the text stays, and the item counts as unchanged.
    EXPECT_EQ(form->ComboAuthors()->currentText(), QStringLiteral("Frank Herbert"));
    EXPECT_FALSE(one->contentsChanged());
    form->initDynamicLists(nullptr);                 // nothing happens
    // Without a session the lists keep what they had, the two authors, and are not emptied.
    EXPECT_EQ(form->ComboAuthors()->count(), 2);
}

// ---- The cover well

class ShortFormCover : public ShortForm {
protected:
    void SetUp() override
    {
        // Comes before the form is made, so the readers are there when the form first looks at a
        // file.
        AppBookReaders::installStandardReaders();    // the page package is read for real
        ShortForm::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    void drop(const QString& path)
    {
        // The data lives on the stack. It stays valid until this function returns, which is after
        // settle(), so work started by the drop has ended by then.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        form->coverDropped(&data);
        settle();
    }
    QStringList menuEntries()
    {
        // Built anew on each call, as the entries depend on the item, the page shown and the
        // clipboard at that moment. Separators become "-", so their places can be compared too.
        QMenu menu;
        form->buildCoverMenu(&menu);
        QStringList entries;
        for (QAction* action : menu.actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }
    QAction* entry(QMenu& menu, const QString& tag)
    {
        // Finds an entry by its tag and not by its text, which may be translated. Null means the
        // menu has no such entry.
        for (QAction* action : menu.actions()) {
            if (action->data().toString() == tag)
                return action;
        }
        return nullptr;
    }
    // A package whose six page images are told apart by colour.
    QString packageWithPages()
    {
        // An .rtfd package is a folder: the text in text.rtf with pictures beside it. The files
        // are p1.png to p6.png, numbered from 1 while the colours count from 0.
        const QString package = folder.filePath(QStringLiteral("Pages.rtfd"));
        QDir().mkpath(package);
        writeFile(package + QStringLiteral("/text.rtf"), "{\\rtf1 Pages\\par}");
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
        for (int i = 0; i < 6; ++i)
            writeFile(package + QStringLiteral("/p%1.png").arg(i + 1), png(picture(20, 30, colours[i])));
        return package;
    }

    QTemporaryDir folder;
};

TEST_F(ShortFormCover, ADroppedPictureFileBecomesTheCoverFitted)
{
    auto one = item(QStringLiteral("Dune"));
    form->edit({one});
    settle();
    const QString file = writeFile(folder.filePath(QStringLiteral("red.png")), png(picture(100, 100, Qt::red)));
    drop(file);
    ASSERT_TRUE(one->image());
    // The item keeps the picture at its own size; fitting is for the well alone.
    EXPECT_EQ(QImage::fromData(*one->image()).size(), QSize(100, 100));
    EXPECT_TRUE(one->contentsChanged());

    // Fitted into 227 x 296, centred in the 231 x 300 well: a square of 227.
    const QImage shown = form->BookCover()->grab().toImage();
    // (300 - 227) / 2 cuts 36.5 to 36, so the square covers about rows 36 to 262.
    const int top = (300 - 227) / 2;
    struct Probe {
        const char* where;
        QPoint at;
        bool red;
    };
    // The probes keep off the exact edges to allow for that half pixel: 1 inside at the top (37),
    // 3 outside above (33) and below (266). Sideways the picture starts 2 in, so 3 and 227 are
    // both still on it.
    const Probe probes[] = {{"centre", {115, 150}, true},         {"left edge of the picture", {3, 150}, true},
                            {"right edge of the picture", {227, 150}, true}, {"above the picture", {115, top - 3}, false},
                            {"below the picture", {115, top + 227 + 3}, false}, {"top row of the picture", {115, top + 1}, true}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        const QColor colour = shown.pixelColor(p.at);
        EXPECT_EQ(colour == QColor(Qt::red), p.red) << colour.name().toStdString();
    }

    const QByteArray before = *one->image();
    // The name says PNG but the contents do not: a file is judged by what is in it.
    const QString fake = writeFile(folder.filePath(QStringLiteral("fake.png")), "this is no picture");
    drop(fake);
    EXPECT_EQ(*one->image(), before) << "a file that is no picture changes nothing";
    EXPECT_EQ(form->BookCover()->grab().toImage().pixelColor(115, 150), QColor(Qt::red));
}

TEST_F(ShortFormCover, PagesOfTheRecordAndUseAsCover)
{
    auto paged = std::make_shared<DBResourceForImport>(QStringLiteral("Pages"));
    // Made without setLoaded(), so the form has to read the package, and the record it reads
    // supplies the pages.
    paged->setFilesList({FolderItem(packageWithPages())});
    ASSERT_FALSE(paged->file().isNull()) << "the package is a book file";
    form->edit({paged});
    settle();
    ASSERT_TRUE(form->rawBook());
    EXPECT_TRUE(form->SliderPages()->isVisible());
    EXPECT_EQ(form->SliderPages()->maximum(), 6);
    EXPECT_EQ(form->SliderPages()->value(), 1);
    // Whether reading the package gave the item a cover is left open; an empty array stands for
    // none, and the test just compares before and after.
    const QByteArray coverBefore = paged->image().value_or(QByteArray());

    // Moving the slider shows another page in the well, which is a preview and no edit.
    form->SliderPages()->setValue(5);
    settle();
    EXPECT_EQ(form->LabelPages()->text(), QStringLiteral("5"));
    EXPECT_EQ(paged->image().value_or(QByteArray()), coverBefore) << "looking at a page changes nothing";

    QMenu menu;
    form->buildCoverMenu(&menu);
    QAction* use = entry(menu, QStringLiteral("usepage"));
    ASSERT_TRUE(use);
    // The blank at the end is part of the caption.
    EXPECT_EQ(use->text(), QStringLiteral("Use As Cover "));
    form->coverMenuAction(use);
    settle();
    // The page is taken from the record, under the same number as the slider. The test so needs no
    // assumption about the order in which the package lists its pictures.
    const std::optional<QByteArray> page5 = form->rawBook()->image(5);
    ASSERT_TRUE(page5);
    ASSERT_TRUE(paged->image());
    EXPECT_EQ(*paged->image(), *page5);
    const QColor colour = QImage::fromData(*page5).pixelColor(0, 0);
    // (115, 150) is the middle of the 231 x 300 well, inside the fitted picture.
    EXPECT_EQ(form->BookCover()->grab().toImage().pixelColor(115, 150), colour);

    // The next item shown is loaded and has no pages: its record is not read,
    // the picker hides and no page of the first book is offered.
    form->edit({item(QStringLiteral("Other"))});
    settle();
    EXPECT_FALSE(form->SliderPages()->isVisible());
    // The record of the first book is still held, so the picker and the menu have to go by the
    // item shown and not by whether a record exists.
    EXPECT_TRUE(form->rawBook()) << "the last record read stays";
    EXPECT_FALSE(menuEntries().contains(QStringLiteral("Use As Cover ")));
}

TEST_F(ShortFormCover, MenuEntriesPerCase)
{
    auto bare = item(QStringLiteral("Bare"));
    auto covered = item(QStringLiteral("Covered"));
    covered->setImage(png(picture(10, 10, Qt::blue)));
    auto paged = std::make_shared<DBResourceForImport>(QStringLiteral("Pages"));
    paged->setFilesList({FolderItem(packageWithPages())});
    paged->setImage(png(picture(10, 10, Qt::blue)));

    // What the menu offers depends on three things: a cover on the item, pages in its record, and
    // a picture on the clipboard. The rows combine them.
    struct Row {
        const char* why;
        DBResourceForImportRef item;
        bool clipboardPicture;
        QStringList entries;
    };
    const QString browse = QStringLiteral("Browse\u2026");
    const Row rows[] = {
        {"no cover, empty clipboard", bare, false, {"Use Default Cover", browse}},
        {"no cover, a picture on the clipboard", bare, true, {"Use Default Cover", browse, "Paste"}},
        {"a cover", covered, false, {"Use Default Cover", browse, "-", "Export"}},
        {"a cover and pages", paged, true, {"Use Default Cover", "Use As Cover ", "-", browse, "Paste", "-", "Export"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The clipboard is shared by the whole process, so each row sets its state, and the test
        // clears it at the end for those that follow.
        if (r.clipboardPicture)
            QApplication::clipboard()->setImage(picture(5, 5, Qt::green));
        else
            QApplication::clipboard()->clear();
        form->edit({r.item});
        settle();
        EXPECT_EQ(menuEntries(), r.entries);
    }
    QMenu menu;
    form->buildCoverMenu(&menu);
    // Export is the last entry whenever there is a cover. The form still shows the row with cover
    // and pages, so it is there.
    QMenu* exports = menu.actions().last()->menu();
    ASSERT_TRUE(exports);
    QStringList formats;
    for (QAction* action : exports->actions())
        formats << action->text() + QLatin1Char('=') + action->data().value<Pair>().right.toString();
    EXPECT_EQ(formats, QStringList({"PNG=public.png", "JPEG=public.jpeg", "TIFF=public.tiff", "BMP=com.microsoft.bmp"}));
    QApplication::clipboard()->clear();
}

TEST_F(ShortFormCover, MenuActionsChangeTheCover)
{
    auto dune = item(QStringLiteral("Dune"));
    form->edit({dune});
    settle();

    // Paste takes the clipboard's picture.
    QApplication::clipboard()->setImage(picture(40, 20, Qt::green));
    {
        // A menu is built for each action, since its entries belong to the state the action before
        // left behind.
        QMenu menu;
        form->buildCoverMenu(&menu);
        form->coverMenuAction(entry(menu, QStringLiteral("paste")));
        settle();
    }
    ASSERT_TRUE(dune->image());
    // Every picture in this test has a size of its own, so the size tells which one became the
    // cover.
    EXPECT_EQ(QImage::fromData(*dune->image()).size(), QSize(40, 20));
    QApplication::clipboard()->clear();

    // Browse…, cancelled: nothing changes; a file that is no picture: nothing.
    const QByteArray pasted = *dune->image();
    // Two answers with the same outcome: an empty name for a cancel, and a file with a picture's
    // name but other contents.
    for (const QString& answer : {QString(), writeFile(folder.filePath(QStringLiteral("no.jpg")), "not a jpeg")}) {
        auto dialog = std::make_shared<ChooseFile>(answer);
        auto previous = DialogService::install(dialog);
        QMenu menu;
        form->buildCoverMenu(&menu);
        form->coverMenuAction(entry(menu, QStringLiteral("browse")));
        settle();
        // Put back before the checks, so the replaced service is restored whatever they find.
        DialogService::install(previous);
        // Exactly one question: an unusable file does not bring the chooser up again.
        EXPECT_EQ(dialog->asked, 1);
        EXPECT_EQ(*dune->image(), pasted);
    }

    // Browse… with a picture.
    {
        auto dialog = std::make_shared<ChooseFile>(writeFile(folder.filePath(QStringLiteral("blue.png")),
                                                             png(picture(12, 34, Qt::blue))));
        auto previous = DialogService::install(dialog);
        QMenu menu;
        form->buildCoverMenu(&menu);
        form->coverMenuAction(entry(menu, QStringLiteral("browse")));
        settle();
        DialogService::install(previous);
        EXPECT_EQ(QImage::fromData(*dune->image()).size(), QSize(12, 34));
    }

    // Use Default Cover: the generated cover.
    {
        QMenu menu;
        form->buildCoverMenu(&menu);
        form->coverMenuAction(entry(menu, QStringLiteral("defaultcover")));
        settle();
        const QImage made = QImage::fromData(*dune->image());
        EXPECT_FALSE(made.isNull());
        // The generated cover's own size is not fixed here. It is enough that it is a picture and
        // no longer the 12 x 34 one.
        EXPECT_NE(made.size(), QSize(12, 34));
    }

    // Export as JPEG: "Dune_cover.jpg" proposed, a JPEG written.
    {
        // The target's name is the one the form should propose: the title, "_cover", and the
        // extension of the format, jpg for JPEG.
        const QString target = folder.filePath(QStringLiteral("Dune_cover.jpg"));
        auto dialog = std::make_shared<ChooseFile>(target);
        auto previous = DialogService::install(dialog);
        QMenu menu;
        form->buildCoverMenu(&menu);
        QMenu* exports = menu.actions().last()->menu();
        ASSERT_TRUE(exports);
        QAction* jpeg = nullptr;
        for (QAction* action : exports->actions()) {
            if (action->text() == QLatin1String("JPEG"))
                jpeg = action;
        }
        ASSERT_TRUE(jpeg);
        // No settle() follows: the file has to be written by the time the call returns. The action
        // belongs to the menu, which therefore has to live until then.
        form->coverMenuAction(jpeg);
        DialogService::install(previous);
        EXPECT_EQ(dialog->offered, QStringLiteral("Dune_cover.jpg"));
        QImageReader reader(target);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        // Reading the file back shows that it decodes, and that the export has the size of the
        // stored cover and not of the picture fitted into the well.
        EXPECT_EQ(reader.read().size(), QImage::fromData(*dune->image()).size());
    }
}

// The well hands what reaches it to its host, as it came: a drop's data and
// the place of a right-click on the screen. A stand-in host records them.
TEST(CoverWell, HandsDropsAndItsMenuToItsHost)
{
    // Declared before the window, so it is destroyed after it: the well keeps a reference to its
    // host and must not outlive it.
    struct Recorder final : BookFormCoverWell::Host {
        QList<QList<QUrl>> dropped;
        QList<QPoint> menusAt;
        // Copies the URLs, since the data belongs to the drag and may be gone later. A drop
        // without data is recorded as an empty list, so it would still be counted.
        void coverDropped(const QMimeData* data) override { dropped.append(data ? data->urls() : QList<QUrl>()); }
        void coverMenuAsked(const QPoint& globalPos) override { menusAt.append(globalPos); }
    } host;
    QWidget window;
    // The window is the parent and deletes the well.
    auto* well = new BookFormCoverWell(host, &window);
    well->setGeometry(0, 0, 231, 300);
    window.show();                                   // a shown well takes drops

    QMimeData data;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/cover.png"));
    data.setUrls({file});
    QDragEnterEvent entry(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &entry);           // a drop arrives only after the well took the drag's entry
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &drop);
    // One drop holding one URL: the outer list counts drops, the inner one the files of a drop.
    EXPECT_EQ(host.dropped, QList<QList<QUrl>>({{file}}));
    EXPECT_TRUE(drop.isAccepted());

    // The two points differ on purpose of telling them apart: (5, 6) is inside the well, (305,
    // 406) on the screen. A menu opens at screen coordinates, so the host has to get the second.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(305, 406));
    QApplication::sendEvent(well, &menu);
    EXPECT_EQ(host.menusAt, QList<QPoint>({QPoint(305, 406)}));
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(host.dropped.size(), 1) << "a menu is no drop";
}
