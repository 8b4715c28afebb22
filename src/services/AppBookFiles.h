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
//   <library>/.fvpending/<n>.plist    notes of work in flight (LibraryPendingNotes)
// Every level of a book folder is one safe name (AppFileNames), a plain
// folder (a link there is never followed) and stays below "Books". The "_<id>" folder is taken when the folder the metadata
// names already holds another book's files: two books never share one.
//
// Rules of copying (bookCopyToLibrary, booksCopyToLibrary):
//  1. A copy is written under a temporary name (".fvcopy-*.part") in the
//     destination folder, flushed to disk and renamed over the destination:
//     a failed or killed copy never leaves a partial file under a book's
//     name, and an existing destination stays until the new one is whole.
//     A call copying several books writes all their temporary files, flushes
//     them (together, or each on its own on the threads that wrote them),
//     then renames them.
//  2. Before any temporary file is made in a book folder, the folder and
//     the destinations of its copies are listed in a note in the library
//     folder (written whole and flushed, once per call); the folders a call
//     may make are listed there before it makes any. The books' formats
//     are then stored (formatStore; several books in one transaction) and
//     the note deleted; only then does a source go to the trash (or, for a
//     move, get deleted). A kill at any point loses no book:
//     recoverInterruptedCopies, run when a library opens and before any
//     copy starts, deletes temporary files in the noted folders and noted
//     copies that no stored format names. The recovery settles only the
//     notes whose owner is gone (LibraryPendingNotes), and runs only in the
//     program that holds the library (LibraryHold): another program's
//     copies in flight are never touched.
//  3. A source inside a library is only ever copied. A destination that is
//     the source itself is kept as it is.
//  4. cover.jpg, metadata.opf and reviews.plist are made from the library's
//     record of the book: each is replaced whole by a rename, but not
//     flushed. After a power failure one may be empty or missing until the
//     book's metadata is stored again; nothing takes them as the truth
//     about a book of the library (the database is), and a reader of a
//     broken one keeps the record it had.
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

#include "base/AppPreference.h"
#include "core/FolderItem.h"
#include "core/ZNTDataReference.h"
#include "core/Variant.h"
#include "core/ZNTObject.h"
#include "library/AppDatabaseRef.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace bookfiles {
class PathResolver;
}

class AppBookFiles {
public:
    // Names in a library folder (frozen).
    static constexpr QLatin1String kBooksFolder{"Books"};
    static constexpr QLatin1String kCoversFolder{"Covers"};
    static constexpr QLatin1String kPendingFolder = LibraryPendingNotes::kFolder;
    static constexpr QLatin1String kTemporaryPrefix{".fvcopy-"};
    static constexpr QLatin1String kTemporarySuffix{".part"};

