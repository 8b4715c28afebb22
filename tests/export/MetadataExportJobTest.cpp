// The export job on its own connection: the file it commits, its reports,
// a stop part-way, and the failures that leave no file.
#include "ExportTestLibrary.h"

#include "support/DiskFaults.h"

#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataHTMLExporter.h"
#include "export/AppMetadataExportJob.h"
#include "export/MetadataExporterLib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

using namespace MetadataExporterLib;

namespace {

// Runs the job to its end; the progress it reported.
QList<qint64> runToEnd(AppMetadataExportJob& job, const std::function<void(AppMetadataExportJob&)>& onFirstReport = {})
{
    QList<qint64> done;
    bool ended = false;
    job.reportHandler = [&](const AppMetadataExportJob::Report& report) {
        done << std::get<AppMetadataExportJob::Progress>(report).done;
        if (done.size() == 1 && onFirstReport)
            onFirstReport(job);
    };
    job.finishedHandler = [&] { ended = true; };
    job.killedHandler = [&] { ended = true; };
    job.start();
    EXPECT_TRUE(spinUntil([&] { return ended; }, 120000));
    return done;
}

} // namespace

class MetadataExportJob : public ::testing::Test {
protected:
    // count books in the library, Book 0 to Book count-1; their ids.
    QList<qint64> fill(int count)
    {
        QList<AppBookRef> books;
        for (int i = 0; i < count; ++i) {
            AppBookRef book = ExportTestLibrary::book(QStringLiteral("Book %1").arg(i));
            book->book()->setAuthors({QStringLiteral("Author %1").arg(i % 7)});
            books << book;
        }
        QList<qint64> ids;
        const QList<AppBookRef> stored = library.db->updateBooks(books);
        for (const AppBookRef& book : stored)
            ids << book->resource()->id();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    AppMetadataExportJob::Request request(const QList<qint64>& ids, qint64 type, const QString& name)
    {
        AppMetadataExportJob::Request r;
        r.library = FolderItem(library.folder());
        r.ids = ids;
        r.type = type;
        r.destination = FolderItem(library.folder() + u'/' + name);
        return r;
    }
    ExportTestLibrary library;
};

TEST_F(MetadataExportJob, WritesTheBooksInTheOrderAskedInRunsAndCommitsOnce)
{
    QList<qint64> ids = fill(1100);
    std::reverse(ids.begin(), ids.end());
    ids.move(0, 700);                                // any order, not the stored one
    AppMetadataExportJob job;
    job.setRequest(request(ids, commaSeparated, QStringLiteral("all.csv")));
    EXPECT_EQ(runToEnd(job), QList<qint64>({500, 1000, 1100}));
    ASSERT_TRUE(job.outcome().written) << job.outcome().reason.toStdString();

    AppBookMetadataCommaSepExporter exporter;
    EXPECT_EQ(readFile(library.folder() + QStringLiteral("/all.csv")), exporter.toString(library.read(ids)).toUtf8());
}

// The page is read and drawn a run ahead of what is written: the file is
// still the page of the books in the order asked, and a book gone from a
// later run still fails the whole export.
TEST_F(MetadataExportJob, ThePageIsWrittenAsOneAcrossRunsAndAGoneBookInALaterRunWritesNothing)
{
    QList<qint64> ids = fill(1100);
    std::reverse(ids.begin(), ids.end());
    {
        AppMetadataExportJob job;
        job.setRequest(request(ids, html, QStringLiteral("all.html")));
        EXPECT_EQ(runToEnd(job), QList<qint64>({500, 1000, 1100}));
        ASSERT_TRUE(job.outcome().written) << job.outcome().reason.toStdString();
        AppBookMetadataHTMLExporter exporter;
        EXPECT_EQ(readFile(library.folder() + QStringLiteral("/all.html")), exporter.toString(library.read(ids)).toUtf8());
    }
    ids.insert(700, 999999);
    AppMetadataExportJob job;
    job.setRequest(request(ids, html, QStringLiteral("gone.html")));
    runToEnd(job);
    EXPECT_FALSE(job.outcome().written);
    EXPECT_TRUE(job.outcome().reason.contains(QStringLiteral("The book with the id 999999 could not be read.")))
        << job.outcome().reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(library.folder() + QStringLiteral("/gone.html")));
}

