/*
 * Turns a record's viewer kind into a newly allocated pane, which a given parent deletes through
 * Qt.
 */
#include "ui/reader/ReaderPanes.h"

#include "model/book/AppBookReaders.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/ImageBasedBookViewer.h"
#include "ui/reader/PDFBookViewer.h"
#include "ui/reader/TextBasedBookViewer.h"

namespace ReaderPanes {

ReaderPane* bookViewer(const ZNTEBookLib::ZNTEBookRef& record, QWidget* parent)
{
    using Kind = AppBookReaders::ViewerKind;
    // Without a default case, a compiler can warn about a kind not handled here.
    switch (AppBookReaders::viewerKindForRecord(record)) {
    case Kind::TextBased:
        return new TextBasedBookViewer(parent);
    case Kind::HTMLBased:
        return new HTMLBasedBookViewer(parent);
    case Kind::ImageBased:
        return new ImageBasedBookViewer(parent);
    case Kind::PDF:
        return new PDFBookViewer(parent);
    case Kind::None:
        break;
    }
    // Callers must check for null before using the pane.
    return nullptr;
}

} // namespace ReaderPanes
