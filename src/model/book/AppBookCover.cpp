/*
 * Chooses a book's cover picture and draws a shelf version with a size label. cover() prefers the
 * item's own picture and otherwise builds the generic one for the type; image() starts from that
 * result, so both kinds of cover get the same label.
 */
#include "model/book/AppBookCover.h"

#include "base/AppLocalization.h"
#include "core/gui/PictureUtilities.h"
#include "model/book/AppListItemGenericCover.h"
#include "model/book/AppModelEnvironment.h"

#include <QFontMetrics>
#include <QPainter>

AppBookCover::AppBookCover(qint64 genericType) : mGenericType(genericType) {}

AppBookCover::AppBookCover(const QImage& cover, qint64 genericType)
    : mCover(cover), mGenericType(genericType)
{
}

QImage AppBookCover::cover() const
{
    if (!mCover.isNull())
        return mCover;
    // Looked up on each call and not stored in mCover, so hasCover() stays false for a generic
    // cover.
    const Dictionary entry = AppModelEnvironment::shared()->lists().coverInfoForType(mGenericType);
    if (entry.isNull())
        return {};
    return AppListItemGenericCover(entry).cover();
}

QString AppBookCover::label() const
{
    const auto environment = AppModelEnvironment::shared();
    switch (mGenericType) {
    case qint64(AppLocalization::coverType::EBook):
        return environment->localizedLists().bookLabelForType(QStringLiteral("monogrph"));
    case qint64(AppLocalization::coverType::ComicBook):
        return environment->localizedLists().bookLabelForType(QStringLiteral("comic"));
    case qint64(AppLocalization::coverType::Pdf):
        return QStringLiteral("PDF");
    default:
        return {};
    }
}

QString AppBookCover::sizeLabel(const QSize& size)
{
    return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

QImage AppBookCover::image() const
{
    const QImage picture = cover();
    if (picture.isNull())
        return {};
    const int w = picture.width();
    const int h = picture.height();
    QImage out = ZNTCoreLib::zntPictureCreate(picture.size());
    if (out.isNull())
        return {};
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), picture);
    QFont font(QStringLiteral("System"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const QString text = sizeLabel(picture.size());
    const QFontMetrics metrics(font);
    // The 4 extra pixels leave 2 on either side of the text. For a 600 x 800 cover and a text 60
    // wide and 13 high, the box is 64 by 17 with its corner at (536, 783).
    const int boxWidth = int(metrics.horizontalAdvance(text) + 4);
    const int boxHeight = metrics.boundingRect(QRect(0, 0, boxWidth, 10000), Qt::TextWordWrap, text).height() + 4;
    // Flush with the right and bottom edges.
    const QRect box(w - boxWidth, h - boxHeight, boxWidth, boxHeight);
    // Stays in force for the text too, so both box and letters let the cover show through.
    painter.setOpacity(0.8);
    painter.fillRect(box, Qt::black);
    painter.setPen(Qt::white);
    const QPointF centre = QRectF(box).center();
    const qreal x = centre.x() - metrics.horizontalAdvance(text) / 2.0;
    // With a point, drawText() takes y as the baseline, not the top: 4 below the centre sets the
    // 11-pixel letters about mid-box.
    painter.drawText(QPointF(x, centre.y() + 4), text);
    painter.end();
    return out;
}
