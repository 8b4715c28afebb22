/*
 * Reduces a path to one absolute, cleaned text at construction, answers name questions from that
 * text alone, and reports each disk question to FileAccessWatch before asking it.
 */
#include "core/FolderItem.h"

#include "core/FileAccessWatch.h"

#include <QDir>
#include <QFileInfo>

FolderItem::FolderItem(const QString& path)
{
    if (!path.isEmpty())
        mPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString FolderItem::name() const
{
    return QFileInfo(mPath).fileName();
}

QString FolderItem::extension() const
{
    const QString n = name();
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 does not count: ".profile" has no extension, while "a.tar.gz" gives "gz".
    return dot <= 0 ? QString() : n.mid(dot + 1);
}

namespace {

// Returns true so it can stand in an && chain, after the null check (none is not noted) and before
// the lookup.
bool statNoted(const QString& path)
{
    FileAccessWatch::note(FileAccessWatch::Access::Stat, path);
    return true;
}

} // namespace

bool FolderItem::exists() const
{
    return !isNull() && statNoted(mPath) && QFileInfo::exists(mPath);
}

bool FolderItem::isFolder() const
{
    return !isNull() && statNoted(mPath) && QFileInfo(mPath).isDir();
}

bool FolderItem::isFile() const
{
    return !isNull() && statNoted(mPath) && QFileInfo(mPath).isFile();
}

qint64 FolderItem::size() const
{
    if (isNull())
        return -1;
    statNoted(mPath);
    const QFileInfo info(mPath);
    return info.exists() ? info.size() : -1;
}

FolderItem FolderItem::parent() const
{
    if (isNull() || mPath == QLatin1String("/"))
        return FolderItem();
    return FolderItem(QFileInfo(mPath).path());
}

FolderItem FolderItem::child(const QString& childName) const
{
    // The constructor cleans the joined path, so without this check ".." under "/a/b" would yield
    // "/a", outside the folder.
    if (isNull() || childName.isEmpty() || childName == QLatin1String(".") || childName == QLatin1String("..")
        || childName.contains(QLatin1Char('/')) || childName.contains(QChar(0)))
        return FolderItem();
    return FolderItem(mPath + QLatin1Char('/') + childName);
}
