#include "services/AppScriptWebSearch.h"

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "platform/gui/OptionKey.h"
#include "services/ScriptWebSearchBridge.h"
#include "services/WebSearchScriptEngine.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct AppScriptWebSearch::RunState {
    std::mutex mutex;
    AppScriptWebSearch* owner = nullptr;   // none once the object has gone
    QJSEngine* engine = nullptr;           // while the script runs
    bool stop = false;

    // call(owner) queued to the owner's thread, when it is still there
    // (and dropped should it go before).
    template <class Call>
    void post(Call call)
    {
        const std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, [target = owner, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
    }
};

namespace {

qint64 lineOf(const QJSValue& error)
{
    const QJSValue line = error.property(QStringLiteral("lineNumber"));
    return line.isNumber() ? qint64(line.toNumber()) : 0;
}

// The plugins' worker: runs jobs in order on one engine, kept while each
// run leaves it as it was made and replaced (while the worker waits for the
// next job) when a run changed it or was interrupted: making and dropping
// an engine cost several times a run. A watchdog interrupts a run past its
// limit. Both threads end with the application.
class ScriptHost {
public:
    using Job = std::function<void(WebSearchScriptEngine&)>;

    static ScriptHost& shared()
    {
        static ScriptHost* host = [] {
            auto* made = new ScriptHost;                // lives on; its threads end with the application
            qAddPostRoutine([] { ScriptHost::shared().pp_quit(); });
            return made;
        }();
        return *host;
    }

    void submit(Job job)
    {
        {
            const std::lock_guard lock(mMutex);
            if (mQuitting)
                return;
            mJobs.push_back(std::move(job));
        }
        mWake.notify_all();
    }

private:
    ScriptHost()
        : mWorker([this] { pp_work(); })
        , mWatchdog([this] { pp_watch(); })
    {
    }

    void pp_quit()
    {
        {
            const std::lock_guard lock(mMutex);
            mQuitting = true;
            mJobs.clear();
            if (mRunning)
                mRunning->setInterrupted(true);
        }
        mWake.notify_all();
        mWorker.join();
        mWatchdog.join();
    }

    void pp_work()
    {
        std::unique_ptr<WebSearchScriptEngine> engine;
        for (;;) {
            if (!engine)
                engine = std::make_unique<WebSearchScriptEngine>();
            Job job;
            {
                std::unique_lock lock(mMutex);
                mWake.wait(lock, [this] { return mQuitting || !mJobs.empty(); });
                if (mQuitting)
                    break;
                job = std::move(mJobs.front());
                mJobs.pop_front();
                mRunning = &engine->engine();
                mDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AppScriptWebSearch::kRunLimitMs);
            }
            mWake.notify_all();
            job(*engine);
            {
                const std::lock_guard lock(mMutex);
                mRunning = nullptr;
            }
            if (!engine->reset())                        // the run has reported: no run sees what another left
                engine.reset();
        }
    }

