/*
 * Builds Chicago bibliography entries by filling a template's placeholders from a book. The
 * constructor passes a static rule table to the base class, which links type codes to builders and
 * sets the name and date forms. The builders open with the shared author and title step, then fill
 * the rest or cut it out with its punctuation. The order of the cuts matters, because neighbouring
 * fragments share commas and colons and each must find the text as the step before left it.
 */
#include "citation/ZNTChicago.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

#include <algorithm>

namespace ZNTCitationLib {

namespace {

// The manual lists the first seven names of a list it cuts.
constexpr qint64 kCutLength = 7;

// No author: the author part goes with its period, so the title opens.
const std::initializer_list<QString> kNoAuthors = {QStringLiteral("^auths. ")};

} // namespace

ZNTChicago::ZNTChicago()
    : ZNTCitationWithRules(pp_rules())
{
}

// The maximum decides whether a list is cut, and keepAtMost how much then stays. With a maximum of
// 10, nine authors are all printed, while twelve become seven and " et al."; with a maximum of 5,
// six become five. Given names are printed as they stand, not as initials. A type code without a
// row, such as "techrprt", gives the empty text.
const StyleRules& ZNTChicago::pp_rules()
{
    using Names = NameListRule;
    // "Quint, Mara, and Tobias Lenk" (the comma after the inverted first name); a long list: seven and "et al.".
    static const StyleRules rules{
        .builders = {
            row("jrnalart,confpaper", &ZNTChicago::pp_citationForJournalPaper),
            row("monogrph,manl,anthlgy,comic", &ZNTChicago::pp_citationForBook),
            row("monogrphchp", &ZNTChicago::pp_citationForBookChapter),
            row("mzineart", &ZNTChicago::pp_citationForMzineArt),
            row("thesis,phdthesis", &ZNTChicago::pp_citationForThesis),
            row("webpage", &ZNTChicago::pp_citationForWebPage),
            row("manscrpt", &ZNTChicago::pp_citationForManuscript),
        },
        .names = {.inverted = Names::Inverted::FirstOnly, .familySeparator = QLatin1String(", "),
                  .invertedGiven = Names::Given::AsPrinted, .plainGiven = Names::Given::AsPrinted,
                  .serialComma = Names::SerialComma::Always, .keepAtMost = kCutLength,
                  .etAl = QLatin1String(" et al.")},
        .dates = {kFullMonthNames, "Y", "M Y", "M D, Y"},
    };
    return rules;
}

// A max of -1 leaves the list uncut. The only author fragment offered for removal is "^auths. ",
// so a template should write the authors with that period and space if an anonymous work is to
// open with its title.
void ZNTChicago::p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r, qint64 max) const
{
    fillAuthors(r, p_authorsOf(book, max), kNoAuthors);
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
}

// A missing year is removed, not written as a filler. The form with the comma comes first, since "
// ^pubyear" is contained in it and would leave the comma hanging.
void ZNTChicago::p_fillYear(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r)
{
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()), {QStringLiteral(", ^pubyear"), QStringLiteral(" ^pubyear")});
}

// Volume and issue keep separate placeholders, so either may be missing. A missing date is filled
// with kNotDefined, while missing pages go with the colon before them.
QString ZNTChicago::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    const QString doi = pp_getDOI(book);
    // The comma after the volume is not part of this fragment; it belongs to the issue's, which is
    // why it can still follow the journal's name.
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(" ^volume")});
    // Without a volume the issue follows the journal's name: "Acta, no. 3".
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")),
                 {QStringLiteral(", no. ^issue"), QStringLiteral(" no. ^issue")});
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubmonth ^pubyear"), date ? pp_dateToCitationString(date, true, false) : kNotDefined);
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(": ^pst-^pend")});
    // The prefix is added only to a DOI that exists. Added always, it would make the value
    // non-empty and leave a bare "doi:" in the entry.
    fillOrRemove(r, QStringLiteral("^doi"), doi.isEmpty() ? QString() : QLatin1String("doi:") + doi,
                 {QStringLiteral(" ^doi."), QStringLiteral("^doi.")});
    return r.text();
}

