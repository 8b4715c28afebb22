/*
 * Keeps a book's metadata in the property dictionary mStorage and gives typed access to it, so
 * that texts, lists, numbers, dates and objects come back in a usable form whatever variant type
 * they were stored as. Setters that use the fixed Latin-1 keys pass through sharedKey, which hands
 * out ready-made key texts. loadBook ties the record to an archive consumer, lets p_parseMetaInfo
 * fill it and falls back on the file name for a title. Page pictures stay outside the dictionary:
 * mImagesPath names the entries, mCachedImages holds their bytes, and mPictureUse with
 * mCachedBytes bounds the memory used. merge fills gaps from a second record.
 */
#include "ebook/record/ZNTEBook.h"

#include "core/FileUtilities.h"
#include "core/PictureService.h"
#include "core/ZNTException.h"
#include "ebook/metadata/DublinCoreKeys.h"
#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/BookIdentifier.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ImageBytes.h"

#include <QDir>
#include <QLocale>
#include <QUrl>
#include <cmath>
#include <vector>

namespace ZNTEBookLib {

namespace {

// The extensions of the formats whose files are packages of entries.
const QStringList& packageExtensions()
{
    // Written without the dot, as format()->extension() is compared with them directly; letter
    // case does not matter to packaged().
    static const QStringList extensions = {
        QStringLiteral("azw3"), QStringLiteral("azw"),  QStringLiteral("ibooks"), QStringLiteral("chm"),
        QStringLiteral("djvu"), QStringLiteral("epub"), QStringLiteral("fb2"),    QStringLiteral("lit"),
        QStringLiteral("mobi"), QStringLiteral("odt"),  QStringLiteral("rtfd"),
    };
    return extensions;
}

// The record's keys as texts made once, each the UTF-16 of its name held
// without a count to change: every record holds the same key texts, so many
// records cost nothing more for their keys and a field read of each of them
// compares with the same copy.
QVariant sharedKey(QLatin1String key)
{
    // Pairs the name a caller's key is matched by with the ready-made text handed out for it.
    struct Shared {
        QLatin1String name;
        QVariant text;
    };
    // Built on the first call only; C++ makes the initialisation of a local static safe against
    // two threads arriving together.
    static const std::vector<Shared> keys = [] {
        static const QLatin1String names[] = {
            kKeyTitle, kKeyType, kKeySubject, kKeyLocation, kKeyDescription, kKeyPublisher, kKeyDate,
            kKeyLanguage, kKeyAudience, kKeyAccrualPolicy, kKeyAccrualPeriodicity, kKeySource,
            kKeyArchiveConsumer, kKeySeries, kKeySeriesIndex, kKeyRating, kKeyCoverURL, kKeyCitationData,
            kKeyCover, kKeyCreator, kKeyIdentifier, kKeyRightsHolder, kKeyKeywords, kKeyAnnotations,
            kKeyPagesCount, kKeyContainerFormat, kKeyMetadataSourceType, kKeyWordsCount,
            kKeyParagraphsCount, kKeyCharsCount, kKeyImagesCount,
        };
        // Static because QString::fromRawData copies nothing: the texts point into this storage,
        // which therefore has to outlive the lambda that fills it.
        static std::vector<char16_t> units;          // the texts' storage, never freed
        // Offsets rather than pointers, since push_back may move the storage while it grows. With
        // "title" first, its units are 0 to 4 and its terminator 5, so "type" starts at 6 and
        // "subject" at 11.
        std::vector<qsizetype> starts;
        for (const QLatin1String name : names) {
            starts.push_back(qsizetype(units.size()));
            for (const char c : name)
                units.push_back(char16_t(uchar(c)));
            units.push_back(u'\0');
        }
        // The texts may be made only now that units has its final size; another push_back after
        // this point could leave them pointing at freed memory.
        std::vector<Shared> made;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const QChar* text = reinterpret_cast<const QChar*>(units.data() + starts[i]);
            made.push_back({names[i], QVariant(QString::fromRawData(text, names[i].size()))});
        }
        return made;
    }();
    for (const Shared& shared : keys) {
        // Equal addresses settle the usual case of one of our own constants without reading the
        // characters; the comparison of the names catches the same name held elsewhere.
        if (shared.name.data() == key.data() || shared.name == key)
            return shared.text;
    }
    // A key that is not in the table, kKeyCreatorSort for one, still works but gets a newly made
    // text on each call.
    return QVariant(QString(key));
}

QString recordValueText(const QVariant& v)
{
    if (!v.isValid())
        return QString();
    // Integers go first and keep all their digits; as a double, a whole number above 2^53 could be
    // rounded.
    if (variantIsInteger(v))
        return QString::number(v.toLongLong());
    // The shortest form that reads back as the same double, so 2.5 gives "2.5" and not a long tail
    // of digits.
    if (variantIsNumber(v))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

std::optional<double> variantDouble(const QVariant& v)
{
    if (variantIsNumber(v))
        return v.toDouble();
    if (variantIsText(v)) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok); // C locale
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<qint64> recordValueInteger(const QVariant& v)
{
    if (variantIsInteger(v))
        return v.toLongLong();
    // A whole number in text form is read directly, without the rounding of a double; text such as
    // "12.7" fails here and goes on to variantDouble, which ends in 12.
    if (variantIsText(v)) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    const std::optional<double> d = variantDouble(v);
    // The bound lies just below 2^63 (about 9.223e18), so the cast that follows stays within
    // qint64; converting a larger double, an infinity or a NaN would be undefined behaviour.
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*d));
}

