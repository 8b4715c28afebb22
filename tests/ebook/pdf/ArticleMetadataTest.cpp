/*
 * Checks how an article's title, source line, authors, abstract, keywords, DOI and other
 * identifiers are picked out of styled text. The input is a list of StyleRun values, and the size,
 * slant, colour and order of the runs decide what each is taken for. One sample article is
 * analysed twice, once from runs built by hand and once from the same runs drawn on a PDF page and
 * read back, and both must meet the same expectations. Tables of small inputs then pin down single
 * rules. The extractor's second argument chooses between the full analysis (false) and a search
 * for identifiers only (true).
 */
#include "ebook/pdf/PdfFixtures.h"

#include "ebook/pdf/ZNTArticleMetadataExtractor.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QFontMetricsF>

using namespace pdftest;

namespace {

// The font family is the same for all runs, so the tests can tell them apart only by size, weight,
// slant and colour. Colour 0 is black. A line ends only where the caller puts a line ending into
// the text.
StyleRun run(const QString& text, double size, bool bold = false, bool italic = false, quint32 colour = 0)
{
    StyleRun r;
    r.text = text;
    r.font = QStringLiteral("Times");
    r.size = size;
    r.bold = bold;
    r.italic = italic;
    r.textColor = colour;
    return r;
}

// The worked example: a journal line, the title, the authors, an
// affiliation, the abstract, the keywords and a grey DOI line.
StyledText workedExample()
{
    // The title is the largest run, at 18. "Keywords" and its list are separate runs because the
    // heading is bold, so the heading has to be recognised across a change of style. The DOI run
    // is grey, which keeps it out of the other fields but not out of the search for identifiers.
    return {
        run(QStringLiteral("Journal of Applied Widgets 12 (9) 1-10\n"), 9),
        run(QStringLiteral("A Study of Widget Durability\n"), 18, true),
        run(QStringLiteral("Jane Doe, John Smith and Ann Lee*\n"), 11),
        run(QStringLiteral("Department of Testing, Example University\n"), 8, false, true),
        run(QStringLiteral("Abstract\n"), 10, true),
        run(QStringLiteral("We measure how long widgets last.\n"), 10),
        run(QStringLiteral("Keywords"), 10, true),
        run(QStringLiteral(": widgets; durability; testing.\n"), 10),
        run(QStringLiteral("doi:10.555/jaw.12.7\n"), 8, false, false, 0x808080),
    };
}

// The white space is part of what is expected. The source line keeps its line ending, while the
// title loses it. Dropping "and" leaves the blanks on both sides, hence two between "John Smith"
// and "Ann Lee", and the asterisk goes. The abstract starts with the line ending that followed its
// heading. The keywords ": widgets; durability; testing." lose the colon, the blank and the full
// stop.
void expectWorkedExampleResults(const ZNTArticleMetadataExtractor& x)
{
    EXPECT_EQ(x.error(), 0);
    EXPECT_EQ(x.title(), QStringLiteral("A Study of Widget Durability"));
    EXPECT_EQ(x.source(), QStringLiteral("Journal of Applied Widgets 12 (9) 1-10\n"));
    EXPECT_EQ(x.authors(), QStringLiteral("Jane Doe, John Smith  Ann Lee"));
    EXPECT_EQ(x.synopsis(), QStringLiteral("\nWe measure how long widgets last."));
    EXPECT_EQ(x.keywords(), QStringLiteral("widgets; durability; testing"));
    EXPECT_EQ(x.doi(), QStringLiteral("10.555/jaw.12.7"));
}

// Draws the runs on a PDF page, one line per line ending, in DejaVu Serif.
QString drawRuns(PdfFolder& folder, const StyledText& runs)
{
    const QString path = folder.path(QStringLiteral("article.pdf"));
    QPdfWriter writer(path);
    // At 72 dots per inch one device unit is one point, so the coordinates below are in the same
    // unit as the 500 by 400 page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(500, 400), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // y is the baseline of the line. The worked example has eight line endings, so its baselines
    // run from 30 to 30 + 7 * 24 = 198 and stay on the page.
    double x = 20, y = 30;
    for (const StyleRun& r : runs) {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(r.size);
        font.setBold(r.bold);
        font.setItalic(r.italic);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(r.textColor));
        // The line ending is not drawn; it moves the pen to the start of the next line further
        // down. Lines must therefore be found again from the positions on the page.
        const QString text = QString(r.text).remove(QLatin1Char('\n'));
        painter.drawText(QPointF(x, y), text);
        if (r.text.endsWith(QLatin1Char('\n'))) {
            x = 20;
            y += 24;
        } else {
            // A run without a line ending is followed on the same line. The width is measured for
            // the writer, not the screen, so that ": widgets" starts just where "Keywords" stops.
            x += QFontMetricsF(font, &writer).horizontalAdvance(text);
        }
    }
    // Ending the painter completes the PDF, so the caller can open it by the path returned.
    painter.end();
    return path;
}

} // namespace

