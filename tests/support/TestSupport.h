#pragma once
// Helpers shared by the test programs.

#include "core/ErrorReport.h"
#include "core/PictureService.h"

#include <QMutex>
#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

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

// Installs a picture service (none: no service) for the life of the scope,
// then puts back the one that was installed before (the test program's own,
// see installTestServices()).
class ScopedPictureService {
public:
    explicit ScopedPictureService(PictureServiceRef service);
    ~ScopedPictureService();
    ScopedPictureService(const ScopedPictureService&) = delete;
    ScopedPictureService& operator=(const ScopedPictureService&) = delete;

private:
    PictureServiceRef mPrevious;
};

// A picture service that knows no pictures: stand-ins derive from it and
// override only what they fake.
class StandInPictureService : public PictureService {
public:
    bool isPicture(const QVariant&) const override { return false; }
    QVariant decode(const QByteArray&) const override { return QVariant(); }
    QByteArray encode(const QVariant&, const char*) const override { return QByteArray(); }
    std::optional<QByteArray> scaledCover(const QByteArray&, int, int) const override { return std::nullopt; }
};

// A fixture file under the test folder's data/ directory.
QString testDataPath(const char* dataDir, const QString& name);

// Runs the event loop (deferred deletions included) until done() holds or
// milliseconds pass; answers done().
bool spinUntil(const std::function<bool()>& done, int milliseconds = 10000);

// Delivers, without waiting on a clock, what this thread's queue holds now
// and what that delivery queues in turn (deferred deletions and due timers
// too). Once a worker has ended, or a call has returned, whatever it queued
// for this thread has landed after this: "nothing more came" is then told
// without a fixed sleep.
void deliverQueued();

// Waits, blocking this thread, until no task of the global thread pool runs
// or waits, then delivers what they queued for this thread (deliverQueued):
// whatever those workers would report has landed after this. Only for
// workers that never wait on this thread. False when some still ran after
// milliseconds.
bool workersSettled(int milliseconds = 30000);

// Runs the event loop for milliseconds, for a check that something does not
// happen where nothing marks that it did not: another process that refuses
// without a word (the web engine's), or a clock whose step is what is
// tested. Each call says beside it what it waits out.
void waitOut(int milliseconds);

// Writes bytes to a file, creating its folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);

// Folders a module's loader must refuse: load(folders, &error) gives none,
// with every wanted part in its reason, and none without a reason asked for.
struct RefusedModuleCase {
    const char* why;
    QStringList folders;
    QStringList wanted;
};
template <class Load>
void expectModuleRefusals(const Load& load, const std::vector<RefusedModuleCase>& cases)
{
    for (const RefusedModuleCase& r : cases) {
        SCOPED_TRACE(r.why);
        QString error;
        EXPECT_EQ(load(r.folders, &error), nullptr);
        for (const QString& part : r.wanted)
            EXPECT_TRUE(error.contains(part)) << error.toStdString() << " lacks " << part.toStdString();
        EXPECT_EQ(load(r.folders, nullptr), nullptr) << "no reason asked for";
    }
}
QByteArray readFile(const QString& path);
// Copies the folder from, hidden files included, into to (made): a library
// as a kill at some moment left it, to be opened as the next start would.
void copyFolderTree(const QString& from, const QString& to);
// size bytes in which every piece differs from its neighbours, so that a
// piece lost, doubled or out of place shows in a comparison.
QByteArray distinctBytes(qint64 size);

// Root reads and writes every file: a test of files that cannot be read or
// written runs its check in a child process that gives root up for this
// unprivileged user (nobody); run by another user, the check runs as that
// user. The one way every such test does it:
//  1. in the test, before the fork: unprivilegedSkipReason(folder), and a
//     skip with it when it is not empty;
//  2. in the child: becomeUnprivileged(folder, programs), then the check,
//     running a program only through unprivilegedProgram(folder, program).
// The checkout and the build may lie where that user cannot enter (a clone
// in a 0700 folder): what the child needs is copied into folder, which the
// user can reach.
inline constexpr unsigned kUnprivilegedUser = 65534;
// Why the check cannot run as that user with folder as its own: root that
// cannot become the user, or a folder above folder that others cannot
// enter. Empty when it can (always, for a process that is not root).
QString unprivilegedSkipReason(const QString& folder);
// Whether this process may become that user (a forked child tries).
bool canBecomeUnprivileged();
// In such a child, while still root: copies the resources (and points
// FOLVANE_RESOURCES at the copy) and each of programs into folder, hands
// folder and all below it to the user, then becomes the user. Not root:
// nothing changes. False when a step failed.
bool becomeUnprivileged(const QString& folder, const QStringList& programs = {});
// Where the child runs program from: its copy in folder (root), else
// program itself.
QString unprivilegedProgram(const QString& folder, const QString& program);

// Sets an environment variable for the life of the scope, then puts back
// what was there (or unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<QByteArray> mOld;
};

// Makes a file or folder impossible to change while the scope lives (a
// folder: its entries cannot be added, renamed or deleted): immutable for
// root, who ignores permissions, read-only for anyone else. works() is false
// where neither can be done (a file system without the flag).
class ScopedUnwritable {
public:
    explicit ScopedUnwritable(const QString& path);
    ~ScopedUnwritable();
    ScopedUnwritable(const ScopedUnwritable&) = delete;
    ScopedUnwritable& operator=(const ScopedUnwritable&) = delete;
    bool works() const { return mWorks; }

private:
    bool setImmutable(bool on) const;

    QString mPath;
    bool mImmutable = false;
    bool mWorks = false;
};

// Keeps every log line written while it lives (of every thread), with the
// logging rules given turned on ("folvane.*.debug=true"); puts the default
// rules and handler back after.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(const QString& rules);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    QStringList lines() const;

private:
    static void p_handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler mPrevious = nullptr;
    mutable QMutex mMutex;
    QStringList mLines;
};
