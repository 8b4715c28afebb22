/*
 * Runs SQLite's quick_check over a library's database file and turns the answer into one text,
 * empty when nothing was found wrong. The free function makes a Run of its own for callers that
 * need no stop; others keep a Run and call stop() on it from another thread. The two threads meet
 * in mConnection and mStopped, which are touched only under mMutex, while the check itself runs
 * outside that lock.
 */
#include "library/LibraryFileCheck.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"

#include <QStringList>

namespace LibraryFileCheck {

namespace {

std::function<void(Run&)>& startHook()
{
    static std::function<void(Run&)> hook;
    return hook;
}

} // namespace

QString problems(const FolderItem& folder)
{
    return Run().problems(folder);
}

QString Run::problems(const FolderItem& folder)
{
    if (folder.isNull())
        return {};
    const FolderItem file = folder.child(QString(AppDatabase::kDatabaseFileName));
    const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
    if (!file.isFile() || !connection->openFileReadOnly(file.path(), false))
        return {};
    {
        std::lock_guard lock(mMutex);
        if (mStopped)
            return {};
        // Set under the same lock that has just seen mStopped false, so a stop() from here on
        // finds a connection to interrupt.
        mConnection = connection;
    }
    if (startHook())
        startHook()(*this);
    // A few lines say enough: the first problems, not every page's.
    constexpr int kLinesShown = 5;
    QStringList lines;
    QString failure;
    {
        // SQLite's interrupt ends only statements already running, so a stop() that came before
        // the select has to be seen through the flag.
        std::lock_guard lock(mMutex);
        if (mStopped) {
            mConnection.reset();
            return {};
        }
    }
    const auto rows = connection->select(QStringLiteral("PRAGMA quick_check(%1)").arg(kLinesShown));
    if (!rows) {
        failure = connection->errorMessage();        // the check itself met the damage
    } else {
        for (bool more = !rows->atEnd(); more; more = rows->moveNext())
            lines.append(rows->value(0).toString());
        if (rows->errorCode() != 0)
            lines.append(connection->errorMessage().isEmpty() // a step that met damage the lines do not name
                             ? QStringLiteral("The check stopped on SQLite's code %1.").arg(rows->errorCode())
                             : connection->errorMessage());
    }
    {
        std::lock_guard lock(mMutex);
        mConnection.reset();
        if (mStopped)
            return {};                               // interrupted: its lines say nothing of the file
    }
    if (!failure.isEmpty())
        return failure;
    // quick_check answers a sound file with the single row "ok", which is no problem to report.
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines.join(u'\n');
}

void Run::stop()
{
    std::lock_guard lock(mMutex);
    mStopped = true;
    if (mConnection)
        mConnection->interrupt();
}

bool Run::stopped() const
{
    std::lock_guard lock(mMutex);
    return mStopped;
}

void testOnlySetStartHook(std::function<void(Run&)> hook)
{
    startHook() = std::move(hook);
}

} // namespace LibraryFileCheck
