#pragma once
// The system's limits on what the process may hold open.

#include <QtGlobal>

namespace ZNTCoreLib {

// Raises the process's soft limit of open descriptors to its hard limit
// (desktops start programs at 1,024, far below what a server with many
// clients and their files needs) and answers the soft limit now. Safe to
// call again and from any thread: a limit already raised stays.
qint64 zntRaiseDescriptorLimit();

} // namespace ZNTCoreLib
