#pragma once
// AppBook: a library book as the whole application sees it: its metadata
// record (ZNTEBook), its row of table "resource" (DBResource), its formats
// and the files behind them, its reviews, its annotation records and its
// status bits. Lists, shelves, forms, imports, exports and the library
// database pass books around as std::shared_ptr<AppBook>.
//
// Truth and images of it:
//  - The metadata record is the truth while the book is in use. resource()
//    brings the record's mapped columns up to date from it on every call
//    (the record is made on first use); annotations() does the same for the
//    annotation records. Status bits live in the book and reach the record's
//    "status" column only through resource().
//  - A book made from a record shares that record; one made from a metadata
//    record shares that record. The format, review and annotation records
//    the book holds are the caller's objects, not copies.
//
// Formats: one main format (resourceFormat, built from the metadata record
// on first use; its format name "???" is the placeholder of a book without a
// file), other formats (at most one per format name, letter case ignored)
// and localised copies. A format's file is found through its location; a
// library-relative location (DBLocation) is resolved below a base folder:
// the root folder given when it is a folder, else the current library folder
// (AppModelEnvironment). A book's own root folder is the one of the library
// that owns its record (ownerDBRootFolder).
//
// Dictionary form (serialize/deserialize): the book's metadata, status,
// identifiers and reviews under text keys (see AppBookDictionary.cpp), the
// content of a package's "metadata.plist" and of the citation engine's book
// list. Texts travel as UTF-8, the description and citation data in Base64.
//
// Nothing here reports an error code or throws; absent things answer none,
// false or the empty text. None of it takes a lock: a book is used by one
// thread at a time.

#include "base/AppLocalization.h"
#include "core/Pair.h"
#include "core/ZNTObject.h"
#include "core/gui/ZNTViewableItem.h"
#include "database/generic/ZNTDBRow.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "ebook/record/ZNTEBook.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <optional>

// What one export of several books into one folder keeps across them
// (AppBook::exportBook, the format files): the files it has put there, so
// that a book whose file has the bytes of another's still gets its own copy
// (only a file an earlier export left counts as this book's, already
// there), and how many it copied and found there already.
struct FolderExportTally {
    QSet<QString> placed;                            // the paths this export put in the folder
    qint64 copied = 0;
    qint64 present = 0;
};

class AppBook : public ZNTCoreLib::ZNTObject, public ZNTShelvable {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    // Status bits of the book, in its status and in the record's "status"
    // column (frozen: stored in every library). Other bits mean nothing here
    // and are kept as they are.
    enum BookStatusFlags : qint64 {
        InUse = 1,
        Scheduled = 2,
        Finished = 4,
        Removable = 8,
        Favorite = 16,
        Wished = 32,
    };

    using FormatList = QList<DBResourceFormatRef>;
    using AnnotationList = QList<DBAnnotationsRef>;
    using ReviewList = QList<DBReviewsRef>;
    using DataReferenceRef = std::shared_ptr<ZNTCoreLib::ZNTDataReference>;

    static constexpr QLatin1String kPlaceholderFormat{"???"};
    static constexpr QLatin1Char kRightsHolderSeparator{'|'};   // frozen: the record's "rightsHolder"
    static constexpr QLatin1String kDatabaseSourceSuffix{"_DATABASE"};

    // ---- Construction, mapping, status, equality (AppBook.cpp) ----

    // An empty book: a new metadata record and a new record whose title and
    // sort title are empty (so not storable). Not valid.
    AppBook();
    // The book of a stored row: a new metadata record filled from record
    // (shared); basicInfo says that only the basic information is loaded.
    // No record: an empty book without a record, not valid.
    AppBook(const DBResourceRef& record, bool basicInfo);
    // The book of a metadata record (shared); the record comes with resource().
    explicit AppBook(const ZNTEBookLib::ZNTEBookRef& book);
    // A basic book over a row of "resource" read as plain values: it holds
    // the row alone, and makes its record (owner: owner) and its metadata
    // record from it on first use, exactly as AppBook(DBResource(row's
    // dictionary), true) would have them. Lists of many books are made so.
    AppBook(ZNTDatabaseLib::ZNTDBRow row, const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner);

    // A basic book over a row whose record is not made yet: the record it
    // will make gets owner instead (when it was to have one), nothing is
    // made, and the answer is true. False for any other book.
    bool setPendingRecordOwner(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner);