// A file item as the record stores it: its file URL.
QString urlPathOf(const FolderItem& item)
{
    return item.isNull() ? QString() : QUrl::fromLocalFile(item.path()).toString(QUrl::FullyEncoded);
}

// The file a stored URL names: a file URL or an absolute path; none for
// anything else.
FolderItem fileFromUrlPath(const QString& text)
{
    if (text.isEmpty())
        return FolderItem();
    // Tested before any URL parsing: in a plain path "%20" and "#" are part of the name and must
    // not be decoded or cut off.
    if (text.startsWith(QLatin1Char('/')))
        return FolderItem(text);
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile())
        return FolderItem();
    const QString path = url.toLocalFile();
    return QDir::isAbsolutePath(path) ? FolderItem(path) : FolderItem();
}

// this record's entries first, then the other's that it lacks (whole
// entries, letter case ignored), each once.
QStringList unionOf(QStringList mine, const QStringList& theirs)
{
    // Each entry is checked against the growing list, so one that theirs holds twice is added
    // once. Order is kept, and the first spelling wins: "Ann Lee" stays when "ann lee" arrives.
    for (const QString& entry : theirs) {
        if (!mine.contains(entry, Qt::CaseInsensitive))
            mine.append(entry);
    }
    return mine;
}

// Subjects are whole ";"-separated items: "Science" is not already there
// because "Science Fiction" is.
QString mergedSubjects(const QString& mine, const QString& theirs)
{
    // Without this, splitting the empty text would give one empty item and the result would start
    // with ";".
    if (mine.isEmpty())
        return theirs;
    QStringList items;
    for (const QString& item : mine.split(QLatin1Char(';')))
        items.append(item.trimmed());
    // Our own text is extended, not rebuilt: "Science Fiction;History" merged with "science;
    // history" gives "Science Fiction;History;science".
    QString merged = mine;
    for (const QString& item : theirs.split(QLatin1Char(';'))) {
        const QString subject = item.trimmed();
        if (subject.isEmpty() || items.contains(subject, Qt::CaseInsensitive))
            continue;
        merged += QLatin1Char(';') + subject;
        // Remembered as well, so that a subject repeated within theirs is not appended a second
        // time.
        items.append(subject);
    }
    return merged;
}

} // namespace

ZNTEBook::ZNTEBook() = default;

