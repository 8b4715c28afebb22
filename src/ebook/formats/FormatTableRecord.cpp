/*
 * Starts an empty record from its key extension, and accepts a source only when the format table
 * gives the extension to mRecordClass and p_storeFormat then succeeds.
 */
#include "ebook/formats/FormatTableRecord.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

FormatTableRecord::FormatTableRecord(QLatin1String recordClass, const QString& keyExtension)
    : mRecordClass(recordClass)
{
    FormatRecords::beginRecord(*this, keyExtension, FormatRecords::kTypeElectronicBook);
}

bool FormatTableRecord::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, mRecordClass);
    return extension && p_storeFormat(*extension);
}

} // namespace ZNTEBookLib
