/*
 * Holds an element's name, value and attribute pairs, and converts them to and from XML nodes.
 * Lookups by name all go through the virtual indexOfAttribute(), so an override of it also changes
 * getAttribute(), getAttributeValue() and setAttribute(). On the way out every value passes
 * through valueText(); on the way in createWithXmlNode() stores names and values as the node gives
 * them.
 */
#include "ebook/metadata/ZNTMetadataElement.h"

#include "core/Variant.h"
#include "ebook/metadata/XmlNode.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace ZNTMetadataLib {

ZNTMetadataElement::ZNTMetadataElement(const QString& name)
    : mName(name), mAttributes(std::make_shared<QList<Pair>>())
{
}

// The pairs are copied into a new list, so later changes to the caller's list do not reach the
// element, unlike a list given to setElementAttributes().
ZNTMetadataElement::ZNTMetadataElement(const QString& name, const QVariant& value, const QList<Pair>& attributes)
    : mName(name), mAttributes(std::make_shared<QList<Pair>>(attributes)), mValue(value)
{
}

bool ZNTMetadataElement::isValid() const
{
    return !mName.isEmpty();
}

void ZNTMetadataElement::setValue(const QVariant& value)
{
    if (p_validateValue(value))
        mValue = value;
}

bool ZNTMetadataElement::p_validateValue(const QVariant&) const
{
    return true;
}

QString ZNTMetadataElement::toString() const
{
    return valueText(mValue);
}

void ZNTMetadataElement::setElementAttributes(const AttributeList& attributes)
{
    // A null list is replaced with a new empty one because the other methods dereference
    // mAttributes without checking it.
    mAttributes = attributes ? attributes : std::make_shared<QList<Pair>>();
}

qint64 ZNTMetadataElement::attributesCount() const
{
    return elementAttributes()->size();
}

qint64 ZNTMetadataElement::indexOfAttribute(const QVariant& key) const
{
    if (variantIsNone(key))
        return -1;
    const QList<Pair>& pairs = *mAttributes;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (variantEquals(pairs.at(i).left, key))
            return i;
    }
    return -1;
}

void ZNTMetadataElement::removeAttribute(qint64 index)
{
    if (index >= 0 && index < attributesCount())
        mAttributes->removeAt(index);
}

// The pair is handed out as a copy; to change the element, pass the changed pair to
// setAttribute().
std::optional<Pair> ZNTMetadataElement::getAttribute(const QVariant& key) const
{
    const qint64 index = indexOfAttribute(key);
    if (index < 0)
        return std::nullopt;
    return mAttributes->at(index);
}

std::optional<Pair> ZNTMetadataElement::getAttribute(qint64 index) const
{
    if (index < 0 || index >= attributesCount())
        return std::nullopt;
    return elementAttributes()->at(index);
}

// None is the answer both for a missing attribute and for one whose value is none; getAttribute()
// tells the two apart.
QVariant ZNTMetadataElement::getAttributeValue(const QVariant& key) const
{
    const std::optional<Pair> pair = getAttribute(key);
    return pair ? pair->right : QVariant();
}

QVariant ZNTMetadataElement::getAttributeValue(qint64 index) const
{
    const std::optional<Pair> pair = getAttribute(index);
    return pair ? pair->right : QVariant();
}

void ZNTMetadataElement::setAttribute(const Pair& pair)
{
    // The whole pair is replaced, spelling of the name included: with "id" at 0 and "ID" at 1,
    // setting "Id" overwrites position 0 and leaves position 1 alone. A pair whose name is none is
    // never found, so it is appended on each call.
    const qint64 index = indexOfAttribute(pair.left);
    if (index >= 0)
        (*mAttributes)[index] = pair;
    else
        mAttributes->append(pair);
}

XmlNodeRef ZNTMetadataElement::createXmlNode(qint64* xmlError) const
{
    XmlNodeRef node = XmlNode::createElement(mName);
    if (!node) {
        if (xmlError)
            *xmlError = XmlNode::kRefusedNameError;
        return nullptr;
    }
    // A value that is none adds no text node, while an empty text that was set still adds one.
    if (mValue.isValid())
        node->appendChild(XmlNode::createText(valueText(mValue)));
    // A node holds one attribute per name: of repeated names the last wins.
    for (const Pair& pair : *mAttributes) {
        // One refused name gives up the whole node. It is in no tree yet, so the caller's document
        // is unchanged.
        if (!node->setAttribute(valueText(pair.left), valueText(pair.right))) {
            if (xmlError)
                *xmlError = XmlNode::kRefusedNameError;
            return nullptr;
        }
    }
    return node;
}

// Without a parent the answer is nullptr and *xmlError is left as it was, so nullptr alone does
// not prove a refused name.
XmlNodeRef ZNTMetadataElement::toXml(const XmlNodeRef& parent, qint64* xmlError) const
{
    if (!parent)
        return nullptr;
    XmlNodeRef node = createXmlNode(xmlError);
    if (node)
        parent->appendChild(node);
    return node;
}

ZNTMetadataElementRef ZNTMetadataElement::createWithXmlNode(const XmlNodeRef& node, bool useLocalName)
{
    if (!node)
        return nullptr;
    auto element = std::make_shared<ZNTMetadataElement>(useLocalName ? node->localName() : node->name());
    for (const XmlNode::Attribute& a : node->attributes())
        element->mAttributes->append(Pair(a.name, a.value));
    // Only the first child counts: text followed by a child element gives that text as value, but
    // a child element followed by text leaves the value none.
    const XmlNodeRef first = node->firstChild();
    if (first && first->isText())
        element->setValue(first->text());
    return element;
}

QString ZNTMetadataElement::valueText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    // Numbers avoid the user's locale, so 0.5 is written "0.5" even where a comma is usual, and
    // 2.0 becomes "2".
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

} // namespace ZNTMetadataLib
