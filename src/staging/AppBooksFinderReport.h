#pragma once
// The reports of the finders, the folder walk (AppBooksBrowserThread) and the
// file search (AppBooksDiscoverSpotlightThread), one family: each posts them
// as a Report, in the order it finds things, and the owner visits them on its
// event-loop thread.

#include "core/FolderItem.h"
#include "staging/AppImportStaging.h"
#include "staging/DBResourceForImport.h"

#include <optional>
#include <variant>

namespace AppBooksFinder {

// A book, made into its import item on the worker: staging only stores it.
struct ItemFound {
    DBResourceForImportRef item;                     // never none
};
// A file or folder that gives no book (empty, unreadable, damaged, locked by
// a password), or a start item that may not be walked, and why.
struct ItemRejected {
    AppImportProblem problem;
};
// The walk opened this folder (the walk only).
struct LocationChanged {
    FolderItem folder;
};
// The search's number of results, once, before them, when there are any; the
// walk's number of books (each reported as found or rejected), once, before
// the first of them, in the style that walks every item by its own kind.
struct ItemFoundCount {
    qint64 count = 0;
};

using Report = std::variant<ItemFound, ItemRejected, LocationChanged, ItemFoundCount>;

// What a finder's check of one thing answers: its report, or none for
// something that gives nothing to report.
using Checked = std::optional<Report>;

} // namespace AppBooksFinder
