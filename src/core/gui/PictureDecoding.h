#pragma once
// Pictures decoded from their encoded bytes (a page of a comic, a rendered
// DjVu page): whole, or fitted into a box, decoded at that size where the
// format allows (JPEG is scaled while it is decoded, so a 2000 x 3000 page
// fitted into a strip's cell never exists at full size). A pure function
// over values: any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace ZNTCoreLib {

struct DecodedPicture {
    QImage picture;              // none when the bytes are no picture
    QSize natural;               // the picture's own size, from its header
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