    // Stores the changed format locations of a book; false when they were
    // not stored. By default the library database that owns the book's
    // record stores them (updateBooksFormats: the books of one call in one
    // transaction); a book of none is not stored, so its copies are undone.
    // A store set here is called once per book.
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
    // format, then the store, then the sources released (rules 1-4). True
    // when every file was copied and the formats were stored; on a failed
    // store every new copy is undone. copy false moves sources that lie
    // outside every library.
    bool bookCopyToLibrary(const AppBookRef& book, bool copy) const;
    // Several books, each as bookCopyToLibrary copies it, with one note per
    // library, one flush of all the copies and one transaction storing all
    // the books of a library: the way to copy many books (an import).
    // Answers, by position, what bookCopyToLibrary answers for each book; a
    // book that fails takes none of the others with it. The books may
    // belong to different libraries; one book appears once.
    QList<bool> booksCopyToLibrary(const QList<AppBookRef>& books, bool copy) const;
    // Copies whose formats the caller stores in a transaction of its own
    // (an import stores the books and their formats in one): nothing is
    // stored here; the metadata files are noted too, since their book may
    // yet not be stored; pending takes the notes and the sources until the
    // caller settles them after its commit (or its rollback).
    // How the call goes (PendingRun):
    // mayBegin, when given, is asked for each book (by position, in order)
    // before anything of it is written; a book it refuses is passed over:
    // nothing of it stays, and its answer is false.
    // runEach, when given, finds and makes the books' folders, writes
    // their files (their metadata files and temporary copies), then flushes
    // the copies, each file on its own, once all are written: each time it
    // calls each once for every position in [0, count), on threads of its
    // choosing, and returns when all are done; mayBegin is then asked on
    // those threads. The note and the renames stay on the calling thread, so
    // that a call makes one note however many threads write, and no copy is
    // put in place before every copy of the call is flushed.
    // ids, when given, are by position the ids the books will be stored
    // under (reserved ahead of their rows, LibraryBookIDs), for books not
    // stored yet: their folders and files are named after them. The caller
    // makes the library such a book's record's owner first (as its row
    // will): the copies go into the owner's folder.
    class PendingCopies;
    using MayBegin = std::function<bool(qsizetype book)>;
    using RunEach = std::function<void(qsizetype count, const std::function<void(qsizetype)>& each)>;
    struct PendingRun {
        MayBegin mayBegin;
        RunEach runEach;
        QList<qint64> ids;
    };
    QList<bool> booksCopyToLibrary(const QList<AppBookRef>& books, bool copy, PendingCopies& pending,
                                   const PendingRun& run = {}) const;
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
    // Settles the library's pending notes (LibraryPendingNotes) that a kill
    // left, then deletes them; run when a library opens, before any copy:
    //  - copies: deletes temporary copies below "Books" and the noted copies
    //    that no stored format names, then the noted folders this leaves
    //    empty (and the group and series folders above them left empty);
    //  - removals: deletes the files of the noted books whose rows are gone;
    //  - rewrites: writes the folder files of the noted books saved that
    //    differ from what the library holds (recoverSavedBooksFiles);
    //  - backups: removes the hidden folder of a backup that never ended.
    // Answers how many files of copies and of unfinished backups went. Only
    // the notes whose owner is gone, and nothing while another program holds
    // the library (it is held here meanwhile). progress, when given, hears
    // how far it is, in the notes' entries (books, files): once at the start
    // when there is anything to settle, then as it goes; its answer false
    // stops the recovery between two entries (a quit), the notes of the
    // work left kept whole for the next start.
    using RecoveryProgress = std::function<bool(qint64 done, qint64 total)>;
    static qint64 recoverInterruptedCopies(const AppDatabaseRef& library, const RecoveryProgress& progress = {});

    // ---- Metadata folder (AppBookFilesCopy.cpp)

    // Writes cover.jpg (when the book has a cover), metadata.opf and, with
    // reviews, reviews.plist into the book's folder (rule 4) and answers it;
    // none when there is no folder (create false) or a file could not be
    // written (reported).
    FolderItem bookStoreMetadataToLibrary(const AppBookRef& book, bool create) const;

    // ---- Removal (AppBookFilesRemoval.cpp)

