#pragma once
// ZNTEBook: the metadata record of one book file (title, authors,
// identifiers, series, cover and the rest) held as a property bag under the
// keys of EBookKeys.h, together with the package reader (an archive
// consumer) through which the book file's contents are reached. The
// per-format records derive from it and fill it while they load.
//
// Keys and what their accessors answer when the key is absent or holds none:
//   "title" title ""                 "series" ownerCollection ""
//   "type" type ""                   "seriesIdx" indexInOwnerCollection -1
//   "subject" category ""            "rating" rating 0
//   "location" location ""           "coverURL" coverFile none
//   "description" synopsis ""        "citrawdata" citationData ""
//   "publisher" publisher ""         "cover" cover none
//   "date" pubblicationDate none     "creator" authors []
//   "language" language ""           "identifier" identifiers []
//   "audience" audience ""           "rightsholder" rightsHolder []
//   "accrualpolicy" accrualPolicy "" "keywords" keywords []
//   "accrualperiodicity" ... ""      "annotations" annotations []
//   "source" source ""               "pagescount" numberOfPages 0
//   "creatorsort" authorSortForm none (a dictionary: author -> sort form)
//   "archConsumer" archiveConsumer none
//   "containerFormat" format  (a fresh "???" descriptor)
//   "metaDataSourceType" metadataSourceType ""
// The bag is open: subclasses and the Dublin Core mapping may store other
// keys. Values of another kind than the accessor's are converted (a number
// under a text key reads as its text, a numeric text under a number key as
// its number); a list key holding anything but a list of texts reads as an
// empty list. List getters give new lists; list setters store the list given.
//
// Rules the accessors keep:
//  1. setTitle ignores the empty text; the other text setters store it.
//  2. The series index is -1 exactly when the book has none; 0 is an index.
//     A negative index is stored as -1. The index does not depend on the
//     title.
//  3. The publication date is kept at the precision its source gave
//     (PublicationDate); a record without a readable date answers none,
//     never today.
//  4. Identifiers are stored as identifier texts (BookIdentifier.h); a pair
//     that bookUIDToString rejects is dropped.
//  5. Pictures (the cover, page images) are the encoded bytes of an image
//     file, never decoded pictures: this library must not need Qt Gui. The
//     installed picture service (core/PictureService.h) makes thumbnail().
//
// Loading (loadBook, create) and the hooks for subclasses:
//  - p_isValidSource(file): whether the class can load the file; the base
//    compares the file's extension with format()'s. A subclass that accepts
//    stores the format entry of the file's extension (bookFormatInfo).
//  - p_parseMetaInfo(): reads the package through archiveConsumer() and
//    stores what it finds; a class with page images fills mImagesPath and
//    makes mCachedImages as long, every slot empty. The base reads nothing.
//  - p_getImage(index): reads page image index (from 1) through the
//    consumer, caching it; a subclass may read pages another way.
//
// Ownership: records are shared (std::shared_ptr, create()); a loaded record
// holds its consumer for its whole life. Page images read are kept in a
// bounded cache: image 1 stays, and of the others at most kMaxCachedPictures
// or kMaxCachedBytes of bytes, the least recently used going first (a
// dropped image is read again when asked for), so a book of thousands of
// large pages is never held whole. One thread at a time.
//
// Failures: status codes (error()): -108 no property dictionary (every
// getter then answers its absent value, every setter does nothing); -50 a
// page image slot outside the lists. loadBook() throws ZNTException
// kSourceRefused, with no message, when it cannot load the consumer given;
// the record is then unchanged.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "core/ZNTBundledArchiveConsumer.h"
#include "core/ZNTCoreFormatInfo.h"
#include "core/ZNTObjectWithProperties.h"
#include "ebook/record/PublicationDate.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

class ZNTDCElementsSet;

namespace ZNTEBookLib {

class ZNTEBook : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    using ConsumerRef = std::shared_ptr<ZNTArchiveLib::ZNTBundledArchiveConsumer>;
    using FormatRef = std::shared_ptr<ZNTCoreFormatInfo>;

    enum class Status : qint64 { ImageSlot = -50 }; // an image asked for by a slot it does not have

