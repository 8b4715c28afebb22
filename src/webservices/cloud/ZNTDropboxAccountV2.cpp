#include "webservices/cloud/ZNTDropboxAccountV2.h"

namespace ZNTDropBoxLib {

namespace {

quint64 byteCount(const QVariant& value)
{
    const qint64 count = ZNTWebServicesCoreLib::ZNTWSObject::integerOf(value);
    return count < 0 ? 0 : quint64(count);
}

} // namespace

bool ZNTDropboxAccountV2::isValid() const
{
    return !uid().isEmpty();
}

QString ZNTDropboxAccountV2::displayName() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("name"), QStringLiteral("display_name")));
}

QString ZNTDropboxAccountV2::locale() const
{
    return textForKey(QStringLiteral("locale"));
}

quint64 ZNTDropboxAccountV2::totalBytes() const
{
    return byteCount(valueForKeyDictionary(QStringLiteral("quota_info"), QStringLiteral("quota")));
}

quint64 ZNTDropboxAccountV2::usedBytes() const
{
    return byteCount(valueForKeyDictionary(QStringLiteral("quota_info"), QStringLiteral("used")));
}

QString ZNTDropboxAccountV2::accountType() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("account_type"), QStringLiteral(".tag")));
}

QString ZNTDropboxAccountV2::referralLink() const
{
    return textForKey(QStringLiteral("referral_link"));
}

QString ZNTDropboxAccountV2::countryCode() const
{
    return textForKey(QStringLiteral("country"));
}

QString ZNTDropboxAccountV2::uid() const
{
    return textForKey(QStringLiteral("account_id"));
}

bool ZNTDropboxAccountV2::paired() const
{
    return booleanForKey(QStringLiteral("is_paired"));
}

bool ZNTDropboxAccountV2::enabled() const
{
    return !booleanForKey(QStringLiteral("disabled"));
}

QString ZNTDropboxAccountV2::teamName() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("team"), QStringLiteral("name")));
}

QString ZNTDropboxAccountV2::teamID() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("team"), QStringLiteral("id")));
}

void ZNTDropboxAccountV2::updateStorage(const Dictionary& storage)
{
    setValueForKey(QStringLiteral("quota_info"), storage.toVariant());
}

} // namespace ZNTDropBoxLib
