/*
 * Turns a book record into a Vancouver reference by filling a template one placeholder at a time.
 * The rules table picks the builder; nearly every step then gives fillOrRemove a value and a list
 * of fragments, so that an empty value takes its labels and punctuation out of the template with
 * it. The small helpers at the top hold the steps that several builders share. Order matters,
 * because each step searches the text the earlier ones left behind: the same placeholder can occur
 * in several dates, and a fragment no longer matches once part of it has been filled.
 */
#include "citation/ZNTVancouver.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

// Matched as one piece, so a date known only to the month can fill it as "2019 Mar" without
// leaving a placeholder for the day.
const QString kFullDate = QStringLiteral("^pubyear ^pubmonth ^pubday");

// No author: the author part goes with its period.
const std::initializer_list<QString> kVancouverNoAuthors = {QStringLiteral("^auths. ")};

// "Place: Publisher; 2018." loses its publisher, or its year, with the
// semicolon between them.
void fillVancouverPublisher(ReferenceText& r, const QString& publisher)
{
    // The fragment with the semicolon has to come first: the shorter one is contained in it and
    // would leave the semicolon behind.
    fillOrRemove(r, kPublisher, publisher, {QStringLiteral(" ^publisher;"), QStringLiteral(" ^publisher")});
}

// The fragments cover what may be left around the year. After a publisher, "; ^pubyear" goes and
// the closing period stays. If the publisher was removed first, its semicolon went too, and "
// ^pubyear." takes the period along, so that no lone period remains. Builders that use both
// helpers therefore fill the publisher before the year, except the conference paper.
void fillYear(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()),
                 {QStringLiteral("; ^pubyear"), QStringLiteral(" ^pubyear."), QStringLiteral(" ^pubyear")});
}

void fillPageCount(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    // A count of zero or less means unknown and drops the "p." too; 312 gives "312 p.".
    const qint64 pages = book.numberOfPages();
    fillOrRemove(r, QStringLiteral("^numofpages"), pages > 0 ? QString::number(pages) : QString(),
                 {QStringLiteral(" ^numofpages p.")});
}

void fillDoi(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    fillOrRemove(r, QStringLiteral("^doi"), pp_getDOI(book), {QStringLiteral(" DOI:^doi")});
}

// A web page and a blog post always write an address; "n.d." stands for
// one that is not known.
void fillAddress(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    const QString url = pp_getURL(book, false);
    r.replace(QStringLiteral("^url"), url.isEmpty() ? kNotDefined : url);
}

} // namespace

ZNTVancouver::ZNTVancouver()
    : ZNTCitationWithRules(pp_rules())
{
}

// The two thesis rows share one builder; the text in their third column reaches it as its kind
// argument. The table is built on the first call and then reused, and being static the function
// can serve the constructor before the object exists.
const StyleRules& ZNTVancouver::pp_rules()
{
    using Names = NameListRule;
    // "Quint ML, Lenk T", as NLM writes it; a long list: the maximum and ", et al.".
    static const StyleRules rules{
        .builders = {
            row("jrnalart", &ZNTVancouver::pp_citationForJournalPaper),
            row("confpaper", &ZNTVancouver::pp_citationForConfPaper),
            row("confproceeds", &ZNTVancouver::pp_citationForConfProceeds),
            row("monogrph,manl,anthlgy,comic", &ZNTVancouver::pp_citationForBook),
            row("monogrphchp", &ZNTVancouver::pp_citationForBookChapter),
            row("newspprart", &ZNTVancouver::pp_citationForNewspaperArt),
            row("techrprt", &ZNTVancouver::pp_citationForTechReport),
            row("thesis", &ZNTVancouver::pp_citationForDissertations, "master's thesis"),
            row("phdthesis", &ZNTVancouver::pp_citationForDissertations, "dissertation"),
            row("webpage", &ZNTVancouver::pp_citationForWebPage),
            row("blgpst", &ZNTVancouver::pp_citationForBlogPost),
        },
        .names = {.inverted = Names::Inverted::All, .familySeparator = QLatin1String(" "),
                  .invertedGiven = Names::Given::RunTogether, .plainGiven = Names::Given::RunTogether,
                  .serialComma = Names::SerialComma::Never, .etAl = QLatin1String(", et al.")},
        .dates = {kShortMonthNames, "Y", "Y M", "Y M D"},
    };
    return rules;
}

