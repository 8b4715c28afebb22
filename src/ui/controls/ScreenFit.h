#pragma once
// Keeps windows on the screen: every window, sheet and alert is sized and
// placed so that its whole frame, title bar first, lies in the available
// area of its screen (the screen less its panels).
//
// Before a window is shown the window system has not said how large its
// frame is; until it has, an allowance for a title bar and borders
// (kFrameAllowance) stands in for it, so a window sized to the screen's
// height before it shows still has its title bar on the screen.
//
// A window larger than the area is made smaller, below its minimum size if
// need be (a window that cannot be reached is worse than one that scrolls or
// clips); one that fits keeps its size and is only moved in.
// Event-loop thread only.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenFit {

inline constexpr QMargins kFrameAllowance{4, 36, 4, 4};

// The available area of the screen window is on (its parent's, else the
// one under its position, else the main screen).
QRect availableArea(const QWidget* window);
// What window's frame adds around it: the window system's once it is
// shown and known, else kFrameAllowance.
QMargins frameMargins(const QWidget* window);
// The largest content size whose frame fits the available area.
QSize roomForContent(const QWidget* window);
// Sizes window down to the room and moves it so its frame lies inside the
// available area; a window that already lies inside is left where it is.
void keepOnScreen(QWidget* window);
// keepOnScreen each time window is shown (its size known then); for
// windows whose size is set as they show (alerts).
void keepOnScreenWhenShown(QWidget* window);

} // namespace ScreenFit
