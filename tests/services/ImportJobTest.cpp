// The import job on a real library: books the library may hold are set
// aside and the rest stored; staged items become books; the end records,
// announces and reports in its order, each once; a job that goes during its
// run leaves what it stored recorded and announced.
#include "BookFilesTestSupport.h"

#include "core/Overloaded.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/LibraryHold.h"
#include "services/import/AppImportJob.h"
#include "staging/DBResourceForImport.h"

#include "core/gui/PictureUtilities.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

using ZNTCoreNotificationLib::ZNTNotificationCenter;

// The "importBooks" notices posted: the titles of each one's books, read
// from the library by the ids the notice names (titleOf).
class ImportNotices : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    ImportNotices(ZNTNotificationCenter& centre, std::function<QString(qint64 id)> titleOf)
        : mTitleOf(std::move(titleOf))
    {
        centre.add(this);
    }
    bool handleNotification(const QString& name, const QVariant&, const QVariant& data) override
    {
        if (name != QLatin1String("importBooks"))
            return false;
        QStringList titles;
        for (const QVariant& value : data.toList())
            titles.append(value.typeId() == QMetaType::LongLong ? mTitleOf(value.toLongLong()) : QString());
        posts.append(titles);
        return true;
    }
    QList<QStringList> posts;

private:
    std::function<QString(qint64 id)> mTitleOf;
};

QStringList titlesOf(const QList<AppBookRef>& books)
{
    QStringList titles;
    for (const AppBookRef& book : books)
        titles.append(book->book()->title());
    return titles;
}

} // namespace

class ImportJob : public BookFilesTest {
protected:
    // Books "Imported 00<i>" for i in first..last, each with a source file of its own.
    QList<AppBookRef> newBooks(int first, int last)
    {
        QList<AppBookRef> books;
        for (int i = first; i <= last; ++i) {
            const QString file = source(QStringLiteral("import-%1.epub").arg(i), "book file " + QByteArray::number(i));
            books.append(makeBook({QStringLiteral("Imported %1").arg(i, 3, 10, QLatin1Char('0')),
                                   {QStringLiteral("Author %1").arg(i)}, "", "", -1, {file}}));
        }
        return books;
    }
    AppImportJob::Request requestFor(const QList<AppBookRef>& books)
    {
        AppImportJob::Request request;
        request.library = db;
        request.books = books;
        request.notices = &centre;
        request.failureMessage = QStringLiteral("Some books could not be imported.");
        request.reporter = QStringLiteral("ImportJob");
        request.options.workers = 2;
        return request;
    }
    // Runs request through a job until its end.
    AppImportJob::Outcome run(AppImportJob::Request request)
    {
        AppImportJob job;
        std::optional<AppImportJob::Outcome> outcome;
        job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
        EXPECT_TRUE(job.start(std::move(request)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
        return outcome.value_or(AppImportJob::Outcome());
    }
    // The titles of the stored books of those ids, as the library holds them.
    QStringList titlesOfIDs(const QList<qint64>& ids)
    {
        QStringList titles;
        for (const qint64 id : ids)
            titles.append(titleOf(id));
        return titles;
    }
    // Waits (a while at most, off the event loop) until flag holds; whether it did.
    static bool awaitFlag(const std::atomic_bool& flag)
    {
        for (int i = 0; i < 20000 && !flag; ++i)
            QThread::msleep(1);
        return flag;
    }
    QString titleOf(qint64 id)
    {
        const AppBookRef book = db->bookByID(id);
        return book && book->book() ? book->book()->title() : QString();
    }
    void TearDown() override
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetCopyHook(nullptr);
        BookFilesTest::TearDown();
    }

    ZNTNotificationCenter centre;
    ImportNotices notices{centre, [this](qint64 id) { return titleOf(id); }};
};

TEST_F(ImportJob, BooksTheLibraryMayHoldAreSetAsideAndTheOthersStored)
{
    ASSERT_EQ(run(requestFor(newBooks(1, 3))).stored.size(), 3);
    const AppImportJob::Outcome again = run(requestFor(newBooks(1, 4)));
    EXPECT_EQ(titlesOfIDs(again.stored), QStringList{QStringLiteral("Imported 004")});
    EXPECT_EQ(again.storedAt, QList<qsizetype>{3});
    ASSERT_EQ(again.setAside.size(), 3);
    EXPECT_EQ(again.setAsideAt, (QList<qsizetype>{0, 1, 2}));
    for (const Pair& pair : again.setAside) {
        const auto book = variantObject<AppBook>(pair.left);
        ASSERT_TRUE(book);
        EXPECT_FALSE(book->existsInDB());
        const QVariantList like = pair.right.toList();
        ASSERT_EQ(like.size(), 1);
        EXPECT_EQ(variantObject<AppBook>(like.first())->book()->title(), book->book()->title());
    }
    EXPECT_TRUE(again.failures.isEmpty());
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 4u);
    ASSERT_EQ(notices.posts.size(), 2);
    EXPECT_EQ(notices.posts.last(), QStringList{QStringLiteral("Imported 004")});

