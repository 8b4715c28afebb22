#pragma once
// What the comic database tests share: the recorded-shape answers in data/,
// pages and records read from them or from inline XML, and readable texts
// of what the records give.

#include "webservices/WebServiceTestSupport.h"
#include "webservices/comicvine/ZNTComicVineQueryResult.h"
#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"

#include <QDateTime>
#include <optional>

inline QByteArray comicVineFixture(const char* name)
{
    return answerFile(QString::fromLatin1(name));
}

// The page of an answer; its document stays alive for the test.
inline ZNTComicVineLib::ZNTComicVineQueryResultRef comicPageOf(const QByteArray& xml, bool detail)
{
    const ZNTMetadataLib::XmlNodeRef root = rootOf(xml);
    return ZNTComicVineLib::ZNTComicVineQueryResult::create(root ? root->parent() : nullptr, detail);
}

// The record create() makes of xml's root element.
inline ZNTComicVineLib::ZNTComicVineQueryResultsItemRef comicRecordOf(const QByteArray& xml)
{
    return ZNTComicVineLib::ZNTComicVineQueryResultsItem::create(rootOf(xml));
}

// The i-th record of a page as T; none when absent or of another class.
template <class T>
std::shared_ptr<T> comicRecordAt(const ZNTComicVineLib::ZNTComicVineQueryResultRef& page, qsizetype i)
{
    const auto items = page->items();
    return i < items.size() ? std::dynamic_pointer_cast<T>(items.at(i)) : nullptr;
}

inline QString dateText(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("none");
}

// The pairs as "left=right" joined by "; ".
inline QString pairsText(const QList<Pair>& pairs)
{
    QStringList texts;
    for (const Pair& pair : pairs)
        texts.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    return texts.join(QLatin1String("; "));
}
