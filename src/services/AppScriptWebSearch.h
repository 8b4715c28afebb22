#pragma once
// AppScriptWebSearch: runs one web-search plugin script and turns each
// address it prints into the notification "showURLRequired" (sender this
// object; data a Pair: the printed text and whether the Option key, Alt,
// is down when it is posted), which the application opens.
//
// The script runs in a process of its own (FolvanePluginRunner, beside the
// program; FOLVANE_PLUGIN_RUNNER names another), started through the tool
// runner ahead of the run: kSpareHelpers of them wait with their script
// engine made, a run is handed to one, and another is started in its place
// at once. The tool runner's worker waits on it: the process is killed
// kRunLimitMs after the run was handed to it, whatever the script does, a
// built-in's own time included, and may hold no more data than a memory
// limit (past it the script's allocations fail and the run ends). A run
// that takes its whole time holds back no other: workers take runs at once.
// A helper serves one run and ends: nothing a run leaves reaches the next.
// The script sees nothing but the three context values
// (query, language, queryComponentSeparator: read-only globals) and the
// functions print and input: no extensions, no files, network, timers or
// modules. The workers end with the application, ending their processes.
//
// A run, in order (it stops at the first step that fails):
//   1. bind: the binder given to Run() (on the worker) sets the context and
//      the source (AppSearchURLPluginContext::load); without one, what was
//      bound before Run() is used; no source: nothing more;
//   2. compile the source: a syntax error raises Event_CompilerError and
//      nothing runs;
//   3. run it: each printed text that is an http or https address with a
//      public host (read strictly; isWebAddress) raises Event_Print, at most
//      kMaxPrints of them;
//      anything else printed is dropped; input() raises Event_Input; an
//      error thrown, the interruption, or the end of the process (the
//      memory limit, a missing runner) raises Event_RuntimeError, after
//      the prints before it ("Interrupted" for the interruption,
//      kStoppedText for a runner that crashed or ended on its own);
//   4. finished().
// The Event_ handlers but Event_Input are raised on this object's thread
// (the event loop) in that order, finished() last and once. Event_Input is
// raised on the worker while the script waits for its answer. The script
// engine raises no warnings: Event_CompilerWarning is never raised.
//
// The object is made on the event-loop thread and stays there. Destroying
// it interrupts its run without waiting; nothing of the run reaches it
// afterwards. The notification centre must outlive it.

#include "core/PluginRunChannel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ZNTCoreNotificationLib {
class ZNTNotificationCenter;
}

class AppScriptWebSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kRunLimitMs = 2000;
    static constexpr int kMaxPrints = PluginRunChannel::kMaxPrints;
    static constexpr int kSpareHelpers = 2;             // helpers that wait, ready, for a run
    static constexpr qsizetype kMaxAddressLength = PluginRunChannel::kMaxAddressLength;
    static constexpr QLatin1String kNotification{"showURLRequired"};
    // Event_RuntimeError's words for a runner that crashed or ended on its own.
    static constexpr QLatin1String kStoppedText{"The search plugin stopped unexpectedly."};

    explicit AppScriptWebSearch(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, QObject* parent = nullptr);
    ~AppScriptWebSearch() override;

    // Binding: before Run(), or from its binder on the worker.
    void setContext(const QString& query, const QString& language, const QString& separator);
    void setSource(const QString& source);

    // Starts a run; false (nothing started, no finished()) while one is under way.
    bool Run(std::function<bool(AppScriptWebSearch&)> bind = {});
    bool isRunning() const { return mRunning; }
    // Interrupts the run under way (any thread); its finished() still comes.
    void stop();

    // Whether text is an http or https address with a host, read strictly,
    // of at most kMaxAddressLength characters, without user information
    // ("https://bank.test@evil.test/" shows one host and opens another) and
    // with a host off this machine and its networks, written as its IDNA
    // form reads (PluginRunChannel::isWebAddress).
    static bool isWebAddress(const QString& text) { return PluginRunChannel::isWebAddress(text); }
    // The plugin runner program; empty when there is none.
    static QString runnerPath();

    // The handlers (see above). line counts from 1 (0: unknown).
    virtual bool Event_CompilerError(qint64 line, qint64 code, const QString& details);
    virtual void Event_CompilerWarning(qint64 line, qint64 code, const QString& details);
    virtual QString Event_Input(const QString& prompt);
    virtual void Event_Print(const QString& text);
    virtual void Event_RuntimeError(const QString& error);

    // What a run shares with its object, which may go first.
    struct RunState;

Q_SIGNALS:
    void finished();

private:
    ZNTCoreNotificationLib::ZNTNotificationCenter* mCentre;
    bool mRunning = false;                 // event-loop thread
    std::shared_ptr<RunState> mRun;        // the last run's
    // Set before the run or by its binder (under the run's lock).
    QString mQuery, mLanguage, mSeparator, mSource;
};
