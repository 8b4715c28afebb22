#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
