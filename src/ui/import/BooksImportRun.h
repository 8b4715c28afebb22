#pragma once
// One import of the import pane: the chosen rows' ids, written on the event
// loop before the import job starts and read again when it has ended. The
// job reads its own items from the session database by these ids, a slice
// at a time; the rows keep theirs.

#include "ui/import/BooksImportView.h"

#include <QList>

struct BooksImportView::ImportRun {
    QList<qint64> ids;                               // the chosen rows' items, in row order
    bool oneRow = false;                             // the list's context import: the pane stays open
};
