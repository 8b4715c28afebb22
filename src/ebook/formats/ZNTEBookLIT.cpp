/*
 * Accepts a source with the "lit" extension, stores that as its format and labels the record an
 * electronic book; loading takes nothing from the book's content.
 */
#include "ebook/formats/ZNTEBookLIT.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

ZNTEBookLIT::ZNTEBookLIT()
{
    FormatRecords::beginRecord(*this, QStringLiteral("lit"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookLIT::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, {"lit"});
    return extension && p_storeFormat(*extension);
}

void ZNTEBookLIT::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
}

} // namespace ZNTEBookLib
