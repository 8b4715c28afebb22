// Two programs on one library folder: the one at work holds it; the other,
// opened on the folder as a library window opens its library (its recovery
// of copies in flight included), is refused in words naming the holder and
// touches nothing, so every book the first imports is stored whole.
//
// The other program is this test program started again with FV_TWO_CHILD
// naming what it does ("import" or "hold"), FV_TWO_LIBRARY the library and
// FV_TWO_MARK a file it writes (its process id) once it holds the library:
//   import  imports one book per file of FV_TWO_SOURCES, in batches, marks
//           its end (FV_TWO_MARK ".ended") before it lets the library go,
//           then writes "stored <n> failed <n>" and each failure's reason
//   hold    holds the library and waits to be killed
// FV_TWO_NO_LOCKS set has the other program's flock fail with ENOLCK on the
// library, as on a file system that keeps no locks.
// FOLVANE_STRESS_RUNS gives the import's rounds (2 by default).
//
// A second view of the library folder (bindfs, a FUSE mount, as a network
// share would be) keeps locks of its own: the tests that open the library
// through it need bindfs and the right to mount, and skip without them.
#include "BookFilesTestSupport.h"

#include "library/AppDatabaseTask.h"
#include "library/LibraryHold.h"
#include "services/import/AppBooksImport.h"
#include "support/DiskFaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kTwoProgramsChildVariable[] = "FV_TWO_CHILD";
constexpr char kLibraryVariable[] = "FV_TWO_LIBRARY";
constexpr char kMarkVariable[] = "FV_TWO_MARK";
constexpr char kSourcesVariable[] = "FV_TWO_SOURCES";
constexpr char kNoLocksVariable[] = "FV_TWO_NO_LOCKS";
constexpr int kBooksImportedMeanwhile = 1000;

QByteArray twoProgramsBookBytes(int n)
{
    return QByteArray("book ") + QByteArray::number(n) + QByteArray(200 + n % 300, char('a' + n % 26));
}

void markHeld(const QString& mark)
{
    writeFile(mark + QStringLiteral(".part"), QByteArray::number(qint64(::getpid())));
    QFile::rename(mark + QStringLiteral(".part"), mark);
}

// ---- The other program

void runImport(const QString& library, const QString& mark, const QString& sources)
{
    bool marked = false;
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::Staged && !std::exchange(marked, true))
            markHeld(mark);                          // the import holds the library from its start
    });
    QList<AppBookRef> books;
    const QStringList files = QDir(sources).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files)
        books.append(makeBook({QFileInfo(file).completeBaseName(), {QStringLiteral("Author %1").arg(books.size() % 7)},
                               QString(), QString(), -1, {sources + u'/' + file}}));
    AppBooksImportOptions options;
    options.batchSize = 64;
    // Held a moment past the import's own hold, to say first that it ended.
    const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library));
    const AppBooksImportResult result = AppBooksImport(FolderItem(library), options).importBooks(books, {}, nullptr);
    writeFile(mark + QStringLiteral(".ended"), "");
    std::printf("stored %d failed %d\n", int(result.stored.size()), int(result.failures.size()));
    for (const AppBooksImportFailure& failure : result.failures)
        std::printf("%s: %s\n", failure.file.toLocal8Bit().constData(), failure.reason.toLocal8Bit().constData());
}

void runHold(const QString& library, const QString& mark)
{
    const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library));
    if (!hold)
        return;
    markHeld(mark);
    for (;;)
        ::pause();
}

[[maybe_unused]] const bool gTwoChildMode = registerChildMode(kTwoProgramsChildVariable, [] {
    const QString what = qEnvironmentVariable(kTwoProgramsChildVariable);
    std::optional<ScopedLockFault> noLocks;
    if (qEnvironmentVariableIsSet(kNoLocksVariable))
        noLocks.emplace(qEnvironmentVariable(kLibraryVariable));
    if (what == QLatin1String("import"))
        runImport(qEnvironmentVariable(kLibraryVariable), qEnvironmentVariable(kMarkVariable),
                  qEnvironmentVariable(kSourcesVariable));
    else if (what == QLatin1String("hold"))
        runHold(qEnvironmentVariable(kLibraryVariable), qEnvironmentVariable(kMarkVariable));
});

