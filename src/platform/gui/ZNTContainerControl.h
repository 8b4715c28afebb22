#pragma once
// The base of every pane that is placed inside a window or inside another
// control as one unit (forms' sections, progress views, popover contents).
// A plain QWidget: it is embedded while it has a parent widget and belongs
// to the window of that parent. Event-loop thread only; Qt owns it through
// its parent.

#include <QWidget>

class ZNTContainerControl : public QWidget {
    Q_OBJECT
public:
    explicit ZNTContainerControl(QWidget* parent = nullptr);

    bool isEmbedded() const { return parentWidget() != nullptr && !isWindow(); }
};
