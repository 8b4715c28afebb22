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
    if (!isForReading())
        setCover(page(1));
}

std::optional<QByteArray> ZNTEBookDejaVu::imageFitted(qint64 index, const QSize& box)
{
    const ConsumerRef consumer = archiveConsumer();
    if (!box.isValid() || !consumer || index < 1 || index > qMin(numberOfImages(), qint64(mImagesPath.size())))
        return image(index);
    return consumer->extractPicture(mImagesPath.at(index - 1), box);
}

} // namespace ZNTEBookLib
