#pragma once
// The files this process holds open under a folder, read from
// /proc/self/fd: for tests that a closed library, connection or reader lets
// go of its files.

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// Paths relative to folder, sorted, once per descriptor (a file open twice
// is listed twice).
inline QStringList openFilesUnder(const QString& folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + u'/';
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.startsWith(prefix))
            open.append(target.mid(prefix.size()));
    }
    open.sort();
    return open;
}