    AppImportJob::Request unchecked = requestFor(newBooks(1, 1));
    unchecked.checkDuplicates = false;               // the person chose it all the same
    EXPECT_EQ(run(unchecked).stored.size(), 1);
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 5u);
}

// Into a library that holds no book, nothing is set aside and no book is
// asked about, the check's start and end reported all the same; once it
// holds one, every book is asked about again.
TEST_F(ImportJob, IntoALibraryWithoutBooksNoBookIsAskedAbout)
{
    std::atomic<int> asked{0};
    AppImportJob::testOnlySetCheckHook([&asked](qsizetype) { ++asked; });
    const auto noHook = qScopeGuard([] { AppImportJob::testOnlySetCheckHook(nullptr); });
    struct Row {
        const char* why;
        int first;
        int last;
        int asked;
        QStringList checks;
    };
    const Row rows[] = {
        {"an empty library", 1, 3, 0, {QStringLiteral("checking 0/3"), QStringLiteral("checking 3/3")}},
        {"a library with books", 4, 5, 2, {QStringLiteral("checking 0/2"), QStringLiteral("checking 2/2")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        asked = 0;
        AppImportJob job;
        QStringList checks;
        job.reportHandler = [&](const AppImportJob::Report& report) {
            if (const auto* c = std::get_if<AppImportJob::Checking>(&report))
                checks.append(QStringLiteral("checking %1/%2").arg(c->done).arg(c->total));
        };
        std::optional<AppImportJob::Outcome> outcome;
        job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
        ASSERT_TRUE(job.start(requestFor(newBooks(row.first, row.last))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->stored.size(), row.last - row.first + 1);
        EXPECT_TRUE(outcome->setAside.isEmpty());
        EXPECT_EQ(asked.load(), row.asked);
        ASSERT_GE(checks.size(), 2);
        EXPECT_EQ(checks.first(), row.checks.first());
        EXPECT_EQ(checks.last(), row.checks.last());
    }
}

// A cover of 10 px or less on a side is a placeholder the book's file
// carries: the book is stored without a picture and shows the cover drawn
// for it, before and after the library is read again.
TEST_F(ImportJob, APlaceholderCoverIsTakenAsNone)
{
    struct Row { const char* title; QSize size; bool kept; };
    const Row rows[] = {
        {"One Pixel", {1, 1}, false},
        {"Ten Wide", {10, 300}, false},
        {"Ten High", {300, 10}, false},
        {"Eleven Square", {11, 11}, true},
        {"Portrait", {120, 160}, true},
    };
    QList<AppBookRef> books;
    for (const Row& r : rows) {
        QImage picture(r.size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        BookSpec spec(QString::fromUtf8(r.title), {QStringLiteral("Ann Writer")}, {}, {}, -1,
                      {source(QString::fromUtf8(r.title) + QStringLiteral(".epub"), "book file")});
        spec.cover = png.data();
        books.append(makeBook(spec));
    }
    const AppImportJob::Outcome outcome = run(requestFor(books));
    ASSERT_EQ(outcome.stored.size(), qsizetype(std::size(rows)));
    const AppDatabaseRef library = openLibraryIn(libraryPath());
    for (const qint64 id : outcome.stored) {
        // The book handed in, which the import gave its id.
        const AppBookRef imported = *std::find_if(books.cbegin(), books.cend(),
                                                  [id](const AppBookRef& book) { return book->storedID() == id; });
        const QString title = imported->book()->title();
        SCOPED_TRACE(title.toStdString());
        const Row& r = *std::find_if(std::begin(rows), std::end(rows),
                                     [&](const Row& row) { return title == QLatin1String(row.title); });
        const AppBookRef stored = library->bookByID(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->resource()->pictureID() != 0, r.kept);
        if (r.kept) {
            EXPECT_EQ(imported->imageForCover().size(), r.size);
            continue;
        }
        const QImage drawn = AppBook::bookCoverDefault(stored.get());
        ASSERT_FALSE(drawn.isNull());
        EXPECT_TRUE(ZNTCoreLib::zntPictureEqual(stored->imageForCover(), drawn));
        EXPECT_EQ(imported->imageForCover().size(), drawn.size());
    }
}

// Each book set aside is paired with the stored books the check found for
// it, whatever else the library holds; the check reports its progress
// (from none to all of the books read) before the storing begins.
TEST_F(ImportJob, SetAsideBooksArePairedWithTheStoredBooksTheCheckFoundAndTheCheckReports)
{
    const auto book = [&](const QString& title, const QStringList& authors) {
        return makeBook({title, authors, "", "", -1, {source(title + QStringLiteral("-") + authors.join(u'-') + QStringLiteral(".epub"), "bytes")}});
    };
    AppImportJob::Request first = requestFor({book(QStringLiteral("eng"), {QStringLiteral("Ann")}),
                                              book(QStringLiteral("Quick Start Guide"), {QStringLiteral("Bo")}),
                                              book(QStringLiteral("eng"), {QStringLiteral("Cy")}),
                                              book(QStringLiteral("Harbor"), {QStringLiteral("Di")})});
    first.checkDuplicates = false;
    const AppImportJob::Outcome stored = run(first);
    ASSERT_EQ(stored.stored.size(), 4);
    QHash<QString, QStringList> idsByTitle;                   // the stored books' ids, by title
    for (const qint64 id : stored.stored)
        idsByTitle[titleOf(id)].append(QString::number(id));

    AppImportJob job;
    QStringList reports;
    job.reportHandler = [&](const AppImportJob::Report& report) {
        std::visit(Overloaded{
                       [&](const AppImportJob::Checking& c) { reports.append(QStringLiteral("checking %1/%2").arg(c.done).arg(c.total)); },
                       [&](const AppImportJob::Storing& s) { reports.append(QStringLiteral("storing %1").arg(s.books)); },
                       [&](const AppImportJob::BookDone&) {},
                   },
                   report);
    };
    std::optional<AppImportJob::Outcome> outcome;
    job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
    ASSERT_TRUE(job.start(requestFor({book(QStringLiteral("Quick Start Guide"), {}), book(QStringLiteral("Fresh"), {}),
                                      book(QStringLiteral("eng"), {})})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
    ASSERT_TRUE(outcome);

    QStringList pairs;                                        // "new title: stored ids"
    for (const Pair& pair : outcome->setAside) {
        QStringList ids;
        for (const QVariant& like : pair.right.toList())
            ids.append(QString::number(variantObject<AppBook>(like)->resource()->id()));
        ids.sort();
        pairs.append(variantObject<AppBook>(pair.left)->book()->title() + QStringLiteral(": ") + ids.join(u','));
    }
    QStringList engIds = idsByTitle.value(QStringLiteral("eng"));
    engIds.sort();
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("Quick Start Guide: ") + idsByTitle.value(QStringLiteral("Quick Start Guide")).join(u','),
                                  QStringLiteral("eng: ") + engIds.join(u',')}));
    EXPECT_EQ(outcome->setAsideAt, (QList<qsizetype>{0, 2}));
    EXPECT_EQ(titlesOfIDs(outcome->stored), QStringList{QStringLiteral("Fresh")});
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports.first(), QStringLiteral("checking 0/3"));
    EXPECT_EQ(reports.at(reports.size() - 2), QStringLiteral("checking 3/3"));
    EXPECT_EQ(reports.last(), QStringLiteral("storing 1"));
}

TEST_F(ImportJob, StagedItemsBecomeBooksAndAnItemWithoutOneIsAFailure)
{
    const QString file = source(QStringLiteral("staged.epub"), "staged bytes");
    auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Edited Title"));
    item->setFilesList({FolderItem(file)});
    item->setAuthors({QStringLiteral("Smith; J.")});
    item->setLoaded(true);                           // staged with its metadata: not read again
    auto untitled = std::make_shared<DBResourceForImport>();
    AppImportJob::Request request = requestFor({});
    request.items = {item, untitled, nullptr};
    const AppImportJob::Outcome outcome = run(request);
    ASSERT_EQ(outcome.stored.size(), 1);
    EXPECT_EQ(outcome.storedAt, QList<qsizetype>{0});
    ASSERT_EQ(outcome.failures.size(), 2);
    EXPECT_EQ(outcome.failures.first().reason, QStringLiteral("No book could be made from it"));
    const AppBookRef stored = openLibraryIn(libraryPath())->bookByID(outcome.stored.first());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->book()->title(), QStringLiteral("Edited Title"));
    EXPECT_EQ(stored->book()->authors(), QStringList{QStringLiteral("Smith; J.")});
    EXPECT_EQ(stored->resource()->uid(), item->uid());
}

// The reports come in order, one per book; the notice is posted before the
// starter's end and the failures are reported after it, once.
TEST_F(ImportJob, TheEndRecordsAnnouncesThenHandsOverThenReportsFailures)
{
    const QList<AppBookRef> books = newBooks(1, 4);
    AppBookFiles::testOnlySetCopyHook([](const FolderItem& destination, qint64, qint64) {
        return !destination.name().startsWith(QLatin1String("Imported 002"));
    });
    const auto before = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    db->dbSettings()->setLastImportDate(before);
    ScopedErrorRecorder recorder;
    AppImportJob job;
    QStringList seen;
    job.reportHandler = [&](const AppImportJob::Report& report) {
        if (const auto* storing = std::get_if<AppImportJob::Storing>(&report))
            seen.append(QStringLiteral("storing %1 %2").arg(storing->books).arg(int(storing->copying)));
        else if (const auto* done = std::get_if<AppImportJob::BookDone>(&report))
            seen.append(QStringLiteral("done %1/%2").arg(done->done).arg(done->total));
    };
    std::optional<AppImportJob::Outcome> outcome;
    job.endedHandler = [&](const AppImportJob::Outcome& ended) {
        outcome = ended;
        seen.append(QStringLiteral("ended: notices %1, reports %2").arg(notices.posts.size()).arg(recorder.reports().size()));
    };
    ASSERT_TRUE(job.start(requestFor(books)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(seen, (QStringList{"storing 4 1", "done 1/4", "done 2/4", "done 3/4", "done 4/4", "ended: notices 1, reports 0"}));
    EXPECT_EQ(titlesOfIDs(outcome->stored), (QStringList{"Imported 001", "Imported 003", "Imported 004"}));
    ASSERT_EQ(notices.posts.size(), 1);
    EXPECT_EQ(notices.posts.first(), titlesOfIDs(outcome->stored));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().message, QStringLiteral("Some books could not be imported."));
    EXPECT_TRUE(recorder.reports().first().explanation.contains(QStringLiteral("import-2.epub")));
    // Stored to the second.
    const qint64 started = outcome->importStarted.toSecsSinceEpoch();
    const auto secondsOf = [](const std::optional<QDateTime>& date) { return date ? date->toSecsSinceEpoch() : -1; };
    EXPECT_EQ(secondsOf(db->dbSettings()->lastImportDate()), started);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return secondsOf(AppDatabaseSettings(FolderItem(libraryPath()).child(QStringLiteral("info.plist"))).lastImportDate())
               == started;
    }, 20000)) << "written to the file in the background";
    // Nothing stored: no date, no notice.
    const AppImportJob::Outcome none = run(requestFor({}));
    EXPECT_TRUE(none.stored.isEmpty());
    EXPECT_EQ(notices.posts.size(), 1);
    EXPECT_EQ(secondsOf(db->dbSettings()->lastImportDate()), started);
}

