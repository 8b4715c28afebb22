/*
 * Builds author-date references by rewriting the placeholders of a template. Each builder copies
 * the template into a local ReferenceText, lets p_fillOpening put in authors, title and year, then
 * fills the fragments of its own kind of work or takes them out with their punctuation, and
 * returns the text. The fragments are matched as literal text, separators included, so the strings
 * here and the templates of the style description have to agree.
 */
#include "citation/ZNTHarvard.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

const QString kPageFragment = QStringLiteral(", pp. ^pst-^pend");

// The record keeps no editors: the editors part goes, "in" stays before
// the book's title.
void removeEditors(ReferenceText& r)
{
    // The bare form has to stay last: it is also found inside " ^ediths (eds), " and would leave "
    // (eds), " behind.
    r.removeFirstOf({QStringLiteral("^ediths (eds), "), QStringLiteral("^ediths (ed.), "), QStringLiteral("^ediths, "),
                     QStringLiteral(" ^ediths")});
}

// The place of publication is never known to the book record.
void removePlace(ReferenceText& r)
{
    // The place is found in this form, with its leading comma, so a template has to write it that
    // way.
    r.remove(QStringLiteral(", ^publoc"));
}

void fillPublisher(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(", ^publisher")});
}

// A range "12-34" as pages; a lone page "12" turns the fragment's "pp."
// into "p.". A template without "pp." takes the range as stored.
void fillPages(ReferenceText& r, const QString& range)
{
    // In a template with ", ^pst-^pend" the range "12-34" gives ", 12-34"; an empty range takes
    // the fragment away together with its comma.
    if (r.contains(kPageFragment))
        pp_pageRangeToCitation(range, r, kPageFragment);
    else
        fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(", ^pst-^pend")});
}

} // namespace

// pp_rules() is static, so it can be called before any part of this object is built. The base
// keeps a reference to the table, not a copy.
ZNTHarvard::ZNTHarvard()
    : ZNTCitationWithRules(pp_rules())
{
}

// Built at the first call and then shared by all objects of this style. The first row listing a
// code wins, so a code repeated in a later row would have no effect there; a code in no row, such
// as "techrprt", ends in the empty text. The date forms carry no year, because p_fillOpening has
// already written it next to the authors. The two thesis codes share one builder and differ in the
// word their row passes along.
const StyleRules& ZNTHarvard::pp_rules()
{
    using Names = NameListRule;
    // "Quint, ML and Lenk, T"; a long list: the maximum and "et al.". Dates in the text: "5 March".
    static const StyleRules rules{
        .builders = {
            row("jrnalart", &ZNTHarvard::pp_citationForJournalPaper),
            row("confpaper", &ZNTHarvard::pp_citationForConfPaper),
            row("confproceeds", &ZNTHarvard::pp_citationForConfProceeds),
            row("monogrph,manl,anthlgy,comic", &ZNTHarvard::pp_citationForBook),
            row("monogrphchp", &ZNTHarvard::pp_citationForBookChapter),
            row("newspprart", &ZNTHarvard::pp_citationForNewspaperArt),
            row("mzineart", &ZNTHarvard::pp_citationForMzineArt),
            row("thesis", &ZNTHarvard::pp_citationForDissertations, "master's thesis"),
            row("phdthesis", &ZNTHarvard::pp_citationForDissertations, "doctoral thesis"),
            row("webpage", &ZNTHarvard::pp_citationForWebPage),
        },
        .names = {.inverted = Names::Inverted::All, .familySeparator = QLatin1String(", "),
                  .invertedGiven = Names::Given::RunTogether, .plainGiven = Names::Given::RunTogether,
                  .serialComma = Names::SerialComma::Never, .etAl = QLatin1String(" et al.")},
        .dates = {kFullMonthNames, "", "M", "D M"},
    };
    return rules;
}

// The author limit comes from the style's description. Where that has no such key it reads as 0,
// and p_authorsOf then applies no limit but the rules' own.
void ZNTHarvard::p_fillOpening(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r) const
{
    // Without authors the reference opens with the year.
    fillAuthors(r, p_authorsOf(book, maxNumberOfAuthors()), {QStringLiteral("^auths ")});
    r.replace(QStringLiteral("^title"), pp_titleToCapitalizedTitle(book.title(), true));
    // The year is how a citation in the text finds its entry: "n.d." keeps
    // the place when there is none.
    const QString year = yearText(book.pubblicationDate());
    r.replace(QStringLiteral("^pubyear"), year.isEmpty() ? kNotDefined : year);
}

QString ZNTHarvard::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    const Dictionary fields = citationFields(book);
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    const QString doi = pp_getDOI(book);
    p_fillOpening(book, r);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(", vol. ^volume")});
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")), {QStringLiteral(", no. ^issue")});
    fillPages(r, fieldText(fields, QStringLiteral("pgrng")));
    // The prefix is added only to a DOI that exists: "doi:" alone would not be empty, so the
    // fragment would be kept with nothing behind the colon.
    fillOrRemove(r, QStringLiteral("^doi"), doi.isEmpty() ? QString() : QLatin1String("doi:") + doi,
                 {QStringLiteral(", ^doi")});
    return r.text();
}

