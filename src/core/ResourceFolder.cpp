#include "core/ResourceFolder.h"

#include <QDir>

QStringList resourceFolderCandidates(const QString& exeFolder)
{
    if (exeFolder.isEmpty() || QDir::isRelativePath(exeFolder))
        return {};
    return {QDir::cleanPath(exeFolder + QStringLiteral("/../share/folvane/resources")),
            QDir::cleanPath(exeFolder + QStringLiteral("/../../resources"))};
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
