#pragma once
// One import of the import pane: its input, written on the event loop
// before the copy thread starts, and its outcome, written by the thread and
// read on the event loop after the thread's end. Nothing here is touched
// by both sides at once, except stop.

#include "services/import/AppBooksImport.h"
#include "core/Pair.h"
#include "staging/DBResourceForImport.h"
#include "ui/import/BooksImportView.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <memory>

struct BooksImportView::ImportRun {
    QList<DBResourceForImportRef> items;             // copies of the chosen items, in row order
    QList<DBResourceForImportRef> originals;         // the rows' own items, by the same index
    AppBooksImportOptions options;
    std::unique_ptr<AppBooksImport> road;            // made on the event loop: it reads the library's folder
    FolderItem libraryFolder;                        // for the duplicate checks' own connections
    std::atomic_bool stop{false};
    bool oneRow = false;                             // the list's context import: the pane stays open

    AppBooksImportResult result;                     // the stored books in reverse row order
    QList<Pair> duplicates;                          // (book, the library's like books), last row first
    QList<int> setAside;                             // indexes of the books in duplicates
    QHash<const AppBook*, int> indexOfBook;          // each made book's index
    bool recorded = true;                            // the outcome was recorded and announced
};
