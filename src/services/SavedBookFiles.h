#pragma once
// The files of books just saved, in their folders of the library: what the
// book form and the reviews panel write once a book's rows are committed.
//  - metadata.opf rewritten from the book as read after the commit;
//  - reviews.plist rewritten, or removed when the book has no review left
//    (a later import of the folder would bring removed reviews back);
//  - cover.jpg only for a changed cover (cover given; a null picture: the
//    well emptied, the stored cover removed);
//  - a book without its folder gets one with all of them.
// Runs on the library's writer thread, never on the interface thread (it
// waits on the disk).
//
// The rules of a save:
//  1. Its rows are one transaction, its files written only after it
//     commits. The books are noted (a rewrites note, LibraryPendingNotes)
//     with their rows, so that a kill between the commit and the last file
//     leaves the note.
//  2. The files are not synced one by one: the library's rows are the
//     truth, and the note has a file that a kill left old written again.
//  3. The note stays until every noted book's files are written: a book
//     whose files the disk refused, or that a stop left unwritten, stays
//     noted. The next save of the library and the next start
//     (settleLeftSaves; recoverSavedBooksFiles from
//     AppBookFiles::recoverInterruptedCopies) write the files of the noted
//     books that differ from what the library holds, and remove the
//     temporary files of saves a kill stopped.
//  4. The books whose files could not be written are told in one report
//     for the whole save: which books, and why in words.
//  5. A save the library refuses leaves every row and every file as it
//     was, and says why in words (the library's file is damaged, the disk
//     is full, the folder is read-only).

#include "library/AppDatabase.h"
#include "library/AppLibraryStatus.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <atomic>
#include <functional>
#include <optional>

// A noted book whose folder files could not all be written, and why.
struct UnwrittenBookFiles {
    qint64 id = 0;
    QString uid;
    QString title;
    bool coverChanged = false;                       // its cover file is to be written too
    QString why;                                     // in words: "The disk is full."
};

// Writes the files of books just saved (the rules above); answers the books
// whose files could not all be written, their failures held back for one
// report (reportUnwrittenBookFiles).
QList<UnwrittenBookFiles> writeSavedBooksFiles(const QList<AppBookRef>& books,
                                               const std::optional<QImage>& cover = std::nullopt);

// One report of the books whose files could not be written: how many, the
// first few by title with why, and that the library holds them as saved.
// Nothing for none.
void reportUnwrittenBookFiles(const QList<UnwrittenBookFiles>& unwritten);

// Why the library refused a save, in words: its status (a damaged file, a
// full disk, a read-only folder) or, when the note was refused, what the
// failures held back say.
QString refusalCause(AppDatabase& db, const QList<ErrorReport>& held);

// Runs writeRows, which stores books, in one transaction with their note,
// then writes their files and settles the note (rules 1-4), then the notes
// earlier saves left (settleLeftSaves). False when writeRows answers false
// or the commit fails: then no row and no file changed, and refusal, when
// given, says why. On the thread of db's connection.
bool storeBooksThenFiles(AppDatabase& db, const QList<AppBookRef>& books, const std::function<bool()>& writeRows,
                         const std::optional<QImage>& cover = std::nullopt, QString* refusal = nullptr);

// A save of many stored books, named by their ids, all or none:
//  1. The books are read a slice at a time (AppDatabase::kBooksPerRead),
//     each slice handed to store, which edits and stores it; every slice,
//     and the note naming every book, in one transaction. stop is looked at
//     before each slice and before the commit: a stop, a slice store
//     refuses or a commit that fails leaves every row as it was.
//  2. Once committed, the books' files a slice at a time, the books read
//     again. stop is looked at before each slice: the books not reached
//     stay noted, their files written by the next save or start.
//  3. progress gets the stage and the books done in it after each slice.
// On the thread of db's connection; any number of books.
class ManyBooksSave {
public:
    enum class Stage { Rows, Files };
    struct Request {
        QList<qint64> ids;                           // in the order to store them
        // Edits and stores a slice's books (read afresh, in the order of
        // ids) in the save's transaction; false refuses the save.
        std::function<bool(AppDatabase& db, const QList<AppBookRef>& slice)> store;
        std::optional<QImage> cover;                 // a cover given (null: emptied), as writeSavedBooksFiles takes it
        const std::atomic<bool>* stop = nullptr;
        std::function<void(Stage stage, qsizetype done)> progress;
        qsizetype slice = AppDatabase::kBooksPerRead;
    };
    enum class End {
        Saved,                                       // every book's rows stored
        Stopped,                                     // stopped before the commit: nothing changed
        Refused,                                     // refused: nothing changed (refusal says why)
    };
    struct Outcome {
        End end = End::Saved;
        QList<qint64> savedIDs;                      // the books stored (none unless Saved)
        qsizetype total = 0;                         // the books asked for
        // Saved books whose files wait for the next save or start: the
        // disk refused them (unwritten), or a stop came first (filesLeft
        // counts both).
        QList<UnwrittenBookFiles> unwritten;
        qsizetype filesLeft = 0;
        bool filesStopped = false;                   // the stop came while the files were written
        QString refusal;                             // Refused: why, in words
        bool savedAny() const { return !savedIDs.isEmpty(); }
    };
    static Outcome run(AppDatabase& db, const Request& request);
};

// Writes the files of the books the rewrites notes of earlier saves of
// db's library still name (a save the disk refused, or one stopped), and
// settles each note whose books are all written; the notes of saves at work
// are left alone. The books of notedNow, which the caller's own note names
// still, are dropped from the earlier notes. Answers the books still
// unwritten (noted still), for the caller's one report. Each save calls it
// once its own files are written. On the thread of db's connection.
QList<UnwrittenBookFiles> settleLeftSaves(AppDatabase& db, const QSet<qint64>& notedNow = {});

// Settles a rewrites note that a kill, a full disk or a stop left: each
// noted book still in the library gets the files it would have had (only
// those that differ are written), and the temporary files of the saves in
// its folder go. Answers the books whose files are still not in place (the
// note is then written again with them alone; none: it may go); none when
// the library could not be read (the note stays as it was). A marked note
// whose save never committed names nothing to write (none left: it may go).
// entriesDone, when given, hears of each book as it is reached, and stops
// that book and the rest by answering false: then none, and the note names
// only the books not reached and those still unwritten, for the next start.
std::optional<QList<UnwrittenBookFiles>> recoverSavedBooksFiles(AppDatabase& library,
                                                                const LibraryPendingNotes::Note& note,
                                                                const std::function<bool(qint64 count)>& entriesDone = {});
