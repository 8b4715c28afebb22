/*
 * Animates a busy wheel: a timer advances mStep and asks for a repaint, and paintEvent() fades
 * each spoke by its distance behind that step. The timer runs from showEvent() to hideEvent(), so
 * a hidden wheel causes no ticks.
 */
#include "ui/controls/ZNTProgressWheel.h"

#include <QPainter>

namespace {
constexpr int kSpokes = 12;
}

ZNTProgressWheel::ZNTProgressWheel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    mTimer.setInterval(80);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % kSpokes;
        update();
    });
}

void ZNTProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2 - 1;
    const qreal inner = outer * 0.5;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke is darkest; the ones behind it fade.
        const int age = (mStep - i + kSpokes) % kSpokes;
        // With mStep 2, spoke 2 has age 0 and alpha 1, spoke 1 has age 1 and about 0.94, and spoke
        // 3 has age 11 and 0.3. Adding kSpokes above keeps the remainder from going negative.
        QColor colour(0x44, 0x44, 0x44);
        colour.setAlphaF(1.0 - 0.7 * age / (kSpokes - 1));
        painter.setPen(QPen(colour, qMax<qreal>(2, side / 14), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.rotate(360.0 / kSpokes);
    }
}

void ZNTProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    mTimer.start();
}

void ZNTProgressWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    mTimer.stop();
}
