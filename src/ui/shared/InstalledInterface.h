#pragma once
// InstalledInterface<Interface>: the one instance of an interface that the
// shell installs for the windows (the duplicates manager, the reader).
// Before anything is installed instance() is none, and callers do without.
// Event-loop thread only.

#include <utility>

template <class Interface>
class InstalledInterface {
public:
    static Interface* instance() { return sInstalled; }
    // Installs one (none removes it) and returns the one replaced.
    static Interface* install(Interface* installed) { return std::exchange(sInstalled, installed); }

private:
    static inline Interface* sInstalled = nullptr;
};
