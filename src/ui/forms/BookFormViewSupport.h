#pragma once
// Small helpers shared by the sources of BookFormView. Event-loop thread.

#include "base/AppLocalizedLists.h"
#include "base/LocalizedText.h"
#include "model/book/AppModelEnvironment.h"

#include <QString>

namespace bookform {

inline const AppLocalizedLists& lists()
{
    return AppModelEnvironment::shared()->localizedLists();
}

} // namespace bookform
