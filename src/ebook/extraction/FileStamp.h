#pragma once
// FileStamp: the state of a file that a cache read from it stays valid for
// (size, modification and change times, inode, device). A file that no
// longer matches its stamp is read again; the change time catches a
// rewrite in place that put the modification time back. Any thread.

#include <QString>
#include <QtGlobal>
#include <optional>

struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;

    // Of an open descriptor, or of the file at path; none for what is not a
    // regular file or cannot be looked at.
    static std::optional<FileStamp> ofDescriptor(int fd);
    static std::optional<FileStamp> ofPath(const QString& path);
};
