// The date field: what each text reads as, and the repair of refused keys.
#include "ControlTestSupport.h"

#include "ui/controls/MaskedText.h"
#include "ui/controls/SQLDateInputField.h"

#include <QDate>
#include <QLineEdit>
#include <QTest>

namespace {

// The handlers hold this object's address, so it has to stay where it was made for as long as the
// field can call them. Making it replaces the handlers that the field had.
struct Events {
    int dateChanges = 0;
    int textChanges = 0;
    explicit Events(SQLDateInputField& field)
    {
        field.dateChangeHandler = [this] { ++dateChanges; };
        field.textChangeHandler = [this] { ++textChanges; };
    }
};

QString dateText(const SQLDateInputField& field)
{
    // currentDate tests false when the text reads as no date, and that case becomes the word
    // "none" so that the rows can compare plain strings.
    const auto date = field.currentDate();
    return date ? date->text() : QStringLiteral("none");
}

} // namespace

TEST(SQLDateInputField, EachTextReadsAsAPartialOrFullDateOrNone)
{
    struct Row { const char* why; const char* text; const char* date; int dateChanges; int textChanges; };
    // The date handler runs once for each text that gives a date. A text that gives none calls
    // neither handler, unless it has the full ten characters: then the text handler runs once, as
    // for 2017-02-30.
    const Row rows[] = {
        {"a year", "2017", "2017", 1, 0},
        {"a year and a month", "2017-05", "2017-05", 1, 0},
        {"month 13: the year alone", "2017-13", "2017", 1, 0},
        {"month 0: the year alone", "2017-00", "2017", 1, 0},
        {"a full date", "2017-05-12", "2017-05-12", 1, 0},
        {"year 0", "0000-05-12", "none", 0, 0},
        {"letters", "abc", "none", 0, 0},
        {"three digits", "201", "none", 0, 0},
        {"a full text that is no date", "2017-02-30", "none", 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        SQLDateInputField field;
        field.setText(QStringLiteral("1999-01-01")); // something to lose
        // Made after the starting text is set, so reading 1999-01-01 is not counted.
        Events events(field);
        field.setText(QString::fromLatin1(r.text));
        // "none" also shows that the 1999 date is gone: a text that cannot be read does not leave
        // the old date behind, even where no handler tells of it.
        EXPECT_EQ(dateText(field), QString::fromLatin1(r.date));
        EXPECT_EQ(events.dateChanges, r.dateChanges);
        EXPECT_EQ(events.textChanges, r.textChanges);
    }
}

TEST(SQLDateInputField, TypingReadsTheDateAsItGrows)
{
    SQLDateInputField field;
    field.show();
    Events events(field);
    QTest::keyClicks(&field, QStringLiteral("2017"));
    EXPECT_EQ(dateText(field), QStringLiteral("2017"));
    // The month is typed without its hyphen, because the mask supplies the separators. The date is
    // read again at each stage, so 2017 grows into 2017-05 and then into the full day.
    QTest::keyClicks(&field, QStringLiteral("05"));
    EXPECT_EQ(dateText(field), QStringLiteral("2017-05"));
    QTest::keyClicks(&field, QStringLiteral("12"));
    EXPECT_EQ(field.text(), QStringLiteral("2017-05-12"));
    EXPECT_EQ(dateText(field), QStringLiteral("2017-05-12"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("YYYY-MM-DD"));
    // Four digits, two, and two, with the two hyphens between them, make 10.
    EXPECT_EQ(field.maxLength(), 10);
    saveGrab(&field, "date-field");
}

TEST(SQLDateInputField, ARefusedKeyInTheYearPutsTheCurrentYearThere)
{
    SQLDateInputField field;
    field.show();
    // The refused key has to fall within the year for the repair to put the current year there, so
    // the cursor is placed at the start.
    field.setCursorPosition(0);
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(dateText(field), QString::number(QDate::currentDate().year()));
    // After the year the mask has passed the separator: a refused key there
    // changes nothing, and typing goes on.
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("2017x05"));
    EXPECT_EQ(dateText(field), QStringLiteral("2017-05"));
}

TEST(MaskedText, TheTypedTextLosesOnlyTheMasksUntypedSeparators)
{
    struct Row { const char* why; const char* mask; const char* typed; const char* read; };
    // A masked QLineEdit leaves blanks out of its text but keeps the separators: after typing 2017
    // its text is "2017--", and after 4 under "00.0" it is "4.". The expected column is what
    // remains once such leftover separators are gone, while those between typed digits stay.
    const Row rows[] = {
        {"a year under the date mask", "0000-00-00", "2017", "2017"},
        {"a month", "0000-00-00", "201705", "2017-05"},
        {"a whole date keeps its separators", "0000-00-00", "20170512", "2017-05-12"},
        {"nothing typed", "0000-00-00", "", ""},
        {"a rating's whole number", "00.0", "4", "4"},
        {"a rating's half", "00.0", "3.5", "3.5"},
        {"an escaped letter is a separator", "00\\x00", "12", "12"},
        {"a blank of its own", "00-00;_", "12", "12"},
        {"no mask: blanks kept", "", "  a - ", "  a - "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QLineEdit field;
        field.setInputMask(QString::fromLatin1(r.mask));
        field.show();
        // Typing starts at the first place of the mask, so the keys fill it from the left.
        field.setCursorPosition(0);
        QTest::keyClicks(&field, QString::fromLatin1(r.typed));
        // The field's raw text is printed on failure, to show which separators were there to be
        // taken off.
        EXPECT_EQ(maskedTypedText(field), QString::fromLatin1(r.read)) << field.text().toStdString();
    }
    // The date field reads its own text so.
    SQLDateInputField date;
    date.show();
    QTest::keyClicks(&date, QStringLiteral("201705"));
    EXPECT_EQ(date.typedText(), QStringLiteral("2017-05"));
}
