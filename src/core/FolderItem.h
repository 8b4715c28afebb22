#pragma once
// FolderItem: a file or folder by its path, or none.
// A value (copies are independent); the path is kept absolute and clean once
// set. Nothing is cached: every question asks the file system afresh.
// Callable from any thread.

#include <QMetaType>
#include <QString>

class QDir;

class FolderItem {
public:
    FolderItem() = default;                        // none
    explicit FolderItem(const QString& path);      // none for an empty path

    bool isNull() const { return mPath.isEmpty(); }
    QString path() const { return mPath; }         // empty for none
    QString name() const;                          // the last path component
    QString extension() const;                     // without the dot, as written; empty when none

    bool exists() const;
    bool isFolder() const;
    bool isFile() const;
    qint64 size() const;                           // -1 for none or a missing file

    FolderItem parent() const;                     // none for none or the root
    FolderItem child(const QString& name) const;   // none for none, or a name that is not one component

    bool operator==(const FolderItem& other) const { return mPath == other.mPath; }
    bool operator!=(const FolderItem& other) const { return !(*this == other); }

private:
    QString mPath;
};

Q_DECLARE_METATYPE(FolderItem)