// A copy gets its own dictionary through clone(), so that setting a field in one record does not
// show in the other. The picture cache is copied together with its use list and byte count,
// because these three describe each other.
ZNTEBook::ZNTEBook(const ZNTEBook& other)
    : ZNTObjectWithProperties(other), mImagesPath(other.mImagesPath), mCachedImages(other.mCachedImages),
      mPictureUse(other.mPictureUse), mCachedBytes(other.mCachedBytes), mForReading(other.mForReading)
{
    if (!mStorage.isNull())
        mStorage = mStorage.clone();
}

// A record without a title counts as invalid, and dcElementsSet then returns an empty set however
// many other fields are filled.
bool ZNTEBook::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !title().isEmpty();
}

// ---- lists ----

QStringList ZNTEBook::p_stringValues(const QString& key) const
{
    // Both list types are accepted. A single text stored under the key is not a list and gives an
    // empty one, and one entry that is not text makes the whole list read as empty rather than
    // shortened.
    const QVariant value = valueForKey(key);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    if (value.metaType().id() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant& entry : value.toList()) {
        if (!variantIsText(entry))
            return {}; // not a list of texts
        texts.append(entry.toString());
    }
    return texts;
}

QStringList ZNTEBook::authors() const { return p_stringValues(kKeyCreator); }
void ZNTEBook::setAuthors(const QStringList& authors) { setValueForKey(kKeyCreator, authors); }
// An empty stored form counts as none, so merge may replace it with the other record's form.
std::optional<QString> ZNTEBook::authorSortForm(const QString& author) const
{
    const Dictionary forms = authorSortForms();
    const QString form = forms.isNull() || author.isEmpty() ? QString() : recordValueText(forms.value(author));
    return form.isEmpty() ? std::nullopt : std::optional<QString>(form);
}

Dictionary ZNTEBook::authorSortForms() const
{
    return Dictionary::fromVariant(valueForKey(kKeyCreatorSort));
}

void ZNTEBook::setAuthorSortForms(const Dictionary& forms)
{
    // No forms means no key: the entry is removed instead of an empty dictionary being stored.
    if (forms.isNull() || forms.isEmpty()) {
        if (!mStorage.isNull())
            mStorage.remove(kKeyCreatorSort);
        return;
    }
    setValueForKey(kKeyCreatorSort, forms.toVariant());
}

QStringList ZNTEBook::rightsHolder() const { return p_stringValues(kKeyRightsHolder); }
void ZNTEBook::setRightsHolder(const QStringList& holders) { setValueForKey(kKeyRightsHolder, holders); }
QStringList ZNTEBook::keywords() const { return p_stringValues(kKeyKeywords); }
void ZNTEBook::setKeywords(const QStringList& keywords) { setValueForKey(kKeyKeywords, keywords); }
QStringList ZNTEBook::annotations() const { return p_stringValues(kKeyAnnotations); }
void ZNTEBook::setAnnotations(const QStringList& notes) { setValueForKey(kKeyAnnotations, notes); }

QList<Pair> ZNTEBook::identifiers() const
{
    QList<Pair> pairs;
    for (const QString& entry : p_stringValues(kKeyIdentifier)) {
        // Entries have the shape "scheme|value". One without "|" is left out, and anything behind
        // a second "|" is dropped: "ISBN|978|x" gives the pair ISBN and 978.
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.size() >= 2)
            pairs.append(Pair(parts.at(0), parts.at(1)));
    }
    return pairs;
}

// Replaces the whole list. A pair that bookUIDToString turns into the empty text is left out, so
// the stored list may be shorter than the one given.
void ZNTEBook::setIdentifiers(const QList<Pair>& identifiers)
{
    QStringList texts;
    for (const Pair& pair : identifiers) {
        const QString text = bookUIDToString(recordValueText(pair.left), recordValueText(pair.right));
        if (!text.isEmpty())
            texts.append(text);
    }
    setValueForKey(kKeyIdentifier, texts);
}

// 0 stands for a missing or unreadable count as well, and merge takes it as a gap to fill.
qint64 ZNTEBook::numberOfPages() const
{
    return recordValueInteger(valueForKey(kKeyPagesCount)).value_or(0);
}