// A max of -1 asks for every author; other callers pass the style's maximum. The fragment for
// missing authors is a parameter because proceedings write "editor(s)" after the names, and that
// word must go with them.
void ZNTVancouver::p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r, qint64 max,
                                         std::initializer_list<QString> noAuthors) const
{
    fillAuthors(r, p_authorsOf(book, max), noAuthors);
    r.replace(QStringLiteral("^title"), pp_titleToCapitalizedTitle(book.title(), true));
}

QString ZNTVancouver::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), kVancouverNoAuthors);
    // The semicolon goes with a missing date. The fragment without a leading space is listed
    // first, so that space stays to part the volume from what stands before it. The last argument
    // is false because this placeholder has no day.
    fillOrRemove(r, QStringLiteral("^pubyear ^pubmonth"), pp_dateToCitationString(book.pubblicationDate(), true, false),
                 {QStringLiteral("^pubyear ^pubmonth;"), QStringLiteral(" ^pubyear ^pubmonth;")});
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    // "2018;(3):45-67" is how NLM writes an issue without a volume.
    r.replace(QStringLiteral("^volume"), volume);
    // Brackets and colon belong to their values: volume 12, issue 3 and pages 45-67 give
    // "12(3):45-67", and without the issue "12:45-67".
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")), {QStringLiteral("(^issue)")});
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(":^pst-^pend")});
    fillDoi(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), kVancouverNoAuthors);
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo.")});
    // The place is removed whatever the record holds, and before the publisher, whose fragments
    // begin at the space that follows the colon.
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    fillYear(r, book);
    fillPageCount(r, book);
    fillDoi(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), kVancouverNoAuthors);
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo.")});
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    fillYear(r, book);
    // The chapter's number is read from the "issue" entry of the citation data. Without one,
    // "Chapter ^chapnum; " goes with its semicolon when pages follow it, or the whole sentence
    // goes when the chapter stands alone.
    fillOrRemove(r, QStringLiteral("^chapnum"), fieldText(fields, QStringLiteral("issue")),
                 {QStringLiteral("Chapter ^chapnum; "), QStringLiteral(" Chapter ^chapnum."), QStringLiteral("^chapnum,")});
    // Chapter 4 with pages 45-67 gives "Chapter 4; p. 45-67". If the chapter was removed above,
    // its semicolon is gone as well, and the second fragment then takes out missing pages together
    // with their period.
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral("; p. ^pst-^pend"), QStringLiteral(" p. ^pst-^pend.")});
    fillDoi(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1, kVancouverNoAuthors); // every author
    const Dictionary fields = citationFields(book);
    // A newspaper's section is taken from the start of the page range, and its column further down
    // from the "issue" entry.
    const QString section = firstPage(fieldText(fields, QStringLiteral("pgrng")));
    r.replace(kPublisher, containerName(fieldText(fields, QStringLiteral("jrnlName")), book));
    r.remove(QStringLiteral(" (^edinfo)")); // the record keeps no edition of a newspaper
    fillOrRemove(r, QStringLiteral("^publoc"), fieldText(fields, QStringLiteral("confloc")),
                 {QStringLiteral(" (^publoc)"), QStringLiteral(" ^publoc.")});
    // The colon goes with a missing date, but the space before it stays, as the fragment without
    // that space is listed first. A section that follows then has a space in front, which is why
    // the section fragments below come both with ":" and with " ".
    fillOrRemove(r, kFullDate, pp_dateToCitationString(book.pubblicationDate(), true, true),
                 {QStringLiteral("^pubyear ^pubmonth ^pubday:"), QStringLiteral(" ^pubyear ^pubmonth ^pubday:")});
    // Section and column are settled together because a column is kept only beside a section.
    // Section A4 and column 2 give "A4 (col. 2)"; without a column the brackets go. Without a
    // section the code first tries to remove both as one fragment.
    if (!section.isEmpty()) {
        r.replace(QStringLiteral("^section"), section);
        fillOrRemove(r, QStringLiteral("^colnum"), fieldText(fields, QStringLiteral("issue")),
                     {QStringLiteral(" (col. ^colnum)"), QStringLiteral(" (^colnum)")});
    } else if (!r.removeFirstOf({QStringLiteral(":^section (col. ^colnum)"), QStringLiteral(" ^section (col. ^colnum)."),
                                 QStringLiteral(":^section (^colnum)"), QStringLiteral(" ^section (^colnum).")})) {
        // A template that keeps the section apart: "n.d." there, and without
        // a section the column means nothing.
        r.replace(QStringLiteral("^section"), kNotDefined);
        r.removeFirstOf({QStringLiteral(" (col. ^colnum)"), QStringLiteral(" (^colnum)")});
    }
    // The words "Available from" are part of the fragments, so they do not stay behind without an
    // address.
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false),
                 {QStringLiteral(" Available from: ^url"), QStringLiteral(" Available from ^url")});
    return r.text();
}

