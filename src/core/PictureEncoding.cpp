/*
 * Keeps one process-wide encoder pointer in an atomic and passes picture variants through it,
 * giving nullopt when no bytes result.
 */
#include "core/PictureEncoding.h"

#include <atomic>

namespace {
std::atomic<PictureEncoder> gEncoder{nullptr};
}

void setPictureEncoder(PictureEncoder encoder)
{
    gEncoder.store(encoder);
}

bool variantIsPicture(const QVariant& v)
{
    const char* name = v.metaType().name();
    return name && (qstrcmp(name, "QImage") == 0 || qstrcmp(name, "QPixmap") == 0);
}

std::optional<QByteArray> encodePicture(const QVariant& v)
{
    // Loaded once, so the pointer tested for null is the one called.
    const PictureEncoder encoder = gEncoder.load();
    if (!encoder || !variantIsPicture(v))
        return std::nullopt;
    QByteArray bytes = encoder(v);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}
