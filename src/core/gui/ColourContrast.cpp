/*
 * Turns each colour into a luminance and divides the brighter by the darker, so the order of the
 * two arguments does not matter.
 */
#include "core/gui/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace ZNTCoreLib {

double zntRelativeLuminance(const QColor& colour)
{
    // sRGB channels made linear, weighted by how bright each looks.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double zntContrastRatio(const QColor& a, const QColor& b)
{
    // The 0.05 keeps black from causing a division by zero: white against black gives 1.05 / 0.05
    // = 21.
    const double la = zntRelativeLuminance(a) + 0.05;
    const double lb = zntRelativeLuminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

} // namespace ZNTCoreLib