    bool isValid() const override;                   // a metadata record that is valid (has a title)
    bool existsInDB() const;                         // the record is there and stored (id != 0); does not map
    bool isBasic() const { return mBasicInfo; }
    // Light reads for views that hold many books: a basic book over a row
    // answers from the row without making its records; any other book from
    // its record. The stored id (0: not stored) and picture id (0: none).
    qint64 storedID() const;
    qint64 storedPictureID() const;
    // The record as it is, without first bringing it up to date with the
    // metadata as resource() does: its id, uid, picture id and owner, which
    // that never changes, for readers of many books. None while the book has
    // no record (resource() makes one).
    std::shared_ptr<const DBResource> currentRecord() const { return pp_record(); }
    ZNTEBookLib::ZNTEBookRef book() const { return pp_book(); }
    // The book's record, the same object on every call, made when missing
    // ("Untitled", a fresh uid). For a valid book its title, audience,
    // status, language, genre, rating, type code, publication date and rights
    // holders are first set from the metadata record, and its sort title
    // when that is empty; id, uid and picture id never change here. A book
    // without a publication date leaves the column empty.
    DBResourceRef resource() const;
    QString titleForSort() const;                    // "" without a metadata record
    void updateTitleSort();                          // the record's sort title := titleForSort()
    // The sort form of a title: a first word that is a skipped word of the
    // language (the system's first language when none is given) moves behind
    // the rest after ", " ("The Hobbit" -> "Hobbit, The"); anything else stays.
    static QString adjustTitleForSort(const QString& title, const QString& language);
    // The root folder of the library that owns the book's record, kept once
    // known; none for a book that never belonged to one.
    FolderItem ownerDBRootFolder() const;

    qint64 status() const { return mStatus; }
    void setStatus(qint64 status) { mStatus = status; } // stored as given, no coupling
    // One bit each. Setting favourite or wished clears removable; setting
    // removable clears favourite; clearing a bit clears only that bit.
    // statusWithFlag gives what a setter makes of a status word.
    static qint64 statusWithFlag(qint64 status, qint64 flag, bool value);
    bool inUse() const;
    void setInUse(bool value);
    bool scheduled() const;
    void setScheduled(bool value);
    bool finished() const;
    void setFinished(bool value);
    bool removable() const;
    void setRemovable(bool value);
    bool favorite() const;
    void setFavorite(bool value);
    bool wished() const;
    void setWished(bool value);

    // ---- Formats and file locations (AppBookFormats.cpp) ----

    // The main format, built from the metadata record on first use (format
    // name "???" when it names none); never none.
    DBResourceFormatRef resourceFormat();
    // A new list of the book's own records: the main format (not the
    // placeholder), then the other formats, each given the record's id.
    FormatList availableFormats();
    // Adds each record in order (see p_addFormat).
    void addFormat(const FormatList& formats);
    template <class... More>
    void addFormat(const DBResourceFormatRef& first, const More&... more)
    {
        addFormat(FormatList{first, more...});
    }
    // Takes the format of that name out of the book and answers it (none when
    // the book has no such format; localised copies are never removed).
    // Removing the main format makes the last other format the main one.
    // The format's file goes to the Trash when the caller asks, or when the
    // book is stored in its library and the file lies inside that library's
    // folder; a file elsewhere is never touched unless asked for.
    DBResourceFormatRef removeFormat(const QString& format, bool moveToTrash);
    bool hasFormat(const QString& format);           // among availableFormats; false for ""
    void hideFormatsToDB(bool value);                // on availableFormats
    bool isStoredInLibrary();                        // the main format's location is library-relative
    FolderItem firstAvailableFile();                 // main format first, then the others; none
    // The localised copies (the book's own list), each given the record's id.
    const FormatList& availableLocalizations();

    // The file a format names, when it exists.
    static FolderItem fileForFormat(const DBResourceFormatRef& format, const FolderItem& rootFolder);
    // "<a href="file URL">PDF</a>" for an existing file, "<strong>EPUB</strong>"
    // for a missing one, "" for a missing placeholder; a localised copy is
    // named by its language. Texts are escaped.
    static QString htmlLinkForFormat(const DBResourceFormatRef& format, const FolderItem& rootFolder);
    // A reference that names the file directly: a "urlType" reference for
    // an existing library-relative file (none when missing), else a copy of
    // the stored location.
    static DataReferenceRef relativeToAbsoluteFormatLocation(const DBResourceFormatRef& format,
                                                             const FolderItem& rootFolder);
    // The library-relative location of a file given by its absolute path:
    // the path below the base folder ("Books/A/a.epub"). None when the
    // stored location is already relative, names no existing file, or the
    // path does not lie below the base folder.
    static DataReferenceRef absoluteToRelativeFormatLocation(const DBResourceFormatRef& format,
                                                             const QString& absolutePath,
                                                             const FolderItem& rootFolder);

