#include "ebook/formats/ZNTEBookDejaVu.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

ZNTEBookDejaVu::ZNTEBookDejaVu()
{
    FormatRecords::beginRecord(*this, QStringLiteral("djvu"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookDejaVu::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookDejaVu::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    mImagesPath = consumer ? consumer->browse() : QStringList();
    setNumberOfPages(mImagesPath.size());
    p_resizePictureCache(mImagesPath.size());
    setCover(page(1));
}

} // namespace ZNTEBookLib
