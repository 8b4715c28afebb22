#pragma once
// Walking the keyboard focus chain inside one container: what the popovers
// use to give their content the focus when they open and to keep Tab and
// Shift-Tab within it while they are open.
// Event-loop thread only.

class QWidget;

namespace ZNTFocusChain {

// The first widget inside root (root excluded) that Tab would reach: it takes
// Tab focus, is enabled and is visible within root. None when there is none.
QWidget* firstIn(QWidget* root);

// The widget inside root that Tab (forward) or Shift-Tab reaches from from,
// wrapping around at the ends of root's part of the chain. from may lie
// outside root: then the first (or, backwards, the last) one. None when
// root holds no such widget.
QWidget* nextIn(QWidget* root, QWidget* from, bool forward);

} // namespace ZNTFocusChain
