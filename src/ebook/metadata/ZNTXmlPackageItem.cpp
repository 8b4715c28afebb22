/*
 * Reads one XML element into a root element plus a flat list of child elements, lets subclasses
 * look up and change those by name, and writes both back as a new subtree. All steps meet in
 * mRootElement and mElements: reading fills them, the named helpers search and edit them, and
 * writing walks them in list order. The root has to exist before attributes or children are read,
 * since the parsing step returns early without it. Write failures end up in libraryError, which a
 * later success does not clear.
 */
#include "ebook/metadata/ZNTXmlPackageItem.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTMetadataLib {

ZNTXmlPackageItem::ZNTXmlPackageItem(const QString& name)
{
    p_makeRoot(name);
}

ZNTXmlPackageItem::ZNTXmlPackageItem(const XmlNodeRef& node)
{
    p_readNode(node);
}

bool ZNTXmlPackageItem::isValid() const
{
    return mRootElement != nullptr;
}

QString ZNTXmlPackageItem::rootID() const
{
    // isValid() is virtual and an override may judge otherwise, so the pointer is tested as well
    // before it is used.
    return isValid() && mRootElement ? mRootElement->name() : QString();
}

void ZNTXmlPackageItem::setElements(const ZNTMetadataElementList& elements)
{
    const ZNTMetadataElementList given = elements; // the caller may hand in our own list
    mElements.clear();
    for (const ZNTMetadataElementRef& element : given) {
        if (element && element->isValid())
            mElements.append(element);
    }
}

bool ZNTXmlPackageItem::toXml(const XmlNodeRef& parent)
{
    // False is kept for a refused root element. An item with nothing to write answers true, so
    // that p_writeGroup() goes on to the next item instead of ending the group.
    if (!isValid() || !parent)
        return true;
    const XmlNodeRef node = p_createRootNode();
    if (!node)
        return false;
    // The result of the elements is not passed on: toXml() can answer true while error() holds the
    // number of an element that was left out.
    p_writeElements(node);
    parent->appendChild(node);
    return true;
}

void ZNTXmlPackageItem::p_makeRoot(const QString& name)
{
    mRootElement = std::make_shared<ZNTMetadataElement>(name);
    p_initRootElement();
}

void ZNTXmlPackageItem::p_readNode(const XmlNodeRef& node)
{
    if (!node)
        return;
    XmlNodeRef accepted;
    if (p_canParseNode(node)) {
        accepted = node;
    } else {
        // With the base p_canParseNode() this search runs only when node is not itself an element,
        // such as a document node. An override that accepts fewer nodes also gets here with an
        // element that merely wraps the wanted one.
        for (const XmlNodeRef& child : node->children()) {
            if (p_canParseNode(child)) {
                accepted = child;
                break;
            }
        }
    }
    if (!accepted)
        return;
    // The local name also for a child: a prefix would come out unbound.
    mRootElement = std::make_shared<ZNTMetadataElement>(accepted->localName());
    // mElements is not emptied on the way, so reading a second node into the same item would make
    // a new root but add the new elements behind the old ones.
    p_parseData(accepted);
}

bool ZNTXmlPackageItem::p_canParseNode(const XmlNodeRef& node) const
{
    return node && node->isElement();
}

void ZNTXmlPackageItem::p_parseData(const XmlNodeRef& node)
{
    if (!mRootElement || !node)
        return;
    for (const XmlNode::Attribute& a : node->attributes())
        mRootElement->elementAttributes()->append(Pair(a.name, a.value));
    for (const XmlNodeRef& child : node->children()) {
        if (p_validItemNode(child))
            p_parseItem(child);
    }
}

void ZNTXmlPackageItem::p_initRootElement()
{
}

bool ZNTXmlPackageItem::p_validItemNode(const XmlNodeRef& node) const
{
    if (!isVocabularyElement(node, p_namespaces()))
        return false;
    const std::optional<QStringList> names = p_itemNames();
    // No list and an empty list differ: nullopt lets every vocabulary element through, an empty
    // list none. With the list {"title"}, a child written dc:Title passes, because its local name
    // is compared without its prefix or letter case.
    return !names || names->contains(node->localName(), Qt::CaseInsensitive);
}

void ZNTXmlPackageItem::p_parseItem(const XmlNodeRef& node)
{
    if (ZNTMetadataElementRef element = p_elementFromNode(node); element && element->isValid())
        mElements.append(element);
}