// The manager going while its job runs, the library window handing its
// drops over as it closes: what went in is recorded and announced, once,
// and the starter hears nothing more.
TEST_F(ImportJob, AJobThatGoesDuringItsRunKeepsWhatItStoredAnnounced)
{
    struct Row {
        const char* why;
        bool release;                                // else the job is deleted
    };
    for (const Row& r : {Row{"deleted: stops after the book being stored", false},
                         Row{"released: goes on to its end", true}}) {
        SCOPED_TRACE(r.why);
        notices.posts.clear();
        const QList<AppBookRef> books = newBooks(r.release ? 11 : 1, r.release ? 16 : 6);
        QPointer<AppImportJob> job = new AppImportJob;
        bool heard = false;
        job->reportHandler = [&](const AppImportJob::Report&) {};
        job->endedHandler = [&](const AppImportJob::Outcome&) { heard = true; };
        AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int batch) {
            if (step != AppBooksImport::Step::Committed || batch != 0)
                return;
            // Queued: the run goes on meanwhile, and the job waits for it.
            QMetaObject::invokeMethod(qApp, [&] {
                if (!job)
                    return;
                if (r.release)
                    job->release();
                else
                    delete job.data();
            }, Qt::QueuedConnection);
        });
        AppImportJob::Request request = requestFor(books);
        request.options.batchSize = 2;
        request.options.workers = 1;
        ASSERT_TRUE(job->start(std::move(request)));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !job;
        }, 20000));
        AppBooksImport::testOnlySetStepHook(nullptr);
        EXPECT_FALSE(heard);
        ASSERT_EQ(notices.posts.size(), 1);
        const QStringList stored = notices.posts.first();
        if (r.release) {
            EXPECT_EQ(stored, titlesOf(books));
        } else {
            ASSERT_GE(stored.size(), 2);
            EXPECT_EQ(stored, titlesOf(books).mid(0, stored.size())) << "a first run, in order";
        }
        EXPECT_TRUE(db->dbSettings()->lastImportDate().has_value());
    }
}

