#pragma once
// ZNTPopoverable: a container view that can be shown in a popover. The host
// (a ZNTMacWindows::ZNTNSPopover or a ZNTPopupView) gives the view a weak
// reference to itself before it shows it; the view keeps it unchanged
// (mmPopoverRef) and uses it to close its host. The reference never keeps
// the host alive: it reads none once the host is gone.
// Event-loop thread only.

#include <QObject>
#include <QPointer>

class ZNTPopoverable {
public:
    virtual ~ZNTPopoverable() = default;

    virtual QPointer<QObject> nsPopoverRef() const = 0;
    virtual void setNsPopoverRef(const QPointer<QObject>& host) = 0;
};

// What a view does to dismiss itself through its reference: closes the
// system popover (Close) or the drawn popover (close) that hosts it. Answers
// false when the reference names neither (none given, or the host is gone):
// the view then closes in its own way.
bool closePopoverHost(const ZNTPopoverable& view);
