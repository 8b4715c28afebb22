#pragma once
// Pictures and geometry for every place that shows or stores an image:
// covers, thumbnails, cells, icons, rendered pages.
//
// A picture is a QImage; none is the null QImage. A mask is a picture whose
// grey level gives the coverage: black opaque, white transparent (the
// convention of QBitmap masks too). New pictures are transparent outside
// what is drawn into them.
// Pure functions over values: callable from any thread (QImage and QPainter
// on images work off the GUI thread). Absent pictures and sizes that are not
// positive give none or false, never a failure.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>

namespace ZNTCoreLib {

// A transparent picture of that size with an alpha channel; none for a width
// or height below 1 (or a size too large to allocate).
QImage zntPictureCreate(const QSize& size);

// A rectangle of inner's proportions, as large as fits in outer, centred.
// Only the sizes are read: left and top are offsets from outer's own corner.
// The result's width or height is the outer one (the other truncated), and
// its left and top are the halves of the spare room, truncated. An inner of
// height 0 gives the outer width, height 0; an inner with no size at all
// gives an empty rectangle at the centre.
QRect zntRectInRect(const QRect& inner, const QRect& outer);

// A stored book cover is at most this size (frozen by the libraries that
// hold them).
inline constexpr QSize kZNTStoredCoverSize(197, 256);

// Where a cover of size is drawn in frame: a cover within 3% of the stored
// cover's shape fills the frame (stretched a pixel or two), as every
// picture stored before covers kept their shape does; any other keeps its
// own shape, centred (zntRectInRect), and the room around it is left clear
// for the view to draw. An empty size fills the frame.
QRect zntCoverPlace(const QSize& size, const QRect& frame);

// The picture fitted into width x height: aspect ratio kept, centred, never
// cropped, transparent around it. The same picture (sharing its data) when
// the size already matches.
QImage zntPictureScaled(const QImage& picture, int width, int height);

// A new width x height picture holding picture and mask, each fitted and
// centred on its own; the mask sets the coverage (alpha) of the result, and
// what the mask does not cover is transparent. The picture is drawn without
// its own transparency, over white.
QImage zntPictureMasked(const QImage& picture, const QImage& mask, int width, int height);

// Whether a picture of that size stands for no picture: 10 pixels or less
// on a side. Services send such a placeholder for "none" and book files
// carry one as an empty cover; wherever a cover is kept or shown it is taken
// as none. A size that is not valid is no size at all: false.
bool zntPictureIsPlaceholder(const QSize& size);
// Whether every pixel of the picture is fully opaque (true for a format
// without alpha): then it can be copied rather than blended.
bool zntPictureIsOpaque(const QImage& picture);

// The same picture (two nones included), or equal sizes and equal JPEG
// encodings. Sizes are compared first; only then are both encoded.
bool zntPictureEqual(const QImage& a, const QImage& b);

// The picture encoded by Qt's writer in format ("jpeg", "PNG", ...; letter
// case ignored) at the quality given (-1: the writer's default); empty for a
// null picture or when the writer fails. Every encoding of pictures goes
// through here. JPEG keeps no transparency: a picture with an alpha channel
// is laid on white first (the writer would keep the colours under its clear
// pixels, often black).
QByteArray zntPictureEncoded(const QImage& picture, const char* format, int quality = -1);
// The picture drawn over white, without alpha; a picture without an alpha
// channel (or none) as it is.
QImage zntPictureOnWhite(const QImage& picture);

// The picture encoded in the format of a type identifier, compared without
// regard to case: "com.microsoft.bmp", "com.compuserve.gif", "public.jpeg",
// "public.png", "public.tiff"; at the quality given (-1: the encoder's
// default; GIF has none). None for any other identifier, a null picture, or a
// failing encoder.
std::optional<QByteArray> zntPictureData(const QImage& picture, const QString& typeIdentifier, int quality = -1);

} // namespace ZNTCoreLib
