#include "ebook/formats/AppEBookMOBI.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/AppMOBIConsumer.h"

namespace ZNTEBookLib {

AppEBookMOBI::AppEBookMOBI()
{
    FormatRecords::beginRecord(*this, QStringLiteral("mobi"), FormatRecords::kTypeElectronicBook);
}

bool AppEBookMOBI::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void AppEBookMOBI::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    p_resizePictureCache(0);
    // The package's series, notes and keywords are not read for MOBI books.
    mCachedImages = FormatRecords::fillFromUnpackedReader<AppMOBIConsumer>(*this, archiveConsumer(), false);
    if (!cover())
        setCover(image(1));
}

std::optional<QByteArray> AppEBookMOBI::p_getImage(qint64 index)
{
    // Nothing to read a slot again from: the unpacked copy is gone.
    return FormatRecords::keptPicture(mCachedImages, index);
}

} // namespace ZNTEBookLib
