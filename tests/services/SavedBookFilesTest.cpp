// A save of books whose disk fails it after its note is written, as the
// library's rows and the note's mark are written and committed: the save is
// refused in words, no row changed, and neither this process nor the next
// start makes or changes a book's files for it.
#include "BookFilesTestSupport.h"

#include "services/SavedBookFiles.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

const QString kPublisher = QStringLiteral("Refused Press");

// Every entry below folder, relative to it, but the library's own files
// (its database, its log, its lock and the notes' folder, which a note may
// have left made and empty).
QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String("Folvane.fvl")) && relative != QLatin1String(".fvlock")
            && relative != QLatin1String(".fvpending"))
            entries.append(relative);
    }
    entries.sort();
    return entries;
}

class SavedBookFilesRefusal : public BookFilesTest {};

TEST_F(SavedBookFilesRefusal, ADiskThatFillsOnceTheNoteIsWrittenRefusesTheSaveAndLeavesNothingToFinish)
{
    struct Road {
        const char* name;
        std::function<std::pair<bool, QString>(AppDatabase& library, const QList<qint64>& ids)> save;
    };
    const auto edit = [](const QList<AppBookRef>& books) {
        for (const AppBookRef& book : books)
            book->book()->setPublisher(kPublisher);
    };
    const Road roads[] = {
        {"a save of many books",
         [&](AppDatabase& library, const QList<qint64>& ids) {
             ManyBooksSave::Request request;
             request.ids = ids;
             request.slice = 2;
             request.store = [&](AppDatabase& db, const QList<AppBookRef>& slice) {
                 edit(slice);
                 return db.updateBooksAsOne(slice);
             };
             const ManyBooksSave::Outcome outcome = ManyBooksSave::run(library, request);
             return std::pair(outcome.end == ManyBooksSave::End::Saved, outcome.refusal);
         }},
        {"a save of a few books",
         [&](AppDatabase& library, const QList<qint64>& ids) {
             QList<AppBookRef> books = library.fullBooksByIDs(ids);
             edit(books);
             QString refusal;
             const bool saved = storeBooksThenFiles(library, books, [&] { return library.updateBooksAsOne(books); },
                                                    std::nullopt, &refusal);
             return std::pair(saved, refusal);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(disk.skipReason());
        const QString folder = disk.path() + QStringLiteral("/Library");
        QList<qint64> ids;
        {
            // Books without a folder yet: a save that is finished makes theirs.
            const AppDatabaseRef library = openLibraryIn(folder);
            for (int n = 1; n <= 6; ++n) {
                const AppBookRef book = makeBook(BookSpec(QStringLiteral("Loose %1").arg(n), {QStringLiteral("Author")}));
                ASSERT_TRUE(library->updateBooks(book));
                ids.append(book->storedID());
            }
        }
        const QStringList before = entriesBelow(folder);
        {
            const AppDatabaseRef library = openLibraryIn(folder);
            bool filled = false;
            AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
                if (step == AppBookFiles::CopyStep::Noted && !filled) {
                    disk.fill();                     // the note is on the disk; the rows and its mark are not
                    filled = true;
                }
            });
            const auto [saved, refusal] = road.save(*library, ids);
            AppBookFiles::testOnlySetStepHook({});
            ASSERT_TRUE(filled) << "the note was never written";
            EXPECT_FALSE(saved);
            EXPECT_TRUE(refusal.contains(QLatin1String("disk is full"))) << refusal.toStdString();
            for (const AppBookRef& book : library->fullBooksByIDs(ids))
                EXPECT_NE(book->book()->publisher(), kPublisher) << "a row of the refused save";
            EXPECT_EQ(entriesBelow(folder), before) << "files of the refused save";
        }
        // Room again; the next start.
        ASSERT_TRUE(QFile::remove(disk.path() + QStringLiteral("/filler")));
        const AppDatabaseRef library = openLibraryIn(folder);
        AppBookFiles::recoverInterruptedCopies(library);
        for (const AppBookRef& book : library->fullBooksByIDs(ids))
            EXPECT_NE(book->book()->publisher(), kPublisher);
        EXPECT_EQ(entriesBelow(folder), before) << "the next start finished a save that never committed";
    }
}

} // namespace
