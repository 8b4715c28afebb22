// Temporary folders named for their process: which ones a start removes
// (those of this user that no running process owns) and which it keeps.
#include "core/TemporaryFolders.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("folvane-book");

// The number of a process that has ended.
qint64 endedProcess()
{
    // The child leaves by _exit, so it runs none of the test program's exit handlers. waitpid then
    // reaps it: until that is done the ended child still occupies its number, and a check for a
    // running process could find it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void setChanged(const QString& path, const QDateTime& when)
{
    // Sets access and modification time alike, in whole seconds, and on a link itself rather than
    // its target.
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(TemporaryFolders, NameTheirProcess)
{
    QTemporaryDir made(TemporaryFolders::folderTemplate(kPrefix));
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(QFileInfo(made.path()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(TemporaryFolders::processOfFolder(QFileInfo(made.path()).fileName(), kPrefix),
              QCoreApplication::applicationPid());

    struct Row {
        const char* name;
        qint64 process;
    };
    // The form read is prefix, dash, number, dash and a part that is not empty; 0 says that no
    // process is named. In folvane-book-123456 no second dash follows the digits, so they are not
    // taken for a process number.
    const Row rows[] = {
        {"folvane-book-123-aB3xYz", 123},
        {"folvane-book-aB3xYz", 0},                  // made before folders named their process
        {"folvane-book-123456", 0},
        {"folvane-book-12a-aB3xYz", 0},
        {"folvane-book-123-", 0},
        {"folvane-book--aB3xYz", 0},
        {"folvane-book-99999999999999-aB3xYz", 0},   // no process has that number
        {"folvane-bookish-123-aB3xYz", 0},
        {"folvane-drag-123-aB3xYz", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TemporaryFolders::processOfFolder(QString::fromLatin1(r.name), kPrefix), r.process);
    }
}

TEST(TemporaryFolders, AStartRemovesOnlyWhatNoRunningProcessOwns)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // QDir::tempPath() follows TMPDIR, so the removal works in this folder and not among the real
    // temporary files.
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const qint64 ended = endedProcess();
    const qint64 self = QCoreApplication::applicationPid();
    const QDateTime now = QDateTime::currentDateTime();

    struct Row {
        const char* why;
        QString name;
        QDateTime changed;                           // invalid: now
        bool removed;
    };
    // The third row names this running process but dates from 2001, before it started, so the
    // number must have belonged to an earlier one. Where no process is named, age decides: two
    // days unchanged goes, one hour stays.
    const Row rows[] = {
        {"a process that ended", QStringLiteral("folvane-book-%1-ended1").arg(ended), {}, true},
        {"this process", QStringLiteral("folvane-book-%1-alive1").arg(self), {}, false},
        {"its number reused by a process started later", QStringLiteral("folvane-book-%1-reuse1").arg(self),
         QDateTime(QDate(2001, 2, 3), QTime(4, 5)), true},
        {"no process named, two days unchanged", QStringLiteral("folvane-book-old123"), now.addDays(-2), true},
        {"no process named, changed today", QStringLiteral("folvane-book-new123"), now.addSecs(-3600), false},
        {"another kind of folder", QStringLiteral("folvane-drag-%1-other1").arg(ended), {}, false},
    };
    for (const Row& r : rows) {
        const QString folder = temp.filePath(r.name);
        writeFile(folder + QStringLiteral("/Book.mobi/part00000.html"), "<html/>");
        // Comes after the file is written, because making Book.mobi in the folder sets its
        // modification time to now.
        if (r.changed.isValid())
            setChanged(folder, r.changed);
    }
    // A link by a removable name, to a folder that must stay whole; a file by such a name.
    const QString kept = writeFile(temp.filePath(QStringLiteral("elsewhere/keep.txt")), "keep");
    // The name carries the ended number, so being a link is all that keeps it.
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("elsewhere")),
                            temp.filePath(QStringLiteral("folvane-book-%1-link01").arg(ended))));
    writeFile(temp.filePath(QStringLiteral("folvane-book-%1-file01").arg(ended)), "a file");
    // Another user's folder (only root can make one).
    const QString foreign = temp.filePath(QStringLiteral("folvane-book-%1-users1").arg(ended));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(QDir().mkpath(foreign));
        // The name alone would make this folder removable; its foreign owner, user 65534, must
        // keep it.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    // Three rows count: the ended process, the reused number and the old folder that names no
    // process. The link, the file and the foreign folder must not add to it.
    EXPECT_EQ(TemporaryFolders::removeLeftovers(kPrefix), 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(QFileInfo::exists(temp.filePath(r.name)), !r.removed);
    }
    // exists() follows links, so the link itself is checked with isSymLink().
    EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("folvane-book-%1-link01").arg(ended))).isSymLink());
    EXPECT_EQ(readFile(kept), "keep");
    EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("folvane-book-%1-file01").arg(ended))).isFile());
    if (root) {
        EXPECT_TRUE(QFileInfo(foreign).isDir()) << "another user's folder is never removed";
    }
}
