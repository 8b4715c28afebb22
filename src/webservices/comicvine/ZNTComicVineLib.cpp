/*
 * Converts the module's settings, URLs, kinds and date texts. The endpoint functions form a chain:
 * the setting becomes an https URL, the URL a host text, and that host is what detail URLs are
 * matched against. The forms that read the settings pass on to forms that take the value as an
 * argument and hold the actual rules. Failure travels down the chain: an empty setting gives an
 * invalid URL, then an empty host, then an empty resource name.
 */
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
    // An enum class variable can hold values without a name, so the range is tested before
    // indexing. The valid values 1 to 6 become indexes 0 to 5.
    if (value < 1 || value > qint64(kResources.size()))
        return QString();
    const ResourceNames& names = kResources[size_t(value - 1)];
    return plural ? QString(names.plural) : QString(names.singular);
}

std::optional<QDateTime> stringDateToDate(const QString& text)
{
    // Read by hand: QDate::fromString with a format costs microseconds a
    // call, and every record has two dates.
    const QStringView trimmed = QStringView(text).trimmed();
    // The length is tested before position 10 is read, and the fixed positions used below rely on
    // these two checks. "2011-09-01T00:00:00" has 19 characters but a "T" at position 10, so it is
    // refused.
    const bool withTime = trimmed.size() == 19 && trimmed.at(10) == QLatin1Char(' ');
    if (trimmed.size() != 10 && !withTime)
        return std::nullopt;
    const auto number = [&trimmed](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = trimmed.at(i).unicode();
            // Only the digits 0 to 9 count, so a sign or a blank inside a field gives -1, which no
            // valid field can produce.
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto separator = [&trimmed](qsizetype at, char16_t c) { return trimmed.at(at).unicode() == c; };
    if (!separator(4, u'-') || !separator(7, u'-'))
        return std::nullopt;
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    // The tests for negative values are needed beside isValid(): QDate accepts negative years, so
    // "20x1", read as -1, would otherwise pass as a real year.
    if (!day.isValid() || number(0, 4) < 0 || number(5, 2) < 0 || number(8, 2) < 0)
        return std::nullopt;
    QTime time(0, 0);
    if (withTime) {
        if (!separator(13, u':') || !separator(16, u':'))
            return std::nullopt;
        const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
        // QTime allows seconds up to 59, so "23:59:60" gives no date at all rather than a rounded
        // one.
        if (hours < 0 || minutes < 0 || seconds < 0 || !QTime::isValid(hours, minutes, seconds))
            return std::nullopt;
        time = QTime(hours, minutes, seconds);
    }
    return QDateTime(day, time, Qt::UTC);
}

QString entityTypeForURL(const QString& url)
{
    return entityTypeForURL(url, apiHost());
}

QString entityTypeForURL(const QString& url, const QString& host)
{
    // An empty host must stop here: the marker would shrink to "/api/" and match a URL of any
    // server.
    if (url.isEmpty() || host.isEmpty())
        return QString();
    const QString marker = host + QLatin1String("/api/");
    const qsizetype at = url.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = url.indexOf(QLatin1Char('/'), start);
    // With the host followed by "/api/volume/12/", the result is "volume"; without a closing "/",
    // the rest of the text is taken, including a query if there is one.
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
    // The scheme has to be there before parsing: "localhost:5000" alone would be read as scheme
    // "localhost" with no host.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl given(text, QUrl::StrictMode);
    if (!given.isValid() || given.host().isEmpty())
        return QUrl();
    QUrl endpoint;
    endpoint.setScheme(QStringLiteral("https"));
    endpoint.setHost(given.host());
    // port() is -1 when the setting names none, and setPort(-1) leaves the port unset, so
    // apiHostOf() then gives the bare host.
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
