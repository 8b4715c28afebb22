#pragma once
// The contrast between two colours as the accessibility guidelines measure
// it: from 1 (the same luminance) to 21 (black on white). Text reads well
// from 4.5 on. Pure functions, any thread.

#include <QColor>

namespace ZNTCoreLib {

inline constexpr double kReadableContrast = 4.5;

double zntRelativeLuminance(const QColor& colour);
double zntContrastRatio(const QColor& a, const QColor& b);

} // namespace ZNTCoreLib
