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
// FOLVANE_STRESS_RUNS gives the import's rounds (2 by default).
#include "BookFilesTestSupport.h"

#include "library/AppDatabaseTask.h"
#include "library/LibraryHold.h"
#include "services/import/AppBooksImport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kChildVariable[] = "FV_TWO_CHILD";
constexpr char kLibraryVariable[] = "FV_TWO_LIBRARY";
constexpr char kMarkVariable[] = "FV_TWO_MARK";
constexpr char kSourcesVariable[] = "FV_TWO_SOURCES";
constexpr int kImportedBooks = 1000;

QByteArray bookBytes(int n)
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

[[maybe_unused]] const bool gTwoChildMode = registerChildMode(kChildVariable, [] {
    const QString what = qEnvironmentVariable(kChildVariable);
    if (what == QLatin1String("import"))
        runImport(qEnvironmentVariable(kLibraryVariable), qEnvironmentVariable(kMarkVariable),
                  qEnvironmentVariable(kSourcesVariable));
    else if (what == QLatin1String("hold"))
        runHold(qEnvironmentVariable(kLibraryVariable), qEnvironmentVariable(kMarkVariable));
});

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
    void startOther(const char* what)
    {
        QFile::remove(mark());
        QFile::remove(mark() + QStringLiteral(".ended"));
        mOtherResult.reset();
        mOther = std::thread([this, what] {
            mOtherResult = runAsChild({{QString::fromLatin1(kChildVariable), QString::fromLatin1(what)},
                                       {QString::fromLatin1(kLibraryVariable), libraryPath()},
                                       {QString::fromLatin1(kMarkVariable), mark()},
                                       {QString::fromLatin1(kSourcesVariable), rootPath() + QStringLiteral("/sources")}});
            mOtherDone = true;
        });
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
    ToolResult endOfOther()
    {
        mOther.join();
        mOtherDone = false;
        return *mOtherResult;
    }

    // The library opened as its window opens it: loaded on the task's
    // worker, the recovery of copies in flight run first.
    AppDatabaseTask::Outcome openAsAWindowDoes()
    {
        AppDatabaseTask task;
        task.libraryOpened = [](const AppDatabaseRef& library, const AppDatabaseTask::RecoveryProgress& progress) {
            AppBookFiles::recoverInterruptedCopies(library, progress);
        };
        std::optional<AppDatabaseTask::Outcome> outcome;
        task.taskFinishedHandler = [&](const AppDatabaseTask::Outcome& ended) { outcome = ended; };
        task.load(AppDatabase::libraryConnector(FolderItem(libraryPath())), QString());
        QDeadlineTimer deadline(30'000);
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(outcome) << "the load never ended";
        return outcome.value_or(AppDatabaseTask::Outcome{});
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
    db.reset();
    startOther("hold");
    const qint64 holderProcess = waitUntilHeld();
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

// One program imports a thousand books while the other is opened on the
// folder again and again: every opening meanwhile is refused, and every book
// imported is stored with its whole file.
TEST_F(TwoPrograms, AnImportLosesNoBookToTheOtherProgramsOpening)
{
    db.reset();
    for (int n = 1; n <= kImportedBooks; ++n)
        source(QStringLiteral("Book %1.epub").arg(n, 4, 10, QLatin1Char('0')), bookBytes(n));
    const int rounds = setting("FOLVANE_STRESS_RUNS", 2);
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        for (const char* name : {"Folvane.fvl", "Folvane.fvl-wal", "Folvane.fvl-shm"})
            QFile::remove(libraryPath() + u'/' + QLatin1String(name));
        QDir(booksPath()).removeRecursively();
        QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).removeRecursively();
        openLibraryIn(libraryPath());

        startOther("import");
        const qint64 importer = waitUntilHeld();
        ASSERT_GT(importer, 0) << "the import never began";
        int openings = 0;
        while (!mOtherDone) {
            const AppDatabaseTask::Outcome outcome = openAsAWindowDoes();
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
            QByteArray(QByteArray("stored ") + QByteArray::number(kImportedBooks) + " failed 0\n")))
            << imported.standardOutput.left(2000).toStdString();
        EXPECT_GT(openings, 0) << "the import ended before the library was opened beside it";

        const AppDatabaseTask::Outcome reopened = openAsAWindowDoes();
        ASSERT_TRUE(reopened.success) << reopened.message.toStdString();
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        ASSERT_EQ(library->countBooks(), quint32(kImportedBooks));
        int whole = 0;
        for (qint64 id = 1; id <= kImportedBooks; ++id) {
            const AppBookRef book = library->bookByID(id);
            if (!book || !book->resourceFormat())
                continue;
            const int n = book->book()->title().section(u' ', 1).toInt();
            const QString file = AppBook::fileForFormat(book->resourceFormat(), library->rootFolder()).path();
            if (readFile(file) == bookBytes(n))
                ++whole;
            else
                ADD_FAILURE() << "book " << n << " lost its file " << file.toStdString();
            if (id - whole > 5)
                break;                               // enough said
        }
        EXPECT_EQ(whole, kImportedBooks);
    }
}
