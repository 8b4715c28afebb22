#include "core/SystemBridges.h"

#include <QLocale>

namespace ZNTCoreLib {

QString OSSystemLanguage()
{
    return QLocale::system().uiLanguages().value(0);
}

} // namespace ZNTCoreLib
