/*
 * Turns titles or search words into "query" commands for the wiki of one language. The address is
 * kept as a template, and apiEndPoint() puts the language in when asked, so a change of language
 * holds from the next command on. Both searches hand their pairs to p_executeCommand() and then
 * judge the page. They give an empty page in place of none, so a caller can read the result
 * without a null test but cannot tell a failed command from a search without hits by it.
 */
#include "webservices/mediawiki/ZNTWikipediaSession.h"

#include "webservices/catalogue/CatalogueService.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"

#include <algorithm>

namespace ZNTWikiMediaLib {

namespace {

const QLatin1String kLanguageMarker("^0");

// Two ASCII letters in either case: "en" and "DE" pass, "simple" and "zh-yue" do not.
bool isLanguageCode(const QString& code)
{
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
           });
}

// The first item of page when it counts above 0 and that item is a T
// accepted by wanted; none otherwise.
template <class T>
bool firstItemIs(const ZNTWikiQueryResultsRef& page, bool (*wanted)(const T&))
{
    if (!page || page->count() <= 0)
        return false;
    // items() makes new records, so this list has to live as long as first, which points into one
    // of them.
    const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items = page->items();
    // An error answer counts 1 and passes the test above; its item is a ZNTWikiError, which the
    // cast turns away.
    const auto* first = items.isEmpty() ? nullptr : dynamic_cast<const T*>(items.first().get());
    return first && wanted(*first);
}

} // namespace

ZNTWikipediaSession::ZNTWikipediaSession(const QString& languageCode)
{
    const QString base = WebCatalogue::serviceAddress(kServiceName, QStringLiteral("base"));
    if (!base.isEmpty())
        mTemplate = base + kApiPath;
    // Has to come after the template is set, as it copies mTemplate over the endpoint left by the
    // base class. Without a "base" setting that copy is empty and the session has no endpoint.
    setActiveLanguage(languageCode);
}

void ZNTWikipediaSession::setActiveLanguage(const QString& code)
{
    // A refused code leaves the current language as it was.
    if (isLanguageCode(code))
        mCurLang = code;
    m_api_endpoint = mTemplate;
}

QString ZNTWikipediaSession::apiEndPoint() const
{
    const qsizetype marker = m_api_endpoint.indexOf(kLanguageMarker);
    if (marker < 0)
        return m_api_endpoint;
    // A template with the marker is no usable address until a language is known.
    if (mCurLang.isEmpty())
        return QString();
    // Works on a copy, so m_api_endpoint keeps its marker for the next language: with "de",
    // "^0.host" gives "de.host".
    return QString(m_api_endpoint).replace(marker, kLanguageMarker.size(), mCurLang);
}

ZNTWikiQueryResultsRef ZNTWikipediaSession::search(const QStringList& titles, qint64 timeout, bool byTitles,
                                                   const QList<Pair>& extraPairs)
{
    QList<Pair> pairs{
        Pair(QStringLiteral("prop"), QStringLiteral("info")),
        Pair(QStringLiteral("inprop"), QStringList{QStringLiteral("url"), QStringLiteral("displaytitle"), QStringLiteral("subjectid"),
                                                   QStringLiteral("readable")}),
    };
    if (byTitles) {
        pairs.append(Pair(QStringLiteral("titles"), titles));
        pairs.append(extraPairs);
    } else {
        pairs.append(Pair(QStringLiteral("generator"), QStringLiteral("search")));
        pairs.append(Pair(QStringLiteral("gsrsearch"), titles));
        bool limited = false;
        for (const Pair& extra : extraPairs) {
            const QString key = extra.left.toString();
            // Compared before the prefix goes on, so the caller's own name for the limit is what
            // counts.
            limited = limited || key.compare(QLatin1String("srlimit"), Qt::CaseInsensitive) == 0
                      || key.compare(QLatin1String("limit"), Qt::CaseInsensitive) == 0;
            // MediaWiki wants a "g" before the parameters of a generator: "srlimit" is sent as
            // "gsrlimit". Callers give the plain name, since a "g" already there would be doubled.
            pairs.append(Pair(QString(QLatin1Char('g') + key), extra.right));
        }
        // The default goes in only when the caller gave no limit, so it cannot contradict one.
        if (!limited)
            pairs.append(Pair(QStringLiteral("gsrlimit"), kDefaultSearchLimit));
    }
    const ZNTWikiQueryResultsRef page = p_executeCommand(QStringLiteral("query"), pairs, timeout);
    // A search by words is judged by its count alone, so an error answer, which counts 1, reaches
    // the caller as it is.
    if (!byTitles)
        return page && page->count() > 0 ? page : ZNTWikiQueryResults::empty();
    // MediaWiki gives the information of a title without a page too,
    // marked "missing": that is no page found.
    return firstItemIs<ZNTWikiPageInfo>(page, [](const ZNTWikiPageInfo& info) { return info.exists(); }) ? page
                                                                                                         : ZNTWikiQueryResults::empty();
}

ZNTWikiQueryResultsRef ZNTWikipediaSession::searchImage(const QStringList& titles, qint64 thumbnailSize, qint64 timeout)
{
    const ZNTWikiQueryResultsRef page = p_executeCommand(QStringLiteral("query"), timeout, {
        Pair(QStringLiteral("prop"), QStringLiteral("pageimages")),
        Pair(QStringLiteral("pithumbsize"), thumbnailSize > 0 ? thumbnailSize : kDefaultThumbnailSize),
        Pair(QStringLiteral("titles"), titles),
    });
    // A page becomes a ZNTWikiThumbnail only when it has "pageimage" or "thumbnail", so the type
    // alone shows that a picture was found. The first page listed decides for the whole answer.
    return firstItemIs<ZNTWikiThumbnail>(page, [](const ZNTWikiThumbnail&) { return true; }) ? page : ZNTWikiQueryResults::empty();
}

} // namespace ZNTWikiMediaLib
