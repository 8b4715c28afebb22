// The list requests of a library window on a real task and library, without
// the window: which reports hand their books on, the serials that make a
// replaced request's report stale, and the reports of a backup.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "library/AppDatabase.h"
#include "ui/library/LibraryListRequests.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture is the requests' host: it counts the runs and notes the lists handed on.
class LibraryListRequestsTest : public ::testing::Test, public LibraryListRequests::Host {
protected:
    void runBegins(qint64) override { ++begun; }
    // A killed run counts among the ended ones as well, so begun and ended stay comparable however
    // a run finished.
    void runEnded(qint64, bool killed) override
    {
        ++ended;
        killedRuns += killed ? 1 : 0;
    }
    void taskIdle() override {}
    void libraryLoaded(const AppDatabaseTask::Outcome&) override {}
    void loadRecovering(qint64, qint64) override {}
    // Each call adds exactly one string, an empty one for an outcome without books. A shown list
    // holding one empty string therefore means that an empty list was handed on, while an empty
    // shown means that nothing was handed on. The titles are sorted so that the order of the
    // answer plays no part.
    void showListBooks(const AppDatabaseTask::Outcome& outcome) override
    {
        QStringList titles;
        for (const AppBookRef& book : outcome.books)
            titles << book->label();
        titles.sort();
        shown << titles.join(u',');
    }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        library = libraryWithOneFileEach(root.path() + QStringLiteral("/Lib"),
                                         {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                                         false);
        requests = std::make_unique<LibraryListRequests>(&task, *this);
        requests->setLibrary(library);
        // Counts each report, stale ones included, so a test can wait for the end of a request
        // whose books never reach showListBooks.
        requests->reportedHandler = [this](const AppDatabaseTask::Outcome&) { ++reported; };
    }
    bool idle() const { return task.activeTask() == AppDatabaseTask::none; }

    QTemporaryDir root;
    AppDatabaseRef library;
    AppDatabaseTask task;
    // Declared after the task it was given a pointer to, so it is destroyed before the task.
    std::unique_ptr<LibraryListRequests> requests;
    QStringList shown;                               // each list handed on, its titles sorted
    int begun = 0;
    int ended = 0;
    int killedRuns = 0;
    int reported = 0;
};

TEST_F(LibraryListRequestsTest, OnlyTheNewestRequestsBooksAreHandedOn)
{
    using Task = AppDatabaseTask;
    struct Row {
        const char* why;
        std::function<void(LibraryListRequests&)> ask;
        QStringList shown;
        QString filter;
    };
    const Row rows[] = {
        {"one request: its books", [](LibraryListRequests& r) { r.ask(Task::ShelfBooks{}, QStringLiteral("All")); },
         {QStringLiteral("Alpha,Beta,Gamma")}, QStringLiteral("All")},
        {"a newer request replaces the one under way",
         [](LibraryListRequests& r) {
             r.quickSearch(QStringLiteral("Alpha"), false);
             r.quickSearch(QStringLiteral("Beta"), false);
         },
         {QStringLiteral("Beta")}, QString()},
        {"books shown from elsewhere make the request under way stale",
         [](LibraryListRequests& r) {
             r.ask(Task::ShelfBooks{}, QStringLiteral("All"));
             // No second request is asked here, yet the books of the first must not arrive and the
             // filter "All" must be gone: the row expects an empty shown and an empty filter.
             r.supersede();
         },
         {}, QString()},
        {"a search that finds nothing hands on an empty list",
         [](LibraryListRequests& r) { r.quickSearch(QStringLiteral("no such words"), true); }, {QString()}, QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shown.clear();
        // The count runs on from row to row, so each row waits for it to grow past its own start
        // and not for a fixed number.
        const int before = reported;
        r.ask(*requests);
        ASSERT_TRUE(waitFor([&] { return reported > before && idle(); }));
        // One more turn of the event loop gives a late stale report the chance to hand its books
        // on before the exact comparison below.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(requests->filter(), r.filter);
        EXPECT_EQ(begun, ended) << "every run that began has ended";
    }
}

TEST_F(LibraryListRequestsTest, AFailedBackupIsReportedOnceAndShowsNoBooks)
{
    ScopedErrorRecorder errors;
    std::vector<qint64> asked;
    requests->askedHandler = [&asked](const AppDatabaseTask::Request& request, const QString&) {
        asked.push_back(AppDatabaseTask::taskType(request));
    };
    // An empty folder item stands for no folder chosen, which makes the backup fail without
    // touching the disk's permissions.
    requests->ask(AppDatabaseTask::BackupLibrary{FolderItem()}, QString());
    ASSERT_TRUE(waitFor([&] { return reported == 1 && idle(); }));
    EXPECT_EQ(asked, std::vector<qint64>{AppDatabaseTask::backupLibrary});
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports().first().details,
              QStringLiteral("Status code: %1").arg(AppLibraryStatus::numberOf(AppLibraryStatus::BackupFolderMissing)))
        << "a backup with no folder chosen names its missing folder";
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(requests->release()) << "an idle task stays the window's";
}

} // namespace
