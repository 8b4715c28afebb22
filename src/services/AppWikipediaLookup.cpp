/*
 * Runs one blocking look-up on a thread of its own and brings the result back to the object's
 * thread. The factories copy their arguments into the work, and pp_start runs it with mStop, which
 * both threads use; mRunning is touched on the object's thread alone and needs no lock. As the
 * result is handed over to that thread, a caller there can connect its slots right after the
 * factory returns.
 */
#include "services/AppWikipediaLookup.h"

#include "core/ThreadHandOver.h"
#include "services/AppWebSearch.h"

AppWikipediaLookup::AppWikipediaLookup(QObject* parent)
    : QObject(parent)
{
}

AppWikipediaLookup::~AppWikipediaLookup()
{
    // Cancel comes before join, or the destructor would wait for the whole request. The join keeps
    // this object and mStop alive while the worker uses them.
    mStop.cancel();
    if (mWorker.joinable())
        mWorker.join();
}

AppWikipediaLookup* AppWikipediaLookup::pageAddress(const QStringList& words, const QString& language, bool byTitle,
                                                    const QList<Pair>& extraPairs, QObject* parent)
{
    auto* lookup = new AppWikipediaLookup(parent);
    lookup->pp_start<QString>(
        [words, language, byTitle, extraPairs](AppLookupStop* stop) {
            return AppWebSearch::doSearchOnWikipedia(words, language, byTitle, extraPairs, stop);
        },
        &AppWikipediaLookup::addressFound);
    return lookup;
}

AppWikipediaLookup* AppWikipediaLookup::pageImage(const QStringList& words, const QString& language, qint64 size,
                                                  QObject* parent)
{
    auto* lookup = new AppWikipediaLookup(parent);
    lookup->pp_start<QImage>(
        [words, language, size](AppLookupStop* stop) { return AppWebSearch::doSearchImageOnWikipedia(words, language, size, stop); },
        &AppWikipediaLookup::imageFound);
    return lookup;
}

template <class Result>
void AppWikipediaLookup::pp_start(std::function<Result(AppLookupStop*)> work, void (AppWikipediaLookup::*found)(const Result&))
{
    mRunning = true;
    mWorker = std::thread([this, work = std::move(work), found] {
        Result result = work(&mStop);
        if (mStop.cancelled())
            return;
        // Dropped when this object has gone (it waits for the worker first).
        ThreadHandOver::invoke(this, [this, result = std::move(result), found] {
            // cancel() can run between the worker's own check and this call; finished() is then
            // already out, and a result must not follow it.
            if (!mRunning)
                return;                      // cancelled meanwhile
            Q_EMIT(this->*found)(result);
            pp_end();
        });
    });
}

void AppWikipediaLookup::cancel()
{
    if (!mRunning)
        return;
    mStop.cancel();
    pp_end();
}

void AppWikipediaLookup::pp_end()
{
    mRunning = false;
    Q_EMIT finished();
}
