// Work on a library killed (SIGKILL) at a random moment, many times over:
// once the next start has settled the library's notes, the database is
// whole, holds either everything the work committed or nothing of it, every
// book file is byte for byte what it was, and nothing is left over.
//
// The child is this test program started again with FV_KILL_CHILD naming
// the work, FV_KILL_LIBRARY the library, FV_KILL_DESTINATION a folder for a
// backup and FV_KILL_AFTER_US the moment (in microseconds after the work
// begins; 0 never) at which a thread of its own kills it. It prints how long
// the work took ("took <us>"), so that a first run tells the rounds where to
// aim.
//
// Rounds (few by default, so that the test takes seconds): FV_KILL_ROUNDS
// rounds of each work on a library of FV_KILL_BOOKS books, the moments drawn
// from FV_KILL_SEED (printed, so that a failing round can be run again).
// bench/kill-rounds.sh runs many rounds on a thousand books.
#include "BookFilesTestSupport.h"
#include "conversion/ConversionTestSupport.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/LibraryHold.h"
#include "library/LibraryMaintenance.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppBookFolder.h"
#include "services/AppBookServices.h"
#include "services/SavedBookFiles.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookExportThread.h"
#include "services/import/AppBooksImport.h"
#include "ebook/extraction/ArchiveFile.h"
#include "ebook/readers/AppKindleConsumer.h"
#include "ebook/readers/AppUnpackedBookConsumer.h"
#include "support/DamagedTables.h"
#include "support/DiskFaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

namespace killrounds {

constexpr char kChildVariable[] = "FV_KILL_CHILD";
constexpr char kLibraryVariable[] = "FV_KILL_LIBRARY";
constexpr char kDestinationVariable[] = "FV_KILL_DESTINATION";
constexpr char kAfterVariable[] = "FV_KILL_AFTER_US";
constexpr char kStepVariable[] = "FV_KILL_STEP";
constexpr char kSourcesVariable[] = "FV_KILL_SOURCES";
constexpr char kTargetVariable[] = "FV_KILL_TARGET";
// Set: the child's flock on the library fails (ENOLCK), as on a file
// system that keeps no locks.
constexpr char kNoLocksVariable[] = "FV_KILL_NO_LOCKS";

int settingOr(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

// The books a removal takes: every other one, and all of one author's
// (whose folder then goes).
QList<qint64> removedIDs(qint64 books)
{
    QList<qint64> ids;
    for (qint64 id = 1; id <= books; ++id)
        if (id % 2 == 1 || id % 7 == 0)
            ids.append(id);
    return ids;
}

// What the save of every book changes: its publisher and a keyword.
const QString kSavedPublisher = QStringLiteral("Quay Press");
const QString kSavedKeyword = QStringLiteral("saved");

QList<AppBookRef> everyBook(AppDatabase& library);

// The save of a selection of every book, as the book form makes it
// (ManyBooksSave, a slice of books read, edited and stored at a time).
bool saveEveryBook(AppDatabase& library, const std::atomic<bool>* stop = nullptr)
{
    ManyBooksSave::Request save;
    save.stop = stop;
    for (qint64 id = library.countBooks(); id >= 1; --id)
        save.ids.append(id);
    save.store = [](AppDatabase& db, const QList<AppBookRef>& books) {
        for (const AppBookRef& book : books) {
            book->book()->setPublisher(kSavedPublisher);
            book->book()->setKeywords(book->book()->keywords() << kSavedKeyword);
        }
        return db.updateBooksAsOne(books);
    };
    const ManyBooksSave::Outcome outcome = ManyBooksSave::run(library, save);
    return outcome.end == ManyBooksSave::End::Saved && (stop || outcome.filesLeft == 0);
}

// The same save of every book as the book form makes it for a few books:
// their rows, then their files (storeBooksThenFiles).
bool saveEveryBookAtOnce(AppDatabase& library)
{
    QList<AppBookRef> books = everyBook(library);
    for (const AppBookRef& book : books) {
        book->book()->setPublisher(kSavedPublisher);
        book->book()->setKeywords(book->book()->keywords() << kSavedKeyword);
    }
    return storeBooksThenFiles(library, books, [&] { return library.updateBooksAsOne(books); });
}

// The books an import brings: one a file of the sources folder, named
// after it.
void importSources(const AppDatabaseRef& library, const QString& sources)
{
    QList<AppBookRef> books;
    for (const QString& file : QDir(sources).entryList(QDir::Files, QDir::Name))
        books.append(makeBook({QFileInfo(file).completeBaseName(), {QStringLiteral("Author %1").arg(books.size() % 3)},
                               QString(), QString(), -1, {sources + u'/' + file}}));
    AppBooksImportOptions options;
    options.batchSize = 16;
    AppBooksImport(library, options).importBooks(books, {}, nullptr);
}

QList<AppBookRef> everyBook(AppDatabase& library)
{
    QList<qint64> ids;
    for (const auto& row : library.fetch(QStringLiteral("SELECT id FROM resource ORDER BY id")))
        ids.append(row->data().value(QStringLiteral("id")).toLongLong());
    return library.fullBooksByIDs(ids);
}

// Copy Selection To > Folder On Disk As: every book, in the form of
// location (plain book files, or a folder a book for other programs).
bool exportEveryBook(AppDatabase& library, ExportKind location, const FolderItem& destination)
{
    AppBookExportThread thread;
    bool ended = false;
    thread.finishedHandler = [&] { ended = true; };
    thread.setExportList(everyBook(library));
    thread.setExportLocation(location);
    thread.setExportDestination(destination);
    thread.start();
    return QTest::qWaitFor([&] { return ended; }, 10 * 60 * 1000);
}

// The title every book a conversion round converts starts with.
const QString kConvertedTitle = QStringLiteral("Convert ");

// The conversion of every book titled for it to target, each result stored
// in the library as the library window stores one (a further format, copied
// into the book's folder).
bool convertBooks(const AppDatabaseRef& library, const QString& target)
{
    QList<AppBookRef> books = everyBook(*library);
    books.erase(std::remove_if(books.begin(), books.end(),
                               [](const AppBookRef& book) { return !book->book()->title().startsWith(kConvertedTitle); }),
                books.end());
    AppBookConversionThread thread;
    bool ended = false;
    int stored = 0;
    thread.finishedHandler = [&] { ended = true; };
    thread.setConversionList(target, books);
    const qsizetype asked = thread.conversionList().size();
    thread.runHandler = [&] { thread.runConversions(); };
    // The worker stores while this thread only waits: the connection is
    // used by one thread at a time.
    thread.resultHandler = [&](const AppBookRef& book, const FolderItem& file) {
        AppBook::FormatList formats{std::make_shared<DBResourceFormat>(file, QString())};
        stored += AppBookServices(nullptr, nullptr).bookAddFileFormats(book, formats, library) ? 1 : 0;
    };
    thread.start();
    return QTest::qWaitFor([&] { return ended; }, 10 * 60 * 1000) && asked > 0 && stored == asked;
}

// ---- The child: the work, killed by a thread of its own when its moment comes.

// The library held and let go again and again, its lock file deleted while
// held each time and waited for until its holder has made it anew.
bool holdAgainAndAgain(const QString& folder)
{
    const QString lock = folder + u'/' + LibraryHold::kLockFileName;
    for (int turn = 0; turn < 20; ++turn) {
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(folder));
        if (!hold)
            return false;
        QFile::remove(lock);
        if (!QTest::qWaitFor([&] { return QFileInfo(lock).isFile(); }, 10000))
            return false;
    }
    return true;
}

void runKillChild()
{
    const QString work = qEnvironmentVariable(kChildVariable);
    std::optional<ScopedLockFault> noLocks;
    if (qEnvironmentVariableIsSet(kNoLocksVariable))
        noLocks.emplace(qEnvironmentVariable(kLibraryVariable));
    const AppDatabaseRef library = openLibraryIn(qEnvironmentVariable(kLibraryVariable));
    const FolderItem destination(qEnvironmentVariable(kDestinationVariable));
    const qint64 after = qEnvironmentVariable(kAfterVariable).toLongLong();
    // Or at a step of the work: its note written ("noted"), the note marked
    // in the library ("marked", the commit next), its rows committed
    // ("committed"), the folder of an author's last book deleted
    // ("folder deleted": the author's folder, empty now, not yet).
    const QString at = qEnvironmentVariable(kStepVariable);
    // A save stopped as it commits: its files are left, and its note is
    // written again naming them all; the moment is counted from the commit.
    static std::atomic<bool> stopAtCommit{false};
    const bool fromCommit = work == QLatin1String("save stopped at its commit");
    QElapsedTimer timer;
    const auto killAfter = [](qint64 us) {
        std::thread([us] {
            std::this_thread::sleep_for(std::chrono::microseconds(us)); // killed at that moment of the work
            ::raise(SIGKILL);
        }).detach();
    };
    AppBookFiles::testOnlySetStepHook([at, fromCommit, after, &timer, killAfter](AppBookFiles::CopyStep step, const FolderItem& item) {
        if (fromCommit && step == AppBookFiles::CopyStep::Committed) {
            stopAtCommit = true;
            timer.start();
            if (after > 0)
                killAfter(after);
        }
        if ((step == AppBookFiles::CopyStep::Noted && at == QLatin1String("noted"))
            || (step == AppBookFiles::CopyStep::Marked && at == QLatin1String("marked"))
            || (step == AppBookFiles::CopyStep::Committed && at == QLatin1String("committed"))
            || (step == AppBookFiles::CopyStep::FolderDeleted && at == QLatin1String("folder deleted")
                && QDir(item.parent().path()).isEmpty()))
            ::raise(SIGKILL);
    });
    if (after > 0 && !fromCommit)
        killAfter(after);
    timer.start();
    bool done = false;
    if (work == QLatin1String("backup"))
        done = library->createBackupCopy(QVariant::fromValue(destination));
    else if (work == QLatin1String("removal"))
        done = AppBookFiles().removeBooksFromLibrary(*library, removedIDs(library->countBooks()));
    else if (work == QLatin1String("save"))
        done = saveEveryBook(*library);
    else if (fromCommit)
        done = saveEveryBook(*library, &stopAtCommit);
    else if (work == QLatin1String("save at once"))
        done = saveEveryBookAtOnce(*library);
    else if (work == QLatin1String("import"))
        done = (importSources(library, qEnvironmentVariable(kSourcesVariable)), true);
    else if (work == QLatin1String("export-plain"))
        done = exportEveryBook(*library, ExportKind::DiskFolder, destination);
    else if (work == QLatin1String("export-styled"))
        done = exportEveryBook(*library, ExportKind::CalibreFolder, destination);
    else if (work == QLatin1String("conversion"))
        done = convertBooks(library, qEnvironmentVariable(kTargetVariable));
    else if (work == QLatin1String("optimize"))
        done = library->optimize() && AppBookFiles::booksFolderCleanup(library) >= 0;
    else if (work == QLatin1String("hold"))
        done = holdAgainAndAgain(qEnvironmentVariable(kLibraryVariable));
    std::printf("took %lld %s\n", timer.nsecsElapsed() / 1000, done ? "done" : "failed");
    AppBookFiles::testOnlySetStepHook({});           // it holds the timer
}

[[maybe_unused]] const bool gKillChildMode = registerChildMode(kChildVariable, [] { runKillChild(); });

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A book file's bytes: its own for every book.
QByteArray bookBytes(int n)
{
    QByteArray bytes(8 * 1024 + n % 5 * 1024, Qt::Uninitialized);
    QRandomGenerator generator{quint32(n)};
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray coverBytes(int n)
{
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(n * 37 % 360, 160, 200));
    return AppBookFolder::coverJPEGBytes(picture).value_or(QByteArray());
}

class LibraryKill : public BookFilesTest {
protected:
    struct Round {
        qint64 killAt = 0;                           // microseconds into the work
        bool killed = false;
        QString left;                                // what the next start left, in words
    };

