#pragma once
// AppBookConsumer: the archive consumer of a book file, bound to the book
// extractor (AppBookExtractor) so that the book record and every reader
// built on its extractor read one source through the same routes. It reads
// nothing itself; the MOBI and Kindle readers derive from it.
//
// Made without a file: an extractor with no source, stored directly (no
// hook runs). Made on a file with createOnFile<T>(): a new extractor on the
// file (refused files leave it without source) set through
// setActiveExtractor(), so the subclass's hook runs once on the finished
// object. One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"

class AppBookConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    AppBookConsumer();

    template <class T = AppBookConsumer>
    static std::shared_ptr<T> createOnFile(const FolderItem& file)
    {
        return ZNTBundledArchiveConsumer::create<T>(newExtractor(file));
    }

private:
    static ZNTArchiveLib::ZNTBundledArchiveExtractorRef newExtractor(const FolderItem& file);
};