    // ---- Annotations and reviews (AppBookAnnotations.cpp) ----

    // The annotation records brought into line with the metadata record (in
    // place; records that still match keep their place and id) and returned.
    const AnnotationList& annotations();
    // Spreads the records over the metadata record (notes, keywords and
    // identifiers replaced; description, source and citation data set where
    // a record names them) and keeps the list as the book's.
    void setAnnotations(const AnnotationList& annotations);
    const ReviewList& availableReviews() const { return mReviews; }
    void setAvailableReviews(const ReviewList& reviews) { mReviews = reviews; } // taken as given
    // Adds each review that has content and is not held yet (same non-zero
    // id, or the same content, letter case ignored).
    void addReview(const ReviewList& reviews);
    template <class... More>
    void addReview(const DBReviewsRef& first, const More&... more)
    {
        addReview(ReviewList{first, more...});
    }

    // ---- Book kinds (AppBookKinds.cpp; the kinds of files and formats: AppBookKinds) ----
    // A viewable format whose file is present.
    virtual bool canBeRendered();
    // The book's viewable formats whose files are present (its own records);
    // a library-relative file is looked for in the book's own library
    // (ownerDBRootFolder), else in the current one.
    virtual FormatList viewableFormats();

    // ---- Text form (AppBookTextForm.cpp) ----
    // The book as one property-list text: its dictionary form, the owning
    // library's folder, its cover and the absolute URLs of its files.
    QString toString();
    // Fills a new, empty book from such a text. Files are taken only when
    // they lie inside the library folder the text states and carry a book
    // extension; a text naming anything else gets no formats. A text that is
    // not a dictionary property list changes nothing.
    void fromString(const QString& text);

    // ---- Folders (AppBookFolder) ----
    // A book's package, its Calibre-style folder and the copy of its files,
    // read and written by AppBookFolder (which says their layouts and kinds).

    // Writes the package into folder (or beside a file); nothing when absent.
    void serialize(const FolderItem& folder) override;
    // Status 0, then the package read when folder is one (it holds
    // "<its name>.fvbook"); otherwise kErrorNoPackage and nothing read.
    void deserialize(const FolderItem& folder) override;
    // error() of a folder that holds no book package (not status(): the
    // book's marks). Frozen: the object's unreadable-file code.
    static constexpr ZNTObject::Status kErrorNoPackage = ZNTObject::Status::UnreadableFile;
    // A book built from a folder: a new empty metadata record, then the
    // import; error() kErrorFolderNotRead when the folder gave no book.
    AppBook(const FolderItem& folder, ImportSource importKind);
    static constexpr ZNTObject::Status kErrorFolderNotRead = ZNTObject::Status::UnreadableFile;
    // Imports again: a new metadata record, formats and annotations
    // emptied; reviews, localised copies and the record stay.
    virtual void importFolder(const FolderItem& folder, ImportSource importKind);
    // tally: what an export of several books into one folder holds across
    // them (the format files only; none: this book alone).
    virtual FolderItem exportBook(const FolderItem& destination, ExportKind exportKind,
                                  FolderExportTally* tally = nullptr);
    // Replaces the metadata record (a book read from a folder takes its file's).
    void setBook(const ZNTEBookLib::ZNTEBookRef& book) { mBook = book; }

    // ---- Covers and icons (AppBookCovers.cpp) ----
    // Pictures are new on every call (resources opened anew); any thread.

