/*
 * Fills a help book's record from a reader bound to the extractor that the record's consumer has
 * active. A reader that is not valid adds nothing, but the steps for the cache and the cover run
 * regardless.
 */
#include "ebook/formats/ZNTEBookCHM.h"

#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/readers/ZNTCHMConsumer.h"

namespace ZNTEBookLib {

ZNTEBookCHM::ZNTEBookCHM()
{
    FormatRecords::beginRecord(*this, QStringLiteral("chm"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookCHM::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookCHM::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    const auto reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTCHMConsumer>(
        consumer ? consumer->activeExtractor() : nullptr);
    if (reader->isValid()) {
        setValueForKey(FormatRecords::kKeyMimeType, reader->mimeType());
        setNumberOfPages(reader->pagesPaths().size());
        mImagesPath = reader->imagesPaths();
        // An empty title from the tables leaves the record's present title in place.
        if (const QString title = reader->titleFromTables(); !title.isEmpty())
            setTitle(title);
    }
    // The paths must be set before this, as their number sizes the cache.
    p_resizePictureCache(mImagesPath.size());
    if (!cover())
        setCover(image(1));
}

} // namespace ZNTEBookLib
