// Draws the pictures of the styled-text editor's toolbars, the add/remove
// segments, the floating panels, the web results views (the shelf's wooden
// row, the options button's action picture) and the book form's buttons
// (the store view's close button is the form's) into resources/. Run once from the
// repository's top folder after changing a picture:
//   g++ -std=c++20 -fPIC scripts/draw-editor-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw && \
//     QT_QPA_PLATFORM=offscreen /tmp/draw resources
#include <QConicalGradient>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>

namespace {

// Paints small toolbar, panel and shelf pictures with QPainter and saves each as one image file in
// the output folder. main fills gFolder once, then passes a name, a file type, a size and a
// painting callback to draw, which owns the image and the painter. The callbacks only paint, in
// the pixel coordinates of the size passed beside them, so a new size means new coordinates too.
// gFolder is the only shared state and must be set before the first draw.
QString gFolder;

// Starts from a transparent image, so whatever the callback leaves unpainted stays see-through in
// the file. The callback gets a fresh painter with antialiasing on; pens, brushes and transforms
// do not carry over from one picture to the next.
void draw(const char* name, const char* type, QSize size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter is ended before saving, so that all its painting is in the image and it no
    // longer holds the image.
    p.end();
    image.save(gFolder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('.') + QLatin1String(type));
}

// Four lines of text, each from..to (in sixteenths of the width).
void lines(QPainter& p, const int (&spans)[4][2])
{
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The lines lie at y 3.5, 6.5, 9.5 and 12.5, which fills a 16 pixel high icon evenly.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(spans[i][0], 3.5 + i * 3), QPointF(spans[i][1], 3.5 + i * 3));
}

void letter(QPainter& p, const QString& text, bool bold, bool italic, bool underline)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    // A pixel size, not a point size, keeps the letter equally large whatever resolution the
    // platform reports.
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// A wooden band: a warm gradient with a darker shelf edge at the bottom and
// a few soft grain lines.
void woodRow(QPainter& p, QSize size)
{
    QLinearGradient wood(0, 0, 0, size.height());
    // For a height of 200 the front of the shelf runs to y 160, darkens quickly until 172 and ends
    // in the darkest brown at 200.
    wood.setColorAt(0.0, QColor(142, 98, 58));
    wood.setColorAt(0.8, QColor(120, 80, 45));
    wood.setColorAt(0.86, QColor(92, 60, 32));
    wood.setColorAt(1.0, QColor(70, 44, 22));
    p.fillRect(QRect(QPoint(0, 0), size), wood);
    p.setPen(QPen(QColor(100, 66, 36, 90), 1.2));
    for (int i = 0; i < 9; ++i) {
        // With a height of 200 the lines are 18 apart, from y 10 to y 154, so all nine stay above
        // the shelf edge that starts at 160.
        const qreal y = 10 + i * size.height() * 0.09;
        QPainterPath grain(QPointF(0, y));
        // Each step adds a 40 pixel wave whose control point is shifted by -3, 0 or 3. For i = 0
        // the shifts run -3, 0, 3, -3 and so on; the next line starts one place further, so
        // neighbours do not run parallel. The last segment passes the right edge and is clipped by
        // the image.
        for (int x = 0; x <= size.width(); x += 40)
            grain.quadTo(QPointF(x + 20, y + ((i + x / 40) % 3 - 1) * 3), QPointF(x + 40, y));
        p.drawPath(grain);
    }
}

