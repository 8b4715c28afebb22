/*
 * Turns package text or files into a root element plus a dictionary of items, and back into XML.
 * Reading parses the input, then p_takeDocument checks the root and replaces the state as a whole
 * before the subclass hook p_parseItems fills the dictionary. Writing goes through p_createXml,
 * which toBytes, toString and write share. Failures are left in libraryError, and a null root
 * element marks a package never built or read.
 */
#include "ebook/metadata/ZNTXmlPackage.h"

#include "core/FileUtilities.h"
#include "core/Variant.h"
#include "ebook/metadata/XmlNode.h"


namespace ZNTMetadataLib {

namespace {

const QString kXml = QStringLiteral("xml");

// Gathers prefix declarations in document order, an element before its children. The first use of
// a prefix wins, so a later rebinding deeper in the tree is ignored.
void collectDeclarations(const XmlNode& element, QList<std::pair<QString, QString>>& out)
{
    for (const XmlNode::Attribute& a : element.attributes()) {
        if (!a.name.startsWith(QLatin1String("xmlns:")))
            continue;
        // Six is the length of "xmlns:", so "xmlns:dc" gives "dc". A plain "xmlns" has no prefix
        // and was skipped above.
        const QString prefix = a.name.mid(6);
        const bool known = std::any_of(out.cbegin(), out.cend(), [&prefix](const auto& d) { return d.first == prefix; });
        if (!known)
            out.append({prefix, a.value});
    }
    for (const XmlNodeRef& child : element.children()) {
        if (child->isElement())
            collectDeclarations(*child, out);
    }
}

} // namespace

bool ZNTXmlPackage::isValid() const
{
    return mRootElement != nullptr;
}

QStringList ZNTXmlPackage::availableFormats() const
{
    return {kXml};
}

QString ZNTXmlPackage::currentFormat() const
{
    return kXml;
}

QString ZNTXmlPackage::version() const
{
    return p_getNamedAttribute(QStringLiteral("version"));
}

QString ZNTXmlPackage::xmlNameSpace() const
{
    return p_getNamedAttribute(QStringLiteral("xmlns"));
}

bool ZNTXmlPackage::write(const FolderItem& file)
{
    if (file.isNull())
        return false;
    // Serialising comes first, so a package that cannot be turned into bytes never touches the
    // file.
    const std::optional<QByteArray> bytes = toBytes();
    if (!bytes)
        return false;
    if (!ZNTCoreLib::zntSaveFile(file, *bytes)) {
        setError(Status::NotWritten);
        return false;
    }
    return true;
}

void ZNTXmlPackage::read(const FolderItem& file)
{
    const std::optional<QByteArray> bytes = p_readFile(file);
    if (!bytes || !availableFormats().contains(kXml, Qt::CaseInsensitive))
        return;
    qint64 xmlError = 0;
    // Malformed XML or a root of another name leaves the present content as it was; of the two,
    // only malformed XML sets libraryError here.
    if (const XmlNodeRef document = XmlNode::parse(*bytes, &xmlError))
        p_takeDocument(document);
    else
        libraryError = xmlError;
}

std::optional<QByteArray> ZNTXmlPackage::toBytes()
{
    const XmlNodeRef document = p_createXml();
    // A valid package whose document lacks a root had a failed root node, so there are no bytes. A
    // package never built passes this test and yields the bytes of an empty document.
    if (isValid() && !document->documentElement())
        return {};
    return document->toBytes();
}

QString ZNTXmlPackage::toString()
{
    return p_createXml()->toString();
}

void ZNTXmlPackage::p_makeEmpty()
{
    // Both stores must exist before p_init, whose overrides set root attributes and store items.
    mItems = Dictionary::create();
    mRootElement = std::make_shared<ZNTMetadataElement>(rootID());
    p_init();
}

bool ZNTXmlPackage::validateData(const QString& data, const QString& format)
{
    if (format.compare(kXml, Qt::CaseInsensitive) != 0)
        return false;
    qint64 xmlError = 0;
    const XmlNodeRef document = XmlNode::parse(data, &xmlError);
    if (!document) {
        libraryError = xmlError;
        return false;
    }
    return p_takeDocument(document);
}

bool ZNTXmlPackage::p_takeDocument(const XmlNodeRef& document)
{
    XmlNodeRef rootNode;
    for (const XmlNodeRef& child : document->children()) {
        // Comparing local names accepts a prefixed root such as "opf:package" when rootID() is
        // "package". The first match is taken.
        if (child->isElement() && child->localName().compare(rootID(), Qt::CaseInsensitive) == 0) {
            rootNode = child;
            break;
        }
    }
    if (!rootNode)
        return false;
    // Accepted: the new content replaces the old as a whole.
    mRootElement = ZNTMetadataElement::createWithXmlNode(rootNode, true);
    // Records the namespace the root is bound to, so xmlNameSpace() answers for a prefixed root
    // that carried no plain "xmlns".
    mRootElement->setAttribute(Pair(QStringLiteral("xmlns"), rootNode->namespaceUri()));
    mItems = Dictionary::create();
    // Cleared first because collectDeclarations keeps prefixes already listed, and those of an
    // earlier document would win.
    mSourceNamespaces.clear();
    collectDeclarations(*rootNode, mSourceNamespaces);
    p_parseItems(rootNode);
    return true;
}

XmlNodeRef ZNTXmlPackage::p_createXml()
{
    const XmlNodeRef document = XmlNode::createDocument();
    if (!isValid())
        return document;
    qint64 xmlError = 0;
    const XmlNodeRef rootNode = mRootElement->createXmlNode(&xmlError);
    if (!rootNode) {
        libraryError = xmlError;
        return document;
    }
    if (!mItems.isNull()) {
        QList<QVariant> values;
        // Marks entries already placed. With the order metadata, manifest, guide and stored keys
        // guide, x, metadata, the first pass places metadata and guide, and the second adds x.
        QList<bool> taken(mItems.count(), false);
        for (const QString& key : p_itemOrder()) {
            for (qsizetype i = 0; i < mItems.count(); ++i) {
                if (!taken[i] && variantEquals(mItems.at(i).first, key)) {
                    values.append(mItems.at(i).second);
                    taken[i] = true;
                }
            }
        }
        for (qsizetype i = 0; i < mItems.count(); ++i) {
            if (!taken[i])
                values.append(mItems.at(i).second);
        }
        for (const QVariant& value : values) {
            // One key may hold a list of items; a single value is wrapped in a list so that one
            // loop serves both.
            const QVariantList entries = value.metaType().id() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
            for (const QVariant& entry : entries) {
                const ZNTXmlPackageItemRef item = variantObject<ZNTXmlPackageItem>(entry);
                // A failed item does not stop the others. The document is still returned, and
                // libraryError keeps the error of the last failure.
                if (item && !item->toXml(rootNode))
                    libraryError = item->error();
            }
        }
    }
    document->appendChild(rootNode);
    // Done last, with the whole tree attached, so that prefixes whose declaring element was not
    // kept can be bound from those collected on reading.
    document->declareUnboundPrefixes(mSourceNamespaces);
    return document;
}

QString ZNTXmlPackage::p_getNamedAttribute(const QString& name) const
{
    if (!mRootElement)
        return QString();
    return ZNTMetadataElement::valueText(mRootElement->getAttributeValue(name));
}

void ZNTXmlPackage::p_init()
{
}

void ZNTXmlPackage::p_parseItems(const XmlNodeRef&)
{
}

QStringList ZNTXmlPackage::p_itemOrder() const
{
    return {};
}

ZNTXmlPackageItemRef ZNTXmlPackage::p_item(const QString& key) const
{
    if (mItems.isNull())
        return nullptr;
    const QVariant value = mItems.value(key);
    if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        // Where a key holds several items, the first stands for them all; an empty list counts as
        // absent.
        return list.isEmpty() ? nullptr : variantObject<ZNTXmlPackageItem>(list.first());
    }
    return variantObject<ZNTXmlPackageItem>(value);
}

void ZNTXmlPackage::p_setItem(const QString& key, const ZNTXmlPackageItemRef& item)
{
    // The dictionary is null until p_makeEmpty or p_takeDocument creates it, so setters have no
    // effect before that.
    if (!mItems.isNull())
        mItems.setValue(key, objectVariant(item));
}

} // namespace ZNTMetadataLib
