#pragma once
// ReaderPanes: the pane that shows a book record in the reader window,
// chosen by the pane kind the format table gives the record's class
// (AppBookReaders::viewerKindForRecord): a new pane, with its controls and
// no book, owned by the caller; none for a record no pane shows (LIT
// books, a plain record, a class the table does not name, none) and
// for the kinds whose panes are still to come. Event-loop thread only.

#include "ebook/record/ZNTEBook.h"

class ReaderPane;
class QWidget;

namespace ReaderPanes {

ReaderPane* bookViewer(const ZNTEBookLib::ZNTEBookRef& record, QWidget* parent = nullptr);

} // namespace ReaderPanes
