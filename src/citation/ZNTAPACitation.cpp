/*
 * Fills an APA template with a book's data and returns the finished reference. The constructor
 * hands a static rule table to the base class; the table pairs publication type codes with builder
 * methods and sets how names and dates are written. A builder puts the template in a local
 * ReferenceText, replaces caret placeholders, cuts out fragments that have no value, and returns
 * the text. Conference, online and thesis codes go through shared builders. The steps of one call
 * edit the same text, so a fragment must be spelled as the template and the earlier steps leave
 * it.
 */
#include "citation/ZNTAPACitation.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

// Takes the place of the whole date unit, not of the year alone: "(^pubyear, ^pubmonth)" becomes
// "(n.d.)", with no comma or month placeholder left behind.
const QString kNoDate = QStringLiteral("n.d.");
// The date units, searched and filled whole.
const QString kYearMonth = QStringLiteral("^pubyear, ^pubmonth");
// The comma and the spaces are part of the search text, so a template that writes full dates has
// to use this same punctuation.
const QString kYearMonthDay = QStringLiteral("^pubyear, ^pubmonth ^pubday");
// Searched for web pages when the year-first unit is not found. The text put in its place is still
// year first.
const QString kMonthDayYear = QStringLiteral("^pubmonth ^pubday, ^pubyear");

// The fragment to remove includes the period, so a book without a publisher leaves no stray "." at
// the end of the reference.
void fillPublisherOrRemove(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral("^publisher.")});
}

} // namespace

ZNTAPACitation::ZNTAPACitation()
    : ZNTCitationWithRules(pp_rules())
{
}

// The table is built on the first call and shared by later ones. Codes joined by commas in one row
// use the same builder, so a new type needs a code here and a method with the builders' signature.
// With a maximum of 7, a list of nine authors gives the first six, ", . . . " and the ninth. The
// three date patterns serve a year, a year with month, and a full date.
const StyleRules& ZNTAPACitation::pp_rules()
{
    using Names = NameListRule;
    // "Quint, M. L., & Lenk, T."; a long list: the first names, ". . ." and the last.
    static const StyleRules rules{
        .builders = {
            row("confpaper", &ZNTAPACitation::pp_citationForConfPaper),
            row("confposter", &ZNTAPACitation::pp_citationForConfPoster),
            row("jrnalart", &ZNTAPACitation::pp_citationForJournalPaper),
            row("monogrph,manl,anthlgy,comic", &ZNTAPACitation::pp_citationForBook),
            row("monogrphchp", &ZNTAPACitation::pp_citationForBookChapter),
            row("newspprart", &ZNTAPACitation::pp_citationForNewspaperArt),
            row("mzineart", &ZNTAPACitation::pp_citationForMzineArt),
            row("techrprt", &ZNTAPACitation::pp_citationForTechReport),
            row("thesis", &ZNTAPACitation::pp_citationForThesis),
            row("phdthesis", &ZNTAPACitation::pp_citationForPHDThesis),
            row("webpage", &ZNTAPACitation::pp_citationForWebPage),
            row("blgpst", &ZNTAPACitation::pp_citationForBlogPost),
        },
        .names = {.inverted = Names::Inverted::All, .familySeparator = QLatin1String(", "),
                  .invertedGiven = Names::Given::Initials, .plainGiven = Names::Given::Initials,
                  .serialComma = Names::SerialComma::Always, .keepOneBelowMax = true,
                  .etAl = QLatin1String(", . . . "), .lastAfterCut = true},
        .dates = {kFullMonthNames, "Y", "Y, M", "Y, M D"},
    };
    return rules;
}

// A max of -1 asks for the uncut list. The flag is for templates that write a comma after the
// authors: when there are none, "^auths," goes as one piece and the general step is skipped. The
// remove call must stay last in the condition, because it edits the text and may run only when the
// author list is empty.
void ZNTAPACitation::p_fillAuthors(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r, qint64 max,
                                   bool noAuthorComma) const
{
    const QString authors = p_authorsOf(book, max);
    if (noAuthorComma && authors.isEmpty() && r.remove(QStringLiteral("^auths,")))
        return;
    // Also reached when the flag is set but the template has no "^auths,". The fragments include
    // the period or space after the authors, so an entry without authors opens with what follows.
    fillAuthors(r, authors, {QStringLiteral("^auths. "), QStringLiteral("^auths ")});
}

