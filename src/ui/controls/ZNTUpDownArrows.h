#pragma once
// A pair of drawn up and down arrows: a press on the upper half raises Up,
// on the lower half Down. Takes no focus. Event-loop thread only; Qt owns it
// through its parent.

#include <QWidget>
#include <functional>

class ZNTUpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit ZNTUpDownArrows(QWidget* parent = nullptr);

    std::function<void()> upHandler;
    std::function<void()> downHandler;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int mPressedHalf = 0; // -1 up, 1 down, 0 none: drawn darker while held
};
