#pragma once
// AppImportStaging: the staging side of one import session. It stores the
// import items that the finders, hand-overs and conversions made, each batch
// in the session database in one transaction, and it keeps the session's
// problems: the files that gave no book, each with a short reason for the
// user.
//
// A file is staged once per session: its canonical path is remembered until
// the item leaves the session (forget). A file inside the open library's
// folder is never staged.
//
// Threads: any, like the session database: the session's staging worker
// stores the found items, the event loop hands items over, lets them leave
// and takes the problems; a lock keeps the staged files and the problems.
// Staging asks the disk nothing for an item whose file facts came with it
// (itemForBook and readFileFacts, on the workers that make the items): a
// batch of a hundred found items is a few milliseconds of the database.

#include "staging/AppImportDatabase.h"
#include "staging/DBResourceForImport.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

struct AppImportProblem {
    QString path;                                    // the file or folder, as found
    QString reason;                                  // a short text for the user
    bool operator==(const AppImportProblem& other) const = default;
};

class AppImportStaging {
public:
    // openLibraryFolder: the canonical folder of the open library, as the
    // library read it when it opened (AppDatabase::canonicalRootPath();
    // empty: none open). Nothing is asked of the disk here.
    AppImportStaging(AppImportDatabaseRef db, QString openLibraryFolder);

    // Stores the found items, in one transaction; answers the items stored,
    // in the given order. None are passed over; an item whose first file is
    // already in the session (by canonical path) or inside the open
    // library's folder goes to problems() instead. Items without a local
    // file (web results) are staged as they are. A batch whose commit fails
    // stores nothing. Each item costs some 40 microseconds: long lists
    // (another library's) go in batches of about a hundred, one per
    // event-loop turn.
    QList<DBResourceForImportRef> stageItems(const QList<DBResourceForImportRef>& found);

    void addProblem(AppImportProblem problem);
    QList<AppImportProblem> problems() const;
    QList<AppImportProblem> takeProblems();

    // An item that left the session (imported, deleted): its files may be staged again.
    void forget(const DBResourceForImportRef& item);
    void forget(qint64 id);                          // the same, by the stored item's id

    // A book made into its import item, its file facts read (readFileFacts);
    // none for a book that is not valid. Thread-safe for books no other
    // thread uses: the finders run it on their workers, so that the event
    // loop only stores.
    static DBResourceForImportRef itemForBook(const AppBookRef& book);
    // Reads what staging asks of the disk about item (the canonical path of
    // its first file) into the item. For a worker that makes items.
    static void readFileFacts(const DBResourceForImportRef& item);

    // The canonical path of a file (its absolute path when it does not exist).
    static QString canonicalPath(const QString& path);
    // The canonical paths of the folders given, empty entries left out.
    static QStringList canonicalPaths(const QStringList& folders);
    // Whether path is folder or below it, by whole components of canonical
    // paths ("/x/Library Books" is not below "/x/Library"); letter case counts.
    static bool isInsideFolder(const QString& path, const QString& folder);
    // The same for paths that are canonical already (no file system call).
    static bool isBelow(const QString& canonicalPath, const QString& canonicalFolder);

private:
    QString pp_stagedKey(const DBResourceForImportRef& item) const;

    AppImportDatabaseRef mDatabase;
    QString mLibraryFolder;                          // canonical; empty: none open
    mutable QMutex mLock;                            // the three below
    QSet<QString> mStagedFiles;                      // canonical paths of the items' first files
    QHash<qint64, QString> mKeyOfItem;                // by the stored item's id
    QList<AppImportProblem> mProblems;
};