    void SetUp() override
    {
        BookFilesTest::SetUp();
        rounds = settingOr("FV_KILL_ROUNDS", 3);
        books = settingOr("FV_KILL_BOOKS", 40);
        seed = quint32(settingOr("FV_KILL_SEED", int(QRandomGenerator::global()->bounded(1, 1 << 30))));
        std::printf("FV_KILL_SEED=%u FV_KILL_ROUNDS=%d FV_KILL_BOOKS=%d\n", seed, rounds, books);
        makeLibrary();
    }

    // The library of the rounds: books with a file, a cover, keywords, and
    // reviews for every third, their files and metadata files in the library.
    void makeLibrary()
    {
        QList<AppBookRef> made;
        for (int n = 1; n <= books; ++n) {
            BookSpec spec(QStringLiteral("Book %1").arg(n), {QStringLiteral("Author %1").arg(n % 7)}, QString(),
                          QString(), -1, {source(QStringLiteral("book-%1.epub").arg(n), bookBytes(n))});
            spec.cover = coverBytes(n);
            if (n % 3 == 0)
                spec.reviews = {QStringLiteral("Fine|My Review")};
            const AppBookRef book = makeBook(spec);
            book->book()->setKeywords({QStringLiteral("kept"), QStringLiteral("word %1").arg(n % 4)});
            made.append(book);
        }
        storeInLibrary(made);
        db.reset();
    }

    // Stores the books, their files copied into the library (db open).
    void storeInLibrary(const QList<AppBookRef>& made)
    {
        for (const AppBookRef& book : made)
            ASSERT_TRUE(db->updateBooks(book));
        for (const bool copied : files.booksCopyToLibrary(made, true))
            ASSERT_TRUE(copied);
        for (const AppBookRef& book : made)
            folderOf.insert(book->storedID(), QDir(libraryPath()).relativeFilePath(files.bookRootInLibrary(book, false).path()) + u'/');
    }

