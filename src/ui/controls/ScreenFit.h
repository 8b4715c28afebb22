#pragma once
// Keeps windows on the screen: the one place where windows, sheets and
// alerts are sized and placed. A window is placed by its frame (title bar
// and borders included): the frame lies in the available area of its
// screen (the screen less its panels), and the content is the frame less
// the window system's margins.
//
// Before a window is shown the window system has not said how large its
// frame is; until it has, an allowance for a title bar and borders
// (kFrameAllowance) stands in for it, so a window sized to the screen's
// height before it shows still has its title bar on the screen.
//
// A window placed before its frame is known is placed again (keepPlaced)
// when the window system tells the frame (its margins first known or
// changed) and when it makes the window anew (a window that comes to hold
// a web page is made again for its drawing surface, and a window system
// may then put the content where the frame was, the title bar above the
// screen).
//
// A window larger than the area is made smaller, below its minimum size if
// need be (a window that cannot be reached is worse than one that scrolls or
// clips); one that fits keeps its size and is only moved in. Where the
// platform places windows itself (Wayland) only the sizes apply.
// Event-loop thread only.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QWidget;

namespace ScreenFit {

inline constexpr QMargins kFrameAllowance{4, 36, 4, 4};

// Whether the window system lets a program place its windows.
bool programPlacesWindows();

// The main screen's available area.
QRect mainArea();
// The available area of the screen window is on (its parent's, else the
// one under its position, else the main screen).
QRect availableArea(const QWidget* window);
// The available area of the screen under geometry's centre, else the main
// screen's: where a window placed at geometry opens.
QRect availableAreaAt(const QRect& geometry);
// What window's frame adds around it: the window system's once it is
// shown and known, else kFrameAllowance.
QMargins frameMargins(const QWidget* window);
// window's frame: its content's geometry grown by frameMargins.
QRect frameOf(const QWidget* window);
// frame made no larger than area and moved in from the edges it crosses
// (the top-left corner wins when both are crossed).
QRect fitted(const QRect& frame, const QRect& area);

// Places window so that its frame is frame: the content is the frame less
// frameMargins (a minimum size larger than that gives way).
void placeFrame(QWidget* window, const QRect& frame);
// Sizes window down to the room and moves it so its frame lies inside the
// available area; a window that already lies inside is left where it is.
void keepOnScreen(QWidget* window);
// Centres window's frame in its available area, fitted to it.
void centreOnScreen(QWidget* window);
// Centres window's frame over over's frame (none or hidden: the screen),
// fitted to the available area.
void centreOver(QWidget* window, const QWidget* over);
// Gives window the content geometry saved (as geometry() gave it) fitted
// to the screen it opens on, and keeps it on the screen from then on.
void restoreGeometry(QWidget* window, const QRect& saved);

// Runs place now, and again each time window is shown, its frame is told
// anew or it is made anew (see above). One placement a window: a later call
// replaces the earlier one.
void keepPlaced(QWidget* window, std::function<void()> place);
// keepPlaced with keepOnScreen; for windows whose size is set as they show.
void keepOnScreenWhenShown(QWidget* window);
// keepPlaced with centreOver, placed again as its size changes while shown
// (alerts, whose size settles as they show).
void keepCentredOver(QWidget* window, QWidget* over);

// The margins a window manager's frame has, for every shown window (none:
// the window system's own); and an available area for every screen (none:
// the screens' own). Tests.
void testOnlySetFrameMargins(const std::optional<QMargins>& margins);
void testOnlySetAvailableArea(const std::optional<QRect>& area);

} // namespace ScreenFit