// Staged items named by id are read, checked and stored a slice at a time:
// no read asks for more than a slice, each call of a stand-in's store gets
// at most a slice of books and the books of the calls before are let go by
// then; the positions, the progress and the failures run on across the
// slices as for one list; a stop between two slices stores no further slice.
TEST_F(ImportJob, StagedItemsByIdAreReadAndStoredASliceAtATime)
{
    const qsizetype kSlice = 8;
    AppImportJob::testOnlySetSliceSize(kSlice);
    const auto wholeSlices = qScopeGuard([] { AppImportJob::testOnlySetSliceSize(0); });
    const qsizetype count = 2 * kSlice + 3;
    const qint64 unanswered = 7;                     // the session no longer has it
    const qint64 untitled = kSlice + 2;              // an item that makes no book
    struct Row {
        const char* why;
        bool stopAfterFirstSlice;
    };
    for (const Row& r : {Row{"to the end", false}, Row{"stopped after the first slice", true}}) {
        SCOPED_TRACE(r.why);
        AppImportJob job;
        qsizetype largestRead = 0;
        std::atomic<int> reads{0};
        QList<qsizetype> callSizes;
        bool earlierBooksHeld = false;
        QList<std::weak_ptr<AppBook>> earlier;
        job.setStore([&](const AppDatabaseRef&, const AppBooksImportOptions&, const QList<AppBookRef>& books,
                         const AppBooksImport::Progress& progress, const std::atomic_bool* stop) {
            for (const std::weak_ptr<AppBook>& book : std::as_const(earlier))
                earlierBooksHeld = earlierBooksHeld || !book.expired();
            earlier.clear();
            for (const AppBookRef& book : books)
                earlier.append(book);
            callSizes.append(books.size());
            AppBooksImportResult result;
            for (int i = 0; i < books.size(); ++i) {
                progress(i + 1, int(books.size()), books.at(i)->book()->title());
                result.stored.append(books.at(i));
            }
            if (r.stopAfterFirstSlice && callSizes.size() == 1) {
                QMetaObject::invokeMethod(&job, [&job] { job.stop(); }, Qt::QueuedConnection);
                QDeadlineTimer deadline(20000);
                while (!stop->load() && !deadline.hasExpired())
                    QThread::msleep(1);
            }
            return result;
        });
        QStringList reports;
        qint64 lastDone = 0;
        bool doneInOrder = true;
        job.reportHandler = [&](const AppImportJob::Report& report) {
            if (const auto* storing = std::get_if<AppImportJob::Storing>(&report))
                reports.append(QStringLiteral("storing %1").arg(storing->books));
            if (const auto* done = std::get_if<AppImportJob::BookDone>(&report)) {
                doneInOrder = doneInOrder && done->done == lastDone + 1 && done->total == count - 2;
                lastDone = done->done;
            }
        };
        std::optional<AppImportJob::Outcome> outcome;
        job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
        AppImportJob::Request request = requestFor({});
        request.checkDuplicates = false;
        for (qint64 id = 1; id <= count; ++id)
            request.itemIds.append(id);
        request.readItems = [&](const QList<qint64>& ids) {
            ++reads;
            largestRead = qMax(largestRead, ids.size());
            QList<DBResourceForImportRef> items;
            for (const qint64 id : ids) {
                if (id == unanswered)
                    continue;
                auto item = id == untitled ? std::make_shared<DBResourceForImport>()
                                           : std::make_shared<DBResourceForImport>(QStringLiteral("Book %1").arg(id));
                item->setId(id);
                item->setLoaded(true);
                items.prepend(item);                 // answered in any order
            }
            return items;
        };
        ASSERT_TRUE(job.start(std::move(request)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 60000));
        ASSERT_TRUE(outcome);

        EXPECT_LE(largestRead, kSlice);
        EXPECT_FALSE(earlierBooksHeld) << "the books of a slice are let go before the next";
        for (const qsizetype size : std::as_const(callSizes))
            EXPECT_LE(size, kSlice);
        ASSERT_EQ(outcome->failures.size(), 2);
        for (const AppBooksImportFailure& failure : outcome->failures)
            EXPECT_EQ(failure.reason, QStringLiteral("No book could be made from it"));
        EXPECT_EQ(reports, QStringList{QStringLiteral("storing %1").arg(count - 2)});
        EXPECT_TRUE(doneInOrder);
        QList<qsizetype> going;                      // every position but the two that made no book
        for (qsizetype position = 0; position < count; ++position) {
            if (position + 1 != unanswered && position + 1 != untitled)
                going.append(position);
        }
        if (r.stopAfterFirstSlice) {
            EXPECT_TRUE(outcome->stopped);
            EXPECT_EQ(callSizes.size(), 1);
            EXPECT_EQ(outcome->storedAt, going.mid(0, kSlice));
        } else {
            EXPECT_FALSE(outcome->stopped);
            EXPECT_EQ(outcome->storedAt, going);
            EXPECT_EQ(lastDone, count - 2);
        }
    }
}

