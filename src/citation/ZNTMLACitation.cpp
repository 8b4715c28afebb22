#include "citation/ZNTMLACitation.h"

#include "citation/ReferenceHelpers.h"
#include "citation/StyleSupport.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTCitationLib {

namespace {

const QString kTitle = QStringLiteral("^title");
const QString kOwnerCollection = QStringLiteral("^ownercollection");

const QString kJournalData = QStringLiteral("vol. ^vol, no. ^issue, ^pubyear, pp. ^pst-^pend, ^doi");
const QString kMagazineData = QStringLiteral("^pubday ^pubmonth ^pubyear, pp. ^pst-^pend");
const QString kNewspaperData = QStringLiteral("^pubday ^pubmonth ^pubyear, ^edinfo, p. ^pst");
const QString kBookData = QStringLiteral("^edinfo, vol. ^vol, ^publisher, ^pubyear");
const QString kChapterData = QStringLiteral("^edinfo, edited by ^editors, vol. ^vol, ^publisher, ^pubyear, pp. ^pst-^pend");
const QString kConferenceData = QStringLiteral("^confdate, ^location, edited by ^editors, ^publisher, ^pubyear");

void appendIfAny(QStringList& parts, const QString& part)
{
    if (!part.isEmpty())
        parts.append(part);
}

// The container (containerName).
void fillContainer(ReferenceText& r, const QString& name, const ZNTEBookLib::ZNTEBook& book)
{
    r.replace(kOwnerCollection, containerName(name, book));
}

// A data fragment: the parts joined with ", " (and ending, when one is
// given), or, without parts, the fragment removed with the ", " before it.
void fillData(ReferenceText& r, const QString& fragment, const QStringList& parts, const QString& ending = QString())
{
    if (!parts.isEmpty())
        r.replace(fragment, parts.join(QLatin1String(", ")) + ending);
    else if (!ending.isEmpty())
        r.replace(QLatin1String(", ") + fragment, {ReferenceText::templateText(ending)});
    else
        r.remove(QLatin1String(", ") + fragment);
}

} // namespace

QString ZNTMLACitation::p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                          const QString& typeCode) const
{
    const auto is = [&](const char* code) { return typeCode.compare(QLatin1String(code), Qt::CaseInsensitive) == 0; };
    if (is("confpaper"))
        return pp_citationForConfPaper(book, templateText);
    if (is("confproceeds"))
        return pp_citationForConfProceeds(book, templateText);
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
    if (is("webpage"))
        return pp_citationForWebPage(book, templateText);
    return QString();
}

QString ZNTMLACitation::pp_joinAuthors(const QStringList& names, qint64 max) const
{
    if (names.isEmpty())
        return QString();
    // Only the first author is written family name first.
    QStringList words = nameWords(names.first());
    QString first = words.join(QLatin1Char(' '));
    if (words.size() > 1) {
        const QString family = words.takeLast();
        first = family + QLatin1String(", ") + words.takeFirst();
        for (const QString& word : std::as_const(words))
            first += QLatin1Char(' ') + initial(word);
    }
    const qsizetype count = names.size();
    if (count >= 3 || (max > 0 && count > max))
        return first + QLatin1String(", et al.");
    if (count == 1)
        return first;
    const QString connection = connectionToLastAuthor();
    const QString second = nameWords(names.at(1)).join(QLatin1Char(' '));
    return first + QLatin1String(", ") + (connection.isEmpty() ? QString() : connection + QLatin1Char(' ')) + second;
}

QString ZNTMLACitation::pp_dateToCitationString(const std::optional<ZNTEBookLib::PublicationDate>& date, bool month,
                                                bool day)
{
    if (!date)
        return QString();
    QStringList parts;
    if (month && day && date->day() > 0)
        parts.append(QString::number(date->day()));
    if (month && date->month() > 0)
        parts.append(fullMonthName(date->month()));
    parts.append(QString::number(date->year()));
    return parts.join(QLatin1Char(' '));
}

void ZNTMLACitation::p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& r) const
{
    fillAuthors(r, pp_joinAuthors(authorNames(book), maxNumberOfAuthors()), {QStringLiteral("^auths. ")});
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
}

QStringList ZNTMLACitation::p_bookParts(const ZNTEBookLib::ZNTEBook& book)
{
    QStringList parts;
    appendIfAny(parts, editionText(book));
    const qint64 index = book.indexInOwnerCollection();
    if (index > 0)
        parts.append(QLatin1String("vol. ") + QString::number(index));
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
    appendIfAny(parts, pp_pageRangeToCitation(fieldText(fields, QStringLiteral("pgrng"))));
    const QString doi = pp_getDOI(book);
    if (!doi.isEmpty())
        parts.append(QLatin1String("doi:") + doi);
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
    fillAuthors(r, pp_joinAuthors(authorNames(book), -1), {QStringLiteral("^auths. ")});
    r.replace(kTitle, pp_titleToCapitalizedTitle(book.title(), false));
    fillContainer(r, QString(), book);
    fillOrRemove(r, QStringLiteral("^url"), pp_getURL(book, true), {QStringLiteral(", ^url")});
    const QString date = pp_dateToCitationString(book.pubblicationDate(), true, true);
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
    const QStringList names = authorNames(book);
    fillAuthors(r, pp_joinAuthors(names, maxNumberOfAuthors()), {QStringLiteral("^auths, editor. "), QStringLiteral("^auths. ")});
    if (names.size() >= 2)
        r.replace(QStringLiteral("editor"), QStringLiteral("editors"));
    const Dictionary fields = citationFields(book);
    const QString name = fieldText(fields, QStringLiteral("jrnlName"));
    const QString collection = book.ownerCollection();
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
