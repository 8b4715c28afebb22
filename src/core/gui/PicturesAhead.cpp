/*
 * Reads pictures on a pool worker into a process-wide table, from which later requests for the
 * same path are answered. A path waits until its file is read, then moves to the table, or is
 * merely dropped if it gave no picture. Each task carries the generation it was asked under; a
 * forget raises the number, so older tasks stop without storing anything.
 */
#include "core/gui/PicturesAhead.h"

#include "core/ThreadHandOver.h"
#include "core/gui/PictureFile.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

namespace ZNTCoreLib {

namespace {

struct PicturesReadAhead {
    QMutex mutex;
    QHash<QString, QImage> read;                     // guarded by mutex
    QSet<QString> waiting;                           // asked, not read yet; guarded by mutex
    quint64 generation = 0;                          // guarded by mutex; a forget moves it on
};

PicturesReadAhead& picturesAhead()
{
    static PicturesReadAhead* const ahead = new PicturesReadAhead(); // lives for the process
    return *ahead;
}

} // namespace

void zntReadPicturesAhead(const QStringList& paths)
{
    PicturesReadAhead& ahead = picturesAhead();
    QStringList asked;
    quint64 generation = 0;
    {
        QMutexLocker lock(&ahead.mutex);
        generation = ahead.generation;
        for (const QString& path : paths) {
            if (path.isEmpty() || ahead.read.contains(path) || ahead.waiting.contains(path))
                continue;
            // Marked inside the loop, so a path listed twice is asked for once.
            ahead.waiting.insert(path);
            asked.append(path);
        }
    }
    if (asked.isEmpty())
        return;
    QThreadPool::globalInstance()->start(ThreadHandOver::task([asked, generation] {
        PicturesReadAhead& ahead = picturesAhead();
        for (const QString& path : asked) {
            {
                QMutexLocker lock(&ahead.mutex);
                if (ahead.generation != generation)
                    return;                          // forgotten: the rest is not wanted
            }
            // Read with the mutex released: zntPictureFromFile looks in this table first and takes
            // the same non-recursive mutex, so holding it here would deadlock.
            const QImage picture = zntPictureFromFile(path);
            QMutexLocker lock(&ahead.mutex);
            // A forget may have come during the read, and the path may be waiting again for a
            // newer task, whose mark must stay.
            if (ahead.generation != generation)
                return;
            ahead.waiting.remove(path);
            if (!picture.isNull())
                ahead.read.insert(path, picture);
        }
    }));
}

std::optional<QImage> zntPictureReadAhead(const QString& path)
{
    PicturesReadAhead& ahead = picturesAhead();
    QMutexLocker lock(&ahead.mutex);
    const auto found = ahead.read.constFind(path);
    if (found == ahead.read.cend())
        return std::nullopt;
    return *found;
}

void zntForgetPicturesAhead()
{
    PicturesReadAhead& ahead = picturesAhead();
    QMutexLocker lock(&ahead.mutex);
    ++ahead.generation;
    ahead.read.clear();
    ahead.waiting.clear();
}

} // namespace ZNTCoreLib
