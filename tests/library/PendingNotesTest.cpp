// The notes of work in flight: a reader takes only the notes whose owner is
// gone (in this process or another, a kill included), never what an owner
// at work still needs, and clears what no owner holds; a note's failures
// name the note and its library in words.
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteConnection.h"
#include "library/LibraryNoteMarks.h"
#include "library/LibraryPendingNotes.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// An owner of one note, written with entries, that can go.
class Owner {
public:
    virtual ~Owner() = default;
    virtual void go() = 0;
};

// The owner is this process's LibraryPendingNote, gone with it (not removed).
class OwnerHere final : public Owner {
public:
    OwnerHere(const QString& library, const QVariantList& entries)
        : mNote(std::make_unique<LibraryPendingNote>(FolderItem(library), LibraryPendingNotes::kRemovals))
    {
        EXPECT_TRUE(mNote->write(entries));
    }
    void go() override { mNote.reset(); }

private:
    std::unique_ptr<LibraryPendingNote> mNote;
};

// The owner is another process, killed.
class OwnerElsewhere final : public Owner {
public:
    OwnerElsewhere(const QString& library, const QVariantList& entries)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        mChild = ::fork();
        if (mChild == 0) {
            ::close(ready[0]);
            LibraryPendingNote note(FolderItem(library), LibraryPendingNotes::kRemovals);
            const char written = note.write(entries) ? 'y' : 'n';
            (void)!::write(ready[1], &written, 1);
            for (;;)
                ::pause();                           // until killed
        }
        ::close(ready[1]);
        char written = 0;
        pollfd answer{ready[0], POLLIN, 0};
        EXPECT_EQ(::poll(&answer, 1, 10'000), 1) << "the other process never wrote its note";
        EXPECT_EQ(::read(ready[0], &written, 1), 1);
        EXPECT_EQ(written, 'y');
        ::close(ready[0]);
    }
    ~OwnerElsewhere() override { go(); }
    void go() override
    {
        if (mChild <= 0)
            return;
        ::kill(mChild, SIGKILL);
        ::waitpid(mChild, nullptr, 0);
        mChild = -1;
    }

private:
    pid_t mChild = -1;
};

} // namespace

// So too where the file system keeps no locks (flock fails with ENOLCK, for
// the owner and the reader): the owner is then named in its lock file.
TEST(PendingNotes, AReaderTakesOnlyTheNotesWhoseOwnerIsGone)
{
    struct Row {
        const char* why;
        std::function<std::unique_ptr<Owner>(const QString&, const QVariantList&)> make;
        bool locksKept;
    };
    const auto here = [](const QString& l, const QVariantList& e) { return std::make_unique<OwnerHere>(l, e); };
    const auto elsewhere = [](const QString& l, const QVariantList& e) { return std::make_unique<OwnerElsewhere>(l, e); };
    const Row rows[] = {
        {"an owner in this process", here, true},
        {"an owner in another process, killed", elsewhere, true},
        {"an owner in this process, no locks kept", here, false},
        {"an owner in another process, killed, no locks kept", elsewhere, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir dir;
        std::optional<ScopedLockFault> noLocks;
        if (!r.locksKept)
            noLocks.emplace(dir.path());
        const QString pending = dir.filePath(LibraryPendingNotes::kFolder);
        const QVariantList entries{QStringLiteral("Books/A/a.epub"), QStringLiteral("Books/B/")};
        std::unique_ptr<Owner> owner = r.make(dir.path(), entries);
        const QStringList made = filesIn(pending);
        ASSERT_EQ(made.size(), 2) << made.join(u' ').toStdString(); // the note and its lock
        const QString noteName = made.filter(QStringLiteral(".plist")).value(0);
        ASSERT_FALSE(noteName.isEmpty());
        // A save of the note in progress beside it.
        writeFile(pending + u'/' + noteName + QStringLiteral(".Ab12Cd"), "half");

        EXPECT_TRUE(LibraryPendingNotes::read(FolderItem(dir.path())).isEmpty()) << "its owner is at work";
        EXPECT_EQ(filesIn(pending).size(), 3) << "nothing of a note at work goes";

        owner->go();
        QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(FolderItem(dir.path()));
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first().kind, LibraryPendingNotes::kRemovals);
        EXPECT_EQ(notes.first().entries, entries);
        EXPECT_EQ(notes.first().file.name(), noteName);
        EXPECT_TRUE(LibraryPendingNotes::read(FolderItem(dir.path())).isEmpty()) << "held by its first reader";
        ScopedErrorRecorder recorder;
        LibraryPendingNotes::settle(notes.first());
        notes.clear();
        EXPECT_TRUE(recorder.reports().isEmpty());
        LibraryPendingNotes::read(FolderItem(dir.path()));
        EXPECT_TRUE(filesIn(pending).isEmpty()) << filesIn(pending).join(u' ').toStdString();
        if (noLocks)
            EXPECT_GT(noLocks->failedCalls(), 0) << "the locks failed";
    }
}