QString ZNTHarvard::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    const QString collection = book.ownerCollection();
    // The volume is the book's number in its collection and is printed only beside the
    // collection's name. Number "3" in "Studies" gives ", vol. 3, Studies"; without a number ",
    // Studies" remains; without a collection both parts go, even if a number is stored.
    if (!collection.isEmpty()) {
        fillOrRemove(r, QStringLiteral("^volume"), seriesNumberText(book),
                     {QStringLiteral(", vol. ^volume")});
        r.replace(kOwnerCollection, collection);
    } else if (!r.remove(QStringLiteral(", vol. ^volume, ^ownercollection"))) {
        // A template that writes the two apart loses each.
        r.remove(QStringLiteral(", vol. ^volume"));
        r.remove(QStringLiteral(", ^ownercollection"));
    }
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(", ^edinfo")});
    fillPublisher(r, book);
    removePlace(r);
    return r.text();
}

QString ZNTHarvard::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    removeEditors(r);
    const Dictionary fields = citationFields(book);
    // The "jrnlName" field holds the name of whatever contains the work: here the enclosing book,
    // elsewhere the journal, newspaper, magazine, conference or site.
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillPublisher(r, book);
    removePlace(r);
    fillPages(r, fieldText(fields, QStringLiteral("pgrng")));
    return r.text();
}

QString ZNTHarvard::pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    // A newspaper article is cited by the page it starts on, so a single placeholder is filled and
    // the fragment says "p.", not "pp.".
    fillOrRemove(r, QStringLiteral("^pst"), firstPage(fieldText(fields, QStringLiteral("pgrng"))),
                 {QStringLiteral(", p. ^pst")});
    // Day and month are replaced as one phrase, since the text may be "5 March" or just "March";
    // filling two placeholders apart would leave a stray blank in the second case. An empty date
    // text removes the phrase and its comma.
    fillOrRemove(r, QStringLiteral("^pubday ^pubmonth"), pp_dateToCitationString(book.pubblicationDate(), true, true),
                 {QStringLiteral(", ^pubday ^pubmonth")});
    return r.text();
}

// The journal layout without the DOI.
QString ZNTHarvard::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    const Dictionary fields = citationFields(book);
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(", vol. ^volume")});
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")), {QStringLiteral(", no. ^issue")});
    fillPages(r, fieldText(fields, QStringLiteral("pgrng")));
    return r.text();
}

// The caller passes the fields in, so the paper builder can go on to read the page range from the
// same dictionary. "^location" is where the conference was held and comes from "confloc";
// "^publoc" is the publisher's place and is dropped, so the two must not be mixed up.
void ZNTHarvard::p_fillConference(const ZNTEBookLib::ZNTEBook& book, const Dictionary& fields, ReferenceText& r)
{
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    fillOrRemove(r, QStringLiteral("^confdate"), fieldText(fields, QStringLiteral("confdate")),
                 {QStringLiteral(", ^confdate")});
    fillOrRemove(r, QStringLiteral("^location"), fieldText(fields, QStringLiteral("confloc")),
                 {QStringLiteral(", ^location")});
    fillPublisher(r, book);
    removePlace(r);
}

QString ZNTHarvard::pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    removeEditors(r);
    const Dictionary fields = citationFields(book);
    p_fillConference(book, fields, r);
    fillPages(r, fieldText(fields, QStringLiteral("pgrng")));
    return r.text();
}

// Proceedings are cited as a whole: neither editors nor pages are handled here, so their template
// must not carry those placeholders.
QString ZNTHarvard::pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    p_fillConference(book, citationFields(book), r);
    return r.text();
}

QString ZNTHarvard::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    fillContainer(r, fieldText(citationFields(book), QStringLiteral("jrnlName")), book);
    // "viewed" is the day the page was read, that is the day of citing.
    const ZNTEBookLib::PublicationDate viewed = citingDate();
    // The rules' date form stops at the month, so the year is appended by hand: "5 March" becomes
    // "5 March 2021". Both parts come from the one stored date, so they agree even if midnight
    // passes during the call.
    r.replace(QStringLiteral("^pubday ^pubmonth ^pubyear"),
              pp_dateToCitationString(viewed, true, true) + QLatin1Char(' ') + QString::number(viewed.year()));
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false), {QStringLiteral(", ^url")});
    return r.text();
}

QString ZNTHarvard::pp_citationForDissertations(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                const QString& kind) const
{
    ReferenceText r(templateText);
    p_fillOpening(book, r);
    // The word comes from the dispatch row: "thesis" gives "master's thesis" and "phdthesis" gives
    // "doctoral thesis".
    r.replace(QStringLiteral("^type"), kind);
    fillPublisher(r, book);
    removePlace(r);
    return r.text();
}

} // namespace ZNTCitationLib