// Into the library, staged items by id go in one call of the road, which
// asks for each book as it reaches it: the items read for the storing are
// let go as their books go in (while any book's row is stored, a few
// slices' items are held, not every one), the books go in in their order,
// and an item gone from the session between the check and the storing is a
// book not made.
TEST_F(ImportJob, StagedItemsByIdGoIntoTheLibraryAsTheRoadReachesThem)
{
    const qsizetype kSlice = 4;
    AppImportJob::testOnlySetSliceSize(kSlice);
    const auto wholeSlices = qScopeGuard([] { AppImportJob::testOnlySetSliceSize(0); });
    const int count = 40;
    const qint64 goneMeanwhile = 13;
    QHash<qint64, QString> files;
    QList<qint64> ids;
    for (qint64 id = 1; id <= count; ++id) {
        files.insert(id, source(QStringLiteral("staged-%1.epub").arg(id), "staged " + QByteArray::number(id)));
        ids.append(id);
    }
    QMutex lock;
    QList<std::weak_ptr<DBResourceForImport>> handedOut;  // guarded by lock
    QHash<qint64, int> reads;                              // guarded by lock
    int mostAlive = 0;
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step != AppBooksImport::Step::StoringBook)
            return;
        const QMutexLocker held(&lock);
        const int alive = int(std::count_if(handedOut.cbegin(), handedOut.cend(), [](const auto& item) { return !item.expired(); }));
        mostAlive = qMax(mostAlive, alive);
    });
    AppImportJob::Request request = requestFor({});
    request.options.batchSize = 2;
    request.options.largestBatch = 2;
    request.options.workers = 1;
    request.itemIds = ids;
    request.readItems = [&](const QList<qint64>& asked) {
        const QMutexLocker held(&lock);
        QList<DBResourceForImportRef> items;
        for (const qint64 id : asked) {
            if (id == goneMeanwhile && reads.value(id) > 0)
                continue;
            ++reads[id];
            auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Staged %1").arg(id, 2, 10, QLatin1Char('0')));
            item->setId(id);
            item->setFilesList({FolderItem(files.value(id))});
            item->setLoaded(true);
            handedOut.append(item);
            items.append(item);
        }
        return items;
    };
    const AppImportJob::Outcome outcome = run(request);

    QStringList expected;
    QList<qsizetype> positions;
    for (qint64 id = 1; id <= count; ++id) {
        if (id != goneMeanwhile) {
            expected.append(QStringLiteral("Staged %1").arg(id, 2, 10, QLatin1Char('0')));
            positions.append(id - 1);
        }
    }
    EXPECT_EQ(titlesOfIDs(outcome.stored), expected);
    EXPECT_EQ(outcome.storedAt, positions);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.first().reason, QStringLiteral("No book could be made from it"));
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), quint32(count - 1));
    EXPECT_GT(mostAlive, 0);
    EXPECT_LE(mostAlive, 4 * kSlice) << "the items of the books stored are let go";
    ASSERT_EQ(notices.posts.size(), 1);
    EXPECT_EQ(notices.posts.first(), expected);
}

