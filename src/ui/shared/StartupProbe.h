#pragma once
// StartupProbe: the start-up benchmark's marks on the way to the first
// library window. With FOLVANE_STARTUP_PROBE set (to the exec time in ns
// since the epoch, or to anything else: then times count from main), the
// program prints one line per mark, once each:
//   firstpixels <ms> ms   the first frame of the window has reached the display
//   firstbooks <ms> ms    the books view has drawn the first books of its list
// each with the process's memory peak (VmHWM) until then.
// A frame "reaches the display" when its paint is through, the backing store
// flushed, and a round trip to the display server has come back (the server
// answers in order, so the frame's requests were done before the answer).
// With FOLVANE_STARTUP_PROBE_BOOKS set too, the program quits after
// firstbooks instead of at its first window in front (the shell's probe);
// a value of n > 0 keeps it n ms longer, then prints
//   settled <ms> ms (memory peak <kB> kB, now <kB> kB: <kB> kB anonymous, <kB> kB of files)
//
// Without the variable every call returns at once and nothing is watched.
// Event-loop thread only.

#include <QElapsedTimer>

class QWidget;

namespace StartupProbe {

// Whether the marks are printed (the variable is set).
bool enabled();
// Whether the program runs until firstbooks.
bool untilBooks();
// The clock started in main (for a probe without an exec time).
void setMainClock(const QElapsedTimer& clock);
// The milliseconds from exec (or from main) until now.
double elapsedMs();
// window was shown: firstpixels follows its first paint.
void windowShown(QWidget* window);
// view holds the first books of the window's first list (or is the window,
// for a list without books): firstbooks follows its next paint. Later calls
// do nothing.
void booksShown(QWidget* view);

} // namespace StartupProbe
