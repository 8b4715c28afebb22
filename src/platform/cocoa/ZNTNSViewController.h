#pragma once
// ZNTNSViewController: what a popover shows, as the popover hosts build it: a
// view (the pane's frame, holding the pane), a title and an object the owner
// hangs on it. A value: copies keep the same view. Rules of ZNTNSResponder apply.

#include "platform/cocoa/ZNTNSView.h"

#include <QString>
#include <QVariant>

namespace ZNTCocoaGUICoreLib {

class ZNTNSViewController : public ZNTNSResponder {
public:
    ZNTNSViewController() = default; // no view yet

    // An empty wrapper, never absent, while there is no view.
    ZNTNSView view() const { return mView; }
    void setView(const ZNTNSView& view);
    QString title() const { return mTitle; }
    void setTitle(const QString& title) { mTitle = title; }
    QVariant representedObject() const { return mRepresentedObject; }
    void setRepresentedObject(const QVariant& object) { mRepresentedObject = object; }

private:
    ZNTNSView mView = ZNTNSView::of(nullptr);
    QString mTitle;
    QVariant mRepresentedObject;
};

} // namespace ZNTCocoaGUICoreLib
