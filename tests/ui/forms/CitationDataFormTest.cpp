// The citation data form: what it shows of a citation-data text in each
// mode, what a commit posts (read back as the library reads it), that the
// close button posts nothing, its two sizes, captions and keyboard order,
// and a look at it in its popover.
#include "ui/forms/FieldEditorTestSupport.h"

#include "ebook/record/BookCitationData.h"
#include "ui/controls/ZNTFocusChain.h"
#include "ui/forms/CitationDataFormView.h"
#include "ui/forms/FormsFieldEditing.h"

#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace {

using Edit = std::function<void(CitationDataFormView&)>;

// A dictionary as "key=value" entries in its order.
QStringList entriesOf(const Dictionary& fields)
{
    // Keeps the dictionary's own order; callers that compare against a fixed list sort the result
    // themselves.
    QStringList entries;
    for (const QVariant& key : fields.keys())
        entries.append(key.toString() + u'=' + fields.value(key).toString());
    return entries;
}

// The one "bookcitationchanged" that form posted, read back as the library
// reads it; "nothing" when nothing was posted.
QStringList postedEntries(const QList<QuietShell::Post>& posts, const CitationDataFormView& form)
{
    // Both failures come back as words in the list and not as an empty one. An empty list thus has
    // one meaning: a post was made and its data holds no key.
    if (posts.isEmpty())
        return {QStringLiteral("nothing")};
    if (posts.size() != 1 || posts.first().name != QLatin1String("bookcitationchanged") || senderOf(posts.first()) != &form)
        return {QStringLiteral("unexpected posts")};
    // Goes through the library's own reader, so the rows compare what a book would get from the
    // posted text. Sorting makes the comparison independent of the order in which the form writes
    // its keys.
    QStringList entries = entriesOf(ZNTEBookLib::bookCitationDataToDictionary(posts.first().data.toString()));
    entries.sort();
    return entries;
}

// The range has three parts on purpose. The form shows 10 and 12, so a commit that rebuilt the
// range from the two fields would lose the 14, and an untouched form can be told from a rewritten
// one. The conference place shows whether journal mode keeps a key it does not display.
const char* const kNature = "<citdata><jrnlName>Nature</jrnlName><pgrng>10-12-14</pgrng><confloc>Oslo</confloc></citdata>";

} // namespace

