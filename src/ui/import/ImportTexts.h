#pragma once
// The localised texts of the import pane: a key looked up in the default
// table (the key itself without a translation), its "^0", "^1"... replaced
// by values in one pass. Any thread.

#include "base/ZNTBundledApp.h"

#include <QString>
#include <QStringList>

inline QString importText(const QString& key, const QStringList& values = {})
{
    const QString text = ZNTApplicationLib::ZNTBundledApp::shared().localizedString(key);
    return values.isEmpty() ? text : ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(text, values);
}
