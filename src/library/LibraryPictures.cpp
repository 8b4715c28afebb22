// LibraryPictures: the pictures of books, collections and contributors.
#include "library/LibraryPictures.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "library/AppDatabaseCovers.h"
#include "library/LibraryLinkRows.h"
#include "library/LibraryRows.h"
#include "database/generic/ZNTDBPictureFormats.h"
#include "database/records/DBPictures.h"
#include "database/records/DBResource.h"
#include "core/gui/PictureDecoding.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>

namespace AppDatabaseCovers {

namespace {

struct Prepared {
    QByteArray cover;                                // keeps the buffer, so its address stays its own
    std::optional<StoredCover> stored;
};
QMutex gLock;
QHash<std::pair<const AppDatabase*, const char*>, Prepared> gPrepared; // guarded by gLock

// The stored picture of a cover of size: the whole stored size for the
// common shapes, else the cover's own shape within it (no clear room to
// keep, so always JPEG: the views draw the room).
QSize storedSizeFor(const QSize& size)
{
    return ZNTCoreLib::zntCoverPlace(size, QRect(QPoint(0, 0), ZNTCoreLib::kZNTStoredCoverSize)).size();
}

// Decoded covers and stored pictures no larger than this stay with their
// thread for the next cover: a thread that makes covers one after another
// (an import's readers) then writes into memory it has touched already,
// rather than into fresh pages for each cover, which costs more than the
// drawing itself. A larger one goes with its cover.
constexpr qsizetype kKeptPictureBytes = 1024 * 1024;

// The cover decoded for drawing at most at place's size, into decoded
// (whose memory is reused when the size and format match). libjpeg decodes
// a JPEG straight at 1/2, 1/4 or 1/8 of its size, for a fraction of the
// work: the smallest of these that still covers place in both directions is
// asked for (libjpeg rounds a fraction up), and the drawing scales the rest
// as it would the whole picture. Anything else is decoded whole. reader has
// read the cover's header (its size) and nothing more. Sizes are as the
// cover is stored: the reader turns it upright after it is decoded.
bool decodeFor(QImageReader& reader, const QSize& size, const QSize& place, QImage& decoded)
{
    if (reader.format() == "jpeg") {
        for (const int denominator : {8, 4, 2}) {
            const QSize reduced((size.width() + denominator - 1) / denominator,
                                (size.height() + denominator - 1) / denominator);
            if (reduced.width() >= place.width() && reduced.height() >= place.height()) {
                reader.setScaledSize(reduced);
                break;
            }
        }
    }
    return reader.read(&decoded) && !decoded.isNull();
}

// source scaled over the whole of picture.
void drawScaled(QImage& picture, const QImage& source)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), source);
}

// What one thread keeps between covers (see kKeptPictureBytes).
struct CoverScratch {
    QImage decoded;
    QImage picture;                                  // the last stored picture, drawn over for the next of its size
};

} // namespace

