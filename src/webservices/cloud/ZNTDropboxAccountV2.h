#pragma once
// ZNTDropboxAccountV2: the signed-in Dropbox user as the service's current
// account answer describes them, completed by the session with the space
// in use ("quota_info", which the service does not send: "quota" the
// bytes allocated, "used" the bytes used). A property bag: every accessor
// reads one key, or one key inside the dictionary under another, and an
// absent value reads as "", 0 or false; enabled() is true unless the
// answer says "disabled". Valid when it has an "account_id".
// Shared by reference; one thread at a time.

#include "webservices/core/ZNTWSAccount.h"

namespace ZNTDropBoxLib {

class ZNTDropboxAccountV2 : public ZNTWebServicesCoreLib::ZNTWSAccount {
public:
    explicit ZNTDropboxAccountV2(const Dictionary& data) : ZNTWSAccount(data) {}  // shared
    explicit ZNTDropboxAccountV2(const JsonItem& item) : ZNTWSAccount(item) {}    // copied

    bool isValid() const override;                    // uid() is not empty

    QString displayName() const override;             // "display_name" in "name"
    QString locale() const override;                  // "locale"
    quint64 totalBytes() const override;              // "quota" in "quota_info"
    quint64 usedBytes() const override;               // "used" in "quota_info"

    QString accountType() const;                      // ".tag" in "account_type"
    QString referralLink() const;                     // "referral_link"
    QString countryCode() const;                      // "country"
    QString uid() const;                              // "account_id"
    bool paired() const;                              // "is_paired"
    bool enabled() const;                             // not "disabled"
    QString teamName() const;                         // "name" in "team"
    QString teamID() const;                           // "id" in "team"
    // Stores storage ("quota", "used") under "quota_info".
    void updateStorage(const Dictionary& storage);
};

} // namespace ZNTDropBoxLib
