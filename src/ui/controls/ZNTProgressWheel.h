#pragma once
// A busy wheel: twelve spokes, one highlighted, turning one step every
// 80 ms while the wheel is shown (its timer stops while it is hidden).
// Event-loop thread only; Qt owns it through its parent.

#include <QTimer>
#include <QWidget>

class ZNTProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ZNTProgressWheel(QWidget* parent = nullptr);

    int step() const { return mStep; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer mTimer;
    int mStep = 0;
};
