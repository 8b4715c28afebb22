/*
 * Keeps the rows in mCells and places them as children of the list. Changes to rows, row height or
 * size go through p_invalidate, which queues one layoutNow; p_refresh then sets the scroll bar and
 * p_handleDraw shows, places or hides rows. Moving the scroll bar enters at p_handleDraw directly.
 * Both drawing and hit testing take their window from p_visibleExtremes, so they agree on which
 * row is where.
 */
#include "ui/controls/ZNTListOfViews.h"
#include "core/FirstPolish.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <limits>

ZNTListOfViews::ZNTListOfViews(QWidget* parent)
    : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    resize(558, 300);
    mScroll = new QScrollBar(Qt::Vertical, this);
    mScroll->setObjectName(QStringLiteral("ScrollVertical"));
    mScroll->setGeometry(543, 0, kScrollWidth, 300);
    mScroll->hide();
    mScroll->setRange(0, 100);
    mScroll->setValue(0);
    mScroll->setSingleStep(1);
    mScroll->setPageStep(20);
    mScroll->setTracking(false); // the rows follow when the thumb is let go
    mScroll->setFocusPolicy(Qt::StrongFocus);
    connect(mScroll, &QScrollBar::valueChanged, this, &ZNTListOfViews::ScrollVertical_ValueChanged);
    openOnFirstShow(this, [this] {
        onOpen();
        p_invalidate();
    });
}

// The base class deletes the children after mCells is gone, so a row still connected would report
// its end to a list that is half destroyed.
ZNTListOfViews::~ZNTListOfViews()
{
    // The rows are children: they go with the list, without a word back.
    for (ZNTContainerControl* row : std::as_const(mCells))
        disconnect(row, nullptr, this, nullptr);
    mCells.clear();
}

// ---- rows ----

void ZNTListOfViews::pp_adopt(ZNTContainerControl* view)
{
    // A child from the start, hidden until a pass shows it: the rows a pass
    // never reached are the list's as much as the shown ones.
    if (view->parentWidget() != this)
        view->setParent(this);
    // setParent hides a view that changes parent, but one that was already a child may still be
    // showing.
    view->hide();
    connect(view, &QObject::destroyed, this, &ZNTListOfViews::pp_forget);
}

void ZNTListOfViews::addRow(ZNTContainerControl* view)
{
    if (view && !mCells.contains(view)) {
        mCells.append(view);
        pp_adopt(view);
    }
    p_invalidate();
}

void ZNTListOfViews::insertRow(qint64 index, ZNTContainerControl* view)
{
    if (!view) {
        p_invalidate();
        return;
    }
    // An index equal to count() appends.
    if (index < 0 || index > count() || mCells.contains(view))
        return;
    mCells.insert(index, view);
    pp_adopt(view);
    p_invalidate();
}

void ZNTListOfViews::removeRow(qint64 index)
{
    if (index < 0 || index >= count())
        return;
    ZNTContainerControl* row = mCells.takeAt(index);
    // Without this the later deletion would call pp_forget and queue another full pass.
    disconnect(row, nullptr, this, nullptr);
    row->close();
    // Deferred, so a row may ask for its own removal from one of its event handlers.
    row->deleteLater();
    p_invalidate();
}

void ZNTListOfViews::removeAll()
{
    for (qint64 i = count() - 1; i >= 0; --i) {
        ZNTContainerControl* row = mCells.takeAt(i);
        disconnect(row, nullptr, this, nullptr);
        row->close();
        row->deleteLater();
    }
    p_invalidate();
}

void ZNTListOfViews::pp_forget(QObject* row)
{
    // A row deleted by someone else leaves no empty entry behind.
    for (qsizetype i = mCells.size() - 1; i >= 0; --i) {
        // Only the addresses are compared: when destroyed arrives, the row's derived parts are
        // already gone.
        if (static_cast<QObject*>(mCells.at(i)) == row)
            mCells.removeAt(i);
    }
    p_invalidate();
}

qint64 ZNTListOfViews::rowCount() const
{
    return mCols > 0 ? qint64(std::trunc(double(count()) / double(mCols))) : 0;
}

void ZNTListOfViews::setDefaultRowHeight(qint64 height)
{
    if (height == mRowHeight)
        return;
    mRowHeight = height;
    p_invalidate();
}