    // The cover: the metadata record's own cover (unless a placeholder:
    // zntPictureIsPlaceholder), else the picture the owning library stores
    // for the record's picture id, else bookCoverDefault.
    virtual QImage imageForCover();
    // The bytes of the library book folder's cover.jpg: the record's own
    // cover as it is when it is a JPEG (decoding and encoding it again would
    // cost most of a copy's time and lose detail), else imageForCover() as
    // JPEG of quality 80; none without a picture.
    std::optional<QByteArray> coverFileBytes();
    // The shelf image: imageForCover() with its status ribbon
    // (withStatusRibbon). The cover the package and folder exports store
    // never carries it.
    QImage image() override;
    // The cover with the ribbon of the first status that holds (finished
    // green, in use red, scheduled grey) in its top right corner, drawn on a
    // copy; the cover itself without such a status or ribbon picture. The
    // one drawing of the ribbon, for books and for covers read elsewhere.
    static QImage withStatusRibbon(const QImage& cover, qint64 status);
    // The generated cover: the template of the book's kind (by its main
    // format) with title, authors and publisher written on it; the plain
    // e-book template without a valid book; none without a template picture.
    static QImage bookCoverDefault(AppBook* book);
    // What a generated cover shows, read from a book on the thread that
    // uses it; plain values, so that the cover can be drawn on any thread
    // while the book is busy elsewhere. No book (or one without a valid
    // record): valid false, drawn as the plain e-book template.
    struct DefaultCoverText {
        bool valid = false;
        qint64 kind = 0;                             // coverTypeForFormat of the main format
        QString title;
        QStringList authors;
        QString publisher;
    };
    static DefaultCoverText defaultCoverText(AppBook* book);
    // bookCoverDefault of a book that showed text. Any thread, several at once.
    static QImage bookCoverDefault(const DefaultCoverText& text);
    // The cover kind (AppLocalization::coverType) of a format name: 1 for a
    // comic-book extension, 2 for "pdf", 0 for anything else, placeholders
    // and names without a reader included.
    static qint64 coverTypeForFormat(const QString& format);
    // The icon of one status flag or of a format, fitted into size (aspect
    // ratio kept) when one is given; none for a combination of flags, an
    // unknown flag, empty text or no record.
    static QImage iconForStatus(qint64 flag, const std::optional<QSize>& size = std::nullopt);
    static QImage iconForFormat(const QString& format, const std::optional<QSize>& size = std::nullopt);
    static QImage iconForFormat(const DBResourceFormatRef& format,
                                const std::optional<QSize>& size = std::nullopt);

    // ---- Merging (AppBookMerge.cpp) ----

    // Completes this book from another book of the same work: its main
    // format is added (p_addFormat), and each of fifteen metadata fields that
    // is empty here is taken from the other book when it has it there. Lists
    // are taken whole, never united. An absent or invalid other book, or this
    // book itself, changes nothing.
    void addBook(const std::shared_ptr<AppBook>& other);

    // ---- Dictionary form (AppBookDictionary.cpp) ----

    Dictionary serialize() const override;           // a new dictionary; "status" alone without metadata
    // Applies the keys it knows (letter case ignored), ignores the others;
    // none changes nothing. Without a metadata record only "status" applies.
    void deserialize(const Dictionary& data) override;

    // --- Classification, extended information and the reader of the
    // book's file (AppBookClassification.cpp; the last in AppBookFormats.cpp)
    // The small questions lists, forms, imports and searches ask about a
    // book, an extension or a folder. Any thread; nothing here throws or
    // reports an error (a missing book or record answers false, none or the
    // localised "Untitled").

    // The full book for book: a basic book whose record is stored in a
    // library (AppBookOwnerLibrary as the record's owner) is loaded anew from
    // that library on every call (bookByID), and the library's answer is
    // returned as it is, none included; the basic book itself is not
    // changed. Any other book is answered itself; none for none.
    static std::shared_ptr<AppBook> bookExtendedInfo(const std::shared_ptr<AppBook>& book);
    // The shelf caption: the metadata record's title as it is, the empty
    // title included; the localised "Untitled" only without a record.
    QString label() const override;
    // The icon of the web service that a metadata record's data came from
    // (its metadataSourceType: "GOOGLE_BOOKS", "OPENLIBRARY" ..., letter case
    // ignored), read from the resource folder "mdsourceicons"; none for any
    // other key or a missing resource. A new picture on every call.
    static QImage iconForMetadataSource(const QString& sourceKey);
    // The book's kind as stored. The record's "type" column and the metadata
    // record both hold the code ("monogrph", "comic" ...), never its label,
    // so a book saved after the interface language changed writes the code
    // it was read with. A text that is no known code (a file's own type, a
    // label a form or a service gave) stands for the code whose label it is
    // in the interface language, else for itself. "" without a record.
    QString typeCode() const;
    // For showing only: the label of a known code in the interface language;
    // any other text as it is.
    QString typeLabel() const;
    // An academic work: citation data, or a type code (typeCode) among the
    // static lists' academic types.
    static bool isBookAcademicWork(const std::shared_ptr<AppBook>& book);
    // Fit for citation data: an academic work, or a type code among the
    // further citation-data types.
    static bool isBookSuitableForCitationData(const std::shared_ptr<AppBook>& book);
    // What an import finds in a folder, the first that holds: not a folder
    // (or none) Folder; extension "rtfd" RTFDPackage; an HTML book
    // (AppBookReaders::isEBookHTML) HTMLFolder; "Folvane.fvl" in it
    // AppLibrary; "<its own name>.fvbook" in it BookPackages; "metadata.opf"
    // in it OPFFolder; else Folder. The folder walker takes RTFDPackage and
    // HTMLFolder as one book file and opens BookPackages and OPFFolder as
    // books (AppBook(folder, kind)).
    static AppLocalization::wellKnownImportLocations bookDirectoryType(const FolderItem& folder);

