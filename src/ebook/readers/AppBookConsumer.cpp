/*
 * Supplies AppBookExtractor objects: one without a file at construction, or one on a given file.
 */
#include "ebook/readers/AppBookConsumer.h"

#include "ebook/extraction/AppBookExtractor.h"

AppBookConsumer::AppBookConsumer()
{
    mExtractor = std::make_shared<AppBookExtractor>();
}

ZNTArchiveLib::ZNTBundledArchiveExtractorRef AppBookConsumer::newExtractor(const FolderItem& file)
{
    return std::make_shared<AppBookExtractor>(file);
}
