#pragma once
// ZNTGoogleResource: one parent reference of a Google Drive file (an
// element of a file resource's "parents"). A property bag: every accessor
// reads one key and an absent value reads as "" or false:
//   id "id"; selfLink "selfLink"; kind "kind"; eTag "etag"; parentLink
//   "parentLink"; childLink "childLink"; exists: id() is not empty;
//   isRoot: "isRoot", only when kind() is "drive#parentReference".
// Valid when it has a "kind". Built from a dictionary it shares it (a
// file record's parents() hands out its own entries so); from JSON it
// copies. Shared by reference; one thread at a time.

#include "webservices/core/ZNTWSObject.h"

namespace ZNTGoogleServicesLib {

class ZNTGoogleResource : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    ZNTGoogleResource() = default;                                                          // an empty store
    explicit ZNTGoogleResource(const Dictionary& data) : ZNTWebServicesCoreLib::ZNTWSObject(data) {}  // shared
    explicit ZNTGoogleResource(const JsonItem& item) : ZNTWebServicesCoreLib::ZNTWSObject(item) {}    // copied

    bool isValid() const override;                    // kind() is not empty

    QString id() const;
    QString selfLink() const;
    QString kind() const;
    QString eTag() const;
    bool exists() const;
    QString parentLink() const;
    bool isRoot() const;
    QString childLink() const;
};

using ZNTGoogleResourceRef = std::shared_ptr<ZNTGoogleResource>;

} // namespace ZNTGoogleServicesLib
