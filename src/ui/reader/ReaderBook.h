#pragma once
// ReaderBook: what the reader window opens on, made before it opens: the
// reader's own copy of a book record and the proportion of its pages.
//
// The copy shares the original's package reader (so nothing is read again)
// but not its values: what a pane writes into it (its page count) never
// reaches a library book. A record without a title cannot be copied
// (ZNTObject::clone) and is used itself; no stored book is such a record.
//
// of() reads a comic's first page to measure it, so it runs on a worker;
// it may be called from any thread, one at a time per record.

#include "ebook/record/ZNTEBook.h"

struct ReaderBook {
    // Pages taller than wide: 21 high for 19 wide.
    static constexpr double kDefaultPageRatio = 21.0 / 19.0;

    ZNTEBookLib::ZNTEBookRef record;                 // none: nothing to read
    double pageRatio = kDefaultPageRatio;            // a page's height / width

    // The copy of record and, for a comic whose first page is a picture, that
    // page's height / width; the default for every other book. None for none.
    static ReaderBook of(const ZNTEBookLib::ZNTEBookRef& record);
};