// A second view of a folder: bindfs mounts it on a folder of its own.
class FolderView {
public:
    explicit FolderView(const QString& folder)
    {
        if (!mMountPoint.isValid()) {
            mSkipReason = QStringLiteral("no folder for the view");
            return;
        }
        ToolRequest request;
        request.tool = QStringLiteral("bindfs");
        request.arguments = {folder, mMountPoint.path()};
        request.timeoutMs = 20'000;
        const ToolResult mounted = ToolRunner().run(request);
        if (!mounted.succeeded()) {
            mSkipReason = QStringLiteral("bindfs could not mount a view: %1 %2")
                              .arg(mounted.errorText, QString::fromUtf8(mounted.standardError));
            return;
        }
        mMounted = true;
    }
    ~FolderView()
    {
        if (!mMounted)
            return;
        if (::umount2(QFile::encodeName(path()).constData(), MNT_DETACH) != 0) {
            ToolRequest request;
            request.tool = QStringLiteral("fusermount");
            request.arguments = {QStringLiteral("-u"), QStringLiteral("-z"), path()};
            ToolRunner().run(request);
        }
    }
    FolderView(const FolderView&) = delete;
    FolderView& operator=(const FolderView&) = delete;

    QString skipReason() const { return mSkipReason; }
    QString path() const { return mMountPoint.path(); }

private:
    QTemporaryDir mMountPoint;
    QString mSkipReason;
    bool mMounted = false;
};

int setting(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

class TwoPrograms : public BookFilesTest {
protected:
    void TearDown() override
    {
        if (mOther.joinable()) {
            if (!mOtherDone && readFile(mark()).toLongLong() > 0)
                ::kill(pid_t(readFile(mark()).toLongLong()), SIGKILL); // a test that stopped early
            mOther.join();
        }
        BookFilesTest::TearDown();
    }
    QString mark() const { return rootPath() + QStringLiteral("/held"); }

    // Starts the other program; it runs until its work ends (or it is killed).
    void startOther(const char* what, bool locksKept = true)
    {
        QFile::remove(mark());
        QFile::remove(mark() + QStringLiteral(".ended"));
        mOtherResult.reset();
        QHash<QString, QString> environment{{QString::fromLatin1(kTwoProgramsChildVariable), QString::fromLatin1(what)},
                                            {QString::fromLatin1(kLibraryVariable), libraryPath()},
                                            {QString::fromLatin1(kMarkVariable), mark()},
                                            {QString::fromLatin1(kSourcesVariable), rootPath() + QStringLiteral("/sources")}};
        if (!locksKept)
            environment.insert(QString::fromLatin1(kNoLocksVariable), QStringLiteral("1"));
        mOther = std::thread([this, environment] {
            mOtherResult = runAsChild(environment);
            mOtherDone = true;
        });
    }
    // Kills the other program (its process id given) and waits for its end.
    void killOther(qint64 process)
    {
        ASSERT_EQ(::kill(pid_t(process), SIGKILL), 0);
        EXPECT_EQ(endOfOther().status, ToolStatus::Crashed);
    }
    // The other program's process id once it holds the library; 0 when it
    // ended or a minute went by first.
    qint64 waitUntilHeld()
    {
        QDeadlineTimer deadline(60'000);
        while (!QFileInfo::exists(mark()) && !mOtherDone && !deadline.hasExpired())
            QThread::msleep(2);
        return readFile(mark()).toLongLong();
    }
    // This test's connection let go and the other program started to
    // hold the library: its process id, 0 when it never held it.
    qint64 otherHolds()
    {
        db.reset();
        startOther("hold");
        return waitUntilHeld();
    }
    QString lockFile() const { return libraryPath() + u'/' + LibraryHold::kLockFileName; }
    // The process that the lock file names.
    qint64 namedInLockFile() const { return QString::fromUtf8(readFile(lockFile())).section(u'\n', 1, 1).toLongLong(); }
    ToolResult endOfOther()
    {
        mOther.join();
        mOtherDone = false;
        return *mOtherResult;
    }

    // The library opened as its window opens it: loaded on the task's
    // worker, the recovery of copies in flight run first.
    AppDatabaseTask::Outcome openAsAWindowDoes(const QString& through = QString())
    {
        AppDatabaseTask task;
        task.libraryOpened = [](const AppDatabaseRef& library, const AppDatabaseTask::RecoveryProgress& progress) {
            AppBookFiles::recoverInterruptedCopies(library, progress);
        };
        std::optional<AppDatabaseTask::Outcome> outcome;
        task.taskFinishedHandler = [&](const AppDatabaseTask::Outcome& ended) { outcome = ended; };
        task.load(AppDatabase::libraryConnector(FolderItem(through.isEmpty() ? libraryPath() : through)), QString());
        QDeadlineTimer deadline(30'000);
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(outcome) << "the load never ended";
        return outcome.value_or(AppDatabaseTask::Outcome{});
    }

    void importWhileOpened(const QString& through, bool locksKept)
    {
        db.reset();
        for (int n = 1; n <= kBooksImportedMeanwhile; ++n)
            source(QStringLiteral("Book %1.epub").arg(n, 4, 10, QLatin1Char('0')), twoProgramsBookBytes(n));
        const int rounds = setting("FOLVANE_STRESS_RUNS", 2);
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(round);
            for (const char* name : {"Folvane.fvl", "Folvane.fvl-wal", "Folvane.fvl-shm"})
                QFile::remove(libraryPath() + u'/' + QLatin1String(name));
            QDir(booksPath()).removeRecursively();
            QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).removeRecursively();
            openLibraryIn(libraryPath());

            startOther("import", locksKept);
            const qint64 importer = waitUntilHeld();
            ASSERT_GT(importer, 0) << "the import never began";
            int openings = 0;
            while (!mOtherDone) {
                const AppDatabaseTask::Outcome outcome = openAsAWindowDoes(through);
                if (outcome.success && QFileInfo::exists(mark() + QStringLiteral(".ended")))
                    break;                               // the import ended meanwhile
                ++openings;
                EXPECT_FALSE(outcome.success) << "opened while the other program imported";
                EXPECT_TRUE(outcome.message.contains(QStringLiteral("(process %1 on").arg(importer)))
                    << outcome.message.toStdString();
            }
            const ToolResult imported = endOfOther();
            ASSERT_TRUE(imported.succeeded()) << imported.standardError.toStdString();
            EXPECT_TRUE(imported.standardOutput.contains(
                QByteArray(QByteArray("stored ") + QByteArray::number(kBooksImportedMeanwhile) + " failed 0\n")))
                << imported.standardOutput.left(2000).toStdString();
            EXPECT_GT(openings, 0) << "the import ended before the library was opened beside it";

            const AppDatabaseTask::Outcome reopened = openAsAWindowDoes();
            ASSERT_TRUE(reopened.success) << reopened.message.toStdString();
            const AppDatabaseRef library = openLibraryIn(libraryPath());
            ASSERT_EQ(library->countBooks(), quint32(kBooksImportedMeanwhile));
            int whole = 0;
            for (qint64 id = 1; id <= kBooksImportedMeanwhile; ++id) {
                const AppBookRef book = library->bookByID(id);
                if (!book || !book->resourceFormat())
                    continue;
                const int n = book->book()->title().section(u' ', 1).toInt();
                const QString file = AppBook::fileForFormat(book->resourceFormat(), library->rootFolder()).path();
                if (readFile(file) == twoProgramsBookBytes(n))
                    ++whole;
                else
                    ADD_FAILURE() << "book " << n << " lost its file " << file.toStdString();
                if (id - whole > 5)
                    break;                               // enough said
            }
            EXPECT_EQ(whole, kBooksImportedMeanwhile);
        }
    }

    std::thread mOther;
    std::optional<ToolResult> mOtherResult;
    std::atomic<bool> mOtherDone{false};
};

} // namespace