void ZNTEBook::setNumberOfPages(qint64 pages)
{
    setValueForKey(kKeyPagesCount, pages);
}

// ---- computed properties ----

QString ZNTEBook::p_text(QLatin1String key) const
{
    return recordValueText(valueForKey(key));
}

void ZNTEBook::p_setText(QLatin1String key, const QString& value)
{
    setValueForKey(key, value);
}

// The one place where Latin-1 keys are turned into the shared key texts; the typed setters and
// p_setText arrive here.
void ZNTEBook::setValueForKey(QLatin1String key, const QVariant& value)
{
    setValueForKey(sharedKey(key), value);
}

// Stored bytes are returned as they are, without a check of their format; an empty array counts as
// no cover.
std::optional<QByteArray> ZNTEBook::cover() const
{
    const QVariant value = valueForKey(kKeyCover);
    if (value.metaType().id() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
    }
    if (variantIsPicture(value)) // a picture that GUI code stored: its PNG bytes
        return pngOfPicture(value);
    return std::nullopt;
}

void ZNTEBook::setCover(const std::optional<QByteArray>& picture)
{
    setValueForKey(kKeyCover, picture ? QVariant(*picture) : QVariant());
}

QString ZNTEBook::title() const { return p_text(kKeyTitle); }

// An empty title is ignored, so this cannot clear one. loadBook and merge rely on that when they
// pass on a title that may be empty.
void ZNTEBook::setTitle(const QString& title)
{
    if (!title.isEmpty())
        p_setText(kKeyTitle, title);
}

QString ZNTEBook::type() const { return p_text(kKeyType); }
void ZNTEBook::setType(const QString& type) { p_setText(kKeyType, type); }
QString ZNTEBook::category() const { return p_text(kKeySubject); }
void ZNTEBook::setCategory(const QString& subjects)
{
    // One spelling for one list: "a; b" and "a;b" are the same genres.
    if (!subjects.contains(QLatin1Char(';'))) {
        p_setText(kKeySubject, subjects.trimmed());
        return;
    }
    // Blank items drop out: " Fantasy ;; Horror;" is stored as "Fantasy;Horror", and ";" alone as
    // the empty text.
    QStringList items;
    for (const QString& item : subjects.split(QLatin1Char(';')))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    p_setText(kKeySubject, items.join(QLatin1Char(';')));
}
QString ZNTEBook::location() const { return p_text(kKeyLocation); }
void ZNTEBook::setLocation(const QString& url) { p_setText(kKeyLocation, url); }
QString ZNTEBook::synopsis() const { return p_text(kKeyDescription); }
void ZNTEBook::setSynopsis(const QString& description) { p_setText(kKeyDescription, description); }
QString ZNTEBook::publisher() const { return p_text(kKeyPublisher); }
void ZNTEBook::setPublisher(const QString& publisher) { p_setText(kKeyPublisher, publisher); }
QString ZNTEBook::language() const { return p_text(kKeyLanguage); }
void ZNTEBook::setLanguage(const QString& language) { p_setText(kKeyLanguage, language); }
QString ZNTEBook::audience() const { return p_text(kKeyAudience); }
void ZNTEBook::setAudience(const QString& audience) { p_setText(kKeyAudience, audience); }
QString ZNTEBook::accrualPolicy() const { return p_text(kKeyAccrualPolicy); }
void ZNTEBook::setAccrualPolicy(const QString& policy) { p_setText(kKeyAccrualPolicy, policy); }
QString ZNTEBook::accrualPeriodicity() const { return p_text(kKeyAccrualPeriodicity); }
void ZNTEBook::setAccrualPeriodicity(const QString& periodicity) { p_setText(kKeyAccrualPeriodicity, periodicity); }
QString ZNTEBook::source() const { return p_text(kKeySource); }
void ZNTEBook::setSource(const QString& source) { p_setText(kKeySource, source); }
QString ZNTEBook::ownerCollection() const { return p_text(kKeySeries); }
void ZNTEBook::setOwnerCollection(const QString& series) { p_setText(kKeySeries, series); }
QString ZNTEBook::metadataSourceType() const { return p_text(kKeyMetadataSourceType); }
void ZNTEBook::setMetadataSourceType(const QString& type) { p_setText(kKeyMetadataSourceType, type); }
QString ZNTEBook::citationData() const { return p_text(kKeyCitationData); }
void ZNTEBook::setCitationData(const QString& data) { p_setText(kKeyCitationData, data); }

