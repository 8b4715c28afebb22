#pragma once
// The two routines that fill a ToolbarReader: the reader window's page
// navigation (with the table of contents when the renderer has one, and
// unpacking when the book is held through an archive consumer) and the web
// window's history navigation. Both only append; icons are the PNG
// resources of the same names fitted into 32 x 32 (a missing one leaves the
// button without an icon). Event-loop thread only.

class ToolbarReader;

namespace ZNTEBookLib {
class ZNTEBookViewer;
}

namespace AppLocalization {

// Nothing without a toolbar or a viewer. Throws ZNTException when the
// viewer yields no book, after the four navigation buttons are appended.
void setupNavToolbarForBookReading(ToolbarReader* toolbar, const ZNTEBookLib::ZNTEBookViewer* viewer);
void setupNavToolbarForWebBrowsing(ToolbarReader* toolbar);

} // namespace AppLocalization
