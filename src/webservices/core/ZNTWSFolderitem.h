#pragma once
// ZNTWSFolderitem: a file or folder of a cloud store as its service
// describes it. A service record (ZNTWSObject): every value lives in the
// property dictionary under the keys of the cloud client that derives from
// it; the base answers neutrally (empty texts, 0, false, no children).
// Three answers follow from the others as the subclass gives them:
//   exists             id() is not empty (a deleted item too)
//   lengthDescription  length() as zntBytesLengthToString writes it ("1.50 kB")
//   fileExtension      empty for a folder; else the text after the last "."
//                      of name(), letter case kept ("a.tar.GZ" "GZ", "trail."
//                      and "noext" "", ".bashrc" "bashrc")
// locationID is what the item's session accepts to find the item again.
// Records are shared by reference; items() gives a new list, the caller's.
// One thread at a time.

#include "webservices/core/ZNTWSObject.h"

#include <QList>
#include <memory>

namespace ZNTWebServicesCoreLib {

class ZNTWSFolderitem;
using ZNTWSFolderitemRef = std::shared_ptr<ZNTWSFolderitem>;

class ZNTWSFolderitem : public ZNTWSObject {
public:
    ZNTWSFolderitem() = default;
    explicit ZNTWSFolderitem(const Dictionary& data) : ZNTWSObject(data) {}  // shared
    explicit ZNTWSFolderitem(const JsonItem& item) : ZNTWSObject(item) {}    // copied
    explicit ZNTWSFolderitem(JsonItem&& item) : ZNTWSObject(std::move(item)) {}

    virtual qint64 count() const;                     // children of a folder
    virtual quint64 length() const;                   // bytes of a file
    virtual bool deleted() const;
    virtual QString name() const;                     // with its extension, as the service writes it
    // The name the program shows for the item and saves its download
    // under (ZNTWebServiceUtilities::localFileName of name(): no control
    // or bidirectional character, one file name); name() stays for the
    // service's own requests.
    QString localName() const;
    virtual bool directory() const;
    virtual QString id() const;
    virtual QString modificationDate() const;         // as the service writes it
    virtual QString lengthDescription() const;
    virtual bool exists() const;
    virtual QString thumbnailPath() const;
    virtual QList<ZNTWSFolderitemRef> items() const;
    virtual QString fileExtension() const;
    // Whether item was deleted; no cloud item answers (the sessions delete).
    virtual bool deleteFolderItem(const ZNTWSFolderitemRef& item);
    virtual QString locationID() const;
};

} // namespace ZNTWebServicesCoreLib
