#pragma once
// LibraryPendingNotes: the notes a library folder keeps of work whose files
// outlive the commit of its rows, so that whoever opens the library next
// can finish or undo what a killed process left half done. Each piece of
// work in flight has one note in the folder ".fvpending" of the library:
//   kCopies    copies into the library, listed before they are made
//   kRewrites  books whose folder files are written after their rows commit
//   kRemovals  the files of books whose rows a commit deletes
//   kBackups   a backup copy written under a temporary name
// A note is written whole (a temporary file flushed and renamed over it: a
// kill leaves the note as it was, or none) before the work it covers
// begins, and deleted once that work is done. AppBookFiles settles the
// notes it finds when a library opens (recoverInterruptedCopies).
//
// Owners: a note's writer holds a lock (flock) on the file "<note>.lock"
// beside it from before its first write until it is deleted, or until the
// writer goes (a kill lets the lock go with the process). A reader takes
// only the notes whose lock it can take, in this process or in another:
// the work of an owner still at work is never settled under it. Where the
// file system keeps no locks (flock fails other than "held"), the writer
// names itself in the lock file (LibraryHold::Holder) and a reader leaves
// the notes of a live writer named there; in one process, the locks it
// owns are known without asking the file system.
//
//   LibraryPendingNote note(library->rootFolder(), LibraryPendingNotes::kRemovals);
//   if (!note.write(entries)) ...   // before the commit
//   ... commit, then the files ...
//   note.remove();
//
// A marked note is written in the transaction of its work's rows, and the
// library's file holds its mark from that same transaction
// (LibraryNoteMarks): its work committed only when the library holds the
// mark. Its reader asks before finishing the work.
//
// Format (frozen: a note outlives the process that wrote it): an XML
// property list, a dictionary with "kind" (text), "entries" (an array
// whose items each kind reads its own way) and, for a marked note,
// "marked" (true). A plain array of texts is a copies note, as copies were
// noted first.
//
// Threads: a note belongs to one thread at a time; several notes may be
// written on several threads at once. A note that cannot be written is
// reported through the error-report service and answered false.

#include "core/FolderItem.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace LibraryPendingNotes {

// Names in a library folder (frozen).
inline constexpr QLatin1String kFolder{".fvpending"};
inline constexpr QLatin1String kCopies{"copies"};
inline constexpr QLatin1String kRewrites{"rewrites"};
inline constexpr QLatin1String kRemovals{"removals"};
inline constexpr QLatin1String kBackups{"backups"};

struct Note {
    FolderItem file;
    QString kind;
    QVariantList entries;
    std::shared_ptr<void> owner;                     // the note's lock, held by its reader until settled
    bool marked = false;                             // its work committed only if the library holds its mark
};

// The notes of the library folder whose owner is gone, in the order of
// their names, each held for its reader until it is settled (or the last
// copy of it goes). What the folder holds beside them (a temporary file a
// kill left before a note was put in place, a lock without a note, a file
// that is no note) is deleted; the notes of owners at work and their files
// are left alone.
QList<Note> read(const FolderItem& libraryFolder);
// Deletes a note that was read, once its work is settled, then its lock.
void settle(const Note& note);
// Writes a note that was read anew with entries (whole, as a note is
// written), for the part of its work still to do; its reader holds its lock
// meanwhile. False when it could not be (reported): the note stays as it was.
bool rewrite(const Note& note, const QVariantList& entries);

} // namespace LibraryPendingNotes

class LibraryPendingNote {
public:
    // marked: the note of work whose commit the library marks (above).
    LibraryPendingNote(const FolderItem& libraryFolder, const QString& kind, bool marked = false);
    // A note not removed stays for the next reader, its lock let go.
    ~LibraryPendingNote();
    LibraryPendingNote(const LibraryPendingNote&) = delete;
    LibraryPendingNote& operator=(const LibraryPendingNote&) = delete;

    // Writes the note with entries, replacing what it held (flushed to the
    // disk before this returns); false when it could not be (reported). A
    // first write that fails leaves nothing of the note, its lock included.
    bool write(const QVariantList& entries);
    // The same with count entries, each made by entryAt as it is written:
    // a note of many entries never stands whole.
    bool write(qsizetype count, const std::function<QVariant(qsizetype)>& entryAt);
    // Deletes the note; nothing when none was written.
    void remove();
    // The note's file; none until the first write.
    const FolderItem& file() const { return mFile; }

private:
    void pp_letGo();                                 // closes the lock, its name cleared

    FolderItem mLibraryFolder;
    QString mKind;
    FolderItem mFile;
    int mLock = -1;                                  // the note's lock file, locked; none until the first write
    QString mLockPath;
    bool mNamed = false;                             // no lock kept here: the lock file names this process
    bool mMarked = false;
};
