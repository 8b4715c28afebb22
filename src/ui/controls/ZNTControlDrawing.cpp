/*
 * Paints the small shapes that the drawn controls share and loads bundled pictures for them. The
 * painting functions work only through the painter they are given, while the two loaders ask the
 * application bundle for a file and answer a null picture when it has none. formBackground() keeps
 * what it decoded in a static hash; resourcePicture() reads its file again on every call.
 */
#include "ui/controls/ZNTControlDrawing.h"

#include "base/ZNTBundledApp.h"
#include "core/gui/PictureFile.h"
#include "platform/gui/ZNTBandedPainting.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ZNTControlDrawing {

qreal paintRatio(QPainter& painter)
{
    return ZNTBandedPainting::paintRatio(painter);
}

void drawArrowTriangle(QPainter& painter, const QRectF& box, Facing facing, const QColor& colour)
{
    QPainterPath path;
    switch (facing) {
    case Facing::right:
        path.moveTo(box.topLeft());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.bottomLeft());
        break;
    case Facing::down:
        path.moveTo(box.topLeft());
        path.lineTo(box.topRight());
        path.lineTo(box.center().x(), box.bottom());
        break;
    case Facing::up:
        path.moveTo(box.bottomLeft());
        path.lineTo(box.bottomRight());
        path.lineTo(box.center().x(), box.top());
        break;
    }
    path.closeSubpath();
    painter.fillPath(path, colour);
}

void drawFocusRing(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    // A pen is centred on its path, so the box is inset by half the width: with a width of 2, a
    // box from 0 to 20 gets a path from 1 to 19, and the stroke covers 0 to 2 without leaving the
    // box.
    const qreal half = kFocusRingWidth / 2;
    painter.setPen(QPen(focusRingColor(), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

QImage formBackground()
{
    static QHash<QString, QImage> decoded;           // event-loop thread only
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("bookFormBck"), QStringLiteral("jpg"), QString());
    if (file.isNull())
        return QImage();
    auto found = decoded.find(file.path());
    // The result is stored whatever it is, so a file that gave a null picture is not read a second
    // time either.
    if (found == decoded.end())
        found = decoded.insert(file.path(), ZNTCoreLib::zntPictureFromFile(file.path()));
    return *found;
}

QImage resourcePicture(const QString& name, const QString& type)
{
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(name, type, QString());
    return file.isNull() ? QImage() : ZNTCoreLib::zntPictureFromFile(file.path());
}

} // namespace ZNTControlDrawing
