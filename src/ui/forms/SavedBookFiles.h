#pragma once
// The files of books just saved, in their folders of the library: what the
// book form and the reviews panel write once a book's rows are committed.
//  - metadata.opf rewritten from the book as read after the commit;
//  - reviews.plist rewritten, or removed when the book has no review left
//    (a later import of the folder would bring removed reviews back);
//  - cover.jpg only for a changed cover (cover given; a null picture: the
//    well emptied, the stored cover removed);
//  - a book without its folder gets one with all of them.
// Runs on the library's writer thread, never on the interface thread (it
// waits on the disk). A file that cannot be written is reported through the
// error-report service; the rows stay as committed.

#include "model/book/AppBook.h"

#include <QImage>
#include <QList>
#include <optional>

void writeSavedBooksFiles(const QList<AppBookRef>& books, const std::optional<QImage>& cover = std::nullopt);