    // A copy of the library for one round.
    QString libraryForRound(int round) const
    {
        const QString folder = rootPath() + QStringLiteral("/round-%1/Library").arg(round);
        copyFolderTree(libraryPath(), folder);
        return folder;
    }

    ToolResult runChild(const QString& work, const QString& library, qint64 killAt, const QString& destination,
                        const QString& step = {}) const
    {
        QHash<QString, QString> environment = childEnvironment;
        environment.insert(QHash<QString, QString>{
            {QString::fromLatin1(kChildVariable), work},
            {QString::fromLatin1(kLibraryVariable), library},
            {QString::fromLatin1(kDestinationVariable), destination},
            {QString::fromLatin1(kAfterVariable), QString::number(killAt)},
            {QString::fromLatin1(kStepVariable), step},
            {QString::fromLatin1(kSourcesVariable), rootPath() + QStringLiteral("/import-sources")}});
        return runAsChild(environment);
    }
    QHash<QString, QString> childEnvironment;       // added for every child of the test
    using Check = std::function<QString(const QString& library, const QString& destination)>;
    // What befalls a killed library before its next start.
    using Meanwhile = std::function<void(const QString& library)>;

    // Kills the work at each of its steps in turn, each time on a library
    // of its own, and checks what the next start left.
    void killAtSteps(const QString& work, const QStringList& steps, const Check& check, const Meanwhile& meanwhile = {})
    {
        for (const QString& step : steps) {
            SCOPED_TRACE(QString(work + QStringLiteral(", killed when ") + step).toStdString());
            const QString library = libraryForRound(0);
            const QString destination = rootPath() + QStringLiteral("/round-0/backups");
            QDir().mkpath(destination);
            const ToolResult run = runChild(work, library, 0, destination, step);
            EXPECT_EQ(run.status, ToolStatus::Crashed) << run.standardError.toStdString();
            if (meanwhile)
                meanwhile(library);
            std::printf("%s killed when %s; the next start left %s\n", qPrintable(work), qPrintable(step),
                        qPrintable(check(library, destination)));
            QDir(rootPath() + QStringLiteral("/round-0")).removeRecursively();
        }
    }

    // How long the work takes, from a run to its end on a library of its own.
    qint64 timeOf(const QString& work)
    {
        const QString library = libraryForRound(0);
        const QString destination = rootPath() + QStringLiteral("/round-0/backups");
        QDir().mkpath(destination);
        const ToolResult run = runChild(work, library, 0, destination);
        EXPECT_TRUE(run.succeeded()) << run.standardError.toStdString();
        const QString said = QString::fromUtf8(run.standardOutput).section(QStringLiteral("took "), 1).trimmed();
        EXPECT_TRUE(said.endsWith(QStringLiteral("done"))) << said.toStdString();
        // Gone, not copied over: a log of the finished work left there
        // would be read with the next library made at its place.
        QDir(rootPath() + QStringLiteral("/round-0")).removeRecursively();
        return std::max<qint64>(said.section(u' ', 0, 0).toLongLong(), 1);
    }

    // Kills the work at moments drawn at random over its length (and a
    // little past it) and checks each round with check, which answers what
    // the next start left; prints a line per round.
    QList<Round> killRounds(const QString& work, const Check& check)
    {
        const qint64 length = timeOf(work);
        QRandomGenerator moments(seed);
        QList<Round> done;
        for (int r = 1; r <= rounds && !HasFatalFailure(); ++r) {
            Round round;
            round.killAt = 1 + qint64(moments.bounded(double(length) * 1.1));
            SCOPED_TRACE(QStringLiteral("%1, round %2, killed at %3 us of %4").arg(work).arg(r).arg(round.killAt).arg(length).toStdString());
            const QString library = libraryForRound(r);
            const QString destination = rootPath() + QStringLiteral("/round-%1/backups").arg(r);
            QDir().mkpath(destination);
            const ToolResult run = runChild(work, library, round.killAt, destination);
            round.killed = run.status == ToolStatus::Crashed;
            EXPECT_TRUE(round.killed || run.succeeded()) << run.standardError.toStdString();
            round.left = check(library, destination);
            std::printf("%s round %d: %s at %lld of %lld us; the next start left %s\n", qPrintable(work), r,
                        round.killed ? "killed" : "ended", round.killAt, length, qPrintable(round.left));
            done.append(round);
            QDir(rootPath() + QStringLiteral("/round-%1").arg(r)).removeRecursively();
        }
        return done;
    }

    // ---- What a library holds

