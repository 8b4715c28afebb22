/*
 * Opens libraries on real folders, drives a load to its end and runs raw SQL beside the library
 * under test. SetUp leaves one open library in db; exec and column open another one on the same
 * folder for each call, so a test reads and writes the stored rows and not what db may hold in
 * memory. count goes through column.
 */
#include "LibraryTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <optional>

using namespace ZNTDatabaseLib;

AppDatabaseRef openLibrary(const QString& folder)
{
    auto library = std::make_shared<AppDatabase>();
    const auto connector = AppDatabase::libraryConnector(FolderItem(folder));
    EXPECT_TRUE(connector) << "no connector for " << folder.toStdString();
    EXPECT_TRUE(library->connect(connector)) << library->error();
    return library;
}

AppDatabaseTask::Outcome loadAsAWindowDoes(const QString& folder)
{
    AppDatabaseTask task;
    std::optional<AppDatabaseTask::Outcome> outcome;
    task.taskFinishedHandler = [&](const AppDatabaseTask::Outcome& ended) { outcome = ended; };
    task.load(AppDatabase::libraryConnector(FolderItem(folder)), QString());
    QDeadlineTimer deadline(20'000);
    // The handler is set before load starts, so an outcome delivered early is kept too. Otherwise
    // events are processed here until it arrives or 20 seconds have passed.
    while (!outcome && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(outcome) << "the load never ended";
    return outcome.value_or(AppDatabaseTask::Outcome{});
}

void LibraryFolderTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    db = openLibrary(folder());
    ASSERT_TRUE(db->isValid());
}

void LibraryFolderTest::exec(const QString& sql, const QVariantList& values) const
{
    const AppDatabaseRef other = reopen();
    ASSERT_TRUE(other->connection().sqlite()->execute(sql, values)) << other->connection().sqlite()->errorMessage().toStdString();
}

QVariantList LibraryFolderTest::column(const QString& sql, const QVariantList& values) const
{
    QVariantList result;
    const auto rows = reopen()->connection().sqlite()->select(sql, values);
    // The row set is read before it is moved, since it starts on its first row. No rows or a
    // failed select gives an empty list.
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        result.append(rows->value(0));
    return result;
}

qint64 LibraryFolderTest::count(const QString& table) const
{
    const QVariantList n = column(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    // -1 means that the query gave no row at all; an empty table gives 0.
    return n.isEmpty() ? -1 : n.first().toLongLong();
}
