/*
 * Turns one XML element into a record and answers questions about it from the stored properties.
 * createWithNode picks a class by the element's name and hands over to that class's create; the
 * plain create here makes the record first and then fills it through p_readElement. The accessors
 * look up one key at a time in the store that this reading filled, so their order of calls does
 * not matter. objectDescription is put together from the same accessors.
 */
#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"

#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

#include <QLocale>

using ZNTMetadataLib::XmlNodeRef;
using ZNTWebServiceUtilities::imageFromUrl;

namespace ZNTGoodReadsLib {

namespace {

const QLatin1String kSmallImage("small_image_url");
const QLatin1String kMediumImage("image_url");
const QLatin1String kLargeImage("large_image_url");

} // namespace

ZNTGoodReadsQueryResultItemRef ZNTGoodReadsQueryResultItem::create(const XmlNodeRef& element)
{
    // The empty list of names lets any element through, so an element of an unknown kind still
    // keeps its text as properties.
    auto record = std::make_shared<ZNTGoodReadsQueryResultItem>();
    record->p_readElement(element, {});
    return record;
}

ZNTGoodReadsQueryResultItemRef ZNTGoodReadsQueryResultItem::createWithNode(const XmlNodeRef& element)
{
    // p_isNamed is false for a null element, so without this test a null would pass every
    // comparison below and come back as an empty record instead of none.
    if (!element)
        return nullptr;
    if (p_isNamed(element, QLatin1String("author")))
        return ZNTGoodReadsAuthor::create(element);
    if (p_isNamed(element, QLatin1String("book")) || p_isNamed(element, QLatin1String("best_book")))
        return ZNTGoodReadsBook::create(element);
    // Names are compared whole, so "series_work" matches neither "work" nor "series", and the
    // order of these tests does not change the result.
    if (p_isNamed(element, QLatin1String("work")))
        return ZNTGoodReadsWork::create(element);
    if (p_isNamed(element, QLatin1String("series_work")))
        return ZNTGoodReadsSeriesWork::create(element);
    if (p_isNamed(element, QLatin1String("series")))
        return ZNTGoodReadsSeries::create(element);
    return create(element);
}

void ZNTGoodReadsQueryResultItem::p_readElement(const XmlNodeRef& element, std::initializer_list<QLatin1String> names)
{
    if (!element)
        return;
    // Without names this starts true and the loop has nothing to do; with names it starts false
    // and a single match is enough.
    bool named = names.size() == 0;
    for (const QLatin1String name : names)
        named = named || p_isNamed(element, name);
    if (!named) {
        // Replacing the store is what marks the record as refused: isValid() is then false. A null
        // element returns earlier and leaves the store as it was built.
        setData(Dictionary());
        return;
    }
    // The walk starts at the first child, so the element itself does not become a property. It
    // must run after construction, because a virtual call made in the base constructor would not
    // reach a subclass's handlers.
    if (const XmlNodeRef first = element->firstChild())
        p_parseXml(first); // this record's own handlers: it is fully built
}

bool ZNTGoodReadsQueryResultItem::p_isNamed(const XmlNodeRef& element, QLatin1String name)
{
    return element && element->name().compare(name, Qt::CaseInsensitive) == 0;
}

bool ZNTGoodReadsQueryResultItem::isValid() const
{
    return ZNTWSObject::isValid() && !uid().isEmpty();
}

std::optional<QString> ZNTGoodReadsQueryResultItem::p_identity() const
{
    // Folding the case makes "AB1" and "ab1" the same identity.
    return uid().toCaseFolded();
}

QString ZNTGoodReadsQueryResultItem::uid() const
{
    return textForKey(QStringLiteral("id"));
}

double ZNTGoodReadsQueryResultItem::rating() const
{
    return doubleForKey(QStringLiteral("average_rating"));
}

qint64 ZNTGoodReadsQueryResultItem::ratingsCount() const
{
    return integerForKey(QStringLiteral("ratings_count"));
}

qint64 ZNTGoodReadsQueryResultItem::textReviewsCount() const
{
    return integerForKey(QStringLiteral("text_reviews_count"));
}

QString ZNTGoodReadsQueryResultItem::url() const
{
    return textForKey(QStringLiteral("url"));
}

QString ZNTGoodReadsQueryResultItem::linkURL() const
{
    return textForKey(QStringLiteral("link"));
}

QString ZNTGoodReadsQueryResultItem::imageURL(imageSizes size) const
{
    // A named size has no fallback: a record with only "image_url" gives "" for large, although
    // that picture exists.
    switch (size) {
    case imageSizes::small:
        return textForKey(kSmallImage);
    case imageSizes::medium:
        return textForKey(kMediumImage);
    case imageSizes::large:
        return textForKey(kLargeImage);
    default:
        break;
    }
    // kLargestImage arrives here through the default branch. With "large_image_url" empty and
    // "image_url" filled, the loop passes over the first key and returns the second.
    for (const QLatin1String key : {kLargeImage, kMediumImage, kSmallImage}) {
        const QString link = textForKey(key);
        if (!link.isEmpty())
            return link;
    }
    return QString();
}

QImage ZNTGoodReadsQueryResultItem::image(imageSizes size, const std::function<bool()>& stopCheck) const
{
    const QString link = imageURL(size);
    // The placeholder is tested only here, so hasImage() can be true for a record whose image() is
    // null.
    if (link.isEmpty() || link.contains(QLatin1String("nophoto"), Qt::CaseInsensitive))
        return QImage();
    return imageFromUrl(link, kImageTimeout, stopCheck);
}

bool ZNTGoodReadsQueryResultItem::hasImage() const
{
    return !imageURL(kLargestImage).isEmpty();
}

QString ZNTGoodReadsQueryResultItem::objectDescription() const
{
    const double average = rating();
    // An average of 0 also stands for a missing or unreadable one, hence "n/a". The shortest
    // format writes 4.1 as "4.1", without the trailing digits of its binary value.
    return p_joinedLines({
        QStringLiteral("UID:") + uid(),
        QStringLiteral("URL:") + url(),
        QStringLiteral("Link:") + linkURL(),
        QStringLiteral("Small Cover URL:") + imageURL(imageSizes::small),
        QStringLiteral("Medium Cover URL:") + imageURL(imageSizes::medium),
        QStringLiteral("Large Cover URL:") + imageURL(imageSizes::large),
        QStringLiteral("Rating:")
            + (average > 0 ? QString::number(average, 'g', QLocale::FloatingPointShortest) : QStringLiteral("n/a")),
        QStringLiteral("Tot. Ratings:") + QString::number(ratingsCount()),
        QStringLiteral("Tot. Text Reviews:") + QString::number(textReviewsCount()),
    });
}

QString ZNTGoodReadsQueryResultItem::p_joinedLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Gives three separate lines, to be added to a list with += before the lines are joined.
QStringList ZNTGoodReadsQueryResultItem::p_heading(const QString& heading)
{
    const QString rule(18, QLatin1Char('='));
    return {rule, heading, rule};
}

} // namespace ZNTGoodReadsLib
