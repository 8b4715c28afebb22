#pragma once
// AppBookFiles: the book files of a library folder, for the application
// object (which forwards its book-file operations here):
//  - where a book's folder lies below "Books" and how a path becomes a
//    library-relative location (AppBookFilesFolders.cpp);
//  - copying a book's files into its folder, with the metadata files beside
//    them, and the recovery of copies a killed process left
//    (AppBookFilesCopy.cpp);
//  - removing a book's files, the cover store and the clean-up of empty
//    folders (AppBookFilesRemoval.cpp, AppBookFilesCovers.cpp).
//
// Library layout (frozen: every library folder holds it):
//   <library>/Books/<type>/<first author, or a comic's series>/[<series>/]
//            [<number, 4 digits>-]<title>[_<id>]/
//                 <title>_<id>.<ext>, <title>_<id>_<lang>.<ext>  the book's files
//                 cover.jpg, metadata.opf, reviews.plist         its metadata
//   <library>/Covers/<uid>.jpg        covers of collections and folderless books
//   <library>/.fvpending/<n>.plist    notes of copies in flight (see below)
// Every level of a book folder is one safe name (AppFileNames), a plain
// folder (a link there is never followed) and stays below "Books". The "_<id>" folder is taken when the folder the metadata
// names already holds another book's files: two books never share one.
//
// Rules of copying (bookCopyToLibrary):
//  1. A copy is written under a temporary name (".fvcopy-*.part") in the
//     destination folder, flushed to disk and renamed over the destination:
//     a failed or killed copy never leaves a partial file under a book's
//     name, and an existing destination stays until the new one is whole.
//  2. Before any copy is made its destination is listed in a note in the
//     library folder (written whole). The book's formats are then stored
//     (formatStore) and the note deleted; only then does a source go to the
//     trash (or, for a move, get deleted). A kill at any point loses no book:
//     recoverInterruptedCopies, run when a library opens and before any
//     copy starts, deletes temporary files and noted copies that no stored
//     format names.
//  3. A source inside a library is only ever copied. A destination that is
//     the source itself is kept as it is.
//
// Removal deletes only files inside the library folder, and a book folder
// only at book depth below "Books". Nothing here follows or deletes what a
// link points to.
//
// Threads: every operation runs on its caller's thread and may run on
// several threads at once for different books; none of it belongs on the
// interface thread (it waits on the disk). A book object is used by one
// thread at a time. The default format store serialises its writes with a
// lock of its own; a library that another thread uses at the same time needs
// a store that goes through that thread (setFormatStore).
//
// Failures: a missing object (no book, no folder, no file) ends quietly with
// none or false. A file operation that fails (copy, move, write, delete) is
// reported through the error-report service with the system's message and
// answered false; nothing that failed is reported as done.

