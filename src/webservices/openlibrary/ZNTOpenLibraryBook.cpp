/*
 * Reads one OpenLibrary book out of the properties inherited from ZNTWSObject; nothing is cached
 * here, so two calls of an accessor mean two lookups. Lists of small objects go through
 * pp_textsOfEntries, which the authors, publishers, genres, excerpts and links share. A picture
 * starts as a size number, becomes a stored address in coverUrl and is then downloaded by cover,
 * which blocks until the download ends. objectDescription is put together from the same public
 * accessors, and p_identity supplies the text that stands for the book.
 */
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"

#include "webservices/core/ZNTWebServiceUtilities.h"

#include <algorithm>

namespace ZNTOpenLibraryLib {

ZNTOpenLibraryBook::ZNTOpenLibraryBook(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTOpenLibraryBook::ZNTOpenLibraryBook(const JsonItem& item)
    : ZNTWSObject(item)
{
}

ZNTOpenLibraryBook::ZNTOpenLibraryBook(JsonItem&& item)
    : ZNTWSObject(std::move(item))
{
}

QString ZNTOpenLibraryBook::title() const { return textForKey(QStringLiteral("title")); }
QString ZNTOpenLibraryBook::subtitle() const { return textForKey(QStringLiteral("subtitle")); }
QString ZNTOpenLibraryBook::bookUrl() const { return textForKey(QStringLiteral("url")); }
QString ZNTOpenLibraryBook::pubblicationDate() const { return textForKey(QStringLiteral("publish_date")); }
qint64 ZNTOpenLibraryBook::numberOfPages() const { return integerForKey(QStringLiteral("number_of_pages")); }
QString ZNTOpenLibraryBook::weight() const { return textForKey(QStringLiteral("weight")); }
QString ZNTOpenLibraryBook::key() const { return textForKey(QStringLiteral("key")); }

QString ZNTOpenLibraryBook::coverUrl(qint64 size) const
{
    static const char* const kSizes[] = {"small", "medium", "large"};
    // The check must come before the array is read, because size - 1 is used as the index: 1 gives
    // index 0, "small", and 3 gives index 2, "large". A size of 0 or 4 has no address here,
    // whereas pp_sizeLetter turns such sizes into medium.
    if (size < 1 || size > 3)
        return QString();
    return textOf(p_valueForDict(QStringLiteral("cover"), QString::fromLatin1(kSizes[size - 1])));
}

// Takes one member across a whole list of objects, so a caller that needs two members of the same
// entries has to call it twice and pair the results itself, as availableLinks does.
QStringList ZNTOpenLibraryBook::pp_textsOfEntries(const QString& list, const QString& member) const
{
    QStringList out;
    for (const QVariant& value : p_valuesForArrayOfDict(list, member))
        out.append(textOf(value));
    return out;
}

QStringList ZNTOpenLibraryBook::publishers() const { return pp_textsOfEntries(QStringLiteral("publishers"), QStringLiteral("name")); }
QStringList ZNTOpenLibraryBook::authors() const { return pp_textsOfEntries(QStringLiteral("authors"), QStringLiteral("name")); }
QStringList ZNTOpenLibraryBook::authorsURLs() const { return pp_textsOfEntries(QStringLiteral("authors"), QStringLiteral("url")); }
QStringList ZNTOpenLibraryBook::genres() const { return pp_textsOfEntries(QStringLiteral("subjects"), QStringLiteral("name")); }
QStringList ZNTOpenLibraryBook::description() const { return pp_textsOfEntries(QStringLiteral("excerpts"), QStringLiteral("text")); }

// Flattens an object of lists, repeating the kind for each of its values: {"isbn": ["1", "2"],
// "lccn": ["3"]} gives (isbn, 1), (isbn, 2), (lccn, 3).
QList<Pair> ZNTOpenLibraryBook::identifiers() const
{
    QList<Pair> out;
    const Dictionary kinds = Dictionary::fromVariant(valueForKey(QStringLiteral("identifiers")));
    for (const Dictionary::Entry& kind : kinds) {
        // A member holding a bare text or number is skipped whole, and an empty list adds no pair.
        if (kind.second.metaType().id() != QMetaType::QVariantList)
            continue;
        const QString name = kind.first.toString();
        const QVariantList values = kind.second.toList();
        for (const QVariant& value : values)
            out.append(Pair(name, textOf(value)));
    }
    return out;
}

QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> ZNTOpenLibraryBook::availableLinks() const
{
    QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> out;
    const QStringList titles = pp_textsOfEntries(QStringLiteral("links"), QStringLiteral("title"));
    const QStringList urls = pp_textsOfEntries(QStringLiteral("links"), QStringLiteral("url"));
    // The two lists can differ in length, so the smaller size keeps at(i) within both. With 3
    // addresses and 2 titles, 2 links come out and the third address is left out.
    const qsizetype count = std::min(titles.size(), urls.size());
    for (qsizetype i = 0; i < count; ++i) {
        auto link = std::make_shared<ZNTCoreLib::ZNTDataReference>(urls.at(i));
        link->setLabel(titles.at(i));
        out.append(link);
    }
    return out;
}

QImage ZNTOpenLibraryBook::cover(qint64 size, const std::function<bool()>& stopCheck) const
{
    const QString url = coverUrl(size);
    // A size outside 1 to 3 and a book without a cover of that size both end here, before a
    // request is made.
    if (url.isEmpty())
        return QImage();
    return ZNTWebServiceUtilities::imageFromUrl(url, kPictureTimeoutSeconds, stopCheck);
}

QImage ZNTOpenLibraryBook::thumbnail(const std::function<bool()>& stopCheck) const
{
    return cover(1, stopCheck);
}

// Folding the case makes "OL1M" and "ol1m" one identity. A book without a key still returns a
// value, the empty text, not an empty optional.
std::optional<QString> ZNTOpenLibraryBook::p_identity() const
{
    return key().toCaseFolded();
}

QString ZNTOpenLibraryBook::objectDescription() const
{
    const QChar comma = QLatin1Char(',');
    // Labels stay even when their value is empty, so each of these entries keeps its place in the
    // list. Names are joined by a bare comma, so a name that itself holds a comma can't be told
    // apart when the text is split again.
    QStringList lines = {
        QStringLiteral("Title:") + title(),
        QStringLiteral("Subtitle:") + subtitle(),
        QStringLiteral("Item Key:") + key(),
        QStringLiteral("URL:") + bookUrl(),
        QStringLiteral("Small Cover URL:") + coverUrl(1),
        QStringLiteral("Medium Cover URL:") + coverUrl(2),
        QStringLiteral("Large Cover URL:") + coverUrl(3),
        QStringLiteral("Publishers:") + publishers().join(comma),
        QStringLiteral("Pubblication Date:") + pubblicationDate(),
        QStringLiteral("Pages:") + QString::number(numberOfPages()),
        QStringLiteral("Weight:") + weight(),
        QStringLiteral("Authors:") + authors().join(comma),
        QStringLiteral("Authors URL:") + authorsURLs().join(comma),
    };
    for (const Pair& identifier : identifiers())
        lines << identifier.left.toString() + QLatin1Char(':') + identifier.right.toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace ZNTOpenLibraryLib
