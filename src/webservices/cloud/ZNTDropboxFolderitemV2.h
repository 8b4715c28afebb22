#pragma once
// ZNTDropboxFolderitemV2: one Dropbox file or folder as the service's
// metadata object describes it. A property bag: every accessor reads one
// key of the object and an absent value reads as "", 0 or false:
//   id "id"; path and locationID "path_lower"; pathForDisplay
//   "path_display"; directory: ".tag" is "folder"; deleted: ".tag" is
//   "deleted"; length "size"; modificationDate "client_modified" and
//   serverModificationDate "server_modified", as the service writes
//   them; revision "rev";
//   name: the last segment of the lower-case path ("" for "/" and for a
//   path ending in "/").
// Valid when it has an "id". The session gives a folder its children
// (appendItems: one flat level, a recursive listing's descendants all
// directly under it); count() is their number, items() a new list of them.
// Shared by reference; one thread at a time.

#include "webservices/core/ZNTWSFolderitem.h"

namespace ZNTDropBoxLib {

class ZNTDropboxFolderitemV2 : public ZNTWebServicesCoreLib::ZNTWSFolderitem {
public:
    explicit ZNTDropboxFolderitemV2(const Dictionary& data) : ZNTWSFolderitem(data) {}  // shared
    explicit ZNTDropboxFolderitemV2(const JsonItem& item) : ZNTWSFolderitem(item) {}    // copied

    bool isValid() const override;                    // id() is not empty

    qint64 count() const override;
    quint64 length() const override;
    bool deleted() const override;
    QString name() const override;
    bool directory() const override;
    QString id() const override;
    QString modificationDate() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> items() const override;
    QString locationID() const override;

    QString revision() const;
    QString serverModificationDate() const;
    QString path() const;
    QString pathForDisplay() const;

    void appendItems(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>& children);

    // The last segment of a path split at "/"; "" when it ends in "/".
    static QString nameOfPath(const QString& path);

private:
    bool p_tagIs(const char* tag) const;

    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> mItems;
};

using ZNTDropboxFolderitemV2Ref = std::shared_ptr<ZNTDropboxFolderitemV2>;

} // namespace ZNTDropBoxLib
