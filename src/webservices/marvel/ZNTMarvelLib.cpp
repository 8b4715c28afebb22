/*
 * Builds the catalogue's addresses and converts its date texts, reporting a failure as an empty
 * string or an empty optional rather than an error. Addresses grow in layers: the host comes from
 * the settings, the kind adds its path, and an id is appended only when the layers before it gave
 * something. Date reading is layered too: stringDateToDate() leaves the day part to
 * sqlDateToDate(), so both forms of date accept the same days.
 */
#include "webservices/marvel/ZNTMarvelLib.h"

#include "webservices/catalogue/CatalogueService.h"

#include <QRegularExpression>

namespace ZNTMarvelLib {

namespace {

// Compares with '0' to '9' directly because QChar::isDigit() also accepts the digits of other
// scripts. The empty text needs its own test, since the loop would not run and the result would be
// true.
bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A group that took no part in the match reads as 0. The patterns in use capture at most four
// digits per number, so toInt() cannot overflow.
int numberAt(const QRegularExpressionMatch& match, int group)
{
    return match.capturedView(group).toInt();
}

} // namespace

std::span<const IdentifierKey> comicIdentifierKeys()
{
    // Static storage keeps the table alive after the return, as the span only points at it.
    static constexpr IdentifierKey kKeys[] = {
        {QLatin1String("isbn"), QLatin1String("isbn")},
        {QLatin1String("issn"), QLatin1String("issn")},
        {QLatin1String("upc"), QLatin1String("upc")},
        {QLatin1String("ean"), QLatin1String("ean")},
        {QLatin1String("diamondCode"), QLatin1String("diamond_code")},
    };
    return kKeys;
}

QString apiHost()
{
    return WebCatalogue::serviceAddress(QString(kServiceName), QStringLiteral("base"));
}

QString apiEndPointForEntity(entityTypes entity, const QString& host)
{
    if (host.isEmpty())
        return QString();
    // Stays null for a value that is no enumerator, such as entityTypes(0), and the return then
    // gives the empty string.
    const char* path = nullptr;
    switch (entity) {
    case entityTypes::comics: path = "/v1/public/comics"; break;
    case entityTypes::series: path = "/v1/public/series"; break;
    case entityTypes::characters: path = "/v1/public/characters"; break;
    case entityTypes::stories: path = "/v1/public/stories"; break;
    case entityTypes::events: path = "/v1/public/events"; break;
    case entityTypes::creators: path = "/v1/public/creators"; break;
    }
    return path ? host + QLatin1String(path) : QString();
}

QString apiEndPointForIndexedEntity(entityTypes entity, const QString& id, const QString& host)
{
    const QString endpoint = apiEndPointForEntity(entity, host);
    if (endpoint.isEmpty() || !isDigits(id))
        return QString();
    return endpoint + QLatin1Char('/') + id;
}

QString lastImagePathComponent(qint64 size, imageOrientation orientation)
{
    static const char* const kNames[3][3] = {
        // portrait, standard, landscape
        {"portrait_medium", "standard_medium", "landscape_medium"},
        {"portrait_fantastic", "standard_xlarge", "landscape_xlarge"},
        {"portrait_uncanny", "standard_fantastic", "landscape_incredible"},
    };
    // This test must come before the table is indexed with size - 1. Size 2 with landscape reads
    // kNames[1][2], "landscape_xlarge".
    if (size < 1 || size > 3)
        return QString();
    const int column = orientation == imageOrientation::landscape ? 2 : orientation == imageOrientation::standard ? 1 : 0;
    return QLatin1String(kNames[size - 1][column]);
}

std::optional<QDate> sqlDateToDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks the shape alone: "2019-02-30" matches it and is stopped by isValid().
    const QDate day(numberAt(match, 1), numberAt(match, 2), numberAt(match, 3));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<QDateTime> stringDateToDate(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1Char('T'))) {
        const std::optional<QDate> day = sqlDateToDate(text);
        if (!day)
            return std::nullopt;
        return QDateTime(*day, QTime(0, 0), Qt::UTC);
    }
    // Date, "T", time with optional fraction, then the offset: none (UTC),
    // "Z", or a sign with hours and optional minutes, with or without ":".
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?(?:(Z)|([-+])(\\d{2})(?::?(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QDate> day = sqlDateToDate(match.captured(1));
    // A fraction of a second is matched but not captured, so it is dropped. "24:00:00" fits the
    // pattern and fails isValid().
    const QTime time(numberAt(match, 2), numberAt(match, 3), numberAt(match, 4));
    if (!day || !time.isValid())
        return std::nullopt;
    // Group 6 is the sign, captured only with a numeric offset, so "Z" and a missing offset stay
    // at 0. "-0430" gives 4 hours and 30 minutes: (14400 + 1800) * -1 = -16200 seconds.
    int offsetSeconds = 0;
    if (match.hasCaptured(6)) {
        const int hours = numberAt(match, 7);
        const int minutes = match.hasCaptured(8) ? numberAt(match, 8) : 0;
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(6) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime date(*day, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateToSqlText(const QDate& day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QString dateToSqlText(const std::optional<QDateTime>& date)
{
    return date ? dateToSqlText(date->date()) : QString();
}

} // namespace ZNTMarvelLib
