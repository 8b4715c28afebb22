#include "ebook/formats/ZNTEBookDejaVu.h"

#include "core/gui/PictureUtilities.h"
#include "ebook/formats/FormatRecordSupport.h"

#include <QImage>

namespace ZNTEBookLib {

namespace {

// The box the cover is drawn in: a scanned page drawn at its own resolution
// is a picture of tens of megabytes, far more than any cover shows.
constexpr QSize kCoverBox(1000, 1000);

} // namespace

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
    if (isForReading())
        return;
    // Page 1 drawn fitted into the cover's box, kept as JPEG; the whole page
    // where it cannot be drawn so.
    const std::optional<QByteArray> drawn = imageFitted(1, kCoverBox);
    const QImage picture = drawn ? QImage::fromData(*drawn) : QImage();
    if (!picture.isNull())
        setCover(ZNTCoreLib::zntPictureEncoded(picture, "jpeg", 90));
    else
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