// The other program holds the library until it is killed: meanwhile this one
// cannot take it, and its window's load is refused naming the holder; once
// the holder is gone (a kill keeps no lock) the library opens.
TEST_F(TwoPrograms, AHeldLibraryIsRefusedInWordsUntilItsHolderIsGone)
{
    const qint64 holderProcess = otherHolds();
    ASSERT_GT(holderProcess, 0) << "the other program never held the library";

    LibraryHold::Holder holder;
    EXPECT_FALSE(LibraryHold::take(FolderItem(libraryPath()), &holder));
    EXPECT_EQ(holder.process, holderProcess);
    EXPECT_EQ(holder.host, QSysInfo::machineHostName());
    const AppDatabaseTask::Outcome refused = openAsAWindowDoes();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.status, AppLibraryStatus::HeldElsewhere);
    EXPECT_EQ(refused.message, QStringLiteral("The library in “%1” is open in another Folvane (process %2 on “%3”).")
                                   .arg(libraryPath(), QString::number(holderProcess), QSysInfo::machineHostName()));

    ASSERT_EQ(::kill(pid_t(holderProcess), SIGKILL), 0);
    EXPECT_EQ(endOfOther().status, ToolStatus::Crashed);
    const AppDatabaseTask::Outcome opened = openAsAWindowDoes();
    EXPECT_TRUE(opened.success) << opened.message.toStdString();

    // One program takes a library once: its takers share the hold.
    const LibraryHold::Ref first = LibraryHold::take(FolderItem(libraryPath()));
    ASSERT_TRUE(first);
    EXPECT_EQ(LibraryHold::take(FolderItem(libraryPath() + QStringLiteral("/Books/.."))), first);
    EXPECT_TRUE(first->guarded());
}

