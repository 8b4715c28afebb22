#pragma once
// What the LibraryThing tests share besides the service tests' helpers:
// answers written from a list of Common Knowledge fields.

#include "webservices/WebServiceTestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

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
