#pragma once
// ZNTGoogleAccount: the signed-in Google Drive user as the service's about
// resource describes them. A property bag: every accessor reads one key,
// or one key inside the dictionary under "user", and an absent value reads
// as "", 0 or false:
//   displayName "displayName" in "user"; locale "languageCode";
//   totalBytes "quotaBytesTotal"; usedBytes "quotaBytesUsed" plus
//   "quotaBytesUsedInTrash" (the trash counts against the quota);
//   freeBytes the difference, 0 when more is used than the total;
//   rootFolderId "rootFolderId"; referralLink "selfLink";
//   largestChangeId "largestChangeId"; accrualPolicy "quotaType";
//   userId "permissionId"; isAuthenticatedUser "isAuthenticatedUser" in
//   "user".
// The service writes its byte counts as texts of digits; both forms read.
// Valid when it has a root folder id (an error reply has none).
// Shared by reference; one thread at a time.

#include "webservices/core/ZNTWSAccount.h"

namespace ZNTGoogleServicesLib {

class ZNTGoogleAccount : public ZNTWebServicesCoreLib::ZNTWSAccount {
public:
    ZNTGoogleAccount() = default;                                                           // an empty store
    explicit ZNTGoogleAccount(const Dictionary& data) : ZNTWebServicesCoreLib::ZNTWSAccount(data) {}  // shared
    explicit ZNTGoogleAccount(const JsonItem& item) : ZNTWebServicesCoreLib::ZNTWSAccount(item) {}    // copied
    explicit ZNTGoogleAccount(JsonItem&& item) : ZNTWebServicesCoreLib::ZNTWSAccount(std::move(item)) {}

    bool isValid() const override;                    // rootFolderId() is not empty

    QString displayName() const override;
    QString locale() const override;
    quint64 totalBytes() const override;
    quint64 usedBytes() const override;

    QString rootFolderId() const;
    QString referralLink() const;
    QString largestChangeId() const;
    QString accrualPolicy() const;
    QString userId() const;
    bool isAuthenticatedUser() const;
};

using ZNTGoogleAccountRef = std::shared_ptr<ZNTGoogleAccount>;

} // namespace ZNTGoogleServicesLib
