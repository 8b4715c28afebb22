/*
 * Gives typed access to one search document, whose fields stay in the inherited properties under
 * the service's keys. Single values are read directly, while lists pass through forLeadingScalars,
 * which decides where a list ends for pp_stringsForKey, yearsOfPubblication and identifiers alike.
 * A picture goes from an id to an address built by the functions of ZNTOpenLibraryLib, then to
 * documentPicture, which blocks while it downloads. A change to the stopping rule in
 * forLeadingScalars thus reaches the list accessors, the identifiers and the description together.
 */
#include "webservices/openlibrary/ZNTOpenLibraryQueryResultItem.h"

#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/openlibrary/ZNTOpenLibraryLib.h"

#include <algorithm>
#include <iterator>

namespace ZNTOpenLibraryLib {

namespace {

// A list element that reads as text: a scalar, not a container or none.
bool isScalarElement(const QVariant& value)
{
    if (!value.isValid())
        return false;
    const QMetaType type = value.metaType();
    // A nested object is held as a Dictionary and a nested list as a QVariantList; whatever else
    // is valid counts as readable, numbers and booleans included.
    return type != QMetaType::fromType<Dictionary>() && type.id() != QMetaType::QVariantList;
}

// Calls use(element) for the list's leading elements that read as text,
// in order; nothing for what is not a list.
template <class Use>
void forLeadingScalars(const QVariant& value, Use&& use)
{
    // This check is also what makes the cast below valid: constData gives an untyped pointer,
    // which may be read as a QVariantList only when the variant holds exactly that type.
    if (value.metaType().id() != QMetaType::QVariantList)
        return;
    // The list is read in place, without a copy. Callers may pass a temporary, since it lives
    // until this call returns, but use must not keep a reference to an element beyond that.
    for (const QVariant& element : *static_cast<const QVariantList*>(value.constData())) {
        // The walk ends here instead of skipping the element: ["a", {"x": 1}, "b"] gives only "a".
        if (!isScalarElement(element))
            break;
        use(element);
    }
}

QString flagText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The one way to the network for cover, coverEdition and authorImage, so they share the same
// time-out and the same handling of stopCheck.
QImage documentPicture(const QString& url, const std::function<bool()>& stopCheck)
{
    return ZNTWebServiceUtilities::imageFromUrl(url, ZNTOpenLibraryQueryResultItem::kPictureTimeoutSeconds, stopCheck);
}

} // namespace

ZNTOpenLibraryQueryResultItem::ZNTOpenLibraryQueryResultItem(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTOpenLibraryQueryResultItem::ZNTOpenLibraryQueryResultItem(const JsonItem& item)
    : ZNTWSObject(item)
{
}

QStringList ZNTOpenLibraryQueryResultItem::pp_stringsForKey(const QString& key) const
{
    QStringList out;
    forLeadingScalars(valueForKey(key), [&out](const QVariant& element) { out.append(textOf(element)); });
    return out;
}

QString ZNTOpenLibraryQueryResultItem::key() const { return textForKey(QStringLiteral("key")); }
QString ZNTOpenLibraryQueryResultItem::title() const { return textForKey(QStringLiteral("title")); }
QString ZNTOpenLibraryQueryResultItem::subTitle() const { return textForKey(QStringLiteral("subtitle")); }
bool ZNTOpenLibraryQueryResultItem::hasFullText() const { return booleanForKey(QStringLiteral("has_fulltext")); }
QString ZNTOpenLibraryQueryResultItem::coverID() const { return textForKey(QStringLiteral("cover_i")); }
QStringList ZNTOpenLibraryQueryResultItem::authors() const { return pp_stringsForKey(QStringLiteral("author_name")); }
QStringList ZNTOpenLibraryQueryResultItem::authorsOLID() const { return pp_stringsForKey(QStringLiteral("author_key")); }
bool ZNTOpenLibraryQueryResultItem::publicScan() const { return booleanForKey(QStringLiteral("public_scan_b")); }
qint64 ZNTOpenLibraryQueryResultItem::numberOfEditions() const { return integerForKey(QStringLiteral("edition_count")); }
qint64 ZNTOpenLibraryQueryResultItem::firstYearOfPubblication() const { return integerForKey(QStringLiteral("first_publish_year")); }
QStringList ZNTOpenLibraryQueryResultItem::subjects() const { return pp_stringsForKey(QStringLiteral("subject")); }
QStringList ZNTOpenLibraryQueryResultItem::languages() const { return pp_stringsForKey(QStringLiteral("language")); }
QStringList ZNTOpenLibraryQueryResultItem::publishers() const { return pp_stringsForKey(QStringLiteral("publisher")); }
QString ZNTOpenLibraryQueryResultItem::type() const { return textForKey(QStringLiteral("type")); }
QStringList ZNTOpenLibraryQueryResultItem::contributors() const { return pp_stringsForKey(QStringLiteral("contributor")); }
qint64 ZNTOpenLibraryQueryResultItem::numberOfEBooks() const { return integerForKey(QStringLiteral("ebook_count_i")); }
QStringList ZNTOpenLibraryQueryResultItem::publishersPlaces() const { return pp_stringsForKey(QStringLiteral("publish_place")); }
QStringList ZNTOpenLibraryQueryResultItem::persons() const { return pp_stringsForKey(QStringLiteral("person")); }
QString ZNTOpenLibraryQueryResultItem::coverEditionID() const { return textForKey(QStringLiteral("cover_edition_key")); }
QStringList ZNTOpenLibraryQueryResultItem::places() const { return pp_stringsForKey(QStringLiteral("place")); }
QStringList ZNTOpenLibraryQueryResultItem::times() const { return pp_stringsForKey(QStringLiteral("time")); }
QStringList ZNTOpenLibraryQueryResultItem::editionsOLID() const { return pp_stringsForKey(QStringLiteral("edition_key")); }
QStringList ZNTOpenLibraryQueryResultItem::isbnIDs() const { return pp_stringsForKey(QStringLiteral("isbn")); }
QStringList ZNTOpenLibraryQueryResultItem::oclcIDs() const { return pp_stringsForKey(QStringLiteral("oclc")); }
QStringList ZNTOpenLibraryQueryResultItem::lccnIDs() const { return pp_stringsForKey(QStringLiteral("lccn")); }
QStringList ZNTOpenLibraryQueryResultItem::goodReadsIDs() const { return pp_stringsForKey(QStringLiteral("id_goodreads")); }
QStringList ZNTOpenLibraryQueryResultItem::libraryThingsIDs() const { return pp_stringsForKey(QStringLiteral("id_librarything")); }

QList<qint64> ZNTOpenLibraryQueryResultItem::yearsOfPubblication() const
{
    QList<qint64> years;
    forLeadingScalars(valueForKey(QStringLiteral("publish_year")), [&years](const QVariant& element) {
        years.append(integerOf(element));
    });
    // The service's order is given up here, so positions in this list don't match those in
    // editionsOLID or any other list: [2001, 1998, 1998] becomes 1998, 1998, 2001.
    std::sort(years.begin(), years.end());
    return years;
}

QList<Pair> ZNTOpenLibraryQueryResultItem::identifiers() const
{
    // The order of this array is the order of the pairs returned, and its texts are also the kinds
    // put into them, so the GoodReads pairs carry "id_goodreads" and not "goodreads". The array is
    // built at the first call and then reused.
    static const QString kinds[] = {QStringLiteral("oclc"), QStringLiteral("isbn"), QStringLiteral("lccn"),
                                    QStringLiteral("id_goodreads"), QStringLiteral("id_librarything")};
    // Works in two passes: the first fetches each value once and adds up the list sizes, the
    // second fills the result from the values kept here, without another lookup.
    QVariant values[std::size(kinds)];
    // An upper limit, not the final count: a list of 3 and a list of 2 reserve 5 places, but fewer
    // are filled when one of them is cut short at an unreadable element.
    qsizetype most = 0;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        values[k] = valueForKey(kinds[k]);
        if (values[k].metaType().id() == QMetaType::QVariantList)
            most += static_cast<const QVariantList*>(values[k].constData())->size();
    }
    QList<Pair> out;
    out.reserve(most);
    for (size_t k = 0; k < std::size(kinds); ++k) {
        // A kind that is absent or is no list adds nothing here, just as it added nothing to the
        // total above.
        forLeadingScalars(values[k], [&](const QVariant& element) { out.append(Pair(kinds[k], textOf(element))); });
    }
    return out;
}

// Size goes to pp_sizeLetter unchecked, so 0 or 7 asks for the medium picture, while
// ZNTOpenLibraryBook::cover gives a null picture for them.
QImage ZNTOpenLibraryQueryResultItem::cover(qint64 size, const std::function<bool()>& stopCheck) const
{
    const QString id = coverID();
    if (id.isEmpty())
        return QImage();
    // With a covers base B, the id "42" and size 3 ask for B/b/id/42-L.jpg.
    return documentPicture(pp_imageCoverURL(olibIdentifierTypes::pictureId, id, size), stopCheck);
}

QImage ZNTOpenLibraryQueryResultItem::coverEdition(qint64 size, const std::function<bool()>& stopCheck) const
{
    const QString id = coverEditionID();
    if (id.isEmpty())
        return QImage();
    // The edition key needs the kind olid, as it is an OpenLibrary id and not a picture number:
    // "OL7M" at size 1 gives B/b/olid/OL7M-S.jpg for a base B.
    return documentPicture(pp_imageCoverURL(olibIdentifierTypes::olid, id, size), stopCheck);
}

// The key comes from the caller, usually one of authorsOLID, and isn't compared with this
// document's authors. For a base B, "OL9A" at size 2 gives B/a/olid/OL9A-M.jpg.
QImage ZNTOpenLibraryQueryResultItem::authorImage(const QString& authorKey, qint64 size, const std::function<bool()>& stopCheck) const
{
    if (authorKey.isEmpty())
        return QImage();
    return documentPicture(pp_authorCoverURL(olibIdentifierTypes::olid, authorKey, size), stopCheck);
}

// Hits whose keys differ only in letter case share one identity; the other fields play no part in
// it. Without a key the identity is the empty text, not an empty optional.
std::optional<QString> ZNTOpenLibraryQueryResultItem::p_identity() const
{
    return key().toCaseFolded();
}

// Leaves out the subjects, the list of publication years and the cover edition's key, which have
// to be read through their accessors.
QString ZNTOpenLibraryQueryResultItem::objectDescription() const
{
    const QChar comma = QLatin1Char(',');
    // These twelve entries come first because their number is fixed. "Other IDs:" stays as a
    // heading even when no identifier follows it.
    QStringList lines = {
        QStringLiteral("Title:") + title(),
        QStringLiteral("SubTitle:") + subTitle(),
        QStringLiteral("Item Key:") + key(),
        QStringLiteral("Cover ID:") + coverID(),
        QStringLiteral("Authors:") + authors().join(comma),
        QStringLiteral("Authors Picture ID:") + authorsOLID().join(comma),
        QStringLiteral("Contributors:") + contributors().join(comma),
        QStringLiteral("Full Text:") + flagText(hasFullText()),
        QStringLiteral("Public Scan:") + flagText(publicScan()),
        QStringLiteral("Editions Count:") + QString::number(numberOfEditions()),
        QStringLiteral("Editions OLID:") + editionsOLID().join(comma),
        QStringLiteral("Other IDs:"),
    };
    // The leading tab sets these lines apart from the labelled ones, which start with their label.
    for (const Pair& identifier : identifiers())
        lines << QLatin1Char('\t') + identifier.left.toString() + QLatin1Char(':') + identifier.right.toString();
    // These entries come after a varying number of identifiers, so find them by label and not by
    // position: with 3 identifiers "EBooks Count:" is entry 16, with none it is entry 13.
    lines << QStringLiteral("EBooks Count:") + QString::number(numberOfEBooks())
          << QStringLiteral("Publishers:") + publishers().join(comma)
          << QStringLiteral("First Year Of Pubblication:") + QString::number(firstYearOfPubblication())
          << QStringLiteral("Places of Pubblication:") + publishersPlaces().join(comma)
          << QStringLiteral("Languages:") + languages().join(comma) << QStringLiteral("Type:") + type()
          << QStringLiteral("Places:") + places().join(comma) << QStringLiteral("Persons:") + persons().join(comma)
          << QStringLiteral("Times:") + times().join(comma);
    return lines.join(QLatin1Char('\n'));
}

} // namespace ZNTOpenLibraryLib
