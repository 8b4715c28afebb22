#pragma once
// The one way code above the application base writes "the localised text of
// key": a key (the English text) looked up in the default table of the
// shared application object, the key itself without a translation. A file
// that wants it shorter includes this rather than defining its own helper,
// whose name would clash with a neighbour's in a merged (unity) source.
// Any thread (the look-ups of ZNTBundledApp are); nothing here fails.

#include "base/ZNTBundledApp.h"

#include <QString>
#include <QStringList>

// The shared application object.
inline ZNTApplicationLib::ZNTBundledApp& bundledApp()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

inline QString localizedText(const QString& key)
{
    return bundledApp().localizedString(key);
}

// key in UTF-8.
inline QString localizedText(const char* key)
{
    return localizedText(QString::fromUtf8(key));
}

// The text of key with its placeholders ("^0", "^1"...) filled by values.
inline QString localizedText(const char* key, const QStringList& values)
{
    return bundledApp().localizedFormat(QString::fromUtf8(key), values);
}
