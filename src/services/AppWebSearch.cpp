/*
 * Runs search-page plugins and blocking encyclopedia look-ups. A plugin search makes a
 * self-deleting run and leaves finding, reading and binding the file to its worker. A look-up
 * checks its thread, opens a session in the wanted language, registers it with stop around the
 * request, and calls itself with "en" when nothing is found; stop passes through both rounds. The
 * two look-ups differ in what they make of the first item: an address, or a picture fetched by a
 * further request.
 */
#include "services/AppWebSearch.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/SystemBridges.h"
#include "services/AppLookupStop.h"
#include "services/AppScriptWebSearch.h"
#include "services/AppSearchURLPluginContext.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"
#include "webservices/mediawiki/ZNTWikipediaSession.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace AppWebSearch {

namespace {

void assertOnWorker()
{
    // Checked in builds with assertions. Without an application object there is no event loop to
    // block, and the check passes.
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread(),
               "AppWebSearch", "an encyclopedia look-up blocks: run it on a worker (AppWikipediaLookup)");
}

// A session for "en" moved to language, as every look-up makes it.
std::unique_ptr<ZNTWikiMediaLib::ZNTWikipediaSession> wikipediaIn(const QString& language)
{
    auto session = std::make_unique<ZNTWikiMediaLib::ZNTWikipediaSession>(kFallbackLanguage);
    session->setActiveLanguage(language);
    session->setUserAgent(ZNTWikiMediaLib::ZNTWikiMediaSession::applicationUserAgent());
    return session;
}

bool isFallback(const QString& language)
{
    return language.compare(kFallbackLanguage, Qt::CaseInsensitive) == 0;
}

// The first item of page as a T; none when there is none or it is another kind.
template <class T>
std::shared_ptr<T> firstItemOf(const ZNTWikiMediaLib::ZNTWikiQueryResultsRef& page)
{
    if (!page || page->count() < 1)
        return nullptr;
    const auto items = page->items();
    // The cast gives null for an item of another kind, the same answer as for an empty page, so
    // callers that must tell the two apart test count() first.
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(items.first());
}

} // namespace

AppScriptWebSearch* pp_webSearchPlugin(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, const QString& name,
                                       const QStringList& words, const QString& language)
{
    auto* run = new AppScriptWebSearch(centre);
    // Connected before Run() so that the end of a short run is not missed. The pointer returned
    // below dies once the event loop handles deleteLater, so a caller must not keep it past
    // finished().
    QObject::connect(run, &AppScriptWebSearch::finished, run, &QObject::deleteLater);
    // Finding and reading the file is the worker's.
    run->Run([name, words, language](AppScriptWebSearch& engine) {
        // This runs on the worker, possibly after the caller has returned, hence the captured
        // copies of name, words and language.
        const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(name, AppSearchURLPluginContext::kExtension,
                                                                                    kPluginFolder);
        if (file.isNull())
            return false;
        AppSearchURLPluginContext context(file);
        context.setLanguageCode(language);
        context.setQueryWords(words);
        return context.load(&engine);
    });
    return run;
}

AppScriptWebSearch* doScriptSearchOnWeb(ZNTCoreNotificationLib::ZNTNotificationCenter* centre, const QStringList& words,
                                        const QString& language)
{
    return pp_webSearchPlugin(centre, kWebPlugin, words, language);
}

AppScriptWebSearch* doScriptSearchOnWikipedia(ZNTCoreNotificationLib::ZNTNotificationCenter* centre,
                                              const QStringList& words, const QString& language)
{
    return pp_webSearchPlugin(centre, kWikipediaPlugin, words, language);
}

QString doSearchOnWikipedia(const QStringList& words, const QString& language, bool byTitle,
                            const QList<Pair>& extraPairs, AppLookupStop* stop)
{
    assertOnWorker();
    const auto session = wikipediaIn(language);
    if (stop && !stop->watch(session.get()))
        return QString();
    const auto page = session->search({words.join(QLatin1Char(' '))}, kWikipediaTimeout, byTitle, extraPairs);
    // Takes the session out of stop before it is destroyed with this function, and asks again
    // whether to go on.
    if (stop && !stop->watch(nullptr))
        return QString();
    if (page && page->count() >= 1) {
        const auto info = firstItemOf<ZNTWikiMediaLib::ZNTWikiPageInfo>(page);
        return info ? info->fullURL() : QString();
    }
    // Ends the recursion: "de" without a hit is followed by one round in "en", which stops here.
    // Each round may use the full request timeout.
    if (isFallback(language))
        return QString();
    return doSearchOnWikipedia(words, kFallbackLanguage, byTitle, extraPairs, stop);
}

QImage doSearchImageOnWikipedia(const QStringList& words, const QString& language, qint64 size, AppLookupStop* stop)
{
    assertOnWorker();
    const QString title = words.join(QLatin1Char(' '));
    if (title.isEmpty())
        return QImage();
    const auto session = wikipediaIn(language.isEmpty() ? systemLanguageCode() : language);
    if (stop && !stop->watch(session.get()))
        return QImage();
    const auto page = session->searchImage({title}, size, kWikipediaTimeout);
    if (stop && !stop->watch(nullptr))
        return QImage();
    if (page && page->count() >= 1) {
        const auto thumbnail = firstItemOf<ZNTWikiMediaLib::ZNTWikiThumbnail>(page);
        if (!thumbnail)
            return QImage();
        // The session is no longer registered with stop, so the download polls cancelled()
        // instead. Whatever it gives is returned, with no further round in "en".
        return ZNTWebServiceUtilities::imageFromUrl(thumbnail->url(), ZNTWikiMediaLib::ZNTWikiThumbnail::kPictureTimeout,
                                                    [stop] { return stop && stop->cancelled(); });
    }
    if (isFallback(language))
        return QImage();
    return doSearchImageOnWikipedia(words, kFallbackLanguage, size, stop);
}

QString systemLanguageCode()
{
    return ZNTCoreLib::primaryLanguageSubtag(ZNTCoreLib::OSSystemLanguage());
}

bool isImageFileExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    // "JPG" and ".jpg" both become ".jpg" before the table is asked. initialize() has to come
    // before the type getters below.
    const QString dotted = (extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension).toLower();
    AppFileTypes::initialize();
    for (const FileType* type : {AppFileTypes::Jpeg(), AppFileTypes::Png(), AppFileTypes::ImageTiff(), AppFileTypes::ImageXBmp()}) {
        if (type && type->hasExtension(dotted))
            return true;
    }
    return false;
}

} // namespace AppWebSearch