    using ZNTObjectWithProperties::setValueForKey;
    // The same under a key named by its text: the record's own keys
    // (EBookKeys.h) are texts made once that every record shares.
    void setValueForKey(QLatin1String key, const QVariant& value);
    static constexpr qint64 kSourceRefused = 1002;   // the code of loadBook's exception
    static constexpr int kThumbnailWidth = 148;
    static constexpr int kThumbnailHeight = 192;
    static constexpr int kMaxCachedPictures = 64;             // besides image 1
    static constexpr qint64 kMaxCachedBytes = 256LL * 1024 * 1024;

    using ZNTObjectWithProperties::deserialize;
    using ZNTObjectWithProperties::serialize;

    ZNTEBook();                                       // a plain record: no keys, no consumer
    ZNTEBook(const ZNTEBook& other);                  // a dictionary of its own; objects in it shared
    ZNTEBook& operator=(const ZNTEBook&) = delete;

    // A new T made from args, loaded from consumer when one is given. An
    // exception from loading leaves this call: no record is made.
    template <class T = ZNTEBook, class... Args>
    static std::shared_ptr<T> create(const ConsumerRef& consumer, Args&&... args)
    {
        auto book = std::make_shared<T>(std::forward<Args>(args)...);
        if (consumer)
            book->loadBook(consumer);
        return book;
    }

    // The property dictionary exists and the title is not empty.
    bool isValid() const override;

    // ---- lists (new lists; the setters store the list given) ----
    QStringList authors() const;                      // "creator"
    void setAuthors(const QStringList& authors);
    // The sort form the book's source gives an author ("Le Guin, Ursula K."
    // for Ursula K. Le Guin), by name (letter case ignored); none when it
    // gives none. Kept by name, so that a list of authors edited later
    // keeps the forms of the names it still holds.
    std::optional<QString> authorSortForm(const QString& author) const;
    Dictionary authorSortForms() const;               // "creatorsort"; null when none
    void setAuthorSortForms(const Dictionary& forms); // null or empty: none
    QList<Pair> identifiers() const;                  // (type, value) from "identifier"
    void setIdentifiers(const QList<Pair>& identifiers);
    QStringList rightsHolder() const;
    void setRightsHolder(const QStringList& holders);
    QStringList keywords() const;
    void setKeywords(const QStringList& keywords);
    QStringList annotations() const;
    void setAnnotations(const QStringList& notes);
    qint64 numberOfPages() const;                     // "pagescount"
    void setNumberOfPages(qint64 pages);

    // ---- computed properties ----
    std::optional<QByteArray> cover() const;          // encoded picture; none when absent or empty
    void setCover(const std::optional<QByteArray>& picture); // none stores none
    QString title() const;
    void setTitle(const QString& title);              // the empty text is ignored
    QString type() const;
    void setType(const QString& type);
    QString category() const;                         // "subject": subjects joined by ";"
    void setCategory(const QString& subjects);
    QString location() const;                         // the book file as a file URL
    void setLocation(const QString& url);
    QString synopsis() const;                         // "description"; may be RTF
    void setSynopsis(const QString& description);
    QString publisher() const;
    void setPublisher(const QString& publisher);
    std::optional<PublicationDate> pubblicationDate() const; // none: no readable date
    void setPubblicationDate(const std::optional<PublicationDate>& date); // none changes nothing
    void setPubblicationDate(const QDate& date);      // stored as a day; an invalid date changes nothing
    void removePubblicationDate();                    // the book has no date from now on
    QString language() const;
    void setLanguage(const QString& language);
    QString audience() const;
    void setAudience(const QString& audience);
    QString accrualPolicy() const;
    void setAccrualPolicy(const QString& policy);
    QString accrualPeriodicity() const;
    void setAccrualPeriodicity(const QString& periodicity);
    QString source() const;
    void setSource(const QString& source);
    ConsumerRef archiveConsumer() const;
    void setArchiveConsumer(const ConsumerRef& consumer);  // none stores none
    QString ownerCollection() const;                  // "series"
    void setOwnerCollection(const QString& series);
    // The number as given, a fraction kept (0.5, 2.5: a book between two);
    // -1: no index.
    double indexInOwnerCollection() const;
    void setIndexInOwnerCollection(double index);
    double rating() const;
    void setRating(double rating);
    QString metadataSourceType() const;
    void setMetadataSourceType(const QString& type);
    // The cover image file, from "coverURL"; its existence is not tested.
    FolderItem coverFile() const;
    // Stores the file when it exists and is not a folder, else "" (clears it).
    void setCoverFile(const FolderItem& file);
    QString citationData() const;                     // "citrawdata"
    void setCitationData(const QString& data);

