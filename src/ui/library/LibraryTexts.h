#pragma once
// The localised texts of the library panes: a key looked up in the default
// table (the key itself without a translation), with its first "^0"
// replaced by value; a translation's later "^0" stays as written.
// Any thread.

#include "base/LocalizedText.h"
#include "core/TextUtilities.h"

#include <QString>

inline QString libraryText(const QString& key)
{
    return localizedText(key);
}

inline QString libraryText(const QString& key, const QString& value)
{
    return ZNTCoreLib::zntReplacedFirst(libraryText(key), QStringLiteral("^0"), value);
}
