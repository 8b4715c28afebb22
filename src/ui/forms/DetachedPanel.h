#pragma once
// DetachedPanel: what the panels that float over a window share (the
// reviews editor, the detached summary): a ZNTMovableView dragged by its
// body, drawn over the picture "tabletlikebackground" (png) stretched over
// it, that posts "windclosed" (the panel as sender, no data) once when it
// closes, whatever closes it. It holds no reference to its opener.
// Event-loop thread only; Qt owns it through its parent.

#include "ui/controls/ZNTMovableView.h"

#include <QVariant>

class DetachedPanel : public ZNTMovableView {
    Q_OBJECT
public:
    // Closes the panel and lets it go.
    void closeAndDelete();
    // Its designed size: a host that fits it to its hint keeps it so.
    QSize sizeHint() const override { return mDesignedSize; }

protected:
    explicit DetachedPanel(const QSize& size, QWidget* parent = nullptr);

    // Posts name through the application's notification centre.
    static void post(const QString& name, const QVariant& sender, const QVariant& data);
    // The background picture, decoded once.
    static QImage background();

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const QSize mDesignedSize;
    bool mClosedPosted = false;
};
