/*
 * Builds IEEE references from templates in which each value has a placeholder and each absent
 * value takes its punctuation along. The table in pp_rules() leads a type code to a builder, which
 * fills authors and title first and then the parts of its own kind of work. Journal, magazine and
 * conference builders name the enclosing work by the record's field, else by the owner collection,
 * else by the filler. Journal and conference titles are used as stored; the other builders pass
 * theirs through pp_titleToCapitalizedTitle.
 */
#include "citation/ZNTIEEECitation.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

// The IEEE editorial style's month forms.
const char* const kMonths[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May", "June",
                                 "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};

const QString kPages = QStringLiteral(", pp. ^pst-^pend");

void fillIEEEAuthors(ReferenceText& reference, const QString& authors)
{
    // Templates close the author list with a comma or with a full stop; both forms are given so
    // that neither separator is left standing before the title when there are no authors.
    fillAuthors(reference, authors, {QStringLiteral("^auths, "), QStringLiteral("^auths. ")});
}

// A missing year takes the ", " before it along, so no comma dangles.
void removeYear(ReferenceText& reference)
{
    // The bare placeholder has to be last, as it is part of the other two. "Press, ^pubyear."
    // becomes "Press."; where the publisher went before and took its comma along, "^pubyear." goes
    // with its full stop.
    reference.removeFirstOf({QStringLiteral(", ^pubyear"), QStringLiteral("^pubyear."), QStringLiteral("^pubyear")});
}

// The book's year in place of "^pubyear", or the year's fragment removed.
void fillIEEEYear(ReferenceText& reference, const ZNTEBookLib::ZNTEBook& book)
{
    if (const auto date = book.pubblicationDate())
        reference.replace(QStringLiteral("^pubyear"), yearText(date));
    else
        removeYear(reference);
}

// The host of a web address, port included: the text after "://" up to the
// first "/".
QString siteName(const QString& source)
{
    const QString rest = source.split(QLatin1String("://")).value(1);
    return rest.section(QLatin1Char('/'), 0, 0);
}

} // namespace

ZNTIEEECitation::ZNTIEEECitation()
    : ZNTCitationWithRules(pp_rules())
{
}

// Built once, at the first call, and shared by all objects of this style. Unlike the Harvard
// forms, these dates include the year, and "M Y" and "M D, Y" follow the order of the template
// phrases they replace, "^pubmonth ^pubyear" and "^pubmonth ^pubday, ^pubyear". The thesis codes
// share a builder without a kind word, so master's and doctoral works differ only by what their
// templates say.
const StyleRules& ZNTIEEECitation::pp_rules()
{
    using Names = NameListRule;
    // "M. L. Quint and T. Lenk", "A, B, and C"; a long list: the first name and "et al.".
    static const StyleRules rules{
        .builders = {
            row("confpaper", &ZNTIEEECitation::pp_citationForConfPaper),
            row("confproceeds", &ZNTIEEECitation::pp_citationForConfProceeds),
            row("jrnalart", &ZNTIEEECitation::pp_citationForJournalPaper),
            row("monogrph,manl,anthlgy,comic", &ZNTIEEECitation::pp_citationForBook),
            row("monogrphchp", &ZNTIEEECitation::pp_citationForBookChapter),
            row("newspprart,mzineart", &ZNTIEEECitation::pp_citationForMzineArt),
            row("techrprt", &ZNTIEEECitation::pp_citationForTechReport),
            row("thesis,phdthesis", &ZNTIEEECitation::pp_citationForThesis),
            row("webpage", &ZNTIEEECitation::pp_citationForWebPage),
        },
        .names = {.inverted = Names::Inverted::None, .familySeparator = QLatin1String(" "),
                  .invertedGiven = Names::Given::Initials, .plainGiven = Names::Given::Initials,
                  .serialComma = Names::SerialComma::FromThreeNames, .keepAtMost = 1,
                  .etAl = QLatin1String(" et al.")},
        .dates = {kMonths, "Y", "M Y", "M D, Y"},
    };
    return rules;
}

