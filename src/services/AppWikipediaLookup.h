#pragma once
// AppWikipediaLookup: an encyclopedia look-up of AppWebSearch for the event
// loop: it runs on a worker of its own and delivers the same result as the
// synchronous form on the object's thread, then finished(). cancel() ends
// the request under way and the look-up at once: no result follows, only
// finished(), which comes before cancel() returns.
//
// Made and used on the event-loop thread; the parent given owns it.
// Destroying it cancels the look-up and waits for its worker (moments: the
// request is cancelled).

#include "core/Pair.h"
#include "services/AppLookupStop.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

class AppWikipediaLookup : public QObject {
    Q_OBJECT
public:
    // AppWebSearch::doSearchOnWikipedia on a worker: addressFound.
    static AppWikipediaLookup* pageAddress(const QStringList& words, const QString& language, bool byTitle,
                                           const QList<Pair>& extraPairs, QObject* parent = nullptr);
    // AppWebSearch::doSearchImageOnWikipedia on a worker: imageFound.
    static AppWikipediaLookup* pageImage(const QStringList& words, const QString& language, qint64 size,
                                         QObject* parent = nullptr);
    ~AppWikipediaLookup() override;

    bool isRunning() const { return mRunning; }
    void cancel();

Q_SIGNALS:
    void addressFound(const QString& address);   // empty: none found
    void imageFound(const QImage& image);        // null: none found
    void finished();

private:
    explicit AppWikipediaLookup(QObject* parent);
    // work runs on the worker; its result is handed to deliver on this thread.
    template <class Result>
    void pp_start(std::function<Result(AppLookupStop*)> work, void (AppWikipediaLookup::*found)(const Result&));
    void pp_end();

    bool mRunning = false;
    AppLookupStop mStop;
    std::thread mWorker;
};
