#pragma once
// One import of the import pane: the chosen items, written on the event
// loop before the import job starts and read again when it has ended. The
// job works on the copies; the rows keep the originals.

#include "staging/DBResourceForImport.h"
#include "ui/import/BooksImportView.h"

#include <QList>

struct BooksImportView::ImportRun {
    QList<DBResourceForImportRef> items;             // copies of the chosen items, in row order
    QList<DBResourceForImportRef> originals;         // the rows' own items, by the same index
    bool oneRow = false;                             // the list's context import: the pane stays open
};
