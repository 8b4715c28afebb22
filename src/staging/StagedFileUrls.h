#pragma once
// How a staged item writes its local files among its entries: "file:" URLs
// made by QUrl::fromLocalFile (fully encoded), read back by toLocalFile, so
// names with "#", "%", "^" or accents round-trip. Any thread.

#include "core/FolderItem.h"

#include <QString>
#include <QUrl>

// The entry of a local file.
inline QString stagedFileUrl(const FolderItem& file)
{
    return QUrl::fromLocalFile(file.path()).toString(QUrl::FullyEncoded);
}

// The local file of a "file:" entry; none for another or a malformed one.
inline FolderItem stagedFileOfUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return FolderItem(url.toLocalFile());
}
