#pragma once
// DBResourceForImport: one staged book of an import session, a row of table
// "resource" of the session database (AppImportDatabase). The row is the
// entity's dictionary, keyed by column; beside it the item holds its reviews,
// an edit-mode snapshot and the metadata record read from its file, none of
// which is a column.
//
// Row keys (frozen: the columns of "importDB.sql"):
//   id, uid, title, sort, type (a book-type label), genre, language,
//   publisher, description, audience, collection, source, metasource,
//   citrawdata, pictureURL, pubblicationDate  texts
//   status, pageCount, imageCount, loaded  integers
//   rating, indexInCollection (a fraction kept)  real          picture  the cover's encoded bytes (never decoded here)
//   authors (";"), keywords, notes, rightsHolder ("|"), identifiers (entries
//   by "^", type "|" value), authorsSort (entries by ";", name "|" the
//   sort form the book's file gives it)  packed lists
//   urlpath (entries by "^?^"), urllocpath (entries "url||language" by "^?^")
//
// Packing: an element is stored as it is, unless it holds its separator or
// "\": then each such character gets a "\" before it, and it reads back
// whole ("Smith; J." stays one author). An empty list is the empty text, and
// the empty text reads as an empty list.
//
// Dates keep their precision ("1999", "1999-05", "1999-05-17"); no date is no
// date: the getter answers none, the setter given none stores nothing, and
// conversions copy none.
//
// File entries are "file:" URLs (StagedFileUrls.h), so names with "#", "%",
// "^" or accents round-trip. Other entries of "urlpath" are web or cloud
// locations.
//
// Threads: one at a time. Nothing here decodes or encodes a picture: covers
// stay bytes, so items may be built on a worker and shown on the event loop.
// Nothing here reports an error: absent values read as "", 0, none or an
// empty list.
//
// An item made from, refilled from or converted to the library's book and
// record: ImportItemBooks, over the public calls here.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "database/records/DBObjectCore.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "ebook/record/PublicationDate.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DBResourceForImport;
using DBResourceForImportRef = std::shared_ptr<DBResourceForImport>;

