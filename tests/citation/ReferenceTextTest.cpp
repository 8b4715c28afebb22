/*
 * Checks how a reference is made out of a style's template, without starting the engine. Most
 * tests give ReferenceText a short template, apply replace and remove steps to it and compare the
 * whole result, since the order of the steps and the punctuation left around them are what can go
 * wrong. The helper tests then cover what feeds those steps: page ranges, titles, addresses and
 * the values the styles share. The tests are independent of each other, apart from the one for the
 * day of citing, which changes an environment variable of the process and unsets it at its end.
 */
#include "citation/ReferenceHelpers.h"
#include "citation/ReferenceText.h"
#include "citation/StyleSupport.h"
#include "core/RtfReader.h"
#include "ebook/record/ZNTEBook.h"

#include <gtest/gtest.h>

using ZNTCitationLib::ReferenceText;

namespace {

// Runs the steps in the order the callback makes them, on one ReferenceText, and returns the
// finished text. The callback gets it by reference; a copy would leave the result unfilled.
QString filled(const QString& templateText, const std::function<void(ReferenceText&)>& steps)
{
    ReferenceText text(templateText);
    steps(text);
    return text.text();
}

} // namespace

TEST(ReferenceText, ReplacesTheFirstOccurrenceWithoutRegardToCase)
{
    EXPECT_EQ(filled(QStringLiteral("^TITLE and ^title"), [](ReferenceText& t) {
                  EXPECT_TRUE(t.replace(QStringLiteral("^title"), QStringLiteral("Dune")));
              }),
              QStringLiteral("Dune and ^title"));
    // A literal that is not found changes nothing, and the step says so with false. Styles can
    // therefore try a step on a template that lacks the field.
    EXPECT_EQ(filled(QStringLiteral("^auths"), [](ReferenceText& t) {
                  EXPECT_FALSE(t.replace(QStringLiteral("^title"), QStringLiteral("Dune")));
                  EXPECT_FALSE(t.remove(QStringLiteral(", ^volume")));
              }),
              QStringLiteral("^auths"));

    // Letter case is ignored as QString ignores it, character by character
    // case folded: a Kelvin sign is a "k", a literal of other letters folds too.
    ASSERT_EQ(QStringLiteral("^\u212Aey").indexOf(QStringLiteral("^key"), 0, Qt::CaseInsensitive), 0);
    // The second and third cases concern partial matches. In "^^TITLE" the search fails after the
    // first caret and has to start again at the second, which leaves "^X". In "ab^titl" the text
    // ends before the literal does, so nothing is replaced.
    const struct {
        QString text;
        QString literal;
        QString filled;
    } cases[] = {
        {QStringLiteral("^\u212Aey and ^key"), QStringLiteral("^key"), QStringLiteral("X and ^key")},
        {QStringLiteral("^^TITLE"), QStringLiteral("^title"), QStringLiteral("^X")},
        {QStringLiteral("ab^titl"), QStringLiteral("^title"), QStringLiteral("ab^titl")},
        {QStringLiteral("\u00C4rger ^\u00FCber."), QStringLiteral("^\u00DCBER"), QStringLiteral("\u00C4rger X.")},
        {QStringLiteral("Tech. Rep. ^ISSUE"), QStringLiteral("^issue"), QStringLiteral("Tech. Rep. X")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filled(c.text, [&](ReferenceText& t) { t.replace(c.literal, QStringLiteral("X")); }), c.filled)
            << c.text.toStdString();
    }
}

TEST(ReferenceText, NeverSearchesAValueAgain)
{
    // A title that holds later placeholders, or the word "editor", stays as it is.
    const QString out = filled(QStringLiteral("^title, editor, ^publisher"), [](ReferenceText& t) {
        t.replace(QStringLiteral("^title"), QStringLiteral("On ^publisher and the editor"));
        t.replace(QStringLiteral("^publisher"), QStringLiteral("Harbour"));
        t.replace(QStringLiteral("editor"), QStringLiteral("editors"));
    });
    EXPECT_EQ(out, QStringLiteral("On ^publisher and the editor, editors, Harbour"));

    // A match never spans a value: "^a" + value + "b" does not hold "^ab".
    EXPECT_EQ(filled(QStringLiteral("^x^y"), [](ReferenceText& t) {
                  t.replace(QStringLiteral("^x"), QStringLiteral("^"));
                  EXPECT_FALSE(t.contains(QStringLiteral("^^y")));
              }),
              QStringLiteral("^^y"));
}

