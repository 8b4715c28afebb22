/*
 * Keeps Dublin Core elements in one ordered list, filled from XML or through the setters, and
 * writes that list back under the "dc:" prefix. The overrides supply the rules for reading:
 * p_validItemNode() decides which nodes count, and p_parseItem() turns one into a list entry.
 * Parsing and setters both pass the key through dcStandardName(), so entries carry bare standard
 * names; the prefix exists only in what toXml() writes. The accessors at the end are macro-made
 * wrappers over p_key() and p_setKey().
 */
#include "ebook/metadata/ZNTDCElementsSet.h"

#include "ebook/metadata/DublinCoreKeys.h"
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

using namespace ZNTMetadataLib;
using ZNTDublinCoreLib::dcStandardName;

namespace {

const QString kXmlnsDc = QStringLiteral("xmlns:dc");

} // namespace

ZNTDCElementsSet::ZNTDCElementsSet()
{
    // Called from this body, when the base part is already built, so virtual calls made on the way
    // reach the overrides of this class.
    p_makeRoot(QStringLiteral("metadata"));
}

ZNTDCElementsSet::ZNTDCElementsSet(const XmlNodeRef& node, bool)
{
    p_readNode(node);
}

bool ZNTDCElementsSet::isDublinCoreNode(const XmlNodeRef& node)
{
    return node && node->isElement() && !dcStandardName(node->localName()).isEmpty()
        && isVocabularyElement(node, dublinCoreNamespaces());
}

qint64 ZNTDCElementsSet::valueCount(const QString& name) const
{
    return p_namedElements(name).size();
}

bool ZNTDCElementsSet::hasValue(const QString& name) const
{
    return p_namedElement(name) != nullptr;
}

bool ZNTDCElementsSet::toXml(const XmlNodeRef& node)
{
    // An invalid set or a null node counts as success with nothing written; false is kept for a
    // container that could not be made.
    if (!isValid() || !node)
        return true;
    XmlNodeRef container = node;
    // A "package" node without "xmlns:dc" gets a new child; "Metadata", or any node that declares
    // the prefix, is filled directly.
    const bool own = node->name().compare(QLatin1String("metadata"), Qt::CaseInsensitive) != 0 && !node->hasAttribute(kXmlnsDc);
    if (own) {
        container = p_createRootNode();
        if (!container)
            return false;
    }
    if (!container->hasAttribute(kXmlnsDc))
        container->setAttribute(kXmlnsDc, kDublinCoreNamespace);
    for (const ZNTMetadataElementRef& element : std::as_const(mElements)) {
        const QString standard = dcStandardName(element->name());
        // A temporary element carries the prefixed name, so the stored one keeps its bare key:
        // "rightsHolder" goes out as "dc:rightsHolder". A name without a standard spelling is
        // written as it stands.
        ZNTMetadataElement written(QLatin1String("dc:") + (standard.isEmpty() ? element->name() : standard), element->value());
        written.setElementAttributes(element->elementAttributes());
        qint64 xmlError = 0;
        // A refusal does not change the return value, and a later one overwrites the error of an
        // earlier one.
        if (!written.toXml(container, &xmlError))
            libraryError = xmlError;
    }
    // Attached only once filled, so a container that could not be made leaves node untouched.
    if (own)
        node->appendChild(container);
    return true;
}

void ZNTDCElementsSet::p_initRootElement()
{
    mRootElement->setElementAttributes(std::make_shared<QList<Pair>>(QList<Pair>{Pair(kXmlnsDc, QString(kDublinCoreNamespace))}));
}

bool ZNTDCElementsSet::p_validItemNode(const XmlNodeRef& node) const
{
    return isDublinCoreNode(node);
}

void ZNTDCElementsSet::p_parseItem(const XmlNodeRef& node)
{
    const ZNTMetadataElementRef read = ZNTMetadataElement::createWithXmlNode(node, true);
    // Built anew because the element read may carry the document's spelling: local name "TITLE" is
    // stored as "title". The name is not checked here; it is non-empty for nodes that
    // p_validItemNode() accepts.
    auto element = std::make_shared<ZNTMetadataElement>(dcStandardName(node->localName()), read->value());
    element->setElementAttributes(read->elementAttributes());
    mElements.append(element);
}

QStringList ZNTDCElementsSet::p_namespaces() const
{
    return dublinCoreNamespaces();
}

ZNTDCElementsSet::List ZNTDCElementsSet::p_key(const char* key) const
{
    return p_namedElements(QLatin1String(key));
}

void ZNTDCElementsSet::p_setKey(const char* key, const List& elements)
{
    // "rightsholder" is stored as "rightsHolder", while p_key() searches with the small-letter
    // key, so the getters rely on p_namedElements() bridging the difference in case.
    p_setNamedElements(dcStandardName(QLatin1String(key)), true, elements);
}

#define FV_DC_ACCESSORS(getter, setter, key)                                              \
    ZNTDCElementsSet::List ZNTDCElementsSet::getter() const { return p_key(key); }        \
    void ZNTDCElementsSet::setter(const List& elements) { p_setKey(key, elements); }

FV_DC_ACCESSORS(contributor, setContributor, "contributor")
FV_DC_ACCESSORS(coverage, setCoverage, "coverage")
FV_DC_ACCESSORS(creator, setCreator, "creator")
FV_DC_ACCESSORS(date, setDate, "date")
FV_DC_ACCESSORS(description, setDescription, "description")
FV_DC_ACCESSORS(format, setFormat, "format")
FV_DC_ACCESSORS(identifier, setIdentifier, "identifier")
FV_DC_ACCESSORS(language, setLanguage, "language")
FV_DC_ACCESSORS(publisher, setPublisher, "publisher")
FV_DC_ACCESSORS(relation, setRelation, "relation")
FV_DC_ACCESSORS(rights, setRights, "rights")
FV_DC_ACCESSORS(source, setSource, "source")
FV_DC_ACCESSORS(subject, setSubject, "subject")
FV_DC_ACCESSORS(title, setTitle, "title")
FV_DC_ACCESSORS(type, setType, "type")
FV_DC_ACCESSORS(rightsHolder, setRightsHolder, "rightsholder")
FV_DC_ACCESSORS(provenance, setProvenance, "provenance")
FV_DC_ACCESSORS(instructionalMethod, setInstructionalMethod, "instructionalmethod")
FV_DC_ACCESSORS(audience, setAudience, "audience")
FV_DC_ACCESSORS(accrualPolicy, setAccrualPolicy, "accrualpolicy")
FV_DC_ACCESSORS(accrualMethod, setAccrualMethod, "accrualmethod")
FV_DC_ACCESSORS(accrualPeriodicity, setAccrualPeriodicity, "accrualperiodicity")

#undef FV_DC_ACCESSORS
