#pragma once
// Where a page's points are. The program speaks PDF user space (origin and
// y axis as the file has them, in points); poppler's text and rendering
// speak display space: the crop box turned by the page's rotation, origin
// top left, y down, 1 unit per point. A plain value: any thread.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ZNTPDFLib {

struct PdfPageGeometry {
    QRectF crop;        // user space: x, y of the lower left corner, width, height
    int rotation = 0;   // 0, 90, 180 or 270, clockwise on display

    QSizeF displaySize() const
    {
        return rotation % 180 ? QSizeF(crop.height(), crop.width()) : crop.size();
    }

    QPointF toUser(QPointF d) const
    {
        const double x1 = crop.left(), y1 = crop.top(), x2 = crop.right(), y2 = crop.bottom();
        switch (rotation) {
        case 90: return {x1 + d.y(), y1 + d.x()};
        case 180: return {x2 - d.x(), y1 + d.y()};
        case 270: return {x2 - d.y(), y2 - d.x()};
        default: return {x1 + d.x(), y2 - d.y()};
        }
    }

    QPointF toDisplay(QPointF u) const
    {
        const double x1 = crop.left(), y1 = crop.top(), x2 = crop.right(), y2 = crop.bottom();
        switch (rotation) {
        case 90: return {u.y() - y1, u.x() - x1};
        case 180: return {x2 - u.x(), u.y() - y1};
        case 270: return {y2 - u.y(), x2 - u.x()};
        default: return {u.x() - x1, y2 - u.y()};
        }
    }

    // Turns by multiples of 90 degrees keep rectangles upright, so two
    // corners carry a rectangle across.
    QRectF toUser(const QRectF& d) const { return QRectF(toUser(d.topLeft()), toUser(d.bottomRight())).normalized(); }
    QRectF toDisplay(const QRectF& u) const { return QRectF(toDisplay(u.topLeft()), toDisplay(u.bottomRight())).normalized(); }
};

} // namespace ZNTPDFLib
