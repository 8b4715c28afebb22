#include "citation/ZNTChicago.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

#include <algorithm>

namespace ZNTCitationLib {

namespace {

// The manual lists the first seven names of a list it cuts.
constexpr qint64 kCutLength = 7;

const QString kTitle = QStringLiteral("^title");
const QString kOwnerCollection = QStringLiteral("^ownercollection");
const QString kPublisher = QStringLiteral("^publisher");
const QString kPubYear = QStringLiteral("^pubyear");

// No author: the author part goes with its period, so the title opens.
const std::initializer_list<QString> kNoAuthors = {QStringLiteral("^auths. ")};

// The place of publication is never known to the book record.
void removePlace(ReferenceText& r)
{
    r.removeFirstOf({QStringLiteral(" ^publoc:"), QStringLiteral("^publoc: ")});
}

} // namespace

QString ZNTChicago::p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                      const QString& typeCode) const
{
    const auto is = [&](const char* code) { return typeCode.compare(QLatin1String(code), Qt::CaseInsensitive) == 0; };
    if (is("jrnalart") || is("confpaper"))
        return pp_citationForJournalPaper(book, templateText);
    if (is("monogrph") || is("manl") || is("anthlgy") || is("comic"))
        return pp_citationForBook(book, templateText);
    if (is("monogrphchp"))
        return pp_citationForBookChapter(book, templateText);
    if (is("mzineart"))
        return pp_citationForMzineArt(book, templateText);
    if (is("thesis") || is("phdthesis"))
        return pp_citationForThesis(book, templateText);
    if (is("webpage"))
        return pp_citationForWebPage(book, templateText);
    if (is("manscrpt"))
        return pp_citationForManuscript(book, templateText);
    return QString();
}

QString ZNTChicago::pp_joinAuthors(const QStringList& names, qint64 max) const
{
    if (names.isEmpty())
        return QString();
    QStringList written = names.mid(0, 1);
    QStringList words = nameWords(names.first());
    if (words.size() > 1) {
        const QString family = words.takeLast();
        written[0] = family + QLatin1String(", ") + words.join(QLatin1Char(' '));
    } else {
        written[0] = words.join(QLatin1Char(' ')); // "Plato" stays "Plato"
    }
    for (qsizetype i = 1; i < names.size(); ++i)
        written.append(nameWords(names.at(i)).join(QLatin1Char(' ')));

    if (max > 0 && written.size() > max)
        return joinNames(written, std::min(kCutLength, max), QStringLiteral(" et al."), QString());
    // The first name is inverted, so a comma stands before the connection
    // even between two names ("Quint, Mara, and Tobias Lenk").
    const QString connection = connectionToLastAuthor();
    const QString last = connection.isEmpty() ? QStringLiteral(", ") : QLatin1String(", ") + connection + QLatin1Char(' ');
    return joinNames(written, -1, QString(), last);
}

QString ZNTChicago::pp_dateToCitationString(const std::optional<ZNTEBookLib::PublicationDate>& date, bool month,
                                            bool day)
{
    if (!date)
        return QString();
    const QString year = QString::number(date->year());
    if (!month || date->month() < 1)
        return year;
    const QString monthName = fullMonthName(date->month());
    if (!day || date->day() < 1)
        return monthName + QLatin1Char(' ') + year;
    return monthName + QLatin1Char(' ') + QString::number(date->day()) + QLatin1String(", ") + year;
}

void ZNTChicago::p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r, qint64 max) const
{
    fillAuthors(r, pp_joinAuthors(authorNames(book), max), kNoAuthors);
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
}

void ZNTChicago::p_fillYear(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r)
{
    fillOrRemove(r, kPubYear, yearText(book.pubblicationDate()), {QStringLiteral(", ^pubyear"), QStringLiteral(" ^pubyear")});
}

QString ZNTChicago::pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    const QString volume = volumeText(fieldText(fields, QStringLiteral("volume")), book);
    r.replace(kOwnerCollection, containerName(fieldText(fields, QStringLiteral("jrnlName")), book));
    const QString doi = pp_getDOI(book);
    fillOrRemove(r, QStringLiteral("^volume"), volume, {QStringLiteral(" ^volume")});
    // Without a volume the issue follows the journal's name: "Acta, no. 3".
    fillOrRemove(r, QStringLiteral("^issue"), fieldText(fields, QStringLiteral("issue")),
                 {QStringLiteral(", no. ^issue"), QStringLiteral(" no. ^issue")});
    const auto date = book.pubblicationDate();
    r.replace(QStringLiteral("^pubmonth ^pubyear"), date ? pp_dateToCitationString(date, true, false) : kNotDefined);
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(": ^pst-^pend")});
    fillOrRemove(r, QStringLiteral("^doi"), doi.isEmpty() ? QString() : QLatin1String("doi:") + doi,
                 {QStringLiteral(" ^doi."), QStringLiteral("^doi.")});
    return r.text();
}

QString ZNTChicago::pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo.")});
    removePlace(r);
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(" ^publisher,")});
    p_fillYear(book, r);
    return r.text();
}

QString ZNTChicago::pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString range = fieldText(fields, QStringLiteral("pgrng"));
    r.replace(kOwnerCollection, containerName(fieldText(fields, QStringLiteral("jrnlName")), book));
    fillOrRemove(r, QStringLiteral("^edinfo"), editionText(book), {QStringLiteral(" ^edinfo,")});
    fillOrRemove(r, QStringLiteral("^pst-^pend"), range, {QStringLiteral(" ^pst-^pend")});
    removePlace(r);
    fillOrRemove(r, kPublisher, book.publisher(), {QStringLiteral(" ^publisher,")});
    p_fillYear(book, r);
    return r.text();
}

QString ZNTChicago::pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, -1); // a magazine article names every author
    r.replace(kOwnerCollection, containerName(QString(), book));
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
    const QString date = pp_dateToCitationString(book.pubblicationDate(), true, true);
    r.replace(QStringLiteral("^pubmonth ^pubday, ^pubyear"), date.isEmpty() ? kNotDefined : date);
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false), {QStringLiteral(" ^url")});
    return r.text();
}

QString ZNTChicago::pp_citationForManuscript(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const
{
    ReferenceText r(templateText);
    p_fillAuthorsAndTitle(book, r, maxNumberOfAuthors());
    const Dictionary fields = citationFields(book);
    const QString format = fieldText(fields, QStringLiteral("issuetype"));
    r.replace(QStringLiteral("^format"), format.isEmpty() ? kNotDefined : format);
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
    r.replace(kOwnerCollection, containerName(QString(), book));
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, false), {QStringLiteral(" ^url")});
    return r.text();
}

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
