// AppDatabase: the pictures of books.
#include "library/AppDatabase.h"

#include "core/gui/PictureUtilities.h"
#include "database/records/DBPictures.h"
#include "database/records/DBResource.h"

#include <QPainter>
#include <QScopeGuard>

namespace {

// A stored book cover: the size of a shelf cover, frozen by the libraries
// that hold them.
constexpr int kCoverWidth = 197;
constexpr int kCoverHeight = 256;

} // namespace

bool AppDatabase::bookCoverSet(const AppBookRef& book)
{
    if (!isValid())
        return false;
    if (!book || !book->book())
        return true;
    const std::optional<QByteArray> cover = book->book()->cover();
    const QImage source = cover ? QImage::fromData(*cover) : QImage();
    if (source.isNull())
        return true;                                 // no cover: nothing to store
    const DBResourceRef record = book->resource();
    if (!record)
        return false;

    // Every other picture is JPEG: the PNG of a landscape cover holds only
    // for its own write.
    const auto restoreFormat = qScopeGuard([this] { setPreferredImageFormat(QStringLiteral("public.jpeg")); });
    QImage stored;
    if (source.height() >= source.width()) {
        stored = pp_pictureStretched(source, QSize(kCoverWidth, kCoverHeight));
    } else {
        // The cover stands on the bottom edge, the room above it stays clear.
        stored = ZNTCoreLib::zntPictureCreate(QSize(kCoverWidth, kCoverHeight));
        QPainter painter(&stored);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect fitted = ZNTCoreLib::zntRectInRect(source.rect(), stored.rect());
        painter.drawImage(QRect(fitted.left(), kCoverHeight - fitted.height(), fitted.width(), fitted.height()),
                          source);
        setPreferredImageFormat(QStringLiteral("public.png"));
    }

    qint64 pictureID = record->pictureID();
    if (!p_storePicture(stored, record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}