    // Removes the books of those ids from the library: their rows in one
    // transaction (LibraryRemoval), then their files and folders as
    // bookRemoveFromLibrary deletes them. What is to be deleted is worked out
    // while the rows are there and noted with their commit (a removals
    // note): a kill after the commit leaves the note to the next start
    // (recoverInterruptedCopies), which finishes the removal. True when
    // every book of those ids that the library holds went; nothing of them
    // goes when the commit fails. On the thread of db's connection.
    bool removeBooksFromLibrary(AppDatabase& db, const QList<qint64>& ids) const;
    // Deletes the book's files inside the library, then its folder unless a
    // visible book file of another is still in it, then the author, series
    // and type folders that this leaves empty. A book without folder only
    // loses its cover in "Covers". Call it while the book's rows are there:
    // its folder and cover may be named after its id and uid.
    void bookRemoveFromLibrary(const AppBookRef& book) const;
    void pp_bookRemoveFormatsFromLibrary(const AppBookRef& book) const;
    // Deletes the folders below the type folders of "Books" that are empty
    // when met, and those above them that this leaves empty (the type
    // folders stay); answers how many went. Links are neither entered nor
    // deleted.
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
    // Asked before each copy written is flushed (on runEach's threads there);
    // a system error number other than 0 is taken as the flush's answer (the
    // flush is not made). Any thread.
    using FlushHook = std::function<int(const FolderItem& destination)>;
    static void testOnlySetFlushHook(FlushHook hook);
    // Called at the steps of a copy that a kill may fall between: the note
    // written (its file), a metadata file's temporary file written but not
    // yet renamed (the file it replaces), the copies of a call flushed (no
    // item), a copy renamed into place (its destination), the formats of a
    // call stored, before its notes go (no item). A removal and a save of
    // books (storeBooksThenFiles) announce their note (Noted, before their
    // rows' commit) and their commit (Committed, before their files are
    // deleted or written); a save, the mark of its note in the library
    // (Marked, the last step before the commit); a removal, each book
    // folder it deleted (FolderDeleted, before the folders it left empty
    // go). Any thread.
    enum class CopyStep { Noted, MetadataWritten, Flushed, InPlace, Stored, Committed, FolderDeleted, Marked };
    using StepHook = std::function<void(CopyStep step, const FolderItem& item)>;
    static void testOnlySetStepHook(StepHook hook);

private:
    friend class CopyJournal;
    struct PlannedCopy;
    struct BookRemoval;
    // What removing the book deletes (AppBookFilesRemoval.cpp).
    BookRemoval pp_removalOf(const AppBookRef& book) const;
    // Deletes what removal names in the library folder library.
    static void pp_remove(const FolderItem& library, const BookRemoval& removal);
    // Finishes the removals of a note whose books' rows are gone; answers
    // how many books it settled, -1 when the library could not be asked or
    // entryDone answered false (a stop: the note then stays).
    static qint64 pp_recoverRemovals(const AppDatabaseRef& library, const LibraryPendingNotes::Note& note,
                                     const std::function<bool()>& entryDone);
    FolderItem pp_libraryFolderOf(const AppBookRef& book) const;
    // bookRootInLibrary, its "Books" resolved through paths when given; a
    // book not stored yet is taken as stored under newID when it is given.
    FolderItem pp_bookRootInLibrary(const AppBookRef& book, bool create, bookfiles::PathResolver* paths,
                                    qint64 newID = 0) const;
    // The id the book's folder and files carry: its own once stored, else newID.
    static qint64 pp_idForNames(const AppBookRef& book, qint64 newID);
    // The book folders (library-relative, each ending in "/") that
    // pp_bookRootInLibrary may make for a book not in its library yet: the
    // folder its metadata names and its "_<id>" form. None for a stored one.
    QStringList pp_foldersToBe(const AppBookRef& book, qint64 newID) const;
    FolderItem pp_coversFolderOf(const FolderItem& libraryFolder) const;
    // The stores of books whose copies are made: by position, whether each
    // one's formats were stored.
    QList<bool> pp_storeFormats(const QList<AppBookRef>& books) const;
    QList<bool> pp_booksCopyToLibrary(const QList<AppBookRef>& books, bool copy, PendingCopies* pending,
                                      const PendingRun& run = {}) const;
    // What copying format into folder takes; none when there is nothing to
    // copy (done tells whether that is success: the file is its own
    // destination, its location then made relative) or it cannot be copied.
    // paths resolves the paths (the call's own, shared by its threads).
    std::optional<PlannedCopy> pp_planCopy(const FolderItem& folder, const DBResourceFormatRef& format,
                                           const AppBookRef& book, bool copy, const FolderItem& libraryFolder,
                                           CopyJournal* journal, bool& done, bookfiles::PathResolver& paths,
                                           qint64 newID = 0) const;
    // The metadata files of book into folder (rule 4); false when one could
    // not be written (reported).
    bool pp_writeMetadataFiles(const AppBookRef& book, const FolderItem& folder) const;

