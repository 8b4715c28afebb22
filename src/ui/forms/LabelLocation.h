#pragma once
// LabelLocation: a label that shows one web location (a DBLocation of type
// "urlType") as a link: its label (or the default text when it has none),
// underlined, in the link colour; the pointer becomes a pointing hand over
// it and a click asks the application to open its address
// ("showURLRequired", data a Pair: the address's bytes and whether Alt, the
// Option key, was held at the release; the application opens only what
// UrlOpener allows). Without a location it shows the default text in the
// no-link colour and is a plain label whose presses go to its holder.
//
// Events (a point is inside when 0 <= x <= width and 0 <= y <= height):
//   event     with a location                      without one
//   Open      link and hover colours blue (0, 0, 255), no-link colour black,
//             then the holder's Open (so the holder may change them), then
//             the label is drawn with them
//   Enter     pointing hand, hover colour, holder's  the holder's Enter
//             Enter
//   Exit      arrow, link colour, holder's Exit     arrow, no-link colour,
//                                                   holder's Exit
//   Press     link colour; taken, the holder hears  no-link colour; taken
//             nothing                               when the holder's
//                                                   MouseDown answers true
//   Drag      pointing hand inside, arrow outside (starts no drag)
//   Release   inside: posts "showURLRequired";      inside: the holder's
//             outside: nothing                      MouseUp; outside: nothing
// The colour a press sets stays until the pointer leaves or the label is
// updated. Until Open every colour is black and the default text empty.
//
// setLocation takes none or a location of type "urlType"; any other is
// ignored (the label keeps what it showed). setLinkColor and
// setDefaultText redraw at once; setNoLinkColor and setLinkOverColor are
// used from the next update. invalidate() and refresh() derive text, colour
// and underline from the location again (a hovered link goes back to the
// link colour).
//
// Event-loop thread only; Qt owns it through its parent.

#include "database/records/DBLocation.h"

#include <QColor>
#include <QLabel>
#include <functional>

class LabelLocation : public QLabel {
    Q_OBJECT
public:
    explicit LabelLocation(QWidget* parent = nullptr);

    DBLocationRef location() const { return mLocation; }
    void setLocation(const DBLocationRef& location);
    QColor linkColor() const { return mLinkColor; }
    void setLinkColor(const QColor& colour);
    QColor noLinkColor() const { return mNoLinkColor; }
    void setNoLinkColor(const QColor& colour) { mNoLinkColor = colour; }
    QColor linkOverColor() const { return mHoverColor; }
    void setLinkOverColor(const QColor& colour) { mHoverColor = colour; }
    QString defaultText() const { return mDefaultText; }
    void setDefaultText(const QString& text);

    void invalidate(bool eraseBackground = true);
    void refresh(bool eraseBackground = true);

    // The colour the text is drawn in now.
    QColor textColor() const;

    // The holder's events.
    std::function<void()> openHandler;
    std::function<void()> mouseEnterHandler;
    std::function<void()> mouseExitHandler;
    std::function<bool(int x, int y)> mouseDownHandler;
    std::function<void(int x, int y)> mouseUpHandler;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void p_update();
    void pp_setTextColor(const QColor& colour);
    bool pp_inside(const QPoint& at) const;

    DBLocationRef mLocation;
    QString mDefaultText;
    QColor mLinkColor = Qt::black;
    QColor mNoLinkColor = Qt::black;
    QColor mHoverColor = Qt::black;
    bool mPressed = false;                           // a press of ours is held
};