// Accepts a QDate, a QDateTime (its time is dropped) or anything that reads as date text: an
// integer 1999 becomes "1999" and is kept at year precision. Unreadable text gives nullopt, the
// same as no date.
std::optional<PublicationDate> ZNTEBook::pubblicationDate() const
{
    const QVariant value = valueForKey(kKeyDate);
    if (value.metaType().id() == QMetaType::QDate)
        return PublicationDate::fromDate(value.toDate());
    if (value.metaType().id() == QMetaType::QDateTime)
        return PublicationDate::fromDate(value.toDateTime().date());
    return PublicationDate::parse(recordValueText(value));
}

// nullopt leaves the stored date alone, which also covers an invalid QDate given to the overload
// below; only removePubblicationDate takes a date away.
void ZNTEBook::setPubblicationDate(const std::optional<PublicationDate>& date)
{
    if (date)
        p_setText(kKeyDate, date->text());
}

void ZNTEBook::setPubblicationDate(const QDate& date)
{
    setPubblicationDate(PublicationDate::fromDate(date));
}

void ZNTEBook::removePubblicationDate()
{
    if (!mStorage.isNull())
        mStorage.remove(kKeyDate);
}

ZNTEBook::ConsumerRef ZNTEBook::archiveConsumer() const
{
    return variantObject<ZNTArchiveLib::ZNTBundledArchiveConsumer>(valueForKey(kKeyArchiveConsumer));
}

void ZNTEBook::setArchiveConsumer(const ConsumerRef& consumer)
{
    setValueForKey(kKeyArchiveConsumer, objectVariant(consumer));
}

// -1 means no index and is the answer for a missing, unreadable, negative or non-finite value
// alike; 0 is a valid position.
double ZNTEBook::indexInOwnerCollection() const
{
    const std::optional<double> index = variantDouble(valueForKey(kKeySeriesIndex));
    return index && std::isfinite(*index) && *index >= 0 ? *index : -1.0;
}

// 3.0 is stored as the integer 3, 2.5 as a double, and a negative or non-finite index as -1. The
// upper bound keeps the conversion to qint64 within its range.
void ZNTEBook::setIndexInOwnerCollection(double index)
{
    // A whole number stays an integer, as written before fractions were kept.
    if (!std::isfinite(index) || index < 0)
        setValueForKey(kKeySeriesIndex, qint64(-1));
    else if (index == std::trunc(index) && index < 9.2e18)
        setValueForKey(kKeySeriesIndex, qint64(index));
    else
        setValueForKey(kKeySeriesIndex, index);
}

// 0 is also the answer when nothing readable is stored, so it doubles as "not rated" in merge. No
// range is enforced here or in the setter.
double ZNTEBook::rating() const
{
    return variantDouble(valueForKey(kKeyRating)).value_or(0.0);
}

void ZNTEBook::setRating(double rating)
{
    setValueForKey(kKeyRating, rating);
}

FolderItem ZNTEBook::coverFile() const
{
    return fileFromUrlPath(p_text(kKeyCoverURL));
}

// A folder or a file that does not exist sets the empty text, from which coverFile() makes a null
// item.
void ZNTEBook::setCoverFile(const FolderItem& file)
{
    const bool usable = file.exists() && !file.isFolder();
    p_setText(kKeyCoverURL, usable ? urlPathOf(file) : QString());
}

// ---- Dublin Core ----

