#pragma once
// Saves a widget's grab() for a person to look at, when FOLVANE_SCREENSHOTS
// names a folder; otherwise does nothing.

#include <QDir>
#include <QImage>
#include <QWidget>

inline void saveScreenshot(const QImage& picture, const QString& name)
{
    const QString folder = qEnvironmentVariable("FOLVANE_SCREENSHOTS");
    if (folder.isEmpty() || picture.isNull())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

inline void saveScreenshot(QWidget* widget, const QString& name)
{
    if (widget)
        saveScreenshot(widget->grab().toImage(), name);
}
