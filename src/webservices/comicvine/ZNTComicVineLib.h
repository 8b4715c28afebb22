#pragma once
// The comic database's module: its entity kinds with their resource names,
// the API's endpoint, and the routines the session and the records share
// (a kind's resource name, the kind a detail URL names, the API's date
// texts). Functions without state of their own: any thread; none fails.
//
// The kinds and their resource names (frozen: the API's own words):
//   value  kind        singular     plural
//     1    issue       "issue"      "issues"
//     2    series      "series"     "series_list"
//     3    character   "character"  "characters"
//     4    volume      "volume"     "volumes"
//     5    person      "person"     "people"
//     6    story arc   "story_arc"  "story_arcs"
// The singular names are also the element names of the records in the
// answers and what each record class's entityName() gives.
//
// The endpoint is the setting "comicvine" "base" in webservices.plist
// (which the user's file overrides): its host and port as written. Every
// request goes over HTTPS, whatever scheme the setting writes; a setting
// without a scheme names an https address.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace ZNTComicVineLib {

enum class entityTypes : qint64 { issue = 1, series = 2, character = 3, volume = 4, person = 5, storyArc = 6 };

inline constexpr QLatin1String kServiceName{"comicvine"}; // the service's entry in the settings

// The resource name of kind, plural or singular; empty for a value
// outside 1 to 6.
QString urlFragmentForEntity(entityTypes kind, bool plural);

// "yyyy-MM-dd HH:mm:ss" (a text with a blank) or "yyyy-MM-dd" (midnight),
// as written (no time zone conversion: the moment is kept in UTC). None
// for the empty text and for a text in neither form or naming a day that
// does not exist.
std::optional<QDateTime> stringDateToDate(const QString& text);

// The resource name a detail URL names: the text after the first
// "<host>/api/" (letter case ignored) up to the next "/" (or the end).
// Empty for an empty URL or one without "<host>/api/". The first form
// takes the host from the settings (apiHost()).
QString entityTypeForURL(const QString& url);
QString entityTypeForURL(const QString& url, const QString& host);

// The endpoint of the settings as an https address with its host and port
// ("https://comicvine.gamespot.com"); an invalid URL when the setting is
// empty or has no host.
QUrl apiEndpoint();
QUrl apiEndpointOf(const QString& setting);
// The endpoint's host with ":port" when it names one ("127.0.0.1:5000");
// the first form reads the settings.
QString apiHost();
QString apiHostOf(const QUrl& endpoint);

} // namespace ZNTComicVineLib