std::optional<StoredCover> storedCoverFor(const QByteArray& cover, StoredCover::Picture keep)
{
    // One reader for the header and the decoding: the header is read once.
    QBuffer buffer;
    buffer.setData(cover);
    const bool opened = buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = opened ? ZNTCoreLib::zntReaderShownSize(reader) : QSize();
    if (ZNTCoreLib::zntPictureIsPlaceholder(size))
        return std::nullopt;                         // a placeholder is no cover: the book's is drawn
    thread_local CoverScratch scratch;
    const auto dropLarge = qScopeGuard([] {
        if (scratch.decoded.sizeInBytes() > kKeptPictureBytes)
            scratch.decoded = QImage();
    });
    // The place follows the cover's own size, whatever size it is decoded at.
    if (size.isEmpty())
        scratch.decoded = ZNTCoreLib::zntPictureFromBytes(cover);
    else if (!decodeFor(reader, ZNTCoreLib::zntStoredSize(reader, size),
                        ZNTCoreLib::zntStoredSize(reader, storedSizeFor(size)), scratch.decoded))
        scratch.decoded = QImage();
    const QImage& source = scratch.decoded;
    if (source.isNull())
        return std::nullopt;
    if (size.isEmpty())
        size = source.size();
    if (ZNTCoreLib::zntPictureIsPlaceholder(size))
        return std::nullopt;
    const QSize storedSize = storedSizeFor(size);
    StoredCover stored;
    const QImage* picture = &source;
    if (source.hasAlphaChannel()) {
        // JPEG keeps no transparency: a cover's clear parts lie on white, as
        // on a page, not on the black its encoder would make of them.
        if (scratch.picture.size() != storedSize || scratch.picture.format() != QImage::Format_ARGB32_Premultiplied)
            scratch.picture = ZNTCoreLib::zntPictureCreate(storedSize);
        scratch.picture.fill(Qt::white);
        drawScaled(scratch.picture, source);
        // Laid on white already: encoded without a pass to drop its alpha.
        scratch.picture.reinterpretAsFormat(QImage::Format_RGB32);
        picture = &scratch.picture;
    } else if (source.size() != storedSize) {
        // An opaque cover (every JPEG) is drawn straight over an opaque
        // picture: no ground to lay, no alpha to drop before encoding.
        if (scratch.picture.size() != storedSize || scratch.picture.format() != QImage::Format_RGB32)
            scratch.picture = QImage(storedSize, QImage::Format_RGB32);
        drawScaled(scratch.picture, source);
        picture = &scratch.picture;
    }
    // else decoded at the stored size already: encoded as it is.
    if (picture->isNull())
        return std::nullopt;
    stored.encoded = encodedPicture(QVariant::fromValue(*picture), "JPEG");
    if (keep == StoredCover::Picture::Kept)
        stored.picture = picture->copy();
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

bool LibraryPictures::bookCoverSet(const AppBookRef& book)
{
    if (!mLibrary.isValid())
        return false;
    if (!book || !book->book())
        return true;
    const std::optional<QByteArray> cover = book->book()->cover();
    if (!cover)
        return true;
    const auto prepared = AppDatabaseCovers::take(&mLibrary, *cover);
    const std::optional<AppDatabaseCovers::StoredCover> stored =
        prepared ? *prepared : AppDatabaseCovers::storedCoverFor(*cover);
    if (!stored)
        return true;                                 // no picture: nothing to store
    const DBResourceRef record = book->resource();
    if (!record)
        return false;
    // Every picture is stored as JPEG, whatever format a write before asked for.
    const auto restoreFormat = qScopeGuard([this] { mLibrary.connection().setPreferredImageFormat(QStringLiteral("public.jpeg")); });
    qint64 pictureID = record->pictureID();
    // The bytes encoded ahead are written as they are when this write would
    // encode the picture the same way; else the picture is encoded here.
    const char* format = ZNTDatabaseLib::pictureFormatForType(mLibrary.connection().preferredImageFormat());
    const bool sameFormat = qstrcmp(format ? format : "JPEG", "JPEG") == 0;
    QVariant picture(stored->encoded);
    if (stored->encoded.isEmpty() || !sameFormat) {
        // A cover prepared ahead without its picture is drawn again for it.
        const std::optional<AppDatabaseCovers::StoredCover> drawn =
            stored->picture.isNull() ? AppDatabaseCovers::storedCoverFor(*cover) : stored;
        if (!drawn)
            return true;                             // as for bytes that are no picture
        picture = QVariant::fromValue(drawn->picture);
    }
    if (!p_storePicture(picture, record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

bool LibraryPictures::bookCoverRemove(const AppBookRef& book)
{
    if (!mLibrary.isValid())
        return false;
    const DBResourceRef record = book && book->book() ? book->resource() : nullptr;
    if (!record || record->pictureID() == 0)
        return true;
    if (!LibraryLinkRows(mLibrary).p_deleteRows(QString(DBPictures::kTable), {Pair(QString(DBObjectCore::kColumnId), record->pictureID())}))
        return false;
    record->setPictureID(0);
    return true;
}

namespace {

// The stored pictures of collections and contributors are this high; their
// width keeps the proportions (frozen: existing libraries hold them).
constexpr int kOwnerPictureHeight = 256;

} // namespace

QImage LibraryPictures::pp_pictureStretched(const QImage& source, const QSize& size)
{
    QImage stored = ZNTCoreLib::zntPictureCreate(size);
    if (stored.isNull() || source.isNull())
        return QImage();
    QPainter painter(&stored);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(stored.rect(), source);
    return stored;
}

bool LibraryPictures::p_storePicture(const QVariant& picture, const QString& label, qint64& pictureID)
{
    if (!mLibrary.isValid())
        return false;
    auto row = std::make_shared<DBPictures>();
    if (picture.metaType().id() == QMetaType::QByteArray)
        row->setEncodedImage(picture.toByteArray());
    else
        row->setImage(picture);
    row->setLabel(label);
    // A pictureID whose row is gone gets a new row rather than pointing at
    // nothing.
    if (LibraryLinkRows(mLibrary).p_rowExists(DBPictures::kTable, pictureID)) {
        row->setId(pictureID);
        return mLibrary.update(row);
    }
    if (!mLibrary.insert(row))
        return false;
    pictureID = mLibrary.connection().lastInsertRowID();
    return true;
}

bool LibraryPictures::pp_storeOwnerPicture(const QImage& source, const QString& label, qint64& pictureID)
{
    if (source.isNull() || source.height() < 1)
        return true;                                 // no picture: the stored one stays
    const int width = int(double(source.width()) / double(source.height()) * double(kOwnerPictureHeight));
    if (width < 1)
        return true;                                 // too narrow to keep one column: nothing to store
    const QImage stored = pp_pictureStretched(source, QSize(width, kOwnerPictureHeight));
    return stored.isNull() || p_storePicture(QVariant::fromValue(stored), label, pictureID);
}

namespace {

// A picture column as a picture: decoded by the database's codec when one is
// installed, else still the stored bytes.
QImage storedPictureImage(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QImage>())
        return value.value<QImage>();
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return ZNTCoreLib::zntPictureFromBytes(value.toByteArray());
    return QImage();
}

} // namespace

QList<QImage> LibraryPictures::imagesByIDs(const QList<qint64>& pictureIDs)
{
    QList<QImage> images;
    for (const ZNTDatabaseLib::ZNTDBStorableRef& row : LibraryRows(mLibrary).entitiesByIDs(pictureIDs, DBPictures::kTable))
        images.append(row ? storedPictureImage(row->data().value(QString(DBPictures::kColumnPicture))) : QImage());
    return images;
}

QImage LibraryPictures::bookCoverGet(const AppBookRef& book)
{
    if (!book || !book->existsInDB())
        return QImage();
    return mLibrary.imageByID(book->resource()->pictureID());
}
