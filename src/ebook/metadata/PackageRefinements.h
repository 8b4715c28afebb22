#pragma once
// PackageRefinements: what an EPUB 3 package says about its own metadata
// elements through refinements, the meta elements that name another
// element by its id:
//
//   <dc:creator id="ill1">Ann Painter</dc:creator>
//   <meta refines="#ill1" property="role" scheme="marc:relators">ill</meta>
//
// EPUB 2 says the same with attributes (opf:role="ill"); property() answers
// either, the attribute first, so that a reader asks one question of both.
// Property names compare without regard to letter case; ids exactly (they
// are XML ids). A refinement without a value, or of an id no element has,
// says nothing. Built from the package's meta elements and read-only after:
// any thread may read it. Nothing here fails: absence is none.

#include "ebook/metadata/ZNTMetadataElement.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <optional>

namespace ZNTMetadataLib {

// The value of the element's attribute of that local name, whatever its
// prefix ("opf:role", "role"); namespace declarations are no attributes.
// None when the element has no such attribute.
std::optional<QString> localAttribute(const ZNTMetadataElementRef& element, QLatin1String localName);

class PackageRefinements {
public:
    struct Refinement {
        QString value;                               // trimmed
        QString scheme;                              // its "scheme" attribute, "" when none
    };

    PackageRefinements() = default;                  // refines nothing
    // The refinements among elements (those with "refines" and "property"),
    // in document order.
    explicit PackageRefinements(const ZNTMetadataElementList& elements);

    // The first refinement with that property of the element whose id is
    // id; none for an empty id.
    std::optional<Refinement> of(const QString& id, QLatin1String property) const;
    // The same for element, by its "id" attribute.
    std::optional<Refinement> of(const ZNTMetadataElementRef& element, QLatin1String property) const;

    // The element's attribute of that local name when it has one (EPUB 2),
    // else the value of its refinement of that property (EPUB 3).
    std::optional<QString> property(const ZNTMetadataElementRef& element, QLatin1String name) const;

private:
    struct Entry {
        QString property;
        Refinement refinement;
    };
    QHash<QString, QList<Entry>> mById;              // the refined element's id -> its refinements, in order
};

} // namespace ZNTMetadataLib
