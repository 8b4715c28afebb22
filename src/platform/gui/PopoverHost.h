#pragma once
// PopoverHost: a frameless window that shows a pane beside an anchor
// rectangle, with an arrow pointing at the anchor from the side it opened on.
//
// showPane() takes the pane out of its place (parent, geometry, visibility
// and, when it sits in a layout, its slot there) and closePane() puts it
// back exactly; destroying a showing host gives the pane back too. The host
// opens next to the preferred edge of the anchor; when the screen has no
// room there it flips to the opposite edge, and it slides along that edge to
// stay on the screen while its arrow keeps pointing at the anchor's middle.
// A transient host closes by itself on a click outside it or on Escape
// inside it, once shouldCloseHandler (when set) agrees; a host that is not
// transient closes only through closePane().
//
// Event-loop thread only. Qt owns the host through its parent; the host
// never owns the pane: a pane without a parent goes back to having none (its
// owner keeps it); one whose parent was destroyed while it was shown stays,
// hidden, with the host and goes with it.

#include "core/gui/ZNTGUIUtilities.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLayout;

class PopoverHost : public QWidget {
    Q_OBJECT
public:
    explicit PopoverHost(QWidget* parent = nullptr);
    ~PopoverHost() override;

    bool isTransient() const { return mTransient; }
    void setTransient(bool transient);
    // Asked before a transient host closes by itself: false keeps it open.
    std::function<bool()> shouldCloseHandler;

    // anchorRect is in anchor's coordinates. A host already showing a pane
    // gives it back first. Nothing happens without a pane or an anchor.
    void showPane(QWidget* pane, QWidget* anchor, const QRect& anchorRect, ZNTGUIUtilities::rectEdge preferredEdge);
    void closePane();

    QWidget* pane() const { return mPane; }
    bool isShowingPane() const { return !mPane.isNull(); }
    // The side of the anchor the host opened on, after any flip.
    ZNTGUIUtilities::rectEdge edge() const { return mEdge; }
    // The tip of the arrow, in screen coordinates.
    QPoint arrowTip() const;

    static constexpr int kArrow = 10;  // depth of the arrow
    static constexpr int kMargin = 6;  // between the border and the pane

Q_SIGNALS:
    void willShow();
    void didShow();
    void willClose();
    void didClose();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Place {
        bool hadParent = false;
        QPointer<QWidget> parent;
        QRect geometry;
        bool visible = false;
        QPointer<QLayout> layout;       // the layout that held the pane, if any
        QPointer<QWidget> placeholder;  // holds the pane's slot in that layout
    };

    void pp_requestClose();
    void pp_takePane(QWidget* pane);
    void pp_returnPane();
    QSize pp_hostSize(ZNTGUIUtilities::rectEdge edge) const;
    QPoint pp_contentOrigin() const;

    QPointer<QWidget> mPane;
    Place mPlace;
    bool mTransient = true;
    ZNTGUIUtilities::rectEdge mEdge = ZNTGUIUtilities::rectEdge::bottom;
    int mArrowOffset = 0; // along the arrow's side, from the host's corner
};