// What no owner holds: a lock without its note, a save of no note, a file
// that is no note; a note of an earlier version (a plain list, no lock) is
// a copies note whose owner is gone.
TEST(PendingNotes, WhatNoOwnerHoldsIsCleared)
{
    QTemporaryDir dir;
    const QString pending = dir.filePath(LibraryPendingNotes::kFolder);
    QDir().mkpath(pending);
    const QString earlier = QStringLiteral("0b1e2c3d-0000-4000-8000-000000000001");
    writeFile(pending + u'/' + earlier + QStringLiteral(".plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>Books/x.pdf</string>"
              "</array></plist>\n");
    writeFile(pending + QStringLiteral("/0b1e2c3d-0000-4000-8000-000000000002.lock"), "");
    writeFile(pending + QStringLiteral("/.0b1e2c3d-0000-4000-8000-000000000003.plist.Xy12Zz"), "half");
    writeFile(pending + QStringLiteral("/notes.txt"), "no note");
    // A rewrite of the note read that its owner's death cut short.
    writeFile(pending + u'/' + earlier + QStringLiteral(".plist.RmZjSf"), "<?xml");

    const QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(FolderItem(dir.path()));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().kind, LibraryPendingNotes::kCopies);
    EXPECT_EQ(notes.first().entries, (QVariantList{QStringLiteral("Books/x.pdf")}));
    EXPECT_EQ(filesIn(pending), (QStringList{earlier + QStringLiteral(".plist")}));
}

// A note that is gone already is no failure; one that cannot be deleted is
// told in words naming the note and its library.
TEST(PendingNotes, AFailureToDeleteANoteIsToldInWords)
{
    QTemporaryDir dir;
    ScopedErrorRecorder recorder;
    {
        LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
        ASSERT_TRUE(note.write({QStringLiteral("Books/A/")}));
        QFile::remove(note.file().path());           // settled meanwhile by another reader
        note.remove();
    }
    EXPECT_TRUE(recorder.reports().isEmpty()) << recorder.reports().first().message.toStdString();

    LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
    ASSERT_TRUE(note.write({QStringLiteral("Books/A/")}));
    const QString name = note.file().name();
    ScopedUnwritable unwritable(dir.filePath(LibraryPendingNotes::kFolder));
    if (!unwritable.works())
        GTEST_SKIP() << "nothing can be made unwritable here";
    note.remove();
    ASSERT_FALSE(recorder.reports().isEmpty());
    const ErrorReport report = recorder.reports().first();
    EXPECT_EQ(report.message, QStringLiteral("The note “%1” of work in flight in the library “%2” could not be deleted.")
                                  .arg(name, dir.path()));
    EXPECT_FALSE(report.explanation.isEmpty());
    EXPECT_FALSE(report.explanation.contains(QRegularExpression(QStringLiteral("^\\d+$"))));
}

