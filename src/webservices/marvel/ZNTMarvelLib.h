#pragma once
// The Marvel module: what the client's classes share. The kinds of entity
// the catalogue holds and the endpoint of each, the orientations and sizes
// of its picture renditions, and the reading of its date texts.
//
// Endpoints: the service's base address (the setting "marvel"/"base", an
// address without a scheme taken as https; a caller may give its own),
// then "/v1/public/" and the kind's name:
//   1 comics  2 series  3 characters  4 stories  5 events  6 creators
// Any other kind (0 included) has no endpoint: "". An entity's endpoint
// adds "/" and its id, which must be one segment of ASCII digits: any
// other text ("12/../3", "1 2", "") gives "" as well, so nothing a caller
// hands over can change the path.
//
// Dates: the service writes "2019-08-21T00:00:00-0400" (ISO 8601: the
// offset is hours and minutes, "-0400", "-04:00", "-04", or "Z") and at
// times a bare day "2019-08-21". A date keeps the offset it was written
// with, so date() is the day the text names. Anything else, a day that
// does not exist, and the service's "-0001-11-30T00:00:00-0500" for "no
// date" give none.
//
// Free functions without state: any thread; none fails.

#include <QDateTime>
#include <QString>
#include <optional>
#include <span>

namespace ZNTMarvelLib {

enum class entityTypes : qint64 { comics = 1, series = 2, characters = 3, stories = 4, events = 5, creators = 6 };
// Any value other than standard and landscape (0 included) is portrait.
enum class imageOrientation : qint64 { portrait = 1, standard = 2, landscape = 3 };

inline constexpr QLatin1String kServiceName{"marvel"};   // its entry in the service settings
// What a record reads for a type, role or price its object lacks.
inline constexpr QLatin1String kNotAvailable{"n/a"};

// A comic's identifiers: the key that holds each in a comic and in a
// query, and the kind the program names it by, in the order they are
// listed. The key "diamondCode" is the kind "diamond_code".
struct IdentifierKey {
    QLatin1String key;
    QLatin1String kind;
};
std::span<const IdentifierKey> comicIdentifierKeys();

// The setting "marvel"/"base", https when it names no scheme, without a
// trailing "/"; empty when it is not set. Read anew at each call.
QString apiHost();

// host + "/v1/public/<kind>"; "" for a kind without endpoint or no host.
QString apiEndPointForEntity(entityTypes entity, const QString& host = apiHost());
// The endpoint, "/" and id; "" when the endpoint is, or id is not digits.
QString apiEndPointForIndexedEntity(entityTypes entity, const QString& id, const QString& host = apiHost());

// The name of a picture rendition: by size (1 small, 2 medium, 3 large)
// and orientation, e.g. "portrait_uncanny" for 3 and portrait; "" for any
// other size, which asks for the full-size picture.
QString lastImagePathComponent(qint64 size, imageOrientation orientation);

// The date a service text gives (see above); none for the empty text and
// anything unreadable.
std::optional<QDateTime> stringDateToDate(const QString& text);

// A day in the SQL date form "YYYY-MM-DD"; none unless text is exactly
// that form and the day exists.
std::optional<QDate> sqlDateToDate(const QString& text);
// The day of a date in that form, at the date's own offset; "" for none.
QString dateToSqlText(const std::optional<QDateTime>& date);
QString dateToSqlText(const QDate& day);

} // namespace ZNTMarvelLib
