#pragma once
// AppBooksBrowserThread: finds importable books in a folder tree, on its
// worker thread, and reports them to its owner on the event-loop thread
// (AppBooksFinder::Report):
//   ItemFound        an import item made on the worker from the book read,
//                    its metadata read: AppImportStaging::stage only stores it
//   LocationChanged  a folder opened by the walk
//   ItemFoundCount   in style Folder, once before the first book: how many
//                    ItemFound and ItemRejected reports follow
//   ItemRejected     the path and the reason of a file or folder that gives
//                    no book (empty, unreadable, damaged, locked by a
//                    password), or of a start item that may not be walked
// in walk order. The walk goes on after every rejection. It is depth first
// from the last item of a folder to its first (a folder's items sorted by
// name, letters in either case), each folder's contents before the rest of
// its parent.
//
// What is a book depends on the location style (an ImportSource): Folder
// every item by its own kind (a book file, an rtfd package or HTML book
// folder, a book package, an OPF folder; other folders are walked when
// recursive); BookPackages or OPFFolder (CalibreFolder is stored as
// OPFFolder) every folder
// read as a book package or OPF folder, loose files never. A start item that
// is a file (or an rtfd package) is examined alone, in style Folder.
//
// The walk never follows a link to a folder (a link loop ends), never walks a
// hidden folder, and never reads nor walks a folder holding "Folvane.fvl"
// (a library, the start folder included). Nothing inside an excluded folder
// is taken: a start folder there is rejected whole, a file reached there
// through a link is rejected, a folder there is passed over.
//
// A file that no reader takes is passed over silently in a walk, and
// rejected when it is the start item (chosen by name); one that a reader
// takes but that gives no book (AppImportScreening) is rejected, as is a
// folder that cannot be listed.
//
// Reading a book is the slow part. In style Folder the walk goes through the
// whole tree first, reading nothing, and counts the books; then they are
// read on a pool of threads (at most a few books per thread in flight) and
// reported in walk order all the same. In styles BookPackages and OPFFolder
// each folder is read
// as the walk meets it (the read decides whether it is walked).
//
// The three properties are written on the owner's thread while no run goes
// on (writes during a run are ignored); a run only reads them.

#include "base/ImportSource.h"
#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"
#include "model/book/AppBook.h"
#include "staging/AppBooksFinderReport.h"

#include <QList>
#include <variant>

class AppBooksBrowserThread : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppBooksFinder::Report> {
public:
    explicit AppBooksBrowserThread(QObject* parent = nullptr);
    ~AppBooksBrowserThread() override;

    bool recursive() const { return mrecursive; }
    void setRecursive(bool recursive);
    FolderItem rootForSearch() const { return mRootForSearch; }
    // Keeps an existing item (a missing one or none changes nothing); a file
    // or an rtfd package sets the style to Folder.
    void setRootForSearch(const FolderItem& item);
    ImportSource locationStyle() const { return mImportLocation; }
    // Folder, BookPackages and OPFFolder as given, CalibreFolder as
    // OPFFolder, Folder when the start item is a file; any other source is
    // ignored.
    void setLocationStyle(ImportSource style);
    bool isValid() const { return !mRootForSearch.isNull(); }
    // Folders never entered nor taken, whatever the start item (the open
    // library's folder); matched by whole components of canonical paths.
    // Kept as given; the run makes them canonical (on its worker).
    void setExcludedFolders(const QStringList& folders);
    QStringList excludedFolders() const { return mExcludedFolders; }

    // What item is: a book (ItemFound, its import item made here), a folder
    // to walk (LocationChanged, after its items were appended to pending), a
    // rejection (ItemRejected), or none. On the worker.
    AppBooksFinder::Checked itemCheck(const FolderItem& item, QList<FolderItem>& pending) const;
    // The items of a folder the walk takes, in listing order.
    static QList<FolderItem> folderItems(const FolderItem& folder);

    // Threads reading books (0: the ideal thread count; 1 reads on the walker).
    void setReaderThreads(int threads) { mReaderThreads = threads; }

protected:
    void onRun() override;

private:
    // What itemCheck decides without reading a book: a folder opened (its
    // items appended), nothing, a rejection (reason set), or a book to read.
    enum class Kind { Nothing, Folder, Rejected, BookFile, BookFolder };
    Kind pp_classify(const FolderItem& item, QList<FolderItem>& pending, ImportSource& importKind, QString& reason) const;
    Kind pp_openFolder(const FolderItem& item, QList<FolderItem>& pending, QString& reason) const;
    bool pp_isExcluded(const FolderItem& item) const;
    // What reading a book gave: the book (none: no reader takes the file),
    // or why the item gives none.
    using BookRead = std::variant<AppBookRef, AppImportProblem>;
    static BookRead pp_read(const FolderItem& item, Kind kind, ImportSource importKind);
    // pp_read's book made into its import item (a book that is not valid
    // rejected), rejections as they are, none for no book.
    static AppBooksFinder::Checked pp_found(const FolderItem& item, Kind kind, ImportSource importKind);

    FolderItem mRootForSearch;
    ImportSource mImportLocation = ImportSource::Folder;
    bool mrecursive = false;
    QStringList mExcludedFolders;                    // canonical
    int mReaderThreads = 0;
};
