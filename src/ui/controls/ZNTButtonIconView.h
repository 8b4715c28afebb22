#pragma once
// ZNTButtonIconView: a small button drawn from pictures, with a drawn menu
// arrow child (PopupMenuArrow). It shows one of four state pictures (normal,
// pressed, roll-over, disabled) and works in one of four styles:
//   0 push: a press shows the pressed picture; a release inside raises Action
//   1 toggle: each press flips value(); every change raises Action
//   2 menu to the right of the button, arrow facing right
//   3 menu below the button, arrow facing down
// Any other style is stored; presses then do nothing and the arrow hides.
// Every use is reported through Action: the chosen menu action, or nullptr.
// The keyboard: the button takes the focus by Tab (not by a click), shows it
// with a ring, and Space or Return presses it as a click does (a menu style
// opens its menu).
//
// Pictures: setIcons() takes the normal picture and optional pressed,
// disabled and roll-over ones of the same size; the missing pressed and
// disabled ones are derived once, there, from the normal picture when it has
// an alpha channel (its mask): pressed = colours over white x 100/255 at the
// same alpha; disabled = alpha x 200/255, in the colours over white, or flat
// grey 100 when the pressed picture was derived too. They keep the normal
// picture's device pixel ratio. The roll-over picture is never derived.
//
// Event-loop thread only; Qt owns the button through its parent. The menu
// stays its owner's (held weakly). Nothing here fails: a missing picture
// draws nothing.

#include "platform/gui/ZNTContainerControl.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <array>
#include <functional>

class QAction;

class ZNTPopupArrow;

class ZNTButtonIconView : public ZNTContainerControl {
    Q_OBJECT
public:
    // buttonStyles
    static constexpr qint64 kStylePush = 0;
    static constexpr qint64 kStyleToggle = 1;
    static constexpr qint64 kStyleMenuRight = 2;
    static constexpr qint64 kStyleMenuBelow = 3;
    // buttonStatus
    static constexpr qint64 kStatusNormal = 0;
    static constexpr qint64 kStatusPressed = 1;
    static constexpr qint64 kStatusRollOver = 2;

    explicit ZNTButtonIconView(QWidget* parent = nullptr);

    // Normal, pressed, disabled, roll-over (slots 0, 1, 3, 2). A null normal
    // picture changes nothing; a picture of another size than the normal one
    // is dropped. Does not repaint.
    void setIcons(const QImage& normal, const QImage& pressed = QImage(), const QImage& disabled = QImage(),
                  const QImage& rollOver = QImage());

    qint64 style() const { return mButtonStyle; }
    void setStyle(qint64 style);

    // True only in the toggle style while on. Setting it works only while
    // enabled in the toggle style, and raises Action when it changes.
    bool value() const;
    void setValue(bool on);

    QMenu* menu() const { return mMenu; }
    void setMenu(QMenu* menu) { mMenu = menu; } // no repaint, no arrow change

    bool dontDisplayMenuArrow = false;
    QVariant tag;

    qint64 status() const { return mButtonStatus; }
    ZNTPopupArrow* popupMenuArrow() const { return mArrow; }

    // Handlers for owners that do not subclass; the default hooks call them.
    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;
    std::function<void(QAction*)> actionHandler;
    std::function<void()> mouseEnterHandler;
    std::function<void()> mouseExitHandler;

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas); // after the picture
    virtual void onAction(QAction* item);                          // nullptr: no item
    virtual void onMouseEnter();
    virtual void onMouseExit();

    virtual void p_displayMenu();
    virtual QImage p_iconForStatus() const;
    virtual void p_iconsCreate();
    virtual void p_drawIcon(QPainter& painter);
    bool pp_isMouseOut(int x, int y) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pp_setStatus(qint64 status);
    // A press of the toggle or a menu style, by the mouse or a key: the
    // toggle flips, a menu opens. False for any other style.
    bool pp_pressToggleOrMenu();

    qint64 mButtonStyle = kStylePush;
    qint64 mButtonStatus = kStatusNormal;
    QPointer<QMenu> mMenu;
    std::array<QImage, 4> mIcons; // 0 normal, 1 pressed, 2 roll-over, 3 disabled
    ZNTPopupArrow* mArrow = nullptr;
    QPoint mArrowMargin;          // from the arrow's bottom-right corner to the button's
    bool mCaptured = false;       // a push-style press routes the drags and the release here
};
