#include "citation/ZNTAPACitation.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

const QString kTitle = QStringLiteral("^title");
const QString kOwnerCollection = QStringLiteral("^ownercollection");
const QString kNoDate = QStringLiteral("n.d.");
// The date units, searched and filled whole.
const QString kYearMonth = QStringLiteral("^pubyear, ^pubmonth");
const QString kYearMonthDay = QStringLiteral("^pubyear, ^pubmonth ^pubday");
const QString kMonthDayYear = QStringLiteral("^pubmonth ^pubday, ^pubyear");

// The title of the containing work (containerName).
void fillContainer(ReferenceText& r, const QString& name, const ZNTEBookLib::ZNTEBook& book)
{
    r.replace(kOwnerCollection, containerName(name, book));
}

void fillPublisherOrRemove(ReferenceText& r, const ZNTEBookLib::ZNTEBook& book)
{
    fillOrRemove(r, QStringLiteral("^publisher"), book.publisher(), {QStringLiteral("^publisher.")});
}

} // namespace

QString ZNTAPACitation::p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                          const QString& typeCode) const
{
    const auto is = [&](const char* code) { return typeCode.compare(QLatin1String(code), Qt::CaseInsensitive) == 0; };
    if (is("confpaper"))
        return pp_citationForConfPaper(book, templateText);
    if (is("confposter"))
        return pp_citationForConfPoster(book, templateText);
    if (is("jrnalart"))
        return pp_citationForJournalPaper(book, templateText);
    if (is("monogrph") || is("manl") || is("anthlgy") || is("comic"))
        return pp_citationForBook(book, templateText);
    if (is("monogrphchp"))
        return pp_citationForBookChapter(book, templateText);
    if (is("newspprart"))
        return pp_citationForNewspaperArt(book, templateText);
    if (is("mzineart"))
        return pp_citationForMzineArt(book, templateText);
    if (is("techrprt"))
        return pp_citationForTechReport(book, templateText);
    if (is("thesis"))
        return pp_citationForThesis(book, templateText);
    if (is("phdthesis"))
        return pp_citationForPHDThesis(book, templateText);
    if (is("webpage"))
        return pp_citationForWebPage(book, templateText);
    if (is("blgpst"))
        return pp_citationForBlogPost(book, templateText);
    return QString();
}

QString ZNTAPACitation::pp_joinAuthors(const QStringList& names, qint64 max) const
{
    if (names.isEmpty())
        return QString();
    QStringList written;
    for (const QString& name : names) {
        QStringList words = nameWords(name);
        const QString family = words.takeLast();
        if (words.isEmpty()) {
            written.append(family);
            continue;
        }
        QStringList initials;
        for (const QString& word : std::as_const(words))
            initials.append(initial(word));
        written.append(family + QLatin1String(", ") + initials.join(QLatin1Char(' ')));
    }
    if (written.size() == 1)
        return written.first();
    if (max > 0 && written.size() > max) {
        // The manual's long list: the first names, an ellipsis, the last name.
        const QString last = written.last();
        return written.mid(0, std::max<qint64>(max - 1, 1)).join(QLatin1String(", ")) + QLatin1String(", . . . ") + last;
    }
    const QString last = written.takeLast();
    const QString connection = connectionToLastAuthor();
    return written.join(QLatin1String(", ")) + QLatin1String(", ")
         + (connection.isEmpty() ? QString() : connection + QLatin1Char(' ')) + last;
}

QString ZNTAPACitation::pp_dateToCitationString(const std::optional<ZNTEBookLib::PublicationDate>& date, bool month,
                                                bool day)
{
    if (!date)
        return QString();
    const QString year = QString::number(date->year());
    if (!month || date->month() < 1)
        return year;
    const QString monthName = fullMonthName(date->month());
    if (!day || date->day() < 1)
        return year + QLatin1String(", ") + monthName;
    return year + QLatin1String(", ") + monthName + QLatin1Char(' ') + QString::number(date->day());
}

void ZNTAPACitation::p_fillAuthors(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r, qint64 max,
                                   bool noAuthorComma) const
{
    const QString authors = pp_joinAuthors(authorNames(book), max);
    if (noAuthorComma && authors.isEmpty() && r.remove(QStringLiteral("^auths,")))
        return;
    fillAuthors(r, authors, {QStringLiteral("^auths. "), QStringLiteral("^auths ")});
}

QString ZNTAPACitation::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, maxNumberOfAuthors());
    r.replace(kTitle, book.title());
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubyear"), date ? yearText(date) : kNoDate);
    const QString doi = pp_getDOI(book);
    if (!doi.isEmpty())
        r.replace(QStringLiteral("^doi"), QLatin1String("doi:") + doi);
    else
        r.remove(QStringLiteral(" ^doi"));
    const Dictionary fields = citationFields(book);
    pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng")), r, QStringLiteral(", ^pst-^pend"));
    const QString journal = fieldText(fields, QStringLiteral("jrnlName"));
    if (!journal.isEmpty())
        r.replace(kOwnerCollection, journal);
    // The issue shows with its volume, "12(3)", DOI or not.
    QString volume = fieldText(fields, QStringLiteral("volume"));
    const QString issue = fieldText(fields, QStringLiteral("issue"));
    if (!volume.isEmpty() && !issue.isEmpty())
        volume += QLatin1Char('(') + issue + QLatin1Char(')');
    volume = volumeText(volume, book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(", ^volume")});
    if (journal.isEmpty())
        fillContainer(r, QString(), book);
    return r.text();
}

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
    if (!issue.isEmpty())
        r.replace(QStringLiteral("^issue"), issue);
    else
        r.removeFirstOf({QStringLiteral(" (^issue)"), QStringLiteral("(^issue)")});
    QString volume = fieldText(fields, QStringLiteral("volume"));
    volume = volumeText(volume, book);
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

QString ZNTAPACitation::p_conferenceReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthors(book, r, -1);
    r.replace(kTitle, book.title());
    const auto date = book.pubblicationDate();
    r.replace(kYearMonth, date ? pp_dateToCitationString(date, true, false) : kNoDate);
    const Dictionary fields = citationFields(book);
    const QString conference = fieldText(fields, QStringLiteral("jrnlName"));
    if (!conference.isEmpty())
        r.replace(kOwnerCollection, conference);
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