    void pp_watch()
    {
        std::unique_lock lock(mMutex);
        while (!mQuitting) {
            if (!mRunning) {
                mWake.wait(lock);
                continue;
            }
            QJSEngine* const watched = mRunning;
            const auto deadline = mDeadline;
            if (mWake.wait_until(lock, deadline, [&] { return mQuitting || mRunning != watched || mDeadline != deadline; }))
                continue;
            watched->setInterrupted(true);
            mWake.wait(lock, [&] { return mQuitting || mRunning != watched || mDeadline != deadline; });
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Job> mJobs;                                      // guarded by mMutex
    bool mQuitting = false;                                     // guarded by mMutex
    QJSEngine* mRunning = nullptr;                              // guarded by mMutex
    std::chrono::steady_clock::time_point mDeadline;            // guarded by mMutex
    std::thread mWorker;
    std::thread mWatchdog;
};

// Compiles and runs source on engine with the context values; reports
// through state.
void runScript(WebSearchScriptEngine& host, const std::shared_ptr<AppScriptWebSearch::RunState>& state, const QString& source,
               const QString& query, const QString& language, const QString& separator)
{
    int forwarded = 0;
    ScriptWebSearchBridge bridge(
        [&](const QString& text) {
            if (forwarded >= AppScriptWebSearch::kMaxPrints || !AppScriptWebSearch::isWebAddress(text))
                return;
            ++forwarded;
            state->post([text](AppScriptWebSearch* owner) { owner->Event_Print(text); });
        },
        [&state](const QString& prompt) {
            const std::lock_guard lock(state->mutex);
            return state->owner ? state->owner->Event_Input(prompt) : QString();
        });
    QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);

    QJSEngine& engine = host.engine();
    const QJSValue functions = engine.newQObject(&bridge);
    host.bind(query, language, separator, functions.property(QStringLiteral("print")), functions.property(QStringLiteral("input")));

    const QJSValue compiled = host.compile(source);
    if (compiled.isError()) {
        const qint64 line = lineOf(compiled);
        const qint64 code = qint64(compiled.errorType());
        const QString details = compiled.toString();
        state->post([line, code, details](AppScriptWebSearch* owner) { owner->Event_CompilerError(line, code, details); });
        return;
    }
    QJSValue result = compiled.call();
    if (engine.hasError())
        result = engine.catchError();
    if (result.isError() || engine.isInterrupted()) {
        const QString details = result.isError() ? result.toString() : QStringLiteral("Interrupted");
        state->post([details](AppScriptWebSearch* owner) { owner->Event_RuntimeError(details); });
    }
}

} // namespace

AppScriptWebSearch::AppScriptWebSearch(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, QObject* parent)
    : QObject(parent)
    , mCentre(centre)
{
}

AppScriptWebSearch::~AppScriptWebSearch()
{
    stop();
    if (mRun) {
        const std::lock_guard lock(mRun->mutex);
        mRun->owner = nullptr;
    }
}

void AppScriptWebSearch::setContext(const QString& query, const QString& language, const QString& separator)
{
    mQuery = query;
    mLanguage = language;
    mSeparator = separator;
}

void AppScriptWebSearch::setSource(const QString& source)
{
    mSource = source;
}

bool AppScriptWebSearch::Run(std::function<bool(AppScriptWebSearch&)> bind)
{
    if (mRunning)
        return false;
    mRunning = true;
    mRun = std::make_shared<RunState>();
    mRun->owner = this;
    ScriptHost::shared().submit([state = mRun, bind = std::move(bind)](WebSearchScriptEngine& engine) {
        QString source, query, language, separator;
        {
            const std::lock_guard lock(state->mutex);
            // The binder reads the plugin file: here, never on the event loop.
            const bool bound = state->owner && !state->stop && (!bind || bind(*state->owner));
            if (bound) {
                source = state->owner->mSource;
                query = state->owner->mQuery;
                language = state->owner->mLanguage;
                separator = state->owner->mSeparator;
                state->engine = &engine.engine();
            }
        }
        if (!source.isEmpty())
            runScript(engine, state, source, query, language, separator);
        {
            const std::lock_guard lock(state->mutex);
            state->engine = nullptr;
        }
        state->post([](AppScriptWebSearch* owner) {
            owner->mRunning = false;
            Q_EMIT owner->finished();
        });
    });
    return true;
}

void AppScriptWebSearch::stop()
{
    if (!mRun)
        return;
    const std::lock_guard lock(mRun->mutex);
    mRun->stop = true;
    if (mRun->engine)
        mRun->engine->setInterrupted(true);
}

bool AppScriptWebSearch::isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool AppScriptWebSearch::Event_CompilerError(qint64, qint64, const QString&)
{
    return false;
}

void AppScriptWebSearch::Event_CompilerWarning(qint64, qint64, const QString&)
{
}

QString AppScriptWebSearch::Event_Input(const QString&)
{
    return QString();
}

void AppScriptWebSearch::Event_Print(const QString& text)
{
    if (!mCentre)
        return;
    mCentre->notify(kNotification, QVariant::fromValue<QObject*>(this), Pair(text, ZNTPlatform::optionKeyDown()).toVariant());
}

void AppScriptWebSearch::Event_RuntimeError(const QString&)
{
}
