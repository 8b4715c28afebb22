#pragma once
// What the Marvel tests share: the recorded-shape answers in data/, pages
// and records read from them or from inline JSON, and a fresh home whose
// service settings point the client at a stand-in.

#include "core/Pair.h"
#include "webservices/WebServiceTestSupport.h"
#include "webservices/catalogue/CatalogueTestSupport.h"
#include "webservices/marvel/ZNTMarvelQueryResult.h"

#include <gtest/gtest.h>

inline QByteArray marvelFixture(const char* name)
{
    return answerFile(QString::fromLatin1(name));
}

inline JsonItem jsonOf(const QByteArray& text)
{
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(text, &failure);
    EXPECT_FALSE(item.isNone()) << failure.message.toStdString() << "\n" << text.toStdString();
    return item;
}

inline ZNTMarvelLib::ZNTMarvelQueryResultRef pageOf(const QByteArray& json, ZNTMarvelLib::entityTypes entity,
                                                     const QString& usedQuery = QString())
{
    auto page = std::make_shared<ZNTMarvelLib::ZNTMarvelQueryResult>(jsonOf(json), entity);
    if (!usedQuery.isEmpty())
        page->setValueForKey(ZNTMarvelLib::ZNTMarvelQueryResult::kUsedQueryKey, usedQuery);
    return page;
}

// A record of class T over the JSON object in text.
template <class T>
std::shared_ptr<T> recordOf(const QByteArray& json)
{
    return std::make_shared<T>(jsonOf(json).toDictionary());
}

// The records of a fixture page, as T.
template <class T>
QList<std::shared_ptr<T>> recordsOf(const char* fixture, ZNTMarvelLib::entityTypes entity)
{
    QList<std::shared_ptr<T>> out;
    for (const auto& item : pageOf(marvelFixture(fixture), entity)->items()) {
        auto record = std::dynamic_pointer_cast<T>(item);
        EXPECT_TRUE(record) << "a record of another class in " << fixture;
        out.append(record);
    }
    return out;
}

// The settings of the Marvel service, in a fresh home: base, public key, private key.
class MarvelHome {
public:
    MarvelHome(const QString& base, const QString& publicKey, const QString& privateKey)
    {
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>marvel</key><dict><key>base</key><string>" + base.toHtmlEscaped().toUtf8()
                        + "</string><key>publickey</key><string>" + publicKey.toHtmlEscaped().toUtf8()
                        + "</string><key>privatekey</key><string>" + privateKey.toHtmlEscaped().toUtf8()
                        + "</string></dict></dict>"));
    }

private:
    FreshHome mHome;
};

// (left, right) pairs written "left=right" joined by "|".
inline QString pairsText(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& pair : pairs)
        out.append(ZNTWebServicesCoreLib::ZNTWSObject::textOf(pair.left) + QLatin1Char('=')
                   + ZNTWebServicesCoreLib::ZNTWSObject::textOf(pair.right));
    return out.join(QLatin1Char('|'));
}
