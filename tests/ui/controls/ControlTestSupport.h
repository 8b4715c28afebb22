#pragma once
// What the tests of the drawn controls share: a control rendered into an
// image at a device pixel ratio, pixel reads at logical places, mouse events
// delivered straight to a widget, and the grab saved for a person to look at
// (under FOLVANE_SCREENSHOTS, as u1a-<name>.png).

#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <cmath>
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

// The device pixels wholly inside logical pixel n along one axis at ratio r
// (at 1.5 a logical pixel covers one whole device pixel and halves of others).
inline int firstDevicePixel(int n, qreal r) { return int(std::ceil(n * r - 1e-9)); }
inline int lastDevicePixel(int n, qreal r) { return qMax(firstDevicePixel(n, r), int(std::floor((n + 1) * r + 1e-9)) - 1); }

// The device pixel at the top-left of logical point (x, y): the first one
// wholly inside that logical pixel, at any ratio.
inline QColor pixelAt(const QImage& image, int x, int y)
{
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(firstDevicePixel(x, r), firstDevicePixel(y, r));
}

// The colour at logical pixel (x, y) of a grab or render at any ratio: the
// device pixel at its centre, which lies wholly inside it at 1, 1.5 and 2.
inline QColor logicalColour(const QImage& image, int x, int y)
{
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(std::floor((x + 0.5) * r)), int(std::floor((y + 0.5) * r)));
}
inline QColor logicalColour(const QImage& image, const QPoint& at) { return logicalColour(image, at.x(), at.y()); }

// Every device pixel wholly inside the logical pixel (x, y) equals the colour within tolerance.
inline ::testing::AssertionResult logicalPixelIs(const QImage& image, int x, int y, const QColor& expected,
                                                  int tolerance = 1)
{
    const qreal r = image.devicePixelRatio();
    for (int py = firstDevicePixel(y, r); py <= lastDevicePixel(y, r); ++py) {
        for (int px = firstDevicePixel(x, r); px <= lastDevicePixel(x, r); ++px) {
            const QColor c = image.pixelColor(px, py);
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
