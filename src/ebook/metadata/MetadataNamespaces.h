#pragma once
// The namespaces of the metadata documents, and the one rule by which an XML
// element is recognised as a name of a vocabulary: its local name (letter
// case ignored) and its namespace, never its prefix. Pure functions, callable
// from any thread.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <memory>

namespace ZNTMetadataLib {

class XmlNode;

inline constexpr QLatin1String kOpfNamespace("http://www.idpf.org/2007/opf");
inline constexpr QLatin1String kOebPackageNamespace("http://openebook.org/namespaces/oeb-package/1.0/");
inline constexpr QLatin1String kDublinCoreNamespace("http://purl.org/dc/elements/1.1/");
inline constexpr QLatin1String kDublinCore10Namespace("http://purl.org/dc/elements/1.0/");
inline constexpr QLatin1String kDublinCoreTermsNamespace("http://purl.org/dc/terms/");
inline constexpr QLatin1String kNcxNamespace("http://www.daisy.org/z3986/2005/ncx/");
inline constexpr QLatin1String kXsiNamespace("http://www.w3.org/2001/XMLSchema-instance");
inline constexpr QLatin1String kXmlNamespace("http://www.w3.org/XML/1998/namespace");
inline constexpr QLatin1String kXmlnsNamespace("http://www.w3.org/2000/xmlns/");

// The vocabularies: every namespace under which their elements occur in
// real files (OPF 2 and 1.x; Dublin Core 1.1, 1.0 and terms).
QStringList opfNamespaces();
QStringList dublinCoreNamespaces();
QStringList ncxNamespaces();

// The namespace that files conventionally bind to prefix ("dc", "dcterms",
// "opf", "xsi", "ncx", "xml"), or the empty text. Serves documents that use
// such a prefix without declaring it, and the writing of documents whose
// source declaration is unknown.
QString wellKnownNamespace(QStringView prefix);

// Whether node is an element of the vocabulary: its namespace is one of
// vocabulary, or none, or its parent element's own namespace (a vocabulary
// written under a namespace we do not list stays readable). An empty
// vocabulary accepts every namespace.
bool isVocabularyElement(const std::shared_ptr<XmlNode>& node, const QStringList& vocabulary);

// isVocabularyElement and, besides, its local name is localName.
bool isElementNamed(const std::shared_ptr<XmlNode>& node, QStringView localName, const QStringList& vocabulary);

} // namespace ZNTMetadataLib