QString ZNTVancouver::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1, kVancouverNoAuthors); // every author
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()), {QStringLiteral("; ^pubyear"), QStringLiteral(" ^pubyear")});
    // Has to go before the citing date is filled in: the "updated" part holds the same three
    // placeholders and would otherwise receive that date.
    r.removeFirstOf({QStringLiteral("updated ^pubyear ^pubmonth ^pubday; "), QStringLiteral(" [updated ^pubyear ^pubmonth ^pubday]"),
                     QStringLiteral("updated ^pubyear ^pubmonth ^pubday")});
    const ZNTEBookLib::PublicationDate cited = citingDate();
    // The day of citing comes from citingDate(), not from the book, so the same book can give a
    // different text on another day.
    r.replace(kFullDate, pp_dateToCitationString(cited, true, true));
    fillAddress(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForBlogPost(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1, kVancouverNoAuthors); // every author
    // The post's own date first, then the day of citing in the next date.
    fillOrRemove(r, kFullDate, pp_dateToCitationString(book.pubblicationDate(), true, true),
                 {QStringLiteral("; ^pubyear ^pubmonth ^pubday"), QStringLiteral(" ^pubyear ^pubmonth ^pubday")});
    const ZNTEBookLib::PublicationDate cited = citingDate();
    // Works only after the step above, which has either filled or removed the post's own date.
    // Were the two swapped, the day of citing would land in the post's date.
    r.replace(kFullDate, pp_dateToCitationString(cited, true, true));
    fillContainer(r, QString(), book);
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    // Left until both full dates are done, because "^pubyear" is also how each of them begins;
    // filling it earlier could break up a date and keep kFullDate from matching.
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()), {QStringLiteral(" ^pubyear")});
    fillAddress(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), kVancouverNoAuthors);
    fillYear(r, book);
    // The record keeps no editors: "In:" goes straight to the proceedings.
    r.removeFirstOf({QStringLiteral("^ediths, editor(s). "), QStringLiteral("^ediths, editor(s)"), QStringLiteral("^ediths")});
    // Clears an "(s)" that is still in the template after the editors' part was taken out.
    r.remove(QStringLiteral("(s)"));
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    const QString conference = containerName(fieldText(fields, QStringLiteral("jrnlName")), book);
    // Templates may name the conference by either placeholder, so both receive the same text.
    r.replace(kOwnerCollection, conference);
    r.replace(QStringLiteral("^conftitle"), conference);
    fillOrRemove(r, QStringLiteral("^confdate"), fieldText(fields, QStringLiteral("confdate")), {QStringLiteral("; ^confdate")});
    fillOrRemove(r, QStringLiteral("^location"), fieldText(fields, QStringLiteral("confloc")), {QStringLiteral("; ^location")});
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    // The mark before "p." goes with missing pages, which leaves the template's own closing period
    // to end the sentence.
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(". p. ^pst-^pend"), QStringLiteral("; p. ^pst-^pend")});
    // A template that spells the pages out as ", pp. ^pst-^pend" gets them here.
    pp_pageRangeToCitation(range, r, QStringLiteral(", pp. ^pst-^pend"));
    return r.text();
}

