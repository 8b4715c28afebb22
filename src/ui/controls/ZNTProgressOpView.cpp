/*
 * Shows a job's progress as a label with either a bar or a wheel. The update calls change mValue
 * or mMaximum, then pp_showBar() copies both, clamped, into the QProgressBar. pp_layout()
 * positions the children again after a resize or a change of the Stop button. The mode is held in
 * the children's hidden flags: updateProgress() and increment() look at the bar's, wheelEnabled()
 * at the wheel's.
 */
#include "ui/controls/ZNTProgressOpView.h"

#include "core/FirstPolish.h"
#include "ui/controls/ZNTProgressWheel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

QColor inverse(const QColor& c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

} // namespace

ZNTProgressOpView::ZNTProgressOpView(qint64 maximum, const QString& info, QWidget* parent)
    : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // A hidden widget gets its resize event when it is first shown, so pp_layout() does not run
    // before the children exist, and they are given their first geometry by hand.
    resize(560, 92);
    mInfo = new QLabel(QStringLiteral("Untitled"), this);
    mInfo->setObjectName(QStringLiteral("ProgInfo"));
    mInfo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    mInfo->setGeometry(20, 15, 520, 20);
    mBar = new QProgressBar(this);
    mBar->setObjectName(QStringLiteral("ProgBar"));
    mBar->setTextVisible(false);
    mBar->setGeometry(20, 47, 520, 20);
    mWheel = new ZNTProgressWheel(this);
    mWheel->setObjectName(QStringLiteral("ProgWheel"));
    mWheel->setGeometry(259, 47, 43, 40);
    mWheel->hide();

    updateMaximum(maximum);
    updateInfo(info);
    setLabelColor(inverse(mbackColor));
    openOnFirstShow(this, [this] { onOpen(); });
}

// ---- content ----

void ZNTProgressOpView::updateInfo(const QString& info)
{
    mInfo->setText(info);
    // repaint() paints before it returns, where update() would wait for the event loop.
    repaint();
}

void ZNTProgressOpView::updateMaximum(qint64 maximum)
{
    // The value may now exceed the maximum: with a value of 50 and a new maximum of 20, the bar
    // shows 20 and progressValue() still gives 50.
    mMaximum = maximum;
    pp_showBar();
}

void ZNTProgressOpView::updateProgress(qint64 value)
{
    // There is no lower bound: decrement() from 0 stores -1 while the bar shows 0, and with a
    // positive maximum the next increment() brings the value back to 0.
    if (mBar->isHidden() || value > mMaximum)
        return;
    mValue = value;
    pp_showBar();
    update();
}

void ZNTProgressOpView::increment()
{
    if (!mBar->isHidden() && mMaximum > 0) {
        updateProgress(mValue + 1);
        return;
    }
    update();
}

void ZNTProgressOpView::decrement()
{
    updateProgress(mValue - 1);
}

void ZNTProgressOpView::pp_showBar()
{
    // QProgressBar drops values outside its range and turns a zero range
    // into a busy animation: it shows the view's numbers as far as it can.
    const int maximum = int(std::clamp<qint64>(mMaximum, 1, std::numeric_limits<int>::max()));
    // The range goes first, as setValue() is checked against it. A maximum of 0 gives the range
    // 0..1, an empty bar.
    mBar->setRange(0, maximum);
    mBar->setValue(int(std::clamp<qint64>(mValue, 0, maximum)));
}

// ---- look ----

void ZNTProgressOpView::setBackColor(const QColor& colour)
{
    mbackColor = colour;
    // A label colour of the owner's own must be set after this call, which replaces it.
    setLabelColor(inverse(colour));
}

void ZNTProgressOpView::setAlpha(double alpha)
{
    // NaN fails both comparisons, hence the test of its own.
    if (std::isnan(alpha) || alpha < 0 || alpha > 1)
        return;
    malpha = alpha;
    update();
}

QColor ZNTProgressOpView::labelColor() const
{
    return mInfo->palette().color(QPalette::WindowText);
}

void ZNTProgressOpView::setLabelColor(const QColor& colour)
{
    QPalette palette = mInfo->palette();
    palette.setColor(QPalette::WindowText, colour);
    mInfo->setPalette(palette);
    repaint();
}

bool ZNTProgressOpView::wheelEnabled() const
{
    return !mWheel->isHidden();
}

