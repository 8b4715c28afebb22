// AppDatabase: the pictures of books.
#include "library/AppDatabase.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabaseCovers.h"
#include "database/generic/ZNTDBPictureFormats.h"
#include "database/records/DBPictures.h"
#include "database/records/DBResource.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>

namespace {

// A stored book cover: the size of a shelf cover, frozen by the libraries
// that hold them.
constexpr int kCoverWidth = 197;
constexpr int kCoverHeight = 256;

} // namespace

namespace AppDatabaseCovers {

namespace {

struct Prepared {
    QByteArray cover;                                // keeps the buffer, so its address stays its own
    std::optional<StoredCover> stored;
};
QMutex gLock;
QHash<std::pair<const AppDatabase*, const char*>, Prepared> gPrepared; // guarded by gLock

} // namespace

std::optional<StoredCover> storedCoverFor(const QByteArray& cover)
{
    const QImage source = QImage::fromData(cover);
    if (source.isNull())
        return std::nullopt;
    StoredCover stored;
    // A portrait or square cover stretched over the whole picture; a
    // landscape one fitted to the width, standing on the bottom edge, the
    // room above it clear.
    stored.picture = ZNTCoreLib::zntPictureCreate(QSize(kCoverWidth, kCoverHeight));
    QPainter painter(&stored.picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (source.height() >= source.width()) {
        painter.drawImage(stored.picture.rect(), source);
    } else {
        const QRect fitted = ZNTCoreLib::zntRectInRect(source.rect(), stored.picture.rect());
        painter.drawImage(QRect(fitted.left(), kCoverHeight - fitted.height(), fitted.width(), fitted.height()),
                          source);
        stored.png = true;
    }
    painter.end();
    stored.encoded = encodedPicture(QVariant::fromValue(stored.picture), stored.png ? "PNG" : "JPEG");
    return stored;
}

void prepare(const AppDatabase* library, const QByteArray& cover, const std::optional<StoredCover>& stored)
{
    if (!library || cover.isEmpty())
        return;
    QMutexLocker lock(&gLock);
    gPrepared.insert({library, cover.constData()}, Prepared{cover, stored});
}

std::optional<std::optional<StoredCover>> take(const AppDatabase* library, const QByteArray& cover)
{
    QMutexLocker lock(&gLock);
    const auto found = gPrepared.constFind({library, cover.constData()});
    if (found == gPrepared.constEnd() || found->cover.size() != cover.size())
        return std::nullopt;
    std::optional<StoredCover> stored = found->stored;
    gPrepared.erase(found);
    return stored;
}

void forget(const AppDatabase* library)
{
    QMutexLocker lock(&gLock);
    for (auto it = gPrepared.begin(); it != gPrepared.end();)
        it = it.key().first == library ? gPrepared.erase(it) : std::next(it);
}

} // namespace AppDatabaseCovers

bool AppDatabase::bookCoverSet(const AppBookRef& book)
{
    if (!isValid())
        return false;
    if (!book || !book->book())
        return true;
    const std::optional<QByteArray> cover = book->book()->cover();
    if (!cover)
        return true;
    const auto prepared = AppDatabaseCovers::take(this, *cover);
    const std::optional<AppDatabaseCovers::StoredCover> stored =
        prepared ? *prepared : AppDatabaseCovers::storedCoverFor(*cover);
    if (!stored)
        return true;                                 // no picture: nothing to store
    const DBResourceRef record = book->resource();
    if (!record)
        return false;
    // Every other picture is JPEG: the PNG of a landscape cover holds only
    // for its own write.
    const auto restoreFormat = qScopeGuard([this] { setPreferredImageFormat(QStringLiteral("public.jpeg")); });
    if (stored->png)
        setPreferredImageFormat(QStringLiteral("public.png"));
    qint64 pictureID = record->pictureID();
    // The bytes encoded ahead are written as they are when this write would
    // encode the picture the same way; else the picture is encoded here.
    const char* format = ZNTDatabaseLib::pictureFormatForType(preferredImageFormat());
    const bool sameFormat = qstrcmp(format ? format : "JPEG", stored->png ? "PNG" : "JPEG") == 0;
    const QVariant picture = stored->encoded.isEmpty() || !sameFormat ? QVariant::fromValue(stored->picture)
                                                                      : QVariant(stored->encoded);
    if (!p_storePicture(picture, record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

bool AppDatabase::bookCoverRemove(const AppBookRef& book)
{
    if (!isValid())
        return false;
    const DBResourceRef record = book && book->book() ? book->resource() : nullptr;
    if (!record || record->pictureID() == 0)
        return true;
    if (!pp_deleteRows(QString(DBPictures::kTable), {Pair(QString(DBObjectCore::kColumnId), record->pictureID())}))
        return false;
    record->setPictureID(0);
    return true;
}
