/*
 * Builds a book record from an XML element and answers from the keyed store it inherits. create()
 * gives the element to the inherited reader, and p_parseXmlNotTextNode() turns the nested elements
 * into finished records, lists of records or category names under keys of the same store. The
 * accessors read that store on each call and check the type of what they find, since a book can
 * also be made from a ready Dictionary. Authors, series works and the work are given only while
 * the book is valid.
 */
#include "webservices/goodreads/ZNTGoodReadsBook.h"

#include "core/HtmlEscape.h"
#include "webservices/goodreads/GoodReadsValues.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

#include <QMap>

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

namespace {

const QLatin1String kAuthors("authors");
const QLatin1String kSeriesWorks("series_works");
const QLatin1String kWork("work");
const QLatin1String kCategory("category");

// The records of class T in the list under key of record, in order.
template <class T>
QList<std::shared_ptr<T>> recordsUnder(const ZNTGoodReadsBook& record, QLatin1String key)
{
    QList<std::shared_ptr<T>> out;
    const QVariant value = record.valueForKey(key);
    // The type is tested first because a book made from a Dictionary may hold something else under
    // this key; that counts as no records.
    if (value.metaType().id() != QMetaType::QVariantList)
        return out;
    const QVariantList elements = value.toList();
    for (const QVariant& element : elements) {
        // An element that is not a T is left out and the rest are kept, so callers can use each
        // pointer without a null test.
        if (auto typed = variantObject<T>(element))
            out.append(std::move(typed));
    }
    return out;
}

// The valid records that make() builds from the children of list.
template <class Make>
QVariantList validRecordsIn(const XmlNodeRef& list, Make make)
{
    QVariantList out;
    for (const XmlNodeRef& child : list->children()) {
        auto record = make(child);
        // ZNTGoodReadsAuthor::create() returns a record even for a child of another name, so this
        // test, not the call to make(), decides what enters the list.
        if (record->isValid())
            out.append(objectVariant(record));
    }
    return out;
}

} // namespace

ZNTGoodReadsBookRef ZNTGoodReadsBook::create(const XmlNodeRef& element)
{
    auto book = std::make_shared<ZNTGoodReadsBook>();
    book->p_readElement(element, {QLatin1String("book"), QLatin1String("best_book")});
    return book;
}

// Sorts nested elements by name; one that matches none of the four is dropped. "authors" and
// "series_works" store their list even when no valid record came out of it, while
// "popular_shelves" leaves the storing to pp_parseShelves().
void ZNTGoodReadsBook::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (p_isNamed(node, kWork))
        setValueForKey(node->name(), objectVariant(ZNTGoodReadsWork::create(node)));
    else if (p_isNamed(node, kAuthors))
        setValueForKey(node->name(), validRecordsIn(node, &ZNTGoodReadsAuthor::create));
    else if (p_isNamed(node, kSeriesWorks))
        setValueForKey(node->name(), validRecordsIn(node, &ZNTGoodReadsSeriesWork::create));
    else if (p_isNamed(node, QLatin1String("popular_shelves")))
        pp_parseShelves(node);
}

