#pragma once
// ZNTSearchField: a search field drawn in code around a borderless line edit
// (TextPart): a frame with round ends (blue while the text part has the
// focus), a magnifier at the left (darker while the window is active) and a
// round reset button at the right that shows while there is text.
//   Return (with or without modifiers)  selects the text, raises Search
//   another key with Alt, Ctrl or Meta  raises KeyDownWithModifiers; true
//                                       consumes it (Shift alone is typing).
//                                       The window's own shortcuts (QAction,
//                                       QShortcut) keep working as in any
//                                       line edit: they never reach the field.
//   a click on the reset button         empties the text, then raises Reset
//   live mode                           Search after each change leaving text
// The field is always 22 high and at least 80 wide.
// The magnifiers are prepared once at the ratio the field paints at, and
// again when that ratio changes.
// Event-loop thread only; Qt owns the field and its text part.

#include "platform/gui/ZNTContainerControl.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <array>
#include <functional>
#include <optional>

class QLineEdit;

class ZNTSearchField : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit ZNTSearchField(QWidget* parent = nullptr);

    bool live = false;

    QString text() const;
    void setText(const QString& text);
    qint64 textSize() const;
    void setTextSize(qint64 points);
    QString textFont() const;
    void setTextFont(const QString& family);
    QColor textColor() const;
    void setTextColor(const QColor& colour);

    // Takes the keyboard focus away from the text part to the field itself.
    // (Hides QWidget::clearFocus, which would leave no widget focused.)
    void clearFocus();

    QLineEdit* textPart() const { return mTextPart; }
    std::optional<QRect> resetBox() const { return mResetBox; }
    bool hasTextFocus() const { return mFocus; }
    bool isActive() const { return mActive; }
    bool isResetPressed() const { return mPressed; }

    std::function<void()> searchHandler;
    std::function<void()> openHandler;
    std::function<void()> activateHandler;
    std::function<void()> deactivateHandler;
    std::function<void()> resizedHandler;
    std::function<void()> resetHandler;
    std::function<bool(const QString& key)> keyDownWithModifiersHandler;

protected:
    virtual void onSearch();
    virtual void onOpen();
    virtual void onActivate();
    virtual void onDeactivate();
    virtual void onResized();
    virtual void onReset();
    virtual bool onKeyDownWithModifiers(const QString& key);

    // The text part's events.
    virtual void TextPart_GotFocus();
    virtual void TextPart_LostFocus();
    virtual bool TextPart_KeyDown(QKeyEvent* event);
    virtual void TextPart_TextChange();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void p_drawMagnify(qreal ratio);
    void p_drawResetButton(QPainter& painter);
    bool pp_inResetBox(const QPoint& p) const;

    QLineEdit* mTextPart = nullptr;
    bool mFocus = false;
    bool mActive = false;
    bool mPressed = false;
    bool mClaimed = false;    // a press on the reset button routes the drags and the release here
    bool mHoldFocus = false;  // clearFocus(): keep the focus on the field itself
    bool mOpened = false;
    std::optional<QRect> mResetBox;
    std::array<QImage, 2> mMagnify; // active, inactive
    qreal mMagnifyRatio = 0;
};
