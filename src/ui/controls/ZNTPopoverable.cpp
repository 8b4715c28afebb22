/*
 * Finds out which of the two popover kinds the view's reference names and closes it; qobject_cast
 * gives null for a null host, so a vanished one ends in false.
 */
#include "ui/controls/ZNTPopoverable.h"

#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"

bool closePopoverHost(const ZNTPopoverable& view)
{
    QObject* host = view.nsPopoverRef().data();
    if (auto* popover = qobject_cast<ZNTMacWindows::ZNTNSPopover*>(host)) {
        popover->Close();
        return true;
    }
    if (auto* drawn = qobject_cast<ZNTPopupView*>(host)) {
        drawn->close();
        return true;
    }
    return false;
}
