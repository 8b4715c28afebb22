#pragma once
// A GIF89a encoder: Qt reads GIF but cannot write it. One frame, a global
// colour table, LZW. A picture of at most 256 colours keeps them exactly;
// others are mapped to the nearest colour of a fixed 6x7x6 cube. Pixels less
// than half opaque become the transparent colour.
// A pure function: callable from any thread. None for a null picture or one
// wider or taller than 65535 pixels.

#include <QByteArray>
#include <QImage>
#include <optional>

namespace ZNTCoreLib {

std::optional<QByteArray> zntGifData(const QImage& picture);

} // namespace ZNTCoreLib
