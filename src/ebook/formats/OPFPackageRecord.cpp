/*
 * Runs the shared package parse: p_readPackage fills the record and gives the image paths, which
 * size the picture cache before image 1 is tried as a missing cover.
 */
#include "ebook/formats/OPFPackageRecord.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

OPFPackageRecord::OPFPackageRecord(QLatin1String recordClass, const QString& keyExtension)
    : FormatTableRecord(recordClass, keyExtension)
{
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
