#include "ebook/record/BookDublinCore.h"

#include "core/Dictionary.h"
#include "ebook/metadata/PackageRefinements.h"
#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/record/BookIdentifier.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ZNTEBookLib {

using ZNTMetadataLib::ZNTMetadataElement;
using ZNTMetadataLib::ZNTMetadataElementList;
using ZNTMetadataLib::ZNTMetadataElementRef;

namespace {

using ZNTMetadataLib::PackageRefinements;

// The placeholder that some managers write as the author of a book without
// one; a book whose only creator is it has no author.
constexpr QLatin1String kUnknownAuthor{"Unknown"};

QString textOf(const ZNTMetadataElementRef& element)
{
    return ZNTMetadataElement::valueText(element->value()).trimmed();
}

std::optional<QString> firstText(const ZNTMetadataElementList& elements)
{
    for (const ZNTMetadataElementRef& element : elements) {
        const QString text = textOf(element);
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// The book's title among its titles. EPUB 3 may type them: the main title
// is the title; a subtitle, the title of the collection or of the edition
// never is, even when written first. Without types the first title counts;
// a display-seq orders the titles where one is given.
std::optional<QString> mainTitle(const ZNTMetadataElementList& titles, const PackageRefinements& refinements)
{
    struct Title {
        QString text;
        QString type;
        qint64 sequence;
    };
    QList<Title> candidates;
    for (const ZNTMetadataElementRef& element : titles) {
        const QString text = textOf(element);
        if (text.isEmpty())
            continue;
        bool numbered = false;
        const qint64 sequence = refinements.property(element, QLatin1String("display-seq")).value_or(QString()).toLongLong(&numbered);
        candidates.append({text, refinements.property(element, QLatin1String("title-type")).value_or(QString()).trimmed(),
                           numbered ? sequence : std::numeric_limits<qint64>::max()});
    }
    if (candidates.isEmpty())
        return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Title& a, const Title& b) { return a.sequence < b.sequence; });
    const auto isType = [](const Title& title, const char* type) {
        return title.type.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
    };
    for (const Title& title : std::as_const(candidates)) {
        if (isType(title, "main"))
            return title.text;
    }
    for (const Title& title : std::as_const(candidates)) {
        if (!isType(title, "subtitle") && !isType(title, "collection") && !isType(title, "edition"))
            return title.text;
    }
    return candidates.first().text;
}

struct Authors {
    QStringList names;
    Dictionary sortForms;                            // name -> the source's own sort form
};

// The sort form a creator's file-as gives the author at place of count:
// some managers write the whole book's author sort, the authors' forms
// joined by " & ", on every creator; as many parts as authors are theirs,
// each to the author at its place. A file-as is the whole book's only when
// no author has another (joint: the one every author that has one shares):
// beside other authors' own forms, it is its author's own ("Laurel & Hardy").
QString sortFormAt(const QString& fileAs, const QString& joint, qsizetype place, qsizetype count)
{
    static const QLatin1String kJoint{" & "};
    if (count < 2 || fileAs != joint || !fileAs.contains(kJoint))
        return fileAs;
    const QStringList parts = fileAs.split(kJoint);
    return parts.size() == count ? parts.at(place).trimmed() : fileAs;
}

Authors authorsOf(const ZNTMetadataElementList& creators, const PackageRefinements& refinements)
{
    Authors authors;
    QStringList fileAs;                              // by place among the authors
    for (const ZNTMetadataElementRef& creator : creators) {
        const std::optional<QString> role = refinements.property(creator, QLatin1String("role"));
        if (role && role->trimmed().compare(QLatin1String("aut"), Qt::CaseInsensitive) != 0)
            continue; // an editor, illustrator, book producer...
        const QString name = textOf(creator);
        if (name.isEmpty())
            continue;
        authors.names.append(name);
        fileAs.append(refinements.property(creator, QLatin1String("file-as")).value_or(QString()).trimmed());
    }
    if (authors.names == QStringList{kUnknownAuthor})
        return {};
    QString joint;
    for (const QString& form : std::as_const(fileAs)) {
        if (form.isEmpty())
            continue;
        if (!joint.isEmpty() && form != joint) {
            joint.clear();
            break;
        }
        joint = form;
    }
    for (qsizetype i = 0; i < authors.names.size(); ++i) {
        const QString sortForm = sortFormAt(fileAs.at(i), joint, i, authors.names.size());
        // The placeholder is no one's sort form: the converter writes it
        // for authors it was given no sort for.
        if (sortForm.isEmpty() || (sortForm == kUnknownAuthor && authors.names.at(i) != kUnknownAuthor))
            continue;
        if (authors.sortForms.isNull())
            authors.sortForms = Dictionary::create();
        authors.sortForms.setValue(authors.names.at(i), sortForm);
    }
    return authors;
}

// The scheme that an EPUB 3 identifier-type refinement gives: an ONIX code
// (list 5) or the name of a scheme; none for a code of no scheme we keep.
std::optional<QString> schemeOfIdentifierType(const PackageRefinements::Refinement& type)
{
    bool numbered = false;
    const int code = type.value.toInt(&numbered);
    if (!numbered)
        return type.value;
    switch (code) {
    case 2:                                          // ISBN-10
    case 15:                                         // ISBN-13
        return QStringLiteral("ISBN");
    case 3:                                          // GTIN-13
        return QStringLiteral("EAN");
    case 6:
        return QStringLiteral("DOI");
    case 13:
        return QStringLiteral("LCCN");
    case 23:
        return QStringLiteral("OCLC");
    default:
        return std::nullopt;
    }
}

QString identifierTextOf(const ZNTMetadataElementRef& element, const PackageRefinements& refinements)
{
    const QString text = textOf(element);
    if (text.isEmpty())
        return QString();
    if (const std::optional<QString> scheme = ZNTMetadataLib::localAttribute(element, QLatin1String("scheme")))
        return bookUIDToString(scheme->trimmed(), text);
    if (const std::optional<PackageRefinements::Refinement> type = refinements.of(element, QLatin1String("identifier-type"))) {
        if (const std::optional<QString> scheme = schemeOfIdentifierType(*type))
            return bookUIDToString(*scheme, text);
    }
    if (text.contains(QLatin1Char('|')))
        return text; // our own "type|value" form
    // "isbn:9780295600000", "doi:10.1000/183": the value names its kind.
    static const QRegularExpression named(QStringLiteral("^(?:urn:)?(isbn|doi):"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = named.match(text); match.hasMatch())
        return bookUIDToString(match.captured(1), text);
    // A UUID is one by its prefix ("uuid:..."), or by its form alone: the
    // converter writes its own as a Kindle book's only identifier.
    static const QRegularExpression uuid(
        QStringLiteral("^(?:(?:urn:)?uuid:\\s*(.+)|([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}))$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = uuid.match(text); match.hasMatch())
        return bookUIDToString(QStringLiteral("uuid"), match.captured(1).isEmpty() ? match.captured(2) : match.captured(1).trimmed());
    // A URN names its own scheme; any other text is kept bare, without one.
    return bookUIDToString(QString(), text);
}

// The series of an EPUB 3 package: a belongs-to-collection typed "series"
// (a collection of no type or another is no series), its group-position the
// index. The last such collection wins, as the named series do.
void readSeriesCollections(ZNTEBook& book, const ZNTMetadataElementList& packageMeta, const PackageRefinements& refinements)
{
    for (const ZNTMetadataElementRef& element : packageMeta) {
        const QString property = ZNTMetadataLib::localAttribute(element, QLatin1String("property")).value_or(QString()).trimmed();
        if (property.compare(QLatin1String("belongs-to-collection"), Qt::CaseInsensitive) != 0
            || ZNTMetadataLib::localAttribute(element, QLatin1String("refines")))
            continue;
        const QString series = textOf(element);
        const std::optional<PackageRefinements::Refinement> type = refinements.of(element, QLatin1String("collection-type"));
        if (series.isEmpty() || !type || type->value.compare(QLatin1String("series"), Qt::CaseInsensitive) != 0)
            continue;
        book.setOwnerCollection(series);
        if (const std::optional<PackageRefinements::Refinement> position = refinements.of(element, QLatin1String("group-position"))) {
            bool number = false;
            const double index = position->value.toDouble(&number);
            if (number && std::isfinite(index) && std::fabs(index) < 9.2e18)
                book.setIndexInOwnerCollection(index);
        }
    }
}

// How early a date of an EPUB 2 event is taken as the book's date: its
// publication, then the original's, then a date of no event, then those of
// other events (creation...), its modification last.
int eventRank(const ZNTMetadataElementRef& date)
{
    const QString event = ZNTMetadataLib::localAttribute(date, QLatin1String("event")).value_or(QString()).trimmed();
    if (event.isEmpty())
        return 2;
    const auto is = [&event](const char* name) { return event.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("publication"))
        return 0;
    if (is("original-publication"))
        return 1;
    return is("modification") ? 4 : 3;
}

std::optional<PublicationDate> dateOf(const ZNTMetadataElementList& dates)
{
    ZNTMetadataElementList ordered = dates;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ZNTMetadataElementRef& a, const ZNTMetadataElementRef& b) { return eventRank(a) < eventRank(b); });
    for (const ZNTMetadataElementRef& date : std::as_const(ordered)) {
        if (std::optional<PublicationDate> read = PublicationDate::parse(textOf(date)))
            return read;
    }
    return std::nullopt;
}

} // namespace

void bookMetadataFromDCElements(ZNTEBook& book, const std::shared_ptr<ZNTDCElementsSet>& set,
                                const ZNTMetadataElementList& packageMeta)
{
    if (!set || !set->isValid())
        return;
    const PackageRefinements refinements(packageMeta);

    if (const std::optional<QString> title = mainTitle(set->title(), refinements))
        book.setValueForKey(kKeyTitle, *title);

    const std::pair<QLatin1String, ZNTMetadataElementList> singles[] = {
        {kKeyPublisher, set->publisher()},
        {kKeyLanguage, set->language()},
        {kKeyDescription, set->description()},
        {kKeyAccrualPeriodicity, set->accrualPeriodicity()},
        {kKeyAccrualPolicy, set->accrualPolicy()},
        {kKeyAudience, set->audience()},
        {kKeySource, set->source()},
        {kKeyType, set->type()},
    };
    for (const auto& [key, elements] : singles) {
        if (const std::optional<QString> text = firstText(elements))
            book.setValueForKey(key, *text);
    }

    const Authors authors = authorsOf(set->creator(), refinements);
    if (!authors.names.isEmpty()) {
        book.setValueForKey(kKeyCreator, authors.names);
        book.setAuthorSortForms(authors.sortForms);
    }

    if (const std::optional<PublicationDate> date = dateOf(set->date()))
        book.setPubblicationDate(date);

    QStringList identifiers;
    for (const ZNTMetadataElementRef& element : set->identifier()) {
        const QString text = identifierTextOf(element, refinements);
        if (!text.isEmpty())
            identifiers.append(text);
    }
    if (!identifiers.isEmpty())
        book.setValueForKey(kKeyIdentifier, identifiers);

    const ZNTMetadataElementList subjectElements = set->subject();
    QStringList subjects;
    bool anySubject = false;
    for (const ZNTMetadataElementRef& element : subjectElements) {
        subjects.append(textOf(element));
        anySubject = anySubject || !subjects.last().isEmpty();
    }
    if (anySubject)
        book.setValueForKey(kKeySubject, subjects.join(QLatin1Char(';')));

    readSeriesCollections(book, packageMeta, refinements);

    QStringList holders;
    for (const ZNTMetadataElementRef& element : set->rightsHolder()) {
        const QString holder = textOf(element);
        if (!holder.isEmpty())
            holders.append(holder);
    }
    if (!holders.isEmpty())
        book.setValueForKey(kKeyRightsHolder, holders);
}

} // namespace ZNTEBookLib