    std::shared_ptr<const AppPreference> mPreferences;
    FormatStore mFormatStore;
};

class AppBookFiles::CopyJournal {
public:
    explicit CopyJournal(const FolderItem& libraryFolder);
    ~CopyJournal();                                  // undo() unless committed
    CopyJournal(const CopyJournal&) = delete;
    CopyJournal& operator=(const CopyJournal&) = delete;

    // Lists destination in the note (rewritten whole, flushed) before it is
    // made; false when the note could not be written (reported).
    bool note(const FolderItem& destination);
    // Lists several items at once: destinations of copies, and book folders
    // where temporary files will be made.
    bool note(const QList<FolderItem>& destinations, const QList<FolderItem>& folders);
    // Lists folders (library-relative, each ending in "/") before they are
    // made, some of which may never be: a kill while they are made leaves
    // none of them, nor a folder above them that this leaves empty, behind.
    // False when the note could not be written (reported).
    bool noteFoldersToBe(const QStringList& folders);
    // A copy made: whether its destination was new, the format's previous
    // location, and the source to release after the store (trash, or delete
    // for a move; none to keep it). made and madeMetadata may be called
    // from several threads at once.
    enum class Release { Keep, Trash, Delete };
    void made(const FolderItem& destination, bool wasNew, const DBResourceFormatRef& format,
              const AppBook::DataReferenceRef& previous, const FolderItem& source, Release release);
    bool hasCopies() const { return !mMade.isEmpty(); }
    // A metadata file written for a book that is not stored yet: undo(), or
    // undoCopiesOf(book), deletes it (and its folder when that is left empty).
    void madeMetadata(const AppBookRef& book, const FolderItem& file);
    // The copies made for the formats of book undone (as undo() does), the
    // note kept for the others.
    void undoCopiesOf(const AppBookRef& book);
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
    // The note rewritten whole with entries; with keep, they are the
    // entries later notes add to, and the note is announced (Noted).
    bool pp_write(const QStringList& entries, bool keep = true);
    static void pp_undo(const Made& copy);

    FolderItem mLibraryFolder;
    LibraryPendingNote mNote;                        // a copies note
    QStringList mNoted;                              // library-relative paths; folders end in "/"
    QList<Made> mMade;
    QList<std::pair<AppBookRef, FolderItem>> mMetadataMade;
    QMutex mMadeLock;                                // mMade and mMetadataMade while copies are made
    // The file deleted, then its book folder when that is left empty, and
    // the group and series folders above it that this leaves empty.
    void pp_undoMetadata(const FolderItem& file) const;
    bool mDone = false;
};

// The copies of a pending call (booksCopyToLibrary with PendingCopies), until
// the caller's transaction ends: commit() after it committed (the notes go,
// then the sources are released), undo() when it did not (the copies and
// metadata files deleted, the locations put back, the notes gone); dropped
// unsettled it undoes. A kill before commit() leaves the notes to the
// recovery, which keeps what the stored formats name.
// Threads: any. Several calls may share one and end at once (the runs of an
// import's batch, copied side by side), and a book may be left out while
// another call is under way: a lock keeps the journals.
class AppBookFiles::PendingCopies {
public:
    PendingCopies() = default;
    ~PendingCopies() { undo(); }
    PendingCopies(const PendingCopies&) = delete;
    PendingCopies& operator=(const PendingCopies&) = delete;

    void commit();
    void undo();
    // A book left out of the caller's transaction: its copies undone now.
    void undoCopiesOf(const AppBookRef& book);

private:
    friend class AppBookFiles;
    void pp_add(std::unique_ptr<CopyJournal> journal);

    std::mutex mLock;                                // the journals; a standard lock, seen by ThreadSanitizer
    std::vector<std::unique_ptr<CopyJournal>> mJournals;
};
