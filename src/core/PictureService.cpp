/*
 * Holds one shared service behind a mutex and forwards picture requests to it. Each forwarding
 * function takes its own reference through pictureService(), so the lock is already released while
 * the service works, and a service replaced meanwhile lives until the call ends.
 */
#include "core/PictureService.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex gServiceMutex;
PictureServiceRef gService; // guarded by gServiceMutex

} // namespace

PictureServiceRef installPictureService(PictureServiceRef service)
{
    QMutexLocker lock(&gServiceMutex);
    // After the swap the parameter holds the former service, so it goes back to the caller rather
    // than being destroyed under the lock.
    std::swap(gService, service);
    return service;
}

PictureServiceRef pictureService()
{
    QMutexLocker lock(&gServiceMutex);
    return gService;
}

bool variantIsPicture(const QVariant& value)
{
    if (const PictureServiceRef service = pictureService())
        return service->isPicture(value);
    // name() is null for an invalid variant, hence the test before qstrcmp.
    const char* name = value.metaType().name();
    return name && (qstrcmp(name, "QImage") == 0 || qstrcmp(name, "QPixmap") == 0);
}

QVariant decodedPicture(const QByteArray& bytes)
{
    const PictureServiceRef service = pictureService();
    return service && !bytes.isEmpty() ? service->decode(bytes) : QVariant();
}

QByteArray encodedPicture(const QVariant& picture, const char* format)
{
    const PictureServiceRef service = pictureService();
    return service && format ? service->encode(picture, format) : QByteArray();
}

std::optional<QByteArray> pngOfPicture(const QVariant& value)
{
    const PictureServiceRef service = pictureService();
    if (!service || !service->isPicture(value))
        return std::nullopt;
    QByteArray png = service->encode(value, "PNG");
    if (png.isEmpty())
        return std::nullopt;
    return png;
}

std::optional<QByteArray> scaledCoverBytes(const QByteArray& picture, int width, int height)
{
    const PictureServiceRef service = pictureService();
    if (!service)
        return std::nullopt;
    return service->scaledCover(picture, width, height);
}
