// The hold of a library folder in one program: its lock file is never
// written through a link or anything but a plain file of its own, so a file
// planted in a shared folder stays as it was; a holder named in the file is
// refused while it lives, and its name, left behind, tells that the last end
// was not clean.
#include "LibraryTestSupport.h"

#include "library/LibraryHold.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdio>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QString lockPath(const QString& library)
{
    return library + u'/' + LibraryHold::kLockFileName;
}

// The lock file names this process, whole.
void expectNamesThisProcess(const QString& library)
{
    const QStringList lines = QString::fromUtf8(readFile(lockPath(library))).split(u'\n');
    EXPECT_EQ(lines.value(0), QSysInfo::machineHostName());
    EXPECT_EQ(lines.value(1).toLongLong(), qint64(::getpid()));
    EXPECT_FALSE(lines.value(2).isEmpty()) << "the process's start";
}

// A name of another program, written as a holder writes it.
QByteArray nameOf(const QString& host, qint64 process, const QString& started)
{
    return host.toUtf8() + '\n' + QByteArray::number(process) + '\n' + started.toUtf8() + '\n';
}

void setModified(const QString& path, qint64 secondsAgo)
{
    const time_t when = time(nullptr) - time_t(secondsAgo);
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// Something planted at ".fvlock" by whoever may write in the folder: the file
// it leads to (a file of the person who opens the library next, outside the
// library) keeps every byte, nothing is made where a link leads, and the
// library is held with a lock file of its own.
TEST(LibraryHold, APlantedLinkOrFileIsNeverWrittenThrough)
{
    struct Row {
        const char* why;
        // Plants at lock what leads to victim (which holds the victim's bytes, when it exists).
        std::function<bool(const QString& lock, const QString& victim)> plant;
        bool victimExists;
    };
    const Row rows[] = {
        {"a link to a file outside the library",
         [](const QString& lock, const QString& victim) { return QFile::link(victim, lock); }, true},
        {"a link to a file that does not exist yet",
         [](const QString& lock, const QString& victim) { return QFile::link(victim, lock); }, false},
        {"a second name of a file outside the library",
         [](const QString& lock, const QString& victim) {
             return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(lock).constData()) == 0;
         },
         true},
        {"a named pipe",
         [](const QString& lock, const QString&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0; },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir library;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("private.txt"));
        const QByteArray victimBytes("a person's own words\nthat no library may touch\n");
        if (r.victimExists) {
            writeFile(victim, victimBytes);
            ASSERT_TRUE(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        ASSERT_TRUE(r.plant(lockPath(library.path()), victim));
        {
            const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library.path()));
            ASSERT_TRUE(hold);
            EXPECT_TRUE(hold->guarded());
            const QFileInfo lock(lockPath(library.path()));
            EXPECT_FALSE(lock.isSymLink()) << "the link was replaced";
            EXPECT_TRUE(lock.isFile());
            expectNamesThisProcess(library.path());
        }
        if (r.victimExists)
            EXPECT_EQ(readFile(victim), victimBytes) << "the planted file is unchanged, byte for byte";
        else
            EXPECT_FALSE(QFileInfo::exists(victim)) << "nothing was made where the link led";
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  r.victimExists ? 1 : 0);
        EXPECT_EQ(QDir(library.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QString(LibraryHold::kLockFileName)})
            << "no temporary file of the replacement stays";
    }
}

// A folder by the lock file's name cannot be replaced: the library is
// refused in words that say so, and the folder stays.
TEST(LibraryHold, AFolderByTheLockFilesNameRefusesTheLibraryInWords)
{
    QTemporaryDir library;
    ASSERT_TRUE(QDir().mkpath(lockPath(library.path()) + QStringLiteral("/inside")));
    LibraryHold::Holder holder;
    EXPECT_FALSE(LibraryHold::take(FolderItem(library.path()), &holder));
    EXPECT_TRUE(holder.unusable);
    EXPECT_EQ(LibraryHold::refusal(FolderItem(library.path()), holder),
              QStringLiteral("The library in “%1” cannot be opened: its lock file “.fvlock” is a folder, not a file.")
                  .arg(library.path()));
    EXPECT_TRUE(QFileInfo(lockPath(library.path()) + QStringLiteral("/inside")).isDir());
}

