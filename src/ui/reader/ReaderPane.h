#pragma once
// ReaderPane: the base of the reader window's panes, each showing one kind
// of book (text, page pictures, HTML chapters, PDF pages) by the renderer
// contract of ZNTEBookRenderer. The window embeds the pane over its whole
// content and drives it through a ZNTEBookViewer; the pane owns its
// controls and its workers. What a pane reads from a book file it reads on
// a worker and shows when it arrives. Event-loop thread only; Qt owns the
// pane through its parent.

#include "ebook/viewer/ZNTEBookRenderer.h"
#include "platform/gui/ZNTContainerControl.h"

class ReaderPane : public ZNTContainerControl, public ZNTEBookLib::ZNTEBookRenderer {
    Q_OBJECT
public:
    explicit ReaderPane(QWidget* parent = nullptr);
};
