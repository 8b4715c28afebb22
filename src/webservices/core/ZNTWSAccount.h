#pragma once
// ZNTWSAccount: what a cloud store says about the user's account: the name
// and locale it shows, and the size of the store in bytes. A service
// record (ZNTWSObject): every value lives in the property dictionary under
// the keys of the cloud client that derives from it; the base answers
// neutrally (empty texts, 0). freeBytes follows from totalBytes and
// usedBytes as the subclass answers them, and is 0 when the store is over
// its quota (more used than its size). Records are shared by reference;
// one thread at a time.

#include "webservices/core/ZNTWSObject.h"

#include <memory>

namespace ZNTWebServicesCoreLib {

class ZNTWSAccount : public ZNTWSObject {
public:
    ZNTWSAccount() = default;
    explicit ZNTWSAccount(const Dictionary& data) : ZNTWSObject(data) {}  // shared
    explicit ZNTWSAccount(const JsonItem& item) : ZNTWSObject(item) {}    // copied
    explicit ZNTWSAccount(JsonItem&& item) : ZNTWSObject(std::move(item)) {}

    virtual QString displayName() const;
    virtual QString locale() const;
    virtual quint64 freeBytes() const;                // totalBytes() - usedBytes(), never below 0
    virtual quint64 totalBytes() const;
    virtual quint64 usedBytes() const;
};

using ZNTWSAccountRef = std::shared_ptr<ZNTWSAccount>;

} // namespace ZNTWebServicesCoreLib
