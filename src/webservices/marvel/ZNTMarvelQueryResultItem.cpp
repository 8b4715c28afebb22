/*
 * Gives typed access to one catalogue record: plain texts, links, pictures and summary lists, each
 * read from the inherited dictionary when asked for. Picture methods first build addresses through
 * pp_getUrlForImageDict() and only then load anything, so the address methods and hasImage() work
 * without a download. Summary lists such as creators and stories pass through
 * p_namedSummaryItems(), which decides which entries count. p_itemDescription() combines these
 * readers into text.
 */
#include "webservices/marvel/ZNTMarvelQueryResultItem.h"

namespace ZNTMarvelLib {

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace {

// A summary list's entries written "name (second)", joined by "; ".
QString joinedPairs(const QList<Pair>& pairs)
{
    QStringList entries;
    entries.reserve(pairs.size());
    for (const Pair& pair : pairs)
        entries.append(ZNTWSObject::textOf(pair.left) + QStringLiteral(" (") + ZNTWSObject::textOf(pair.right) + QLatin1Char(')'));
    return entries.join(QStringLiteral("; "));
}

} // namespace

// An empty entry still takes a line of its own, so the number of lines does not depend on what a
// record lacks.
QString joinedDescriptionLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

ZNTMarvelQueryResultItem::ZNTMarvelQueryResultItem(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTMarvelQueryResultItem::ZNTMarvelQueryResultItem(const JsonItem& item)
    : ZNTWSObject(item)
{
}

QString ZNTMarvelQueryResultItem::id() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTMarvelQueryResultItem::resourceURI() const
{
    return textForKey(QStringLiteral("resourceURI"));
}

QString ZNTMarvelQueryResultItem::description() const
{
    return textForKey(QStringLiteral("description"));
}

QString ZNTMarvelQueryResultItem::pp_modDate() const
{
    return textForKey(QStringLiteral("modified"));
}

// Gives none for a text stringDateToDate() cannot read, while the description prints the text as
// sent.
std::optional<QDateTime> ZNTMarvelQueryResultItem::modificationDate() const
{
    return stringDateToDate(pp_modDate());
}

QString ZNTMarvelQueryResultItem::title() const
{
    // The order is a priority: the first key with a text wins, so "name" is used only when "title"
    // is missing or empty.
    for (const char* key : {"title", "name", "fullName"}) {
        const QString text = textForKey(QLatin1String(key));
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> ZNTMarvelQueryResultItem::urls() const
{
    QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> out;
    // A value that is not a list gives an empty one, so a missing "urls" needs no test of its own.
    for (const QVariant& element : valueForKey(QStringLiteral("urls")).toList()) {
        const Dictionary link = Dictionary::fromVariant(element);
        if (link.isNull())
            continue;
        auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>(textOf(link.value(QStringLiteral("url"))));
        // Links the reference class finds invalid are left out, so the result can be shorter than
        // the "urls" list.
        if (!reference->isValid())
            continue;
        reference->setLabel(textOf(link.value(QStringLiteral("type"))));
        out.append(reference);
    }
    return out;
}

QString ZNTMarvelQueryResultItem::pp_getUrlForImageDict(const QVariant& image, imageSizes size, imageOrientation orientation)
{
    const Dictionary picture = Dictionary::fromVariant(image);
    if (picture.isNull())
        return QString();
    const QString path = textOf(picture.value(QStringLiteral("path")));
    // A path holding "image_not_available" counts as no picture. Every picture address is built
    // here, so hasImage() and the loading methods agree on this.
    if (path.isEmpty() || path.contains(QLatin1String("image_not_available"), Qt::CaseInsensitive))
        return QString();
    const QString extension = textOf(picture.value(QStringLiteral("extension")));
    const QString suffix = QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("jpg") : extension);
    // The rendition name goes between path and extension: "p/abc" with "portrait_medium" and "png"
    // gives "p/abc/portrait_medium.png". Without a rendition name the result is "p/abc.png".
    const QString variant = lastImagePathComponent(qint64(size), orientation);
    if (variant.isEmpty())
        return path + suffix;
    return path + QLatin1Char('/') + variant + suffix;
}

QString ZNTMarvelQueryResultItem::thumbnailURL(imageSizes size, imageOrientation orientation) const
{
    return pp_getUrlForImageDict(valueForKey(QStringLiteral("thumbnail")), size, orientation);
}

QImage ZNTMarvelQueryResultItem::thumbnail(imageSizes size, imageOrientation orientation) const
{
    const QString url = thumbnailURL(size, orientation);
    // Without an address no request is made, and the null image stands for "no picture". The
    // record keeps no loaded image.
    return url.isEmpty() ? QImage() : ZNTWebServiceUtilities::imageFromUrl(url, kPictureTimeoutSeconds);
}

QStringList ZNTMarvelQueryResultItem::imagesUrls(imageSizes size, imageOrientation orientation) const
{
    QStringList out;
    for (const QVariant& image : valueForKey(QStringLiteral("images")).toList()) {
        const QString url = pp_getUrlForImageDict(image, size, orientation);
        if (!url.isEmpty())
            out.append(url);
    }
    return out;
}

QList<QImage> ZNTMarvelQueryResultItem::images(imageSizes size, imageOrientation orientation,
                                              const std::function<bool()>& stopCheck) const
{
    QList<QImage> out;
    for (const QString& url : imagesUrls(size, orientation)) {
        // The function may be empty, and calling an empty std::function throws, hence the first
        // half of the test. Stopping returns the pictures loaded so far.
        if (stopCheck && stopCheck())
            break;
        const QImage picture = ZNTWebServiceUtilities::imageFromUrl(url, kPictureTimeoutSeconds, stopCheck);
        // Failed pictures are dropped, so an index in this list need not match the same index in
        // imagesUrls().
        if (!picture.isNull())
            out.append(picture);
    }
    return out;
}

QImage ZNTMarvelQueryResultItem::firstImage(imageSizes size, imageOrientation orientation) const
{
    const QStringList urls = imagesUrls(size, orientation);
    // The thumbnail stands in only when there is no image address at all. If the first address
    // fails to load, its result is returned without trying another.
    if (urls.isEmpty())
        return thumbnail(size, orientation);
    return ZNTWebServiceUtilities::imageFromUrl(urls.first(), kPictureTimeoutSeconds);
}

bool ZNTMarvelQueryResultItem::hasImage() const
{
    // Size and orientation do not matter here: whether an address is empty is settled by the path
    // before the rendition is looked up.
    return !thumbnailURL(imageSizes::small, imageOrientation::portrait).isEmpty()
           || !imagesUrls(imageSizes::small, imageOrientation::portrait).isEmpty();
}

QList<Dictionary> ZNTMarvelQueryResultItem::p_namedSummaryItems(const QString& list) const
{
    QList<Dictionary> out;
    // The "returned" figure is trusted over the list: at 0 or less, "items" is not read.
    if (integerOf(p_valueForDict(list, QStringLiteral("returned"))) <= 0)
        return out;
    for (const QVariant& element : p_valueForDict(list, QStringLiteral("items")).toList()) {
        const Dictionary item = Dictionary::fromVariant(element);
        if (item.isNull())
            continue;
        const QString name = textOf(item.value(QStringLiteral("name")));
        // An entry named "n/a" in any letter case is treated like one without a name, so neither
        // appears in the lists built from this.
        if (!name.isEmpty() && name.compare(kNotAvailable, Qt::CaseInsensitive) != 0)
            out.append(item);
    }
    return out;
}

QStringList ZNTMarvelQueryResultItem::pp_names(const QString& list) const
{
    QStringList out;
    for (const Dictionary& item : p_namedSummaryItems(list))
        out.append(textOf(item.value(QStringLiteral("name"))));
    return out;
}

QList<Pair> ZNTMarvelQueryResultItem::pp_namesWith(const QString& list, const QString& second) const
{
    QList<Pair> out;
    for (const Dictionary& item : p_namedSummaryItems(list)) {
        // The name goes in as sent, not as text. An entry "N" without the second value gives ("N",
        // "n/a"), which the description prints as "N (n/a)".
        out.append(Pair(item.value(QStringLiteral("name")), p_orNotAvailable(item.value(second))));
    }
    return out;
}

QStringList ZNTMarvelQueryResultItem::authors() const
{
    return pp_names(QStringLiteral("creators"));
}

QStringList ZNTMarvelQueryResultItem::characters() const
{
    return pp_names(QStringLiteral("characters"));
}

QList<Pair> ZNTMarvelQueryResultItem::stories() const
{
    return pp_namesWith(QStringLiteral("stories"), QStringLiteral("type"));
}

QStringList ZNTMarvelQueryResultItem::events() const
{
    return pp_names(QStringLiteral("events"));
}

QStringList ZNTMarvelQueryResultItem::series() const
{
    return pp_names(QStringLiteral("series"));
}

QStringList ZNTMarvelQueryResultItem::comics() const
{
    return pp_names(QStringLiteral("comics"));
}

// Both this and authors() use the filtered "creators" list, so their entries match one to one and
// in order.
QList<Pair> ZNTMarvelQueryResultItem::authorsAndRoles() const
{
    return pp_namesWith(QStringLiteral("creators"), QStringLiteral("role"));
}

QVariant ZNTMarvelQueryResultItem::p_orNotAvailable(const QVariant& value)
{
    return variantIsNone(value) ? QVariant(QString(kNotAvailable)) : value;
}

std::optional<QString> ZNTMarvelQueryResultItem::p_identity() const
{
    // Case folding makes ids that differ only in letter case equal. An empty id still yields a
    // value, the empty text, not an empty optional.
    return id().toCaseFolded();
}

QString ZNTMarvelQueryResultItem::p_itemDescription() const
{
    const QString separator = QStringLiteral("; ");
    return joinedDescriptionLines({
        QStringLiteral("Marvel ID:") + id(),
        QStringLiteral("URI:") + resourceURI(),
        QStringLiteral("Title:") + title(),
        QStringLiteral("Last Modification Date:") + pp_modDate(),
        QStringLiteral("Thumbnail URL:") + thumbnailURL(imageSizes::large, imageOrientation::portrait),
        QStringLiteral("Images URLs.") + imagesUrls(imageSizes::extraLarge, imageOrientation::portrait).join(QLatin1Char(' ')),
        QStringLiteral("Creators:") + joinedPairs(authorsAndRoles()),
        QStringLiteral("Characters:") + characters().join(separator),
        QStringLiteral("Stories:") + joinedPairs(stories()),
        QStringLiteral("Events:") + events().join(separator),
        QStringLiteral("Description:") + description(),
        QStringLiteral("Comics:") + comics().join(separator),
    });
}

// ZNTMarvelComic overrides this to add its own lines after those of the record.
QString ZNTMarvelQueryResultItem::objectDescription() const
{
    return p_itemDescription();
}

} // namespace ZNTMarvelLib