QString ZNTIEEECitation::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, maxNumberOfAuthors()));
    r.replace(kTitle, book.title());
    const Dictionary fields = citationFields(book);
    QString journal;
    QString volume;
    if (fields.isEmpty()) {
        // An empty range is the way to have the page fragment taken out.
        pp_pageRangeToCitation(QString(), r, kPages);
        r.remove(QStringLiteral(", no. ^issue"));
    } else {
        pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, kPages);
        journal = fieldText(fields, QStringLiteral("jrnlName"));
        // With no name the placeholder has to stay, because the fallback further down still needs
        // it.
        if (!journal.isEmpty())
            r.replace(kOwnerCollection, journal);
        volume = fieldText(fields, QStringLiteral("volume"));
        fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")), {QStringLiteral(", no. ^issue")});
    }
    // Done for a book without fields too: volumeText gets the book along with the field's volume,
    // which is then empty.
    volume = volumeText(volume, book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(", vol. ^volume")});
    const QString collection = book.ownerCollection();
    // With a journal name "Acta" already in the template's one placeholder, this finds nothing to
    // replace. Without a name, the collection "Papers" is written, and without either the filler.
    r.replace(kOwnerCollection, journal.isEmpty() && !collection.isEmpty() ? collection : kNotDefined);
    const auto date = book.pubblicationDate();
    // Month and year are replaced as one phrase, so a date text of any shape fits without stray
    // blanks. The day is left out even when the date has one.
    if (date)
        r.replace(QStringLiteral("^pubmonth ^pubyear"), pp_dateToCitationString(date, true, false));
    else
        r.remove(QStringLiteral(", ^pubmonth ^pubyear"));
    return r.text();
}

QString ZNTIEEECitation::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, maxNumberOfAuthors()));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    const Dictionary fields = citationFields(book);
    // The text before the first hyphen: "12-34" gives "12", a lone "12" stays as it is, and an
    // empty range gives the empty text.
    const QString firstPage = fieldText(fields, QStringLiteral("pgrng")).section(QLatin1Char('-'), 0, 0);
    // Without a page the page fragment goes; "n.d." only where the
    // template has the placeholder without that fragment.
    if (!firstPage.isEmpty())
        r.replace(QStringLiteral("^pst"), firstPage);
    else if (!r.remove(QStringLiteral(", p. ^pst")))
        r.replace(QStringLiteral("^pst"), kNotDefined);
    const QString journal = fieldText(fields, QStringLiteral("jrnlName"));
    if (!journal.isEmpty())
        r.replace(kOwnerCollection, journal);
    const QString collection = book.ownerCollection();
    // The same order of choice as for a journal: the name from the fields, then the collection,
    // then the filler.
    r.replace(kOwnerCollection, journal.isEmpty() && !collection.isEmpty() ? collection : kNotDefined);
    const auto date = book.pubblicationDate();
    if (date)
        r.replace(QStringLiteral("^pubmonth ^pubday, ^pubyear"), pp_dateToCitationString(date, true, true));
    else
        r.remove(QStringLiteral(", ^pubmonth ^pubday, ^pubyear"));
    return r.text();
}

// Shared by the book and the chapter builder. It must run before the year is handled, see
// pp_citationForBook.
void ZNTIEEECitation::p_fillEditionVolumePublisher(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r) const
{
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(", ^edinfo")});
    // A series number counts only together with a collection; alone it is dropped. The fragment is
    // spelled "Vol." here but "vol." for journals, following the templates of each kind.
    if (const QString number = seriesNumberText(book); !book.ownerCollection().isEmpty() && !number.isEmpty())
        r.replace(QStringLiteral("^volume"), number);
    else
        r.remove(QStringLiteral(", Vol. ^volume"));
    // The colon belongs to the place and leaves with it, so the publisher is not preceded by a
    // lone colon.
    r.remove(QStringLiteral("^publoc:"));
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral("^publisher, ")});
}

QString ZNTIEEECitation::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, maxNumberOfAuthors()));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    p_fillEditionVolumePublisher(book, r);
    // The year comes after the publisher for a reason. In "^publisher, ^pubyear." a year removed
    // first would take the comma along, the fragment "^publisher, " would no longer be found, and
    // a book with neither value would keep the bare placeholder.
    fillIEEEYear(r, book);
    return r.text();
}

QString ZNTIEEECitation::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, maxNumberOfAuthors()));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), true));
    const Dictionary fields = citationFields(book);
    if (!fields.isEmpty()) {
        pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, kPages);
        const QString container = fieldText(fields, QStringLiteral("jrnlName"));
        // No fallback on the owner collection here: a chapter whose enclosing book has no name in
        // the fields gets the filler.
        r.replace(kOwnerCollection, container.isEmpty() ? kNotDefined : container);
    } else {
        r.replace(kOwnerCollection, kNotDefined);
        pp_pageRangeToCitation(QString(), r, kPages);
    }
    p_fillEditionVolumePublisher(book, r);
    fillIEEEYear(r, book);
    return r.text();
}

