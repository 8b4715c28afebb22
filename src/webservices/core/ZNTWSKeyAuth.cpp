/*
 * Keeps one secret text in the inherited property dictionary and reaches it through the key name
 * that p_api_param_clientSecret() gives. Validity and authentication both mean that this text is
 * not empty.
 */
#include "webservices/core/ZNTWSKeyAuth.h"

namespace ZNTWebServicesCoreLib {

ZNTWSKeyAuth::ZNTWSKeyAuth(const QString& key)
{
    setClientSecretKey(key);
}

ZNTWSKeyAuth::ZNTWSKeyAuth(const ZNTWSKeyAuth& source)
    : ZNTObjectWithProperties()
{
    setClientSecretKey(source.clientSecretKey());
}

bool ZNTWSKeyAuth::isValid() const
{
    return !clientSecretKey().isEmpty();
}

bool ZNTWSKeyAuth::isAuthenticated() const
{
    return !clientSecretKey().isEmpty();
}

QString ZNTWSKeyAuth::objectDescription() const
{
    // The part after "=" still tells a set key from a missing one.
    return p_api_param_clientSecret() + QLatin1Char('=') + (clientSecretKey().isEmpty() ? QString() : QStringLiteral("***"));
}

QString ZNTWSKeyAuth::clientSecretKey() const
{
    return valueForKey(p_api_param_clientSecret()).toString();
}

void ZNTWSKeyAuth::setClientSecretKey(const QString& key)
{
    if (!key.isEmpty())
        setValueForKey(p_api_param_clientSecret(), key);
}

QString ZNTWSKeyAuth::p_api_param_clientSecret() const
{
    return QStringLiteral("secretKey");
}

ZNTObjectRef ZNTWSKeyAuth::p_clone() const
{
    // Goes through the copy constructor, so a clone carries the key and no other property that was
    // set on this object.
    return std::make_shared<ZNTWSKeyAuth>(*this);
}

} // namespace ZNTWebServicesCoreLib