// The holder is named in its lock file, and the name refuses where the lock
// does not: the holder's file system keeps no locks, this one's does not, or
// this program reaches the folder through another view, whose locks the
// holder's are not. Once the holder is gone, the library opens, and its
// hold says the end before was not clean.
TEST_F(TwoPrograms, ALiveHolderNamedInTheLockFileIsRefusedWhereTheLockIsNotShared)
{
    db.reset();
    struct Row {
        const char* why;
        bool holderKeepsLocks;
        bool keepsLocksHere;
        bool throughAView;
    };
    const Row rows[] = {
        {"the holder's folder keeps no locks", false, true, false},
        {"no locks are kept here", true, false, false},
        {"no locks are kept anywhere", false, false, false},
        {"through another view of the folder", true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::optional<FolderView> view;
        if (r.throughAView) {
            view.emplace(libraryPath());
            if (!view->skipReason().isEmpty()) {
                std::printf("skipped: %s\n", view->skipReason().toLocal8Bit().constData());
                continue;
            }
        }
        const QString here = view ? view->path() : libraryPath();
        startOther("hold", r.holderKeepsLocks);
        const qint64 holderProcess = waitUntilHeld();
        ASSERT_GT(holderProcess, 0) << "the other program never held the library";
        {
            std::optional<ScopedLockFault> noLocks;
            if (!r.keepsLocksHere)
                noLocks.emplace(here);
            LibraryHold::Holder holder;
            EXPECT_FALSE(LibraryHold::take(FolderItem(here), &holder)) << "taken while its holder lives";
            EXPECT_EQ(holder.process, holderProcess);
            const AppDatabaseTask::Outcome refused = openAsAWindowDoes(here);
            EXPECT_FALSE(refused.success);
            EXPECT_EQ(refused.status, AppLibraryStatus::HeldElsewhere);
            EXPECT_TRUE(refused.message.contains(QStringLiteral("(process %1 on").arg(holderProcess)))
                << refused.message.toStdString();
        }
        killOther(holderProcess);
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(here));
        ASSERT_TRUE(hold) << "its holder is gone";
        EXPECT_TRUE(hold->followsUncleanEnd());
    }
}

