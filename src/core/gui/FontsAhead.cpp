#include "core/gui/FontsAhead.h"

#include "core/ThreadHandOver.h"

#include <QThreadPool>

#include <fontconfig/fontconfig.h>

namespace ZNTCoreLib {

void zntReadFontConfigurationAhead()
{
    // FcInit keeps the configuration for the process (Qt's FcInit then
    // answers from it); its result says only whether one was read.
    QThreadPool::globalInstance()->start(ThreadHandOver::task([] { FcInit(); }));
}

} // namespace ZNTCoreLib
