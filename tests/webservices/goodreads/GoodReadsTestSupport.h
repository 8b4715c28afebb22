#pragma once
// What the GoodReads tests share: the recorded answers in data/, elements
// and documents from inline XML, and pages read from either.

#include "ebook/metadata/XmlNode.h"
#include "support/PictureBytes.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResult.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

inline QByteArray goodReadsFixture(const QString& name)
{
    QFile file(QStringLiteral(FV_TEST_DATA_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

inline ZNTMetadataLib::XmlNodeRef documentOf(const QByteArray& xml)
{
    QString message;
    const auto document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, &message);
    EXPECT_TRUE(document) << message.toStdString();
    return document;
}

// The root element of xml; its document stays alive with it for the test.
inline ZNTMetadataLib::XmlNodeRef elementOf(const QByteArray& xml)
{
    static QList<ZNTMetadataLib::XmlNodeRef> keep;
    const auto document = documentOf(xml);
    if (!document)
        return nullptr;
    keep.append(document);
    return document->documentElement();
}

inline ZNTGoodReadsLib::ZNTGoodReadsQueryResultRef pageOf(const QByteArray& xml, const QString& usedQuery = QString())
{
    auto page = ZNTGoodReadsLib::ZNTGoodReadsQueryResult::create(documentOf(xml));
    if (!usedQuery.isEmpty())
        page->setValueForKey(ZNTGoodReadsLib::ZNTGoodReadsQueryResult::kUsedQueryKey, usedQuery);
    return page;
}

// The first record of a page, as T (none when it is another class).
template <class T>
std::shared_ptr<T> firstRecordOf(const ZNTGoodReadsLib::ZNTGoodReadsQueryResultRef& page)
{
    const auto items = page->items();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(items.first());
}
