#pragma once
// Small helpers shared by the sources of BookFormView. Event-loop thread.

#include "base/AppLocalizedLists.h"
#include "base/ZNTBundledApp.h"
#include "model/book/AppModelEnvironment.h"

#include <QString>

namespace bookform {

inline QString localizedText(const char* key)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QString::fromUtf8(key));
}

inline const AppLocalizedLists& lists()
{
    return AppModelEnvironment::shared()->localizedLists();
}

} // namespace bookform
