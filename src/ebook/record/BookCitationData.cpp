#include "ebook/record/BookCitationData.h"

#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTMetadataElement.h"

namespace ZNTEBookLib {

using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace {

const QString kRoot = QStringLiteral("citdata");
const QString kIssn = QStringLiteral("issn");

bool isReadField(const QString& name)
{
    static const QStringList fields = {
        QStringLiteral("jrnlName"), QStringLiteral("volume"), QStringLiteral("issue"),
        QStringLiteral("issuetype"), QStringLiteral("jrnlID"), QStringLiteral("issn"),
        QStringLiteral("pgrng"), QStringLiteral("confloc"), QStringLiteral("confdate"),
    };
    return fields.contains(name, Qt::CaseInsensitive);
}

} // namespace

Dictionary bookCitationDataToDictionary(const QString& text)
{
    Dictionary fields = Dictionary::create();
    if (text.isEmpty())
        return fields;
    const XmlNodeRef document = XmlNode::parse(text);
    if (!document || document->children().isEmpty())
        return fields;
    const XmlNodeRef root = document->children().first();
    if (!root->isElement() || root->name().compare(kRoot, Qt::CaseInsensitive) != 0)
        return fields;
    for (const XmlNodeRef& child : root->children()) {
        if (!child->isElement() || !isReadField(child->name()))
            continue;
        const XmlNodeRef content = child->firstChild();
        if (!content || !content->isText())
            continue;
        QString value = content->text();
        if (child->name().compare(kIssn, Qt::CaseInsensitive) == 0)
            value.replace(QLatin1Char('^'), QLatin1Char(';'));
        fields.setValue(child->name(), value);
    }
    return fields;
}

QString bookCitationDictionaryToData(const Dictionary& fields)
{
    const XmlNodeRef document = XmlNode::createDocument();
    const XmlNodeRef root = XmlNode::createElement(kRoot);
    document->appendChild(root);
    if (!fields.isNull()) {
        for (const auto& [key, value] : fields) {
            QString text = ZNTMetadataLib::ZNTMetadataElement::valueText(value);
            if (text.isEmpty())
                continue;
            const QString name = key.toString();
            if (name.compare(kIssn, Qt::CaseInsensitive) == 0)
                text.replace(QLatin1Char(';'), QLatin1Char('^'));
            const XmlNodeRef element = XmlNode::createElement(name);
            if (!element)
                continue; // not an XML name: nothing could read it back
            element->appendChild(XmlNode::createText(text));
            root->appendChild(element);
        }
    }
    return document->toString();
}

} // namespace ZNTEBookLib
