#pragma once
// The parses that the OPF-package records share. The EPUB and HTMLZ
// readers differ only in type, and both hand out an OPF package, a cover
// and image entry paths (see OPFPackageRecord); the MOBI and Kindle readers
// unpack the book for the parse alone and hand out its pictures. For the
// records' sources only.

#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/record/BookDublinCore.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib::FormatRecords {

// Binds a new Reader to the extractor of book's consumer and fills book
// from it: MIME type, Dublin Core, the meta elements, the cover; gives the
// reader's image paths back for the record's own list. Nothing when the
// reader is not valid.
template <class Reader>
QStringList fillFromOPFReader(ZNTEBook& book)
{
    const ZNTEBook::ConsumerRef consumer = book.archiveConsumer();
    const auto reader =
        ZNTArchiveLib::ZNTBundledArchiveConsumer::create<Reader>(consumer ? consumer->activeExtractor() : nullptr);
    if (!reader->isValid())
        return {};
    book.setValueForKey(kKeyMimeType, reader->mimeType());
    const auto metadata = reader->metadata();
    bookMetadataFromDCElements(book, reader->dcElements(), metadata ? metadata->elements() : ZNTMetadataLib::ZNTMetadataElementList());
    readDescriptionMarkup(book);
    if (metadata)
        readPackageMetaElements(book, metadata->elements());
    book.setCover(reader->cover());
    return reader->imagesPaths();
}

// Binds a new Reader to consumer's extractor (the very object, not a copy)
// and fills book from it: MIME type, Dublin Core, the cover and, when
// readMetaElements, the series, index, notes and keywords. Gives the
// book's pictures, kept encoded: the unpacked copy goes with the reader.
// A book not loaded for reading unpacks only what this reads (no text).
template <class Reader>
QList<std::optional<QByteArray>> fillFromUnpackedReader(ZNTEBook& book, const ZNTEBook::ConsumerRef& consumer,
                                                        bool readMetaElements)
{
    auto reader = std::make_shared<Reader>();
    const auto extractor = consumer ? consumer->activeExtractor() : nullptr;
    const auto own = std::dynamic_pointer_cast<AppBookExtractor>(extractor);
    if (own)
        own->setCatalogueOnly(!book.isForReading());
    reader->setActiveExtractor(extractor);            // unpacks now
    if (own)
        own->setCatalogueOnly(false);
    QList<std::optional<QByteArray>> pictures;
    if (!reader->isValid())
        return pictures;
    book.setValueForKey(kKeyMimeType, reader->mimeType());
    const auto metadata = reader->metadata();
    bookMetadataFromDCElements(book, reader->dcElements(),
                               metadata && readMetaElements ? metadata->elements() : ZNTMetadataLib::ZNTMetadataElementList());
    readDescriptionMarkup(book);
    book.setCover(reader->cover());
    for (const QByteArray& picture : reader->images())
        pictures.append(picture);
    if (readMetaElements && metadata)
        readPackageMetaElements(book, metadata->elements());
    return pictures;
}

} // namespace ZNTEBookLib::FormatRecords
