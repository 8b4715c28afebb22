#pragma once
// AppWebSearch: the web searches the forms start: web-search plugins that
// turn search words into the address of a search page (the application
// opens it), look-ups in the encyclopedia of a language (the address of the
// best page, a page's picture), and the recognition of picture extensions.
//
// Plugins. A plugin is the resource <name>.fvsrch in the resource folder
// "websearchplugin" (the application's resources only: FOLVANE_RESOURCES in
// tests); see AppSearchURLPluginContext for the file and AppScriptWebSearch
// for the run. Each search word is percent-encoded as one URL component
// before the words are joined by "%2B" ("deep sea", "atlas" give
// "deep%20sea%2Batlas"); a language of two letters is passed, anything else
// leaves it empty. A missing or unusable plugin does nothing and says
// nothing. The runners return at once; the run reports on the event loop.
//
// Encyclopedia look-ups (Wikipedia sessions, the user agent
// "FolvaneApp -<version>", 30 seconds a request). With nothing found in a
// language other than "en" the look-up is asked once more in "en". The
// synchronous forms block: workers only (asserted). The forms on the event
// loop use AppWikipediaLookup, which runs them on a worker.

#include "core/Pair.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class AppLookupStop;
class AppScriptWebSearch;

namespace ZNTCoreNotificationLib {
class ZNTNotificationCenter;
}

namespace AppWebSearch {

inline constexpr QLatin1String kPluginFolder{"websearchplugin"};
inline constexpr QLatin1String kWebPlugin{"googleSearch"};
inline constexpr QLatin1String kWikipediaPlugin{"wikipediaSearch"};
inline constexpr qint64 kWikipediaTimeout = 30;      // seconds, each request
inline constexpr QLatin1String kFallbackLanguage{"en"};

// Starts the plugin name for words and language; its addresses are posted
// on centre (which must outlive the run). The run (parentless) deletes
// itself once finished. Event-loop thread.
AppScriptWebSearch* pp_webSearchPlugin(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, const QString& name,
                                       const QStringList& words, const QString& language);
AppScriptWebSearch* doScriptSearchOnWeb(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, const QStringList& words,
                                        const QString& language);
AppScriptWebSearch* doScriptSearchOnWikipedia(ZNTCoreNotificationLib::ZNTNotificationCenter* centre,
                                              const QStringList& words, const QString& language);

// The full address of the first page found for the words joined by blanks
// (by title when byTitle, else by full text, with extraPairs), in language
// (a two-letter code; anything else searches "en"); empty for none. A
// first item that is no page gives empty without the retry.
QString doSearchOnWikipedia(const QStringList& words, const QString& language, bool byTitle,
                            const QList<Pair>& extraPairs, AppLookupStop* stop = nullptr);
// The picture of the first page image found for the words (thumbnails of
// size pixels, 128 for 0 or less); with an empty language the system's
// (systemLanguageCode). Null for none, or for empty words (nothing asked).
QImage doSearchImageOnWikipedia(const QStringList& words, const QString& language, qint64 size,
                                AppLookupStop* stop = nullptr);

// The primary subtag of the system's language ("de" of "de-DE").
QString systemLanguageCode();

// Whether extension (with or without its dot, letter case ignored) is one
// of the JPEG, PNG, TIFF or BMP extensions of the file-type table.
bool isImageFileExtension(const QString& extension);

} // namespace AppWebSearch