std::optional<QStringList> ZNTXmlPackageItem::p_itemNames() const
{
    return std::nullopt;
}

QStringList ZNTXmlPackageItem::p_namespaces() const
{
    return {};
}

ZNTMetadataElementRef ZNTXmlPackageItem::p_elementFromNode(const XmlNodeRef& node) const
{
    if (!node)
        return nullptr;
    const QString uri = node->namespaceUri();
    const XmlNodeRef parent = node->parent();
    // The parent test covers an item that names no namespaces: a child sharing its parent's
    // namespace still loses its prefix, while x:note from another namespace stays x:note.
    const bool ours = uri.isEmpty() || p_namespaces().contains(uri) || (parent && parent->namespaceUri() == uri);
    return ZNTMetadataElement::createWithXmlNode(node, ours);
}

bool ZNTXmlPackageItem::p_isNamed(const XmlNodeRef& node, QStringView localName) const
{
    return isElementNamed(node, localName, p_namespaces());
}

QString ZNTXmlPackageItem::p_getNamedAttribute(const QString& name) const
{
    if (!mRootElement)
        return QString();
    return ZNTMetadataElement::valueText(mRootElement->getAttributeValue(name));
}

void ZNTXmlPackageItem::p_setNamedAttribute(const QString& name, const QString& value)
{
    if (isValid() && mRootElement)
        mRootElement->setAttribute(Pair(name, value));
}

ZNTMetadataElementRef ZNTXmlPackageItem::p_namedElement(const QString& name) const
{
    for (const ZNTMetadataElementRef& element : mElements) {
        if (element->name().compare(name, Qt::CaseInsensitive) == 0)
            return element;
    }
    return nullptr;
}

void ZNTXmlPackageItem::p_setNamedElement(const QString& name, const ZNTMetadataElementRef& element)
{
    // An element stored under another name could not be found again by the name it was set for.
    if (!element || element->name().compare(name, Qt::CaseInsensitive) != 0)
        return;
    for (ZNTMetadataElementRef& stored : mElements) {
        if (stored->name().compare(name, Qt::CaseInsensitive) == 0) {
            // Only the first match changes. Setting title C in the list title A, creator, title B
            // gives title C, creator, title B.
            stored = element;
            return;
        }
    }
    mElements.append(element);
}

ZNTMetadataElementList ZNTXmlPackageItem::p_namedElements(const QString& name) const
{
    ZNTMetadataElementList found;
    for (const ZNTMetadataElementRef& element : mElements) {
        if (element->name().compare(name, Qt::CaseInsensitive) == 0)
            found.append(element);
    }
    return found;
}

void ZNTXmlPackageItem::p_setNamedElements(const QString& name, bool replaceExisting,
                                           const ZNTMetadataElementList& elements)
{
    const ZNTMetadataElementList given = elements; // may be a list of our own elements
    if (replaceExisting) {
        mElements.removeIf([&name](const ZNTMetadataElementRef& element) {
            return element->name().compare(name, Qt::CaseInsensitive) == 0;
        });
    }
    // The removal above has already run by now, so an empty name can remove elements but never add
    // one.
    if (name.isEmpty())
        return;
    for (const ZNTMetadataElementRef& element : given) {
        if (!element)
            continue;
        // A new element is made because the given one may have another name, which it keeps: a
        // creator passed in for contributor is stored as contributor and stays creator for its
        // owner.
        auto copy = std::make_shared<ZNTMetadataElement>(name, element->value());
        copy->setElementAttributes(element->elementAttributes());
        mElements.append(copy);
    }
}

XmlNodeRef ZNTXmlPackageItem::p_createRootNode()
{
    if (!mRootElement)
        return nullptr;
    qint64 xmlError = 0;
    XmlNodeRef node = mRootElement->createXmlNode(&xmlError);
    if (!node)
        libraryError = xmlError;
    return node;
}

void ZNTXmlPackageItem::p_writeElements(const XmlNodeRef& node, bool stopAtRefusal)
{
    for (const ZNTMetadataElementRef& element : std::as_const(mElements)) {
        qint64 xmlError = 0;
        if (element && !element->toXml(node, &xmlError)) {
            // Each refusal overwrites the number before it, so without stopAtRefusal the last
            // refused element's error remains, and with it the first one's.
            libraryError = xmlError;
            if (stopAtRefusal)
                return;
        }
    }
}

} // namespace ZNTMetadataLib