QString ZNTChicago::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo.")});
    removePlaceAndColon(r);
    // Publisher must come before year. With both missing, " ^publisher, ^pubyear." first loses "
    // ^publisher," and then " ^pubyear". In the other order the year would take the comma with it,
    // and the publisher's fragment would no longer match.
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(" ^publisher,")});
    p_fillYear(book, r);
    return r.text();
}

// The edition stands inside the entry here, so its fragment ends in a comma, where the book
// builder's ends in a period. Publisher and year follow in the same order as there.
QString ZNTChicago::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo,")});
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(" ^pst-^pend")});
    removePlaceAndColon(r);
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(" ^publisher,")});
    p_fillYear(book, r);
    return r.text();
}

// The container gets an empty name, so "jrnlName" is not consulted. A missing date disappears with
// its comma, unlike on a web page.
QString ZNTChicago::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1); // a magazine article names every author
    fillContainer(r, QString(), book);
    fillOrRemove(r, QStringLiteral("^pubmonth ^pubday, ^pubyear"),
                 pp_dateToCitationString(book.pubblicationDate(), true, true),
                 {QStringLiteral(", ^pubmonth ^pubday, ^pubyear")});
    fillOrRemove(r, QStringLiteral("^source"), book.source(), {QStringLiteral(" ^source.")});
    return r.text();
}

QString ZNTChicago::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1); // a web page names every author
    // A page without a site owner leaves the site out.
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(" ^publisher."), QStringLiteral(" ^publisher")});
    // The date is formatted without a check, and an empty result is what selects the filler.
    const QString date = pp_dateToCitationString(book.pubblicationDate(), true, true);
    r.replace(QStringLiteral("^pubmonth ^pubday, ^pubyear"), date.isEmpty() ? kNotDefined : date);
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false), {QStringLiteral(" ^url")});
    return r.text();
}

// The format is read from "issuetype" and the document number from "jrnlID". Only the format has a
// filler; the other missing values are removed.
QString ZNTChicago::pp_citationForManuscript(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString format = fieldText(fields, QStringLiteral("issuetype"));
    r.replace(QStringLiteral("^format"), format.isEmpty() ? kNotDefined : format);
    // Must run before the publisher step. When the place is missing its colon goes too, so ":
    // ^publisher" cannot match and " ^publisher," is used instead.
    fillOrRemove(r, QStringLiteral("^publoc"), fieldText(fields, QStringLiteral("confloc")),
                 {QStringLiteral(" ^publoc:"), QStringLiteral("^publoc: ")});
    // "Chicago: ^publisher, 1911" without the library reads "Chicago, 1911".
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(": ^publisher"), QStringLiteral(" ^publisher,")});
    p_fillYear(book, r);
    fillOrRemove(r, QStringLiteral("^docnumber"), fieldText(fields, QStringLiteral("jrnlID")),
                 {QStringLiteral(" ^docnumber.")});
    fillOrRemove(r, QStringLiteral("^source"), book.source(), {QStringLiteral(" ^source.")});
    // The collection that keeps the manuscript; the citation data's name is
    // a periodical's, not an archive's.
    fillContainer(r, QString(), book);
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false), {QStringLiteral(" ^url")});
    return r.text();
}

// Publisher and year each own the comma before them, so one can be removed without touching the
// other: ", ^publisher, ^pubyear" without a publisher keeps ", 2018".
QString ZNTChicago::pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(", ^publisher")});
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()), {QStringLiteral(", ^pubyear")});
    fillOrRemove(r, QStringLiteral("^source"), book.source(), {QStringLiteral(" ^source.")});
    return r.text();
}

} // namespace ZNTCitationLib
