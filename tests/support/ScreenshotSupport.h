#pragma once
// Saves a picture, or a widget's grab(), for a person to look at, when
// FOLVANE_SCREENSHOTS names a folder; otherwise does nothing. The widget
// forms are there only in test programs that link Qt Widgets.

#include <QDir>
#include <QImage>
#include <QPainter>
#ifdef QT_WIDGETS_LIB
#include <QWidget>
#endif

inline void saveScreenshot(const QImage& picture, const QString& name)
{
    const QString folder = qEnvironmentVariable("FOLVANE_SCREENSHOTS");
    if (folder.isEmpty() || picture.isNull())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

#ifdef QT_WIDGETS_LIB
inline void saveScreenshot(QWidget* widget, const QString& name)
{
    if (widget)
        saveScreenshot(widget->grab().toImage(), name);
}

// widget as a person sees it with a window of its own standing over it (a
// popover's): widget's grab with over's grab painted where over stands.
// Just widget's grab when over is none or hidden.
inline QImage grabWithWindowOver(QWidget* widget, QWidget* over)
{
    QImage image = widget->grab().toImage();
    if (over && over->isVisible()) {
        QPainter painter(&image);
        painter.drawPixmap(widget->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))), over->grab());
    }
    return image;
}
#endif
