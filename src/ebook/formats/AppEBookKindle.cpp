/*
 * Accepts a file by its extension and fills the record in a single parse from a reader that
 * unpacks the book. The encoded pictures stay in mCachedImages, which p_getImage answers from.
 */
#include "ebook/formats/AppEBookKindle.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/AppKindleConsumer.h"

namespace ZNTEBookLib {

AppEBookKindle::AppEBookKindle()
{
    FormatRecords::beginRecord(*this, QStringLiteral("azw3"), FormatRecords::kTypeElectronicBook);
}

bool AppEBookKindle::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void AppEBookKindle::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    p_resizePictureCache(0);
    mCachedImages = FormatRecords::fillFromUnpackedReader<AppKindleConsumer>(*this, archiveConsumer(), true);
    // The picture list must be filled by now, because p_getImage has no other source for picture
    // 1.
    if (!cover())
        setCover(image(1));
}

std::optional<QByteArray> AppEBookKindle::p_getImage(qint64 index)
{
    // Nothing to read a slot again from: the unpacked copy is gone.
    return FormatRecords::keptPicture(mCachedImages, index);
}

} // namespace ZNTEBookLib
