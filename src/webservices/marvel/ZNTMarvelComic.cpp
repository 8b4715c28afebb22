/*
 * Presents a catalogue record as a comic, reading its values by key when asked. Dates and text
 * blurbs are the exception: they are converted on first use and kept in the object, and the date
 * getters all work from that one list. published() builds on dateTypes() and dateForType(), and
 * objectDescription() gathers the results of the other getters.
 */
#include "webservices/marvel/ZNTMarvelComic.h"

#include "core/TextUtilities.h"

#include <QLocale>

namespace ZNTMarvelLib {

QString ZNTMarvelComic::ownerCollection() const
{
    return textOf(p_valueForDict(QStringLiteral("series"), QStringLiteral("name")));
}

qint64 ZNTMarvelComic::indexInOwnerCollection() const
{
    return integerForKey(QStringLiteral("issueNumber"));
}

QString ZNTMarvelComic::digitalID() const
{
    return textForKey(QStringLiteral("digitalId"));
}

bool ZNTMarvelComic::hasDigitalVersion() const
{
    // The identifier is text, so it is read as a number: "0", like a text that gives no positive
    // number, means no digital version.
    return doubleOf(digitalID()) > 0;
}

QString ZNTMarvelComic::descriptionForVariant() const
{
    return textForKey(QStringLiteral("variantDescription"));
}

QString ZNTMarvelComic::publisher() const
{
    return QStringLiteral("Marvel");
}

QList<Pair> ZNTMarvelComic::identifiers() const
{
    // The catalogue's own id comes first and is added without a check; the others follow in table
    // order, only when their text is not empty.
    QList<Pair> out{Pair(QString(kMarvelIdType), id())};
    for (const IdentifierKey& identifier : comicIdentifierKeys()) {
        const QVariant value = valueForKey(identifier.key);
        if (!textOf(value).isEmpty())
            out.append(Pair(QString(identifier.kind), value));
    }
    return out;
}

QString ZNTMarvelComic::format() const
{
    return textForKey(QStringLiteral("format"));
}

qint64 ZNTMarvelComic::numberOfPages() const
{
    return integerForKey(QStringLiteral("pageCount"));
}

QList<Pair> ZNTMarvelComic::prices() const
{
    QList<Pair> out;
    for (const QVariant& element : valueForKey(QStringLiteral("prices")).toList()) {
        const Dictionary price = Dictionary::fromVariant(element);
        // An element that is no dictionary is skipped, while one lacking its type or price stays
        // in the list with the gap marked.
        if (!price.isNull())
            out.append(Pair(p_orNotAvailable(price.value(QStringLiteral("type"))), p_orNotAvailable(price.value(QStringLiteral("price")))));
    }
    return out;
}

const QList<Pair>& ZNTMarvelComic::pp_getDates() const
{
    // An empty cache means "not read yet" as well as "no dates", so a comic without dates is read
    // again at each call, with the same result. The cache is filled in a const method without a
    // lock, so calls must not overlap between threads.
    if (!mmCachedDates.isEmpty())
        return mmCachedDates;
    for (const QVariant& element : valueForKey(QStringLiteral("dates")).toList()) {
        const Dictionary date = Dictionary::fromVariant(element);
        if (date.isNull())
            continue;
        const std::optional<QDateTime> when = stringDateToDate(textOf(date.value(QStringLiteral("date"))));
        // A date that cannot be read leaves an empty variant beside its type, so the entry is not
        // lost.
        mmCachedDates.append(Pair(p_orNotAvailable(date.value(QStringLiteral("type"))), when ? QVariant(*when) : QVariant()));
    }
    return mmCachedDates;
}

QStringList ZNTMarvelComic::dateTypes() const
{
    QStringList out;
    for (const Pair& date : pp_getDates()) {
        const QString type = textOf(date.left);
        // Entries without a type carry the kNotAvailable text and are left out here, though they
        // stay in the cached list.
        if (type.compare(kNotAvailable, Qt::CaseInsensitive) != 0)
            out.append(type);
    }
    return out;
}

std::optional<QDateTime> ZNTMarvelComic::dateForType(const QString& type) const
{
    for (const Pair& date : pp_getDates()) {
        if (textOf(date.left).compare(type, Qt::CaseInsensitive) != 0)
            continue;
        // The first entry of the type decides: if it has no date the answer is none, even when a
        // later entry of the same type has one.
        if (variantIsNone(date.right))
            return std::nullopt;
        return date.right.toDateTime();
    }
    return std::nullopt;
}

std::optional<QDateTime> ZNTMarvelComic::published() const
{
    for (const QString& type : dateTypes()) {
        // A part of the name is enough, in any case: with "focDate" and "onsaleDate" the second is
        // used. The first match ends the search, dated or not.
        if (type.contains(QLatin1String("onsale"), Qt::CaseInsensitive))
            return dateForType(type);
    }
    return std::nullopt;
}

const QList<ZNTMarvelTextBlurbRef>& ZNTMarvelComic::textBlurbs() const
{
    // Kept like the dates, so repeated calls return the same shared blurb objects once there is at
    // least one.
    if (!mmCachedBlurbs.isEmpty())
        return mmCachedBlurbs;
    for (const QVariant& element : valueForKey(QStringLiteral("textObjects")).toList()) {
        const Dictionary blurb = Dictionary::fromVariant(element);
        if (!blurb.isNull())
            mmCachedBlurbs.append(std::make_shared<ZNTMarvelTextBlurb>(blurb));
    }
    return mmCachedBlurbs;
}

QString ZNTMarvelComic::objectDescription() const
{
    QStringList lines{
        p_itemDescription(),
        QStringLiteral("Marvel Digital ID:") + digitalID(),
        QStringLiteral("Issue Number:") + QString::number(indexInOwnerCollection()),
        QStringLiteral("Pages:") + QString::number(numberOfPages()),
        QStringLiteral("Series:") + ownerCollection(),
        QStringLiteral("Description For Variant:") + descriptionForVariant(),
    };
    for (const Pair& identifier : identifiers())
        lines.append(textOf(identifier.left) + QLatin1Char(':') + textOf(identifier.right));
    lines.append(QStringLiteral("Publisher:") + publisher());
    const std::optional<QDateTime> onSale = published();
    lines.append(QStringLiteral("Published:") + (onSale ? dateToSqlText(onSale) : QString(kNotAvailable)));
    lines.append(QStringLiteral("Dates:"));
    for (const Pair& date : pp_getDates()) {
        // The filter is the reverse of dateTypes(): entries without a date are dropped, those
        // without a type are shown.
        if (!variantIsNone(date.right))
            lines.append(QLatin1Char('\t') + textOf(date.left) + QStringLiteral(": ") + dateToSqlText(date.right.toDateTime().date()));
    }
    lines.append(QStringLiteral("Prices:"));
    for (const Pair& price : prices()) {
        lines.append(QLatin1Char('\t') + textOf(price.left) + QStringLiteral(": ")
                     + ZNTCoreLib::zntFormatNumber(doubleOf(price.right), QStringLiteral("###.00"), QLocale())
                     + QStringLiteral(" (USD)"));
    }
    lines.append(QStringLiteral("Format:") + format());
    return joinedDescriptionLines(lines);
}

} // namespace ZNTMarvelLib
