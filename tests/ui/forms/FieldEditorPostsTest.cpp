// What each popover field editor posts, on a real notification centre with
// a recording listener: notes, keywords, identifiers, web locations and
// reviews, and the close buttons that never post.
#include "ui/forms/FieldEditorTestSupport.h"

#include "core/Variant.h"
#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/forms/IdentifierEditView.h"
#include "ui/forms/KeywordEditView.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/ReviewEditView.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// "nothing" when nothing was posted; else the one post's data as text.
QString onePost(const QList<QuietShell::Post>& posts, const QString& name, const QObject* sender)
{
    // Turns a whole list of posts into one text that a table row can state. No post is a
    // legitimate result and has its own word.
    if (posts.isEmpty())
        return QStringLiteral("nothing");
    // Two posts, a wrong name or a foreign sender all end in a text that no row expects, so each
    // of them fails the comparison.
    if (posts.size() != 1 || posts.first().name != name || senderOf(posts.first()) != sender)
        return QStringLiteral("unexpected posts");
    const QVariant& data = posts.first().data;
    // A list and a single text are written differently on purpose of comparison: the list a, b
    // becomes [a][b], while one text stands in quotes. A list of one, [war], can thus be told from
    // the plain text "war".
    if (data.metaType() == QMetaType::fromType<QStringList>())
        return QStringLiteral("[") + data.toStringList().join(QStringLiteral("][")) + QStringLiteral("]");
    if (data.metaType() == QMetaType::fromType<QString>())
        return QStringLiteral("\"") + data.toString() + QStringLiteral("\"");
    return QStringLiteral("something else");
}

// Builds a web location in memory, with the same type text that the editor is expected to leave on
// a committed one.
DBLocationRef webLocation(const QString& label, const QByteArray& address)
{
    auto location = std::make_shared<DBLocation>();
    location->setLabel(label);
    location->setContent(address);
    location->setDataType(QStringLiteral("urlType"));
    return location;
}

} // namespace