// Two programs that take the library at one moment, one through another
// view of its folder (whose locks the other's are not): one holds it, the
// other gives way, round after round.
TEST_F(TwoPrograms, TwoTakingAtOneMomentThroughTwoViewsNeverBothHoldIt)
{
    db.reset();
    FolderView view(libraryPath());
    if (!view.skipReason().isEmpty())
        GTEST_SKIP() << view.skipReason().toStdString();
    const QString lock = lockFile();
    for (int round = 1; round <= setting("FOLVANE_STRESS_RUNS", 5); ++round) {
        SCOPED_TRACE(round);
        QFile::remove(lock);
        const QStringList paths{libraryPath(), view.path()};
        std::vector<std::thread> takers;
        std::atomic<int> ended{0};
        for (int n = 0; n < 2; ++n) {
            const QString taken = mark() + QString::number(n);
            QFile::remove(taken);
            takers.emplace_back([&, n, taken] {
                runAsChild({{QString::fromLatin1(kTwoProgramsChildVariable), QStringLiteral("hold")},
                            {QString::fromLatin1(kLibraryVariable), paths.at(n)},
                            {QString::fromLatin1(kMarkVariable), taken}});
                ++ended;
            });
        }
        // The one that gives way ends; the holder stays until killed.
        QDeadlineTimer deadline(30'000);
        while (ended == 0 && !deadline.hasExpired())
            QThread::msleep(5);
        EXPECT_EQ(ended.load(), 1) << "both held the library (or neither gave way)";
        // The holder says so once it holds (its name read back first).
        const auto holders = [&] {
            QList<qint64> found;
            for (int n = 0; n < 2; ++n)
                if (const qint64 holder = readFile(mark() + QString::number(n)).toLongLong(); holder > 0)
                    found.append(holder);
            return found;
        };
        while (ended < 2 && holders().isEmpty() && !deadline.hasExpired())
            QThread::msleep(5);
        EXPECT_EQ(holders().size(), 1);
        for (const qint64 holder : holders())
            ::kill(pid_t(holder), SIGKILL);
        for (std::thread& taker : takers)
            taker.join();
    }
}

// A lock file deleted (or moved away) while its library is held is made
// anew by its holder: a program that comes later is refused all the same.
// The holder keeps its name fresh: a file set back in time is refreshed.
TEST_F(TwoPrograms, TheHolderMakesItsLockFileAnewAndKeepsItFresh)
{
    const QString lock = lockFile();
    const auto namesHolder = [&](qint64 process) {
        return QTest::qWaitFor([&] { return namedInLockFile() == process; }, 30'000);
    };
    const qint64 holderProcess = otherHolds();
    ASSERT_GT(holderProcess, 0) << "the other program never held the library";
    for (const char* how : {"deleted", "moved away"}) {
        SCOPED_TRACE(how);
        if (QByteArray(how) == "deleted")
            ASSERT_TRUE(QFile::remove(lock));
        else
            ASSERT_TRUE(QFile::rename(lock, libraryPath() + QStringLiteral("/moved lock")));
        ASSERT_TRUE(namesHolder(holderProcess)) << "the holder never made its lock file anew";
        LibraryHold::Holder holder;
        EXPECT_FALSE(LibraryHold::take(FolderItem(libraryPath()), &holder));
        EXPECT_EQ(holder.process, holderProcess);
        EXPECT_FALSE(openAsAWindowDoes().success);
    }
    // Two minutes old: as another host would read it, its holder is gone.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QFileInfo(lock).lastModified().secsTo(QDateTime::currentDateTime()) < LibraryHold::kLiveSeconds;
    }, 30'000)) << "the holder never refreshed its name";
    killOther(holderProcess);
}

// A lock file deleted while its library is held, and a program that takes
// the library at that very moment, before the holder has made its file
// anew: the newcomer gives way to the holder, round after round.
TEST_F(TwoPrograms, ATakerAtTheMomentTheLockFileIsDeletedGivesWayToTheHolder)
{
    const QString lock = lockFile();
    const qint64 holderProcess = otherHolds();
    ASSERT_GT(holderProcess, 0) << "the other program never held the library";
    for (int round = 1; round <= setting("FOLVANE_STRESS_RUNS", 5); ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QFile::remove(lock));
        LibraryHold::Holder holder;
        EXPECT_FALSE(LibraryHold::take(FolderItem(libraryPath()), &holder)) << "both hold the library";
        EXPECT_EQ(holder.process, holderProcess);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return namedInLockFile() == holderProcess;
        }, 30'000)) << "the holder's name is not back";
    }
    killOther(holderProcess);
}

// A lock file that another live program made after the holder's went, with
// a time ahead of the clock (the clock was set back since): it is of a
// program that holds the library now, not of a newcomer still to read its
// name back, and the holder leaves it rather than take the name from it by
// turns.
TEST_F(TwoPrograms, ALockFileFromAheadOfTheClockIsNoNewcomers)
{
    const QString lock = lockFile();
    const qint64 holderProcess = otherHolds();
    ASSERT_GT(holderProcess, 0) << "the other program never held the library";
    const QString made = libraryPath() + QStringLiteral("/another lock");
    {
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(LibraryHold::Holder::writeThisProcess(int(file.handle())));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(lock).constData()), 0);
    // The holder looks at once at a change of its folder: a second is many
    // of its rounds.
    QTest::qWait(1000);
    EXPECT_EQ(namedInLockFile(), qint64(::getpid()))
            << "the holder wrote its name over a live program's older file";
    killOther(holderProcess);
}

// One program imports a thousand books while the other is opened on the
// folder again and again: every opening meanwhile is refused, and every book
// imported is stored with its whole file. So too when the other opens it
// through a second view of the folder, whose locks the importer's are not,
// and when the importer's folder keeps no locks: the importer named in the
// lock file refuses it.
TEST_F(TwoPrograms, AnImportLosesNoBookToTheOtherProgramsOpening)
{
    importWhileOpened(QString(), true);
}

TEST_F(TwoPrograms, AnImportLosesNoBookToAnOpeningThroughAnotherView)
{
    FolderView view(libraryPath());
    if (!view.skipReason().isEmpty())
        GTEST_SKIP() << view.skipReason().toStdString();
    importWhileOpened(view.path(), true);
}

TEST_F(TwoPrograms, AnImportWhereNoLocksAreKeptLosesNoBook)
{
    importWhileOpened(QString(), false);
}
