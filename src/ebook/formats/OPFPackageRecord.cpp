#include "ebook/formats/OPFPackageRecord.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

OPFPackageRecord::OPFPackageRecord(QLatin1String recordClass, const QString& keyExtension)
    : mRecordClass(recordClass)
{
    FormatRecords::beginRecord(*this, keyExtension, FormatRecords::kTypeElectronicBook);
}

bool OPFPackageRecord::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, mRecordClass);
    return extension && p_storeFormat(*extension);
}

void OPFPackageRecord::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    mImagesPath = p_readPackage();
    p_resizePictureCache(mImagesPath.size());
    if (!cover())
        setCover(image(1));
}

} // namespace ZNTEBookLib
