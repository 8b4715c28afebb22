#pragma once
// ZNTNSView: a view as the popover hosts use it. The constructors make a new
// plain widget (which the wrappers own until it is placed in a parent, and
// which goes when the last of them goes while it has none); of() wraps an
// existing widget without owning it. addSubview reparents, keeping the
// view's frame; removeFromSuperView unparents and hides. nsBounds is the
// view's own rectangle (origin 0, 0), nsFrame its geometry in its parent.
// Rules of ZNTNSResponder apply.

#include "platform/OSGeometry.h"
#include "platform/cocoa/ZNTNSResponder.h"

#include <QList>
#include <QRect>
#include <memory>

namespace ZNTCocoaGUICoreLib {

class ZNTNSView : public ZNTNSResponder {
public:
    ZNTNSView();                                           // a new view of no size at 0, 0
    explicit ZNTNSView(const QRect& frame);                // a new view with that frame, as given
    ZNTNSView(qint64 x, qint64 y, qint64 width, qint64 height);
    static ZNTNSView of(QWidget* widget);                  // an empty wrapper for nullptr

    void addSubview(const ZNTNSView& view);
    // needsDisplay false leaves the old parent unrepainted until its next update.
    void removeFromSuperView(bool needsDisplay = true) const;
    // The replacement takes the old view's place among the subviews; the old
    // view leaves as with removeFromSuperView. Nothing when either is empty
    // or old is not a subview.
    void replaceSubview(const ZNTNSView& old, const ZNTNSView& replacement);
    void prepareForReuse() {}
    void refresh();
    void refreshRect(const ZNTMacOSCoreLib::OSRect& rect);
    QList<ZNTNSView> subViews() const;
    // The views given become the only subviews, in that order.
    void setSubViews(const QList<ZNTNSView>& views);

    bool visible() const;       // true for an empty wrapper
    void setVisible(bool visible);
    ZNTMacOSCoreLib::OSRect nsBounds() const;
    void setNsBounds(const ZNTMacOSCoreLib::OSRect& bounds); // resizes
    ZNTMacOSCoreLib::OSRect nsFrame() const;
    void setNsFrame(const ZNTMacOSCoreLib::OSRect& frame);

    bool isSameView(const ZNTNSView& other) const { return widget() == other.widget(); }

private:
    struct Owner;
    explicit ZNTNSView(QWidget* existing) : ZNTNSResponder(existing) {}
    void pp_create(const QRect& frame);

    std::shared_ptr<Owner> mOwner; // set on a view made here
};

} // namespace ZNTCocoaGUICoreLib
