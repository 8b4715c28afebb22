#include "services/AppScriptWebSearch.h"

#include "core/Pair.h"
#include "core/ThreadHandOver.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/OptionKey.h"
#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct AppScriptWebSearch::RunState {
    std::mutex mutex;
    AppScriptWebSearch* owner = nullptr;   // none once the object has gone
    ToolRunner* runner = nullptr;          // while the script runs
    bool stop = false;
    std::function<bool(AppScriptWebSearch&)> bind;
    int handOvers = 0;                     // helpers that took the run (under the host's lock)

    // The helper's side, on its thread: what the run said so far.
    bool started = false;                  // the script went to the helper
    bool reported = false;                 // an error of its own came back
    bool sound = true;                     // the records read
    int forwarded = 0;
    QByteArray pending;

    // call(owner) queued to the owner's thread, when it is still there
    // (and dropped should it go before).
    template <class Call>
    void post(Call call)
    {
        const std::lock_guard lock(mutex);
        if (owner)
            ThreadHandOver::invoke(owner, [target = owner, call = std::move(call)] { call(target); });
    }

    // Binds the run (the binder reads the plugin file: here, on the
    // helper's worker, never on the event loop); the start record for the
    // helper, or nothing when there is nothing to run.
    QByteArray start(ToolRunner& helper)
    {
        using namespace PluginRunChannel;
        const std::lock_guard lock(mutex);
        const bool bound = owner && !stop && (!bind || bind(*owner));
        if (!bound || owner->mSource.isEmpty())
            return QByteArray();
        runner = &helper;
        started = true;
        return encode(Record{Kind::Start, owner->mSource, owner->mQuery, owner->mLanguage, owner->mSeparator, 0, 0});
    }

    // Reads the helper's records, raises their handlers; the answers to
    // its questions.
    QByteArray reply(const QByteArray& piece, ToolRunner& helper)
    {
        using namespace PluginRunChannel;
        QByteArray answers;
        if (!sound)
            return answers;
        pending += piece;
        QList<Record> records;
        sound = takeRecords(pending, records);
        for (const Record& record : std::as_const(records)) {
            switch (record.kind) {
            case Kind::Print:
                // Held to the rules here too: the process is the script's.
                if (forwarded < AppScriptWebSearch::kMaxPrints && AppScriptWebSearch::isWebAddress(record.text)) {
                    ++forwarded;
                    post([text = record.text](AppScriptWebSearch* target) { target->Event_Print(text); });
                }
                break;
            case Kind::Input: {
                QString answer;
                {
                    const std::lock_guard lock(mutex);
                    if (owner)
                        answer = owner->Event_Input(record.text);
                }
                answers += encode(Record{Kind::Answer, answer, {}, {}, {}, 0, 0});
                break;
            }
            case Kind::CompileError:
                reported = true;
                post([record](AppScriptWebSearch* target) { target->Event_CompilerError(record.line, record.code, record.text); });
                break;
            case Kind::RuntimeError:
                reported = true;
                post([text = record.text](AppScriptWebSearch* target) { target->Event_RuntimeError(text); });
                break;
            default:
                break;
            }
        }
        if (!sound)
            helper.cancel();                                    // a process that breaks the channel is done
        return answers;
    }

    // The helper's process has ended: the end of the run, reported.
    // handed: the helper took the run (else it ended before).
    void finish(const ToolResult& result, bool handed)
    {
        {
            const std::lock_guard lock(mutex);
            runner = nullptr;
        }
        // The runner's own words name its program's path (a private
        // folder's, a test's): the person reads what happened instead.
        if (started && !reported && !result.succeeded()) {
            const bool interrupted = result.status == ToolStatus::TimedOut || result.status == ToolStatus::Cancelled;
            const QString details = interrupted ? QStringLiteral("Interrupted") : QString(AppScriptWebSearch::kStoppedText);
            post([details](AppScriptWebSearch* target) { target->Event_RuntimeError(details); });
        } else if (!handed && result.status != ToolStatus::Cancelled) {
            const QString details = result.program.isEmpty() ? QStringLiteral("The plugin runner is missing.")
                                                             : QStringLiteral("The plugin runner ended before the run.");
            post([details](AppScriptWebSearch* target) { target->Event_RuntimeError(details); });
        }
        post([](AppScriptWebSearch* target) {
            target->mRunning = false;
            Q_EMIT target->finished();
        });
    }
};

namespace {

using RunStateRef = std::shared_ptr<AppScriptWebSearch::RunState>;

// The data a plugin's process may hold. Sanitizer builds map their shadow
// memory as data, far past any such limit: they run without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kMemoryLimitBytes = 0;
#else
constexpr qint64 kMemoryLimitBytes = 512LL * 1024 * 1024;
#endif
// Runs at once: a run that takes its whole time holds back no other.
constexpr int kWorkers = 4;
// How long a helper waits for a run before another takes its place.
constexpr int kSpareLimitMs = 10 * 60 * 1000;

// The plugins' helpers: processes of FolvanePluginRunner started ahead of
// their runs, each with its script engine made and waiting for its run on
// its standard input, and the workers that wait on them through the tool
// runner. A run is handed to the helper that waits longest, and a worker
// at once starts another in its place; a helper serves one run and ends,
// so nothing of a run reaches the next. Runs beyond the helpers wait in
// order for the next one. A helper that ended before it could take its
// run hands the run on, once. The workers end with the application,
// ending their processes.
class ScriptHost {
public:
    static ScriptHost& shared()
    {
        static ScriptHost* host = [] {
            auto* made = new ScriptHost;                // lives on; its threads end with the application
            qAddPostRoutine([] { ScriptHost::shared().pp_quit(); });
            return made;
        }();
        return *host;
    }

