// A start stopped while it writes the files of a save a kill left (the
// window closed during its opening): the books reached are written whole,
// the note names each book not reached or refused once, and the next start
// finishes every book, each in one folder with its files as the library
// holds it, and leaves no note.
#include "BookFilesTestSupport.h"

#include "core/Dictionary.h"
#include "database/generic/SQLiteConnection.h"
#include "library/LibraryNoteMarks.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppBookFolder.h"
#include "services/SavedBookFiles.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

QVariant entryOf(qint64 id, const QString& uid)
{
    Dictionary entry = Dictionary::create();
    entry.setValue(QStringLiteral("id"), id);
    entry.setValue(QStringLiteral("uid"), uid);
    // Its cover file to be written too: for some books removed since (a
    // book there without a picture would have its cover file emptied).
    entry.setValue(QStringLiteral("cover"), id > 100000 && id % 3 == 0);
    return entry.toVariant();
}

// The entries of a note as "id uid cover", sorted (a book named twice shows twice).
QStringList idsOf(const QVariantList& entries)
{
    QStringList ids;
    for (const QVariant& value : entries) {
        const Dictionary entry = Dictionary::fromVariant(value);
        ids.append(QStringLiteral("%1 %2 %3").arg(entry.value(QStringLiteral("id")).toLongLong())
                       .arg(entry.value(QStringLiteral("uid")).toString())
                       .arg(entry.value(QStringLiteral("cover")).toBool()));
    }
    ids.sort();
    return ids;
}

// The child of the kill rounds: the start of the library FV_STOPPED_START,
// stopped before the entry at FV_STOPPED_AT and killed (SIGKILL)
// FV_STOPPED_KILL_US microseconds after it begins, or, with "note", while
// it writes the note anew (a file open in the notes' folder that is neither
// a note nor a lock).
constexpr char kStoppedStartVariable[] = "FV_STOPPED_START";

void runStoppedStartChild()
{
    const QString folder = qEnvironmentVariable(kStoppedStartVariable);
    const qint64 stopAt = qEnvironmentVariable("FV_STOPPED_AT").toLongLong();
    const QString kill = qEnvironmentVariable("FV_STOPPED_KILL_US");
    const AppDatabaseRef library = openLibraryIn(folder);
    const QByteArray pending = QFile::encodeName(QFileInfo(folder + u'/' + AppBookFiles::kPendingFolder).canonicalFilePath()) + '/';
    if (kill == QLatin1String("note")) {
        std::thread([pending] {
            for (;;) {
                for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
                    const QByteArray target = QFile::encodeName(fd.symLinkTarget());
                    if (target.startsWith(pending) && !target.endsWith(".lock") && !target.endsWith(".plist"))
                        ::raise(SIGKILL);
                }
            }
        }).detach();
    } else if (const qint64 after = kill.toLongLong(); after > 0) {
        std::thread([after] {
            std::this_thread::sleep_for(std::chrono::microseconds(after));
            ::raise(SIGKILL);
        }).detach();
    }
    const auto began = std::chrono::steady_clock::now();
    AppBookFiles::recoverInterruptedCopies(library, [&](qint64 done, qint64) { return done <= stopAt; });
    std::printf("took %lld\n", qint64(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count()));
}

[[maybe_unused]] const bool gStoppedStartChild = registerChildMode(kStoppedStartVariable, [] { runStoppedStartChild(); });

} // namespace

class StoppedStart : public BookFilesTest {
protected:
    // Where the note puts its books: more than two slices of reads, most
    // entries books removed since the save (no row), the books that are
    // there at the places a stop or a slice's end meets.
    static constexpr qsizetype kEntries = 1203;
    static constexpr qsizetype kPlaces[] = {0, 1, 2, 3, 250, 498, 499, 500, 501, 999, 1000, 1201, 1202};
    // At these places the book's files go to a folder the disk refuses.
    static bool refusedAt(qsizetype place) { return place == 1 || place == 499 || place == 1000; }
    // At this place the note names a book by a uid the row no longer has:
    // the noted book went and another took its id.
    static constexpr qsizetype kOtherUIDPlace = 2;

