#include "services/AppScriptWebSearch.h"

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "platform/gui/OptionKey.h"
#include "services/ScriptWebSearchBridge.h"

#include <QJSEngine>
#include <QUrl>

#include <chrono>
#include <condition_variable>

namespace {

// Defines a read-only, undeletable global.
constexpr const char* kDefineConstant =
    "(function (g, name, value) {"
    " Object.defineProperty(g, name, {value: value, writable: false, enumerable: true, configurable: false}); })";

qint64 lineOf(const QJSValue& error)
{
    const QJSValue line = error.property(QStringLiteral("lineNumber"));
    return line.isNumber() ? qint64(line.toNumber()) : 0;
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
    if (mWorker.joinable())
        mWorker.join();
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
    if (mWorker.joinable())
        mWorker.join();                      // the last run's worker has ended already
    {
        const std::lock_guard lock(mMutex);
        mStop = false;
    }
    mRunning = true;
    mForwarded = 0;
    mWorker = std::thread([this, bind = std::move(bind)] { pp_work(bind); });
    return true;
}

void AppScriptWebSearch::stop()
{
    const std::lock_guard lock(mMutex);
    mStop = true;
    if (mEngine)
        mEngine->setInterrupted(true);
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

// Queued to this object's thread; dropped when the object has gone.
template <class Call>
void AppScriptWebSearch::pp_post(Call call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void AppScriptWebSearch::pp_work(const std::function<bool(AppScriptWebSearch&)>& bind)
{
    bool stopped = false;
    {
        const std::lock_guard lock(mMutex);
        stopped = mStop;
    }
    if (!stopped && (!bind || bind(*this)) && !mSource.isEmpty())
        pp_runScript();
    pp_post([this] {
        mRunning = false;
        Q_EMIT finished();
    });
}

void AppScriptWebSearch::pp_runScript()
{
    ScriptWebSearchBridge bridge(
        [this](const QString& text) {
            if (mForwarded >= kMaxPrints || !isWebAddress(text))
                return;
            ++mForwarded;
            pp_post([this, text] { Event_Print(text); });
        },
        [this](const QString& prompt) { return Event_Input(prompt); });
    QJSEngine engine;
    QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);

    // The watchdog: the run ends after kRunLimitMs, or when stopped.
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool ended = false;
    {
        const std::lock_guard lock(mMutex);
        mEngine = &engine;
        if (mStop)
            engine.setInterrupted(true);
    }
    std::thread watchdog([&] {
        std::unique_lock lock(watchMutex);
        if (!watchWake.wait_for(lock, std::chrono::milliseconds(kRunLimitMs), [&] { return ended; }))
            engine.setInterrupted(true);
    });

    QJSValue global = engine.globalObject();
    const QJSValue functions = engine.newQObject(&bridge);
    QJSValue define = engine.evaluate(QString::fromLatin1(kDefineConstant));
    define.call({global, QStringLiteral("query"), mQuery});
    define.call({global, QStringLiteral("language"), mLanguage});
    define.call({global, QStringLiteral("queryComponentSeparator"), mSeparator});
    define.call({global, QStringLiteral("print"), functions.property(QStringLiteral("print"))});
    define.call({global, QStringLiteral("input"), functions.property(QStringLiteral("input"))});

    // The source as a function body: compiling it runs none of it.
    QJSValue compiled = global.property(QStringLiteral("Function")).callAsConstructor({mSource});
    if (engine.hasError())
        compiled = engine.catchError();
    if (compiled.isError()) {
        const qint64 line = lineOf(compiled);
        const qint64 code = qint64(compiled.errorType());
        const QString details = compiled.toString();
        pp_post([this, line, code, details] { Event_CompilerError(line, code, details); });
    } else {
        QJSValue result = compiled.call();
        if (engine.hasError())
            result = engine.catchError();
        if (result.isError() || engine.isInterrupted()) {
            const QString details = result.isError() ? result.toString() : QStringLiteral("Interrupted");
            pp_post([this, details] { Event_RuntimeError(details); });
        }
    }

    {
        const std::lock_guard lock(watchMutex);
        ended = true;
    }
    watchWake.notify_one();
    watchdog.join();
    const std::lock_guard lock(mMutex);
    mEngine = nullptr;
}
