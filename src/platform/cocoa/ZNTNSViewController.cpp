/*
 * Setting the view also repoints the base's handle, so isValid() follows it.
 */
#include "platform/cocoa/ZNTNSViewController.h"

namespace ZNTCocoaGUICoreLib {

void ZNTNSViewController::setView(const ZNTNSView& view)
{
    mView = view;
    mWidget = view.widget();
}

} // namespace ZNTCocoaGUICoreLib
