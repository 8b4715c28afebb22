/*
 * Turns a finder's untyped answer into a typed Report by looking at the type the value holds, and
 * gives none for what fits no report.
 */
#include "staging/AppBooksFinderReport.h"

#include "core/Variant.h"

namespace AppBooksFinder {

std::optional<Report> reportFor(const QVariant& checked)
{
    if (checked.metaType() == QMetaType::fromType<FolderItem>())
        return LocationChanged{checked.value<FolderItem>()};
    if (checked.metaType().id() == QMetaType::QVariantList) {
        const QVariantList pair = checked.toList();
        // A list is settled here: three texts, or a text and a number, give none and never reach
        // itemForFound.
        if (pair.size() != 2 || !variantIsText(pair[0]) || !variantIsText(pair[1]))
            return std::nullopt;
        return ItemRejected{{pair[0].toString(), pair[1].toString()}};
    }
    if (DBResourceForImportRef item = variantObject<DBResourceForImport>(AppImportStaging::itemForFound(checked)))
        return ItemFound{std::move(item)};
    return std::nullopt;
}

} // namespace AppBooksFinder
