#pragma once
// What the tests of the drawn controls share: a control rendered into an
// image at a device pixel ratio, pixel reads at logical places, mouse events
// delivered straight to a widget, and the grab saved for a person to look at
// (under FOLVANE_SCREENSHOTS, as u1a-<name>.png).

#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

// The widget painted on a transparent image at that ratio, in straight ARGB.
inline QImage renderAt(QWidget* widget, qreal ratio)
{
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    straight.setDevicePixelRatio(ratio);
    return straight;
}

// The device pixel at the top-left of logical point (x, y).
inline QColor pixelAt(const QImage& image, int x, int y)
{
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

// Every device pixel of the logical pixel (x, y) equals the colour within tolerance.
inline ::testing::AssertionResult logicalPixelIs(const QImage& image, int x, int y, const QColor& expected,
                                                  int tolerance = 1)
{
    const int r = int(image.devicePixelRatio());
    for (int dy = 0; dy < r; ++dy) {
        for (int dx = 0; dx < r; ++dx) {
            const QColor c = image.pixelColor(x * r + dx, y * r + dy);
            if (qAbs(c.red() - expected.red()) > tolerance || qAbs(c.green() - expected.green()) > tolerance
                || qAbs(c.blue() - expected.blue()) > tolerance || qAbs(c.alpha() - expected.alpha()) > tolerance)
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << ") ratio " << r << ": rgba(" << c.red() << ", " << c.green()
                       << ", " << c.blue() << ", " << c.alpha() << ") instead of rgba(" << expected.red() << ", "
                       << expected.green() << ", " << expected.blue() << ", " << expected.alpha() << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}
inline void press(QWidget* w, const QPoint& at, Qt::MouseButton b = Qt::LeftButton) { sendMouse(w, QEvent::MouseButtonPress, at, b); }
inline void drag(QWidget* w, const QPoint& at) { sendMouse(w, QEvent::MouseMove, at); }
inline void release(QWidget* w, const QPoint& at) { sendMouse(w, QEvent::MouseButtonRelease, at); }

inline void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(widget->mapToGlobal(QPoint(1, 1))));
    QApplication::sendEvent(widget, &event);
}
inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void saveGrab(QWidget* widget, const char* name)
{
    saveScreenshot(widget, QStringLiteral("u1a-") + QLatin1String(name));
}

template <class T>
bool spinUntilGone(const QPointer<T>& object)
{
    return spinUntil([&] { return object.isNull(); });
}
