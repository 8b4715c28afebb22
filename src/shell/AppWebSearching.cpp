// The application's web-service sessions and web searches: each forwards
// to the book services that hold them.
#include "shell/App.h"

#include "services/AppWikipediaLookup.h"

AppMetadataSessions::SessionRef App::cloudMetadataSessionGet(qint64 code)
{
    // The code goes on unchanged; App keeps no session of its own here.
    return AppMetadataSessions::cloudMetadataSessionGet(code);
}

void App::pp_webSearchPlugin(const QString& name, const QStringList& words, const QString& language)
{
    // Both script searches below come through here and differ only in the plugin name. The search
    // is handed the notification centre as a plain pointer, App staying its owner; without a
    // centre the call does nothing.
    if (mNotificationCenter)
        AppWebSearch::pp_webSearchPlugin(mNotificationCenter.get(), name, words, language);
}

void App::doScriptSearchOnWeb(const QStringList& words, const QString& language)
{
    pp_webSearchPlugin(AppWebSearch::kWebPlugin, words, language);
}

void App::doScriptSearchOnWikipedia(const QStringList& words, const QString& language)
{
    pp_webSearchPlugin(AppWebSearch::kWikipediaPlugin, words, language);
}

AppWikipediaLookup* App::doSearchOnWikipedia(const QStringList& words, const QString& language, bool byTitle,
                                             const QList<Pair>& extraPairs, QObject* parent)
{
    // The lookup object is returned to the caller, with parent passed on to it;
    // doSearchImageOnWikipedia works the same way through pageImage.
    return AppWikipediaLookup::pageAddress(words, language, byTitle, extraPairs, parent);
}

AppWikipediaLookup* App::doSearchImageOnWikipedia(const QStringList& words, const QString& language, qint64 size,
                                                  QObject* parent)
{
    return AppWikipediaLookup::pageImage(words, language, size, parent);
}