TEST_F(MetadataExportJob, AStopPartWayLeavesNoFileAndTheOldOneWhole)
{
    const QList<qint64> ids = fill(1600);
    // The page too: its covers are still being drawn for the next books when
    // the stop comes.
    for (const auto& [type, name] : {std::pair{tabSeparated, "stopped.tsv"}, std::pair{html, "stopped.html"}}) {
        SCOPED_TRACE(name);
        const QString path = library.folder() + u'/' + QLatin1String(name);
        writeFile(path, "old contents");
        AppMetadataExportJob job;
        job.setRequest(request(ids, type, QLatin1String(name)));
        // The run waits after its first run of books until the stop is asked:
        // a run quicker than the interface would otherwise end before it.
        std::atomic<bool> stopAsked{false};
        job.testOnlyAfterRun = [&] {
            QElapsedTimer waited;
            waited.start();
            while (!stopAsked.load() && waited.elapsed() < 10000)
                QThread::msleep(1);
        };
        const QList<qint64> done = runToEnd(job, [&](AppMetadataExportJob& j) {
            j.kill();
            stopAsked = true;
        });
        EXPECT_EQ(done, QList<qint64>({500}));       // what came after the stop is dropped
        EXPECT_TRUE(job.outcome().stopped);
        EXPECT_FALSE(job.outcome().written);
        EXPECT_EQ(readFile(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("stopped")),
                  QStringList({QLatin1String(name)}));
        QFile::remove(path);
    }
}

TEST_F(MetadataExportJob, FailuresSayWhyAndWriteNothing)
{
    const QList<qint64> ids = fill(3);
    struct Row {
        const char* why;
        AppMetadataExportJob::Request request;
        const char* reason;                          // part of it
    };
    AppMetadataExportJob::Request noLibrary = request(ids, commaSeparated, QStringLiteral("a.csv"));
    noLibrary.library = FolderItem(library.folder() + QStringLiteral("/nothing"));
    const Row rows[] = {
        {"a book that is gone", request(ids + QList<qint64>{999999}, commaSeparated, QStringLiteral("a.csv")),
         "The book with the id 999999 could not be read."},
        {"no exporter", request(ids, 9, QStringLiteral("a.txt")), "There is no exporter"},
        {"no library", noLibrary, "The library could not be opened."},
        {"a folder that is not there", request(ids, html, QStringLiteral("no/such/a.html")), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        AppMetadataExportJob job;
        job.setRequest(r.request);
        runToEnd(job);
        EXPECT_FALSE(job.outcome().written);
        EXPECT_FALSE(job.outcome().stopped);
        EXPECT_FALSE(job.outcome().reason.isEmpty());
        EXPECT_TRUE(job.outcome().reason.contains(QString::fromLatin1(r.reason))) << job.outcome().reason.toStdString();
        EXPECT_FALSE(r.request.destination.exists());
    }
}

TEST_F(MetadataExportJob, ADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    const QList<qint64> ids = fill(40);
    const QString folder = library.folder() + QStringLiteral("/out");
    for (const RefusingDisk& disk : refusingDisks()) {
        // The tables write their rows straight out, the other kinds through the exporter's stream.
        for (const qint64 type : {commaSeparated, html}) {
            SCOPED_TRACE(std::string(disk.why) + (type == html ? ", HTML" : ", CSV"));
            const QString old = writeFile(folder + QStringLiteral("/books.out"), "old contents");
            AppMetadataExportJob job;
            job.setRequest(request(ids, type, QStringLiteral("out/books.out")));
            {
                const std::shared_ptr<void> refusing = disk.make(folder);
                if (!refusing)
                    break;                           // not to be had on this file system
                runToEnd(job);
            }
            EXPECT_FALSE(job.outcome().written);
            EXPECT_EQ(readFile(old), QByteArray("old contents"));
            const QString reason = job.outcome().reason;
            EXPECT_TRUE(reason.contains(QStringLiteral("Could not save “%1”.").arg(old))) << reason.toStdString();
            EXPECT_TRUE(reason.contains(QLatin1String(disk.words))) << reason.toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("books.out")});
        }
    }
}
