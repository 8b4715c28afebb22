#include "ebook/formats/NameOnlyRecord.h"

#include "core/FileUtilities.h"
#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

NameOnlyRecord::NameOnlyRecord(const QString& keyExtension, const QStringList& extensions) : mExtensions(extensions)
{
    FormatRecords::beginRecord(*this, keyExtension, FormatRecords::kTypeElectronicBook);
}

bool NameOnlyRecord::p_isValidSource(const FolderItem& file)
{
    if (file.isNull())
        return false;
    // The extension as written: the format entry records it so.
    const QString extension = ZNTCoreLib::fileExtension(file);
    return mExtensions.contains(extension, Qt::CaseInsensitive) && p_storeFormat(extension);
}

void NameOnlyRecord::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
}

} // namespace ZNTEBookLib
