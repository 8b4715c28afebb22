#include "ebook/formats/NameOnlyRecord.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

NameOnlyRecord::NameOnlyRecord(const QString& keyExtension, QLatin1String recordClass) : mRecordClass(recordClass)
{
    FormatRecords::beginRecord(*this, keyExtension, FormatRecords::kTypeElectronicBook);
}

bool NameOnlyRecord::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, mRecordClass);
    return extension && p_storeFormat(*extension);
}

void NameOnlyRecord::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
}

} // namespace ZNTEBookLib
