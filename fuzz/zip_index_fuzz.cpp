// A zip's index and its entries' bytes read from arbitrary bytes: reading
// must neither crash, read outside the file nor hang, and every entry it
// hands bytes for must have the size its directory promised.
#include "ebook/extraction/ZipFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as a file without touching the disk.
    const int fd = memfd_create("zip", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    {
        ZipFile zip(QStringLiteral("/proc/self/fd/") + QString::number(fd), nullptr);
        if (const ZipDirectory* index = zip.index()) {
            for (const ZipDirectory::Entry& entry : index->entries()) {
                const auto offset = zip.dataOffset(entry);
                if (!offset)
                    continue;
                qint64 handed = 0;
                const auto take = [&](const char*, qint64 n, qint64) {
                    handed += n;
                    return handed <= 1024 * 1024; // a lying size stops here, as the caps would
                };
                if (zip.readData(entry, *offset, take) == ZipFile::Result::Read && handed != entry.size)
                    std::abort();
            }
        }
    }
    ::close(fd);
    return 0;
}