void ZNTGoodReadsBook::pp_parseShelves(const XmlNodeRef& shelves)
{
    // The map sorts by count and holds one name for each count. With "to-read" 900, "fantasy" 500,
    // "classics" 500 and "owned" 400, "classics" replaces "fantasy", the two others are passed
    // over below, and the category list is just "classics".
    QMap<qint64, QString> byCount;
    for (const XmlNodeRef& shelf : shelves->children()) {
        if (!p_isNamed(shelf, QLatin1String("shelf")))
            continue;
        QString name;
        // A shelf without a count is filed under 0, so it comes last, and of several such shelves
        // only the latest is kept.
        qint64 count = 0;
        for (const ZNTMetadataLib::XmlNode::Attribute& attribute : shelf->attributes()) {
            if (attribute.name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                name = attribute.value;
            else if (attribute.name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
                count = integerOf(doubleOf(attribute.value)); // "12.9" counts as 12
        }
        byCount.insert(count, name);
    }
    // Without shelves the key stays unset. When there are shelves but every name is passed over,
    // an empty list is stored; category() gives an empty list in both cases.
    if (byCount.isEmpty())
        return;
    QStringList names;
    // Walks from the highest count down. The iterator starts past the last entry and must step
    // back before it is read. The limit counts the names kept, not the shelves seen, so names
    // passed over do not use up a place.
    for (auto it = byCount.constEnd(); it != byCount.constBegin() && names.size() < kMaxCategories;) {
        --it;
        const QString& name = it.value();
        // Shelves of owning and reading say nothing of what the book is about.
        if (!name.contains(QLatin1String("own"), Qt::CaseInsensitive) && !name.contains(QLatin1String("read"), Qt::CaseInsensitive))
            names.append(name);
    }
    // Stored as a QStringList, the first of the two forms that category() accepts.
    setValueForKey(kCategory, names);
}

QString ZNTGoodReadsBook::title() const
{
    return textForKey(QStringLiteral("title"));
}

QString ZNTGoodReadsBook::publisher() const
{
    return textForKey(QStringLiteral("publisher"));
}

std::optional<ZNTEBookLib::PublicationDate> ZNTGoodReadsBook::publicationDate() const
{
    // A part that the service left out reads as 0, which dateOfParts() takes as unknown: 2004, 0,
    // 0 gives "2004" and 2004, 5, 0 gives "2004-05".
    return dateOfParts(integerForKey(QStringLiteral("publication_year")), integerForKey(QStringLiteral("publication_month")),
                       integerForKey(QStringLiteral("publication_day")));
}

QString ZNTGoodReadsBook::language() const
{
    return textForKey(QStringLiteral("language_code"));
}

bool ZNTGoodReadsBook::isEBook() const
{
    return booleanForKey(QStringLiteral("is_ebook"));
}

QString ZNTGoodReadsBook::synopsis() const
{
    return withLineEnds(textForKey(QStringLiteral("description")));
}

QString ZNTGoodReadsBook::countryCode() const
{
    return textForKey(QStringLiteral("country_code"));
}

QList<Pair> ZNTGoodReadsBook::identifiers() const
{
    // Stored values, frozen: the conversions map these types to the
    // library's identifier kinds.
    static const std::pair<QLatin1String, QLatin1String> kTypes[] = {
        {QLatin1String("isbn"), QLatin1String("isbn")},
        {QLatin1String("isbn13"), QLatin1String("isbn")},
        {QLatin1String("asin"), QLatin1String("Amazon ID")},
        {QLatin1String("kindle_asin"), QLatin1String("asin")},
        {QLatin1String("marketplace_id"), QLatin1String("marketplace_id")},
    };
    // Added without a test for empty, unlike the pairs below, so the first place belongs to this
    // identifier even when uid() is "".
    QList<Pair> out{Pair(QStringLiteral("id_goodreads"), uid())};
    // The array order is the order of the result. Both ISBN forms share one type, so a book with
    // both gives two "isbn" pairs, the one from "isbn" first.
    for (const auto& [key, type] : kTypes) {
        const QString value = textForKey(key);
        if (!value.isEmpty())
            out.append(Pair(QString(type), value));
    }
    return out;
}

qint64 ZNTGoodReadsBook::numberOfPages() const
{
    return integerForKey(QStringLiteral("num_pages"));
}

QString ZNTGoodReadsBook::format() const
{
    return textForKey(QStringLiteral("format"));
}

QString ZNTGoodReadsBook::editionInfo() const
{
    return textForKey(QStringLiteral("edition_information"));
}

QList<std::shared_ptr<ZNTGoodReadsAuthor>> ZNTGoodReadsBook::authors() const
{
    return isValid() ? recordsUnder<ZNTGoodReadsAuthor>(*this, kAuthors) : QList<std::shared_ptr<ZNTGoodReadsAuthor>>();
}

QStringList ZNTGoodReadsBook::authorNames() const
{
    QStringList names;
    // An author without a name adds an empty string, which keeps the names at the same positions
    // as the records of authors().
    for (const auto& author : authors())
        names.append(author->name());
    return names;
}

std::shared_ptr<ZNTGoodReadsWork> ZNTGoodReadsBook::associatedWork() const
{
    return isValid() ? variantObject<ZNTGoodReadsWork>(valueForKey(kWork)) : nullptr;
}

QString ZNTGoodReadsBook::originalTitle() const
{
    const QString withoutSeries = textForKey(QStringLiteral("title_without_series"));
    return withoutSeries.isEmpty() ? title() : withoutSeries;
}

QString ZNTGoodReadsBook::reviewsWidget() const
{
    return textForKey(QStringLiteral("reviews_widget"));
}

QString ZNTGoodReadsBook::reviewsWidgetAsHTML() const
{
    const QString widget = reviewsWidget();
    if (widget.isEmpty())
        return QString();
    // Both filled in one pass: nothing in the title is read as a place of the page.
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\" /><title>%1</title>"
                          "<meta name=\"generator\" content=\"Brennick\"/></head><body>%2</body></html>")
        .arg(htmlEscaped(title()), widget);
}

QList<std::shared_ptr<ZNTGoodReadsSeriesWork>> ZNTGoodReadsBook::seriesWorks() const
{
    return isValid() ? recordsUnder<ZNTGoodReadsSeriesWork>(*this, kSeriesWorks)
                     : QList<std::shared_ptr<ZNTGoodReadsSeriesWork>>();
}

QStringList ZNTGoodReadsBook::category() const
{
    // Two stored forms are accepted: the QStringList that pp_parseShelves() writes, and a
    // QVariantList, which a Dictionary from elsewhere may hold. Any other type gives an empty
    // list.
    const QVariant value = valueForKey(kCategory);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    if (value.metaType().id() != QMetaType::QVariantList)
        return QStringList();
    QStringList names;
    const QVariantList elements = value.toList();
    for (const QVariant& element : elements) {
        // One element that is no string rejects the whole list: "a", 3 gives nothing, not "a"
        // alone.
        if (element.metaType().id() != QMetaType::QString)
            return QStringList(); // a list of something else is no list of names
        names.append(element.toString());
    }
    return names;
}

QString ZNTGoodReadsBook::objectDescription() const
{
    // The lines up to "IDs:" are written even when their values are empty, so the layout stays the
    // same from book to book; a book without a year shows "Pub Date:n/a".
    QStringList lines{
        ZNTGoodReadsQueryResultItem::objectDescription(),
        QStringLiteral("Title:") + title(),
        QStringLiteral("Original Title:") + originalTitle(),
        QStringLiteral("Authors:") + authorNames().join(QLatin1Char(',')),
        QStringLiteral("Publisher:") + publisher(),
        QStringLiteral("Pub Date:") + dateDescription(publicationDate()),
        QStringLiteral("Language:") + language(),
        QStringLiteral("Country:") + countryCode(),
        QStringLiteral("EBook:") + (isEBook() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")),
        QStringLiteral("Pages:") + QString::number(numberOfPages()),
        QStringLiteral("Format:") + format(),
        QStringLiteral("IDs:"),
    };
    for (const Pair& identifier : identifiers())
        lines.append(QLatin1Char('\t') + identifier.left.toString() + QLatin1Char(':') + identifier.right.toString());
    lines += {
        QStringLiteral("Edition Info:") + editionInfo(),
        QStringLiteral("Category:") + category().join(QStringLiteral("; ")),
    };
    // Kept in a variable because seriesWorks() builds a new list on each call. Without series
    // works the heading is left out too, while the synopsis heading below is always written.
    const auto series = seriesWorks();
    if (!series.isEmpty()) {
        lines += p_heading(QStringLiteral("Associated Series Works"));
        for (const auto& seriesWork : series)
            lines.append(seriesWork->objectDescription());
    }
    lines += p_heading(QStringLiteral("Synopsis"));
    lines.append(synopsis());
    return p_joinedLines(lines);
}

} // namespace ZNTGoodReadsLib