// A read in parts (a download's): what it gave is stored while it goes on,
// in its order. A book like one the library held is set aside; one like a
// book this run stored is not (two files of one book both go in); what the
// read could not make is listed first among the failures.
TEST_F(ImportJob, AReadInPartsIsStoredWhileItReads)
{
    ASSERT_EQ(run(requestFor(newBooks(1, 1))).stored.size(), 1);
    notices.posts.clear();
    std::atomic_bool committed{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::Committed)
            committed = true;
    });
    const QList<AppBookRef> books = newBooks(1, 3);
    const QList<AppBookRef> again = newBooks(2, 2);
    std::atomic_bool storedWhileReading{false};
    AppImportJob::Request request = requestFor({});
    request.readInPartsAtMost = 4;
    request.readInParts = [&](const AppImportJob::Request::Give& give, const std::atomic_bool&) {
        give(books.at(0));                           // like the stored "Imported 001"
        give(books.at(1));
        storedWhileReading = awaitFlag(committed);
        give(again.first());                         // like "Imported 002", stored by this run
        give(books.at(2));
    };
    request.readFailures = [] {
        return QList<AppBooksImportFailure>{{QStringLiteral("gone.epub"), QStringLiteral("The download failed (500).")}};
    };
    QStringList storing;
    AppImportJob job;
    job.reportHandler = [&](const AppImportJob::Report& report) {
        if (const auto* s = std::get_if<AppImportJob::Storing>(&report))
            storing.append(QString::number(s->books));
    };
    std::optional<AppImportJob::Outcome> outcome;
    job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
    ASSERT_TRUE(job.start(std::move(request)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
    ASSERT_TRUE(outcome);

    EXPECT_TRUE(storedWhileReading);
    EXPECT_EQ(outcome->setAsideAt, QList<qsizetype>{0});
    EXPECT_EQ(outcome->storedAt, (QList<qsizetype>{1, 2, 3}));
    EXPECT_EQ(titlesOfIDs(outcome->stored), (QStringList{"Imported 002", "Imported 002", "Imported 003"}));
    ASSERT_EQ(notices.posts.size(), 1);
    EXPECT_EQ(notices.posts.first(), titlesOfIDs(outcome->stored));
    ASSERT_EQ(outcome->failures.size(), 1);
    EXPECT_EQ(outcome->failures.first().file, QStringLiteral("gone.epub"));
    EXPECT_FALSE(outcome->stopped);
    EXPECT_FALSE(storing.isEmpty());
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 4u);
    EXPECT_TRUE(db->dbSettings()->lastImportDate().has_value());
}