    // ---- Dublin Core ----
    // A new set with one element per value of each Dublin Core key of the
    // record, in the dictionary's key order; empty for an invalid record.
    virtual std::shared_ptr<ZNTDCElementsSet> dcElementsSet() const;

    // ---- loading, pages, size, format ----
    // Throws ZNTException kSourceRefused unless consumer is given and valid
    // and p_isValidSource accepts its source. Then: empties the page lists,
    // stores the consumer and the source's location, runs p_parseMetaInfo,
    // and takes the title from the file name when none was found.
    virtual void loadBook(const ConsumerRef& consumer);
    // A record loaded to be read (set before loadBook; copies keep it): its
    // class leaves out what only a catalogue needs (a PDF or DjVu book draws
    // no cover: the reader shows page 1 itself) and may keep what the reader
    // needs next (a PDF book its opened document).
    void setForReading(bool on) { mForReading = on; }
    bool isForReading() const { return mForReading; }
    // The cover fitted into size (148 x 192 when none) by the installed
    // picture service (scaledCover); none without cover, without service, or
    // for an empty size.
    virtual std::optional<QByteArray> thumbnail(const std::optional<QSize>& size = std::nullopt) const;
    virtual bool packaged() const;                    // format()'s extension is a package format
    // The whole package unpacked into destination; none when not packaged,
    // without consumer, or when nothing was extracted.
    virtual FolderItem unpack(const FolderItem& destination);
    virtual qint64 numberOfImages() const;
    // Page image index (from 1) as encoded bytes; none outside 1..numberOfImages.
    virtual std::optional<QByteArray> image(qint64 index);
    // Page image index to be shown fitted into box: a class whose package
    // draws pages at any size (DjVu) gives it drawn at that size, not kept
    // in the cache; the base gives image(index), whatever its size. An
    // invalid box: image(index).
    virtual std::optional<QByteArray> imageFitted(qint64 index, const QSize& box);
    virtual quint64 bytesSize() const;                // 0 without a usable, existing location
    virtual FormatRef format() const;                 // never null
    virtual bool isProtected() const;                 // the base: false

    // ---- merge ----
    // Folds other into this record: values this record has stay, gaps are
    // filled from other, lists become the union of both; the source type
    // becomes "MULTISRC". other is not changed.
    virtual void merge(const ZNTEBook& other);

protected:
    virtual bool p_isValidSource(const FolderItem& file);
    virtual void p_parseMetaInfo();
    virtual std::optional<QByteArray> p_getImage(qint64 index);
    // The list under key when it is a list of texts; otherwise empty.
    virtual QStringList p_stringValues(const QString& key) const;
    ZNTObjectRef p_clone() const override;

    // Stores the format table's descriptor of extension under
    // "containerFormat" (nothing for an unknown extension); true when stored.
    bool p_storeFormat(const QString& extension);

    // Puts picture into slot (from 0) of mCachedImages and drops the least
    // recently used other slots (never slot 0) past the cache's bounds.
    void p_cachePicture(qint64 slot, const QByteArray& picture);
    // The cached picture of slot, marked as just used; none when empty.
    std::optional<QByteArray> p_cachedPicture(qint64 slot);
    // mCachedImages becomes slots empty slots; the cache's bookkeeping starts over.
    void p_resizePictureCache(qint64 slots);

    // Page image n (from 1) is slot n-1 of both lists: the entry name of the
    // package, and the encoded bytes once read (p_cachePicture fills it).
    QStringList mImagesPath;
    QList<std::optional<QByteArray>> mCachedImages;

private:
    QList<qint64> mPictureUse;     // cached slots other than 0, least recently used first
    qint64 mCachedBytes = 0;       // bytes of those slots
    bool mForReading = false;

    QString p_text(QLatin1String key) const;
    void p_setText(QLatin1String key, const QString& value);
};

using ZNTEBookRef = std::shared_ptr<ZNTEBook>;

} // namespace ZNTEBookLib
