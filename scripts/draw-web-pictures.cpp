// Draws the pictures of the web results views into resources/: the shelf's
// wooden row, the options button's action picture and the store view's
// close button. Run once from the repository's top folder after changing a
// picture:
//   g++ -std=c++20 -fPIC scripts/draw-web-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/drawweb && \
//     QT_QPA_PLATFORM=offscreen /tmp/drawweb resources
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

QString gFolder;

void draw(const char* name, const char* type, QSize size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    image.save(gFolder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('.') + QLatin1String(type));
}

// A wooden band: a warm gradient with a darker shelf edge at the bottom and
// a few soft grain lines.
void woodRow(QPainter& p, QSize size)
{
    QLinearGradient wood(0, 0, 0, size.height());
    wood.setColorAt(0.0, QColor(142, 98, 58));
    wood.setColorAt(0.8, QColor(120, 80, 45));
    wood.setColorAt(0.86, QColor(92, 60, 32));
    wood.setColorAt(1.0, QColor(70, 44, 22));
    p.fillRect(QRect(QPoint(0, 0), size), wood);
    p.setPen(QPen(QColor(100, 66, 36, 90), 1.2));
    for (int i = 0; i < 9; ++i) {
        const qreal y = 10 + i * size.height() * 0.09;
        QPainterPath grain(QPointF(0, y));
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
        p.save();
        p.translate(9, 9);
        p.rotate(i * 45);
        p.drawRect(QRectF(-1.3, -8, 2.6, 4));
        p.restore();
    }
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QRectF(6.5, 6.5, 5, 5));
}

// The round close button of the store view's header.
void cancel(QPainter& p, bool pressed)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(pressed ? QColor(150, 150, 150) : QColor(205, 205, 205));
    p.drawEllipse(QRectF(1.5, 5.5, 22, 22));
    p.setPen(QPen(pressed ? Qt::white : QColor(60, 60, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 12.5), QPointF(16.5, 20.5));
    p.drawLine(QPointF(16.5, 12.5), QPointF(8.5, 20.5));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    gFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QSize row(640, 200);
    draw("library_teque_wood_row_bck", "png", row, [row](QPainter& p) { woodRow(p, row); });
    draw("action", "tiff", QSize(18, 18), [](QPainter& p) { action(p); });
    draw("form_cancel-N", "png", QSize(25, 33), [](QPainter& p) { cancel(p, false); });
    draw("form_cancel-P", "png", QSize(25, 33), [](QPainter& p) { cancel(p, true); });
    return 0;
}
