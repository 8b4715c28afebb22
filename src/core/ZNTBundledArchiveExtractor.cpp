/*
 * Decides by text and by the file system whether an entry stays within a destination folder. Names
 * are checked before a path is built from them, and finished items can be checked again with links
 * resolved. Nothing here creates files or folders.
 */
#include "core/ZNTBundledArchiveExtractor.h"

#include <QFileInfo>

namespace ZNTArchiveLib {

namespace {

bool pathIsInside(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    // The closing slash keeps "/out/books" from counting as inside "/out/book"; the root folder
    // already ends in one.
    const QString head = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(head);
}

} // namespace

bool ZNTBundledArchiveExtractor::isConfinedName(const QString& entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(QLatin1Char('/')) || entryName.contains(QChar(0)))
        return false;
    bool named = false;
    for (const QStringView part : QStringView(entryName).split(QLatin1Char('/'))) {
        // Whole parts are compared, so "a..b" passes while "a/../b" is refused.
        if (part == QLatin1String(".."))
            return false;
        named = named || !(part.isEmpty() || part == QLatin1String("."));
    }
    return named;
}

FolderItem ZNTBundledArchiveExtractor::entryDestination(const FolderItem& destination, const QString& entryName)
{
    if (!destination.isFolder() || !isConfinedName(entryName))
        return FolderItem();
    FolderItem item = destination;
    const QStringList parts = entryName.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        item = item.child(part);
        // Tested at every level, so for "a/b" a link at "a" is refused before "b" is looked at.
        // Parts that do not exist yet pass.
        if (item.isNull() || QFileInfo(item.path()).isSymLink())
            return FolderItem();
    }
    return item;
}

bool ZNTBundledArchiveExtractor::isInside(const FolderItem& item, const FolderItem& folder)
{
    if (item.isNull() || folder.isNull() || !pathIsInside(item.path(), folder.path()))
        return false;
    const QString realItem = QFileInfo(item.path()).canonicalFilePath();
    const QString realFolder = QFileInfo(folder.path()).canonicalFilePath();
    if (realItem.isEmpty() || realFolder.isEmpty())
        return true; // not there (yet): the clean paths decided
    // Both sides are resolved because the folder may itself be reached through a link. An item
    // "/out/x" linking to "/etc" passes the text test above but fails here.
    return pathIsInside(realItem, realFolder);
}

} // namespace ZNTArchiveLib
