// The header check of MOBI, PRC, AZW and AZW3 books on arbitrary bytes: it
// must answer (read or unreadable) without crashing, whatever the Palm
// database header, record list, record 0 and MOBI header claim.
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/MobiHeader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as a file without touching the disk.
    const int fd = memfd_create("mobi", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == ssize_t(size)) {
        const qint64 status = MobiHeader::status(QStringLiteral("/proc/self/fd/") + QString::number(fd));
        if (status != 0 && status != ExtractionStatus::kUnreadable && status != ExtractionStatus::kTooLarge)
            std::abort();
    }
    ::close(fd);
    return 0;
}
