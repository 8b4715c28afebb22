#pragma once
// The localised texts of the library panes: a key looked up in the default
// table (the key itself without a translation), with its first "^0"
// replaced by value; a translation's later "^0" stays as written.
// Any thread.

#include "base/ZNTBundledApp.h"

#include <QString>

inline QString libraryText(const QString& key)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(key);
}

inline QString libraryText(const QString& key, const QString& value)
{
    QString text = libraryText(key);
    const qsizetype at = text.indexOf(QLatin1String("^0"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}
