/*
 * Maps an OPF document to typed sections held in the base class's item dictionary, keyed by
 * section name. The base class drives the work: p_makeEmpty calls p_init for a new package,
 * p_takeDocument calls p_parseItems for a read one, and p_createXml asks p_itemOrder for the
 * sequence to write. The typed getters and setters are thin casts over p_item and p_setItem.
 */
#include "ebook/metadata/ZNTOPFPackage.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTOPFLib {

using namespace ZNTMetadataLib;

namespace {

// Parsing, the accessors and the written order share these names; a section stored under a key
// missing from p_itemOrder is written after the listed ones.
const QString kMetadata = QStringLiteral("metadata");
const QString kManifest = QStringLiteral("manifest");
const QString kSpine = QStringLiteral("spine");
const QString kGuide = QStringLiteral("guide");
const QString kTours = QStringLiteral("tours");

} // namespace

ZNTOPFPackage::ZNTOPFPackage()
{
    // Called from this constructor rather than the base one, because virtual calls made during
    // base construction would not reach the rootID() and p_init() defined here.
    p_makeEmpty();
}

ZNTOPFPackage::ZNTOPFPackage(const QString& data)
{
    p_tryFormats(data);
}

ZNTOPFPackage::ZNTOPFPackage(const FolderItem& file)
{
    read(file);
}

QString ZNTOPFPackage::fileExtension() const
{
    return QStringLiteral("opf");
}

QString ZNTOPFPackage::rootID() const
{
    return QStringLiteral("package");
}

QString ZNTOPFPackage::packageIdentifier() const
{
    return p_getNamedAttribute(QStringLiteral("unique-identifier"));
}

void ZNTOPFPackage::setPackageIdentifier(const QString& value)
{
    // The root is null until a package has been built or read; the matching getter then answers
    // empty text.
    if (mRootElement)
        mRootElement->setAttribute(Pair(QStringLiteral("unique-identifier"), value));
}

std::shared_ptr<ZNTOPFMetadata> ZNTOPFPackage::metaData() const
{
    // The cast gives null both for an absent section and for an item of another type under this
    // key. The other section getters work the same way.
    return std::dynamic_pointer_cast<ZNTOPFMetadata>(p_item(kMetadata));
}

void ZNTOPFPackage::setMetaData(const std::shared_ptr<ZNTOPFMetadata>& section)
{
    p_setItem(kMetadata, section);
}

std::shared_ptr<ZNTOPFManifest> ZNTOPFPackage::manifest() const
{
    return std::dynamic_pointer_cast<ZNTOPFManifest>(p_item(kManifest));
}

void ZNTOPFPackage::setManifest(const std::shared_ptr<ZNTOPFManifest>& section)
{
    p_setItem(kManifest, section);
}

std::shared_ptr<ZNTOPFSpine> ZNTOPFPackage::spine() const
{
    return std::dynamic_pointer_cast<ZNTOPFSpine>(p_item(kSpine));
}

void ZNTOPFPackage::setSpine(const std::shared_ptr<ZNTOPFSpine>& section)
{
    p_setItem(kSpine, section);
}

std::shared_ptr<ZNTOPFGuide> ZNTOPFPackage::guide() const
{
    return std::dynamic_pointer_cast<ZNTOPFGuide>(p_item(kGuide));
}

void ZNTOPFPackage::setGuide(const std::shared_ptr<ZNTOPFGuide>& section)
{
    p_setItem(kGuide, section);
}

std::shared_ptr<ZNTOPFTours> ZNTOPFPackage::tours() const
{
    return std::dynamic_pointer_cast<ZNTOPFTours>(p_item(kTours));
}

void ZNTOPFPackage::setTours(const std::shared_ptr<ZNTOPFTours>& section)
{
    p_setItem(kTours, section);
}

void ZNTOPFPackage::p_init()
{
    // Relies on p_makeEmpty having created the root element and the dictionary first: the root is
    // used unchecked, and p_setItem ignores sections while the dictionary is null.
    mRootElement->setElementAttributes(std::make_shared<QList<Pair>>(QList<Pair>{
        Pair(QStringLiteral("version"), QStringLiteral("2.0.1")),
        Pair(QStringLiteral("unique-identifier"), QStringLiteral("BookId")),
        Pair(QStringLiteral("xmlns"), QString(kOpfNamespace)),
    }));
    setMetaData(std::make_shared<ZNTOPFMetadata>());
    setManifest(std::make_shared<ZNTOPFManifest>());
    setSpine(std::make_shared<ZNTOPFSpine>());
    setGuide(std::make_shared<ZNTOPFGuide>());
}

void ZNTOPFPackage::p_parseItems(const XmlNodeRef& root)
{
    const QStringList vocabulary = opfNamespaces();
    for (const XmlNodeRef& child : root->children()) {
        // Stays null for a child that matches no branch, so such a child is not stored and will
        // not be written back.
        ZNTXmlPackageItemRef section;
        if (isElementNamed(child, kMetadata, vocabulary))
            section = std::make_shared<ZNTOPFMetadata>(child);
        else if (isElementNamed(child, kManifest, vocabulary))
            section = std::make_shared<ZNTOPFManifest>(child);
        else if (isElementNamed(child, kSpine, vocabulary))
            section = std::make_shared<ZNTOPFSpine>(child);
        else if (isElementNamed(child, kTours, vocabulary))
            section = std::make_shared<ZNTOPFTours>(child);
        else if (isElementNamed(child, kGuide, vocabulary))
            section = std::make_shared<ZNTOPFGuide>(child);
        // A section that could not be read from its child is skipped, so it cannot displace a
        // usable one stored earlier.
        if (section && section->isValid())
            p_setItem(section->rootID(), section);
    }
}

QStringList ZNTOPFPackage::p_itemOrder() const
{
    // Fixes the written order whatever the order of storing: a document read with its guide before
    // its manifest is written with the manifest first.
    return {kMetadata, kManifest, kSpine, kTours, kGuide};
}

} // namespace ZNTOPFLib