TEST(ReferenceText, TemplateTextMeetsAcrossARemoval)
{
    // After a removal the two sides are one run again, so a literal may span them.
    EXPECT_EQ(filled(QStringLiteral("a, ^gone, b"), [](ReferenceText& t) {
                  t.remove(QStringLiteral("^gone, "));
                  EXPECT_TRUE(t.replace(QStringLiteral(", b"), QStringLiteral("!")));
              }),
              QStringLiteral("a!"));
}

TEST(ReferenceText, ARemovalLeavesNoDoubleBlank)
{
    // Taking out "^publoc:" brings the blank before it and the blank after it together, and one of
    // them goes.
    EXPECT_EQ(filled(QStringLiteral("thesis, ^publoc: Harbour, 2019."),
                     [](ReferenceText& t) { t.remove(QStringLiteral("^publoc:")); }),
              QStringLiteral("thesis, Harbour, 2019."));
    // Blanks inside values stay, and so do blanks a replacement leaves.
    EXPECT_EQ(filled(QStringLiteral("a ^x b"), [](ReferenceText& t) { t.replace(QStringLiteral("^x"), QString()); }),
              QStringLiteral("a  b"));
}

TEST(ReferenceText, LeavesNoDoubledPeriod)
{
    // Fills the one placeholder "^x" of a template, so that each line below shows just the value
    // and what follows it.
    const auto one = [](const char* templateText, const char* value) {
        return filled(QString::fromUtf8(templateText),
                      [&](ReferenceText& t) { t.replace(QStringLiteral("^x"), QString::fromUtf8(value)); });
    };
    // The value ends in a period and the template goes on with one. The template's period is
    // dropped and the value stays whole. "Tarvos" brings no period, so there the template's is
    // kept.
    EXPECT_EQ(one("^x. (2019)", "Quint, M."), QStringLiteral("Quint, M. (2019)"));
    EXPECT_EQ(one("^x. (2019)", "Tarvos"), QStringLiteral("Tarvos. (2019)"));
    // The two periods are parted by "\i0 ", which prints nothing, so they still count as
    // neighbours. Of the two blanks left, the first ends the control word and the second is the
    // visible one.
    EXPECT_EQ(one("{\\rtf1 \\i ^x\\i0 . Next}", "n.d."), QStringLiteral("{\\rtf1 \\i n.d.\\i0  Next}"));
    // The same rule holds after a removal: "Tech. Rep." meets the closing period of the template
    // and only one of them stays.
    EXPECT_EQ(filled(QStringLiteral("Tech. Rep., ^pubyear."), [](ReferenceText& t) { t.remove(QStringLiteral(", ^pubyear")); }),
              QStringLiteral("Tech. Rep."));
}

