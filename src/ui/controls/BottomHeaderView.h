#pragma once
// BottomHeaderView: the bar along the bottom of a pane: a (208, 208, 208)
// border on its first row and a (239, 239, 239) body below it to its last
// row; then Paint lets its owner draw on top with the same painter.
// Event-loop thread only; Qt owns the bar through its parent.

#include "platform/gui/ZNTContainerControl.h"

#include <functional>

class BottomHeaderView : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit BottomHeaderView(QWidget* parent = nullptr);

    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas);

    void paintEvent(QPaintEvent* event) override;

private:
};