    void SetUp() override
    {
        BookFilesTest::SetUp();
        QList<AppBookRef> made;
        for (const qsizetype place : kPlaces)
            made.append(makeBook({QStringLiteral("Saved %1").arg(place), {refusedAt(place) ? QStringLiteral("Refused") : QStringLiteral("Ann")}}));
        ASSERT_TRUE(db->updateBooksAsOne(made));
        for (qsizetype i = 0; i < qsizetype(std::size(kPlaces)); ++i)
            atPlace.insert(kPlaces[i], made.at(i));
        for (qsizetype place = 0; place < kEntries; ++place) {
            const AppBookRef book = atPlace.value(place);
            if (!book)
                entries.append(entryOf(100000 + place, QStringLiteral("gone-%1").arg(place)));
            else if (place == kOtherUIDPlace)
                entries.append(entryOf(book->storedID(), QStringLiteral("the uid of a book removed since")));
            else
                entries.append(entryOf(book->storedID(), book->resource()->uid()));
        }
        for (const AppBookRef& book : std::as_const(made))
            ASSERT_TRUE(files.bookRootInLibrary(book, false).isNull()) << "a folder before the save";
    }

    // The note of a save killed after its commit, which was to make the books' folders.
    QString writeNote(bool marked = false)
    {
        LibraryPendingNote note(db->rootFolder(), LibraryPendingNotes::kRewrites, marked);
        if (!marked) {
            EXPECT_TRUE(note.write(entries));
            return note.file().path();
        }
        ZNTDatabaseLib::SQLiteConnection& connection = *db->connection().sqlite();
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(connection);
        EXPECT_TRUE(note.write(entries));
        EXPECT_TRUE(LibraryNoteMarks::mark(connection, note.file()));
        EXPECT_TRUE(frame.release());
        return note.file().path();
    }

    // The start, stopped before the book at place stop (none: never).
    void startStoppedAt(std::optional<qsizetype> stop)
    {
        AppBookFiles::recoverInterruptedCopies(db, [&](qint64 done, qint64) { return !stop || done <= *stop; });
    }

    QList<LibraryPendingNotes::Note> notesLeft() const { return LibraryPendingNotes::read(db->rootFolder()); }

    // The book's folder holds its files as the library holds it; why not.
    QString wrongIn(const AppBookRef& stored)
    {
        const AppBookRef book = db->fullBooksByIDs({stored->storedID()}).value(0);
        if (!book)
            return QStringLiteral("no row");
        const FolderItem folder = files.bookRootInLibrary(book, false);
        if (folder.isNull())
            return QStringLiteral("no folder");
        for (const AppBookFolder::FolderFile& made : AppBookFolder(*book).folderMetadataFiles(*book->book()).value_or(QList<AppBookFolder::FolderFile>()))
            if (readFile(folder.child(made.name).path()) != made.bytes)
                return made.name + QStringLiteral(" differs");
        if (QFileInfo(folder.child(QStringLiteral("cover.jpg")).path()).size() <= 0)
            return QStringLiteral("no cover");
        return {};
    }