    // Gives the metadata record a new archive consumer (AppBookReaders::
    // makeConsumer) on the main format's file, resolved below the owning
    // library; the imports of folders and packages call it once the record
    // and formats are in place. False, and the record unchanged, without a
    // record, without an existing main file or without a consumer maker.
    bool attachArchiveConsumer();

protected:
    // Another valid book is the same book when both records are stored with
    // one id, or their uids agree, or the titles agree and the authors of
    // one are all among the other's (either way round).
    bool p_checkForEquality(const ZNTObject& other) const override;
    // A book of its own for another thread (a report built on a worker):
    // copies of the metadata record, the record (same id and owner), the
    // formats (same owners), reviews and annotations, with the status and
    // the root folder known. Nothing is read from a library.
    ZNTObjectRef p_clone() const override;

    bool p_statusFlagEnabled(qint64 flag) const;     // a bit in common with the status
    void p_setStatusFlagEnabled(qint64 flag, bool value); // flips the flag's bits only when the state differs

    // The add step: an invalid record or one without location is ignored; a
    // localised one joins the localised copies; the first real one becomes
    // the main format (over a placeholder) and gives the metadata record its
    // location; one named like the main format only redirects the metadata
    // record's location; one named like another format lends that format its
    // location; any other joins the other formats.
    void p_addFormat(const DBResourceFormatRef& format);
    void p_addReview(const DBReviewsRef& review);

    // The texts of a list value (the property-list reader's lists); an empty
    // list for anything else.
    static QStringList pp_stringValues(const QVariant& value);

private:
    // The metadata record and the record; a book over a row makes them from
    // it here, on first use.
    const ZNTEBookLib::ZNTEBookRef& pp_book() const;
    const DBResourceRef& pp_record() const;
    qint64 pp_recordID() const;                      // resource()->id(), the record left as it is
    // The metadata fields the constructor over a record takes from it.
    static void pp_fillFromRecord(ZNTEBookLib::ZNTEBook& book, const DBResource& record);
    // The pending row (neither record made yet), else none.
    const ZNTDatabaseLib::ZNTDBRow* pp_pendingRow() const;

    static FolderItem pp_baseFolder(const FolderItem& rootFolder);
    static bool pp_liesInside(const FolderItem& file, const FolderItem& folder);
    // The item a library-relative path ("/"-separated) names below folder,
    // whether or not it exists; none for a path that would leave the folder.
    static FolderItem pp_fileBelow(const FolderItem& folder, const QString& relativePath);

    qint64 mStatus = 0;
    mutable ZNTEBookLib::ZNTEBookRef mBook;          // through pp_book(): made from mRow when it is pending
    mutable DBResourceRef mDBResource;               // made on first use, also from const calls
    // The row a basic book was read from, until both records are made from it.
    mutable ZNTDatabaseLib::ZNTDBRow mRow;
    mutable std::shared_ptr<ZNTDatabaseLib::ZNTDBController> mRowOwner;
    FormatList mOtherFormats;
    ReviewList mReviews;
    DBResourceFormatRef mMainFormat;
    AnnotationList mAnnotations;
    FormatList mLocalizedFormats;
    bool mBasicInfo = false;
    mutable FolderItem mmOwnerDBRootFolder;
};

using AppBookRef = std::shared_ptr<AppBook>;
