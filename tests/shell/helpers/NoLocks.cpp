// Loaded into the real program (LD_PRELOAD) by the shell's tests: flock(2)
// on files under the folders FV_NO_LOCKS_UNDER names (separated by ":")
// fails with ENOLCK, as on a file system that keeps no locks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool isUnderNoLocks(int fd)
{
    const char* folders = std::getenv("FV_NO_LOCKS_UNDER");
    if (!folders || !*folders)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    for (const char* folder = folders; *folder;) {
        const char* end = std::strchr(folder, ':');
        const size_t size = end ? size_t(end - folder) : std::strlen(folder);
        if (size > 0 && std::strncmp(target, folder, size) == 0 && (target[size] == '/' || target[size] == '\0'))
            return true;
        if (!end)
            break;
        folder = end + 1;
    }
    return false;
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    const int saved = errno;
    if (isUnderNoLocks(fd)) {
        errno = ENOLCK;
        return -1;
    }
    errno = saved;
    return real(fd, operation);
}
