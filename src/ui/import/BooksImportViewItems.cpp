// The import pane's showing, editing, merging and deleting of items (see
// BooksImportView.h); the menus reach these.

#include "ui/import/BooksImportView.h"

void BooksImportView::p_displayBookResource(const QList<std::shared_ptr<DBResourceForImport>>&) {}
void BooksImportView::p_editSelection(bool) {}
void BooksImportView::p_createMergedBook(int) {}
void BooksImportView::p_deleteSelection() {}
