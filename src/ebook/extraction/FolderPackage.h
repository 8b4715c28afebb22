#pragma once
// FolderPackage: a book that is a plain folder (an RTFD package or an HTML
// book folder) read as a container, with file-system calls only.
//
// Entry names are paths relative to the folder, "/" between levels, no
// leading "/", in the file system's letter case. Reads are confined like
// writes: a name that is absolute, holds ".." or NUL, or resolves outside
// the folder (by name or through a link) reads and copies nothing. Links
// are never followed into folders, so a link back up cannot make a walk
// loop, and a link out of the folder is never listed.
//
// Any thread; no state beyond the folder's path.

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class UnpackSink;

class FolderPackage {
public:
    explicit FolderPackage(const FolderItem& folder) : mFolder(folder) {}

    // Files whose lower-case extension is in `extensions`: the folder's own
    // files first (in the file system's order), then its sub-folders, the
    // one met last first.
    QStringList list(const QStringList& extensions) const;
    // The bytes of the file an entry name stands for; none with *status
    // (when given) kNotFound, kTooLarge or kUnreadable.
    std::optional<QByteArray> read(const QString& name, qint64* status = nullptr) const;

    enum class CopyAll { TopLevelVisibleFiles, WholeTree };
    // One entry (name not empty), or everything as `all` says, through the
    // sink. False when a cap stopped the copy.
    bool copyTo(UnpackSink& sink, const QString& name, CopyAll all) const;

    // The file an entry name stands for inside the folder, or none.
    FolderItem confined(const QString& name) const;

private:
    FolderItem mFolder;
};