    // Every row of every table, as text (the search index's words included).
    static QStringList rowsOf(const AppDatabaseRef& library)
    {
        QStringList rows;
        const auto tables = library->fetch(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name"));
        for (const auto& table : tables) {
            const QString name = table->data().value(QStringLiteral("name")).toString();
            for (const auto& row : library->fetch(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
                QStringList cells{name};
                for (const auto& [key, value] : row->data())
                    cells.append(key.toString() + u'=' + value.toString());
                rows.append(cells.join(u'|'));
            }
        }
        rows.sort();
        return rows;
    }
    static QString integrityOf(const AppDatabaseRef& library)
    {
        const auto rows = library->fetch(QStringLiteral("PRAGMA integrity_check"));
        return rows.isEmpty() ? QStringLiteral("(no answer)") : rows.first()->data().values().value(0).toString();
    }
    // The library folder's files but its database, settings and lock, each with its digest.
    static QMap<QString, QByteArray> filesOf(const QString& folder)
    {
        QMap<QString, QByteArray> digests;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(folder).relativeFilePath(it.next());
            if (relative.startsWith(QLatin1String("Folvane.fvl")) || relative == QLatin1String("info.plist")
                || relative == LibraryHold::kLockFileName)
                continue;
            digests.insert(relative, sha256(readFile(it.filePath())));
        }
        return digests;
    }
    static QStringList entriesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The folders below "Books" that hold nothing.
    static QStringList emptyFoldersIn(const QString& library)
    {
        QStringList empty;
        QDirIterator it(library + QStringLiteral("/Books"), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString folder = it.next();
            if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                empty.append(QDir(library).relativeFilePath(folder));
        }
        return empty;
    }

    void importKillRounds()
    {
        AppDatabaseRef original = openLibraryIn(libraryPath());
        const QStringList rows = rowsOf(original);
        const QMap<QString, QByteArray> before = filesOf(libraryPath());
        original.reset();
        const QString sources = rootPath() + QStringLiteral("/import-sources");
        QDir().mkpath(sources);
        QHash<QString, QByteArray> sourceDigests;        // title -> its file's digest
        for (int n = 1; n <= books; ++n) {
            const QString title = QStringLiteral("New %1").arg(n, 4, 10, QLatin1Char('0'));
            const QByteArray bytes = bookBytes(1000 + n);
            writeFile(sources + u'/' + title + QStringLiteral(".epub"), bytes);
            sourceDigests.insert(title, sha256(bytes));
        }

        const Check check = [&](const QString& folder, const QString&) {
            const AppDatabaseRef library = openLibraryIn(folder);
            AppBookFiles::recoverInterruptedCopies(library);
            EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
            QMap<QString, QByteArray> left = filesOf(folder);
            for (auto file = before.cbegin(); file != before.cend(); ++file)
                EXPECT_EQ(left.take(file.key()), file.value()) << file.key().toStdString();
            // What is left beside the books there before: the imported books' own.
            qsizetype imported = 0;
            qsizetype broken = 0;
            for (const auto& row : library->fetch(QStringLiteral("SELECT id FROM resource WHERE id > %1").arg(books))) {
                const AppBookRef book = library->bookByID(row->data().value(QStringLiteral("id")).toLongLong());
                if (!book)
                    continue;
                ++imported;
                const QString own = QDir(folder).relativeFilePath(files.bookRootInLibrary(book, false).path()) + u'/';
                bool whole = false;
                for (auto file = left.begin(); file != left.end();) {
                    if (!file.key().startsWith(own)) {
                        ++file;
                        continue;
                    }
                    whole = whole || (file.key().endsWith(QLatin1String(".epub")) && file.value() == sourceDigests.value(book->book()->title()));
                    file = left.erase(file);
                }
                broken += whole ? 0 : 1;
            }
            EXPECT_EQ(broken, 0) << "imported books without their file";
            EXPECT_EQ(left.keys(), QStringList()) << "files of no book";
            EXPECT_EQ(emptyFoldersIn(folder), QStringList());
            EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
            if (imported == 0) {
                EXPECT_EQ(rowsOf(library), rows);
            }
            if (broken || !left.isEmpty())
                return QStringLiteral("%1 books imported, %2 without their file, %3 stray files").arg(imported).arg(broken).arg(left.size());
            return QStringLiteral("%1 of %2 books imported, each whole, nothing else").arg(imported).arg(books);
        };
        killRounds(QStringLiteral("import"), check);
    }

    // Books without a folder of their own yet, as many as those with one:
    // a save makes their folders.
    void addBooksWithoutFolders()
    {
        AppDatabaseRef library = openLibraryIn(libraryPath());
        for (int n = 1; n <= books; ++n) {
            BookSpec spec(QStringLiteral("Loose %1").arg(n), {QStringLiteral("Author %1").arg(n % 5)});
            if (n % 2 == 0)
                spec.cover = coverBytes(n);
            const AppBookRef book = makeBook(spec);
            ASSERT_TRUE(library->updateBooks(book));
        }
        withFolders = books;
        beforeSave = filesOf(libraryPath());
    }

    // After the next start of a library of addBooksWithoutFolders() a save
    // of every book was killed in: every book saved, each in one whole
    // folder of its own, or every book as before and no folder made.
    Check wholeFoldersOrNone()
    {
        return [this](const QString& folder, const QString&) {
            const qint64 total = 2 * withFolders;
            const AppDatabaseRef library = openLibraryIn(folder);
            AppBookFiles::recoverInterruptedCopies(library);
            EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
            QList<qint64> ids;
            for (qint64 id = 1; id <= total; ++id)
                ids.append(id);
            const QList<AppBookRef> read = library->fullBooksByIDs(ids);
            const qsizetype saved = std::count_if(read.begin(), read.end(), [](const AppBookRef& book) {
                return book->book()->publisher() == kSavedPublisher;
            });
            EXPECT_TRUE(saved == 0 || saved == total) << saved << " of " << total << " books saved";
            qsizetype bad = 0;
            QSet<QString> folders;
            for (const AppBookRef& book : read) {
                const FolderItem bookFolder = files.bookRootInLibrary(book, false);
                if (bookFolder.isNull()) {
                    bad += saved ? 1 : 0;
                    continue;
                }
                folders.insert(QDir(folder).relativeFilePath(bookFolder.path()));
                if (!saved)
                    continue;
                const auto made = AppBookFolder(*book).folderMetadataFiles(*book->book());
                for (const AppBookFolder::FolderFile& file : made.value_or(QList<AppBookFolder::FolderFile>()))
                    bad += readFile(bookFolder.child(file.name).path()) == file.bytes ? 0 : 1;
                bad += QFileInfo(bookFolder.child(QStringLiteral("cover.jpg")).path()).size() > 0 ? 0 : 1;
            }
            EXPECT_EQ(bad, 0) << "books without their folder, or with a file that differs from the library";
            EXPECT_EQ(folders.size(), saved ? total : withFolders) << "two books in one folder, or a folder made before the commit";
            EXPECT_EQ(emptyFoldersIn(folder), QStringList());
            // Every file left lies in a book's folder; before the commit none is new.
            qsizetype stray = 0;
            for (const QString& file : filesOf(folder).keys()) {
                if (file.startsWith(QLatin1String(".fvpending/")))
                    ++stray;
                else if (file.startsWith(QLatin1String("Books/")) && !folders.contains(QFileInfo(file).path()))
                    ++stray;
                else if (!saved && !beforeSave.contains(file))
                    ++stray;
            }
            EXPECT_EQ(stray, 0) << "files left outside the books' folders";
            if (bad || stray || (saved != 0 && saved != total))
                return QStringLiteral("%1 of %2 books saved, %3 files wrong, %4 stray").arg(saved).arg(total).arg(bad).arg(stray);
            return saved ? QStringLiteral("every book saved, each in one whole folder") : QStringLiteral("every book as before");
        };
    }

    int rounds = 0;
    int books = 0;
    quint32 seed = 0;
    QHash<qint64, QString> folderOf;                 // each book's folder, library-relative, ending in "/"
    qint64 withFolders = 0;                          // addBooksWithoutFolders(): the books with a folder
    QMap<QString, QByteArray> beforeSave;            // and the library's files then
};

// A backup killed midway leaves no folder that looks like a backup: the
// next start removes the hidden one it was written in. A backup folder
// that is there holds the whole library.
TEST_F(LibraryKill, ABackupKilledLeavesAWholeBackupOrNone)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QStringList rows = rowsOf(original);
    const QMap<QString, QByteArray> bookFiles = filesOf(libraryPath());
    original.reset();

    killRounds(QStringLiteral("backup"), [&](const QString& folder, const QString& destination) {
        const AppDatabaseRef library = openLibraryIn(folder);
        AppBookFiles::recoverInterruptedCopies(library);
        EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
        EXPECT_EQ(rowsOf(library), rows);
        EXPECT_EQ(filesOf(folder), bookFiles);
        EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
        const QStringList left = entriesOf(destination);
        EXPECT_LE(left.size(), 1) << left.join(u' ').toStdString();
        bool whole = true;
        for (const QString& name : left) {
            EXPECT_FALSE(name.startsWith(u'.')) << "left over: " << name.toStdString();
            const AppDatabaseRef backup = openLibraryIn(destination + u'/' + name);
            whole = whole && !name.startsWith(u'.') && integrityOf(backup) == QLatin1String("ok") && rowsOf(backup) == rows;
        }
        EXPECT_TRUE(whole) << "a backup folder holds the whole library";
        return left.isEmpty() ? QStringLiteral("no backup") : whole ? QStringLiteral("a whole backup")
                                                                    : QStringLiteral("a broken backup");
    });
}

// A removal killed midway: the next start finishes it when its rows went
// (every removed book's files and the folders they leave empty are gone)
// and leaves every book whole when they did not; the books kept keep every
// file byte for byte.
TEST_F(LibraryKill, ARemovalKilledIsFinishedOrNotBegunByTheNextStart)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QList<qint64> removed = removedIDs(original->countBooks());
    const QMap<QString, QByteArray> before = filesOf(libraryPath());
    original.reset();
    QMap<QString, QByteArray> after = before;        // once the removal is done
    for (auto file = after.begin(); file != after.end();) {
        const QString folder = file.key().section(u'/', 0, -2) + u'/';
        file = std::any_of(removed.begin(), removed.end(), [&](qint64 id) { return folderOf.value(id) == folder; })
                   ? after.erase(file)
                   : std::next(file);
    }