TEST(ReferenceText, ARemovalTakesItsSeparatorsAlong)
{
    struct Row {
        const char* why;
        const char* templateText;
        const char* removed;
        const char* out;
    };
    // What is left by the bare cut shows the rule in each row. "Press,." loses the comma that now
    // separates nothing, and "2019;:45" keeps the later of its two separators. After "Acta. " the
    // colon would open a new sentence and goes. In "PhD diss., ^y." the period belongs to an
    // abbreviation with no blank after it, so the comma is still needed.
    const Row rows[] = {
        {"a comma before the closing period", "Press, ^pubyear.", " ^pubyear", "Press."},
        {"a colon before the end", "Basel: ^publisher", " ^publisher", "Basel"},
        {"a semicolon before a colon", "2019;(^issue):45", "(^issue)", "2019:45"},
        {"a comma before a closing parenthesis", "(Basel, ^x)", " ^x", "(Basel)"},
        {"a colon after a period and its blank", "Acta. (^issue):45", "(^issue)", "Acta. 45"},
        {"a comma after an opening parenthesis", "(^x, 2019)", "^x", "(2019)"},
        {"a period without its blank opens nothing", "PhD diss., ^p, ^y.", ", ^p", "PhD diss., ^y."},
        {"a comma before a further item stays", "A, ^x B", " ^x", "A, B"},
        {"a comma inside the fragment goes with it", "A, ^x, B.", " ^x,", "A, B."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(filled(QString::fromUtf8(r.templateText),
                         [&](ReferenceText& t) { EXPECT_TRUE(t.remove(QString::fromUtf8(r.removed))); }),
                  QString::fromUtf8(r.out));
    }
    // A value is never cut: only the template's own separators go.
    EXPECT_EQ(filled(QStringLiteral("^a ^x."),
                     [](ReferenceText& t) {
                         t.replace(QStringLiteral("^a"), QStringLiteral("Smith,"));
                         t.remove(QStringLiteral(" ^x"));
                     }),
              QStringLiteral("Smith,."));
}

TEST(ReferenceText, TheBlankEndingAControlWordIsNoVisibleBlank)
{
    // "\i0 " ends the italics; the blank the reader sees comes after it and stays.
    const QString rtf = filled(QStringLiteral("{\\rtf1 \\i ^j\\i0  ^v, no. ^n (2018)}"), [](ReferenceText& t) {
        t.replace(QStringLiteral("^j"), QStringLiteral("Acta"));
        t.remove(QStringLiteral(" ^v"));
        t.remove(QStringLiteral(", no. ^n"));
    });
    EXPECT_EQ(RtfReader::toPlainText(rtf), QStringLiteral("Acta (2018)"));
    // A visible blank before the end still goes.
    EXPECT_EQ(RtfReader::toPlainText(filled(QStringLiteral("{\\rtf1 Acta. ^doi}"),
                                            [](ReferenceText& t) { t.remove(QStringLiteral("^doi")); })),
              QStringLiteral("Acta."));
}

TEST(ReferenceText, EscapesValuesInAnRtfTemplateOnly)
{
    // Holds what RTF cannot take as it stands: braces and a backslash, a letter beyond ASCII, a
    // character outside the basic plane, which is two UTF-16 units, and a line break.
    const QString title = QStringLiteral("Sets {A} \\ B: \u00DCber \U0001F600\nnext");
    const QString rtf = filled(QStringLiteral("{\\rtf1\\ansi \\i ^title\\i0 }"),
                               [&](ReferenceText& t) { t.replace(QStringLiteral("^title"), title); });
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi \\i Sets \\{A\\} \\\\ B: \\u220"))) << qPrintable(rtf);
    for (const QChar c : rtf)
        EXPECT_LT(c.unicode(), 0x80) << "seven-bit RTF";
    // Read back, the title is the same but for the line break, which has become a blank. Both
    // halves of the surrogate pair have to be written for the last character to survive.
    EXPECT_EQ(RtfReader::toPlainText(rtf), QStringLiteral("Sets {A} \\ B: \u00DCber \U0001F600 next"));

    // A template that does not start as RTF takes the value untouched, line break included.
    // Escaping here would show backslashes to the reader.
    EXPECT_EQ(filled(QStringLiteral("^title."), [&](ReferenceText& t) { t.replace(QStringLiteral("^title"), title); }),
              title + QLatin1Char('.'));
}

TEST(ReferenceText, FillsAFragmentOnItsOwn)
{
    // Inside the fragment, a step sees the fragment alone, as the template spells it.
    const QString out = filled(QStringLiteral("App. Design, PP. ^pst-^pend."), [](ReferenceText& t) {
        EXPECT_TRUE(t.fillFragment(QStringLiteral("pp. ^pst-^pend"), [](ReferenceText& f) {
            EXPECT_EQ(f.text(), QStringLiteral("PP. ^pst-^pend"));
            // The new text is put in as template text and not as a value, so it counts as part of
            // the template for the steps and the tidying that follow.
            f.replace(QStringLiteral("pp."), {ReferenceText::templateText(QStringLiteral("p."))});
            f.replace(QStringLiteral("^pst"), QStringLiteral("7"));
            // Only the end page goes. The closing period lies outside the fragment and follows the
            // "7" once the fragment is back in its place.
            f.remove(QStringLiteral("-^pend"));
        }));
    });
    EXPECT_EQ(out, QStringLiteral("App. Design, p. 7."));
}

TEST(ReferenceHelpers, PageRangeInATemplate)
{
    struct Row {
        const char* why;
        const char* range;
        const char* templateText;
        const char* fragment;
        const char* out;
    };
    // With a first and a last page both placeholders are filled. With a first page alone "-^pend"
    // goes and "pp." turns into "p.", so "12" gives "X, p. 12.". Without a first page the whole
    // fragment goes, its leading comma included, which is why "-15" leaves "X.". If the template
    // lacks the fragment, the placeholders are filled wherever they stand.
    const Row rows[] = {
        {"two pages", "12-15", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X, pp. 12-15."},
        {"a lone page", "12", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X, p. 12."},
        {"a page and a dash", "12-", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X, p. 12."},
        {"no first page", "-15", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X."},
        {"no range", "", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X."},
        {"a third piece is dropped", "12-15-20", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X, pp. 12-15."},
        {"blanks belong to the pages", "12 - 15", "X, pp. ^pst-^pend.", ", pp. ^pst-^pend", "X, pp. 12 - 15."},
        {"only the fragment's pp. changes", "7", "Supp. pp. notes, ^pst-^pend.", ", ^pst-^pend",
         "Supp. pp. notes, 7."},
        {"the fragment's pp. and not the title's", "45", "App. Design (pp. ^pst-^pend)", " (pp. ^pst-^pend)",
         "App. Design (p. 45)"},
        {"without the fragment the placeholders fill", "3-9", "pages ^pst to ^pend", ", pp. ^pst-^pend",
         "pages 3 to 9"},
        {"only the first ^pst fills", "3-9", "^pst-^pend ^pst", "^pst-^pend", "3-9 ^pst"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ReferenceText text{QString::fromUtf8(r.templateText)};
        // Works on the text in place. The fragment has to be spelled as in the template, apart
        // from letter case, and should include the separator that is to vanish with it.
        ZNTCitationLib::pp_pageRangeToCitation(QString::fromUtf8(r.range), text, QString::fromUtf8(r.fragment));
        EXPECT_EQ(text.text(), QString::fromUtf8(r.out));
    }
}

TEST(ReferenceHelpers, PageRangeAsText)
{
    struct Row {
        const char* range;
        const char* out;
    };
    // This form returns a text of its own and differs from the template form in one point:
    // "12-15-20" is kept whole here, while a template takes just the first two pieces.
    const Row rows[] = {
        {"12-15", "pp. 12-15"}, {"12-15-20", "pp. 12-15-20"}, {"12", "p. 12"},
        {"12-", "p. 12"},       {"-15", ""},                  {"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.range);
        EXPECT_EQ(ZNTCitationLib::pp_pageRangeToCitation(QString::fromUtf8(r.range)), QString::fromUtf8(r.out));
    }
}

TEST(ReferenceHelpers, CapitalisedTitles)
{
    struct Row {
        const char* why;
        const char* title;
        bool firstWordOnly;
        const char* out;
    };
    // Words are split at blanks, so "state-of-the-art" is one word and rises once. A word with a
    // capital after its first letter is left alone, which keeps "iPhone" and "mcGraw". Small words
    // are lowered even if they came with a capital, except at the start, at the end and after a
    // colon. With firstWordOnly the rest of the title is not touched, and a leading blank makes
    // the first word empty, so nothing rises.
    const Row rows[] = {
        {"small words stay lower", "the art of war", false, "The Art of War"},
        {"a small word closing the title rises", "what dreams are made of", false, "What Dreams Are Made Of"},
        {"a capitalised small word is lowered", "The Art Of War", false, "The Art of War"},
        {"after a colon a small word opens", "rivers: a history of the delta", false, "Rivers: A History of the Delta"},
        {"inner capitals stay", "iPhone apps and DNA", false, "iPhone Apps and DNA"},
        {"later letters never change", "dna mcGraw", false, "Dna mcGraw"},
        {"hyphenated words rise at their start", "state-of-the-art tools", false, "State-of-the-art Tools"},
        {"punctuation before the first letter", "\"quiet\" rooms (and halls)", false, "\"Quiet\" Rooms (and Halls)"},
        {"spacing is kept", "two  blanks ", false, "Two  Blanks "},
        {"first word only", "the art of war", true, "The art of war"},
        {"first word only, inner capitals", "iPhone apps", true, "iPhone apps"},
        {"a leading blank takes no capital", " the art", true, " the art"},
        {"empty", "", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTCitationLib::pp_titleToCapitalizedTitle(QString::fromUtf8(r.title), r.firstWordOnly),
                  QString::fromUtf8(r.out));
    }
}

TEST(ReferenceHelpers, WebAddressAndDoi)
{
    struct Row {
        const char* why;
        const char* location;
        const char* source;
        bool withoutScheme;
        const char* out;
    };
    const Row rows[] = {
        {"https location, scheme dropped", "HTTPS://example.org/a", "", true, "example.org/a"},
        {"https location whole", "https://example.org/a", "", false, "https://example.org/a"},
        {"a second :// ends the address", "http://a.org/x://y", "", true, "a.org/x"},
        {"a file location falls back to the source", "file:///books/a.epub", "gopher://old.example", true,
         "gopher://old.example"},
        {"a bare scheme falls back", "http://", "https://s.example", true, "https://s.example"},
        {"a source without :// is no address", "", "Harbour Books", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTEBookLib::ZNTEBook book;
        book.setLocation(QString::fromUtf8(r.location));
        book.setSource(QString::fromUtf8(r.source));
        EXPECT_EQ(ZNTCitationLib::pp_getURL(book, r.withoutScheme), QString::fromUtf8(r.out));
    }

    ZNTEBookLib::ZNTEBook book;
    EXPECT_EQ(ZNTCitationLib::pp_getDOI(book), QString());
    // The label is compared without regard to case and the first match wins, so "doi" is taken and
    // the later "DOI" is not looked at. The ISBN before them is skipped.
    book.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157")),
                         Pair(QStringLiteral("doi"), QStringLiteral("10.1000/182")),
                         Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/999"))});
    EXPECT_EQ(ZNTCitationLib::pp_getDOI(book), QStringLiteral("10.1000/182"));
}

TEST(StyleSupport, TheDayOfCiting)
{
    // Set for the whole process, so it would reach later tests too if it were not unset further
    // down. The day is a leap day, which is valid in 2024.
    qputenv("FOLVANE_CITATION_TODAY", "2024-02-29");
    EXPECT_EQ(ZNTCitationLib::citingDate().text(), QStringLiteral("2024-02-29"));
    // Not a day: today.
    for (const char* unreadable : {"2024-02", "2024-02-30", "yesterday"}) {
        SCOPED_TRACE(unreadable);
        qputenv("FOLVANE_CITATION_TODAY", unreadable);
        const QDate before = QDate::currentDate();
        // The same fallback as for a missing variable: a month alone, a day that does not exist
        // and a plain word are all treated as not given. firstDay() turns the cited date into a
        // QDate to compare.
        const QDate cited = ZNTCitationLib::citingDate().firstDay();
        // The clock is read again after the call, so a test that runs across midnight still
        // passes.
        EXPECT_TRUE(cited == before || cited == QDate::currentDate());
    }
    // Does two jobs: it ends the setting for the tests that follow and opens the last case, in
    // which no day is given at all.
    qunsetenv("FOLVANE_CITATION_TODAY");
    const QDate before = QDate::currentDate();
    const QDate cited = ZNTCitationLib::citingDate().firstDay();
    EXPECT_TRUE(cited == before || cited == QDate::currentDate());
}

TEST(StyleSupport, SharedValues)
{
    ZNTEBookLib::ZNTEBook book;
    // The order of choice is the name from the citation data, then the collection of the book,
    // then "n.d.". A name that is given wins even when the book has a collection.
    EXPECT_EQ(ZNTCitationLib::containerName(QString(), book), QStringLiteral("n.d."));
    book.setOwnerCollection(QStringLiteral("Acta"));
    EXPECT_EQ(ZNTCitationLib::containerName(QString(), book), QStringLiteral("Acta"));
    EXPECT_EQ(ZNTCitationLib::containerName(QStringLiteral("Annals"), book), QStringLiteral("Annals"));

    EXPECT_EQ(ZNTCitationLib::volumeText(QString(), book), QString()); // no number: -1
    // Zero counts as no number, just like -1, but 0.5 further down does count. The limit is
    // therefore "greater than zero" and must not be tested on a value rounded to an integer.
    book.setIndexInOwnerCollection(0);
    EXPECT_EQ(ZNTCitationLib::volumeText(QString(), book), QString());
    book.setIndexInOwnerCollection(3);
    EXPECT_EQ(ZNTCitationLib::volumeText(QString(), book), QStringLiteral("3"));
    EXPECT_EQ(ZNTCitationLib::volumeText(QStringLiteral("7"), book), QStringLiteral("7"));
    book.setIndexInOwnerCollection(2.5);
    EXPECT_EQ(ZNTCitationLib::volumeText(QString(), book), QStringLiteral("2.5")) << "a fraction kept";
    book.setIndexInOwnerCollection(0.5);
    EXPECT_EQ(ZNTCitationLib::volumeText(QString(), book), QStringLiteral("0.5"));

    // What these sources share is "ed." in any letter case, even as the end of "Unpublished.". The
    // source is then returned whole. "Second edition" has the letters but not the period, so it is
    // not taken for an edition.
    for (const char* source : {"2nd ED.", "Unpublished.", "Revised ed. 2010"}) {
        book.setSource(QString::fromUtf8(source));
        EXPECT_EQ(ZNTCitationLib::editionText(book), QString::fromUtf8(source));
    }
    book.setSource(QStringLiteral("Second edition"));
    EXPECT_EQ(ZNTCitationLib::editionText(book), QString());

    // The first page is what stands before the first dash, so letters in page numbers are kept and
    // a range that starts with a dash has no first page.
    EXPECT_EQ(ZNTCitationLib::firstPage(QStringLiteral("A2-A4")), QStringLiteral("A2"));
    EXPECT_EQ(ZNTCitationLib::firstPage(QStringLiteral("-4")), QString());
    // Months count from 1. A number outside the year gives an empty text and not an error, so
    // callers can pass it on unchecked.
    EXPECT_EQ(ZNTCitationLib::fullMonthName(9), QStringLiteral("September"));
    EXPECT_EQ(ZNTCitationLib::monthAbbreviation(9), QStringLiteral("Sep"));
    EXPECT_EQ(ZNTCitationLib::fullMonthName(13), QString());
    // The initials are raised to capitals and joined with neither blanks nor periods, as in "Sorel
    // I" of the Vancouver style.
    EXPECT_EQ(ZNTCitationLib::runTogetherInitials({QStringLiteral("ludwig"), QStringLiteral("van")}), QStringLiteral("LV"));

    // Names split at runs of ASCII white space only: a no-break or an em
    // space stays inside a word.
    EXPECT_EQ(ZNTCitationLib::nameWords(QStringLiteral(" \tMara\v\f Lena\r\nQuint  ")),
              QStringList({QStringLiteral("Mara"), QStringLiteral("Lena"), QStringLiteral("Quint")}));
    // Splitting with QString's own idea of white space would break these names, since Qt counts
    // both characters as spaces.
    EXPECT_EQ(ZNTCitationLib::nameWords(QStringLiteral("Anna\u00A0Maria Van\u2003Dam")),
              QStringList({QStringLiteral("Anna\u00A0Maria"), QStringLiteral("Van\u2003Dam")}));
    // A text of blanks alone gives no words, not one empty word, so an empty list is enough to
    // recognise a missing name.
    EXPECT_EQ(ZNTCitationLib::nameWords(QStringLiteral(" \t ")), QStringList());
}
