/*
 * Clones the record first and then measures the clone's first page; each early exit or failed
 * measurement leaves the default proportion.
 */
#include "ui/reader/ReaderBook.h"

#include "core/gui/PictureDecoding.h"
#include "ebook/formats/ZNTEBookComic.h"

ReaderBook ReaderBook::of(const ZNTEBookLib::ZNTEBookRef& record)
{
    ReaderBook book;
    if (!record)
        return book;
    book.record = std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBook>(record->clone());
    if (!book.record)
        book.record = record;
    // Exact: a class name, not a text of the user.
    if (book.record->classname() == ZNTEBookLib::ZNTEBookComic::kRecordClass) {
        if (std::optional<QByteArray> page = book.record->image(1)) {
            const QSize size = ZNTCoreLib::zntPictureShownSize(*page);
            // A page 1000 wide and 1500 high gives 1.5; a zero width would divide by zero.
            if (size.width() > 0 && size.height() > 0)
                book.pageRatio = double(size.height()) / double(size.width());
        }
    }
    return book;
}