#include "app/base/AppPreference.h"
#include "core/FolderItem.h"
#include "core/ZNTDataReference.h"
#include "core/Variant.h"
#include "core/ZNTObject.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class AppBookFiles {
public:
    // Names in a library folder (frozen).
    static constexpr QLatin1String kBooksFolder{"Books"};
    static constexpr QLatin1String kCoversFolder{"Covers"};
    static constexpr QLatin1String kPendingFolder{".fvpending"};
    static constexpr QLatin1String kTemporaryPrefix{".fvcopy-"};
    static constexpr QLatin1String kTemporarySuffix{".part"};

    // Stores the changed format locations of a book; false when they were
    // not stored. By default the library database that owns the book's
    // record stores them (updateBookFormats); a book of none is not stored,
    // so its copies are undone.
    using FormatStore = std::function<bool(const AppBookRef& book)>;

    // The preferences read here ("modifyFileNameAtStoring", "moveToTrash");
    // none reads the defaults (names after the title, no trash).
    explicit AppBookFiles(std::shared_ptr<const AppPreference> preferences = nullptr);

    void setFormatStore(FormatStore store) { mFormatStore = std::move(store); } // none: the default

    // ---- Book folders and relative locations (AppBookFilesFolders.cpp)

    // "Books" of the current library folder; none without one. Not created.
    FolderItem booksFolder() const;
    // The book's folder: the parent of its stored main file when the book is
    // stored in the library, else the folder its metadata names (see the
    // layout), every missing level created with create, else none as soon
    // as one is missing. None for no book or an invalid one.
    FolderItem bookRootInLibrary(const AppBookRef& book, bool create) const;
    // The library-relative location ("Books/...", no leading "/") of the
    // file at path, relative to base when it is a folder, else to the
    // current library folder. None when the path, links and ".." resolved,
    // does not lie inside that folder.
    std::shared_ptr<ZNTCoreLib::ZNTDataReference> p_createDataReferenceForRelativePath(const QString& path,
                                                                                      const FolderItem& base) const;
    // Whether the item exists and a folder above it (links resolved) holds
    // "Folvane.fvl".
    static bool isFolderitemOwnedByAnAppLibrary(const FolderItem& item);

    // ---- Copies into the library (AppBookFilesCopy.cpp)

    // One call's copies: the note of their destinations, the formats whose
    // location changed (and what it was) and the sources to release once
    // the formats are stored. commit() deletes the note and releases the
    // sources; a journal dropped without commit() undoes its new copies and
    // puts the locations back. One thread.
    class CopyJournal;

    // The whole book: metadata files, then every format and translated
    // format, then the store, then the sources released (rules 1-3). True
    // when every file was copied and the formats were stored; on a failed
    // store every new copy is undone. copy false moves sources that lie
    // outside every library.
    bool bookCopyToLibrary(const AppBookRef& book, bool copy) const;
    // The book's ordinary formats into its folder (created); nothing else.
    // Without a journal the copies stay noted until the next recovery, and
    // no source is released: the caller stores the formats.
    bool pp_bookAddFilesToLibrary(const AppBookRef& book, bool copy, CopyJournal* journal = nullptr) const;
    // One format's file into folder under the name rule, its location made
    // relative to libraryFolder. False when it has no file, when its name
    // cannot be made (a translated format without a two-letter code) or the
    // copy failed (reported); the location is then unchanged.
    bool pp_bookCopyFormatToLibrary(const FolderItem& folder, const DBResourceFormatRef& format,
                                    const AppBookRef& book, bool copy, const FolderItem& libraryFolder,
                                    CopyJournal* journal = nullptr) const;
    // The name of a format's copy for a book (see the layout): after the
    // title (renaming on) or after the source's name; empty when it cannot
    // be made.
    static QString copyName(const QString& title, qint64 id, const QString& sourceName, bool renaming,
                            const QString& language, bool translated);
    // Deletes temporary copies below "Books" and the noted copies that no
    // stored format names, then the notes; answers how many files went.
    static qint64 recoverInterruptedCopies(const AppDatabaseRef& library);

    // ---- Metadata folder (AppBookFilesCopy.cpp)

    // Writes cover.jpg (when the book has a cover), metadata.opf and, with
    // reviews, reviews.plist into the book's folder and answers it; none when
    // there is no folder (create false) or a file could not be written
    // (reported).
    FolderItem bookStoreMetadataToLibrary(const AppBookRef& book, bool create) const;

    // ---- Removal (AppBookFilesRemoval.cpp)

    // Deletes the book's files inside the library, then its folder unless a
    // visible book file of another is still in it. A book without folder only
    // loses its cover in "Covers".
    void bookRemoveFromLibrary(const AppBookRef& book) const;
    void pp_bookRemoveFormatsFromLibrary(const AppBookRef& book) const;
    // Deletes the folders below the type folders of "Books" that are empty
    // when met; answers how many went. Links are neither entered nor deleted.
    static qint64 booksFolderCleanup(const AppDatabaseRef& database);

    // ---- Covers (AppBookFilesCovers.cpp). Owners: AppBook, AppBookCollection;
    // any other object has no cover file.

    FolderItem coversFolder() const;                 // "Covers" of the current library; none without one
    FolderItem bookCoverFile(const ZNTObjectRef& owner) const; // an existing file, or none
    QImage bookCoverOpen(const ZNTObjectRef& owner) const;
    void bookCoverSave(const ZNTObjectRef& owner) const;
    void bookCoverRemove(const ZNTObjectRef& owner) const;
    static quint64 totalSizeOfLibraryPictures(const AppDatabaseRef& database);

    // ---- Test seams
    // Called after each piece of a copy is written (the destination and the
    // bytes so far of total); false makes the copy fail there. Any thread.
    using CopyHook = std::function<bool(const FolderItem& destination, qint64 written, qint64 total)>;
    static void testOnlySetCopyHook(CopyHook hook);

private:
    friend class CopyJournal;
    FolderItem pp_libraryFolderOf(const AppBookRef& book) const;
    FolderItem pp_coversFolderOf(const FolderItem& libraryFolder) const;
    bool pp_storeFormats(const AppBookRef& book) const;

    std::shared_ptr<const AppPreference> mPreferences;
    FormatStore mFormatStore;
};

class AppBookFiles::CopyJournal {
public:
    explicit CopyJournal(const FolderItem& libraryFolder);
    ~CopyJournal();                                  // undo() unless committed
    CopyJournal(const CopyJournal&) = delete;
    CopyJournal& operator=(const CopyJournal&) = delete;

    // Lists destination in the note (rewritten whole) before it is made;
    // false when the note could not be written (reported).
    bool note(const FolderItem& destination);
    // A copy made: whether its destination was new, the format's previous
    // location, and the source to release after the store (trash, or delete
    // for a move; none to keep it).
    enum class Release { Keep, Trash, Delete };
    void made(const FolderItem& destination, bool wasNew, const DBResourceFormatRef& format,
              const AppBook::DataReferenceRef& previous, const FolderItem& source, Release release);
    bool hasCopies() const { return !mMade.isEmpty(); }
    // The formats are stored: the note goes, then the sources are released.
    void commit();
    // The caller stores the formats later: the note stays for the recovery
    // to settle, no source is released and nothing is undone.
    void leaveNoted();
    // The new copies deleted, the locations put back, the note deleted.
    void undo();

private:
    struct Made {
        FolderItem destination;
        bool wasNew = false;
        DBResourceFormatRef format;
        AppBook::DataReferenceRef previous;
        FolderItem source;
        Release release = Release::Keep;
    };
    FolderItem mLibraryFolder;
    FolderItem mNote;                                // none until the first note
    QStringList mNoted;                              // library-relative paths
    QList<Made> mMade;
    bool mDone = false;
};
