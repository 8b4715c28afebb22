#include "core/TemporaryFolders.h"

#include "core/FileUtilities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <limits>
#include <optional>
#include <unistd.h>

namespace TemporaryFolders {

namespace {

// How long a folder that names no process is left alone.
constexpr qint64 kUnnamedAgeSeconds = 24 * 60 * 60;
// Start times are known to a clock tick and the boot time to a second.
constexpr qint64 kStartSlackMs = 2000;

bool isRunning(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// When the process started, from /proc; none when it cannot be read.
std::optional<QDateTime> startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command (field 2) may hold spaces and parentheses: the fields
    // after it begin past its last ')'; the start (field 22) is in clock
    // ticks after the boot.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.value(22 - 3).toLongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0)
        return std::nullopt;
    for (const QByteArray& entry : system.readAll().split('\n')) {
        if (entry.startsWith("btime ")) {
            const qint64 boot = entry.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return QDateTime::fromMSecsSinceEpoch(boot * 1000 + ticks * 1000 / perSecond);
        }
    }
    return std::nullopt;
}

// Whether the folder, last changed at changed, belongs to no running process.
bool isLeftOver(qint64 pid, const QDateTime& changed)
{
    if (pid <= 0)
        return changed.secsTo(QDateTime::currentDateTime()) > kUnnamedAgeSeconds;
    if (!isRunning(pid))
        return true;
    // Its maker ran when it last changed: a process started later is another one.
    const std::optional<QDateTime> start = startOf(pid);
    return start && *start > changed.addMSecs(kStartSlackMs);
}

// The folder the work's folders go in: parent, or the temporary folder.
QDir folderOfFolders(const QString& parent)
{
    return parent.isEmpty() ? QDir::temp() : QDir(parent);
}

} // namespace

QString folderTemplate(const QString& prefix, const QString& parent)
{
    return folderOfFolders(parent).filePath(prefix + QStringLiteral("-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
}

qint64 processOfFolder(const QString& folderName, const QString& prefix)
{
    if (!folderName.startsWith(prefix + u'-'))
        return 0;
    const QString rest = folderName.mid(prefix.size() + 1);
    const qsizetype dash = rest.indexOf(u'-');
    if (dash <= 0 || dash == rest.size() - 1)
        return 0;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

qint64 removeLeftovers(const QString& prefix, const QString& parent)
{
    if (prefix.isEmpty())
        return 0;
    const QDir temp = folderOfFolders(parent);
    const QFileInfoList folders =
        temp.entryInfoList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    qint64 removed = 0;
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || !folder.isDir() || folder.ownerId() != ::geteuid())
            continue;
        if (!isLeftOver(processOfFolder(folder.fileName(), prefix), folder.lastModified()))
            continue;
        if (ZNTCoreLib::recursiveDelete(FolderItem(folder.absoluteFilePath())) == 0)
            ++removed;
    }
    return removed;
}

} // namespace TemporaryFolders