// Stopped while it reads: the read hears the stop, the books stored are a
// first run of those given, each whole, and nothing of the others is left.
TEST_F(ImportJob, AStopDuringAReadInPartsKeepsAFirstRunAndEndsTheRead)
{
    std::atomic_bool committed{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::Committed)
            committed = true;
    });
    const QList<AppBookRef> books = newBooks(1, 3);
    AppImportJob job;
    std::atomic_bool heardStop{false};
    AppImportJob::Request request = requestFor({});
    request.readInPartsAtMost = books.size();
    request.readInParts = [&](const AppImportJob::Request::Give& give, const std::atomic_bool& stop) {
        give(books.at(0));
        if (!awaitFlag(committed))
            return;
        QMetaObject::invokeMethod(&job, [&job] { job.stop(); }, Qt::QueuedConnection);
        heardStop = awaitFlag(stop);
        give(books.at(1));                           // given after the stop: not stored
        give(books.at(2));
    };
    std::optional<AppImportJob::Outcome> outcome;
    job.endedHandler = [&](const AppImportJob::Outcome& ended) { outcome = ended; };
    ASSERT_TRUE(job.start(std::move(request)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.isIdle(); }, 20000));
    ASSERT_TRUE(outcome);

    EXPECT_TRUE(heardStop);
    EXPECT_TRUE(outcome->stopped);
    EXPECT_EQ(titlesOfIDs(outcome->stored), QStringList{"Imported 001"});
    EXPECT_TRUE(outcome->failures.isEmpty());
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 1u);
    ASSERT_EQ(notices.posts.size(), 1);
    QDirIterator files(booksPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_TRUE(path.contains(QLatin1String("Imported 001"))) << path.toStdString();
    }
}

