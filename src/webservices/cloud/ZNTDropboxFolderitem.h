#pragma once
// ZNTDropboxFolderitem: one Dropbox file or folder as the service's
// earlier API (version 1) described it. Nothing builds one from a reply
// any more; the session still finds the item of one again by its path.
// A property bag: path and locationID "path"; id "rev"; directory
// "is_dir"; deleted "is_deleted"; length "bytes"; lengthDescription and
// uuuu_sizeDescription the service's own size text "size"; modification-
// Date "modified"; root "root"; hasThumbnail "thumb_exists"; hash "hash";
// uuuu_teamID "team_id" in "team"; name the last segment of the path.
// A folder's children are the dictionaries of its "contents" list (count()
// counts every entry, items() makes a record of each dictionary); its
// extension is read from its name as a file's is. Valid when it has a
// path. Shared by reference; one thread at a time.

#include "webservices/core/ZNTWSFolderitem.h"

namespace ZNTDropBoxLib {

class ZNTDropboxFolderitem : public ZNTWebServicesCoreLib::ZNTWSFolderitem {
public:
    explicit ZNTDropboxFolderitem(const Dictionary& data) : ZNTWSFolderitem(data) {}  // shared
    explicit ZNTDropboxFolderitem(const JsonItem& item) : ZNTWSFolderitem(item) {}    // copied

    bool isValid() const override;                    // path() is not empty

    qint64 count() const override;
    quint64 length() const override;
    bool deleted() const override;
    QString name() const override;
    bool directory() const override;
    QString id() const override;
    QString modificationDate() const override;
    QString lengthDescription() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> items() const override;
    QString fileExtension() const override;
    QString locationID() const override;

    QString path() const;
    QString uuuu_sizeDescription() const;
    QString uuuu_teamID() const;
    QString root() const;
    bool hasThumbnail() const;
    QString hash() const;

private:
    QVariantList p_contents() const;                  // empty unless a folder with "contents"
};

} // namespace ZNTDropBoxLib
