/*
 * Wraps one volume's JSON object and reads its members on demand. Each constructor ends in p_init,
 * which decides once whether the volume is valid and sets mVolumeInfo to its "volumeInfo"
 * dictionary or to an empty one. The bibliographic accessors and the picture links go through
 * mVolumeInfo, while the id, prices and format availability come from the volume's own store.
 * Pictures are found in two steps, from a size number to a member name and from that name to a
 * link, and only cover() and thumbnail() download anything. dcElements and objectDescription are
 * built from the accessors alone.
 */
#include "webservices/googlebooks/ZNTGoogleBook.h"

#include "core/TextUtilities.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QLocale>

namespace ZNTGoogleBooksLib {

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace {

const QString kVolumeKind = QStringLiteral("books#volume");

// The "imageLinks" member names by size, from 1.
const QString kCoverLinks[] = {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large"),
                               QStringLiteral("extraLarge")};
const QString kThumbnailLinks[] = {QStringLiteral("smallThumbnail"), QStringLiteral("thumbnail")};

// Sizes count from 1 and the array from 0, so size 2 reads names[1]: "medium" for covers,
// "thumbnail" for thumbnails. The range test comes first because names is a bare pointer that does
// not know its length; size 3 is "large" for covers but gives an empty text for thumbnails.
QString volumeLinkFor(const QString* names, qsizetype count, qint64 size)
{
    return size >= 1 && size <= count ? names[size - 1] : QString();
}

} // namespace

ZNTGoogleBook::ZNTGoogleBook(const Dictionary& data)
    : ZNTWSObject(data)
{
    // Has to run after the base constructor has filled the store, since p_init reads "kind", "id"
    // and "volumeInfo" from it. The same holds for the other two constructors.
    p_init();
}

ZNTGoogleBook::ZNTGoogleBook(const JsonItem& item)
    : ZNTWSObject(item)
{
    p_init();
}

ZNTGoogleBook::ZNTGoogleBook(JsonItem&& item)
    : ZNTWSObject(std::move(item))
{
    p_init();
}

void ZNTGoogleBook::p_init()
{
    Dictionary info;
    // Called during construction, the virtual isValid() resolves to this class's version, so a
    // subclass's override has no say in whether the volume information is read.
    if (isValid())
        info = Dictionary::fromVariant(valueForKey(QStringLiteral("volumeInfo")));
    // A null dictionary, from an invalid volume or a missing "volumeInfo", is replaced by a new
    // empty one. The accessors use mVolumeInfo without a null test and depend on this.
    mVolumeInfo = std::make_shared<ZNTWSObject>(info.isNull() ? Dictionary::create() : info);
}

bool ZNTGoogleBook::isValid() const
{
    return kind().compare(kVolumeKind, Qt::CaseInsensitive) == 0 && !id().isEmpty();
}

QString ZNTGoogleBook::id() const { return textForKey(QStringLiteral("id")); }
QString ZNTGoogleBook::kind() const { return textForKey(QStringLiteral("kind")); }
QString ZNTGoogleBook::eTag() const { return textForKey(QStringLiteral("etag")); }
QString ZNTGoogleBook::selfLink() const { return textForKey(QStringLiteral("selfLink")); }

// From here the accessors read the volume information instead of the volume itself. Some member
// names differ from the method names: synopsis reads "description", category "mainCategory" and
// numberOfPages "pageCount".
QString ZNTGoogleBook::publisher() const { return mVolumeInfo->textForKey(QStringLiteral("publisher")); }
QString ZNTGoogleBook::title() const { return mVolumeInfo->textForKey(QStringLiteral("title")); }
QString ZNTGoogleBook::language() const { return mVolumeInfo->textForKey(QStringLiteral("language")); }
QString ZNTGoogleBook::synopsis() const { return mVolumeInfo->textForKey(QStringLiteral("description")); }
QString ZNTGoogleBook::publishedDate() const { return mVolumeInfo->textForKey(QStringLiteral("publishedDate")); }
QString ZNTGoogleBook::subTitle() const { return mVolumeInfo->textForKey(QStringLiteral("subtitle")); }
QString ZNTGoogleBook::category() const { return mVolumeInfo->textForKey(QStringLiteral("mainCategory")); }
qint64 ZNTGoogleBook::numberOfPages() const { return mVolumeInfo->integerForKey(QStringLiteral("pageCount")); }
QString ZNTGoogleBook::printType() const { return mVolumeInfo->textForKey(QStringLiteral("printType")); }
double ZNTGoogleBook::rating() const { return mVolumeInfo->doubleForKey(QStringLiteral("averageRating")); }
qint64 ZNTGoogleBook::ratingCount() const { return mVolumeInfo->integerForKey(QStringLiteral("ratingsCount")); }
QString ZNTGoogleBook::contentVersion() const { return mVolumeInfo->textForKey(QStringLiteral("contentVersion")); }
QString ZNTGoogleBook::linkToInfo() const { return mVolumeInfo->textForKey(QStringLiteral("infoLink")); }
QString ZNTGoogleBook::linkToPreview() const { return mVolumeInfo->textForKey(QStringLiteral("previewLink")); }
QString ZNTGoogleBook::linkToCanonicalVolume() const { return mVolumeInfo->textForKey(QStringLiteral("canonicalVolumeLink")); }

QList<Pair> ZNTGoogleBook::identifiers() const
{
    QList<Pair> out;
    const QVariantList entries = mVolumeInfo->valueForKey(QStringLiteral("industryIdentifiers")).toList();
    out.reserve(entries.size());
    for (const QVariant& entry : entries) {
        const Dictionary identifier = Dictionary::fromVariant(entry);
        // An entry that is not a JSON object cannot hold a type and identifier, so it is skipped
        // and the rest are still read.
        if (identifier.isNull())
            continue;
        const QString type = textOf(identifier.value(QStringLiteral("type")));
        const QString value = textOf(identifier.value(QStringLiteral("identifier")));
        if (type.isEmpty() || value.isEmpty())
            continue;
        if (type.compare(QLatin1String("OTHER"), Qt::CaseInsensitive) != 0) {
            out.append(Pair(type, value));
            continue;
        }
        // "OCLC:12345": the kind is inside the identifier.
        const QStringList parts = value.split(QLatin1Char(':'));
        // "OCLC:12345" gives (OCLC, 12345). Only the first two parts count, so "A:B:C" gives (A,
        // B), and a value without a colon has one part and adds nothing.
        if (parts.size() >= 2)
            out.append(Pair(parts.at(0), parts.at(1)));
    }
    return out;
}

QStringList ZNTGoogleBook::authors() const
{
    return mVolumeInfo->textsForKey(QStringLiteral("authors"));
}

// Expects a member name from the tables above; a missing "imageLinks" or a missing name in it
// gives an empty text, which callers take as no picture.
QString ZNTGoogleBook::p_linkForImage(const QString& name) const
{
    return textOf(mVolumeInfo->valueForKeyDictionary(QStringLiteral("imageLinks"), name));
}

QString ZNTGoogleBook::coverUrl(qint64 size) const
{
    const QString name = volumeLinkFor(kCoverLinks, std::size(kCoverLinks), size);
    return name.isEmpty() ? QString() : p_linkForImage(name);
}

QString ZNTGoogleBook::thumbnailUrl(qint64 size) const
{
    const QString name = volumeLinkFor(kThumbnailLinks, std::size(kThumbnailLinks), size);
    return name.isEmpty() ? QString() : p_linkForImage(name);
}

bool ZNTGoogleBook::hasCover() const
{
    if (!isValid())
        return false;
    // Counts the four cover links only, so a volume with nothing but thumbnails has no cover. The
    // loop relies on the enum values running without a gap from 1 to 4.
    for (qint64 size = small; size <= extraLarge; ++size) {
        if (!coverUrl(size).isEmpty())
            return true;
    }
    return false;
}

bool ZNTGoogleBook::hasThumbnail() const
{
    return isValid() && (!thumbnailUrl(small).isEmpty() || !thumbnailUrl(medium).isEmpty());
}

QImage ZNTGoogleBook::cover(qint64 size, const std::function<bool()>& stopCheck) const
{
    QString link;
    // A size other than 0 is taken literally, with no fallback: asking for large when only small
    // is present gives a null picture, as does a size outside the table. For 0 the loop goes down
    // from extraLarge and stops at the first link, so with small and large present it takes large.
    if (size != 0) {
        link = coverUrl(size);
    } else if (hasCover()) {
        for (qint64 each = extraLarge; each >= small && link.isEmpty(); --each)
            link = coverUrl(each);
    }
    if (link.isEmpty())
        return QImage();
    return ZNTWebServiceUtilities::imageFromUrl(link, kPictureTimeoutSeconds, stopCheck);
}

QImage ZNTGoogleBook::thumbnail(const std::function<bool()>& stopCheck) const
{
    if (!hasThumbnail())
        return QImage();
    // The larger thumbnail is tried first, and a null picture for whatever reason leads on to the
    // small one. Each call has its own time-out, so the two together can take about 20 seconds.
    const QImage picture = ZNTWebServiceUtilities::imageFromUrl(thumbnailUrl(medium), kPictureTimeoutSeconds, stopCheck);
    if (!picture.isNull())
        return picture;
    return ZNTWebServiceUtilities::imageFromUrl(thumbnailUrl(small), kPictureTimeoutSeconds, stopCheck);
}

// The format is the name of a member of "accessInfo" whose "isAvailable" is read; a missing
// "accessInfo" or format counts as not available.
bool ZNTGoogleBook::p_checkFormatAvail(const QString& format) const
{
    const Dictionary edition = Dictionary::fromVariant(p_valueForDict(QStringLiteral("accessInfo"), format));
    return !edition.isNull() && booleanOf(edition.value(QStringLiteral("isAvailable")));
}

bool ZNTGoogleBook::isEPUBAvailable() const { return p_checkFormatAvail(QStringLiteral("epub")); }
bool ZNTGoogleBook::isPDFAvailable() const { return p_checkFormatAvail(QStringLiteral("pdf")); }

QString ZNTGoogleBook::p_getPrice(const QString& name) const
{
    const Dictionary price = Dictionary::fromVariant(p_valueForDict(QStringLiteral("saleInfo"), name));
    if (price.isNull())
        return QString();
    const double amount = doubleOf(price.value(QStringLiteral("amount")));
    // An amount of 0 is treated like a missing price, so a caller cannot tell the two apart.
    if (amount == 0)
        return QString();
    // An amount of 12.5 with the code "EUR" becomes "12.50 EUR" where the locale's decimal
    // separator is a point. The text is meant for display, as its form changes with the default
    // locale.
    return ZNTCoreLib::zntFormatNumber(amount, QStringLiteral("#####.00"), QLocale()) + QLatin1Char(' ')
           + textOf(price.value(QStringLiteral("currencyCode")));
}

QString ZNTGoogleBook::priceList() const { return p_getPrice(QStringLiteral("listPrice")); }
QString ZNTGoogleBook::priceRetail() const { return p_getPrice(QStringLiteral("retailPrice")); }

std::optional<QString> ZNTGoogleBook::p_identity() const
{
    return id();                              // exact: volume ids differ by letter case alone
}

std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> ZNTGoogleBook::dcElements() const
{
    auto set = std::make_shared<ZNTDublinCoreLib::ZNTDublinCoreSet>();
    set->setTitle(title());
    // Called once per author, so this depends on setCreator adding to the set instead of
    // replacing; setIdentifier and setType below are used the same way.
    for (const QString& author : authors())
        set->setCreator(author);
    set->setPublisher(publisher());
    set->setDate(publishedDate());
    set->setLanguage(language());
    set->setDescription(synopsis());
    QList<Pair> ids = identifiers();
    // identifiers() returns a new list, so appending here does not alter the volume. The volume's
    // id goes last, and each pair is written as one text such as "OCLC|12345".
    ids.append(Pair(QStringLiteral("Google ID"), id()));
    for (const Pair& identifier : ids)
        set->setIdentifier(QString(identifier.left.toString() + QLatin1Char('|') + identifier.right.toString()));
    set->setSubject(category());
    if (isEPUBAvailable())
        set->setType(QStringLiteral("EPUB"));
    if (isPDFAvailable())
        set->setType(QStringLiteral("PDF"));
    return set;
}

QString ZNTGoogleBook::objectDescription() const
{
    // These lines are written even when their value is empty, so the labels and their order do not
    // depend on the volume.
    QStringList lines = {
        QStringLiteral("Title:") + title(),
        QStringLiteral("SubTitle:") + subTitle(),
        QStringLiteral("Google ID:") + id(),
        QStringLiteral("Version:") + contentVersion(),
        QStringLiteral("Authors:") + authors().join(QLatin1Char(',')),
        QStringLiteral("Publisher:") + publisher(),
        QStringLiteral("Published:") + publishedDate(),
        QStringLiteral("Language:") + language(),
        QStringLiteral("Genre:") + category(),
        QStringLiteral("List Price:") + priceList(),
        QStringLiteral("Retail Price:") + priceRetail(),
        QStringLiteral("Link Info:") + linkToInfo(),
        QStringLiteral("Link Preview:") + linkToPreview(),
        QStringLiteral("Link Canonical Vol:") + linkToCanonicalVolume(),
    };
    // The cover lines appear together or not at all: one link is enough for all four, with nothing
    // after the label of a missing size.
    if (hasCover()) {
        lines << QStringLiteral("Cover Small:") + coverUrl(small) << QStringLiteral("Cover Medium:") + coverUrl(medium)
              << QStringLiteral("Cover Large:") + coverUrl(large)
              << QStringLiteral("Cover Extra Large:") + coverUrl(extraLarge);
    }
    if (hasThumbnail())
        lines << QStringLiteral("Thumb Small:") + thumbnailUrl(small) << QStringLiteral("Thumbnail:") + thumbnailUrl(medium);
    // The synopsis goes in as sent, so line breaks of its own add further lines to the result. The
    // identifiers after it are joined by ":", not by the "|" used in dcElements.
    lines << QStringLiteral("Synopsis:") + synopsis();
    for (const Pair& identifier : identifiers())
        lines << identifier.left.toString() + QLatin1Char(':') + identifier.right.toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace ZNTGoogleBooksLib