// Only the year is shown, even when the book's date has a month and day. The journal name comes
// from the citation fields; if it is empty, fillContainer gets the book to work from instead, so
// just one of the two name steps runs.
QString ZNTAPACitation::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    r.replace(kTitle, book.title());
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    // The "doi:" prefix is added here, so the template holds the bare placeholder. Without a DOI
    // the space before it goes too.
    const QString doi = pp_getDOI(book);
    if (!doi.isEmpty())
        r.replace(QStringLiteral("^doi"), QLatin1String("doi:") + doi);
    else
        r.remove(QStringLiteral(" ^doi"));
    const Dictionary fields = citationFields(book);
    // The page fragment must match the template's own wording, which differs by type: ",
    // ^pst-^pend" here, ", pp. ^pst-^pend" for magazines and " (pp. ^pst-^pend)" for chapters.
    pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, QStringLiteral(", ^pst-^pend"));
    const QString journal = fieldText(fields, QStringLiteral("jrnlName"));
    if (!journal.isEmpty())
        r.replace(kOwnerCollection, journal);
    // The issue shows with its volume, "12(3)", DOI or not.
    QString volume = fieldText(fields, QStringLiteral("volume"));
    const QString issue = fieldText(fields, QStringLiteral("issue"));
    // Volume "12" with issue "3" becomes "12(3)". A volume alone stays "12", and an issue alone is
    // not added, since the parentheses need a number before them.
    if (!volume.isEmpty() && !issue.isEmpty())
        volume += QLatin1Char('(') + issue + QLatin1Char(')');
    volume = volumeText(volume, book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(", ^volume")});
    if (journal.isEmpty())
        fillContainer(r, QString(), book);
    return r.text();
}

// Unlike the journal builder, this one writes the full date and gives the issue its own
// placeholder in parentheses, so volume and issue are filled or removed independently.
QString ZNTAPACitation::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    const auto date = book.pubblicationDate();
    r.replace(kYearMonthDay, date ? pp_dateToCitationString(date, true, true) : kNoDate);
    r.replace(kTitle, book.title());
    const QString doi = pp_getDOI(book);
    if (!doi.isEmpty())
        r.replace(QStringLiteral("^doi"), QLatin1String("doi:") + doi);
    else
        r.remove(QStringLiteral(" ^doi"));
    const Dictionary fields = citationFields(book);
    pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, QStringLiteral(", pp. ^pst-^pend"));
    const QString magazine = fieldText(fields, QStringLiteral("jrnlName"));
    if (!magazine.isEmpty())
        r.replace(kOwnerCollection, magazine);
    const QString issue = fieldText(fields, QStringLiteral("issue"));
    // The fragment with the leading space is listed first. The shorter one is contained in it, so
    // trying that first would leave the space behind.
    if (!issue.isEmpty())
        r.replace(QStringLiteral("^issue"), issue);
    else
        r.removeFirstOf({QStringLiteral(" (^issue)"), QStringLiteral("(^issue)")});
    QString volume = fieldText(fields, QStringLiteral("volume"));
    volume = volumeText(volume, book);
    // Same order, longest first: matching " ^volume" before ", ^volume" would strand the comma.
    if (!volume.isEmpty())
        r.replace(QStringLiteral("^volume"), volume);
    else
        r.removeFirstOf({QStringLiteral(", ^volume"), QStringLiteral(" ^volume")});
    if (magazine.isEmpty())
        fillContainer(r, QString(), book);
    return r.text();
}

QString ZNTAPACitation::pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    const auto date = book.pubblicationDate();
    r.replace(kYearMonthDay, date ? pp_dateToCitationString(date, true, true) : kNoDate);
    r.replace(kTitle, book.title());
    r.replace(QStringLiteral("^publisher"), book.publisher()); // the newspaper; only the placeholder goes
    return r.text();
}

// Serves both conference codes, which therefore give the same text for the same book and template.
// The author list is not cut, whatever the style's maximum.
QString ZNTAPACitation::p_conferenceReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, -1);
    r.replace(kTitle, book.title());
    const auto date = book.pubblicationDate();
    // The last argument leaves out the day: March 5, 2019 is written "2019, March", which fits a
    // unit without a day placeholder.
    r.replace(kYearMonth, date ? pp_dateToCitationString(date, true, false) : kNoDate);
    const Dictionary fields = citationFields(book);
    const QString conference = fieldText(fields, QStringLiteral("jrnlName"));
    if (!conference.isEmpty())
        r.replace(kOwnerCollection, conference);
    // The place is read from "confloc"; when it is empty the comma before it goes as well.
    fillOrRemove(r, QStringLiteral("^location"), fieldText(fields, QStringLiteral("confloc")), {QStringLiteral(", ^location")});
    if (conference.isEmpty())
        fillContainer(r, QString(), book);
    return r.text();
}