ZNTContainerControl* ZNTListOfViews::itemAtXY(const QPoint& point) const
{
    if (mRowHeight <= 0 || point.x() < 0 || point.x() >= pp_rowWidth() || point.y() < 0 || point.y() >= height())
        return nullptr;
    const auto [first, last] = p_visibleExtremes();
    // With rows 32 high, a first row of 18 and y = 70, 70 / 32 gives 2, so the answer is row 20.
    const qint64 index = first + point.y() / mRowHeight;
    if (index > last || index >= count())
        return nullptr;
    return mCells.at(index);
}

// ---- layout ----

std::pair<qint64, qint64> ZNTListOfViews::p_visibleExtremes() const
{
    // A list 300 high with rows of 32 gives n = 9; scroll value 2 then gives rows 18 to 27, the
    // last starting at 288 with 12 pixels in view.
    const qint64 n = mRowHeight > 0 ? qint64(std::trunc(double(mCols) * height() / double(mRowHeight))) : 0;
    const qint64 first = qint64(mScroll->value()) * n;
    return {first, first + n};
}

int ZNTListOfViews::pp_rowWidth() const
{
    // isHidden tells whether the bar itself was hidden, even while the list is not on screen yet;
    // isVisible would be false then.
    return width() - (mScroll->isHidden() ? 0 : mScroll->width());
}

void ZNTListOfViews::p_invalidate()
{
    update();
    // Set even when a pass is pending, because a scroll in between draws and clears it.
    mFullPass = true;
    if (mPending)
        return;
    mPending = true;
    QMetaObject::invokeMethod(this, &ZNTListOfViews::layoutNow, Qt::QueuedConnection);
}

void ZNTListOfViews::layoutNow()
{
    // Cleared first, so a change made during the pass can queue another.
    mPending = false;
    p_refresh();
}

void ZNTListOfViews::p_refresh()
{
    const qint64 maximum = height() > 0 && mRowHeight > 0
                               ? qint64(std::trunc(double(rowCount()) * double(mRowHeight) / double(height())))
                               : 0;
    // Lowering the maximum below the current value also lowers the value, which already draws once
    // through ScrollVertical_ValueChanged.
    mScroll->setMaximum(int(qBound<qint64>(qint64(0), maximum, qint64(std::numeric_limits<int>::max()))));
    mScroll->setVisible(maximum > 0);
    // Comes after setVisible because the row width depends on whether the bar is hidden.
    p_handleDraw();
}

void ZNTListOfViews::p_handleDraw()
{
    const int rowWidth = pp_rowWidth();
    const int rowHeight = int(mRowHeight);
    const auto [first, last] = p_visibleExtremes();
    // After a change of the rows or of the geometry every row is looked at;
    // a scroll only touches the rows of the former and the new window.
    const bool full = mFullPass || mLaidFirst < 0;
    // Going from window 0 to 9 to window 18 to 27 visits rows 0 to 27: 0 to 17 end up hidden, the
    // rest are placed.
    const qint64 from = full ? 0 : qMin(first, mLaidFirst);
    const qint64 to = full ? count() - 1 : qMin(count() - 1, qMax(last, mLaidLast));
    for (qint64 i = from; i <= to; ++i) {
        ZNTContainerControl* row = mCells.at(i);
        if (i >= first && i <= last) {
            row->setGeometry(0, int((i - first) * rowHeight), rowWidth, rowHeight);
            if (row->isHidden())
                row->show();
        } else if (!row->isHidden()) {
            row->hide();
        }
    }
    mFullPass = false;
    mLaidFirst = first;
    mLaidLast = last;
}

void ZNTListOfViews::ScrollVertical_ValueChanged()
{
    p_handleDraw();
}

// ---- events ----

void ZNTListOfViews::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    // The scroll bar keeps its width against the right edge, over the whole height.
    mScroll->setGeometry(width() - kScrollWidth, 0, kScrollWidth, height());
    p_invalidate();
}

void ZNTListOfViews::onOpen()
{
    mScroll->setMinimum(0);
    mScroll->setMaximum(0);
    mScroll->hide();
    // Set before the handler runs, so a height chosen there stays.
    mRowHeight = 32;
    if (openHandler)
        openHandler();
}

void ZNTListOfViews::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    onPaint(painter, event->region());
}

void ZNTListOfViews::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}
