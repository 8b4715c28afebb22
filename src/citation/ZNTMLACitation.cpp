/*
 * Turns a book record into an MLA reference by rewriting the placeholders of a template. The
 * constructor hands the base class a table that ties type codes to builders, together with the
 * name and date rules. A builder wraps the template in a ReferenceText, fills authors and title,
 * then the container where the kind has one, and last gathers the remaining data as a list of
 * parts that replaces one long fragment of the template. That fragment is matched as a whole, so
 * none of its placeholders may be filled before it.
 */
#include "citation/ZNTMLACitation.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

// These fragments have to match the template's text exactly, since a builder swaps the whole piece
// and does not fill the single placeholders in it. Their wording does not reach the reference:
// "edited by ^editors", for example, goes with its fragment, because no builder adds a part for
// editors.
const QString kJournalData = QStringLiteral("vol. ^vol, no. ^issue, ^pubyear, pp. ^pst-^pend, ^doi");
const QString kMagazineData = QStringLiteral("^pubday ^pubmonth ^pubyear, pp. ^pst-^pend");
const QString kNewspaperData = QStringLiteral("^pubday ^pubmonth ^pubyear, ^edinfo, p. ^pst");
const QString kBookData = QStringLiteral("^edinfo, vol. ^vol, ^publisher, ^pubyear");
const QString kChapterData = QStringLiteral("^edinfo, edited by ^editors, vol. ^vol, ^publisher, ^pubyear, pp. ^pst-^pend");
const QString kConferenceData = QStringLiteral("^confdate, ^location, edited by ^editors, ^publisher, ^pubyear");

// Dropping empty parts here keeps the later join from writing a doubled or trailing ", ".
void appendIfAny(QStringList& parts, const QString& part)
{
    if (!part.isEmpty())
        parts.append(part);
}

// A data fragment: the parts joined with ", " (and ending, when one is
// given), or, without parts, the fragment removed with the ", " before it.
void fillData(ReferenceText& r, const QString& fragment, const QStringList& parts, const QString& ending = QString())
{
    // Parts "vol. 12" and "2019" with the ending "." give "vol. 12, 2019.". With no parts the
    // ending must still close the reference, so it takes the place of the fragment and of the
    // comma before it.
    if (!parts.isEmpty())
        r.replace(fragment, parts.join(QLatin1String(", ")) + ending);
    else if (!ending.isEmpty())
        r.replace(QLatin1String(", ") + fragment, {ReferenceText::templateText(ending)});
    else
        r.remove(QLatin1String(", ") + fragment);
}

} // namespace

ZNTMLACitation::ZNTMLACitation()
    : ZNTCitationWithRules(pp_rules())
{
}

// Static, because the constructor passes the result to the base class before this object is built.
// The table is a local static, made on the first call and shared by later ones, so the returned
// reference outlives the call.
const StyleRules& ZNTMLACitation::pp_rules()
{
    using Names = NameListRule;
    // "Kessler, Anna M., and Tomas Brandt"; three or more: the first and "et al.".
    static const StyleRules rules{
        .builders = {
            row("confpaper", &ZNTMLACitation::pp_citationForConfPaper),
            row("confproceeds", &ZNTMLACitation::pp_citationForConfProceeds),
            row("jrnalart", &ZNTMLACitation::pp_citationForJournalPaper),
            row("monogrph,manl,anthlgy,comic", &ZNTMLACitation::pp_citationForBook),
            row("monogrphchp", &ZNTMLACitation::pp_citationForBookChapter),
            row("newspprart", &ZNTMLACitation::pp_citationForNewspaperArt),
            row("mzineart", &ZNTMLACitation::pp_citationForMzineArt),
            row("webpage", &ZNTMLACitation::pp_citationForWebPage),
        },
        .names = {.inverted = Names::Inverted::FirstOnly, .familySeparator = QLatin1String(", "),
                  .invertedGiven = Names::Given::FirstThenInitials, .plainGiven = Names::Given::AsPrinted,
                  .serialComma = Names::SerialComma::Always, .cutFrom = 3, .keepAtMost = 1,
                  .etAl = QLatin1String(", et al.")},
        .dates = {kFullMonthNames, "Y", "M Y", "D M Y"},
    };
    return rules;
}

void ZNTMLACitation::p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r) const
{
    // Without authors the period and the space after them go too, so they are not left in front of
    // the title.
    fillAuthors(r, p_authorsOf(book, maxNumberOfAuthors()), {QStringLiteral("^auths. ")});
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
}

// The order of the appends is the order in print. A book with number 3, a publisher and the year
// 2019 but no edition gives "vol. 3", the publisher and "2019". A book with none of the four gives
// an empty list, which the callers have to handle.
QStringList ZNTMLACitation::p_bookParts(const ZNTEBookLib::ZNTEBook& book)
{
    QStringList parts;
    appendIfAny(parts, editionText(book));
    if (const QString number = seriesNumberText(book); !number.isEmpty())
        parts.append(QLatin1String("vol. ") + number);
    appendIfAny(parts, book.publisher());
    appendIfAny(parts, yearText(book.pubblicationDate()));
    return parts;
}

