/*
 * Reads one parent reference from its key-value store, going back to the store at each call, with
 * validity, existence and root status derived from the texts found there.
 */
#include "webservices/cloud/ZNTGoogleResource.h"

namespace ZNTGoogleServicesLib {

bool ZNTGoogleResource::isValid() const
{
    return !kind().isEmpty();
}

QString ZNTGoogleResource::id() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTGoogleResource::selfLink() const
{
    return textForKey(QStringLiteral("selfLink"));
}

QString ZNTGoogleResource::kind() const
{
    return textForKey(QStringLiteral("kind"));
}

QString ZNTGoogleResource::eTag() const
{
    return textForKey(QStringLiteral("etag"));
}

bool ZNTGoogleResource::exists() const
{
    return !id().isEmpty();
}

QString ZNTGoogleResource::parentLink() const
{
    return textForKey(QStringLiteral("parentLink"));
}

bool ZNTGoogleResource::isRoot() const
{
    // An entry of another kind is no root even when it carries a true "isRoot". Letter case in the
    // kind is ignored, so "Drive#ParentReference" passes too.
    return kind().compare(QLatin1String("drive#parentReference"), Qt::CaseInsensitive) == 0
           && booleanForKey(QStringLiteral("isRoot"));
}

QString ZNTGoogleResource::childLink() const
{
    return textForKey(QStringLiteral("childLink"));
}

} // namespace ZNTGoogleServicesLib
