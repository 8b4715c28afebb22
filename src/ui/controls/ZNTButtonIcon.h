#pragma once
// ZNTButtonIcon: a picture button drawn on a plain widget. It shows its
// normal, pressed, roll-over or disabled picture fitted to its own size,
// works as a push button (buttonStyle 0) or an on/off toggle (1), and may
// carry a menu that opens from a press, with a small arrow in its
// bottom-right corner. Action reports a click, a toggle, or a menu choice
// (menuValue() then holds the chosen action). The keyboard: the button takes
// the focus by Tab (not by a click), shows it with a ring, and Space or
// Return presses it as a click does (opening its menu when it has one).
//
// Pictures are made once, when they are set, at the button's size then and
// at the device pixel ratio it paints at; they are remade from the pictures
// given when that ratio changes, never when the button is resized. Missing
// pressed and disabled pictures are derived from the normal one and its mask
// (its alpha channel, opaque when it has none): pressed = colours over white
// x 135/255 at the mask's alpha; disabled = alpha x 250/255, in those colours
// or, when the pressed picture was derived too, flat grey 135.
//
// Event-loop thread only; Qt owns the button through its parent. The menu
// stays its owner's (held weakly). Nothing here fails: a null normal picture
// or mask changes nothing, and a state without a picture draws nothing.

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;


class ZNTButtonIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kStylePush = 0;
    static constexpr qint64 kStyleToggle = 1;

    explicit ZNTButtonIcon(QWidget* parent = nullptr);

    // The normal picture (required) and the pressed and disabled ones (null:
    // derived), each fitted to the button's size, proportions kept.
    void initWithIcons(const QImage& normal, const QImage& pressed = QImage(), const QImage& disabled = QImage());
    // All three derived from the icon with this mask (black opaque, white
    // transparent), both stretched to the button's size.
    void initWithIconAndMask(const QImage& icon, const QImage& mask);
    // Forgets the normal, pressed and disabled pictures and repaints at once;
    // the roll-over picture stays.
    void iconsReset();

    QString caption() const { return mCaption; }
    void setCaption(const QString& caption);

    QMenu* attachedMenu() const { return mMenu; }
    // Also takes the menu's default action: the first checked one, looking
    // into the first submenu met before any checked action.
    void setAttachedMenu(QMenu* menu);
    QAction* menuValue() const { return mMenuValue; }

    qint64 buttonStyle() const { return mButtonStyle; }
    void setButtonStyle(qint64 style); // 1 toggle, anything else push

    QImage rollOver() const { return mIconRollOver; }
    void setRollOver(const QImage& picture);

    // True while pressed (a toggle: on). Setting it works only while enabled
    // in the toggle style, and raises Action.
    bool value() const { return mStatus == 1; }
    void setValue(bool on);

    bool autoMenuArrow() const { return mAutoMenuArrow; }
    void setAutoMenuArrow(bool on);

    qint64 status() const { return mStatus; }
    QImage iconNormal() const { return mIconNormal; }
    QImage iconPressed() const { return mIconPressed; }
    QImage iconDisabled() const { return mIconDisabled; }

    std::function<void()> actionHandler;
    std::function<void()> mouseEnterHandler;
    std::function<void()> mouseExitHandler;
    std::function<void()> openHandler;

protected:
    virtual void onAction();
    virtual void onMouseEnter();
    virtual void onMouseExit();
    virtual void onOpen();

    virtual void p_captionInit(const QString& caption);
    virtual bool p_isMouseOut(qint64 x, qint64 y) const;
    virtual void p_drawButton();
    virtual void iconsCreate(const QImage& icon, const QImage& mask);
    virtual QAction* p_scanMenuForDefaultValue(QMenu* menu) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the pictures were made from, to remake them at another ratio.
    struct Sources {
        QImage normal, pressed, disabled, mask; // mask: only from initWithIconAndMask
        QImage rollOver;
        QSize size;                             // the button's size when they were set
        bool fromMask = false;
    };
    void pp_build(qreal ratio);
    QImage pp_fitted(const QImage& picture) const;
    void pp_drawMenuArrow(QPainter& painter);
    // A push-style press with a menu: the menu opens at once and its choice
    // raises Action.
    void pp_openMenu();

    QString mCaption;
    QImage mIconNormal;
    QImage mIconPressed;
    QImage mIconDisabled;
    qint64 mStatus = 0;
    QPointer<QMenu> mMenu;
    QPointer<QAction> mMenuValue;
    qint64 mButtonStyle = kStylePush;
    qint64 mGlobalTop = 0;
    qint64 mGlobalLeft = 0;
    QImage mIconRollOver;
    bool mAutoMenuArrow = true;

    Sources mSources;
    qreal mRatio = 1;         // the ratio the pictures are made at
    bool mCaptured = false;   // a push-style press routes the drags and the release here
};