QString ZNTMLACitation::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    QStringList parts;
    if (!volume.isEmpty())
        parts.append(QLatin1String("vol. ") + volume);
    const QString issue = fieldText(fields, QStringLiteral("issue"));
    if (!issue.isEmpty())
        parts.append(QLatin1String("no. ") + issue);
    appendIfAny(parts, yearText(book.pubblicationDate()));
    // No prefix is added here, unlike for volume and issue, so a "pp." can only come from
    // pp_pageRangeToCitation.
    appendIfAny(parts, pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng"))));
    const QString doi = pp_getDOI(book);
    if (!doi.isEmpty())
        parts.append(QLatin1String("doi:") + doi);
    // The journal paper is the one kind that passes an ending, so its period is written whether or
    // not there are parts.
    fillData(r, kJournalData, parts, QStringLiteral("."));
    return r.text();
}

QString ZNTMLACitation::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    QStringList parts;
    // The date is a single part however precise it is: March 2019 adds "March 2019", and the
    // placeholder for the day disappears with the fragment.
    appendIfAny(parts, pp_dateToCitationString(book.pubblicationDate(), true, true));
    appendIfAny(parts, pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng"))));
    fillData(r, kMagazineData, parts);
    return r.text();
}

QString ZNTMLACitation::pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    QStringList parts;
    appendIfAny(parts, pp_dateToCitationString(book.pubblicationDate(), true, true));
    appendIfAny(parts, editionText(book));
    appendIfAny(parts, pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng"))));
    fillData(r, kNewspaperData, parts);
    return r.text();
}

QString ZNTMLACitation::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const QStringList parts = p_bookParts(book);
    // fillData does not fit here: it would take away a ", " in front, while this fragment goes
    // with the period behind it. With parts that period stays and closes the text, as in "vol. 3,
    // 2019.".
    if (!parts.isEmpty())
        r.replace(kBookData, parts.join(QLatin1String(", ")));
    else
        r.remove(kBookData + QLatin1Char('.'));
    return r.text();
}

QString ZNTMLACitation::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    QStringList parts = p_bookParts(book);
    appendIfAny(parts, pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng"))));
    fillData(r, kChapterData, parts);
    return r.text();
}

QString ZNTMLACitation::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    // Web pages list every author up to the manual's "et al." for three.
    fillAuthors(r, p_authorsOf(book, -1), {QStringLiteral("^auths. ")});
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    // No name is passed, so the container can come only from the book itself.
    fillContainer(r, QString(), book);
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, true), {QStringLiteral(", ^url")});
    const QString date = pp_dateToCitationString(book.pubblicationDate(), true, true);
    // A missing date is written out as "n.d." instead of being removed, so template words around
    // it still have something to refer to.
    r.replace(QStringLiteral("^pubday ^pubmonth ^pubyear"), date.isEmpty() ? kNotDefined : date);
    return r.text();
}

QString ZNTMLACitation::pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r);
    const Dictionary fields = citationFields(book);
    fillContainer(r, fieldText(fields, QStringLiteral("jrnlName")), book);
    QStringList parts;
    appendIfAny(parts, fieldText(fields, QStringLiteral("confdate")));
    appendIfAny(parts, fieldText(fields, QStringLiteral("confloc")));
    appendIfAny(parts, book.publisher());
    appendIfAny(parts, yearText(book.pubblicationDate()));
    fillData(r, kConferenceData, parts);
    return r.text();
}

QString ZNTMLACitation::pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    // Kept as a list because the number of names decides the word "editor" below. The longer
    // fragment is listed first, so that without names the word "editor" goes as well.
    const QStringList names = authorNames(book);
    fillAuthors(r, pp_joinAuthors(names, maxNumberOfAuthors()), {QStringLiteral("^auths, editor. "), QStringLiteral("^auths. ")});
    // Counts the recorded names, not the printed ones: four editors cut to the first and "et al."
    // still give "editors".
    if (names.size() >= 2)
        r.replace(QStringLiteral("editor"), QStringLiteral("editors"));
    const Dictionary fields = citationFields(book);
    const QString name = fieldText(fields, QStringLiteral("jrnlName"));
    const QString collection = book.ownerCollection();
    // The conference's name wins, then the collection, then the book's own title. Only the last is
    // recapitalised; the other two are passed as recorded.
    r.replace(kTitle, !name.isEmpty() ? name
                    : !collection.isEmpty() ? collection
                                            : pp_titleToCapitalizedTitle(book.title(), false));
    QStringList parts;
    appendIfAny(parts, fieldText(fields, QStringLiteral("confdate")));
    appendIfAny(parts, fieldText(fields, QStringLiteral("confloc")));
    appendIfAny(parts, book.publisher());
    appendIfAny(parts, yearText(book.pubblicationDate()));
    fillData(r, kConferenceData, parts);
    return r.text();
}

} // namespace ZNTCitationLib