TEST_F(FieldEditorFixture, TheCitationFormShowsTheDataAndCommitsWhatChanged)
{
    // Holds all nine keys, with two ISSNs and a page range without a dash.
    const QString full = QStringLiteral(
        "<citdata><jrnlName>Acta</jrnlName><volume>7</volume><issue>2</issue><issuetype>Spring</issuetype>"
        "<jrnlID>ACT</jrnlID><issn>1234-5678^8765-4321</issn><pgrng>12</pgrng><confloc>Oslo</confloc>"
        "<confdate>2020-05</confdate></citdata>");
    struct Row {
        const char* why;
        QString given;
        bool conference;
        // Shown: journal, ISSN, first page, last page.
        QStringList shown;
        Edit edit;
        QStringList committed;                       // sorted "key=value"
    };
    const Edit none = [](CitationDataFormView&) {};
    // Sets both page fields, an empty text clearing one. The captures are by value because the
    // returned function runs long after this call has ended.
    const auto pages = [](const char* first, const char* last) {
        return Edit([=](CitationDataFormView& f) {
            f.TextPageStart()->setText(QString::fromUtf8(first));
            f.TextPageEnd()->setText(QString::fromUtf8(last));
        });
    };
    // The page range follows one pattern. Untouched fields leave the stored text alone, so
    // "10-12-14" and "12" stay. Edited fields are joined with a dash: 10 and 14 give "10-14", 12
    // alone gives "12-", 30 alone gives "-30". Two empty fields remove the key. Text that is not
    // citation data commits an empty list, which still means that a post was made.
    const Row rows[] = {
        {"journal mode unchanged keeps every key, the conference one too", QString::fromUtf8(kNature), false,
         {"Nature", "", "10", "12"}, none, {"confloc=Oslo", "jrnlName=Nature", "pgrng=10-12-14"}},
        {"pages edited", QString::fromUtf8(kNature), false, {"Nature", "", "10", "12"}, pages("10", "14"),
         {"confloc=Oslo", "jrnlName=Nature", "pgrng=10-14"}},
        {"another journal, the rest as read", QString::fromUtf8(kNature), false, {"Nature", "", "10", "12"},
         [](CitationDataFormView& f) { f.TextJournal()->setText(QStringLiteral("Science")); },
         {"confloc=Oslo", "jrnlName=Science", "pgrng=10-12-14"}},
        {"a page range without a dash stays as it is", full, true, {"Acta", "1234-5678;8765-4321", "12", ""}, none,
         {"confdate=2020-05", "confloc=Oslo", "issn=1234-5678;8765-4321", "issue=2", "issuetype=Spring", "jrnlID=ACT",
          "jrnlName=Acta", "pgrng=12", "volume=7"}},
        {"only a first page", QString(), false, {"", "", "", ""}, pages("12", ""), {"pgrng=12-"}},
        {"only a last page", QString(), false, {"", "", "", ""}, pages("", "30"), {"pgrng=-30"}},
        {"both pages emptied take the range away", QString::fromUtf8(kNature), false, {"Nature", "", "10", "12"},
         pages("", ""), {"confloc=Oslo", "jrnlName=Nature"}},
        {"a second ISSN typed with a semicolon", QString(), false, {"", "", "", ""},
         [](CitationDataFormView& f) { f.TextISSN()->setText(QStringLiteral("1111-2222;3333-4444")); },
         {"issn=1111-2222;3333-4444"}},
        {"the conference fields in conference mode", QString::fromUtf8(kNature), true, {"Nature", "", "10", "12"},
         [](CitationDataFormView& f) {
             // The place replaces the stored "Oslo", while the date is a key the data did not have
             // before.
             f.TextConfLocation()->setText(QStringLiteral("Bergen"));
             f.TextConfDate()->setText(QStringLiteral("2021"));
         },
         {"confdate=2021", "confloc=Bergen", "jrnlName=Nature", "pgrng=10-12-14"}},
        {"blanks are kept as typed", QString(), false, {"", "", "", ""},
         [](CitationDataFormView& f) { f.TextVolume()->setText(QStringLiteral(" 3 ")); }, {"volume= 3 "}},
        {"not citation data opens empty", QStringLiteral("abc"), true, {"", "", "", ""}, none, {}},
        {"another root opens empty", QStringLiteral("<other><jrnlName>X</jrnlName></other>"), false,
         {"", "", "", ""}, none, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        // The form lives on the stack, so dismissing it may hide it but must not delete it; the
        // checks after the commit still use it.
        CitationDataFormView form(r.given, r.conference);
        EXPECT_EQ(form.isConference(), r.conference);
        // Read before the row's edit, so these are the values the form took from the text it was
        // given.
        EXPECT_EQ((QStringList{form.TextJournal()->text(), form.TextISSN()->text(), form.TextPageStart()->text(),
                               form.TextPageEnd()->text()}),
                  r.shown);
        r.edit(form);
        // Shown before the click; on a form that was never visible, the last check of the row
        // would pass without a dismissal.
        form.show();
        clickButton(form.SBtnCommit());
        EXPECT_EQ(postedEntries(shell.posts, form), r.committed);
        EXPECT_FALSE(form.isVisible()) << "the commit dismisses the form";
    }
}

TEST_F(FieldEditorFixture, TheCitationFormWritesTheStoredSeparatorsAndEmptiesToABareRoot)
{
    // Several ISSNs go back to the stored "^".
    CitationDataFormView issn(QStringLiteral("<citdata><issn>1234-5678^8765-4321</issn></citdata>"), false);
    // The form shows the stored "^" as ";", the same separator a person types.
    EXPECT_EQ(issn.TextISSN()->text(), QStringLiteral("1234-5678;8765-4321"));
    issn.p_commit();
    ASSERT_EQ(shell.posts.size(), 1);
    // Looks at the raw text. The rows of the test above read it back through the library, where
    // the separator is ";" again, so they could not show what is stored.
    EXPECT_TRUE(shell.posts.first().data.toString().contains(QStringLiteral("<issn>1234-5678^8765-4321</issn>")))
        << qPrintable(shell.posts.first().data.toString());

    // Every field emptied: a "citdata" without children.
    shell.posts.clear();
    // Conference mode is needed here: in journal mode the place and the date are not shown, would
    // be kept as read, and the root would not end up empty.
    CitationDataFormView emptied(QStringLiteral("<citdata><jrnlName>Acta</jrnlName><volume>7</volume><issue>2</issue>"
                                                "<issuetype>Spring</issuetype><jrnlID>ACT</jrnlID><issn>1</issn>"
                                                "<pgrng>1-2</pgrng><confloc>Oslo</confloc><confdate>2020</confdate>"
                                                "</citdata>"),
                                 true);
    for (QLineEdit* field : emptied.findChildren<QLineEdit*>())
        field->clear();
    emptied.p_commit();
    ASSERT_EQ(shell.posts.size(), 1);
    // Parsed instead of compared as text, since XML can write an element without children as one
    // tag or as two.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(shell.posts.first().data.toString()));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("citdata"));
    EXPECT_FALSE(document.documentElement().hasChildNodes()) << qPrintable(shell.posts.first().data.toString());
}

TEST_F(FieldEditorFixture, TheCitationFormsCloseButtonPostsNothing)
{
    CitationDataFormView form(QString::fromUtf8(kNature), true);
    // Every field is changed first, so that there would be something to post if closing committed.
    for (QLineEdit* field : form.findChildren<QLineEdit*>())
        field->setText(QStringLiteral("typed"));
    form.show();
    clickButton(form.SBtnClose());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(shell.posts.isEmpty());
}

TEST_F(FieldEditorFixture, TheCitationFormHasItsSizeCaptionsAndKeyboardOrderInEachMode)
{
    struct Row {
        const char* why;
        bool conference;
        QSize size;
    };
    // Conference mode is 58 higher. The date field ends at 239 + 22 = 261, inside 271 but below
    // the 213 of journal mode, while the last page field ends at 203 and fits both.
    const Row rows[] = {{"journal", false, {516, 213}}, {"conference", true, {516, 271}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        CitationDataFormView form(QString::fromUtf8(kNature), r.conference);
        EXPECT_EQ(form.size(), r.size);
        EXPECT_EQ(form.SBtnCommit()->geometry(), QRect(441, 8, 26, 22));
        EXPECT_EQ(form.SBtnClose()->geometry(), QRect(470, 8, 26, 22));
        // The form has not been shown yet, so isVisible would be false for every field.
        // isVisibleTo asks whether the field would appear along with the form.
        EXPECT_EQ(form.TextConfLocation()->isVisibleTo(&form), r.conference);
        EXPECT_EQ(form.TextConfDate()->isVisibleTo(&form), r.conference);
        EXPECT_EQ(form.TextConfLocation()->text(), r.conference ? QStringLiteral("Oslo") : QString())
            << "journal mode leaves the conference fields empty";
        EXPECT_EQ(form.TextJournal()->geometry(), QRect(11, 66, 371, 22));
        EXPECT_EQ(form.TextPageEnd()->geometry(), QRect(332, 181, 101, 22));
        EXPECT_EQ(form.TextConfDate()->geometry(), QRect(332, 239, 164, 22));
        // Listed by caption number, which starts at 1, hence the n - 1 below. Numbers 9 and 10
        // belong to the conference fields, but they exist with their text in journal mode too.
        const char* captions[] = {"ISSN",      "No.",     "Issue Type", "Journal ID",           "From Page",
                                  "To Page",   "Journal", "Vol.",       "Location of Conference", "Date of Conference"};
        for (int n = 1; n <= 10; ++n) {
            ASSERT_TRUE(form.caption(n));
            EXPECT_EQ(form.caption(n)->text(), QString::fromUtf8(captions[n - 1]));
            EXPECT_TRUE(form.caption(n)->font().bold());
        }
        EXPECT_EQ(form.caption(9)->geometry(), QRect(11, 215, 302, 20));

        // The designed keyboard order, round to the first field again.
        QList<QWidget*> order{form.TextISSN(),      form.SBtnClose(),     form.SBtnCommit(),  form.TextIssue(),
                              form.TextIssueType(), form.TextJournalID(), form.TextPageStart(), form.TextPageEnd(),
                              form.TextJournal(),   form.TextVolume()};
        // The conference fields follow the volume, so the round has 10 stops in journal mode and
        // 12 in conference mode.
        if (r.conference)
            order << form.TextConfLocation() << form.TextConfDate();
        // The first field is added again at the end, so the loop also proves that Tab leads from
        // the last stop back to the start.
        order << form.TextISSN();
        EXPECT_EQ(ZNTFocusChain::firstIn(&form), form.TextISSN());
        form.show();
        form.activateWindow();
        // Key presses and focus need an active window; without this wait focusWidget could still
        // be null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.TextISSN()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            QWidget* focused = QApplication::focusWidget();
            // The focus may lie on a widget inside the listed one, so an ancestor is accepted as
            // well.
            ASSERT_TRUE(focused && (focused == order.at(i) || order.at(i)->isAncestorOf(focused)));
            // Tab goes to whichever widget really has the focus, so the step to the next stop is
            // the form's own doing.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }
}

// A person's look at both modes in the popover (FOLVANE_SCREENSHOTS): the
// journal mode ends below the page fields, the conference mode shows its
// two fields under them.
TEST_F(FieldEditorFixture, TheCitationFormShowsWholeInItsPopoverInBothModes)
{
    const QString data = QStringLiteral(
        "<citdata><jrnlName>Journal of Harbour Studies</jrnlName><volume>12</volume><issue>3</issue>"
        "<issuetype>Special issue</issuetype><jrnlID>JHS</jrnlID><issn>1234-5678^8765-4321</issn>"
        "<pgrng>101-119</pgrng><confloc>Oslo, Norway</confloc><confdate>2024-06-12</confdate></citdata>");
    for (const bool conference : {false, true}) {
        SCOPED_TRACE(conference ? "conference" : "journal");
        PopoverHostWindow host;
        auto* form = new CitationDataFormView(data, conference);
        host.show(form);
        // Both conditions are awaited, for up to five seconds, because a popover reported as shown
        // need not have its form on screen yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.popover.isShown() && form->isVisible(); }, 5000));
        PopoverHost* frame = host.popover.testOnlyHost();
        ASSERT_TRUE(frame);
        // The form's rectangle in the frame's coordinates. Containing it fully means that the
        // popover cuts off no edge.
        const QRect inHost(form->mapTo(frame, QPoint(0, 0)), form->size());
        EXPECT_TRUE(frame->rect().contains(inHost)) << "the whole form is on show";
        EXPECT_EQ(form->TextConfLocation()->isVisible(), conference);
        // The fields' white shows at the place of the conference date only in conference mode.
        const QImage picture = frame->grab().toImage();
        // The date field covers 332 to 495 across and 239 to 260 down, so this point lies inside
        // it. In journal mode the form is 213 high and the point falls below it, where no field
        // may show.
        const QPoint date = form->mapTo(frame, QPoint(400, 250));
        const bool white = picture.pixelColor(date) == QColor(Qt::white);
        EXPECT_EQ(white, conference);
        saveScreenshot(frame, QStringLiteral("citation-form-%1-in-popover").arg(conference ? "conference" : "journal"));
    }
}

TEST_F(FieldEditorFixture, FieldEditingMakesTheSameCitationForm)
{
    FormsFieldEditing editing;
    for (const bool conference : {false, true}) {
        SCOPED_TRACE(conference ? "conference" : "journal");
        // The maker returns a form without a parent, so the caller has to own it; here the
        // unique_ptr deletes it at the end of each round.
        std::unique_ptr<ZNTContainerControl> made(editing.newCitationDataForm(QString::fromUtf8(kNature), conference));
        auto* form = qobject_cast<CitationDataFormView*>(made.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->isConference(), conference);
        // The same two sizes as for a form constructed directly, which shows that the mode was
        // passed on.
        EXPECT_EQ(form->size(), QSize(516, conference ? 271 : 213));
        EXPECT_EQ(form->TextJournal()->text(), QStringLiteral("Nature"));
        EXPECT_FALSE(form->parent()) << "the caller hosts it";
        // The interface for popovers is asked for at run time, as the maker's return type does not
        // name it.
        EXPECT_NE(dynamic_cast<ZNTPopoverable*>(made.get()), nullptr);
    }
    struct Row {
        const char* type;
        bool conference;
    };
    // A type is recognised by its code or by its label. The code in capitals shows that letter
    // case does not matter there, and an empty type counts as no conference.
    const Row rows[] = {
        {"confpaper", true},           {"CONFPROCEEDS", true}, {"Conference Paper", true},
        {"Conference Proceedings", true}, {"jrnalart", false},   {"Journal Article", false},
        {"", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(FieldEditing::isConferenceType(QString::fromUtf8(r.type)), r.conference);
    }
}