TEST(ArticleMetadata, WorkedExampleFromStyledRuns)
{
    ZNTArticleMetadataExtractor x(workedExample(), false);
    expectWorkedExampleResults(x);
    // The DOI has its own field and is not listed a second time here.
    EXPECT_TRUE(x.otherIdentifiers().isEmpty());
}

// Sends the sample through drawing, the PDF reader and textStyled(). The page is set in another
// font family than the hand-made runs, and its line endings come from the layout, yet the results
// must be equal down to the white space.
TEST(ArticleMetadata, WorkedExampleFromAPdfPage)
{
    PdfFolder folder;
    const QString path = drawRuns(folder, workedExample());
    const auto document = std::make_shared<ZNTPDFLib::ZNTPDFDocument>(FolderItem(path));
    const StyledText page = document->page(1)->textStyled();
    ZNTArticleMetadataExtractor x(page, false);
    expectWorkedExampleResults(x);
}

TEST(ArticleMetadata, IdentifierSearch)
{
    // An empty doi stands for none found, and identifiers lists the expected pairs of kind and
    // value in order.
    struct Row { const char* why; const char* text; const char* doi; QList<Pair> identifiers; };
    const Row rows[] = {
        {"value in the next word, full stop dropped", "see doi: 10.555/x. more", "10.555/x", {}},
        {"in parentheses", "text (doi:10.555/x) more", "10.555/x", {}},
        {"resolver address: a DOI, lower case, no url", "https://dx.doi.org/10.555/X", "10.555/x", {}},
        {"short resolver host", "https://doi.org/10.1000/182", "10.1000/182", {}},
        {"a word that only holds doi", "doing well", "", {}},
        {"the first DOI wins", "doi:10.1/a doi:10.2/b", "10.1/a", {}},
        {"a DOI word without a DOI leaves room", "doi:none doi:10.3/c", "10.3/c", {}},
        {"issn and a number", "ISSN 1234-5678", "", {Pair(QStringLiteral("issn"), QStringLiteral("1234-5678"))}},
        {"issn: with the number", "issn:1234-5678", "", {Pair(QStringLiteral("issn"), QStringLiteral("1234-5678"))}},
        {"isbn", "ISBN: 978-3-16-148410-0.", "", {Pair(QStringLiteral("isbn"), QStringLiteral("978-3-16-148410-0"))}},
        {"web address in parentheses", "see (http://example.com/a).", "",
         {Pair(QStringLiteral("url"), QStringLiteral("http://example.com/a"))}},
        {"scheme alone takes the next word", "at https:// example.org", "",
         {Pair(QStringLiteral("url"), QStringLiteral("https://example.org"))}},
        {"line endings are blanks", "doi:\n10.555/y", "10.555/y", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTArticleMetadataExtractor x({run(QString::fromUtf8(r.text), 10)}, true);
        EXPECT_EQ(x.doi(), QString::fromUtf8(r.doi));
        const QList<Pair>& found = x.otherIdentifiers();
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(found.size(), r.identifiers.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found.at(i).left.toString(), r.identifiers.at(i).left.toString());
            EXPECT_EQ(found.at(i).right.toString(), r.identifiers.at(i).right.toString());
        }
        EXPECT_TRUE(x.title().isEmpty()) << "identifiers only";
    }
}

TEST(ArticleMetadata, AuthorRules)
{
    // Smaller than the author lines and italic, so that it can stand between two of them without
    // being taken for a name.
    const StyleRun affiliation = run(QStringLiteral("Some University\n"), 8, false, true);
    struct Row { const char* why; StyledText runs; const char* authors; };
    // "AND" goes only as a word of its own: the letters inside Alexander, Anderson, Sandy and
    // Brand stay, and the two blanks around the word remain. Author lines are joined with a blank,
    // so "Ann Lee," and "Bob Ray" become "Ann Lee, Bob Ray" with the affiliation between them
    // passed over.
    const Row rows[] = {
        {"names that hold 'and' keep their letters",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Alexander Anderson AND Sandy Brand\n"), 11)},
         "Alexander Anderson  Sandy Brand"},
        {"middle dots go, their blanks stay",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("A · B · C\n"), 11)}, "A  B  C"},
        {"two author lines around an affiliation",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee,\n"), 11), affiliation,
          run(QStringLiteral("Bob Ray\n"), 11)},
         "Ann Lee, Bob Ray"},
        {"a heading stops the scan",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee\n"), 11),
          run(QStringLiteral("Abstract\n"), 11), run(QStringLiteral("Bob Ray\n"), 11)},
         "Ann Lee"},
        {"a line that begins with a digit is no author line",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("12 March\n"), 12),
          run(QStringLiteral("Ann Lee\n"), 12), run(QStringLiteral("small\n"), 8)},
         "Ann Lee"},
        {"the title as last run: no authors", {run(QStringLiteral("small\n"), 8), run(QStringLiteral("Title\n"), 18)}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTArticleMetadataExtractor x(r.runs, false);
        EXPECT_EQ(x.authors(), QString::fromUtf8(r.authors));
    }
}