void ZNTProgressOpView::setWheelEnabled(bool enabled)
{
    mWheel->setVisible(enabled);
    mBar->setVisible(!enabled);
    if (enabled)
        p_centerWheel();
    update();
}

void ZNTProgressOpView::p_centerWheel()
{
    mWheel->move(int(width() / 2.0 - mWheel->width() / 2.0), mWheel->y());
}

// ---- placing ----

void ZNTProgressOpView::displayCenteredWithin(QWidget* target)
{
    if (!target)
        return;
    if (target->isWindow()) {
        // The window's content, not its place on the screen, is what the
        // view covers.
        setParent(target);
        move(int(target->width() / 2.0 - width() / 2.0), int(target->height() / 2.0 - height() / 2.0));
        show();
        return;
    }
    // The target's centre as its window sees it; the view is embedded in the
    // target, so that place is taken back into the target's coordinates.
    const QPoint targetInWindow = target->mapTo(target->window(), QPoint(0, 0));
    // Cutting in window coordinates can differ by a pixel from centring in the target itself. For
    // a target at x 35, 201 wide, and a 560-wide view, centreX is 135 and left is -145, so the
    // view moves to -180, not -179.
    const int centreX = int(targetInWindow.x() + target->width() / 2.0);
    const int centreY = int(targetInWindow.y() + target->height() / 2.0);
    const int left = int(centreX - width() / 2.0);
    const int top = int(centreY - height() / 2.0);
    setParent(target);
    move(left - targetInWindow.x(), top - targetInWindow.y());
    show();
}

// ---- events ----

void ZNTProgressOpView::paintEvent(QPaintEvent*)
{
    if (mOnClose)
        return;
    QPainter painter(this);
    p_handlePaint(painter);
}

void ZNTProgressOpView::p_handlePaint(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Corner width 10 and height 15: radii 5 and 7.5.
    shape.addRoundedRect(QRectF(0, 0, width(), height()), 5, 7.5);
    // The opacity covers the background alone; it goes back to 1 for an override that paints on
    // after calling this.
    painter.setOpacity(malpha);
    painter.fillPath(shape, mbackColor);
    painter.setOpacity(1);
}

void ZNTProgressOpView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    pp_layout();
}

void ZNTProgressOpView::pp_layout()
{
    // The label is locked to the left, top and right; the bar to the left,
    // right and bottom; the wheel to the bottom, and centred. A Stop button
    // takes the bar's right end.
    mInfo->setGeometry(20, 15, width() - 40, 20);
    const int stopWidth = mStop ? 80 : 0;
    // At 560 x 92 the bar is 520 wide, or 430 with a Stop button, which then starts at x 460 after
    // a 10-pixel gap. Their middles share y 57.
    mBar->setGeometry(20, height() - 45, width() - 40 - (mStop ? stopWidth + 10 : 0), 20);
    if (mStop)
        mStop->setGeometry(width() - 20 - stopWidth, height() - 49, stopWidth, 28);
    mWheel->move(mWheel->x(), height() - 45);
    p_centerWheel();
}

void ZNTProgressOpView::setStopHandler(std::function<void()> handler, const QString& caption)
{
    mStopHandler = std::move(handler);
    if (!mStopHandler) {
        delete std::exchange(mStop, nullptr);
        pp_layout();
        return;
    }
    if (!mStop) {
        mStop = new QPushButton(this);
        mStop->setObjectName(QStringLiteral("ProgStop"));
        mStop->setFocusPolicy(Qt::NoFocus);
        mStop->setAutoDefault(false);
        connect(mStop, &QPushButton::clicked, this, [this] {
            // Disabled before the handler runs, so a second click cannot get through even if the
            // handler lets events run. The handler is looked up at click time, so setStopHandler()
            // can swap it without a new connection.
            mStop->setEnabled(false);
            if (mStopHandler)
                mStopHandler();
        });
        // A child added to a visible parent stays hidden until it is shown.
        mStop->show();
    }
    mStop->setText(caption);
    mStop->setEnabled(true);
    pp_layout();
}

void ZNTProgressOpView::closeEvent(QCloseEvent* event)
{
    mOnClose = true;
    ZNTContainerControl::closeEvent(event);
}

void ZNTProgressOpView::onOpen()
{
    if (openHandler)
        openHandler();
}
