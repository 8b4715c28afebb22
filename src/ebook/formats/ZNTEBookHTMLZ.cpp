#include "ebook/formats/ZNTEBookHTMLZ.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/ZNTHTMLZConsumer.h"

namespace ZNTEBookLib {

ZNTEBookHTMLZ::ZNTEBookHTMLZ()
{
    FormatRecords::beginRecord(*this, QStringLiteral("htmlz"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookHTMLZ::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookHTMLZ::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    const auto reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTHTMLZConsumer>(
        consumer ? consumer->activeExtractor() : nullptr);
    mImagesPath = FormatRecords::fillFromOPFReader(*this, *reader);
    p_resizePictureCache(mImagesPath.size());
    if (!cover())
        setCover(image(1));
}

} // namespace ZNTEBookLib
