/*
 * Turns file accesses made by the event-loop thread during an event into failures of the running
 * test. Nested EventScope objects keep the depth, receiver class and event type in globals;
 * watch(), installed as the FileAccessWatch hook, reads them to decide and to word the failure.
 * The globals have no lock, so both check the thread before touching them.
 */
#include "support/InterfaceFileCheck.h"

#include "core/FileAccessWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSet>
#include <QThread>

#include <execinfo.h>

namespace InterfaceFileCheck {

namespace {

// Main thread only.
QString gLibraryFileName;
// Zero between deliveries, which is how a test body's own accesses go unreported.
int gEventDepth = 0;
const char* gReceiver = nullptr;                     // the class of the innermost receiver
int gEvent = 0;                                      // the type of the innermost event
QSet<QString> gReported;                             // this test's faults, by access and path
constexpr int kMostReports = 10;

bool onInterfaceThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

QString eventName(int type)
{
    // A type without a name in the enum, such as 1001, is shown as its number.
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(type);
}

QString stack()
{
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    char** symbols = ::backtrace_symbols(frames, count);
    QString text;
    // backtrace_symbols returns one allocated block, so a single free covers all the strings; on
    // null the loop is skipped.
    for (int i = 0; symbols && i < count; ++i)
        text += QStringLiteral("\n  ") + QString::fromLocal8Bit(symbols[i]);
    ::free(symbols);
    return text;
}

void watch(FileAccessWatch::Access access, const QString& path)
{
    // The thread first: the event depth is the interface thread's alone.
    if (!onInterfaceThread() || gEventDepth == 0 || FileAccessWatch::allowed())
        return;
    const bool write = access == FileAccessWatch::Access::Write;
    if (!write && !isLibraryPath(path))
        return;
    // The access is part of the key, so a write and a query of one path are two reports. The tenth
    // report carries the closing note, and later ones are dropped.
    const QString key = QString::number(int(access)) + path;
    if (gReported.contains(key) || gReported.size() >= kMostReports)
        return;
    gReported.insert(key);
    const bool traced = qEnvironmentVariableIntValue("FOLVANE_FILE_CHECK_TRACE") == 1;
    ADD_FAILURE() << "The interface thread " << (write ? "wrote " : "asked the disk about ") << path.toStdString()
                  << " while it handled " << eventName(gEvent).toStdString() << " for a "
                  << (gReceiver ? gReceiver : "?")
                  << (gReported.size() == kMostReports ? " (the rest of this test is not reported)" : "")
                  << (traced ? stack().toStdString() : std::string());
}

// Each test's faults are reported afresh.
class Listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { gReported.clear(); }
};

} // namespace

void install(const QString& libraryFileName)
{
    gLibraryFileName = libraryFileName;
    FileAccessWatch::install(&watch);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

bool isLibraryPath(const QString& path)
{
    if (gLibraryFileName.isEmpty() || path.isEmpty())
        return false;
    // Straight to the disk: the helpers would come back here.
    for (QString folder = QDir::cleanPath(path); !folder.isEmpty();) {
        // With the library file in /a/lib, the path /a/lib/x/y is tried as itself, then /a/lib/x,
        // then /a/lib, which matches. The path itself need not exist.
        if (QFileInfo::exists(folder + u'/' + gLibraryFileName))
            return true;
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        folder.truncate(slash);
    }
    return false;
}

EventScope::EventScope(QObject* receiver, QEvent* event)
{
    if (!onInterfaceThread())
        return;
    mCounted = true;
    // A handler may run a nested event loop; the outer values are kept to be put back when the
    // inner delivery ends.
    mOuterReceiver = gReceiver;
    mOuterEvent = gEvent;
    ++gEventDepth;
    gReceiver = receiver ? receiver->metaObject()->className() : nullptr;
    gEvent = event ? int(event->type()) : 0;
}

EventScope::~EventScope()
{
    // Goes by mCounted instead of asking for the thread again, so each increment is undone exactly
    // once.
    if (!mCounted)
        return;
    --gEventDepth;
    gReceiver = mOuterReceiver;
    gEvent = mOuterEvent;
}

} // namespace InterfaceFileCheck
