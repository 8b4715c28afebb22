#include "ebook/formats/ZNTEBookEPUB.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/ZNTEPUBConsumer.h"

namespace ZNTEBookLib {

ZNTEBookEPUB::ZNTEBookEPUB()
{
    FormatRecords::beginRecord(*this, QStringLiteral("epub"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookEPUB::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookEPUB::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    const auto reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(
        consumer ? consumer->activeExtractor() : nullptr);
    mImagesPath = FormatRecords::fillFromOPFReader(*this, *reader);
    p_resizePictureCache(mImagesPath.size());
    if (!cover())
        setCover(image(1));
}

} // namespace ZNTEBookLib