    void submit(RunStateRef run)
    {
        const std::lock_guard lock(mMutex);
        if (mQuitting)
            return;
        mRuns.push_back(std::move(run));
        pp_dispatch();
    }

private:
    struct Helper {
        ToolRunner runner;                              // one a helper: a cancelled runner stays cancelled
        RunStateRef run;                                // set when it is taken, under mMutex
    };

    ScriptHost()
    {
        for (int i = 0; i < kWorkers + AppScriptWebSearch::kSpareHelpers; ++i)
            mWorkers.emplace_back([this] { pp_serve(); });
    }

    void pp_quit()
    {
        {
            const std::lock_guard lock(mMutex);
            mQuitting = true;
            mRuns.clear();
            for (Helper* helper : mLive)
                helper->runner.cancel();
        }
        mWake.notify_all();
        for (std::thread& worker : mWorkers)
            worker.join();
    }

    // Under mMutex: the waiting runs to the waiting helpers, oldest first.
    void pp_dispatch()
    {
        bool taken = false;
        while (!mRuns.empty() && !mSpares.empty()) {
            Helper* helper = mSpares.front();
            mSpares.pop_front();
            helper->run = mRuns.front();
            if (!helper->runner.handOver()) {           // it has just ended: its worker gives it up
                helper->run.reset();
                continue;
            }
            ++helper->run->handOvers;
            mRuns.pop_front();
            taken = true;
        }
        if (taken)
            mWake.notify_all();                         // a helper to start in its place
    }

    void pp_serve()
    {
        using namespace std::chrono_literals;
        bool failed = false;
        for (;;) {
            Helper helper;
            {
                std::unique_lock lock(mMutex);
                // A helper that would not start or ended by itself: only a
                // run, or a second's pause, asks for another.
                if (failed)
                    mWake.wait_for(lock, 1s, [this] { return mQuitting || !mRuns.empty(); });
                mWake.wait(lock, [this] {
                    return mQuitting || !mRuns.empty() || int(mSpares.size()) < AppScriptWebSearch::kSpareHelpers;
                });
                if (mQuitting)
                    return;
                mSpares.push_back(&helper);
                mLive.insert(&helper);
                pp_dispatch();
            }
            bool handed = false;
            ToolRequest request;
            request.tool = AppScriptWebSearch::runnerPath();   // none: NotFound
            request.holdLimitMs = kSpareLimitMs;
            request.timeoutMs = AppScriptWebSearch::kRunLimitMs;
            request.memoryLimitBytes = kMemoryLimitBytes;
            request.outputCap = 0;                          // read as it comes, by the run
            request.errorCap = 16 * 1024;
            request.handedInput = [&] {
                handed = true;
                return helper.run->start(helper.runner);
            };
            request.reply = [&](const QByteArray& piece) { return handed ? helper.run->reply(piece, helper.runner) : QByteArray(); };
            const ToolResult result = helper.runner.run(request);

            RunStateRef run;
            {
                const std::lock_guard lock(mMutex);
                mSpares.erase(std::remove(mSpares.begin(), mSpares.end(), &helper), mSpares.end());
                mLive.erase(&helper);
                run = std::move(helper.run);
                const bool helperEnded = result.status == ToolStatus::Exited || result.status == ToolStatus::Crashed
                                         || result.status == ToolStatus::TimedOut;
                if (run && !handed && helperEnded && run->handOvers < 2 && !mQuitting) {
                    mRuns.push_front(std::move(run));        // it never saw its run: the next helper takes it
                    pp_dispatch();
                }
                failed = !run && !handed && result.status != ToolStatus::TimedOut;
            }
            mWake.notify_all();                             // a helper fewer
            if (run)
                run->finish(result, handed);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<RunStateRef> mRuns;                             // guarded by mMutex: runs that wait for a helper
    std::deque<Helper*> mSpares;                               // guarded by mMutex: helpers that wait for a run
    std::set<Helper*> mLive;                                   // guarded by mMutex
    bool mQuitting = false;                                    // guarded by mMutex
    std::vector<std::thread> mWorkers;
};

} // namespace

QString AppScriptWebSearch::runnerPath()
{
    const QString named = qEnvironmentVariable("FOLVANE_PLUGIN_RUNNER");
    if (!named.isEmpty())
        return QFileInfo(named).isAbsolute() && QFileInfo(named).isFile() ? named : QString();
    if (!QCoreApplication::instance())
        return QString();
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/FolvanePluginRunner"));
    return beside.isFile() ? beside.absoluteFilePath() : QString();
}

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
    mRun->bind = std::move(bind);
    ScriptHost::shared().submit(mRun);
    return true;
}

void AppScriptWebSearch::stop()
{
    if (!mRun)
        return;
    const std::lock_guard lock(mRun->mutex);
    mRun->stop = true;
    if (mRun->runner)
        mRun->runner->cancel();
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