    // The folders below "Books" holding a book's files (one a book), and those left empty.
    QStringList bookFolders() const
    {
        QStringList found;
        QDirIterator it(booksPath(), {QStringLiteral("metadata.opf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QFileInfo(it.next()).path());
        found.sort();
        return found;
    }
    QStringList emptyFolders() const
    {
        QStringList empty;
        QDirIterator it(booksPath(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString folder = it.next();
            if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                empty.append(folder);
        }
        return empty;
    }

    // Once the next start has run unstopped: every book there written whole,
    // in one folder each, the book under another uid given none, no note left.
    void expectFinished()
    {
        for (auto it = atPlace.cbegin(); it != atPlace.cend(); ++it) {
            if (it.key() == kOtherUIDPlace) {
                const AppBookRef other = db->fullBooksByIDs({it.value()->storedID()}).value(0);
                EXPECT_TRUE(other && files.bookRootInLibrary(other, false).isNull()) << "a folder for a book the note does not name";
                continue;
            }
            EXPECT_EQ(wrongIn(it.value()), QString()) << "the book at " << it.key();
        }
        EXPECT_EQ(bookFolders().size(), atPlace.size() - 1) << bookFolders().join(u'\n').toStdString();
        EXPECT_EQ(emptyFolders(), QStringList());
        EXPECT_TRUE(notesLeft().isEmpty());
        EXPECT_TRUE(QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).isEmpty(QDir::Files | QDir::Hidden));
    }

    QMap<qsizetype, AppBookRef> atPlace;
    QVariantList entries;
};

// A stop at each place that matters (the first book, either side of a slice
// of reads, the last book, none), with books the disk refuses before it.
TEST_F(StoppedStart, AStopAnywhereLeavesEachBookNotReachedOrRefusedNotedOnceForTheNextStart)
{
    const std::optional<qsizetype> stops[] = {0, 1, 3, 499, 500, 501, 1000, 1202, std::nullopt};
    const QString root = libraryPath();
    for (const std::optional<qsizetype> stop : stops) {
        SCOPED_TRACE(stop ? "stopped before the entry at " + std::to_string(*stop) : std::string("never stopped"));
        QDir(booksPath()).removeRecursively();
        QDir().mkpath(booksPath());
        writeNote();
        QVariantList expected;
        {
            // The "Refused" author's folder is made, but no file in it can be.
            QDir().mkpath(booksPath() + QStringLiteral("/Book/Refused"));
            ScopedDiskFault full(booksPath() + QStringLiteral("/Book/Refused"));
            ScopedErrorRecorder reports;
            startStoppedAt(stop);
            for (auto it = atPlace.cbegin(); it != atPlace.cend(); ++it) {
                const bool reached = !stop || it.key() < *stop;
                const bool written = reached && !refusedAt(it.key()) && it.key() != kOtherUIDPlace;
                if (written) {
                    EXPECT_EQ(wrongIn(it.value()), QString()) << "a book reached, at " << it.key();
                } else if (it.key() != kOtherUIDPlace && !refusedAt(it.key())) {
                    EXPECT_TRUE(files.bookRootInLibrary(it.value(), false).isNull()) << "a book not reached, at " << it.key();
                }
                if (reached && refusedAt(it.key()))
                    expected.append(entries.at(it.key()));
            }
            expected += entries.mid(stop.value_or(kEntries));
        }
        {
            // Read, the note is held here until the list goes.
            const QList<LibraryPendingNotes::Note> left = notesLeft();
            ASSERT_EQ(left.size(), 1) << "no note of the books left";
            EXPECT_EQ(idsOf(left.first().entries), idsOf(expected)) << "the note names other books, or one twice";
        }

        startStoppedAt(std::nullopt);
        expectFinished();
    }
}

// A marked note (a save that committed) stopped keeps its mark: the note
// read again is marked, the library holds its mark still, and the next
// start finishes it.
TEST_F(StoppedStart, AMarkedNoteStoppedKeepsItsMarkAndIsFinishedByTheNextStart)
{
    const QString path = writeNote(true);
    startStoppedAt(250);
    {
        const QList<LibraryPendingNotes::Note> left = notesLeft();
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.first().file.path(), path);
        EXPECT_TRUE(left.first().marked);
        EXPECT_EQ(LibraryNoteMarks::isMarked(*db->connection().sqlite(), left.first().file), std::optional<bool>(true));
    }
    EXPECT_EQ(wrongIn(atPlace.value(0)), QString());
    EXPECT_TRUE(files.bookRootInLibrary(atPlace.value(498), false).isNull());
    startStoppedAt(std::nullopt);
    expectFinished();
}

// The shortened note refused by the disk: the note stays as it was, byte
// for byte, with nothing beside it, the failure said in words; the next
// start finishes every book.
TEST_F(StoppedStart, AShortenedNoteTheDiskRefusesLeavesTheNoteWhole)
{
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QDir(booksPath()).removeRecursively();
        QDir().mkpath(booksPath());
        const QString path = writeNote();
        const QByteArray before = readFile(path);
        const QString pending = libraryPath() + u'/' + AppBookFiles::kPendingFolder;
        const QStringList beside = QDir(pending).entryList(QDir::Files | QDir::Hidden);
        ScopedErrorRecorder reports;
        {
            const std::shared_ptr<void> fault = disk.make(pending);
            if (!fault)
                continue;
            startStoppedAt(500);
        }
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(QDir(pending).entryList(QDir::Files | QDir::Hidden), beside);
        QStringList said;
        for (const ErrorReport& report : reports.reports())
            said.append(report.message + u' ' + report.explanation);
        EXPECT_TRUE(said.join(u'\n').contains(QString::fromUtf8(disk.words))) << said.join(u'\n').toStdString();
        startStoppedAt(std::nullopt);
        expectFinished();
    }
}

// The window closed while its opening writes the note's books: the close
// ends the opening between two books, those reached written whole, the
// rest noted; the next start finishes them.
TEST_F(StoppedStart, AWindowClosedDuringItsOpeningLeavesTheBooksNotReachedNoted)
{
    constexpr qint64 kWaitAt = 500;                  // told before the entry at 499
    writeNote();
    db.reset();

    const QString notBegun = closeWindowDuringOpening(libraryPath(), kWaitAt);
    ASSERT_TRUE(notBegun.isEmpty()) << "the opening never reached the book: " << notBegun.toStdString();

    db = openLibraryIn(libraryPath());
    for (auto it = atPlace.cbegin(); it != atPlace.cend(); ++it) {
        if (it.key() == kOtherUIDPlace)
            continue;
        if (it.key() < kWaitAt - 1)
            EXPECT_EQ(wrongIn(it.value()), QString()) << "a book reached, at " << it.key();
        else
            EXPECT_TRUE(files.bookRootInLibrary(it.value(), false).isNull()) << "a book not reached, at " << it.key();
    }
    {
        const QList<LibraryPendingNotes::Note> left = notesLeft();
        ASSERT_EQ(left.size(), 1) << "no note of the books left";
        EXPECT_EQ(idsOf(left.first().entries), idsOf(entries.mid(kWaitAt - 1)));
    }
    startStoppedAt(std::nullopt);
    expectFinished();
}

// The start stopped and killed while it writes the shortened note, and at
// moments drawn over the whole stopped start: the note is the old one whole
// or the new one whole, and the next start finishes every book.
TEST_F(StoppedStart, AStoppedStartKilledLeavesAWholeNoteAndTheNextStartFinishes)
{
    constexpr qsizetype kStop = 250;
    // Many books removed since: the note written anew takes a while.
    for (qsizetype place = kEntries; place < 40000; ++place)
        entries.append(entryOf(100000 + place, QStringLiteral("gone-%1").arg(place)));
    writeNote();
    db.reset();
    const QString pristine = rootPath() + QStringLiteral("/pristine");
    copyFolderTree(libraryPath(), pristine);
    const QStringList whole = idsOf(entries);
    const QStringList shortened = idsOf(entries.mid(kStop));

    const auto round = [&](const QString& kill) {
        SCOPED_TRACE("killed at " + kill.toStdString());
        db.reset();
        QDir(libraryPath()).removeRecursively();
        copyFolderTree(pristine, libraryPath());
        const ToolResult run = runAsChild({{QString::fromLatin1(kStoppedStartVariable), libraryPath()},
                                           {QStringLiteral("FV_STOPPED_AT"), QString::number(kStop)},
                                           {QStringLiteral("FV_STOPPED_KILL_US"), kill}});
        db = openLibraryIn(libraryPath());
        QString left;
        {
            const QList<LibraryPendingNotes::Note> notes = notesLeft();
            EXPECT_EQ(notes.size(), 1) << "no note, or more than one";
            const QStringList named = notes.isEmpty() ? QStringList() : idsOf(notes.first().entries);
            EXPECT_TRUE(named == whole || named == shortened) << named.size() << " books named";
            left = named == whole ? QStringLiteral("the old note") : named == shortened ? QStringLiteral("the new note") : QStringLiteral("a broken note");
        }
        startStoppedAt(std::nullopt);
        expectFinished();
        std::printf("killed at %s (%s): %s left\n", qPrintable(kill), run.status == ToolStatus::Crashed ? "killed" : "ended", qPrintable(left));
        return run;
    };
    // The kill watches for the note's writing, which a busy machine may let
    // pass unseen now and then: a few tries for each kill that lands.
    int landed = 0;
    for (int turn = 0; turn < 10 && landed < 3 && !HasFailure(); ++turn)
        landed += round(QStringLiteral("note")).status == ToolStatus::Crashed ? 1 : 0;
    EXPECT_GE(landed, 1) << "the kill never met the note's writing";
    const ToolResult timed = round(QString());
    ASSERT_TRUE(timed.succeeded()) << timed.standardError.toStdString();
    const qint64 length = std::max<qint64>(1, QString::fromUtf8(timed.standardOutput).section(QStringLiteral("took "), 1).trimmed().section(u'\n', 0, 0).toLongLong());
    QRandomGenerator moments(quint32(QRandomGenerator::global()->generate()));
    for (int turn = 0; turn < 5 && !HasFailure(); ++turn)
        round(QString::number(1 + qint64(moments.bounded(double(length) * 1.1))));
}