// The library folder moved (renamed) while the library is open, as its
// window has it: every book is refused, in words that say the folder is
// gone, and nothing makes the folder again (no note of work in flight, no
// book folder); the folder where it is now keeps what it held.
TEST_F(ImportJob, IntoALibraryWhoseFolderIsGoneEveryBookIsRefusedAndNothingIsMadeThere)
{
    ASSERT_EQ(run(requestFor(newBooks(1, 2))).stored.size(), 2);
    const LibraryHold::Ref hold = LibraryHold::take(FolderItem(libraryPath())); // as its window holds it
    const QString moved = rootPath() + QStringLiteral("/Library (moved)");
    ASSERT_TRUE(QDir().rename(libraryPath(), moved));
    const QList<AppBookRef> books = newBooks(3, 5);
    const QStringList before = tree();

    const AppImportJob::Outcome outcome = run(requestFor(books));
    EXPECT_TRUE(outcome.stored.isEmpty());
    ASSERT_EQ(outcome.failures.size(), 3);
    for (const AppBooksImportFailure& failure : outcome.failures)
        EXPECT_TRUE(failure.reason.contains(QStringLiteral("The library folder “%1” is gone").arg(libraryPath())))
            << failure.reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(libraryPath())) << "nothing made the library's folder again";
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(AppDatabase::openExisting(FolderItem(moved))->countBooks(), 2u);
}
