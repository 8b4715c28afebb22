#pragma once
// The pixel arithmetic behind the derived pictures of the icon buttons.
// A picture's mask is its alpha channel here: mask level m is alpha 255 - m.
// Every result is a new ARGB32 (not premultiplied) picture of the source's
// size and device pixel ratio; a null source gives a null picture.
// Pure functions over values: callable from any thread.

#include <QImage>

namespace ZNTButtonPictures {

// The colours blended over opaque white with the picture's own opacity; the
// alpha channel is kept. What a picture drawn into a new white picture shows.
QImage overWhite(const QImage& picture);

// The colours of colours with the coverage of mask: alpha 255 - grey level
// (black opaque, white transparent). mask is stretched to colours' size.
QImage withMask(const QImage& colours, const QImage& mask);

// Each colour channel multiplied by factor / 255 (rounded); alpha kept: the
// picture under black at opacity (255 - factor) / 255.
QImage darkened(const QImage& picture, int factor);

// The colours kept, alpha multiplied by factor / 255 (rounded).
QImage faded(const QImage& picture, int factor);

// A flat grey of that level in the picture's shape, alpha multiplied by
// alphaFactor / 255 (rounded).
QImage flatGrey(const QImage& shape, int grey, int alphaFactor);

} // namespace ZNTButtonPictures
