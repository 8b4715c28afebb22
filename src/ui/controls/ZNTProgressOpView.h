#pragma once
// ZNTProgressOpView: an overlay that shows a long job's progress over the
// part of a window it concerns: one line of text (ProgInfo) and under it a
// bar (ProgBar, a known number of steps) or a busy wheel (ProgWheel), on a
// translucent rounded rectangle. The view knows nothing of jobs; its owner
// feeds it on the event-loop thread and closes it (close()) when the job
// ends, after which it paints nothing.
//
// The bar's value and maximum are the view's own (progressValue(),
// progressMaximum()); the QProgressBar shows them as far as it can.
// Rules: updateProgress(v) takes v <= maximum only while the bar shows;
// increment() adds one while the bar shows and the maximum is above 0, and
// otherwise only repaints; decrement() hands value - 1 over unchecked;
// updateMaximum() leaves the value alone; alpha outside 0..1 (or NaN) is
// ignored. backColor() recolours the label with its inverse every time.
// Event-loop thread only; Qt owns the view through its parent.

#include "platform/gui/ZNTContainerControl.h"

#include <QColor>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class ZNTProgressWheel;

class ZNTProgressOpView : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit ZNTProgressOpView(qint64 maximum, const QString& info, QWidget* parent = nullptr);

    void updateInfo(const QString& info);
    void updateMaximum(qint64 maximum);
    void updateProgress(qint64 value);
    void increment();
    void decrement();

    // A Stop button beside the bar (or the wheel) that calls handler when
    // pressed; none removes it. The owner stops its job there; the view only
    // disables the button once pressed, so a job is asked once.
    void setStopHandler(std::function<void()> handler, const QString& caption);
    QPushButton* stopButton() const { return mStop; }

    // Centres the view over a control (embedded in it, at the control's
    // centre as the window sees it) or, for a window, over its content.
    void displayCenteredWithin(QWidget* target);

    QColor backColor() const { return mbackColor; }
    void setBackColor(const QColor& colour);
    double alpha() const { return malpha; }
    void setAlpha(double alpha);
    QColor labelColor() const;
    void setLabelColor(const QColor& colour);
    bool wheelEnabled() const;
    void setWheelEnabled(bool enabled);

    qint64 progressValue() const { return mValue; }
    qint64 progressMaximum() const { return mMaximum; }
    bool isClosed() const { return mOnClose; }

    QLabel* progInfo() const { return mInfo; }
    QProgressBar* progBar() const { return mBar; }
    ZNTProgressWheel* progWheel() const { return mWheel; }

    std::function<void()> openHandler;

protected:
    virtual void onOpen();
    virtual void p_handlePaint(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void p_centerWheel();
    void pp_showBar();
    void pp_layout();

    QLabel* mInfo = nullptr;
    QProgressBar* mBar = nullptr;
    ZNTProgressWheel* mWheel = nullptr;
    QPushButton* mStop = nullptr;
    std::function<void()> mStopHandler;
    QColor mbackColor{0xAA, 0xAA, 0xAA};
    double malpha = 1.0;
    bool mOnClose = false;
    qint64 mValue = 0;
    qint64 mMaximum = 0;
};
