#pragma once
// The two system settings by which a double click is told from two clicks,
// from Qt's style hints (the platform's own settings where it has them).
// Call on the GUI thread once a QGuiApplication exists; without one, Qt's
// defaults are used (400 ms, 5 pixels). Nothing fails.

#include <QPoint>
#include <QtGlobal>

namespace ZNTCoreLib {

// The longest time between the clicks, in ticks (sixtieths of a second),
// truncated: 500 ms gives 30, 510 ms gives 30.
qint64 OSDoubleClickTime();

// Whether the two click points are near enough: each coordinate differs by
// at most the style hint's double-click distance (5 by default), inclusive.
bool OSDoubleClickPointsAreCloseEnough(const QPoint& first, const QPoint& second);

} // namespace ZNTCoreLib
