/*
 * Turns a stat result into a stamp through one shared conversion, so a descriptor and a path that
 * lead to the same unchanged file give equal stamps.
 */
#include "ebook/extraction/FileStamp.h"

#include <QFile>
#include <sys/stat.h>

namespace {

std::optional<FileStamp> stampOf(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileStamp{qint64(info.st_size), ns(info.st_mtim), ns(info.st_ctim), quint64(info.st_ino), quint64(info.st_dev)};
}

} // namespace

std::optional<FileStamp> FileStamp::ofDescriptor(int fd)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? stampOf(info) : std::nullopt;
}

std::optional<FileStamp> FileStamp::ofPath(const QString& path)
{
    struct stat info {};
    // stat() follows symbolic links, so the stamp is the target's, not the link's.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? stampOf(info) : std::nullopt;
}
