#pragma once
// What the conversion tests share: service records made from small answers
// in the shapes of the clients' fixtures (JSON objects, XML elements kept
// alive by rootOf), and the converted book read back the way its callers
// read it: identifier texts in order, the date at its precision, the
// citation fields, the localised label of a book-type code.

#include "core/JsonItem.h"
#include "database/records/DBLocation.h"
#include "ebook/record/BookCitationData.h"
#include "model/book/AppModelEnvironment.h"
#include "model/conversions/AppBookWSConversion.h"
#include "webservices/WebServiceTestSupport.h"

#include <utility>

// A record of class T made from a JSON object.
template <class T>
std::shared_ptr<T> jsonRecord(const QByteArray& json)
{
    const JsonItem item = JsonItem::parse(json);
    EXPECT_TRUE(item.isObject()) << json.constData();
    return std::make_shared<T>(item);
}

// The book of a record; fails the test when no conversion takes it.
inline ZNTEBookLib::ZNTEBookRef converted(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    ZNTEBookLib::ZNTEBookRef book = AppBookWSConversion::ebookForWSObject(record);
    EXPECT_TRUE(book) << "no conversion took the record";
    return book ? book : std::make_shared<ZNTEBookLib::ZNTEBook>();
}

// The identifier texts as the book stores them ("ISBN|9780306406157"), in order.
inline QStringList identifierTexts(const ZNTEBookLib::ZNTEBook& book)
{
    return book.valueForKey(QStringLiteral("identifier")).toStringList();
}

// "2005", "2005-08", "2005-08-02", or "none".
inline QString dateText(const ZNTEBookLib::ZNTEBook& book)
{
    const auto date = book.pubblicationDate();
    return date ? date->text() : QStringLiteral("none");
}

// A field of the citation data read back as the citation engine reads it;
// "none" when the field is not there.
inline QString citationField(const ZNTEBookLib::ZNTEBook& book, const char* key)
{
    const Dictionary fields = ZNTEBookLib::bookCitationDataToDictionary(book.citationData());
    const QVariant value = fields.value(QString::fromLatin1(key));
    return value.isValid() ? value.toString() : QStringLiteral("none");
}

// "label|content|type" of a contributor's or collection's web location;
// "none" without one.
inline QString locationText(const DBLocationRef& location)
{
    if (!location)
        return QStringLiteral("none");
    return location->label() + QLatin1Char('|') + QString::fromUtf8(location->content().value_or(QByteArray())) + QLatin1Char('|')
           + location->dataType();
}

inline QString labelOfType(const char* code)
{
    return AppModelEnvironment::shared()->localizedLists().bookLabelForType(QString::fromLatin1(code));
}

// A LibraryThing item of that type: its own elements, then the Common
// Knowledge fields (name, English facts).
inline ZNTMetadataLib::XmlNodeRef libraryThingItem(const char* type, const QByteArray& elements,
                                                    const QList<std::pair<QByteArray, QList<QByteArray>>>& fields)
{
    QByteArray xml = QByteArray("<item id=\"4711\" type=\"") + type + "\">" + elements + "<commonknowledge><fieldList>";
    for (const auto& [name, facts] : fields) {
        xml += "<field type=\"1\" name=\"" + name + "\" displayName=\"" + name + "\"><versionList><version id=\"1\" lang=\"eng\"><factList>";
        for (const QByteArray& fact : facts)
            xml += "<fact><![CDATA[" + fact + "]]></fact>";
        xml += "</factList></version></versionList></field>";
    }
    return rootOf(xml + "</fieldList></commonknowledge></item>");
}