std::shared_ptr<ZNTDCElementsSet> ZNTEBook::dcElementsSet() const
{
    auto set = std::make_shared<ZNTDCElementsSet>();
    if (!isValid())
        return set;
    using ZNTMetadataLib::ZNTMetadataElement;
    // Walks the dictionary itself, so the elements come in its order. Keys without a Dublin Core
    // name, those for the page count or cover for instance, are passed over.
    for (const auto& [key, value] : mStorage) {
        const QString name = ZNTDublinCoreLib::dcStandardName(key.toString());
        if (name.isEmpty() || !variantIsText(key))
            continue;
        const int id = value.metaType().id();
        if (id == QMetaType::QStringList || id == QMetaType::QVariantList) {
            // One element per list entry: two authors give two creator elements. The subjects are
            // a single text in the record and stay one element here, semicolons included.
            for (const QVariant& entry : value.toList())
                set->elements().append(std::make_shared<ZNTMetadataElement>(name, recordValueText(entry)));
        } else {
            set->elements().append(std::make_shared<ZNTMetadataElement>(name, recordValueText(value)));
        }
    }
    return set;
}

// ---- loading, pages, size, format ----

void ZNTEBook::loadBook(const ConsumerRef& consumer)
{
    // All checks come before the first change, so a refused consumer leaves the record as it was.
    if (!consumer || !consumer->isValid() || !p_isValidSource(consumer->source()))
        throw ZNTCoreLib::ZNTException(kSourceRefused, QString(), this);
    // Entry names and cached pictures belong to the previous source; they go before parsing, which
    // may fill them anew for this one.
    mImagesPath.clear();
    p_resizePictureCache(0);
    // Consumer and location are set before p_parseMetaInfo runs, so that an implementation of it
    // can already read both from the record.
    setArchiveConsumer(consumer);
    const FolderItem file = consumer->source();
    setLocation(urlPathOf(file));
    p_parseMetaInfo();
    // Only a gap is filled: a title found while parsing wins over the file name. A name without
    // any dot is used whole.
    if (title().isEmpty()) {
        // "Book.Part.epub" gives "Book.Part"; ".epub" gives nothing.
        QStringList parts = file.name().split(QLatin1Char('.'));
        if (parts.size() >= 2)
            parts.removeLast();
        setTitle(parts.join(QLatin1Char('.')));
    }
}

bool ZNTEBook::p_isValidSource(const FolderItem& file)
{
    if (file.isNull())
        return false;
    return ZNTCoreLib::fileExtension(file).compare(format()->extension(), Qt::CaseInsensitive) == 0;
}

// Does nothing at this level; loadBook calls it once the source is in place and before it looks
// for a title.
void ZNTEBook::p_parseMetaInfo()
{
}