// A note whose entries are made as they are written reads back with them
// all; one the disk refuses midway leaves nothing of it, and says why.
TEST(PendingNotes, ANoteOfEntriesMadeOneAtATimeIsWrittenWholeOrNotAtAll)
{
    const qsizetype count = 20000;
    const auto entryAt = [](qsizetype i) { return QVariant(QStringLiteral("Books/Book %1/").arg(i)); };
    {
        QTemporaryDir dir;
        QVariantList entries;
        for (qsizetype i = 0; i < count; ++i)
            entries.append(entryAt(i));
        {
            LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
            ASSERT_TRUE(note.write(count, entryAt));
        }
        const QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(FolderItem(dir.path()));
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first().kind, LibraryPendingNotes::kRewrites);
        EXPECT_TRUE(notes.first().entries == entries);
    }
    QTemporaryDir dir;
    const QString pending = dir.filePath(LibraryPendingNotes::kFolder);
    ASSERT_TRUE(QDir().mkpath(pending));
    ScopedErrorRecorder recorder;
    {
        ScopedDiskFault full(pending, ENOSPC, ScopedDiskFault::At::Write, 100 * 1024);
        LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
        EXPECT_FALSE(note.write(count, entryAt));
        EXPECT_GT(full.failedCalls(), 0) << "the disk filled midway";
    }
    EXPECT_TRUE(filesIn(pending).isEmpty()) << filesIn(pending).join(u' ').toStdString();
    ASSERT_FALSE(recorder.reports().isEmpty());
    EXPECT_TRUE(recorder.reports().first().message.contains(QStringLiteral("could not be written")));
    EXPECT_TRUE(recorder.reports().first().explanation.contains(QStringLiteral("The disk is full")))
        << recorder.reports().first().explanation.toStdString();
}

// Entries of every odd form read back as they were given, and a write
// that stops anywhere (the disk full at any piece, an entry that cannot be
// made) leaves no file in the notes' folder, nor its lock.
TEST(PendingNotes, ANoteStoppedAtAnyPieceLeavesNothing)
{
    const QStringList odd = {QString(), QStringLiteral("Ü-ǅ-\u4E66 &amp; <b> > & \"'"), QStringLiteral("\U0001F4D6"),
                             QStringLiteral("tab\tline\nend")};
    const qsizetype count = 20000;
    const auto entryAt = [&](qsizetype i) { return QVariant(odd.at(i % odd.size())); };
    {
        QTemporaryDir dir;
        {
            LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
            ASSERT_TRUE(note.write(count, entryAt));
        }
        const QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(FolderItem(dir.path()));
        ASSERT_EQ(notes.size(), 1);
        ASSERT_EQ(notes.first().entries.size(), count);
        for (qsizetype i = 0; i < count; i += 4999)
            EXPECT_EQ(notes.first().entries.at(i).toString(), entryAt(i).toString()) << i;
    }
    const std::pair<int, qint64> faults[] = {
        {ENOSPC, 0}, {ENOSPC, 64 * 1024 - 1}, {ENOSPC, 64 * 1024}, {ENOSPC, 300 * 1024}, {EROFS, 0}, {EIO, 200 * 1024}};
    for (const auto& [error, budget] : faults) {
        SCOPED_TRACE(std::to_string(error) + " after " + std::to_string(budget));
        QTemporaryDir dir;
        const QString pending = dir.filePath(LibraryPendingNotes::kFolder);
        ASSERT_TRUE(QDir().mkpath(pending));
        ScopedErrorRecorder recorder;
        {
            ScopedDiskFault full(pending, error, ScopedDiskFault::At::Write, budget);
            LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
            EXPECT_FALSE(note.write(count, entryAt));
        }
        EXPECT_TRUE(filesIn(pending).isEmpty()) << filesIn(pending).join(u' ').toStdString();
        ASSERT_FALSE(recorder.reports().isEmpty());
        EXPECT_TRUE(recorder.reports().first().message.contains(QStringLiteral("could not be written")));
    }
    QTemporaryDir dir;
    const QString pending = dir.filePath(LibraryPendingNotes::kFolder);
    {
        LibraryPendingNote note(FolderItem(dir.path()), LibraryPendingNotes::kRewrites);
        EXPECT_THROW(note.write(count, [&](qsizetype i) {
            if (i == count / 2)
                throw std::bad_alloc();
            return entryAt(i);
        }),
                     std::bad_alloc);
    }
    EXPECT_TRUE(filesIn(pending).isEmpty()) << filesIn(pending).join(u' ').toStdString();
}

