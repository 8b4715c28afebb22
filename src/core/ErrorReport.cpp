/*
 * Hands each failure to the capture scope open on the calling thread, else to the installed sink,
 * else to standard error. The capture pointer is per thread and needs no lock; the sink pointer is
 * shared, so it is read and swapped under its mutex.
 */
#include "core/ErrorReport.h"

#include <QStringList>

#include <QMutexLocker>
#include <cstdio>

namespace {

QMutex gSinkMutex;
std::shared_ptr<ErrorReportSink> gSink; // guarded by gSinkMutex; nullptr means standard error

} // namespace

void StandardErrorSink::report(const ErrorReport& report)
{
    QString line = QStringLiteral("Error %1").arg(report.code);
    if (!report.message.isEmpty())
        line += QLatin1String(": ") + report.message;
    if (!report.sender.isEmpty())
        line += QLatin1String(" [") + report.sender + QLatin1Char(']');
    if (!report.explanation.isEmpty())
        line += QLatin1Char('\n') + report.explanation;
    if (!report.details.isEmpty())
        line += QLatin1Char('\n') + report.details;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void ErrorReportRecorder::report(const ErrorReport& report)
{
    QMutexLocker lock(&mMutex);
    mReports.append(report);
}

QList<ErrorReport> ErrorReportRecorder::reports() const
{
    QMutexLocker lock(&mMutex);
    // The copy is made under the lock, so a caller can walk it while other threads add reports.
    return mReports;
}

void ErrorReportRecorder::clear()
{
    QMutexLocker lock(&mMutex);
    mReports.clear();
}

namespace {
thread_local ScopedErrorCapture* tCapture = nullptr;
}

ScopedErrorCapture::ScopedErrorCapture() : mOuter(tCapture)
{
    tCapture = this;
}

ScopedErrorCapture::~ScopedErrorCapture()
{
    // Scopes must end in reverse order of their making, or this would restore a dead one.
    tCapture = mOuter;
}

QString ScopedErrorCapture::messages() const
{
    QStringList lines;
    for (const ErrorReport& report : mReports)
        lines.append(reportLine(report));
    return lines.join(u'\n');
}

QString reportLine(const ErrorReport& report)
{
    if (report.explanation.isEmpty())
        return report.message;
    return report.message.isEmpty() ? report.explanation : report.message + QStringLiteral(": ") + report.explanation;
}

void reportError(const ErrorReport& report)
{
    if (tCapture) {
        // A held report goes no further: neither an outer scope nor the sink gets it.
        tCapture->mReports.append(report);
        return;
    }
    std::shared_ptr<ErrorReportSink> sink;
    {
        QMutexLocker lock(&gSinkMutex);
        // Sharing ownership keeps the sink alive through report() even if another thread replaces
        // it meanwhile.
        sink = gSink;
    }
    // The sink runs outside the lock: a modal sink may take its time.
    if (sink) {
        sink->report(report);
    } else {
        StandardErrorSink fallback;
        fallback.report(report);
    }
}

std::shared_ptr<ErrorReportSink> installErrorReportSink(std::shared_ptr<ErrorReportSink> sink)
{
    QMutexLocker lock(&gSinkMutex);
    // sink now holds the former one, which passes to the caller and so is not destroyed under this
    // lock.
    std::swap(gSink, sink);
    return sink;
}
