#pragma once
// The error-report service: the one way a failure reaches the user.
// Code that fails calls reportError(); the installed sink decides how the
// report is shown: on standard error by default, in a modal alert once the
// application installs its sink (which queues reports from worker threads
// to the event-loop thread), in a recorder in tests.
// reportError() and installErrorReportSink() may be called from any thread;
// a sink's report() runs on the reporting thread and must be thread-safe.

#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

struct ErrorReport {
    qint64 code = 0;      // the status code, shown in decimal as the explanation
    QString message;      // may be empty
    QString sender;       // class name of the reporting object; may be empty
    QString explanation;  // shown in place of the code when not empty (a tool's own words, the cause)
    QString details;      // shown on request under the alert (the status code a cause was worded from); may be empty
};

class ErrorReportSink {
public:
    virtual ~ErrorReportSink() = default;
    virtual void report(const ErrorReport& report) = 0;
};

// Writes "Error <code>: <message> [<sender>]" lines to standard error.
class StandardErrorSink : public ErrorReportSink {
public:
    void report(const ErrorReport& report) override;
};

// Keeps every report, for tests to inspect.
class ErrorReportRecorder : public ErrorReportSink {
public:
    void report(const ErrorReport& report) override;
    QList<ErrorReport> reports() const;
    void clear();

private:
    mutable QMutex mMutex;
    QList<ErrorReport> mReports; // guarded by mMutex
};

// Holds back the reports made on this thread for the life of the scope, so
// that one operation can sum up the failures of the calls it made in a
// report of its own. Scopes nest (the innermost collects); other threads
// report as usual. Belongs to the thread that made it.
class ScopedErrorCapture {
public:
    ScopedErrorCapture();
    ~ScopedErrorCapture();
    ScopedErrorCapture(const ScopedErrorCapture&) = delete;
    ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
    const QList<ErrorReport>& reports() const { return mReports; }
    // The messages held back, one a line, each followed by its explanation
    // when it has one (the cause in words).
    QString messages() const;

private:
    friend void reportError(const ErrorReport& report);
    ScopedErrorCapture* mOuter;
    QList<ErrorReport> mReports;
};

void reportError(const ErrorReport& report);
// A report as one line of a summing-up: its message, then its explanation
// when it has one ("message: explanation").
QString reportLine(const ErrorReport& report);
// Installs sink and returns the one it replaces; nullptr restores standard error.
std::shared_ptr<ErrorReportSink> installErrorReportSink(std::shared_ptr<ErrorReportSink> sink);