    const Check check = [&](const QString& folder, const QString&) {
        const AppDatabaseRef library = openLibraryIn(folder);
        AppBookFiles::recoverInterruptedCopies(library);
        EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
        qsizetype gone = 0;
        for (const qint64 id : removed)
            gone += library->bookByID(id) ? 0 : 1;
        EXPECT_TRUE(gone == 0 || gone == removed.size()) << gone << " of " << removed.size() << " rows went";
        EXPECT_EQ(library->countBooks(), books - gone);
        const QMap<QString, QByteArray> left = filesOf(folder);
        EXPECT_EQ(left, gone ? after : before);
        EXPECT_EQ(emptyFoldersIn(folder), QStringList());
        EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
        if (left != (gone ? after : before))
            return QStringLiteral("%1 of %2 rows gone and %3 files for %4").arg(gone).arg(removed.size()).arg(left.size()).arg((gone ? after : before).size());
        return gone ? QStringLiteral("the removal finished") : QStringLiteral("every book whole");
    };
    // Its note written but its rows not committed: every book stays whole;
    // its rows committed, its files not yet deleted: the start deletes them;
    // a book's folder deleted, the author folder it emptied not yet: the
    // start deletes that.
    killAtSteps(QStringLiteral("removal"),
                {QStringLiteral("noted"), QStringLiteral("committed"), QStringLiteral("folder deleted")}, check);
    killRounds(QStringLiteral("removal"), check);
}

// A save of every book killed midway: the next start finds the library
// holding every book's new values or none, and each book's metadata.opf and
// reviews.plist saying what the library holds; no other file changed and no
// temporary file is left.
TEST_F(LibraryKill, ASaveKilledLeavesEveryBookFolderSayingWhatTheLibraryHolds)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QStringList rows = rowsOf(original);
    const QMap<QString, QByteArray> before = filesOf(libraryPath());
    original.reset();
    const auto isFolderMetadata = [](const QString& path) {
        return path.endsWith(u'/' + QString(AppBookFolder::kFolderMetadataFile))
            || path.endsWith(u'/' + QString(AppBookFolder::kFolderReviewsFile));
    };

    const Check check = [&](const QString& folder, const QString&) {
        const AppDatabaseRef library = openLibraryIn(folder);
        AppBookFiles::recoverInterruptedCopies(library);
        EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
        QList<qint64> ids;
        for (qint64 id = 1; id <= books; ++id)
            ids.append(id);
        const QList<AppBookRef> read = library->fullBooksByIDs(ids);
        const qsizetype saved = std::count_if(read.begin(), read.end(), [](const AppBookRef& book) {
            return book->book()->publisher() == kSavedPublisher;
        });
        EXPECT_TRUE(saved == 0 || saved == books) << saved << " of " << books << " books saved";
        // Each file as the library's rows make it, or, when nothing was
        // saved, as it was before (the import wrote it from the same values).
        qsizetype stale = 0;
        for (const AppBookRef& book : read) {
            const FolderItem bookFolder = files.bookRootInLibrary(book, false);
            for (const AppBookFolder::FolderFile& made : AppBookFolder(*book).folderMetadataFiles(*book->book()).value_or(QList<AppBookFolder::FolderFile>())) {
                const QString path = bookFolder.child(made.name).path();
                const QByteArray bytes = readFile(path);
                const bool asBefore = saved == 0 && sha256(bytes) == before.value(QDir(folder).relativeFilePath(path));
                stale += bytes == made.bytes || asBefore ? 0 : 1;
            }
        }
        EXPECT_EQ(stale, 0) << "metadata files that differ from the library";
        if (saved == 0) {
            EXPECT_EQ(rowsOf(library), rows);
        }
        const QMap<QString, QByteArray> left = filesOf(folder);
        EXPECT_EQ(left.keys(), before.keys()) << "no file gone, none left over";
        qsizetype changed = 0;
        for (auto file = left.cbegin(); file != left.cend(); ++file)
            if (!isFolderMetadata(file.key()) && file.value() != before.value(file.key()))
                ++changed;
        EXPECT_EQ(changed, 0) << "book files and covers changed";
        EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
        if (stale || (saved != 0 && saved != books))
            return QStringLiteral("%1 of %2 books saved, %3 metadata files stale").arg(saved).arg(books).arg(stale);
        return saved ? QStringLiteral("every book saved, its files too") : QStringLiteral("every book as before");
    };
    // Its note written, its rows not committed: nothing changed; its rows
    // committed, no file written yet: the start writes every book's.
    killAtSteps(QStringLiteral("save"), {QStringLiteral("noted"), QStringLiteral("committed")}, check);
    killRounds(QStringLiteral("save"), check);
    // Stopped as it commits, killed while its note is written again.
    killRounds(QStringLiteral("save stopped at its commit"), check);
}

// A save of every book killed midway, among them books that had no folder
// yet (the save makes one for each, its cover drawn or made from the
// library's picture): once the next start has settled, each saved book has
// one folder of its own holding its cover and its metadata as the library
// holds it, no folder is left empty or made twice, and no temporary file is
// left; a save killed before its commit made no folder.
TEST_F(LibraryKill, ASaveKilledWhileMakingFoldersLeavesEachBookOneWholeFolder)
{
    addBooksWithoutFolders();
    const Check check = wholeFoldersOrNone();
    // Killed with its note written and its rows not committed, the save
    // made no folder; committed, the start makes them.
    for (const QString& work : {QStringLiteral("save"), QStringLiteral("save at once")}) {
        killAtSteps(work,
                    {QStringLiteral("noted"), QStringLiteral("marked"), QStringLiteral("committed")}, check);
        killRounds(work, check);
    }
}