QString ZNTAPACitation::pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_conferenceReference(book, templateText);
}

QString ZNTAPACitation::pp_citationForConfPoster(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_conferenceReference(book, templateText);
}

// The webPage flag changes two steps: how a missing author is removed, and whether the month-first
// date unit is tried. Blog posts get neither. Authors are not cut for either type.
QString ZNTAPACitation::p_onlineReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                          bool webPage) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, -1, webPage);
    r.replace(kTitle, book.title());
    const auto date = book.pubblicationDate();
    const QString dateText = date ? pp_dateToCitationString(date, true, true) : kNoDate;
    // Year first in both; a web-page template may still write the unit
    // month first.
    if (!r.replace(kYearMonthDay, dateText) && webPage)
        r.replace(kMonthDayYear, dateText);
    // The manual leaves out a site that has no name; "n.d." means no date.
    const QString publisher = book.publisher();
    if (!publisher.isEmpty())
        r.replace(QStringLiteral("^publisher"), publisher);
    else
        r.removeFirstOf({QStringLiteral("^publisher. "), QStringLiteral("^publisher."), QStringLiteral("^publisher")});
    const QString source = book.source();
    if (!source.isEmpty())
        r.replace(QStringLiteral("^source"), source);
    else
        r.removeFirstOf({QStringLiteral(", ^source"), QStringLiteral(" ^source")});
    return r.text();
}

QString ZNTAPACitation::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_onlineReference(book, templateText, true);
}

QString ZNTAPACitation::pp_citationForBlogPost(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_onlineReference(book, templateText, false);
}

// The edition is removed together with its space and parentheses. The place of publication is cut
// for every book, because this builder has no value for it and the placeholder would otherwise
// show.
QString ZNTAPACitation::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    r.replace(kTitle, book.title());
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" (^edinfo)")});
    r.remove(QStringLiteral("^publoc:"));
    fillPublisherOrRemove(r, book);
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    return r.text();
}

// The editors placeholder is dropped with its "(^ed.)" marker for every chapter. The title is the
// chapter's; the name of the containing book is looked for in "jrnlName", with the book record
// passed along as well.
QString ZNTAPACitation::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    r.replace(kTitle, book.title());
    r.remove(QStringLiteral("^editors (^ed.)"));
    const Dictionary fields = citationFields(book);
    pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, QStringLiteral(" (pp. ^pst-^pend)"));
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    r.remove(QStringLiteral("^publoc:"));
    fillPublisherOrRemove(r, book);
    return r.text();
}

// Here the place can be filled, from "confloc": "^publoc:" becomes "Turin:". The report number is
// the "issue" field, and without one the words "Report no." go with their parentheses.
QString ZNTAPACitation::pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    r.replace(kTitle, book.title());
    const Dictionary fields = citationFields(book);
    const QString place = fieldText(fields, QStringLiteral("confloc"));
    if (!place.isEmpty())
        r.replace(QStringLiteral("^publoc"), place); // the colon after it stays
    else
        r.remove(QStringLiteral("^publoc:"));
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")), {QStringLiteral(" (Report no. ^issue)")});
    fillPublisherOrRemove(r, book);
    return r.text();
}

// Has no publisher step; the place comes from "confloc" and the rest from the book's source. The
// bare "^source" ends the list of fragments, so it is tried only when neither separator stands
// before it.
QString ZNTAPACitation::pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    r.replace(kTitle, book.title());
    fillOrRemove(r, QStringLiteral("^location"), fieldText(citationFields(book), QStringLiteral("confloc")), {QStringLiteral(", ^location")});
    const QString source = book.source();
    if (!source.isEmpty())
        r.replace(QStringLiteral("^source"), source);
    else
        r.removeFirstOf({QStringLiteral(", ^source"), QStringLiteral(" ^source"), QStringLiteral("^source")});
    return r.text();
}

QString ZNTAPACitation::pp_citationForPHDThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return pp_citationForThesis(book, templateText);
}

} // namespace ZNTCitationLib