// A gear-like round action symbol.
void action(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    for (int i = 0; i < 8; ++i) {
        // Each tooth starts from the unturned coordinate system; without save and restore the
        // moves and turns would add up from tooth to tooth.
        p.save();
        p.translate(9, 9);
        p.rotate(i * 45);
        // Measured from the centre, a tooth reaches from 4 to 8 pixels outwards. The disc has
        // radius 6, so half of the tooth is sunk into it and no gap shows.
        p.drawRect(QRectF(-1.3, -8, 2.6, 4));
        p.restore();
    }
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QRectF(6.5, 6.5, 5, 5));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before text can be drawn with a font, as letter does.
    QGuiApplication app(argc, argv);
    gFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QSize icon(16, 16);
    draw("alignleft", "tiff", icon, [](QPainter& p) { lines(p, {{2, 14}, {2, 10}, {2, 13}, {2, 8}}); });
    // The two ends of each centred span add up to 16, which puts its middle at x 8. The
    // left-aligned spans share the start 2, the right-aligned ones the end 14.
    draw("aligncenter", "tiff", icon, [](QPainter& p) { lines(p, {{2, 14}, {4, 12}, {3, 13}, {5, 11}}); });
    draw("alignright", "tiff", icon, [](QPainter& p) { lines(p, {{2, 14}, {6, 14}, {3, 14}, {8, 14}}); });
    draw("FSBold", "tiff", icon, [](QPainter& p) { letter(p, QStringLiteral("B"), true, false, false); });
    draw("FSItalic", "tiff", icon, [](QPainter& p) { letter(p, QStringLiteral("I"), false, true, false); });
    draw("FSUnderline", "tiff", icon, [](QPainter& p) { letter(p, QStringLiteral("U"), false, false, true); });
    const auto sign = [](QPainter& p, bool plus) {
        // Flat caps and a width of 2 around y 8 fill exactly the pixel rows 7 and 8 from x 4 to x
        // 12, so the bars have sharp edges.
        p.setPen(QPen(QColor(50, 50, 50), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        if (plus)
            p.drawLine(QPointF(8, 4), QPointF(8, 12));
    };
    draw("add", "tiff", icon, [&](QPainter& p) { sign(p, true); });
    draw("minus", "tiff", icon, [&](QPainter& p) { sign(p, false); });
    draw("colorwheel", "png", QSize(32, 32), [](QPainter& p) {
        QConicalGradient hues(16, 16, 0);
        // Seven stops go round the circle in steps of 60 degrees. The last gives 360 % 360 = 0,
        // the same red as the first, so no seam shows where the gradient closes.
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(hues);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        // The radius equals that of the disc: white is opaque in the centre and gone at the rim,
        // so the colours grow stronger outwards.
        QRadialGradient white(16, 16, 15);
        white.setColorAt(0, QColor(255, 255, 255, 255));
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(white);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        // Without this the outline's ellipse would be filled with the white gradient a second
        // time.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawEllipse(QRectF(1, 1, 30, 30));
    });
    draw("tabletlikebackground", "png", QSize(660, 534), [](QPainter& p) {
        // A dark slate with a faint grain, lighter at the top.
        QLinearGradient shade(0, 0, 0, 534);
        shade.setColorAt(0, QColor(74, 78, 84));
        shade.setColorAt(1, QColor(44, 47, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(0, 0, 660, 534), 14, 14);
        // The fixed seed gives the same grain each time the program runs, so a new run does not
        // change the picture by chance.
        QRandomGenerator grain(7);
        for (int i = 0; i < 9000; ++i) {
            // Values 0 to 29 divided by 3 give an alpha of 0 to 9 out of 255, so a single speck is
            // barely visible.
            const int shadeOf = int(grain.bounded(30));
            p.setPen(QColor(255, 255, 255, shadeOf / 3));
            p.drawPoint(int(grain.bounded(660)), int(grain.bounded(534)));
        }
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on a rectangle set in by 1, so the border's full width falls
        // inside the image.
        p.drawRoundedRect(QRectF(1, 1, 658, 532), 14, 14);
    });
    const auto closebox = [](QPainter& p, bool pressed) {
        p.setPen(QPen(QColor(230, 230, 230), 1.5));
        p.setBrush(pressed ? QColor(20, 20, 20, 230) : QColor(70, 70, 70, 220));
        p.drawEllipse(QRectF(3, 3, 24, 24));
        p.setPen(QPen(pressed ? QColor(180, 180, 180) : QColor(245, 245, 245), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 10.5), QPointF(19.5, 19.5));
        p.drawLine(QPointF(19.5, 10.5), QPointF(10.5, 19.5));
    };
    draw("hud_closebox", "png", QSize(30, 30), [&](QPainter& p) { closebox(p, false); });
    draw("hud_closebox-P", "png", QSize(30, 30), [&](QPainter& p) { closebox(p, true); });
    const QSize row(640, 200);
    draw("library_teque_wood_row_bck", "png", row, [row](QPainter& p) { woodRow(p, row); });
    draw("action", "tiff", QSize(18, 18), [](QPainter& p) { action(p); });
    // The book form's header buttons: a tick to commit, a cross to close,
    // each on a round plate; the pressed picture darker.
    const auto formButton = [](QPainter& p, QSize size, bool commit, bool pressed) {
        // The plate takes the shorter side less 4 and is centred: 27 x 33 gives a diameter of 23
        // at (2, 5), 25 x 33 one of 21 at (2, 6).
        const double d = std::min(size.width(), size.height()) - 4.0;
        const QRectF plate((size.width() - d) / 2, (size.height() - d) / 2, d, d);
        QLinearGradient shade(plate.topLeft(), plate.bottomLeft());
        const QColor top = commit ? QColor(96, 178, 88) : QColor(205, 92, 80);
        const QColor bottom = commit ? QColor(52, 128, 46) : QColor(150, 46, 38);
        // darker(130) divides the colour's brightness by 1.3, so both pressed buttons darken by
        // the same factor.
        shade.setColorAt(0, pressed ? top.darker(130) : top);
        shade.setColorAt(1, pressed ? bottom.darker(130) : bottom);
        p.setPen(QPen(QColor(30, 30, 30, 200), 1));
        p.setBrush(shade);
        p.drawEllipse(plate);
        p.setPen(QPen(QColor(250, 250, 250), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = plate.center();
        // The mark scales with the plate: for a diameter of 23, r is about 5.1, and the tick runs
        // from (-5.1, 0) over (-1.7, 4.1) to (5.1, -4.1) around the centre.
        const double r = d / 4.5;
        if (commit) {
            QPainterPath tick;
            tick.moveTo(c + QPointF(-r, 0));
            tick.lineTo(c + QPointF(-r / 3, r * 0.8));
            tick.lineTo(c + QPointF(r, -r * 0.8));
            p.drawPath(tick);
        } else {
            p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
            p.drawLine(c + QPointF(r, -r), c + QPointF(-r, r));
        }
    };
    // The size is given twice, for the image and for placing the plate; the two must agree or the
    // plate is off centre.
    draw("form_commit-N", "png", QSize(27, 33), [&](QPainter& p) { formButton(p, QSize(27, 33), true, false); });
    draw("form_commit-P", "png", QSize(27, 33), [&](QPainter& p) { formButton(p, QSize(27, 33), true, true); });
    draw("form_cancel-N", "png", QSize(25, 33), [&](QPainter& p) { formButton(p, QSize(25, 33), false, false); });
    draw("form_cancel-P", "png", QSize(25, 33), [&](QPainter& p) { formButton(p, QSize(25, 33), false, true); });
    // The sort title's button: an arrow turning back over itself.
    draw("undo_24", "png", QSize(24, 24), [](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, with positive ones counter-clockwise. The
        // arc starts at the top, (12, 6), and goes 250 degrees clockwise, ending at the left a
        // little below the middle.
        p.drawArc(QRectF(5, 6, 14, 13), 90 * 16, -250 * 16);
        QPainterPath head;
        head.moveTo(12, 2.5);
        // The tip points left at the height of the arc's start, so the arrow seems to grow out of
        // the arc.
        head.lineTo(7.5, 6);
        head.lineTo(12, 9.5);
        p.drawPath(head);
    });
    return 0;
}
