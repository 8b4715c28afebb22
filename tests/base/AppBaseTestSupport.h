#pragma once
// Helpers of the application-base tests: a fresh home for the user's files,
// a resource folder of the test's own, and a recorder of logged warnings.

#include "core/SettingsWriter.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>

// A new, empty HOME and XDG_CONFIG_HOME, set before anything reads the
// standard paths, so preferences and recent libraries land in a temporary
// folder. The settings files are written on a worker: settle() waits for
// them and takes their answers; the home goes only once they are written.
class FreshHome {
public:
    FreshHome()
        : mHome("HOME", mDir.path().toUtf8()),
          mConfig("XDG_CONFIG_HOME", (mDir.path() + QStringLiteral("/.config")).toUtf8())
    {
    }
    ~FreshHome() { SettingsWriter::waitForPending(); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    static void settle()
    {
        SettingsWriter::waitForPending();
        QCoreApplication::processEvents();
    }
    QString path() const { return mDir.path(); }
    QString configFolder() const { return mDir.path() + QStringLiteral("/.config/Folvane"); }

private:
    QTemporaryDir mDir;
    ScopedEnv mHome;
    ScopedEnv mConfig;
};

// A resource folder of the test's own, named by FOLVANE_RESOURCES.
class TestResources {
public:
    TestResources() : mEnv("FOLVANE_RESOURCES", mDir.path().toUtf8()) {}
    QString path() const { return mDir.path(); }
    QString add(const QString& relativePath, const QByteArray& bytes) const
    {
        return writeFile(mDir.path() + QLatin1Char('/') + relativePath, bytes);
    }
    void addFolder(const QString& relativePath) const { QDir().mkpath(mDir.path() + QLatin1Char('/') + relativePath); }

private:
    QTemporaryDir mDir;
    ScopedEnv mEnv;
};

// Keeps the warnings logged while it lives (and keeps them off the output).
class ScopedWarnings {
public:
    ScopedWarnings() { mPrevious = qInstallMessageHandler(&ScopedWarnings::handle); current() = this; }
    ~ScopedWarnings()
    {
        qInstallMessageHandler(mPrevious);
        current() = nullptr;
    }
    QStringList messages() const
    {
        QMutexLocker lock(&mMutex);
        return mMessages;
    }
    bool contains(const QString& part) const
    {
        for (const QString& m : messages()) {
            if (m.contains(part))
                return true;
        }
        return false;
    }

private:
    static ScopedWarnings*& current()
    {
        static ScopedWarnings* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (ScopedWarnings* self = current(); self && type >= QtWarningMsg) {
            QMutexLocker lock(&self->mMutex);
            self->mMessages.append(message);
        }
    }

    QtMessageHandler mPrevious = nullptr;
    mutable QMutex mMutex;
    QStringList mMessages;
};

// A small XML property list: plist(R"(<dict>...</dict>)").
inline QByteArray plist(const QByteArray& body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n") + body
           + QByteArray("\n</plist>\n");
}