QString ZNTVancouver::pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    // The authors must be settled before "(s)" is touched below: the first fragment spells out
    // "editor(s)" and would not match once that is changed. Without authors the word disappears
    // here, together with its "(s)".
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), {QStringLiteral("^auths, editor(s). "), QStringLiteral("^auths. ")});
    // The authors of proceedings are their editors: "editor" for one,
    // "editors" for more.
    if (authorNames(book).size() == 1)
        r.remove(QStringLiteral("(s)"));
    else
        r.replace(QStringLiteral("(s)"), {ReferenceText::templateText(QStringLiteral("s"))});
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^confdate"), fieldText(fields, QStringLiteral("confdate")), {QStringLiteral("; ^confdate")});
    fillOrRemove(r, QStringLiteral("^location"), fieldText(fields, QStringLiteral("confloc")), {QStringLiteral("; ^location")});
    removePlaceAndColon(r);
    fillVancouverPublisher(r, book.publisher());
    fillYear(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForDissertations(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                  const QString& kind) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1, kVancouverNoAuthors); // a thesis names every author
    // The kind is the fixed text of the table row, such as "dissertation" for phdthesis; nothing
    // in the record changes it.
    r.replace(QStringLiteral("^type"), kind);
    // The place comes from the "confloc" entry, which other kinds use for the conference's
    // location. The two fragments differ in which side the space is on, so that one space goes
    // with the place and the colon.
    fillOrRemove(r, QStringLiteral("^publoc"), fieldText(citationFields(book), QStringLiteral("confloc")),
                 {QStringLiteral(" ^publoc:"), QStringLiteral("^publoc: ")});
    const QString publisher = book.publisher();
    // A thesis keeps its publisher position and writes "n.d." there, while books and reports drop
    // the publisher with its semicolon.
    r.replace(kPublisher, publisher.isEmpty() ? kNotDefined : publisher);
    fillYear(r, book);
    fillPageCount(r, book);
    return r.text();
}

QString ZNTVancouver::pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors(), kVancouverNoAuthors);
    const Dictionary fields = citationFields(book);
    fillOrRemove(r, QStringLiteral("^publoc"), fieldText(fields, QStringLiteral("confloc")),
                 {QStringLiteral(" ^publoc:"), QStringLiteral("^publoc: ")});
    fillVancouverPublisher(r, book.publisher());
    fillYear(r, book);
    fillPageCount(r, book);
    // The report's number: the citation data's, else its number in the
    // series that publishes it.
    QString number = fieldText(fields, QStringLiteral("issue"));
    // The series number counts only when the book names a collection; without one the number stays
    // empty and the report part is removed below.
    if (number.isEmpty() && !book.ownerCollection().isEmpty())
        number = seriesNumberText(book);
    // Three outcomes: a number fills the placeholder, a missing one takes the whole "Report No."
    // sentence with it, and a template that words this differently gets "n.d." so that no raw
    // placeholder is left.
    if (!number.isEmpty())
        r.replace(QStringLiteral("^issue"), number);
    else if (!r.removeFirstOf({QStringLiteral(" Report No.: ^issue."), QStringLiteral(" Report No. ^issue.")}))
        r.replace(QStringLiteral("^issue"), kNotDefined); // a template without that fragment
    return r.text();
}

} // namespace ZNTCitationLib