TEST(ArticleMetadata, TitleRules)
{
    struct Row { const char* why; StyledText runs; const char* title; };
    // In most rows a small "Lead" stands beside a larger run that must be turned down, so
    // accepting the wrong run would change the answer. A run of 30 after the word Abstract loses
    // to a "Lead" of 10, because the search stops at the heading. In the last row the outer blanks
    // are trimmed and the inner line ending becomes a blank.
    const Row rows[] = {
        {"one character is never the title", {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("X"), 30)}, "Lead"},
        {"an italic run is never the title",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("Slanted\n"), 30, false, true)}, "Lead"},
        {"a run that begins with a digit is never the title",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("2020 Report\n"), 30)}, "Lead"},
        {"of two equal sizes the first",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("First Big\n"), 20), run(QStringLiteral("x\n"), 9),
          run(QStringLiteral("Second Big\n"), 20)},
         "First Big"},
        {"grey text takes no part",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("Grey Big\n"), 30, false, false, 0x808080),
          run(QStringLiteral("Black Big\n"), 20)},
         "Black Big"},
        {"nothing after the heading is the title",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral("Abstract\n"), 10), run(QStringLiteral("Late Big\n"), 30)},
         "Lead"},
        {"line endings in the title become blanks",
         {run(QStringLiteral("Lead\n"), 10), run(QStringLiteral(" Two\nLines \n"), 20)}, "Two Lines"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTArticleMetadataExtractor x(r.runs, false);
        EXPECT_EQ(x.title(), QString::fromUtf8(r.title));
    }
}

TEST(ArticleMetadata, AbstractAndKeywordsRules)
{
    struct Row { const char* why; StyledText runs; const char* synopsis; const char* keywords; };
    // A heading with text on its own line loses the colon and blank, while one alone on its line
    // leaves its line ending at the front of the abstract. After a keywords heading a hyphen is
    // dropped but an en dash is kept. Without an abstract heading, the text between the authors
    // and the keywords is taken. Where the introduction cuts the text off, the line ending before
    // it remains.
    const Row rows[] = {
        {"abstract after a colon and a blank",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee\n"), 11),
          run(QStringLiteral("Abstract: It works.\n"), 10)},
         "It works.", ""},
        {"keywords line to its end only, en dash kept",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee\n"), 11),
          run(QStringLiteral("Summary\nText.\nKey words \u2013 one, two\nthree\n"), 10)},
         "\nText.", "\u2013 one, two"},
        {"keywords without an abstract heading",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee\n"), 11),
          run(QStringLiteral("Body first.\nIndex Terms - alpha; beta.\n"), 10)},
         "Body first.", "alpha; beta"},
        {"the introduction ends what is read",
         {run(QStringLiteral("Title Words\n"), 18), run(QStringLiteral("Ann Lee\n"), 11),
          run(QStringLiteral("Abstract\nShort.\n1. Introduction\nLong text.\n"), 10)},
         "\nShort.\n", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTArticleMetadataExtractor x(r.runs, false);
        EXPECT_EQ(x.synopsis(), QString::fromUtf8(r.synopsis));
        EXPECT_EQ(x.keywords(), QString::fromUtf8(r.keywords));
    }
}

TEST(ArticleMetadata, EmptyAndSingleRunPages)
{
    // The only run is grey, so nothing is left for the full analysis, which reports -50, although
    // the DOI has been found by then.
    ZNTArticleMetadataExtractor empty({run(QStringLiteral("grey doi:10.5/z"), 10, false, false, 0x999999)}, false);
    EXPECT_EQ(empty.error(), -50);
    EXPECT_EQ(empty.doi(), QStringLiteral("10.5/z")) << "identifiers are searched before the colour filter";
    EXPECT_TRUE(empty.title().isEmpty());

    // With a single run there is nothing to compare, so its blanks and line ending stay, unlike a
    // title chosen among several runs.
    ZNTArticleMetadataExtractor single({run(QStringLiteral(" Only Run \n"), 10)}, false);
    EXPECT_EQ(single.title(), QStringLiteral(" Only Run \n")) << "taken as it is";
    EXPECT_TRUE(single.authors().isEmpty());

    // One extractor is used twice. If results were added up, the list would hold two issn pairs
    // after the second call.
    ZNTArticleMetadataExtractor again;
    again.analyze({run(QStringLiteral("issn 1"), 10)}, true);
    again.analyze({run(QStringLiteral("issn 2"), 10)}, true);
    ASSERT_EQ(again.otherIdentifiers().size(), 1) << "each analysis starts afresh";
    // The accessor gives a reference to the extractor's own list, so a caller who clears it
    // changes what later calls answer.
    again.otherIdentifiers().clear();
    EXPECT_TRUE(again.otherIdentifiers().isEmpty()) << "the list itself";
}
