#include "core/FolderItem.h"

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
    return dot <= 0 ? QString() : n.mid(dot + 1);
}

bool FolderItem::exists() const
{
    return !isNull() && QFileInfo::exists(mPath);
}

bool FolderItem::isFolder() const
{
    return !isNull() && QFileInfo(mPath).isDir();
}

bool FolderItem::isFile() const
{
    return !isNull() && QFileInfo(mPath).isFile();
}

qint64 FolderItem::size() const
{
    if (isNull())
        return -1;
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
    if (isNull() || childName.isEmpty() || childName == QLatin1String(".") || childName == QLatin1String("..")
        || childName.contains(QLatin1Char('/')) || childName.contains(QChar(0)))
        return FolderItem();
    return FolderItem(mPath + QLatin1Char('/') + childName);
}
