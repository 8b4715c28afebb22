#include "webservices/comicvine/ZNTComicVineLib.h"

#include "base/ServiceSettings.h"

#include <array>

namespace ZNTComicVineLib {

namespace {

struct ResourceNames {
    QLatin1String singular;
    QLatin1String plural;
};

// Indexed by the kind's value - 1.
constexpr std::array<ResourceNames, 6> kResources{{
    {QLatin1String("issue"), QLatin1String("issues")},
    {QLatin1String("series"), QLatin1String("series_list")},
    {QLatin1String("character"), QLatin1String("characters")},
    {QLatin1String("volume"), QLatin1String("volumes")},
    {QLatin1String("person"), QLatin1String("people")},
    {QLatin1String("story_arc"), QLatin1String("story_arcs")},
}};

} // namespace

QString urlFragmentForEntity(entityTypes kind, bool plural)
{
    const qint64 value = qint64(kind);
    if (value < 1 || value > qint64(kResources.size()))
        return QString();
    const ResourceNames& names = kResources[size_t(value - 1)];
    return plural ? QString(names.plural) : QString(names.singular);
}

std::optional<QDateTime> stringDateToDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QDate day = QDate::fromString(blank < 0 ? trimmed : trimmed.left(blank), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        time = QTime::fromString(trimmed.mid(blank + 1), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(day, time, Qt::UTC);
}

QString entityTypeForURL(const QString& url)
{
    return entityTypeForURL(url, apiHost());
}

QString entityTypeForURL(const QString& url, const QString& host)
{
    if (url.isEmpty() || host.isEmpty())
        return QString();
    const QString marker = host + QLatin1String("/api/");
    const qsizetype at = url.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = url.indexOf(QLatin1Char('/'), start);
    return end < 0 ? url.mid(start) : url.mid(start, end - start);
}

QUrl apiEndpoint()
{
    return apiEndpointOf(ZNTApplicationLib::ServiceSettings::webServices().text(kServiceName, QStringLiteral("base")));
}

QUrl apiEndpointOf(const QString& setting)
{
    QString text = setting.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl given(text, QUrl::StrictMode);
    if (!given.isValid() || given.host().isEmpty())
        return QUrl();
    QUrl endpoint;
    endpoint.setScheme(QStringLiteral("https"));
    endpoint.setHost(given.host());
    endpoint.setPort(given.port());
    return endpoint;
}

QString apiHost()
{
    return apiHostOf(apiEndpoint());
}

QString apiHostOf(const QUrl& endpoint)
{
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return QString();
    return endpoint.authority(QUrl::FullyEncoded); // the endpoint is made without user information
}

} // namespace ZNTComicVineLib