std::optional<QByteArray> ZNTEBook::thumbnail(const std::optional<QSize>& size) const
{
    const std::optional<QByteArray> picture = cover();
    if (!picture)
        return std::nullopt;
    // Without a size the standard thumbnail box applies; a box with a zero or negative side gives
    // no thumbnail.
    const QSize box = size.value_or(QSize(kThumbnailWidth, kThumbnailHeight));
    if (box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    return scaledCoverBytes(*picture, box.width(), box.height());
}

bool ZNTEBook::packaged() const
{
    return packageExtensions().contains(format()->extension(), Qt::CaseInsensitive);
}

FolderItem ZNTEBook::unpack(const FolderItem& destination)
{
    const ConsumerRef consumer = archiveConsumer();
    if (!packaged() || !consumer)
        return FolderItem();
    return consumer->extract(destination, QString()); // an empty entry name unpacks everything
}

qint64 ZNTEBook::numberOfImages() const
{
    // Counts the slots, filled or not, so it is the number of pages that can be asked for and not
    // the number held in memory.
    return mCachedImages.size();
}

std::optional<QByteArray> ZNTEBook::image(qint64 index)
{
    // Callers count from 1, the lists from 0: image 1 is slot 0.
    if (index < 1 || index > numberOfImages())
        return std::nullopt;
    return p_getImage(index);
}

std::optional<QByteArray> ZNTEBook::imageFitted(qint64 index, const QSize& box)
{
    // The box is ignored here and the picture comes back at its stored size, so a caller must not
    // count on it fitting.
    Q_UNUSED(box);
    return image(index);
}

std::optional<QByteArray> ZNTEBook::p_getImage(qint64 index)
{
    const qint64 slot = index - 1;
    // The slot has to exist in both lists, which is why code that sets mImagesPath must size the
    // cache to match. Only this failure sets an error status; a missing consumer or an entry that
    // is no picture just gives nullopt.
    if (slot < 0 || slot >= mCachedImages.size() || slot >= mImagesPath.size()) {
        setError(Status::ImageSlot);
        return std::nullopt;
    }
    if (std::optional<QByteArray> cached = p_cachedPicture(slot))
        return cached;
    const ConsumerRef consumer = archiveConsumer();
    if (!consumer)
        return std::nullopt;
    const std::optional<QByteArray> bytes = consumer->extract(mImagesPath.at(slot));
    // Only a picture is kept; a slot left empty is asked for again next time.
    if (!bytes || imageBytesFormat(*bytes).isEmpty())
        return std::nullopt;
    p_cachePicture(slot, *bytes);
    return bytes;
}

void ZNTEBook::p_cachePicture(qint64 slot, const QByteArray& picture)
{
    if (slot < 0 || slot >= mCachedImages.size())
        return;
    // Slot 0 is kept apart: it enters neither the use list nor the byte count, so the eviction
    // loop cannot reach it and it stays until the cache is resized.
    if (slot != 0) {
        // A replaced picture is first taken out of the count and the list, or the slot would be
        // counted twice: 300 bytes replaced by 500 must raise mCachedBytes by 200.
        if (mCachedImages.at(slot)) {
            mCachedBytes -= mCachedImages.at(slot)->size();
            mPictureUse.removeOne(slot);
        }
        mPictureUse.append(slot);
        mCachedBytes += picture.size();
    }
    mCachedImages[slot] = picture;
    // The newest picture stays even when it alone passes the byte bound.
    while (mPictureUse.size() > 1
           && (mPictureUse.size() > kMaxCachedPictures || mCachedBytes > kMaxCachedBytes)) {
        // The front of the list is the slot unused for longest. Its bytes are subtracted before
        // the slot is emptied, since the size is gone afterwards; p_getImage extracts the picture
        // again when it is next wanted.
        const qint64 oldest = mPictureUse.takeFirst();
        mCachedBytes -= mCachedImages.at(oldest) ? mCachedImages.at(oldest)->size() : 0;
        mCachedImages[oldest].reset();
    }
}

std::optional<QByteArray> ZNTEBook::p_cachedPicture(qint64 slot)
{
    // A hit counts as a use and moves the slot to the end: with the order 3, 5, 7, reading 3 gives
    // 5, 7, 3, and 5 is now the first to go.
    if (slot < 0 || slot >= mCachedImages.size() || !mCachedImages.at(slot))
        return std::nullopt;
    // Slots filled directly by a subclass are not in the use list and stay.
    if (slot != 0 && !mPictureUse.isEmpty() && mPictureUse.last() != slot && mPictureUse.removeOne(slot))
        mPictureUse.append(slot);
    return mCachedImages.at(slot);
}

void ZNTEBook::p_resizePictureCache(qint64 slots)
{
    // Every slot starts empty, and a negative count gives no slots. The use list and the byte
    // count must be reset with it, as they refer to the old slots.
    mCachedImages = QList<std::optional<QByteArray>>(qMax<qint64>(0, slots));
    mPictureUse.clear();
    mCachedBytes = 0;
}

quint64 ZNTEBook::bytesSize() const
{
    const FolderItem file = fileFromUrlPath(location());
    // Asked of the file on each call, through the stored location; a missing location or a size of
    // 0 or less gives 0.
    const qint64 size = file.size();
    return size > 0 ? quint64(size) : 0;
}

ZNTEBook::FormatRef ZNTEBook::format() const
{
    if (FormatRef stored = variantObject<ZNTCoreFormatInfo>(valueForKey(kKeyContainerFormat)))
        return stored;
    // A fresh stand-in on every call: the caller may change it.
    auto fallback = std::make_shared<ZNTCoreFormatInfo>();
    fallback->setExtension(QStringLiteral("???"));
    fallback->setName(QStringLiteral("Special/Any"));
    fallback->setMimeType(QStringLiteral("Special/Any"));
    fallback->setContentType(QStringLiteral("Special/Any"));
    return fallback;
}

bool ZNTEBook::isProtected() const
{
    return false;
}

bool ZNTEBook::p_storeFormat(const QString& extension)
{
    // An extension the format table does not know returns false and leaves the stored format as it
    // was.
    const FormatRef info = bookFormatInfo(extension);
    if (!info)
        return false;
    setValueForKey(kKeyContainerFormat, objectVariant(info));
    return true;
}

ZNTObjectRef ZNTEBook::p_clone() const
{
    // Makes a plain ZNTEBook through the copy constructor, whatever class derived from it the
    // object has.
    return std::make_shared<ZNTEBook>(*this);
}

// ---- merge ----

void ZNTEBook::merge(const ZNTEBook& other)
{
    // This record's single values win and the other's only fill gaps, while lists are united.
    // Location, cover file, archive consumer, container format and citation data are not touched,
    // so the record stays tied to its own file.
    if (title().isEmpty())
        setTitle(other.title());
    if (!cover())
        setCover(other.cover());
    if (type().isEmpty())
        setType(other.type());
    // Runs even when the other record has no subjects, and setCategory then brings our own list
    // into the common spelling.
    setCategory(mergedSubjects(category(), other.category()));
    if (language().isEmpty())
        setLanguage(other.language());
    if (publisher().isEmpty())
        setPublisher(other.publisher());
    // A stored date that cannot be parsed counts as missing and is replaced; if the other record
    // has none either, the setter changes nothing.
    if (!pubblicationDate())
        setPubblicationDate(other.pubblicationDate());
    if (synopsis().isEmpty())
        setSynopsis(other.synopsis());
    if (rating() == 0.0)
        setRating(other.rating());
    if (accrualPeriodicity().isEmpty())
        setAccrualPeriodicity(other.accrualPeriodicity());
    if (accrualPolicy().isEmpty())
        setAccrualPolicy(other.accrualPolicy());
    if (audience().isEmpty())
        setAudience(other.audience());
    if (source().isEmpty())
        setSource(other.source());
    setAuthors(unionOf(authors(), other.authors()));
    if (const Dictionary theirs = other.authorSortForms(); !theirs.isNull()) {
        const Dictionary ours = authorSortForms();   // the stored dictionary: changed only through a copy
        Dictionary forms = ours.isNull() ? Dictionary::create() : ours.clone();
        for (const QVariant& name : theirs.keys()) {
            // Only names without a form of our own are taken over. The test reads the stored
            // dictionary, which stays unchanged until the loop is done.
            if (!authorSortForm(name.toString()))
                forms.setValue(name, theirs.value(name));
        }
        setAuthorSortForms(forms);
    }
    // Stored texts as they are: they were normalised when they were stored.
    setValueForKey(kKeyIdentifier, unionOf(p_stringValues(kKeyIdentifier), other.p_stringValues(kKeyIdentifier)));
    if (ownerCollection().isEmpty())
        setOwnerCollection(other.ownerCollection());
    // The getter returns exactly -1 for every kind of missing index, so comparing doubles for
    // equality is reliable here.
    if (indexInOwnerCollection() == -1) // 0 is a real index and stays
        setIndexInOwnerCollection(other.indexInOwnerCollection());
    setKeywords(unionOf(keywords(), other.keywords()));
    setAnnotations(unionOf(annotations(), other.annotations()));
    setRightsHolder(unionOf(rightsHolder(), other.rightsHolder()));
    if (numberOfPages() == 0)
        setNumberOfPages(other.numberOfPages());
    // Set without condition, even when the other record contributed nothing.
    setMetadataSourceType(kSourceTypeMultiSource);
}

} // namespace ZNTEBookLib
