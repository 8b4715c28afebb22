/*
 * Serves captions and cell pictures for items that also implement ZNTShelvable, found by
 * dynamic_cast; other items get an empty caption and a null picture.
 */
#include "ui/controls/ZNTShelfItemSource.h"

#include "core/gui/PictureUtilities.h"
#include "platform/gui/ZNTBandedPainting.h"

#include <QPainter>

bool ZNTShelfItemSource::isShelvable(const ZNTViewableItem& item) const
{
    return dynamic_cast<const ZNTShelvable*>(&item) != nullptr;
}

QString ZNTShelfItemSource::label(const ZNTViewableItemRef& item) const
{
    // A dynamic_cast of a null pointer gives null, so an empty reference ends up with an empty
    // label.
    const auto* shelvable = dynamic_cast<const ZNTShelvable*>(item.get());
    return shelvable ? shelvable->label() : QString();
}

QImage ZNTShelfItemSource::picture(const ZNTViewableItemRef& item, const QSize& size)
{
    auto* shelvable = dynamic_cast<ZNTShelvable*>(item.get());
    return shelvable ? coverInCell(shelvable->image(), size) : QImage();
}

void ZNTShelfItemSource::itemsInView(const QList<ZNTViewableItemRef>& items, const QSize& size)
{
    // Nothing to prepare or drop: picture() draws each cell when asked.
    Q_UNUSED(items);
    Q_UNUSED(size);
}

QImage ZNTShelfItemSource::coverInCell(const QImage& picture, const QSize& size)
{
    if (picture.isNull())
        return {};
    QImage out = ZNTCoreLib::zntPictureCreate(size);
    if (out.isNull())
        return {};
    // Converted before the painter starts, since the assignment replaces the image it would be
    // painting on.
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // In bands: the readers' workers stretch covers all at once, and one
    // paint would queue each of them on the raster engine's few threads.
    const QRect place = ZNTCoreLib::zntCoverPlace(picture.size(), QRect(QPoint(0, 0), size));
    ZNTBandedPainting::paintInBands(painter, place, [&](const QRect&) {
        painter.drawImage(place, picture);
    });
    return out;
}
