#include "core/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

namespace {

// The folder named by the build's record beside a program in exeFolder;
// empty when there is no record or it names no absolute path.
QString recordedFolder(const QString& exeFolder)
{
    static QMutex mutex;
    static QHash<QString, QString> read; // exeFolder -> its record's folder; guarded by mutex
    QMutexLocker lock(&mutex);
    const auto known = read.constFind(exeFolder);
    if (known != read.constEnd())
        return *known;
    QString folder;
    QFile record(exeFolder + QLatin1Char('/') + kBuildResourcesRecord);
    if (record.open(QIODevice::ReadOnly)) {
        // A path, never a file's worth: the first line of the first 4 KiB.
        const QString line = QFile::decodeName(record.read(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!line.isEmpty() && QDir::isAbsolutePath(line))
            folder = QDir::cleanPath(line);
    }
    read.insert(exeFolder, folder);
    return folder;
}

} // namespace

QStringList resourceFolderCandidates(const QString& exeFolder)
{
    if (exeFolder.isEmpty() || QDir::isRelativePath(exeFolder))
        return {};
    QStringList candidates{QDir::cleanPath(exeFolder + QStringLiteral("/../share/folvane/resources"))};
    const QString recorded = recordedFolder(QDir::cleanPath(exeFolder));
    if (!recorded.isEmpty())
        candidates.append(recorded);
    return candidates;
}

FolderItem findResourceFolder(const QString& exeFolder)
{
    const QString overridden = qEnvironmentVariable(kResourcesVariable.data());
    if (!overridden.isEmpty()) {
        // A relative path would name a folder under the current directory.
        if (QDir::isRelativePath(overridden))
            return FolderItem();
        const FolderItem folder(overridden);
        return folder.isFolder() ? folder : FolderItem();
    }
    for (const QString& candidate : resourceFolderCandidates(exeFolder)) {
        const FolderItem folder(candidate);
        if (folder.isFolder())
            return folder;
    }
    return FolderItem();
}
