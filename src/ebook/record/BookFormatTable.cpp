/*
 * Passes the extension to the format registry and returns the descriptor it gives.
 */
#include "ebook/record/BookFormatTable.h"

#include "core/FormatRegistry.h"

namespace ZNTEBookLib {

std::shared_ptr<ZNTCoreFormatInfo> bookFormatInfo(const QString& extension)
{
    return FormatRegistry::formatInfo(extension);
}

} // namespace ZNTEBookLib
