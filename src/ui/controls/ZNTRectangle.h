#pragma once
// ZNTRectangle: a drawn rectangle filling its bounds: the fill colour inside
// a border of borderWidth pixels, whose top and left edges take the
// top-left colour and whose bottom and right edges the bottom-right colour
// (the bottom-left and top-right corner pixels go to the top-left one). A
// width of 0 draws no border; an invalid fill colour fills nothing.
// Takes no focus. Event-loop thread only; Qt owns it through its parent.

#include <QColor>
#include <QWidget>

class ZNTRectangle : public QWidget {
    Q_OBJECT
public:
    explicit ZNTRectangle(QWidget* parent = nullptr);

    QColor fillColor() const { return mFill; }
    void setFillColor(const QColor& colour);
    int borderWidth() const { return mBorderWidth; }
    void setBorderWidth(int width);
    QColor borderColorTopLeft() const { return mTopLeft; }
    void setBorderColorTopLeft(const QColor& colour);
    QColor borderColorBottomRight() const { return mBottomRight; }
    void setBorderColorBottomRight(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mFill = Qt::white;
    QColor mTopLeft = Qt::black;
    QColor mBottomRight = Qt::black;
    int mBorderWidth = 1;
};
