#pragma once
// afterNextPaint: a function run once a widget has painted, for the steps
// that must not come before a window is on the screen (the web engine's
// start, the start-up benchmark's marks).
// Event-loop thread only.

#include <functional>

class QWidget;

namespace NextPaint {

// Calls then once, on the turn of the event loop after the next paint of
// widget (widget's own paint event, not only a child's; one is asked for
// here); never if widget goes first.
void afterNextPaint(QWidget* widget, std::function<void()> then);

} // namespace NextPaint
