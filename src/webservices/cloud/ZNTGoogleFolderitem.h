#pragma once
// ZNTGoogleFolderitem: one Google Drive file or folder as the service's
// file resource describes it. A property bag: every accessor reads one key
// and an absent value reads as "", 0 or false:
//   id and locationID "id"; title "title"; description "description";
//   mimeType "mimeType"; directory: mimeType() is kFolderMimeType;
//   name "originalFilename", else title(); length "fileSize";
//   deleted "trashed" in "labels"; modificationDate "modifiedDate" and
//   creationDate "createdDate", as the service writes them;
//   fileExtension "fileExtension" (the service's, not the name's);
//   md5Checksum, kind, selfLink, version "version", eTag "etag",
//   usedBytes "quotaBytesUsed";
//   parentsID: the non-empty "id" of each dictionary in "parents";
//   parents: a ZNTGoogleResource over each dictionary in "parents"
//   (shared), with or without an id.
// Built from JSON (the service's answer) it holds the object only when its
// "kind" is "drive#file"; anything else gives an item without a store:
// every value empty, the setters storing nothing, not valid. Valid when
// it has a title.
//
// Children: a folder holds them through one shared list (Children), made
// empty with the item. children() hands out that very list: an append
// through it is a child of the folder. setItems() empties it in place when
// given an empty list, and otherwise takes the caller's list itself, so
// the two share it from then on. A file has none: children() is null,
// items() empty, and setItems() changes nothing. items() is a copy.
//
// Setters: title stores a non-empty text only (an empty one keeps the old
// title); description and mimeType store what they are given.
// Shared by reference; one thread at a time.

#include "webservices/cloud/ZNTGoogleResource.h"
#include "webservices/core/ZNTWSFolderitem.h"

#include <QStringList>

namespace ZNTGoogleServicesLib {

class ZNTGoogleFolderitem;
using ZNTGoogleFolderitemRef = std::shared_ptr<ZNTGoogleFolderitem>;

class ZNTGoogleFolderitem : public ZNTWebServicesCoreLib::ZNTWSFolderitem {
public:
    static constexpr QLatin1String kFileKind{"drive#file"};
    static constexpr QLatin1String kFolderMimeType{"application/vnd.google-apps.folder"};

    using Children = std::shared_ptr<QList<ZNTGoogleFolderitemRef>>;

    ZNTGoogleFolderitem();                                  // an empty store
    explicit ZNTGoogleFolderitem(const Dictionary& data);   // shared, whatever its kind
    explicit ZNTGoogleFolderitem(const JsonItem& item);     // copied when a file resource
    // A page's element: its dictionary shared when it is a file resource,
    // else an item without a store (as from JSON).
    static ZNTGoogleFolderitemRef fromResource(const QVariant& element);

    bool isValid() const override;                          // title() is not empty

    quint64 length() const override;
    bool deleted() const override;
    QString name() const override;
    bool directory() const override;
    QString id() const override;
    QString modificationDate() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> items() const override;
    QString fileExtension() const override;
    QString locationID() const override;

    QString md5Checksum() const;
    quint64 usedBytes() const;
    qint64 version() const;
    QString creationDate() const;
    QString kind() const;
    QString selfLink() const;
    QString eTag() const;
    QStringList parentsID() const;
    QList<ZNTGoogleResourceRef> parents() const;
    // Stores ids under "parents" in place of the parent dictionaries.
    void setParentsID(const QStringList& ids);

    QString title() const;
    void setTitle(const QString& title);
    QString description() const;
    void setDescription(const QString& description);
    QString mimeType() const;
    void setMimeType(const QString& mimeType);

    // A folder's own list of children; null for a file.
    Children children() const;
    void setItems(const Children& items);

private:
    static bool p_isFileResource(const Dictionary& data);

    Children mChildren = std::make_shared<QList<ZNTGoogleFolderitemRef>>();
};

} // namespace ZNTGoogleServicesLib
