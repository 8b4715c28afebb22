#pragma once
// ZNTWikipediaSession: the MediaWiki session bound to the Wikipedia of one
// language, with the two queries the program asks of it: pages by exact
// titles or by full-text search (with their information and addresses),
// and page images by titles.
//
// The endpoint is the setting "mediawiki"/"base", a template whose "^0"
// stands for the language ("https://^0.<encyclopedia host>"), followed by
// "/w/api.php". The active language is a code of two letters; any other
// code ("fra", "", "x/") leaves the one before, so a code can never move
// the host. A session that never had a code sends nothing.
//
// Titles are encoded one by one (UTF-8, a blank "%20") and joined by "|".
// The queries, behind the endpoint and "?" (see ZNTWikiMediaSession):
//   by titles   action=query&prop=info&inprop=url|displaytitle|subjectid|readable
//               &titles=Grand%20Canyon|Nile[&<extra pairs>]&format=json&utf8=
//   full text   ...&generator=search&gsrsearch=<titles>[&g<extra pairs>]
//               [&gsrlimit=10: only without an extra "srlimit" or "limit"]...
//   images      action=query&prop=pageimages&pithumbsize=<size, 128 when
//               not above 0>&titles=<titles>&format=json&utf8=
// What they give, never none: the page when it counts above 0 and its
// first item is, by titles, the information of a page that exists; for
// images, a thumbnail; in a full-text search anything (an error answer
// too). Otherwise (nothing found, a first title without a page, a failed
// or unusable session) the empty page: count 0, no items.
// Synchronous queries block the calling worker.

#include "webservices/mediawiki/ZNTWikiMediaSession.h"

namespace ZNTWikiMediaLib {

class ZNTWikipediaSession : public ZNTWikiMediaSession {
public:
    static constexpr qint64 kDefaultThumbnailSize = 128;
    static constexpr qint64 kDefaultSearchLimit = 10;

    explicit ZNTWikipediaSession(const QString& languageCode);

    QString activeLanguage() const { return mCurLang; }
    void setActiveLanguage(const QString& code);
    // The endpoint for the active language; empty while there is none.
    QString apiEndPoint() const override;

    virtual ZNTWikiQueryResultsRef search(const QStringList& titles, qint64 timeout, bool byTitles,
                                          const QList<Pair>& extraPairs = {});
    virtual ZNTWikiQueryResultsRef searchImage(const QStringList& titles, qint64 thumbnailSize, qint64 timeout);

private:
    QString mTemplate;   // the endpoint with "^0"
    QString mCurLang;
};

} // namespace ZNTWikiMediaLib