// The notes' folder planted as a link to a folder elsewhere (by anyone who
// may write in a shared library folder): a reader deletes nothing there,
// however little of it looks like a note, and a writer writes nothing there.
TEST(PendingNotes, ANotesFolderPlantedAsALinkIsNeitherReadNorWritten)
{
    QTemporaryDir library;
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("letter.txt")), "a person's own words");
    writeFile(elsewhere.filePath(QStringLiteral("0b1e2c3d-0000-4000-8000-000000000002.lock")), "");
    ASSERT_TRUE(QFile::link(elsewhere.path(), library.filePath(LibraryPendingNotes::kFolder)));
    const QStringList before = filesIn(elsewhere.path());

    EXPECT_TRUE(LibraryPendingNotes::read(FolderItem(library.path())).isEmpty());
    ScopedErrorRecorder recorder;
    LibraryPendingNote note(FolderItem(library.path()), LibraryPendingNotes::kCopies);
    EXPECT_FALSE(note.write({QStringLiteral("Books/A/a.epub")}));
    EXPECT_FALSE(recorder.reports().isEmpty()) << "the refusal is told";
    EXPECT_EQ(filesIn(elsewhere.path()), before) << "nothing deleted or added where the link leads";
    EXPECT_EQ(readFile(elsewhere.filePath(QStringLiteral("letter.txt"))), QByteArray("a person's own words"));
}

// A marked note tells its reader whether its work committed: the library
// holds its mark from the work's own transaction, whatever the note's
// rewrites since; the mark of a note gone from the folder is dropped at the
// next mark, so that the marks never grow with the saves.
TEST(PendingNotes, AMarkedNoteIsMarkedInTheLibraryOnlyWhenItsTransactionCommitted)
{
    QTemporaryDir dir;
    const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
    ZNTDatabaseLib::SQLiteConnection& library = *connection;
    ASSERT_TRUE(library.openFile(dir.filePath(QStringLiteral("library.db")), true));
    const auto noteIn = [&](bool commit) {
        auto note = std::make_unique<LibraryPendingNote>(FolderItem(dir.path()), LibraryPendingNotes::kRewrites, true);
        ZNTDatabaseLib::SQLiteConnection::Savepoint frame(library);
        EXPECT_TRUE(note->write(QVariantList{QStringLiteral("one")}));
        EXPECT_TRUE(LibraryNoteMarks::mark(library, note->file()));
        if (commit)
            EXPECT_TRUE(frame.release());
        else
            frame.rollback();
        return note;
    };
    const FolderItem undone = noteIn(false)->file();
    EXPECT_EQ(LibraryNoteMarks::isMarked(library, undone), std::optional<bool>(false)) << "no mark from an undone transaction";
    std::unique_ptr<LibraryPendingNote> committed = noteIn(true);
    EXPECT_EQ(LibraryNoteMarks::isMarked(library, committed->file()), std::optional<bool>(true));

    // The notes read back marked (the undone one, left by its owner, too),
    // and a rewrite by its reader keeps the note marked.
    const FolderItem kept = committed->file();
    committed.reset();
    QList<LibraryPendingNotes::Note> notes = LibraryPendingNotes::read(FolderItem(dir.path()));
    ASSERT_EQ(notes.size(), 2);
    for (const LibraryPendingNotes::Note& note : std::as_const(notes)) {
        EXPECT_TRUE(note.marked) << note.file.name().toStdString();
        EXPECT_TRUE(LibraryPendingNotes::rewrite(note, {QStringLiteral("two")}));
    }
    notes.clear();
    notes = LibraryPendingNotes::read(FolderItem(dir.path()));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.first().marked && notes.last().marked) << "a rewrite drops the mark";

    // Settled, its mark goes at the next mark; a note still there keeps its own.
    for (const LibraryPendingNotes::Note& note : std::as_const(notes))
        if (note.file.name() == kept.name())
            LibraryPendingNotes::settle(note);
    notes.clear();
    std::unique_ptr<LibraryPendingNote> next = noteIn(true);
    EXPECT_EQ(LibraryNoteMarks::isMarked(library, kept), std::optional<bool>(false)) << "a settled note's mark stays";
    EXPECT_EQ(LibraryNoteMarks::isMarked(library, next->file()), std::optional<bool>(true));

    // A library that never marked a note holds no mark of any.
    const auto other = ZNTDatabaseLib::SQLiteConnection::create();
    ASSERT_TRUE(other->openFile(dir.filePath(QStringLiteral("other.db")), true));
    EXPECT_EQ(LibraryNoteMarks::isMarked(*other, next->file()), std::optional<bool>(false));
}
