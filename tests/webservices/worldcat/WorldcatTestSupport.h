#pragma once
// What the WorldCat tests share: the recorded-shape answers under data/,
// trees that stay alive for the test, and readable failures.

#include "ebook/metadata/XmlNode.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral("\", \"")).prepend(QLatin1Char('"')).append(QLatin1Char('"')).toStdString() << ']';
}

inline QByteArray answerFile(const QString& name)
{
    return readFile(testDataPath(FV_TEST_DATA_DIR, name));
}

// The root element of xml; the tree lives until the test program ends.
inline ZNTMetadataLib::XmlNodeRef rootOf(const QByteArray& xml)
{
    static QList<ZNTMetadataLib::XmlNodeRef> kept;
    QString message;
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, &message);
    EXPECT_TRUE(document) << message.toStdString();
    if (!document)
        return nullptr;
    kept.append(document);
    return document->documentElement();
}
