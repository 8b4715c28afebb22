/*
 * Maps the children of an NCX root to items stored under keys, and back to typed objects for
 * callers. The constructors either make an empty document or pass a text or file to the inherited
 * format handling; p_parseItems() wraps each known child in its item class, and the getters cast
 * the stored item back to that class. Authors are the exception: their key can hold a list, so
 * p_parseItems() and docAuthors() work on mItems directly.
 */
#include "ebook/metadata/ZNTNCXPackage.h"

#include "core/Variant.h"
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTNCXLib {

using namespace ZNTMetadataLib;

namespace {

// Each constant is both the key of an item and the element name that p_parseItems() looks for, so
// changing one changes what is read as well as where it is kept.
const QString kHead = QStringLiteral("head");
const QString kDocTitle = QStringLiteral("docTitle");
const QString kDocAuthor = QStringLiteral("docAuthor");
const QString kNavMap = QStringLiteral("navMap");
const QString kPageList = QStringLiteral("pageList");
const QString kNavList = QStringLiteral("navList");

} // namespace

ZNTNCXPackage::ZNTNCXPackage()
{
    p_makeEmpty();
}

ZNTNCXPackage::ZNTNCXPackage(const QString& data)
{
    p_tryFormats(data);
}

ZNTNCXPackage::ZNTNCXPackage(const FolderItem& file)
{
    read(file);
}

QString ZNTNCXPackage::fileExtension() const
{
    return QStringLiteral("ncx");
}

QString ZNTNCXPackage::rootID() const
{
    return QStringLiteral("ncx");
}

// Gives the child elements of a label under their local names, so "ncx:text" comes back as "text".
// Children that are not elements, such as the white space between them, are left out, and a node
// that is not a "navLabel" gives an empty list.
ZNTMetadataElementList ZNTNCXPackage::elementsForNavLabelNode(const XmlNodeRef& node)
{
    ZNTMetadataElementList elements;
    if (!isElementNamed(node, u"navLabel", ncxNamespaces()))
        return elements;
    for (const XmlNodeRef& child : node->children()) {
        if (child->isElement())
            elements.append(ZNTMetadataElement::createWithXmlNode(child, true));
    }
    return elements;
}

std::shared_ptr<ZNTNCXNavMap> ZNTNCXPackage::navMap() const
{
    // The cast gives null when the stored item is of another class, so callers must check the
    // result even if something is stored under the key.
    return std::dynamic_pointer_cast<ZNTNCXNavMap>(p_item(kNavMap));
}

void ZNTNCXPackage::setNavMap(const std::shared_ptr<ZNTNCXNavMap>& map)
{
    p_setItem(kNavMap, map);
}

std::shared_ptr<ZNTNCXNavList> ZNTNCXPackage::navList() const
{
    return std::dynamic_pointer_cast<ZNTNCXNavList>(p_item(kNavList));
}

void ZNTNCXPackage::setNavList(const std::shared_ptr<ZNTNCXNavList>& list)
{
    p_setItem(kNavList, list);
}

std::shared_ptr<ZNTNCXPageList> ZNTNCXPackage::pageList() const
{
    return std::dynamic_pointer_cast<ZNTNCXPageList>(p_item(kPageList));
}

void ZNTNCXPackage::setPageList(const std::shared_ptr<ZNTNCXPageList>& list)
{
    p_setItem(kPageList, list);
}

ZNTNCXDescriptorItemRef ZNTNCXPackage::docTitle() const
{
    return std::dynamic_pointer_cast<ZNTNCXDescriptorItem>(p_item(kDocTitle));
}

void ZNTNCXPackage::setDocTitle(const ZNTNCXDescriptorItemRef& item)
{
    p_setNamedItem(kDocTitle, item);
}

ZNTNCXDescriptorItemRef ZNTNCXPackage::docAuthor() const
{
    return std::dynamic_pointer_cast<ZNTNCXDescriptorItem>(p_item(kDocAuthor));
}

ZNTNCXDescriptorList ZNTNCXPackage::docAuthors() const
{
    ZNTNCXDescriptorList authors;
    if (mItems.isNull())
        return authors;
    const QVariant value = mItems.value(kDocAuthor);
    // A single value is wrapped in a list of one, so it takes the same path as the list stored by
    // p_parseItems(). Three "docAuthor" elements read from a document give three entries here; an
    // entry that holds no descriptor is skipped.
    const QVariantList entries = value.metaType().id() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (const QVariant& entry : entries) {
        if (auto author = variantObject<ZNTNCXDescriptorItem>(entry))
            authors.append(author);
    }
    return authors;
}

void ZNTNCXPackage::setDocAuthor(const ZNTNCXDescriptorItemRef& item)
{
    p_setNamedItem(kDocAuthor, item);
}

ZNTXmlPackageItemRef ZNTNCXPackage::head() const
{
    return p_item(kHead);
}

void ZNTNCXPackage::setHead(const ZNTXmlPackageItemRef& item)
{
    p_setNamedItem(kHead, item);
}

void ZNTNCXPackage::p_setNamedItem(const QString& key, const ZNTXmlPackageItemRef& item)
{
    // One descriptor class serves several elements, so its type does not show where it belongs and
    // the root name is compared instead. Passing a "docAuthor" descriptor to setDocTitle()
    // therefore changes nothing and sets no error. A null item has no name to compare and goes
    // straight on to p_setItem().
    if (!item || item->rootID().compare(key, Qt::CaseInsensitive) == 0)
        p_setItem(key, item);
}

void ZNTNCXPackage::p_init()
{
    // The root element must exist by now. Its attribute list is replaced as a whole, so attributes
    // set on it earlier are lost. The namespace is entered as an ordinary "xmlns" pair.
    mRootElement->setElementAttributes(std::make_shared<QList<Pair>>(QList<Pair>{
        Pair(QStringLiteral("version"), QStringLiteral("2005-1")),
        Pair(QStringLiteral("xmlns"), QString(kNcxNamespace)),
    }));
    // The head and the three navigation sections are created empty, ready to be filled; no title
    // or author is made here, so those have to be set by the caller.
    p_setItem(kHead, std::make_shared<ZNTXmlPackageItem>(kHead));
    p_setItem(kNavMap, std::make_shared<ZNTNCXNavMap>());
    p_setItem(kNavList, std::make_shared<ZNTNCXNavList>());
    p_setItem(kPageList, std::make_shared<ZNTNCXPageList>());
}

void ZNTNCXPackage::p_parseItems(const XmlNodeRef& root)
{
    const QStringList vocabulary = ncxNamespaces();
    // Authors are gathered during the loop and stored in one step after it, which keeps repeated
    // "docAuthor" elements together in document order.
    QVariantList authors;
    for (const XmlNodeRef& child : root->children()) {
        // A child that matches none of the names under the NCX vocabulary falls through every
        // branch and leaves no item behind.
        if (isElementNamed(child, kHead, vocabulary))
            p_setItem(kHead, std::make_shared<ZNTXmlPackageItem>(child));
        else if (isElementNamed(child, kDocTitle, vocabulary))
            p_setItem(kDocTitle, std::make_shared<ZNTNCXDescriptorItem>(child));
        else if (isElementNamed(child, kDocAuthor, vocabulary))
            authors.append(objectVariant(std::make_shared<ZNTNCXDescriptorItem>(child)));
        else if (isElementNamed(child, kNavMap, vocabulary))
            p_setItem(kNavMap, std::make_shared<ZNTNCXNavMap>(child));
        else if (isElementNamed(child, kNavList, vocabulary))
            p_setItem(kNavList, std::make_shared<ZNTNCXNavList>(child));
        else if (isElementNamed(child, kPageList, vocabulary))
            p_setItem(kPageList, std::make_shared<ZNTNCXPageList>(child));
    }
    // Even a single author is stored as a list of one. Without any "docAuthor" element the key is
    // left untouched, so no empty list is stored.
    if (!authors.isEmpty())
        mItems.setValue(kDocAuthor, authors);
}

QStringList ZNTNCXPackage::p_itemOrder() const
{
    // This sequence does not depend on the order in which items were set: "pageList" comes before
    // "navList" here, though p_init() sets them the other way round. It names the same six keys
    // that p_parseItems() recognises, so keep the two in step.
    return {kHead, kDocTitle, kDocAuthor, kNavMap, kPageList, kNavList};
}

} // namespace ZNTNCXLib
