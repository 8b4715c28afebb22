#pragma once
// TopHeaderView: the bar across the top of a pane. It paints the resource
// picture "tb_background.tiff" stretched to its height (never its width) and
// repeated from the left edge, then raises Paint so that its owner draws on
// top with the same painter. The picture is read once, at the first paint,
// and kept; a missing resource leaves the background undrawn.
// Event-loop thread only; Qt owns the bar through its parent.

#include "platform/gui/ZNTContainerControl.h"

#include <QImage>
#include <functional>

class TopHeaderView : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit TopHeaderView(QWidget* parent = nullptr);

    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;

    // Paints this picture instead of the resource from now on.
    void testOnlySetBackground(const QImage& picture);

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas);

    void paintEvent(QPaintEvent* event) override;

private:
    QImage mBackground;
    bool mBackgroundRead = false;
};
