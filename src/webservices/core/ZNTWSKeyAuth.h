#pragma once
// ZNTWSKeyAuth: the API key of a keyed metadata service, kept in the
// property dictionary under p_api_param_clientSecret() ("secretKey"). Each
// session builds its own from the key the session factory reads from the
// service settings, or copies one; it never shares one.
//
// The key is a secret: objectDescription() writes "secretKey=***", never
// the key, and nothing here logs. An empty key is no key: the credential is
// then neither valid nor authenticated, and its session sends nothing.
// Once set, a key cannot be emptied through clientSecretKey.
// One thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <QString>

namespace ZNTWebServicesCoreLib {

class ZNTWSKeyAuth : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    explicit ZNTWSKeyAuth(const QString& key);
    ZNTWSKeyAuth(const ZNTWSKeyAuth& source);      // copies the key only, into a dictionary of its own

    bool isValid() const override;                 // a key is set
    bool isAuthenticated() const;                  // the same
    QString objectDescription() const override;    // "secretKey=***", or "secretKey=" without a key

    QString clientSecretKey() const;
    void setClientSecretKey(const QString& key);   // the empty text changes nothing

protected:
    // The property key of the API key. A subclass that renames it must
    // store its key itself: a constructor does not reach the override.
    virtual QString p_api_param_clientSecret() const;
    ZNTObjectRef p_clone() const override;
};

} // namespace ZNTWebServicesCoreLib
