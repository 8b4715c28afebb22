/*
 * Builds a real library in a temporary root, fills it with books and lists the root so that tests
 * can compare before and after. SetUp redirects the environment variables first, then opens the
 * library, then installs the model environment that names it; TearDown puts the previous
 * environment back and waits for pending settings. store goes through makeBook, so a BookSpec
 * becomes a record, then a book with its formats and reviews, and last a database entry. The
 * window-closing helper works apart from the fixture: its recovery callback and its waiting loop
 * meet through two atomic flags.
 */
#include "BookFilesTestSupport.h"

#include "core/SettingsWriter.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabaseTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <unistd.h>

// Folders that exist already are no error, so a folder that has them can be given too. Problems
// are recorded with EXPECT, since ASSERT cannot be used where a value is returned; a caller that
// must stop checks isValid() as SetUp does.
AppDatabaseRef openLibraryIn(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Books"));
    QDir().mkpath(folder + QStringLiteral("/Covers"));
    auto library = std::make_shared<AppDatabase>();
    const auto connector = AppDatabase::libraryConnector(FolderItem(folder));
    EXPECT_TRUE(connector) << "no connector for " << folder.toStdString();
    EXPECT_TRUE(library->connect(connector)) << library->error();
    return library;
}

AppBookRef makeBook(const BookSpec& spec)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(spec.title);
    record->setAuthors(spec.authors);
    record->setType(spec.type);
    record->setOwnerCollection(spec.series);
    record->setIndexInOwnerCollection(spec.index);
    if (!spec.cover.isEmpty())
        record->setCover(spec.cover);
    auto book = std::make_shared<AppBook>(record);
    for (const QString& file : spec.files)
        book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(file), QString()));
    // value(i) answers an empty language past the end of the list: with two translated files and
    // only "fr", the second gets none.
    for (qsizetype i = 0; i < spec.translated.size(); ++i)
        book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(spec.translated.at(i)), spec.languages.value(i)));
    AppBook::ReviewList reviews;
    for (const QString& text : spec.reviews) {
        auto review = std::make_shared<DBReviews>();
        // Split at the first bar: "Good|Times|2" gives content "Good" and source "Times|2", and
        // text without a bar gives an empty source.
        review->setContent(text.section(u'|', 0, 0));
        review->setSource(text.section(u'|', 1));
        // One day apart from May 1 on, so the dates follow the list's order; a 32nd review would
        // get an invalid date.
        review->setCreationDate(QDate(2024, 5, int(reviews.size()) + 1));
        reviews.append(review);
    }
    book->setAvailableReviews(reviews);
    return book;
}

void BookFilesTest::SetUp()
{
    ASSERT_TRUE(mRoot.isValid());
    mConfig.emplace("XDG_CONFIG_HOME", (mRoot.path() + QStringLiteral("/config")).toUtf8());
    mData.emplace("XDG_DATA_HOME", (mRoot.path() + QStringLiteral("/xdg")).toUtf8());
    QDir().mkpath(mRoot.path() + QStringLiteral("/xdg"));
    mHome.emplace("HOME", mRoot.path().toUtf8());
    db = openLibraryIn(libraryPath());
    ASSERT_TRUE(db->isValid());
    mPreviousEnvironment = AppModelEnvironment::install(std::make_shared<TestEnvironment>(libraryPath()));
}

void BookFilesTest::TearDown()
{
    AppModelEnvironment::install(mPreviousEnvironment);
    AppBookFiles::testOnlySetCopyHook(nullptr);
    AppBookFiles::testOnlySetStepHook(nullptr);
    SettingsWriter::waitForPending();                // the preferences, before their folder goes
}

QString BookFilesTest::source(const QString& name, const QByteArray& bytes)
{
    return writeFile(mRoot.path() + QStringLiteral("/sources/") + name, bytes);
}

AppBookRef BookFilesTest::store(const BookSpec& spec)
{
    const AppBookRef book = makeBook(spec);
    EXPECT_TRUE(db->updateBooks(book)) << spec.title.toStdString();
    return book;
}

QStringList BookFilesTest::tree() const
{
    QStringList entries;
    // System is needed for links whose target does not exist, which would otherwise be left out.
    QDirIterator it(mRoot.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QString prefix = mRoot.path() + u'/';
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = info.filePath().mid(prefix.size());
        // Asked before isDir(), which follows a link and would show one to a folder as "name/".
        if (info.isSymLink())
            entry += u'@';
        else if (info.isDir())
            entry += u'/';
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

QStringList BookFilesTest::newOutsideBooks(const QStringList& before, const QStringList& after)
{
    QStringList outside;
    for (const QString& entry : after) {
        if (!before.contains(entry) && !entry.startsWith(QLatin1String("Library/Books/")))
            outside.append(entry);
    }
    return outside;
}

QString BookFilesTest::relativeOf(const DBResourceFormatRef& format)
{
    if (!format || !format->location() || !DBLocation::isLibraryRelativeKind(format->location()->dataType()))
        return {};
    return format->location()->toString(QStringConverter::Utf8);
}

std::shared_ptr<AppPreference> BookFilesTest::preferences(bool renaming, bool trash) const
{
    auto prefs = std::make_shared<AppPreference>();
    prefs->setChangeFileNameAfterCopy(renaming);
    prefs->setMoveToTrashAfterCopy(trash);
    return prefs;
}

QString closeWindowDuringOpening(const QString& folder, qint64 waitAt, qint64* heldMs)
{
    std::atomic<bool> begun{false};
    std::atomic<bool> closing{false};
    auto* task = new AppDatabaseTask;
    task->libraryOpened = [&](const AppDatabaseRef& library, const AppDatabaseTask::RecoveryProgress& progress) {
        AppBookFiles::recoverInterruptedCopies(library, [&](qint64 done, qint64 total) {
            // Only the first call at or past waitAt is held. With waitAt 3 the calls for 0 to 2
            // pass straight on, 3 waits, and later calls pass again because begun is already true.
            if (done < waitAt || begun.exchange(true))
                return progress(done, total);
            // The window closes now, with the rest to do.
            QDeadlineTimer deadline(30'000);
            while (!closing && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            bool goOn = progress(done, total);
            while (goOn && !deadline.hasExpired()) {
                QThread::yieldCurrentThread();
                goOn = progress(done, total);
            }
            return goOn;
        });
    };
    std::optional<AppDatabaseTask::Outcome> outcome;
    task->taskFinishedHandler = [&](const AppDatabaseTask::Outcome& ended) { outcome = ended; };
    task->load(AppDatabase::libraryConnector(FolderItem(folder)), QString());
    QDeadlineTimer deadline(60'000);
    while (!begun && !outcome && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Set before the delete: the other way round the held recovery would still be waiting for it,
    // up to its 30 seconds, while the task is being destroyed.
    closing = true;
    QElapsedTimer held;
    held.start();
    // The callbacks refer to locals of this function, so the task must be gone before it returns.
    delete task;
    if (heldMs)
        *heldMs = held.elapsed();
    if (begun)
        return {};
    return outcome ? outcome->message : QStringLiteral("no end");
}

ToolResult runAsChild(const QHash<QString, QString>& environment)
{
    return runAsChild(environment, QStringLiteral("BookCopyNames.FollowTheRule"));
}
