#pragma once
// Pictures decoded from their encoded bytes (a page of a comic, a rendered
// DjVu page), upright: whole, or fitted into a box, decoded at that size where the
// format allows (JPEG is scaled while it is decoded, so a 2000 x 3000 page
// fitted into a strip's cell never exists at full size). A pure function
// over values: any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

class QImageReader;

namespace ZNTCoreLib {

// Pictures of books (covers, pages, thumbnails) are read as they are meant
// to be seen: the orientation their header names (a JPEG's EXIF, a TIFF's)
// applied, as every viewer applies it (a cover stored 900 x 600 with
// orientation 6 is 600 x 900 upright). Every picture of a book read for a
// cover, a page or a thumbnail goes through these or zntPictureDecoded.
// None when the bytes (or the file) are no picture.
QImage zntPictureFromBytes(const QByteArray& bytes);
QImage zntPictureFromPath(const QString& path);
// The size the picture shows at (its orientation applied), from its header;
// invalid when the header does not say it (or for no picture).
QSize zntPictureShownSize(const QByteArray& bytes);
// The same for a reader that has its device: the reader is set to apply the
// orientation as it reads. A size to ask of setScaledSize is the stored
// one (zntStoredSize), since the reader scales before it turns.
QSize zntReaderShownSize(QImageReader& reader);
QSize zntStoredSize(const QImageReader& reader, const QSize& shown);
// Whether the bytes show as they are stored: no orientation to apply.
bool zntPictureIsUpright(const QByteArray& bytes);

struct DecodedPicture {
    QImage picture;              // none when the bytes are no picture
    QSize natural;               // the picture's own size as it shows, from its header
};

// box invalid: the whole picture. Otherwise the picture fitted into box,
// proportions kept, its size that of zntRectInRect (whole pixels, cut toward
// zero); none when that size is empty. A picture already drawn for the box
// (inside it, within a pixel of that size each way: a page its container
// drew at that size, rounded its own way) is taken as it is.
DecodedPicture zntPictureDecoded(const QByteArray& bytes, const QSize& box = QSize());

// The size of a picture of natural size fitted into box (zntRectInRect's).
QSize zntFittedSize(const QSize& natural, const QSize& box);

// The size a JPEG's frame header gives, read from its markers as a decoder
// reads its header: the start of the image, then marker segments (each of
// the length it declares) up to the start of the first scan, one frame
// header among them with a size, a precision and one to four components a
// decoder takes. None for bytes that are no JPEG, or whose markers do not
// read so (a reader that tolerates more may still take them). A hundred
// bytes or so, where an image reader looks for its format first.
std::optional<QSize> zntJpegFrameSize(QByteArrayView bytes);

} // namespace ZNTCoreLib
