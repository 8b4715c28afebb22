/*
 * Reads the about reply's values straight from the property bag at each call and keeps no copies,
 * so an account always mirrors the data it was built from.
 */
#include "webservices/cloud/ZNTGoogleAccount.h"

namespace ZNTGoogleServicesLib {

bool ZNTGoogleAccount::isValid() const
{
    // ZNTGoogleDriveSession::p_loadAccount() relies on this to tell an account from any other
    // answer.
    return !rootFolderId().isEmpty();
}

QString ZNTGoogleAccount::displayName() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("user"), QStringLiteral("displayName")));
}

QString ZNTGoogleAccount::locale() const
{
    return textForKey(QStringLiteral("languageCode"));
}

quint64 ZNTGoogleAccount::totalBytes() const
{
    return unsignedForKey(QStringLiteral("quotaBytesTotal"));
}

quint64 ZNTGoogleAccount::usedBytes() const
{
    // With 900 bytes in files and 100 in the trash this gives 1000; if the trash figure is absent
    // it counts as 0 and the result is 900.
    return unsignedForKey(QStringLiteral("quotaBytesUsed")) + unsignedForKey(QStringLiteral("quotaBytesUsedInTrash"));
}

QString ZNTGoogleAccount::rootFolderId() const
{
    return textForKey(QStringLiteral("rootFolderId"));
}

QString ZNTGoogleAccount::referralLink() const
{
    return textForKey(QStringLiteral("selfLink"));
}

QString ZNTGoogleAccount::largestChangeId() const
{
    return textForKey(QStringLiteral("largestChangeId"));
}

QString ZNTGoogleAccount::accrualPolicy() const
{
    return textForKey(QStringLiteral("quotaType"));
}

QString ZNTGoogleAccount::userId() const
{
    return textForKey(QStringLiteral("permissionId"));
}

bool ZNTGoogleAccount::isAuthenticatedUser() const
{
    return booleanOf(valueForKeyDictionary(QStringLiteral("user"), QStringLiteral("isAuthenticatedUser")));
}

} // namespace ZNTGoogleServicesLib
