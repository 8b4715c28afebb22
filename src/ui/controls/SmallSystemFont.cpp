/*
 * Scales a copy of the given font: 10 points become 8.5.
 */
#include "ui/controls/SmallSystemFont.h"

QFont smallSystemFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}
