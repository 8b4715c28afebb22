#pragma once
// Helpers shared by the test programs.

#include "core/ErrorReport.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Installs an error-report recorder for the life of the scope.
class ScopedErrorRecorder {
public:
    ScopedErrorRecorder();
    ~ScopedErrorRecorder();
    QList<ErrorReport> reports() const { return mRecorder->reports(); }

private:
    std::shared_ptr<ErrorReportRecorder> mRecorder;
    std::shared_ptr<ErrorReportSink> mPrevious;
};

// A fixture file under the test folder's data/ directory.
QString testDataPath(const char* dataDir, const QString& name);

// Writes bytes to a file, creating its folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
