// AppDatabase: the pictures of books.
#include "library/AppDatabase.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTDBPictureFormats.h"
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

std::optional<QByteArray> AppDatabase::storedBookCover(const QByteArray& cover)
{
    const QImage source = QImage::fromData(cover);
    if (source.isNull())
        return std::nullopt;
    QImage stored;
    const char* format = ZNTDatabaseLib::pictureFormatForType(QStringLiteral("public.jpeg"));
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
        format = ZNTDatabaseLib::pictureFormatForType(QStringLiteral("public.png"));
    }
    QByteArray bytes = encodedPicture(QVariant::fromValue(stored), format);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void AppDatabase::prepareBookCover(const QByteArray& cover, const std::optional<QByteArray>& stored)
{
    if (cover.isEmpty())
        return;
    QMutexLocker lock(&mPreparedLock);
    mPreparedCovers.insert(cover.constData(), PreparedCover{cover, stored});
}

bool AppDatabase::bookCoverSet(const AppBookRef& book)
{
    if (!isValid())
        return false;
    if (!book || !book->book())
        return true;
    const std::optional<QByteArray> cover = book->book()->cover();
    if (!cover)
        return true;
    std::optional<std::optional<QByteArray>> prepared;
    {
        QMutexLocker lock(&mPreparedLock);
        const auto found = mPreparedCovers.constFind(cover->constData());
        if (found != mPreparedCovers.constEnd() && found->cover.size() == cover->size()) {
            prepared = found->stored;
            mPreparedCovers.erase(found);
        }
    }
    const std::optional<QByteArray> stored = prepared ? *prepared : storedBookCover(*cover);
    if (!stored)
        return true;                                 // no picture: nothing to store
    const DBResourceRef record = book->resource();
    if (!record)
        return false;
    qint64 pictureID = record->pictureID();
    if (!pp_storePictureValue(*stored, record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}
