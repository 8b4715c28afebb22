#include "base/AppLocalizedQueryKey.h"

namespace {

QStringList splitAtCommas(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

} // namespace

AppLocalizedQueryKey::AppLocalizedQueryKey(const Dictionary& entry)
{
    if (!entry.isNull())
        setData(entry);
}

QStringList AppLocalizedQueryKey::symbols() const
{
    return splitAtCommas(valueForKey(QStringLiteral("symbols")));
}

QStringList AppLocalizedQueryKey::symbolsAsText() const
{
    return splitAtCommas(valueForKey(QStringLiteral("keywords")));
}

QString AppLocalizedQueryKey::type() const
{
    return valueForKey(QStringLiteral("type")).toString();
}
