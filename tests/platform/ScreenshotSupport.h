#pragma once
// Saves a widget's grab() for a person to look at, when FOLVANE_SCREENSHOTS
// names a folder; otherwise does nothing.

#include <QDir>
#include <QWidget>

inline void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("FOLVANE_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
