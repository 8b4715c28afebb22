#pragma once
// ServiceXml: the few questions the XML service clients ask of an answer's
// nodes, each answered once: is this the element of that name, what is that
// attribute, which child has that name, what text does an element hold.
// Services' names are compared without regard to letter case, whole
// qualified names ("dc:title", "oclcterms:recordIdentifier") as written.
// Free functions without state: any thread, on a tree one thread uses.
// None fails: a missing node reads as no match, the empty text or none.

#include "ebook/metadata/XmlNode.h"

#include <QString>

namespace ServiceXml {

using ZNTMetadataLib::XmlNodeRef;

// An element whose qualified name is name.
bool isElementNamed(const XmlNodeRef& node, QLatin1String name);
// The value of the element's attribute of that qualified name; empty when
// the attribute is absent.
QString attributeText(const XmlNodeRef& element, QLatin1String name);
// Whether the element carries that attribute at all.
bool hasAttributeNamed(const XmlNodeRef& element, QLatin1String name);
// The first child element of that name; none when there is none.
XmlNodeRef firstChildNamed(const XmlNodeRef& parent, QLatin1String name);
// Whether the element's first child is character data (text or CDATA).
bool startsWithText(const XmlNodeRef& element);
// The character data of the element's first child, when that child is
// text or CDATA; empty otherwise.
QString leadingText(const XmlNodeRef& element);

} // namespace ServiceXml
