#pragma once
// The small drawn arrow that marks a menu button: a filled triangle facing
// right (code 0) or down (code 3) in its own box, dark while enabled and
// light while disabled. It takes no mouse or keyboard input: presses go to
// the button below it. Event-loop thread only; Qt owns it through its parent.

#include "ui/controls/ZNTControlDrawing.h"

#include <QWidget>

class ZNTPopupArrow : public QWidget {
    Q_OBJECT
public:
    explicit ZNTPopupArrow(QWidget* parent = nullptr);

    qint64 facing() const { return mFacing; }
    void setFacing(qint64 facing); // 0 right, 3 down; other codes draw down

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 mFacing = 3;
};