// The note of a killed save is finished by the next start when the library
// holds its mark, and only then, whatever befell the library meanwhile; a
// note the start cannot tell of stays, its books as they were.
TEST_F(LibraryKill, ASaveKilledIsFinishedAtTheNextStartOnlyWhenTheLibrarySaysItCommitted)
{
    addBooksWithoutFolders();
    const Check check = wholeFoldersOrNone();
    const auto sql = [](const QString& library, const QStringList& statements) {
        const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(library + u'/' + AppDatabase::kDatabaseFileName));
        for (const QString& statement : statements)
            EXPECT_TRUE(connection->execute(statement)) << statement.toStdString() << ": " << connection->errorMessage().toStdString();
    };
    const QStringList both{QStringLiteral("noted"), QStringLiteral("marked"), QStringLiteral("committed")};
    // A start that cannot tell from the library whether the save committed
    // leaves its note, and every book's files, to a start that can.
    const auto startLeavesTheNote = [&](const QString& library) {
        const QStringList notes = entriesOf(library + QStringLiteral("/.fvpending"));
        const QMap<QString, QByteArray> files = filesOf(library);
        {
            auto attempt = std::make_shared<AppDatabase>();
            const auto connector = AppDatabase::libraryConnector(FolderItem(library));
            if (attempt->connect(connector))
                AppBookFiles::recoverInterruptedCopies(attempt);
        }
        EXPECT_EQ(entriesOf(library + QStringLiteral("/.fvpending")), notes) << "the note went";
        EXPECT_EQ(filesOf(library), files) << "files written for a save the start could not tell of";
    };
    // The marks the library holds of no note of its own, planted: names of
    // every kind, and thousands.
    QStringList planted{QStringLiteral(""), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../Folvane.fvl"),
                        QStringLiteral("/etc/passwd"), QStringLiteral("a/../b.plist"), QStringLiteral("x.lock"),
                        QStringLiteral("name with ' and \" and ; DROP TABLE resource;--"), QString(4000, u'n')};
    for (int n = 0; n < 3000; ++n)
        planted.append(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".plist"));
    const auto plantMarks = [&](const QString& library) {
        const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(library + u'/' + AppDatabase::kDatabaseFileName));
        ASSERT_TRUE(connection->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS pending_note_mark (name TEXT PRIMARY KEY)")));
        ASSERT_TRUE(connection->begin());
        for (const QString& name : std::as_const(planted))
            ASSERT_TRUE(connection->execute(QStringLiteral("INSERT OR IGNORE INTO pending_note_mark (name) VALUES (?)"), {name}));
        ASSERT_TRUE(connection->execute(QStringLiteral("INSERT INTO pending_note_mark (name) VALUES (NULL)")));
        ASSERT_TRUE(connection->commit());
    };
    struct Row {
        const char* what;
        QStringList steps;
        Meanwhile meanwhile;
        Meanwhile before;                            // on the library the rounds copy; undone after the row
    };
    const Row rows[] = {
        // A note as a version before marks wrote it: finished as it was then.
        {"a note without its mark, from before marks", {QStringLiteral("committed")},
         [&](const QString& library) {
             for (const QString& name : entriesOf(library + QStringLiteral("/.fvpending"))) {
                 const QString path = library + QStringLiteral("/.fvpending/") + name;
                 if (!name.endsWith(QLatin1String(".plist")))
                     continue;
                 QString text = QString::fromUtf8(readFile(path));
                 text.remove(QRegularExpression(QStringLiteral("<key>marked</key>\\s*<true\\s*/>")));
                 ASSERT_FALSE(text.contains(QLatin1String("marked")));
                 writeFile(path, text.toUtf8());
             }
             sql(library, {QStringLiteral("DROP TABLE pending_note_mark")});
         }},
        // Optimized: the marks are the library's rows as any other.
        {"the library optimized", both,
         [&](const QString& library) { EXPECT_TRUE(openLibraryIn(library)->optimize()); }},
        // A second save killed too: each note for itself.
        {"a second save killed before its commit", {QStringLiteral("committed")},
         [&](const QString& library) {
             EXPECT_EQ(runChild(QStringLiteral("save at once"), library, 0, {}, QStringLiteral("marked")).status, ToolStatus::Crashed);
             EXPECT_EQ(entriesOf(library + QStringLiteral("/.fvpending")).filter(QStringLiteral(".plist")).size(), 2);
         }},
        {"a second save killed after its commit", {QStringLiteral("noted"), QStringLiteral("marked")},
         [&](const QString& library) {
             EXPECT_EQ(runChild(QStringLiteral("save at once"), library, 0, {}, QStringLiteral("committed")).status, ToolStatus::Crashed);
             EXPECT_EQ(entriesOf(library + QStringLiteral("/.fvpending")).filter(QStringLiteral(".plist")).size(), 2);
         }},
        // Another program holds the library file locked at the start.
        {"the library locked by another program at the start", both,
         [&](const QString& library) {
             const auto holder = ZNTDatabaseLib::SQLiteConnection::create();
             ASSERT_TRUE(holder->openFile(library + u'/' + AppDatabase::kDatabaseFileName));
             ASSERT_TRUE(holder->executeScript(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                                              "UPDATE resource SET id = id WHERE id = 1;")));
             startLeavesTheNote(library);
             holder->rollback();
         }},
        // The pages of the library's marks damaged: their rows cannot be read.
        {"the library's marks unreadable at the start", {QStringLiteral("marked"), QStringLiteral("committed")},
         [&](const QString& library) {
             const QString file = library + u'/' + AppDatabase::kDatabaseFileName;
             QByteArray whole;
             if (!damageTablePages(file, {QStringLiteral("pending_note_mark")}, &whole))
                 return;                             // killed before its first mark: none to damage
             startLeavesTheNote(library);
             writeFile(file, whole);                 // mended: the next start can tell
         }},
        // Marks planted in the library before the save, hostile ones among
        // them: the save's own mark decides, and the planted ones of notes
        // not there go with the save's commit.
        {"hostile marks planted in the library", both,
         [&](const QString& library) {
             const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
             ASSERT_TRUE(connection->openFile(library + u'/' + AppDatabase::kDatabaseFileName));
             const QStringList notes = entriesOf(library + QStringLiteral("/.fvpending")).filter(QStringLiteral(".plist"));
             ASSERT_EQ(notes.size(), 1);
             const auto own = connection->select(QStringLiteral("SELECT 1 FROM pending_note_mark WHERE name = ?"), {notes.first()});
             const bool committed = own && !own->atEnd();
             if (own)
                 own->close();
             const auto left = connection->select(QStringLiteral(
                 "SELECT count(*) FROM pending_note_mark WHERE name LIKE '%-%-%-%-%.plist'"));
             ASSERT_TRUE(left && !left->atEnd());
             if (committed)
                 EXPECT_EQ(left->value(0).toLongLong(), 1) << "planted marks of notes not there stay";
         },
         plantMarks},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.before)
            row.before(libraryPath());
        killAtSteps(QStringLiteral("save"), row.steps, check, row.meanwhile);
        if (row.before)
            sql(libraryPath(), {QStringLiteral("DROP TABLE IF EXISTS pending_note_mark")});
    }
}

// An import killed midway: the books it committed are whole (each its file
// byte for byte, in its own folder), the books it did not left nothing
// behind, and the books already there keep every row and file.
TEST_F(LibraryKill, AnImportKilledLeavesWholeBooksAndNothingElse)
{
    importKillRounds();
}

