/*
 * Recognises an HTML book by file extension or folder content, then fills the record from one
 * reader built on the extractor of the record's consumer. Image paths are gathered first, the
 * picture cache is sized to them, and image 1 is asked for last.
 */
#include "ebook/formats/ZNTEBookHTML.h"

#include "core/FileUtilities.h"
#include "core/FormatRegistry.h"
#include "core/HtmlBookFolder.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/readers/ZNTHTMLBookConsumer.h"
#include "ebook/record/BookDublinCore.h"


namespace ZNTEBookLib {

ZNTEBookHTML::ZNTEBookHTML()
{
    FormatRecords::beginRecord(*this, QStringLiteral("html"), FormatRecords::kTypeElectronicBook);
}

bool ZNTEBookHTML::isEBookHTML(const FolderItem& item)
{
    if (item.isNull())
        return false;
    if (item.isFolder())
        return isHtmlBookFolder(item);
    return FormatRegistry::recordClassReads(kRecordClass, ZNTCoreLib::fileExtension(item));
}

bool ZNTEBookHTML::p_isValidSource(const FolderItem& file)
{
    // The test runs first, so a refused source stores no format; an "htm" file or a folder is
    // stored as "html" too.
    return isEBookHTML(file) && p_storeFormat(QStringLiteral("html"));
}

void ZNTEBookHTML::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    const auto reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTHTMLBookConsumer>(
        consumer ? consumer->activeExtractor() : nullptr);
    if (reader->isValid()) {
        setValueForKey(FormatRecords::kKeyMimeType, reader->mimeType());
        mImagesPath = reader->imagesPaths();
        setNumberOfPages(reader->pagesPaths().size());
        const auto metadata = reader->metadata();
        bookMetadataFromDCElements(*this, reader->dcElements(), metadata ? metadata->elements() : ZNTMetadataLib::ZNTMetadataElementList());
        if (metadata)
            FormatRecords::readPackageMetaElements(*this, metadata->elements());
    }
    // Runs for an unreadable book as well, so the cache size follows mImagesPath either way.
    p_resizePictureCache(mImagesPath.size());
    // A cover already present is kept; image 1 is the fallback.
    if (!cover())
        setCover(image(1));
}

} // namespace ZNTEBookLib
