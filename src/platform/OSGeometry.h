#pragma once
// The rectangle, size, point and range that pass between the views, the
// popovers and the PDF pages. On this platform they are Qt's own values:
// 64-bit floating-point fields in the usual order (x, y, width, height).
// Plain values, callable from any thread.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>

namespace ZNTMacOSCoreLib {

using OSRect = QRectF;
using OSSize = QSizeF;
using OSPoint = QPointF;

struct OSRange {
    qint64 location = 0;
    qint64 length = 0;
};

inline OSRange CFRangeMake(qint64 location, qint64 length) { return OSRange{location, length}; }

} // namespace ZNTMacOSCoreLib