// So too where the library's folder keeps no locks: the notes of the import
// name their owner, and the next start takes those of an owner that is gone.
TEST_F(LibraryKill, AnImportKilledWhereNoLocksAreKeptLeavesWholeBooksAndNothingElse)
{
    childEnvironment.insert(QString::fromLatin1(kNoLocksVariable), QStringLiteral("1"));
    importKillRounds();
}

// The library held, its lock file made anew, and let go, again and again,
// killed at any moment (with locks kept and without): the next start takes
// the library (its dead holder's name refuses nothing), the library is as
// it was, and no lock file being made is left over.
TEST_F(LibraryKill, AHoldKilledLeavesTheLibraryToTheNextStart)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QStringList rows = rowsOf(original);
    const QMap<QString, QByteArray> bookFiles = filesOf(libraryPath());
    const QStringList entries = entriesOf(libraryPath());
    original.reset();
    const Check check = [&](const QString& folder, const QString&) {
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(folder));
        EXPECT_TRUE(hold) << "refused by the name of a holder that is gone";
        const AppDatabaseRef library = openLibraryIn(folder);
        EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
        EXPECT_EQ(rowsOf(library), rows);
        EXPECT_EQ(filesOf(folder), bookFiles);
        QStringList left = entriesOf(folder);
        left.removeAll(QString(LibraryHold::kLockFileName));
        QStringList expected = entries;
        expected.removeAll(QString(LibraryHold::kLockFileName));
        EXPECT_EQ(left, expected) << "nothing left over";
        return QStringLiteral("the library taken (%1), whole, nothing left over")
            .arg(hold && hold->followsUncleanEnd() ? QStringLiteral("after an end that was not clean")
                                                   : QStringLiteral("after a clean end"));
    };
    for (const bool locksKept : {true, false}) {
        SCOPED_TRACE(locksKept ? "locks kept" : "no locks kept");
        childEnvironment.remove(QString::fromLatin1(kNoLocksVariable));
        if (!locksKept)
            childEnvironment.insert(QString::fromLatin1(kNoLocksVariable), QStringLiteral("1"));
        killRounds(QStringLiteral("hold"), check);
    }
}

// An export killed midway leaves the library as it was, and its folder
// holding only whole files under their own names: the library's book files
// and covers byte for byte, metadata files whole; no temporary file. The
// folders of other programs' layout are each whole too: the book's file,
// its cover and its metadata file.
TEST_F(LibraryKill, AnExportKilledLeavesOnlyWholeFilesInItsFolder)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QStringList rows = rowsOf(original);
    original.reset();
    const QMap<QString, QByteArray> bookFiles = filesOf(libraryPath());
    const QList<QByteArray> libraryDigests = bookFiles.values();

    struct Row { const char* work; bool bookFolders; };
    const Row table[] = {{"export-plain", false}, {"export-styled", true}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.work);
        killRounds(QLatin1String(r.work), [&](const QString& folder, const QString& destination) {
            const AppDatabaseRef library = openLibraryIn(folder);
            AppBookFiles::recoverInterruptedCopies(library);
            EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
            EXPECT_EQ(rowsOf(library), rows);
            EXPECT_EQ(filesOf(folder), bookFiles);
            QStringList broken;
            qsizetype whole = 0;
            qsizetype unfinished = 0;
            const auto wholeFile = [&](const QString& path) {
                const QString name = QFileInfo(path).fileName();
                if (name == QLatin1String(AppBookFolder::kFolderMetadataFile) && r.bookFolders)
                    return readFile(path).trimmed().endsWith("</package>");
                if (name == QLatin1String(AppBookFolder::kFolderReviewsFile) && r.bookFolders)
                    return readFile(path).trimmed().endsWith("</plist>");
                const bool known = name.endsWith(QLatin1String(".epub"))
                                   || (r.bookFolders && name == QLatin1String(AppBookFolder::kFolderCoverFile));
                return known && libraryDigests.contains(sha256(readFile(path)));
            };
            for (const QFileInfo& entry : QDir(destination).entryInfoList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
                if (!r.bookFolders) {
                    if (entry.isFile() && wholeFile(entry.filePath()))
                        ++whole;
                    else
                        broken.append(entry.fileName());
                    continue;
                }
                if (entry.fileName().startsWith(AppBookFolder::kExportStagingPrefix)) {
                    ++unfinished;                    // hidden, and the next export's to remove
                    continue;
                }
                const QStringList inside = entriesOf(entry.filePath());
                QStringList needed{QLatin1String(AppBookFolder::kFolderCoverFile), QLatin1String(AppBookFolder::kFolderMetadataFile)};
                bool ok = entry.isDir();
                for (const QString& name : inside) {
                    needed.removeAll(name);
                    if (name.endsWith(QLatin1String(".epub")))
                        needed.append(QStringLiteral("(book file)"));
                    ok = ok && wholeFile(entry.filePath() + u'/' + name);
                }
                ok = ok && needed == QStringList{QStringLiteral("(book file)")};
                if (ok)
                    ++whole;
                else
                    broken.append(entry.fileName() + QStringLiteral(" (") + inside.join(QStringLiteral(", ")) + u')');
            }
            EXPECT_EQ(broken, QStringList()) << "what is not whole in the export's folder";
            // The next export into the folder removes what this one was making.
            AppBookFolder::removeUnfinishedExports(FolderItem(destination));
            const QStringList hidden = QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                           .filter(QRegularExpression(QStringLiteral("^\\.")));
            EXPECT_EQ(hidden, QStringList()) << "left once the next export began";
            if (!broken.isEmpty())
                return QStringLiteral("%1 whole, not whole: %2").arg(whole).arg(broken.join(QStringLiteral("; ")));
            return QStringLiteral("the library as it was, %1 of %2 books exported whole%3, nothing else")
                .arg(whole).arg(books)
                .arg(unfinished ? QStringLiteral(", one hidden unfinished folder (the next export removes it)") : QString());
        });
    }
}

