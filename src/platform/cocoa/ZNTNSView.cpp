/*
 * Puts hierarchy, stacking, visibility and geometry calls straight through to the wrapped QWidget,
 * so that wrappers on one widget agree. Views made by a constructor share an Owner among their
 * copies; wrappers from of(), and so those subViews() returns, keep nothing alive. The calls that
 * replace subviews are built on addSubview() and removeFromSuperView().
 */
#include "platform/cocoa/ZNTNSView.h"

#include <algorithm>

namespace ZNTCocoaGUICoreLib {

// Deletes a view made by a wrapper once no wrapper holds it, unless Qt owns
// it by then (it has a parent).
struct ZNTNSView::Owner {
    // Turns null when Qt deletes the widget with its parent, so the destructor does not delete it
    // a second time.
    QPointer<QWidget> widget;
    ~Owner()
    {
        if (widget && !widget->parent())
            delete widget.data();
    }
};

ZNTNSView::ZNTNSView()
{
    pp_create(QRect(0, 0, 0, 0));
}

ZNTNSView::ZNTNSView(const QRect& frame)
{
    pp_create(frame);
}

ZNTNSView::ZNTNSView(qint64 x, qint64 y, qint64 width, qint64 height)
{
    pp_create(QRect(int(x), int(y), int(width), int(height)));
}

void ZNTNSView::pp_create(const QRect& frame)
{
    auto* view = new QWidget;
    view->setGeometry(frame);
    mWidget = view;
    mOwner = std::make_shared<Owner>();
    mOwner->widget = view;
}

ZNTNSView ZNTNSView::of(QWidget* widget)
{
    return ZNTNSView(widget);
}

void ZNTNSView::addSubview(const ZNTNSView& view)
{
    QWidget* child = view.widget();
    if (!isValid() || !child || child == widget())
        return;
    // setParent() hides a widget; one that was not hidden on purpose shows again.
    const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Read beforehand because setParent() moves the widget to 0, 0 in its new parent.
    const QRect frame = child->geometry();
    child->setParent(widget());
    child->setGeometry(frame);
    if (!hidden)
        child->show();
}

void ZNTNSView::removeFromSuperView(bool needsDisplay) const
{
    QWidget* view = widget();
    if (!view || !view->parentWidget())
        return;
    QWidget* former = view->parentWidget();
    view->hide();
    view->setParent(nullptr);
    if (needsDisplay)
        former->update();
}

void ZNTNSView::replaceSubview(const ZNTNSView& old, const ZNTNSView& replacement)
{
    QWidget* oldView = old.widget();
    QWidget* newView = replacement.widget();
    if (!isValid() || !oldView || !newView || oldView->parentWidget() != widget() || oldView == newView)
        return;
    addSubview(replacement);
    // Only siblings can be stacked, hence addSubview() first. A view from elsewhere turns A, old,
    // C into A, old, C, new, then A, new, old, C, and A, new, C once old leaves. It keeps its own
    // frame.
    newView->stackUnder(oldView);
    old.removeFromSuperView();
}

void ZNTNSView::refresh()
{
    if (isValid())
        widget()->update();
}

void ZNTNSView::refreshRect(const ZNTMacOSCoreLib::OSRect& rect)
{
    // Rounds outwards so that partly covered pixels are repainted too: 1.5, 1.5, 2, 2 becomes 1,
    // 1, 3, 3.
    if (isValid())
        widget()->update(rect.toAlignedRect());
}

QList<ZNTNSView> ZNTNSView::subViews() const
{
    QList<ZNTNSView> views;
    if (!isValid())
        return views;
    for (QObject* child : widget()->children()) {
        auto* view = qobject_cast<QWidget*>(child);
        // A dialog or other window parented to this view is a child object but not a subview.
        if (view && !view->isWindow())
            views.append(of(view));
    }
    return views;
}

void ZNTNSView::setSubViews(const QList<ZNTNSView>& views)
{
    if (!isValid())
        return;
    // subViews() returns a list of its own, so removing views does not disturb the loop.
    for (const ZNTNSView& current : subViews()) {
        const bool kept = std::any_of(views.begin(), views.end(),
                                      [&](const ZNTNSView& v) { return v.isSameView(current); });
        if (!kept)
            current.removeFromSuperView();
    }
    for (const ZNTNSView& view : views) {
        addSubview(view);
        if (view.widget())
            view.widget()->raise(); // in the order given, the last on top
    }
}

bool ZNTNSView::visible() const
{
    // The view's own state: it can be true while a hidden parent keeps the view off the screen.
    return !isValid() || !widget()->isHidden();
}

void ZNTNSView::setVisible(bool visible)
{
    if (isValid())
        widget()->setVisible(visible);
}

ZNTMacOSCoreLib::OSRect ZNTNSView::nsBounds() const
{
    return isValid() ? ZNTMacOSCoreLib::OSRect(widget()->rect()) : ZNTMacOSCoreLib::OSRect();
}

void ZNTNSView::setNsBounds(const ZNTMacOSCoreLib::OSRect& bounds)
{
    // Only the size is taken, rounded to whole pixels; the origin is ignored.
    if (isValid())
        widget()->resize(bounds.size().toSize());
}

ZNTMacOSCoreLib::OSRect ZNTNSView::nsFrame() const
{
    return isValid() ? ZNTMacOSCoreLib::OSRect(widget()->geometry()) : ZNTMacOSCoreLib::OSRect();
}

void ZNTNSView::setNsFrame(const ZNTMacOSCoreLib::OSRect& frame)
{
    if (isValid())
        widget()->setGeometry(frame.toRect());
}

} // namespace ZNTCocoaGUICoreLib
