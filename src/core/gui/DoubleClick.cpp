#include "core/gui/DoubleClick.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

#include <cstdlib>

namespace ZNTCoreLib {

namespace {

constexpr int kDefaultIntervalMs = 400;
constexpr int kDefaultDistance = 5;

// The style hints, or none where the program made no QGuiApplication (qGuiApp
// would cast any application object).
const QStyleHints* styleHints()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::styleHints() : nullptr;
}

} // namespace

qint64 OSDoubleClickTime()
{
    const QStyleHints* hints = styleHints();
    const qint64 ms = hints ? hints->mouseDoubleClickInterval() : kDefaultIntervalMs;
    return ms * 60 / 1000; // whole ticks, truncated as the seconds times 60 would be
}

bool OSDoubleClickPointsAreCloseEnough(const QPoint& first, const QPoint& second)
{
    const QStyleHints* hints = styleHints();
    const int limit = hints ? hints->mouseDoubleClickDistance() : kDefaultDistance;
    if (std::abs(first.y() - second.y()) > limit)
        return false;
    return std::abs(first.x() - second.x()) <= limit;
}

} // namespace ZNTCoreLib