// A conversion killed midway: each book's new format is whole and stored
// (its row and its file in the book's folder) or absent, with no file of
// it anywhere; the books' own files keep every byte, and the start removes
// the run's working folder.
TEST_F(LibraryKill, AConversionKilledLeavesTheNewFormatWholeAndStoredOrAbsent)
{
    ASSERT_TRUE(toolInstalled(QStringLiteral("ebook-convert"))) << "run scripts/install-deps.sh";
    // Few by default: the tool takes a second or so a book.
    const int converted = settingOr("FV_KILL_CONVERSIONS", 2);
    const QString made = rootPath() + QStringLiteral("/made");
    QDir().mkpath(made);
    writeFile(made + QStringLiteral("/book.md"), "---\ntitle: Glass\nauthor: Ann Vale\nlang: en\n---\n\n# One\n\nThe orchard was glass.\n");
    ASSERT_TRUE(runFixtureTool(QStringLiteral("pandoc"), {made + QStringLiteral("/book.md"), QStringLiteral("-o"), made + QStringLiteral("/book.epub")}));
    ASSERT_TRUE(runFixtureTool(QStringLiteral("ebook-convert"), {made + QStringLiteral("/book.epub"), made + QStringLiteral("/book.azw3")}));
    db = openLibraryIn(libraryPath());
    QList<AppBookRef> toConvert;
    for (int n = 1; n <= converted; ++n) {
        for (const char* kind : {"azw3", "epub"}) {
            const QString name = QStringLiteral("%1-%2.%3").arg(QLatin1String(kind)).arg(n).arg(QLatin1String(kind));
            toConvert.append(makeBook(BookSpec(kConvertedTitle + QLatin1String(kind) + QString::number(n), {QStringLiteral("Ann Vale")},
                                               QString(), QString(), -1,
                                               {source(name, readFile(made + QStringLiteral("/book.") + QLatin1String(kind)))})));
        }
    }
    storeInLibrary(toConvert);
    db.reset();
    const QString childTemp = rootPath() + QStringLiteral("/child-temp");
    QDir().mkpath(childTemp);
    childEnvironment.insert(QStringLiteral("TMPDIR"), childTemp);
    AppDatabaseRef original = openLibraryIn(libraryPath());
    const QStringList rows = rowsOf(original);
    original.reset();
    const QMap<QString, QByteArray> before = filesOf(libraryPath());

    struct Row { const char* why; const char* target; AppBookConverter::OutputKind kind; };
    const Row table[] = {{"Kindle to EPUB", "epub", AppBookConverter::OutputKind::Epub},
                         {"EPUB to Kindle", "azw3", AppBookConverter::OutputKind::Azw3}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.why);
        const QString target = QLatin1String(r.target);
        childEnvironment.insert(QString::fromLatin1(kTargetVariable), target);
        const auto isWhole = [&](const QString& path) {
            if (!AppBookConverter::isFreshOutputOfKind(path, r.kind))
                return false;
            if (r.kind == AppBookConverter::OutputKind::Epub)
                return ArchiveFile(path).read(QStringLiteral("META-INF/container.xml")).has_value();
            const auto reader = AppBookConsumer::createOnFile<AppKindleConsumer>(FolderItem(path));
            return reader && reader->dcElements() != nullptr;
        };
        killRounds(QStringLiteral("conversion"), [&](const QString& folder, const QString&) {
            const AppDatabaseRef library = openLibraryIn(folder);
            AppBookFiles::recoverInterruptedCopies(library);
            {
                const ScopedEnv temp("TMPDIR", childTemp.toUtf8());
                AppUnpackedBookConsumer::removeLeftoverFolders();
                AppBookConversionThread::removeLeftoverFolders();
            }
            EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
            // The test program's own folders (its screens, Qt's run-time
            // folder, its working folder) aside.
            const QStringList leftInTemp = entriesOf(childTemp).filter(
                QRegularExpression(QStringLiteral("^(?!qt_temp-|runtime-|fvtest-cwd$)")));
            EXPECT_EQ(leftInTemp, QStringList()) << "left in the temporary folder";
            for (const QString& name : leftInTemp)
                QDir(childTemp + u'/' + name).removeRecursively();
            QMap<QString, QByteArray> left = filesOf(folder);
            for (auto file = before.cbegin(); file != before.cend(); ++file)
                EXPECT_EQ(left.take(file.key()), file.value()) << file.key().toStdString();
            qsizetype stored = 0;
            qsizetype broken = 0;
            for (const AppBookRef& book : everyBook(*library)) {
                if (!book->book()->title().startsWith(kConvertedTitle))
                    continue;
                for (const DBResourceFormatRef& format : book->availableFormats()) {
                    if (format->format().compare(target, Qt::CaseInsensitive) != 0 || left.isEmpty())
                        continue;
                    const QString path = AppBook::fileForFormat(format, library->rootFolder()).path();
                    const QString relative = QDir(folder).relativeFilePath(path);
                    if (!left.contains(relative))
                        continue;                    // the book's own file of that format
                    ++stored;
                    broken += isWhole(path) ? 0 : 1;
                    left.remove(relative);
                }
            }
            EXPECT_EQ(broken, 0) << "stored formats whose file is not whole";
            EXPECT_EQ(left.keys(), QStringList()) << "files of no book";
            EXPECT_EQ(emptyFoldersIn(folder), QStringList());
            EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
            if (stored == 0) {
                EXPECT_EQ(rowsOf(library), rows);
            }
            if (broken || !left.isEmpty() || !leftInTemp.isEmpty())
                return QStringLiteral("%1 stored, %2 not whole, %3 stray files, %4 left in the temporary folder")
                    .arg(stored).arg(broken).arg(left.size()).arg(leftInTemp.size());
            return QStringLiteral("%1: %2 of %3 books with the new format whole and stored, the others without it, nothing else")
                .arg(QLatin1String(r.why)).arg(stored).arg(converted);
        });
    }
}

// Optimize killed midway (its VACUUM, its checkpoint, its removal of empty
// book folders): the library holds every row and every file as before,
// and no folder that held anything is gone.
TEST_F(LibraryKill, AnOptimizeKilledLeavesTheLibraryAsItWas)
{
    AppDatabaseRef original = openLibraryIn(libraryPath());
    // Pages for VACUUM to give back, and empty folders for the clean-up.
    ASSERT_TRUE(original->connection().sqlite()->execute(QStringLiteral(
        "CREATE TABLE scratch AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "SELECT i, randomblob(2000) AS b FROM n")));
    ASSERT_TRUE(original->connection().sqlite()->execute(QStringLiteral("DROP TABLE scratch")));
    const QString typeFolder = libraryPath() + u'/' + folderOf.value(1).section(u'/', 0, 1);
    for (int n = 1; n <= 3; ++n)
        QDir().mkpath(typeFolder + QStringLiteral("/Gone Author %1/Gone Book").arg(n));
    const QStringList rows = rowsOf(original);
    original.reset();
    const QMap<QString, QByteArray> bookFiles = filesOf(libraryPath());
    const QStringList emptyBefore = emptyFoldersIn(libraryPath());

    killRounds(QStringLiteral("optimize"), [&](const QString& folder, const QString&) {
        const AppDatabaseRef library = openLibraryIn(folder);
        AppBookFiles::recoverInterruptedCopies(library);
        EXPECT_EQ(integrityOf(library), QStringLiteral("ok"));
        EXPECT_EQ(rowsOf(library), rows);
        EXPECT_EQ(filesOf(folder), bookFiles);
        // An empty folder left is one that was there, or the parent of one
        // that the clean-up removed before the kill (the next one takes it).
        const QStringList empty = emptyFoldersIn(folder);
        for (const QString& one : empty)
            EXPECT_TRUE(emptyBefore.contains(one)
                        || std::any_of(emptyBefore.begin(), emptyBefore.end(),
                                       [&](const QString& was) { return was.startsWith(one + u'/'); }))
                << one.toStdString();
        EXPECT_TRUE(entriesOf(folder + QStringLiteral("/.fvpending")).isEmpty());
        return QStringLiteral("every row and file as before, %1 of %2 empty folders left").arg(empty.size()).arg(emptyBefore.size());
    });
}

} // namespace killrounds
