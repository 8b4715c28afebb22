/*
 * Runs the citation engine on a worker thread, parses its output into styles and answers the
 * requests queued meanwhile. A request goes from onceListed into mWaiting, p_start launches the
 * run, and p_finished, handed back to the application's thread, stores the listing and empties the
 * queue. The members have no lock, so the worker uses copies and touches none of them itself.
 */
#include "ui/shared/CitationStyles.h"

#include "core/ThreadHandOver.h"
#include "services/AppCitation.h"
#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

CitationStyles& CitationStyles::shared()
{
    static CitationStyles* const styles = new CitationStyles(); // lives for the process
    return *styles;
}

QList<CitationStyle> CitationStyles::parseListing(const QByteArray& output)
{
    QList<CitationStyle> styles;
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        CitationStyle style;
        for (const QString& field : line.split(QLatin1Char('\t'))) {
            const qsizetype colon = field.indexOf(QLatin1Char(':'));
            const QString key = (colon < 0 ? field : field.left(colon)).toLower();
            QString value;
            if (colon >= 0) {
                const qsizetype second = field.indexOf(QLatin1Char(':'), colon + 1);
                // In "name:APA:x" colon is 4 and second is 8, so the value is the 3 characters
                // from 5, "APA".
                value = second < 0 ? field.mid(colon + 1) : field.mid(colon + 1, second - colon - 1);
            }
            if (key == QLatin1String("identifier"))
                style.identifier = value;
            else if (key == QLatin1String("name"))
                style.name = value;
            if (!style.identifier.isEmpty() && !style.name.isEmpty()) {
                styles.append(style);
                break;
            }
        }
    }
    return styles;
}

QString CitationStyles::enginePath()
{
    return AppCitation::enginePath(); // one rule for the listing and the references
}

void CitationStyles::whenListed(QObject* context, Ready ready)
{
    // Queued before the run is started: if no engine is found, the request still waits for a later
    // run.
    onceListed(context, std::move(ready));
    listAhead();
}

void CitationStyles::onceListed(QObject* context, Ready ready)
{
    if (!ready)
        return;
    if (mListed) {
        ready(*mListed);
        return;
    }
    Waiting waiting{context, {}, std::move(ready), mNextId++};
    if (context) {
        const quint64 id = waiting.id;
        waiting.guard = QObject::connect(context, &QObject::destroyed, [this, id] {
            // Matched by id, not by context, because one context may have several requests queued
            // and each connection drops just its own.
            mWaiting.removeIf([id](const Waiting& w) { return w.id == id; });
        });
    }
    mWaiting.append(std::move(waiting));
}

void CitationStyles::listAhead()
{
    if (!mListed && !mRunning)
        p_start();
}

void CitationStyles::p_start()
{
    const QString engine = enginePath();
    if (engine.isEmpty())
        return; // nothing to run; a later request looks again
    mRunning = true;
    ++mRuns;
    const quint64 generation = mGeneration;
    const int timeout = mTimeoutMs;
    QThread* worker = QThread::create([this, engine, generation, timeout] {
        ToolRequest request;
        request.tool = engine;
        request.arguments = {QStringLiteral("-l")};
        request.timeoutMs = timeout;
        request.outputCap = 1024 * 1024;
        const ToolResult result = ToolRunner().run(request);
        const bool ok = result.succeeded();
        const QByteArray output = result.standardOutput;
        ThreadHandOver::invoke(QCoreApplication::instance(),
                               [this, generation, ok, output] { p_finished(generation, ok, output); });
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CitationStyles::p_finished(quint64 generation, bool ok, const QByteArray& output)
{
    // A run started at generation 0 that ends after a reset finds 1 and leaves before mRunning is
    // touched, since that flag may by then belong to a newer run.
    if (generation != mGeneration)
        return; // a reset came in between: this answer belongs to no one
    mRunning = false;
    if (!ok)
        return; // the waiting requests stay for the next run
    mListed = parseListing(output);
    // The queue is emptied and mListed set before the callbacks run, so a callback that asks again
    // is answered at once and cannot alter the list being walked.
    const QList<Waiting> waiting = std::exchange(mWaiting, {});
    for (const Waiting& w : waiting) {
        QObject::disconnect(w.guard);
        w.ready(*mListed);
    }
}

void CitationStyles::testOnlyReset()
{
    ++mGeneration;
    mListed.reset();
    // Clearing the queue does not break the connections to the contexts, so they are cut first;
    // the dropped callbacks are not called.
    for (const Waiting& w : mWaiting)
        QObject::disconnect(w.guard);
    mWaiting.clear();
    mRunning = false;
    mRuns = 0;
    mTimeoutMs = kTimeoutMs;
}

void CitationStyles::testOnlySetTimeout(int milliseconds)
{
    mTimeoutMs = milliseconds;
}
