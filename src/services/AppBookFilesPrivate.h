#pragma once
// Steps shared by the sources of AppBookFiles; not for other callers.
// Pure functions over paths, callable from any thread.

#include "core/ErrorReport.h"
#include "core/FolderItem.h"
#include "services/AppBookFiles.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace bookfiles {

// The canonical form of a path, links and ".." resolved; for a path that
// does not exist yet its folder's canonical form with its name. Empty when
// its folder does not exist either.
QString canonicalPath(const QString& path);
// The "/"-separated path of path below base, both resolved; empty when it
// does not lie strictly inside base.
QString relativePath(const QString& path, const FolderItem& base);
// A failed file operation, to the error-report service: message says what
// failed and for which book or file, cause why, in words (the alert shows
// it in place of a bare code).
void reportFailure(const QString& message, const QString& cause);
// The same for a failure of the system's: error is its number (errno), told
// in the system's words.
void reportFailure(const QString& message, int error);
// canonicalPath and relativePath for the many paths of one call, which lie
// in few folders: each folder is resolved once (a folder not found is asked
// again). A path that is itself a link, or ends in "." or "..", is resolved
// whole, as canonicalPath does. One object may serve several threads.
class PathResolver {
public:
    QString canonicalPath(const QString& path);
    QString relativePath(const QString& path, const FolderItem& base);
    // Whether the item exists and a folder above it (links resolved) holds
    // the library database: AppBookFiles::isFolderitemOwnedByAnAppLibrary.
    bool isOwnedByALibrary(const FolderItem& item);

private:
    QString pp_folder(const QString& folder);        // canonical; empty when missing
    QMutex mLock;
    QHash<QString, QString> mFolders;                // guarded by mLock: absolute -> canonical
    QHash<QString, bool> mOwned;                     // guarded by mLock: canonical folder -> in a library
};

// The item a library-relative path names inside root, each step confined
// (no link followed, no ".."); none for a path that would leave it.
FolderItem itemBelow(const FolderItem& root, const QString& relative);
// Announces a step to the test seam's hook (AppBookFiles::testOnlySetStepHook).
void step(AppBookFiles::CopyStep step, const FolderItem& item = {});
// Rows whose commit leaves files to write or delete, with the note of those
// files (LibraryPendingNotes, of kind): writeRows runs in one transaction
// and answers the note's entries (none: the rows failed and roll back; an
// empty list: nothing to note); the note is written with the commit, so a
// kill after it leaves the note to the next start. Once committed, files()
// does the files and answers the entries whose files are not done yet:
// none, and the note goes; else the note keeps them alone, for the next
// reader. False, no note left, when nothing was committed. A rewrites note
// is marked in the library in the same transaction (LibraryNoteMarks): the
// rows of saved books cannot tell a reader whether they committed.
bool commitNotedThen(AppDatabase& db, const QString& kind, const std::function<std::optional<QVariantList>()>& writeRows,
                     const std::function<QVariantList()>& files);
// Forgets that a book folder (canonical path) was made for a book: it is gone.
void releaseFolderClaim(const QString& canonicalFolder);
// Claims an existing book folder (canonical path) for the book id unless
// another book of this process holds it: true when the book holds it now.
bool claimFolderForBook(const QString& canonicalFolder, qint64 id);
// Deletes a file (or link); one gone already is no failure, another failure
// is reported with the system's words for it.
bool removeFile(const QString& path);
// The same for a file or a folder with all it holds (a link is removed,
// never followed).
bool removeItem(const QString& path);
// The system's message for an error number.
QString systemMessage(int error);

} // namespace bookfiles
