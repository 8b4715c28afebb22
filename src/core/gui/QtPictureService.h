#pragma once
// The picture service over Qt Gui's QImage (and QPixmap): JPEG, PNG, TIFF
// and BMP, and whatever else Qt's image plug-ins read. The one service the
// program installs (installPictureService(std::make_shared<QtPictureService>())),
// at start-up, before other threads run. Stateless: any thread may call it.

#include "core/PictureService.h"

class QtPictureService final : public PictureService {
public:
    bool isPicture(const QVariant& value) const override;       // a QImage or a QPixmap
    QVariant decode(const QByteArray& bytes) const override;     // a QImage, or none
    QByteArray encode(const QVariant& picture, const char* format) const override;
    std::optional<QByteArray> scaledCover(const QByteArray& picture, int width, int height) const override;
};
