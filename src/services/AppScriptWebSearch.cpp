#include "services/AppScriptWebSearch.h"

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "platform/gui/OptionKey.h"
#include "core/ToolRunner.h"
#include "services/PluginRunChannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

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

// The data a plugin's process may hold. Sanitizer builds map their shadow
// memory as data, far past any such limit: they run without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kMemoryLimitBytes = 0;
#else
constexpr qint64 kMemoryLimitBytes = 512LL * 1024 * 1024;
#endif
// Runs at once: a run that takes its whole time holds back no other.
constexpr int kWorkers = 4;

// The plugins' workers: take runs in order, each run on a worker of its
// own, which waits on the run's process. They end with the application,
// ending the processes of the runs under way.
class ScriptHost {
public:
    using Job = std::function<void(ToolRunner&)>;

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
        mWake.notify_one();
    }

private:
    ScriptHost()
    {
        for (int i = 0; i < kWorkers; ++i)
            mWorkers.emplace_back([this] { pp_work(); });
    }

    void pp_quit()
    {
        {
            const std::lock_guard lock(mMutex);
            mQuitting = true;
            mJobs.clear();
            for (ToolRunner* runner : mRunning)
                runner->cancel();
        }
        mWake.notify_all();
        for (std::thread& worker : mWorkers)
            worker.join();
    }

    void pp_work()
    {
        for (;;) {
            Job job;
            ToolRunner runner;                           // one a run: a cancelled runner stays cancelled
            {
                std::unique_lock lock(mMutex);
                mWake.wait(lock, [this] { return mQuitting || !mJobs.empty(); });
                if (mQuitting)
                    break;
                job = std::move(mJobs.front());
                mJobs.pop_front();
                mRunning.insert(&runner);
            }
            job(runner);
            const std::lock_guard lock(mMutex);
            mRunning.erase(&runner);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Job> mJobs;                                      // guarded by mMutex
    bool mQuitting = false;                                     // guarded by mMutex
    std::set<ToolRunner*> mRunning;                             // guarded by mMutex
    std::vector<std::thread> mWorkers;
};

// Runs source in a plugin runner's process with the context values, to
// its end, its time-out or a stop; reports through state.
void runScript(ToolRunner& runner, const std::shared_ptr<AppScriptWebSearch::RunState>& state, const QString& source,
               const QString& query, const QString& language, const QString& separator)
{
    using namespace PluginRunChannel;
    const QString program = AppScriptWebSearch::runnerPath();
    if (program.isEmpty()) {
        state->post([](AppScriptWebSearch* owner) { owner->Event_RuntimeError(QStringLiteral("The plugin runner is missing.")); });
        return;
    }
    ToolRequest request;
    request.tool = program;
    request.input = encode(Record{Kind::Start, source, query, language, separator, 0, 0});
    request.timeoutMs = AppScriptWebSearch::kRunLimitMs;
    request.memoryLimitBytes = kMemoryLimitBytes;
    request.outputCap = 0;                                      // read as it comes, below
    request.errorCap = 16 * 1024;
    QByteArray pending;
    int forwarded = 0;
    bool reported = false;
    bool sound = true;
    request.reply = [&](const QByteArray& piece) {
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
                    state->post([text = record.text](AppScriptWebSearch* owner) { owner->Event_Print(text); });
                }
                break;
            case Kind::Input: {
                QString answer;
                {
                    const std::lock_guard lock(state->mutex);
                    if (state->owner)
                        answer = state->owner->Event_Input(record.text);
                }
                answers += encode(Record{Kind::Answer, answer, {}, {}, {}, 0, 0});
                break;
            }
            case Kind::CompileError:
                reported = true;
                state->post([record](AppScriptWebSearch* owner) { owner->Event_CompilerError(record.line, record.code, record.text); });
                break;
            case Kind::RuntimeError:
                reported = true;
                state->post([text = record.text](AppScriptWebSearch* owner) { owner->Event_RuntimeError(text); });
                break;
            default:
                break;
            }
        }
        if (!sound)
            runner.cancel();                                    // a process that breaks the channel is done
        return answers;
    };
    const ToolResult result = runner.run(request);
    if (reported || result.succeeded())
        return;
    const bool interrupted = result.status == ToolStatus::TimedOut || result.status == ToolStatus::Cancelled;
    const QString details = interrupted ? QStringLiteral("Interrupted") : result.errorText;
    state->post([details](AppScriptWebSearch* owner) { owner->Event_RuntimeError(details); });
}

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
    ScriptHost::shared().submit([state = mRun, bind = std::move(bind)](ToolRunner& runner) {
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
                state->runner = &runner;
            }
        }
        if (!source.isEmpty())
            runScript(runner, state, source, query, language, separator);
        {
            const std::lock_guard lock(state->mutex);
            state->runner = nullptr;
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
    if (mRun->runner)
        mRun->runner->cancel();
}

bool AppScriptWebSearch::isWebAddress(const QString& text)
{
    if (text.size() > kMaxAddressLength)
        return false;                        // before reading it: a script may print megabytes
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    // "https://bank.test@evil.test/" shows one host and opens another.
    if (!url.userInfo().isEmpty() || text.section(QLatin1Char('/'), 2, 2).contains(QLatin1Char('@')))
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
