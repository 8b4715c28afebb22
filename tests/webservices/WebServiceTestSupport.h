#pragma once
// What the tests of the service clients share: their recorded-shape answers
// under the test folder's data/, XML trees that stay alive for the test
// (records keep elements of their answer), pictures made at test time (pngOf), and
// readable failures for texts.

#include "ebook/metadata/XmlNode.h"
#include "support/PictureBytes.h"
#include "support/TestSupport.h"

#include <QList>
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

#ifdef FV_TEST_DATA_DIR
inline QByteArray answerFile(const QString& name)
{
    return readFile(testDataPath(FV_TEST_DATA_DIR, name));
}
#endif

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