class DBResourceForImport : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"resource"};
    static constexpr QLatin1String kUntitled{"Untitled"};
    // Markers of an item staged from cloud storage (metasource).
    static constexpr QLatin1String kGoogleDrive{"GOOGLE_DRIVE"};
    static constexpr QLatin1String kDropbox{"DROPBOX"};
    static constexpr QLatin1String kEntrySeparator{"^?^"};
    static constexpr QLatin1String kLanguageSeparator{"||"};

    using ReviewList = QList<DBReviewsRef>;
    using FormatList = QList<DBResourceFormatRef>;

    DBResourceForImport() = default;                 // an empty row: no title, no uid
    explicit DBResourceForImport(const Dictionary& data) : DBObjectCore(data) {} // a fetched row (shared)
    // A new item: the title ("Untitled" when empty), a fresh uid, rating 0.
    explicit DBResourceForImport(const QString& title);

    QString nameOfAssociatedDBTable() const override; // "resource"
    bool isStorable() const override;                // the title is not empty

    // ---- Typed fields (single values of the row)
    QString title() const;
    void setTitle(const QString& title);
    QString uid() const;
    void setUid(const QString& uid);
    QString sort() const;
    void setSort(const QString& sort);
    QString type() const;                            // the book type's label, as shown
    void setType(const QString& type);
    QString genre() const;
    void setGenre(const QString& genre);
    QString language() const;
    void setLanguage(const QString& language);
    QString publisher() const;
    void setPublisher(const QString& publisher);
    QString synopsis() const;                        // "description"
    void setSynopsis(const QString& synopsis);
    QString audience() const;
    void setAudience(const QString& audience);
    QString ownerCollection() const;                 // "collection"
    void setOwnerCollection(const QString& collection);
    QString source() const;
    void setSource(const QString& source);
    QString metadataSourceType() const;              // "metasource"
    void setMetadataSourceType(const QString& type);
    QString citationData() const;                    // "citrawdata"
    void setCitationData(const QString& data);
    double rating() const;
    void setRating(double rating);
    qint64 status() const;
    void setStatus(qint64 status);
    double indexInCollection() const;
    void setIndexInCollection(double index);
    qint64 pagesCount() const;                       // "pageCount"
    void setPagesCount(qint64 count);
    qint64 imagesCount() const;                      // "imageCount"
    void setImagesCount(qint64 count);
    bool loaded() const;                             // the stored number is 1
    void setLoaded(bool loaded);
    // None when no date is stored (or it is unreadable); setting none stores nothing.
    std::optional<ZNTEBookLib::PublicationDate> pubblicationDate() const;
    void setPubblicationDate(const std::optional<ZNTEBookLib::PublicationDate>& date);
    void clearPubblicationDate();                    // stores the empty text: no date
    // The cover: the stored bytes, else the bytes of the cover file; none
    // without either. Setting bytes clears the cover file.
    std::optional<QByteArray> image() const;
    void setImage(const std::optional<QByteArray>& picture);
    // The stored bytes alone (the item's, else its row's in the session);
    // the cover file is not read.
    std::optional<QByteArray> storedImage() const;
    // The session database keeps the cover's bytes for an item it stored:
    // the item lets its own go (a folder of thousands of books would
    // otherwise hold each cover twice in memory, here and in the session)
    // and reads them back from source, by its id, when asked. The row is not
    // changed: an update writes only the values the item holds. Nothing for
    // an item without stored bytes. Setting a cover or a cover file ends it;
    // copies keep it.
    using CoverSource = std::function<QByteArray(qint64 id)>;
    void letCoverStayIn(CoverSource source);
    // The same for an item whose row was read without its cover's bytes:
    // they are read from source when asked (none there: no stored cover).
    // Nothing for an item holding bytes of its own or that is not stored.
    void readCoverFrom(CoverSource source);
    // The cover file ("pictureURL"): set only to an existing plain file
    // (which clears the stored bytes), else the empty text is stored.
    FolderItem imageFile() const;
    void setImageFile(const FolderItem& file);
    // The first book file; setting replaces the first of a non-empty list.
    FolderItem file() const;
    void setFile(const FolderItem& file);

    // What staging asks of the disk, read where the item is made (a worker:
    // AppImportStaging::itemForBook) and handed over with it, so that
    // staging on the event loop asks nothing: the canonical path of the first
    // file (empty without a file). None until read, and once the first file
    // is another than the one it was read for.
    std::optional<QString> firstFileCanonicalPath() const;
    void setFirstFileCanonicalPath(const QString& canonicalPath); // of file() as it stands

    // ---- Packed lists
    QStringList authors() const;
    void setAuthors(const QStringList& authors);
    QStringList keywords() const;
    void setKeywords(const QStringList& keywords);
    QStringList notes() const;
    void setNotes(const QStringList& notes);
    QStringList rightsHolder() const;
    void setRightsHolder(const QStringList& holders);
    QList<Pair> identifiers() const;                 // (type, value)
    void setIdentifiers(const QList<Pair>& identifiers);
    // The sort forms the book's file gives its authors (ZNTEBook::
    // authorSortForms): author -> sort form; null when none.
    Dictionary authorSortForms() const;
    void setAuthorSortForms(const Dictionary& forms);

    // ---- Files, locations and translated copies
    // The book files of "urlpath", in order (other entries give nothing).
    QList<FolderItem> filesList() const;
    // Replaces "urlpath" with the e-book and comic files among files.
    void setFilesList(const QList<FolderItem>& files);
    QStringList urls() const;                        // every entry of "urlpath"
    // Replaces "urlpath" with the entries that pass: "file:" URLs with a book
    // extension, "http" URLs, and any entry of a cloud item.
    void setUrls(const QStringList& urls);
    QString rawUrlPath() const;
    QString rawUrlLocalizedPath() const;
    QString rawRightsHolder() const;                 // "rightsHolder" as stored, packed
    QList<FolderItem> filesLocalizedList() const;
    // Each book file with the name of its folder as its language.
    void setFilesLocalizedList(const QList<FolderItem>& files);
    // One localised format per entry with a language part; others skipped.
    FormatList formatsLocalizedList() const;

    // ---- Formats and merging
    bool hasMultipleFormats() const;                 // "urlpath" holds more than one entry
    FormatList formatsList(bool withLocalized) const;
    QStringList formatsExtensionsList() const;
    QString formatExtension() const;                 // the first of formatsExtensionsList, or ""
    // Fills what is empty here from other and adds its missing files, authors,
    // identifiers, keywords and notes; this item's values always win.
    void merge(const DBResourceForImport& other);
    // The two-letter code of the item's language; empty when it names none.
    QString languageCode() const;
    // other, this book in another language, joins as translated copies: its
    // local files, each in other's language, unless a copy in that language
    // with the file's extension is here already. Nothing else of other is
    // taken (its title and metadata are the translation's). False when
    // nothing joined, or other's language has no two-letter code.
    bool mergeAsTranslation(const DBResourceForImport& other);

    // ---- Reviews (not columns: the session database stores them apart)
    ReviewList& reviews() { return mReviews; }       // the item's own list
    const ReviewList& reviews() const { return mReviews; }
    void setReviews(const ReviewList& reviews) { mReviews = reviews; }

    // ---- Edit mode: a snapshot to tell whether a form changed the row
    void enterEditMode();
    void exitEditMode() { mCachedVersion.reset(); }
    bool contentsChanged() const;

    // ---- The first file
    // Its metadata record, read once and kept; none when it gives none
    // (asked again next time). The item is not changed.
    ZNTEBookLib::ZNTEBookRef eBook();

protected:
    ZNTObjectRef p_clone() const override;           // the row copied (bytes included), no reviews, no caches
    bool p_isKeyPicture(const QString& key) const override; // never: covers stay bytes

private:
    QString pp_text(QLatin1String key) const;
    qint64 pp_integer(QLatin1String key) const;
    bool pp_isCloudItem() const;
    QList<FolderItem> pp_filesList(QLatin1String key) const;
    void pp_setFilesList(QLatin1String key, const QList<FolderItem>& files);

    std::shared_ptr<DBResourceForImport> mCachedVersion;
    ZNTEBookLib::ZNTEBookRef mCachedBook;
    std::optional<std::pair<QString, QString>> mFirstFileFacts; // (the path read, its canonical path)
    ReviewList mReviews;
    CoverSource mCoverSource;                        // where the stored bytes are, when the item let them go
};
