#pragma once
// The common base of the view, view-controller and window wrappers (and of
// the popover facade above them): a weak handle on one QWidget. The widget
// belongs to Qt (its parent) or, for a view that a wrapper created and that
// has no parent, to the wrappers that share it; a wrapper over a widget it
// did not create never deletes it. Copies share the widget.
// Event-loop thread only. Operations on an empty wrapper (no widget, or one
// that was destroyed) do nothing and answer none, false or empty.

#include <QPointer>
#include <QWidget>

namespace ZNTCocoaGUICoreLib {

class ZNTNSResponder {
public:
    virtual ~ZNTNSResponder() = default;

    QWidget* widget() const { return mWidget.data(); }
    bool isValid() const { return !mWidget.isNull(); }

protected:
    ZNTNSResponder() = default;
    explicit ZNTNSResponder(QWidget* widget) : mWidget(widget) {}

    QPointer<QWidget> mWidget;
};

} // namespace ZNTCocoaGUICoreLib
