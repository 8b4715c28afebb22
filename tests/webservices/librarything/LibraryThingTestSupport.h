#pragma once
// What the LibraryThing tests share: XML made into trees that stay alive
// for the test (fields keep elements of their answer), the recorded-shape
// answers under data/, and answers written from a list of fields.

#include "ebook/metadata/XmlNode.h"
#include "support/TestSupport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral("\", \"")).prepend(QLatin1Char('"')).append(QLatin1Char('"')).toStdString() << ']';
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

inline QByteArray answerFile(const QString& name)
{
    return readFile(testDataPath(FV_TEST_DATA_DIR, name));
}

// A Common Knowledge field in one "eng" version.
struct CkField {
    QString name;
    QStringList facts;
};

inline QByteArray fieldXml(const CkField& field)
{
    QByteArray xml = "<field type=\"1\" name=\"" + field.name.toUtf8() + "\" displayName=\"" + field.name.toUtf8()
                     + "\"><versionList><version lang=\"eng\"><factList>";
    for (const QString& fact : field.facts)
        xml += "<fact>" + fact.toHtmlEscaped().toUtf8() + "</fact>";
    return xml + "</factList></version></versionList></field>";
}

// An "item" element of that type whose first children are head (raw XML),
// then the fields.
inline QByteArray itemXml(const char* type, const QByteArray& head, const QList<CkField>& fields)
{
    QByteArray xml = "<item id=\"1\" type=\"" + QByteArray(type) + "\">" + head + "<commonknowledge><fieldList>";
    for (const CkField& field : fields)
        xml += fieldXml(field);
    return xml + "</fieldList></commonknowledge></item>";
}
