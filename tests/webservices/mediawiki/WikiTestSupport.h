#pragma once
// What the MediaWiki tests share: the recorded-shape answers in data/, read
// into pages and records, and a fresh home whose settings point both the
// project's own wiki ("default") and Wikipedia's language template
// ("base", the language as the first path segment) at a stand-in.

#include "webservices/ServiceSettingsHome.h"
#include "webservices/mediawiki/ZNTWikiQueryResults.h"

#include <gtest/gtest.h>

inline JsonItem wikiJson(const QByteArray& text)
{
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(text, &failure);
    EXPECT_TRUE(item.isObject()) << failure.message.toStdString() << "\n" << text.toStdString();
    return item;
}

inline QByteArray wikiFixture(const char* name)
{
    return answerFile(QString::fromLatin1(name));
}

// A page over the answer in json, with usedQuery as its request when given.
inline ZNTWikiMediaLib::ZNTWikiQueryResultsRef wikiPageOf(const QByteArray& json, const QString& usedQuery = QString())
{
    JsonItem answer = wikiJson(json);
    if (!usedQuery.isNull())
        answer.setValue(ZNTWikiMediaLib::ZNTWikiQueryResults::kUsedQueryKey, usedQuery);
    return std::make_shared<ZNTWikiMediaLib::ZNTWikiQueryResults>(std::move(answer));
}

// A record of class T over the JSON object in text (its own dictionary).
template <class T>
std::shared_ptr<T> wikiRecordOf(const QByteArray& json)
{
    return std::make_shared<T>(wikiJson(json).toDictionary());
}

class WikiHome : public ServiceSettingsHome {
public:
    explicit WikiHome(const StandInServer& server)
        : ServiceSettingsHome({{"mediawiki", "base", server.url(QStringLiteral("/^0"))}, {"mediawiki", "default", server.url(QString())}})
    {
    }
    WikiHome(const QString& base, const QString& wiki)
        : ServiceSettingsHome({{"mediawiki", "base", base}, {"mediawiki", "default", wiki}})
    {
    }
};
