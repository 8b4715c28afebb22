/*
 * Lists the namespaces of each vocabulary and decides whether an XML element belongs to one.
 * isElementNamed rests on isVocabularyElement and then compares the local name, so a prefix plays
 * no part in either answer. wellKnownNamespace stands apart: it maps a customary prefix, in exact
 * letter case, to its namespace.
 */
#include "ebook/metadata/MetadataNamespaces.h"

#include "ebook/metadata/XmlNode.h"

namespace ZNTMetadataLib {

QStringList opfNamespaces()
{
    return {kOpfNamespace, kOebPackageNamespace};
}

QStringList dublinCoreNamespaces()
{
    return {kDublinCoreNamespace, kDublinCore10Namespace, kDublinCoreTermsNamespace};
}

QStringList ncxNamespaces()
{
    return {kNcxNamespace};
}

QString wellKnownNamespace(QStringView prefix)
{
    // Made once: the readers ask for every prefixed name they meet.
    static const std::pair<QLatin1String, QString> known[] = {
        {QLatin1String("dc"), kDublinCoreNamespace},
        {QLatin1String("dcterms"), kDublinCoreTermsNamespace},
        {QLatin1String("opf"), kOpfNamespace},
        {QLatin1String("xsi"), kXsiNamespace},
        {QLatin1String("ncx"), kNcxNamespace},
        {QLatin1String("xml"), kXmlNamespace},
    };
    for (const auto& [name, uri] : known) {
        if (prefix == name)
            return uri;
    }
    return QString();
}

bool isVocabularyElement(const std::shared_ptr<XmlNode>& node, const QStringList& vocabulary)
{
    if (!node || !node->isElement())
        return false;
    const QString uri = node->namespaceUri();
    if (vocabulary.isEmpty() || uri.isEmpty() || vocabulary.contains(uri))
        return true;
    // An unlisted namespace passes only when the parent element shares it. The outermost element
    // of such a document has no parent element and is refused, while its children in the same
    // namespace are accepted.
    const XmlNodeRef parent = node->parent();
    return parent && parent->isElement() && parent->namespaceUri() == uri;
}

bool isElementNamed(const std::shared_ptr<XmlNode>& node, QStringView localName, const QStringList& vocabulary)
{
    return isVocabularyElement(node, vocabulary)
        && QStringView(node->localName()).compare(localName, Qt::CaseInsensitive) == 0;
}

} // namespace ZNTMetadataLib