// What a lock file names decides where the lock itself cannot: a live holder
// refuses the library, a gone one leaves it to be taken, and the name it
// left says that the library did not end cleanly. The lock itself is free
// in every row (as through another view of the folder, or where no locks
// are kept).
TEST(LibraryHold, TheHolderNamedInTheLockFileDecides)
{
    const LibraryHold::Holder self = LibraryHold::Holder::thisProcess();
    ASSERT_TRUE(self.named()) << "this host tells a process's start";
    const QString boot = self.started.section(u'/', 0, 0);
    // Process 1 runs as long as the system does; its start is read as ours is.
    const QString initStart = QString::fromLatin1(readFile(QStringLiteral("/proc/1/stat")).split(')').last().split(' ').value(20));
    struct Row {
        const char* why;
        QByteArray name;
        qint64 modifiedSecondsAgo;
        bool refused;
        bool uncleanBefore;
    };
    const Row rows[] = {
        {"nobody (an end that was clean)", QByteArray(), 0, false, false},
        {"a live process of this host", nameOf(QSysInfo::machineHostName(), 1, boot + u'/' + initStart), 3600, true, false},
        {"a process of this host that is gone", nameOf(QSysInfo::machineHostName(), 999'999'999, boot + QStringLiteral("/12")), 0,
         false, true},
        {"a live process id that started at another time (a process id used again)",
         nameOf(QSysInfo::machineHostName(), 1, boot + QStringLiteral("/1") + initStart), 0, false, true},
        {"a process of this host before its last start", nameOf(QSysInfo::machineHostName(), 1, QStringLiteral("another-boot/") + initStart), 0,
         false, true},
        {"an earlier version's name (no start)", QByteArray(QSysInfo::machineHostName().toUtf8() + "\n1\n"), 0, false, true},
        {"another host, refreshed a moment ago", nameOf(QStringLiteral("elsewhere.example"), 4242, QStringLiteral("b/1")), 5, true,
         false},
        {"another host, refreshed two minutes ago", nameOf(QStringLiteral("elsewhere.example"), 4242, QStringLiteral("b/1")), 120,
         false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir library;
        writeFile(lockPath(library.path()), r.name);
        setModified(lockPath(library.path()), r.modifiedSecondsAgo);
        LibraryHold::Holder holder;
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library.path()), &holder);
        EXPECT_EQ(!hold, r.refused);
        if (!hold) {
            EXPECT_EQ(readFile(lockPath(library.path())), r.name) << "a refusal writes nothing";
            EXPECT_FALSE(LibraryHold::refusal(FolderItem(library.path()), holder).isEmpty());
            continue;
        }
        EXPECT_EQ(hold->followsUncleanEnd(), r.uncleanBefore);
        expectNamesThisProcess(library.path());
    }
}

// A hold let go clears its name: the next take finds a clean end.
TEST(LibraryHold, ALibraryLetGoEndsCleanly)
{
    QTemporaryDir library;
    {
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library.path()));
        ASSERT_TRUE(hold);
        EXPECT_FALSE(hold->followsUncleanEnd()) << "never held before";
        EXPECT_TRUE(hold->locked());
    }
    EXPECT_EQ(QFileInfo(lockPath(library.path())).size(), 0);
    const LibraryHold::Ref again = LibraryHold::take(FolderItem(library.path()));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->followsUncleanEnd());
}

// Where the folder keeps no locks, the library is held all the same, by its
// name, and that is said once.
TEST(LibraryHold, AFolderThatKeepsNoLocksIsHeldByTheNameAndSaysSoOnce)
{
    QTemporaryDir library;
    ScopedErrorRecorder recorder;
    ScopedLockFault noLocks(library.path());
    for (int round = 0; round < 2; ++round) {
        const LibraryHold::Ref hold = LibraryHold::take(FolderItem(library.path()));
        ASSERT_TRUE(hold) << "a failing lock is no other program";
        EXPECT_TRUE(hold->guarded());
        EXPECT_FALSE(hold->locked());
        expectNamesThisProcess(library.path());
    }
    EXPECT_GT(noLocks.failedCalls(), 0);
    ASSERT_EQ(recorder.reports().size(), 1) << "said once";
    EXPECT_EQ(recorder.reports().first().message,
              QStringLiteral("The library folder “%1” keeps no locks: another Folvane is kept from the library by the "
                             "name of its holder in the file “.fvlock” alone.")
                  .arg(library.path()));
    EXPECT_EQ(recorder.reports().first().explanation, QString::fromLocal8Bit(strerror(ENOLCK)) + u'.');
}

// The folder this process holds, reached by another path (its new name after
// a move, or a bind mount of it where the test may mount): the same hold,
// never a refusal naming this very process; the old path then no longer
// leads to it.
TEST(LibraryHold, TheFolderThroughAnotherPathIsTheSameHold)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("Library"));
    ASSERT_TRUE(QDir().mkpath(path));
    const LibraryHold::Ref hold = LibraryHold::take(FolderItem(path));
    ASSERT_TRUE(hold);

    const QString alias = root.filePath(QStringLiteral("Alias"));
    ASSERT_TRUE(QDir().mkpath(alias));
    if (::geteuid() == 0
        && ::mount(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData(), nullptr, MS_BIND, nullptr) == 0) {
        LibraryHold::Holder holder;
        EXPECT_EQ(LibraryHold::take(FolderItem(alias), &holder), hold) << "refused, naming process " << holder.process;
        ::umount2(QFile::encodeName(alias).constData(), MNT_DETACH);
    } else {
        std::printf("no bind mount here: only the move is tried\n");
    }

    const QString moved = root.filePath(QStringLiteral("Moved"));
    ASSERT_TRUE(QDir().rename(path, moved));
    EXPECT_TRUE(hold->folderGone());
    LibraryHold::Holder holder;
    EXPECT_EQ(LibraryHold::take(FolderItem(moved), &holder), hold) << "refused, naming process " << holder.process;
}
