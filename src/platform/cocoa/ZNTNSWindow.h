#pragma once
// ZNTNSWindow: a top-level window. Its content view is the central widget of
// a QMainWindow, else the window itself. The constructor raises
// ZNTException -108 "Passed Window is Nil" for no window; the rest follows
// ZNTNSResponder. Also the module's two functions over controls and windows.

#include "platform/cocoa/ZNTNSView.h"

#include <optional>

class QMainWindow;

namespace ZNTCocoaGUICoreLib {

class ZNTNSWindow : public ZNTNSResponder {
public:
    ZNTNSWindow() = default;               // empty
    explicit ZNTNSWindow(QWidget* window); // the widget's window; throws for nullptr

    void close();
    // None for a main window without a central widget.
    std::optional<ZNTNSView> contentView() const;
    // A main window's central widget becomes the view (the former one is
    // unparented and hidden, not deleted); another window gets the view as
    // its child covering it. None removes the content view.
    void setContentView(const std::optional<ZNTNSView>& view);
};

// The control itself as a view; throws ZNTException -108 "Nil Object Passed" for nullptr.
ZNTNSView nsView(QWidget* control);
// The window's content view; throws -108 "Passed Window is Nil" for nullptr.
std::optional<ZNTNSView> nsView(QMainWindow* window);
// The control's own rectangle (0, 0, width, height); throws -108 for nullptr.
ZNTMacOSCoreLib::OSRect nsBounds(const QWidget* control);

} // namespace ZNTCocoaGUICoreLib
