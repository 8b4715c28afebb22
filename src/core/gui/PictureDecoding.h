#pragma once
// Pictures decoded from their encoded bytes (a page of a comic, a rendered
// DjVu page): whole, or fitted into a box, decoded at that size where the
// format allows (JPEG is scaled while it is decoded, so a 2000 x 3000 page
// fitted into a strip's cell never exists at full size). A pure function
// over values: any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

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

} // namespace ZNTCoreLib
