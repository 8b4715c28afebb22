#include "support/TestSupport.h"
#include "support/ReferenceTools.h"

#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <ctime>

ScopedErrorRecorder::ScopedErrorRecorder()
    : mRecorder(std::make_shared<ErrorReportRecorder>())
{
    mPrevious = installErrorReportSink(mRecorder);
}

ScopedErrorRecorder::~ScopedErrorRecorder()
{
    installErrorReportSink(mPrevious);
}

ScopedPictureService::ScopedPictureService(PictureServiceRef service)
    : mPrevious(installPictureService(std::move(service)))
{
}

ScopedPictureService::~ScopedPictureService()
{
    installPictureService(mPrevious);
}

QString testDataPath(const char* dataDir, const QString& name)
{
    return QString::fromUtf8(dataDir) + QLatin1Char('/') + name;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScopedTimeZone::ScopedTimeZone(const char* zone) : mOld(qgetenv("TZ")), mHad(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (mHad)
        qputenv("TZ", mOld);
    else
        qunsetenv("TZ");
    tzset();
}

bool hasPython()
{
    return !ToolRunner::toolPath(QStringLiteral("python3")).isEmpty();
}

std::optional<QByteArray> runPython(const QString& script, const QStringList& arguments)
{
    if (!hasPython())
        return std::nullopt;
    ToolRequest request;
    request.tool = QStringLiteral("python3");
    request.arguments = QStringList{QStringLiteral("-c"), script} + arguments;
    request.timeoutMs = 60'000;
    // The child's own time zone follows the test's, which TZ may have set.
    if (qEnvironmentVariableIsSet("TZ"))
        request.environment.insert(QStringLiteral("TZ"), qEnvironmentVariable("TZ"));
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    EXPECT_TRUE(result.succeeded()) << result.errorText.toStdString() << result.standardError.constData();
    return result.standardOutput;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : mName(name)
{
    if (qEnvironmentVariableIsSet(name))
        mOld = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (mOld)
        qputenv(mName, *mOld);
    else
        qunsetenv(mName);
}

bool spinUntil(const std::function<bool()>& done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

namespace {
ScopedLogCapture* gLogCapture = nullptr;
}

ScopedLogCapture::ScopedLogCapture(const QString& rules)
{
    QLoggingCategory::setFilterRules(rules);
    gLogCapture = this;
    mPrevious = qInstallMessageHandler(&ScopedLogCapture::p_handle);
}

ScopedLogCapture::~ScopedLogCapture()
{
    qInstallMessageHandler(mPrevious);
    gLogCapture = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

QStringList ScopedLogCapture::lines() const
{
    QMutexLocker lock(&mMutex);
    return mLines;
}

void ScopedLogCapture::p_handle(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (ScopedLogCapture* self = gLogCapture) {
        QMutexLocker lock(&self->mMutex);
        self->mLines.append(message);
    }
}