TEST_F(FieldEditorFixture, TheNotePostsItsPlainTextWhenItChangedExactly)
{
    struct Row {
        const char* why;
        QString handed;
        std::optional<QString> typed;                // none: left as shown
        const char* shown;
        const char* posted;
    };
    // The text on commit is compared exactly with the string handed in, without trimming or
    // folding of case. The RTF note is therefore posted although nobody touched it: "Bold note"
    // differs from the marked-up source. An opening brace alone does not make a note RTF, so "{see
    // page 3}" is shown as it is and counts as unchanged.
    const Row rows[] = {
        {"an empty note left empty", QString(), std::nullopt, "", "nothing"},
        {"a note of blanks is posted as it is", QString(), QStringLiteral("   "), "", "\"   \""},
        {"a new note", QString(), QStringLiteral("Lent to Ann"), "", "\"Lent to Ann\""},
        {"a case-only fix is a change", QStringLiteral("lent to ann"), QStringLiteral("Lent to Ann"), "lent to ann",
         "\"Lent to Ann\""},
        {"the same note is no change", QStringLiteral("Lent to Ann"), std::nullopt, "Lent to Ann", "nothing"},
        {"an RTF note shows formatted and posts its text", QStringLiteral("{\\rtf1\\ansi {\\b Bold} note}"),
         std::nullopt, "Bold note", "\"Bold note\""},
        {"a plain note that opens with a brace stays plain", QStringLiteral("{see page 3}"), std::nullopt,
         "{see page 3}", "nothing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        NoteEditView editor(r.handed);
        // Checked before anything is typed, so it shows what the constructor made of the string
        // handed in.
        EXPECT_EQ(editor.TextData()->toPlainText(), QString::fromUtf8(r.shown));
        if (r.typed)
            editor.TextData()->setPlainText(*r.typed);
        clickButton(editor.SBtnCommit());
        EXPECT_EQ(onePost(shell.posts, QStringLiteral("notechanged"), &editor), QString::fromUtf8(r.posted));
    }
    NoteEditView rtf(QStringLiteral("{\\rtf1\\ansi {\\b Bold} note}"));
    // Comparing plain text cannot show formatting, so the first fragment of the first block, the
    // word Bold, is asked for its font.
    EXPECT_TRUE(rtf.TextData()->document()->findBlock(0).begin().fragment().charFormat().font().bold());
}

TEST_F(FieldEditorFixture, KeywordsPostAnOfferedOneOrTheTypedOnesSplit)
{
    struct Row {
        const char* typed;
        const char* posted;
    };
    // The trimmed text is first compared as a whole with the offered keywords, ignoring case, and
    // a match is posted in the offered spelling. Otherwise it is split at one kind of separator,
    // the parts are trimmed and empty ones dropped: "a|b |c" becomes a, b and c. When no part is
    // left, as with ", ,", nothing is posted.
    const Row rows[] = {
        {"poetry", "\"Poetry\""},                     // offered, spelt as offered, one text
        {"  Poetry ", "\"Poetry\""},
        {"Poetry, Travel", "[Poetry][Travel]"},       // not offered as a whole: split
        {"a, b", "[a][b]"},
        {"x;y,z", "[x;y][z]"},                        // the comma wins over the semicolon
        {"x;y", "[x][y]"},
        {"a|b |c", "[a][b][c]"},
        {"war,", "[war]"},                            // empty parts dropped
        {", ,", "nothing"},
        {"e-book", "[e-book]"},                       // never split at a hyphen
        {"science fiction", "[science fiction]"},
        {"", "nothing"},
        {"   ", "nothing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        shell.posts.clear();
        KeywordEditView editor({QStringLiteral("Poetry"), QStringLiteral("Science, fiction")});
        EXPECT_EQ(editor.ComboKeywords()->count(), 2);
        // The field starts empty although two keywords are offered. A preselected first row would
        // be posted by a commit without anyone having chosen it.
        EXPECT_TRUE(editor.ComboKeywords()->currentText().isEmpty());
        editor.ComboKeywords()->setEditText(QString::fromUtf8(r.typed));
        clickButton(editor.SBtnCommit());
        EXPECT_EQ(onePost(shell.posts, QStringLiteral("keywordchanged"), &editor), QString::fromUtf8(r.posted));
    }
    // An offered keyword holding a comma, chosen from the list, is posted whole.
    shell.posts.clear();
    KeywordEditView chosen({QStringLiteral("Poetry"), QStringLiteral("Science, fiction")});
    EXPECT_EQ(chosen.ComboKeywords()->toolTip(), QStringLiteral("Choose a keyword, or type new ones separated by commas"));
    // Row 1 is "Science, fiction". Had it gone through the splitting, the post would have been the
    // list [Science][fiction] and not one text.
    chosen.ComboKeywords()->setCurrentIndex(1);
    clickButton(chosen.SBtnCommit());
    EXPECT_EQ(onePost(shell.posts, QStringLiteral("keywordchanged"), &chosen), QStringLiteral("\"Science, fiction\""));
}

TEST_F(FieldEditorFixture, AnIdentifierPostsKindColonValueWhenItHasAValueAndChanged)
{
    struct Row {
        const char* why;
        const char* handed;
        const char* shownKind;
        const char* shownValue;
        // Without a value both fields stay as the constructor filled them, so the row tests a
        // commit with nothing edited.
        std::optional<std::pair<const char*, const char*>> typed; // kind, value
        const char* posted;
    };
    // The string handed in is split at its first colon, so "urn:isbn:1" shows kind "urn" and value
    // "isbn:1". On commit the two are joined again and compared with the original, ignoring case.
    // "123" has no colon and shows an empty kind, so the joined ":123" differs and is posted even
    // untouched. A blank value blocks the post, but blanks around a real value are kept.
    const Row rows[] = {
        {"a new identifier", "", "", "", std::pair{"ISBN", "123"}, "\"ISBN:123\""},
        {"unchanged", "isbn:123", "isbn", "123", std::nullopt, "nothing"},
        {"only the case changed", "isbn:123", "isbn", "123", std::pair{"ISBN", "123"}, "nothing"},
        {"the value keeps its colons", "urn:isbn:1", "urn", "isbn:1", std::nullopt, "nothing"},
        {"a changed value", "urn:isbn:1", "urn", "isbn:1", std::pair{"urn", "isbn:2"}, "\"urn:isbn:2\""},
        {"no colon: all value", "123", "", "123", std::nullopt, "\":123\""},
        {"an empty value posts nothing", "", "", "", std::pair{"ISBN", ""}, "nothing"},
        {"a blank value posts nothing", "", "", "", std::pair{"ISBN", "   "}, "nothing"},
        {"nothing typed", "", "", "", std::nullopt, "nothing"},
        {"blanks around stay", "", "", "", std::pair{" DOI", " 10.1/x "}, "\" DOI: 10.1/x \""},
        {"a kind of one's own", "", "", "", std::pair{"Shelf mark", "B-12"}, "\"Shelf mark:B-12\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        IdentifierEditView editor(QString::fromUtf8(r.handed));
        EXPECT_EQ(editor.ComboIdentifierType()->currentText(), QString::fromUtf8(r.shownKind));
        EXPECT_EQ(editor.TextIdentifierValue()->text(), QString::fromUtf8(r.shownValue));
        // The kind is set as free text, so "isbn" keeps its own spelling and is not tied to an
        // entry of the list.
        EXPECT_EQ(editor.ComboIdentifierType()->currentIndex(), -1) << "no row is chosen for it";
        if (r.typed) {
            editor.ComboIdentifierType()->setEditText(QString::fromUtf8(r.typed->first));
            editor.TextIdentifierValue()->setText(QString::fromUtf8(r.typed->second));
        }
        clickButton(editor.SBtnCommit());
        EXPECT_EQ(onePost(shell.posts, QStringLiteral("bookidchanged"), &editor), QString::fromUtf8(r.posted));
        EXPECT_FALSE(editor.isVisible());
    }
    IdentifierEditView kinds{QString()};
    QStringList rowsShown;
    // Reads the drop-down row by row, since a missing, doubled or reordered kind should show as a
    // difference from the shipped list.
    for (int i = 0; i < kinds.ComboIdentifierType()->count(); ++i)
        rowsShown.append(kinds.ComboIdentifierType()->itemText(i));
    EXPECT_EQ(rowsShown, shell.shippedLists.bookIdentifiers()) << "every kind once, in the list's order";
    EXPECT_FALSE(rowsShown.isEmpty());
}

TEST_F(FieldEditorFixture, AWebAddressIsUnwrappedAndCommittedOnlyWhenAbsolute)
{
    struct Row {
        const char* why;
        const char* typed;
        const char* shown;                           // after cleaning
        bool committed;
    };
    const Row rows[] = {
        {"a redirect unwrapped", "https://www.google.com/url?q=https://example.org/a?b=1&sa=D&ust=2",
         "https://example.org/a?b=1", true},
        {"a tail cut off", "abc&sa=x", "abc", false},
        {"everything cut off", "&sa=1", "", false},
        {"the marker in capitals", "https://a.org/x&SA=y", "https://a.org/x", true},
        {"no tail, no unwrapping", "url?q=x", "url?q=x", false},
        {"no scheme", "example.org", "example.org", false},
        {"no host", "https:///path", "https:///path", false},
        {"a relative path", "/books/1", "/books/1", false},
        {"blanks are not trimmed, so refused", " https://example.org/", " https://example.org/", false},
        {"an archived page", "https://web.archive.org/web/2020/https://example.org/",
         "https://web.archive.org/web/2020/https://example.org/", true},
        {"a plain address", "http://example.org", "http://example.org", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        const DBLocationRef location = webLocation(QStringLiteral("Old"), QByteArray("https://old.example/"));
        LocationEditView editor({QStringLiteral("Home"), QStringLiteral("Shop")}, location);
        // The editor has to be on show, because a child such as the refusal label reports itself
        // visible only when its parents are visible too.
        editor.show();
        EXPECT_EQ(editor.ComboLabels()->count(), 2);
        EXPECT_EQ(editor.ComboLabels()->currentText(), QStringLiteral("Old"));
        EXPECT_EQ(editor.TextUrl()->text(), QStringLiteral("https://old.example/"));
        editor.ComboLabels()->setEditText(QStringLiteral("Publisher"));
        editor.TextUrl()->setText(QString::fromUtf8(r.typed));
        // The cleaning has already happened when setText returns, so the user sees the cleaned
        // address before committing it.
        EXPECT_EQ(editor.TextUrl()->text(), QString::fromUtf8(r.shown));
        clickButton(editor.SBtnCommit());
        if (r.committed) {
            ASSERT_EQ(shell.posts.size(), 1);
            EXPECT_EQ(shell.posts.first().name, QStringLiteral("locationchanged"));
            EXPECT_EQ(senderOf(shell.posts.first()), &editor);
            // The listener gets the caller's own location, already changed, so the label and
            // content checked next are read from the object that was passed to the constructor.
            EXPECT_EQ(variantObject<DBLocation>(shell.posts.first().data), location) << "the very object handed in";
            EXPECT_EQ(location->label(), QStringLiteral("Publisher"));
            EXPECT_EQ(location->content(), std::optional<QByteArray>(QByteArray(r.shown)));
            EXPECT_EQ(location->dataType(), QStringLiteral("urlType"));
            EXPECT_FALSE(editor.isVisible());
        } else {
            EXPECT_TRUE(shell.posts.isEmpty());
            // The label was edited as well, and "Publisher" would have been acceptable on its own.
            // It stays "Old" because a refused address has to stop the commit before any part of
            // the location is written.
            EXPECT_EQ(location->label(), QStringLiteral("Old")) << "nothing written";
            EXPECT_EQ(location->content(), std::optional<QByteArray>(QByteArray("https://old.example/")));
            EXPECT_TRUE(editor.isVisible()) << "the editor stays open";
            EXPECT_TRUE(editor.isUrlMarked());
            EXPECT_TRUE(editor.LabelRefused()->isVisible());
            EXPECT_FALSE(editor.LabelRefused()->text().isEmpty());
            // Any edit of the address lifts the mark and hides the message at once, without
            // waiting for another commit.
            editor.TextUrl()->setText(QStringLiteral("https://example.org/"));
            EXPECT_FALSE(editor.isUrlMarked()) << "a new address takes the mark away";
            EXPECT_FALSE(editor.LabelRefused()->isVisible());
        }
    }
}

TEST_F(FieldEditorFixture, TypingTheRedirectMarkerCutsTheAddressAtOnce)
{
    LocationEditView editor({}, std::make_shared<DBLocation>());
    editor.show();
    EXPECT_TRUE(editor.TextUrl()->text().isEmpty());
    // The address is typed key by key. Up to "&sa" the marker is incomplete and the text must stay
    // untouched, wrapper included.
    QTest::keyClicks(editor.TextUrl(), QStringLiteral("https://x.org/url?q=https://b.org/p&sa"));
    EXPECT_EQ(editor.TextUrl()->text(), QStringLiteral("https://x.org/url?q=https://b.org/p&sa"));
    // This one key completes the marker, which removes the tail and unwraps the redirect in the
    // same step.
    QTest::keyClicks(editor.TextUrl(), QStringLiteral("="));
    EXPECT_EQ(editor.TextUrl()->text(), QStringLiteral("https://b.org/p"));
    // An address that is already clean comes back unchanged, so running the cleaning a second time
    // does no harm.
    EXPECT_EQ(LocationEditView::pp_cleanUpURL(QStringLiteral("https://b.org/p")), QStringLiteral("https://b.org/p"));
}

TEST_F(FieldEditorFixture, WithoutALocationNothingCanBeEdited)
{
    LocationEditView editor({QStringLiteral("Home")}, nullptr);
    EXPECT_FALSE(editor.TextUrl()->isEnabled());
    EXPECT_FALSE(editor.ComboLabels()->isEnabled());
    EXPECT_FALSE(editor.SBtnCommit()->isEnabled());
    // A disabled button cannot be clicked, so the commit is called directly: it must cope with the
    // missing location itself and not rely on the button being disabled.
    editor.p_commit();
    EXPECT_TRUE(shell.posts.isEmpty());
}

TEST_F(FieldEditorFixture, AReviewIsWrittenIntoItsRecordAndPosted)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Row {
        const char* why;
        // A factory and not a record, because a commit writes into the record and each row needs a
        // fresh one.
        std::function<DBReviewsRef()> record;
        std::function<void(ReviewEditView&)> edit;
        const char* shownSource;
        QString shownDate;
        const char* storedContent;
        const char* storedSource;
        QString storedDate;
    };
    const auto newReview = [] { return std::make_shared<DBReviews>(); };
    const auto stored = [] {
        // A review with a source and a date of its own, so the rows can tell kept values from the
        // ones filled in for a new review.
        auto review = std::make_shared<DBReviews>(QStringLiteral("Good"));
        review->setSource(QStringLiteral("The Times"));
        review->setCreationDate(QDate(2001, 2, 3));
        return review;
    };
    // A new review shows "My Review" but stores the marker "myreview", and the comparison ignores
    // case, so "MY REVIEW" is stored as the marker too. An emptied date falls back to the record's
    // date, whereas an emptied source is stored empty. A year alone is completed from the current
    // day: typed on 5 March, 1999 becomes 1999-03-05.
    const Row rows[] = {
        {"a new review left as shown", newReview, [](ReviewEditView&) {}, "My Review", today, "", "myreview", today},
        {"a new review written", newReview,
         [](ReviewEditView& e) { e.TextContent()->setPlainText(QStringLiteral("Loved it")); }, "My Review", today,
         "Loved it", "myreview", today},
        {"the own source in other capitals keeps the marker", newReview,
         [](ReviewEditView& e) { e.TextSource()->setText(QStringLiteral("MY REVIEW")); }, "My Review", today, "",
         "myreview", today},
        {"another source replaces the marker", newReview,
         [](ReviewEditView& e) { e.TextSource()->setText(QStringLiteral("A friend")); }, "My Review", today, "",
         "A friend", today},
        {"a stored review unchanged", stored, [](ReviewEditView&) {}, "The Times", QStringLiteral("2001-02-03"),
         "Good", "The Times", QStringLiteral("2001-02-03")},
        {"an emptied date keeps the record's", stored, [](ReviewEditView& e) { e.TextPubDate()->setText(QString()); },
         "The Times", QStringLiteral("2001-02-03"), "Good", "The Times", QStringLiteral("2001-02-03")},
        {"a new date", stored, [](ReviewEditView& e) { e.TextPubDate()->setText(QStringLiteral("1999-12-31")); },
         "The Times", QStringLiteral("2001-02-03"), "Good", "The Times", QStringLiteral("1999-12-31")},
        {"a year alone takes today's month and day", stored,
         [](ReviewEditView& e) { e.TextPubDate()->setText(QStringLiteral("1999")); }, "The Times",
         QStringLiteral("2001-02-03"), "Good", "The Times",
         ReviewEditView::dayOf(*ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999")), QDate::currentDate())
             .toString(Qt::ISODate)},
        {"a source made empty", stored, [](ReviewEditView& e) { e.TextSource()->clear(); }, "The Times",
         QStringLiteral("2001-02-03"), "Good", "", QStringLiteral("2001-02-03")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        const DBReviewsRef review = r.record();
        // Taken before the editor exists. A new review has no date yet while the editor shows
        // today's, and that shown date must not reach the record before a commit.
        const QVariant beforeDate = review->valueForKey(QString(DBReviews::kColumnPubDate));
        ReviewEditView editor(review);
        EXPECT_EQ(editor.TextSource()->text(), QString::fromUtf8(r.shownSource));
        EXPECT_EQ(editor.TextPubDate()->text(), r.shownDate);
        EXPECT_TRUE(editor.SBtnCommit()->isEnabled());
        EXPECT_TRUE(variantEquals(review->valueForKey(QString(DBReviews::kColumnPubDate)), beforeDate))
            << "filling writes nothing";
        r.edit(editor);
        clickButton(editor.SBtnCommit());
        // A review is posted on every commit, even when nothing was edited, unlike a note or an
        // identifier.
        ASSERT_EQ(shell.posts.size(), 1);
        EXPECT_EQ(shell.posts.first().name, QStringLiteral("reviewchanged"));
        EXPECT_EQ(senderOf(shell.posts.first()), &editor);
        // The post carries the record that the editor was given, so the values below are checked
        // on the same object the listener receives.
        EXPECT_EQ(variantObject<DBReviews>(shell.posts.first().data), review);
        EXPECT_EQ(review->content(), QString::fromUtf8(r.storedContent));
        EXPECT_EQ(review->valueForKey(QString(DBReviews::kColumnSource)).toString(), QString::fromUtf8(r.storedSource));
        // The date set through setCreationDate is read back here under the publication date key,
        // as ISO text.
        EXPECT_EQ(review->valueForKey(QString(DBReviews::kColumnPubDate)).toString(), r.storedDate);
    }
}

TEST_F(FieldEditorFixture, AReviewEditorWithoutARecordOnlyCloses)
{
    ReviewEditView editor(nullptr);
    for (QWidget* field : std::initializer_list<QWidget*>{editor.TextContent(), editor.TextSource(),
                                                          editor.TextPubDate(), editor.SBtnCommit()})
        EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(editor.TextContent()->toPlainText().isEmpty());
    EXPECT_TRUE(editor.TextSource()->text().isEmpty());
    // Close must stay usable, as it is the one button left to dismiss an editor that has no
    // record.
    EXPECT_TRUE(editor.SBtnClose()->isEnabled());
    // Called directly because the button is disabled; without a record the commit has to do
    // nothing.
    editor.p_commit();
    EXPECT_TRUE(shell.posts.isEmpty());
}

TEST_F(FieldEditorFixture, TheCloseButtonsNeverPostNorWrite)
{
    const DBLocationRef location = webLocation(QStringLiteral("Old"), QByteArray("https://old.example/"));
    const DBReviewsRef review = std::make_shared<DBReviews>(QStringLiteral("Kept"));
    NoteEditView note{QString()};
    // Each editor is given something that its commit button would post: a changed note, an offered
    // keyword, an identifier value, an absolute address and an edited review. Silence after the
    // close buttons therefore means something.
    note.TextData()->setPlainText(QStringLiteral("typed"));
    KeywordEditView keywords({QStringLiteral("Poetry")});
    keywords.ComboKeywords()->setEditText(QStringLiteral("poetry"));
    IdentifierEditView identifier{QString()};
    identifier.TextIdentifierValue()->setText(QStringLiteral("123"));
    LocationEditView web({}, location);
    web.TextUrl()->setText(QStringLiteral("https://new.example/"));
    ReviewEditView reviewEditor(review);
    reviewEditor.TextContent()->setPlainText(QStringLiteral("Changed"));
    reviewEditor.TextPubDate()->setText(QStringLiteral("1990-01-01"));
    for (PopoverFieldEditor* editor : std::initializer_list<PopoverFieldEditor*>{&note, &keywords, &identifier, &web,
                                                                                  &reviewEditor}) {
        // Shown first, so that the check after the click proves that closing hid the editor.
        editor->show();
        clickButton(editor->SBtnClose());
        EXPECT_FALSE(editor->isVisible());
    }
    EXPECT_TRUE(shell.posts.isEmpty());
    // The location and the review are shared with their editors, so a value written early, while
    // typing or while closing, would be visible in them here.
    EXPECT_EQ(location->content(), std::optional<QByteArray>(QByteArray("https://old.example/")));
    EXPECT_EQ(review->content(), QStringLiteral("Kept"));
    // The review began without a date. It must have neither the typed 1990-01-01 nor the current
    // day that the editor fills in for a new review.
    EXPECT_FALSE(review->valueForKey(QString(DBReviews::kColumnPubDate)).isValid());
}
