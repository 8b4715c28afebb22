#pragma once
// FileAccessWatch: the seam through which tests see the file system calls
// that the project's own file helpers make: FolderItem's questions (stat),
// the atomic saves (zntSaveFile), the property-list writer, the settings
// writer and recursiveDelete (writes). The window tests install a watcher
// that fails a test when the event-loop thread touches a file while it
// handles an event (tests/support/InterfaceFileCheck.h).
//
// The program installs none: a helper then pays one atomic load. A watcher
// runs on the thread that touches the file, just before it does, and must
// not touch files through these helpers itself.
//
// An Allowance marks a place where the event-loop thread must touch files
// all the same; say why where one is made. While one lives on a thread,
// allowed() is true there and watchers let that thread's calls pass.
// Any thread.

#include <QString>

#include <atomic>

namespace FileAccessWatch {

enum class Access {
    Write,                                           // a file opened for writing, saved or deleted
    Stat,                                            // a question about an item on disk
};

using Watcher = void (*)(Access access, const QString& path);

namespace detail {
inline std::atomic<Watcher> gWatcher{nullptr};
inline thread_local int tAllowances = 0;
} // namespace detail

// None removes the watcher. Tests only, before the calls they watch.
inline void install(Watcher watcher)
{
    detail::gWatcher.store(watcher, std::memory_order_release);
}

inline void note(Access access, const QString& path)
{
    if (const Watcher watcher = detail::gWatcher.load(std::memory_order_acquire)) [[unlikely]]
        watcher(access, path);
}

inline bool allowed()
{
    return detail::tAllowances > 0;
}

class Allowance {
public:
    Allowance() { ++detail::tAllowances; }
    ~Allowance() { --detail::tAllowances; }
    Allowance(const Allowance&) = delete;
    Allowance& operator=(const Allowance&) = delete;
};

} // namespace FileAccessWatch
