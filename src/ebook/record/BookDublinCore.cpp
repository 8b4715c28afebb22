#include "ebook/record/BookDublinCore.h"

#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/record/BookIdentifier.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

using ZNTMetadataLib::ZNTMetadataElement;
using ZNTMetadataLib::ZNTMetadataElementList;
using ZNTMetadataLib::ZNTMetadataElementRef;

namespace {

QString textOf(const ZNTMetadataElementRef& element)
{
    return ZNTMetadataElement::valueText(element->value()).trimmed();
}

// The value of the element's attribute of that local name, whatever its
// prefix ("opf:scheme", "scheme"); none when it has no such attribute.
std::optional<QString> attributeNamed(const ZNTMetadataElementRef& element, QLatin1String localName)
{
    for (const Pair& pair : *element->elementAttributes()) {
        const QString name = pair.left.toString();
        if (name.startsWith(QLatin1String("xmlns"), Qt::CaseInsensitive))
            continue;
        if (name.section(QLatin1Char(':'), -1).compare(localName, Qt::CaseInsensitive) == 0)
            return pair.right.toString();
    }
    return std::nullopt;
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

QStringList authorsOf(const ZNTMetadataElementList& creators)
{
    QStringList authors;
    for (const ZNTMetadataElementRef& creator : creators) {
        const std::optional<QString> role = attributeNamed(creator, QLatin1String("role"));
        if (role && role->trimmed().compare(QLatin1String("aut"), Qt::CaseInsensitive) != 0)
            continue; // an editor, illustrator, book producer...
        const QString name = textOf(creator);
        if (!name.isEmpty())
            authors.append(name);
    }
    return authors;
}

QString identifierTextOf(const ZNTMetadataElementRef& element)
{
    const QString text = textOf(element);
    if (text.isEmpty())
        return QString();
    if (const std::optional<QString> scheme = attributeNamed(element, QLatin1String("scheme")))
        return bookUIDToString(scheme->trimmed(), text);
    if (text.contains(QLatin1Char('|')))
        return text; // our own "type|value" form
    if (text.startsWith(QLatin1String("urn:"), Qt::CaseInsensitive))
        return bookUIDToString(QString(), text);
    return text;
}

std::optional<PublicationDate> dateOf(const ZNTMetadataElementList& dates)
{
    ZNTMetadataElementList ordered;
    for (const ZNTMetadataElementRef& date : dates) {
        const std::optional<QString> event = attributeNamed(date, QLatin1String("event"));
        if (event && event->trimmed().compare(QLatin1String("publication"), Qt::CaseInsensitive) == 0)
            ordered.append(date);
    }
    ordered.append(dates);
    for (const ZNTMetadataElementRef& date : std::as_const(ordered)) {
        if (std::optional<PublicationDate> read = PublicationDate::parse(textOf(date)))
            return read;
    }
    return std::nullopt;
}

} // namespace

void bookMetadataFromDCElements(ZNTEBook& book, const std::shared_ptr<ZNTDCElementsSet>& set)
{
    if (!set || !set->isValid())
        return;

    const std::pair<QLatin1String, ZNTMetadataElementList> singles[] = {
        {kKeyTitle, set->title()},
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

    const QStringList authors = authorsOf(set->creator());
    if (!authors.isEmpty())
        book.setValueForKey(kKeyCreator, authors);

    if (const std::optional<PublicationDate> date = dateOf(set->date()))
        book.setPubblicationDate(date);

    QStringList identifiers;
    for (const ZNTMetadataElementRef& element : set->identifier()) {
        const QString text = identifierTextOf(element);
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
