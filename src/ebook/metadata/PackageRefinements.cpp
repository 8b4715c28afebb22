/*
 * Indexes refinement elements by the id they refine and answers questions about one property of an
 * element. The constructor fills the hash once, keeping document order within each id; both forms
 * of of() read it, the element form by way of the id attribute. property() tries the element's own
 * attribute before the hash.
 */
#include "ebook/metadata/PackageRefinements.h"

namespace ZNTMetadataLib {

std::optional<QString> localAttribute(const ZNTMetadataElementRef& element, QLatin1String localName)
{
    if (!element)
        return std::nullopt;
    for (const Pair& pair : *element->elementAttributes()) {
        const QString name = pair.left.toString();
        // Without this, "xmlns:role" would pass for an attribute "role", since only the part after
        // the last colon is compared.
        if (name.startsWith(QLatin1String("xmlns"), Qt::CaseInsensitive))
            continue;
        if (name.section(QLatin1Char(':'), -1).compare(localName, Qt::CaseInsensitive) == 0)
            return pair.right.toString();
    }
    return std::nullopt;
}

PackageRefinements::PackageRefinements(const ZNTMetadataElementList& elements)
{
    for (const ZNTMetadataElementRef& element : elements) {
        const std::optional<QString> refines = localAttribute(element, QLatin1String("refines"));
        const std::optional<QString> property = localAttribute(element, QLatin1String("property"));
        if (!refines || !property)
            continue;
        // "#id" names an element of this document; only those are read.
        const QString target = refines->trimmed();
        // A lone "#" names nothing; "#ill1" is stored under "ill1".
        if (!target.startsWith(QLatin1Char('#')) || target.size() < 2)
            continue;
        const QString value = ZNTMetadataElement::valueText(element->value()).trimmed();
        if (value.isEmpty())
            continue;
        mById[target.mid(1)].append(
            {property->trimmed(), {value, localAttribute(element, QLatin1String("scheme")).value_or(QString()).trimmed()}});
    }
}

std::optional<PackageRefinements::Refinement> PackageRefinements::of(const QString& id, QLatin1String property) const
{
    if (id.isEmpty())
        return std::nullopt;
    const auto found = mById.constFind(id);
    if (found == mById.constEnd())
        return std::nullopt;
    for (const Entry& entry : *found) {
        if (entry.property.compare(property, Qt::CaseInsensitive) == 0)
            return entry.refinement;
    }
    return std::nullopt;
}

std::optional<PackageRefinements::Refinement> PackageRefinements::of(const ZNTMetadataElementRef& element,
                                                                     QLatin1String property) const
{
    // Spares the attribute search when the package has no refinements.
    if (mById.isEmpty())
        return std::nullopt;
    // The id is trimmed as the targets were, so that the exact comparison can succeed.
    return of(localAttribute(element, QLatin1String("id")).value_or(QString()).trimmed(), property);
}

std::optional<QString> PackageRefinements::property(const ZNTMetadataElementRef& element, QLatin1String name) const
{
    // An attribute that is present but empty still wins over a refinement.
    if (std::optional<QString> attribute = localAttribute(element, name))
        return attribute;
    if (const std::optional<Refinement> refinement = of(element, name))
        return refinement->value;
    return std::nullopt;
}

} // namespace ZNTMetadataLib