QString ZNTIEEECitation::pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    // A limit of -1 sets aside the description's maxNumberOfAuthors, so only the cut in the rules
    // applies. Theses, conference works and web pages do the same.
    fillIEEEAuthors(r, p_authorsOf(book, -1));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    fillOrRemove(r, QStringLiteral("^location"), fieldText(citationFields(book), QStringLiteral("confloc")), {QStringLiteral(", ^location")});
    // The report's identifier is its number within the owner collection; with either of the two
    // absent the fragment goes.
    if (const QString number = seriesNumberText(book); !book.ownerCollection().isEmpty() && !number.isEmpty())
        r.replace(QStringLiteral("^techid"), number);
    else
        r.remove(QStringLiteral(", ^techid"));
    // Here the comma stands before the publisher, while in books, theses and conference works it
    // follows.
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral(", ^publisher")});
    r.remove(QStringLiteral(", ^location"));
    fillIEEEYear(r, book);
    return r.text();
}

QString ZNTIEEECitation::pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, -1));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    // The thesis builder is the one place in this style where "^publoc" gets a value, taken from
    // the "confloc" field. With "Delft" the text "^publoc:" becomes "Delft:"; without a place the
    // colon goes too.
    const QString place = fieldText(citationFields(book), QStringLiteral("confloc"));
    if (!place.isEmpty())
        r.replace(QStringLiteral("^publoc"), place); // the colon after it stays
    else
        r.remove(QStringLiteral("^publoc:"));
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral("^publisher, ")});
    fillIEEEYear(r, book);
    return r.text();
}

// Serves papers and proceedings alike. With withPages false the page placeholders are not touched
// at all, so a proceedings template must not contain them.
QString ZNTIEEECitation::p_conferenceReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                               bool withPages) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, -1));
    r.replace(kTitle, book.title());
    const Dictionary fields = citationFields(book);
    QString conference;
    // Sets conference as well as the template: the choice of a fallback after the branches depends
    // on it. An empty name leaves the placeholder for that fallback.
    const auto fillName = [&] {
        conference = fieldText(fields, QStringLiteral("jrnlName"));
        if (!conference.isEmpty())
            r.replace(kOwnerCollection, conference);
    };
    const auto fillField = [&](const QString& key, const QString& placeholder, const QString& fragment) {
        fillOrRemove(r, placeholder, fieldText(fields, key), {fragment});
    };
    const auto fillDate = [&] { fillField(QStringLiteral("confdate"), QStringLiteral("^confdate"), QStringLiteral(", ^confdate")); };
    const auto fillPlace = [&] { fillField(QStringLiteral("confloc"), QStringLiteral("^location"), QStringLiteral(", ^location")); };
    // Without fields the name is never looked up and conference stays empty, so the collection or
    // the filler takes its place below.
    if (fields.isEmpty()) {
        if (withPages)
            pp_pageRangeToCitation(QString(), r, kPages);
        r.remove(QStringLiteral(", ^confdate"));
        r.remove(QStringLiteral(", ^location"));
    } else if (withPages) {
        pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, kPages);
        fillName();
        fillDate();
        fillPlace();
    } else {
        fillDate();
        fillPlace();
        fillName();
    }
    const QString collection = book.ownerCollection();
    r.replace(kOwnerCollection, conference.isEmpty() && !collection.isEmpty() ? collection : kNotDefined);
    // The publisher's place is dropped even when "confloc" is known, since that field names the
    // conference's place and has gone to "^location".
    r.remove(QStringLiteral("^publoc:"));
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral("^publisher, ")});
    fillIEEEYear(r, book);
    return r.text();
}

QString ZNTIEEECitation::pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_conferenceReference(book, templateText, true);
}

QString ZNTIEEECitation::pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    return p_conferenceReference(book, templateText, false);
}

QString ZNTIEEECitation::pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    fillIEEEAuthors(r, p_authorsOf(book, -1));
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    r.replace(QStringLiteral("^format"), QStringLiteral("Online"));
    fillOrRemove(r, QStringLiteral("^sourceinfo"), book.ownerCollection(), {QStringLiteral(", ^sourceinfo")});
    // This is the publication date of the page, not the day of citing that the Harvard style
    // prints.
    const auto date = book.pubblicationDate();
    if (date)
        r.replace(QStringLiteral("^pubmonth ^pubday, ^pubyear"), pp_dateToCitationString(date, true, true));
    else
        r.remove(QStringLiteral(", ^pubmonth ^pubday, ^pubyear"));
    const QString source = book.source();
    // Without an address the filler stands in its place and there is no site to name, so the
    // reference ends here.
    if (source.isEmpty()) {
        r.replace(QStringLiteral("^url"), kNotDefined);
        r.remove(QStringLiteral("^webpagename"));
        return r.text();
    }
    r.replace(QStringLiteral("^url"), source);
    // A host can be cut out only after "://". An address written without it is still printed in
    // full, but the site name is left out.
    if (source.contains(QLatin1String("://")))
        r.replace(QStringLiteral("^webpagename"), siteName(source));
    else
        r.remove(QStringLiteral("^webpagename"));
    return r.text();
}

} // namespace ZNTCitationLib
