#pragma once
// The drawing routines that panes and controls share: a background picture
// laid into an area, the selected row of the side bar, a vertical gradient,
// a splitter line and a text wrapped into a box.
//
// A graphics context is a QPainter plus the size of the area it paints
// (origin at the area's top-left corner). The routines keep no state and
// touch only what they are given: paint handlers call them on the event-loop
// thread, and drawMultiLineStringShape also runs on workers that draw into a
// QImage of their own. Nothing here fails: a null picture, a picture or area
// without width or height, an unknown mode or an empty text draws nothing.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QFontMetricsF;
class QImage;
class QPainter;

namespace ZNTGUIUtilities {

// How fillBackground lays a picture into an area. Stored and compared as
// plain integers by callers; any other value draws nothing.
enum class fillingMode : qint64 {
    stretch = 0,             // the whole picture over the whole area
    tile = 1,                // natural size, from the top-left corner, column after column
    fit = 2,                 // largest size of its own proportions that fits, centred
    stretchToHeightTile = 3, // scaled to the area's height at its natural width, repeated across
};

enum class orientationMode : qint64 {
    horizontal = 0,
    vertical = 1,
    diagonal = 2, // rising: bottom-left to top-right
};

// The side of an anchor rectangle next to which a popover opens.
enum class rectEdge : qint64 {
    left = 0,
    top = 1,
    right = 2,
    bottom = 3,
};

struct GraphicsContext {
    QPainter& painter;
    QSize size;

    int width() const { return size.width(); }
    int height() const { return size.height(); }
};

// A text with its look, drawn at an anchor point that its alignments
// interpret: horizontally the anchor is the left end, the middle or the
// right end of the text; vertically its top, middle, baseline or bottom.
struct StringShape {
    enum class HAlign { left, center, right };
    enum class VAlign { top, center, baseline, bottom };

    QString text;
    QString fontName;       // empty: the application's font
    qreal size = 12;        // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor fillColor = Qt::black;
    qreal fillOpacity = 1;  // 0 transparent to 1 opaque
    HAlign horizontalAlignment = HAlign::center;
    VAlign verticalAlignment = VAlign::baseline;
    QPointF anchor;

    QFont font() const;
    void draw(QPainter& painter) const; // at the anchor; the painter's state is kept
    // Where draw() puts the text's baseline start, with metrics of font().
    QPointF baselineOrigin(const QFontMetricsF& metrics) const;
    // The same for a text whose advance in metrics' font is known.
    QPointF baselineOrigin(const QFontMetricsF& metrics, qreal advance) const;
};

// One line of a wrapped text: its words, the anchor it is drawn at and,
// when the wrapping measured it, its advance in the shape's font.
struct StringShapeLine {
    QString text;
    QPointF anchor;
    std::optional<qreal> advance;
};

void fillBackground(GraphicsContext& g, const QImage& picture, fillingMode mode);

// A selected side-bar row: a gradient on rows 2 to H - 2 and three lines
// (rows 0, 1 and H - 1). inactive is true for a list that is not the active control.
void fillSideBarRowSelected(GraphicsContext& g, bool inactive);

// One opaque colour per pixel row: row i carries start + (end - start) / H * i,
// rounded, so the last row stops one step short of end.
void fillGradientVerticalBackground(GraphicsContext& g, const QColor& start, const QColor& end);

// A one-pixel #A5A5A5 line. Without a point: the bottom row (horizontal), the
// rightmost column (vertical) or the rising diagonal of the area. With a
// point: from the row just above it or the column just left of it to the
// area's edge, or from the point to the top-right corner.
void drawSplitterLine(GraphicsContext& g, const std::optional<QPoint>& point, orientationMode orientation);

// The shape's text wrapped at single blanks into the box (two blanks in a row
// are kept: the empty word between them comes back when the line is joined),
// every line anchored at the box's horizontal middle, the first at
// top + ascent, each next one a line height lower; a word wider than the box
// stays whole on its own line. The box's height is not used: text runs on
// below it. Without a box: left 2, top 2, the context's width - 4.
// The context keeps the shape's font; the shape is neither drawn nor changed.
// Returns the y just below the text (the top of the next block), 0 when the
// text is empty.
int drawMultiLineStringShape(GraphicsContext& g, const StringShape& shape, const std::optional<QRect>& box);
// The lines drawMultiLineStringShape draws, for a caller that keeps them to
// draw the same text again (a label shown frame after frame); width is the
// context's. Empty when the text is empty.
QList<StringShapeLine> multiLineStringShapeLines(const StringShape& shape, const std::optional<QRect>& box, int width);
// Draws lines (multiLineStringShapeLines of shape) as drawMultiLineStringShape
// does and returns what it returns.
int drawStringShapeLines(GraphicsContext& g, const StringShape& shape, const QList<StringShapeLine>& lines);

} // namespace ZNTGUIUtilities
