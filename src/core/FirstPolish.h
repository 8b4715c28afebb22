#pragma once
// openOnFirstPolish, openOnFirstShow: a widget's opening step, run once when
// the widget is first polished, or first shown. Qt polishes a widget once, before its first show or grab,
// so a step that needs the widget's final parent, style and the sizes its
// owner gave it runs then, and never while the widget is still being built.
//
// The step runs on the target's thread, right after the target's own event()
// has handled that Polish event, and never again. The watch is a child of the
// target: a target deleted before its first polish takes the step with it,
// unrun. Call it once per target, from its constructor; nothing here fails.

#include <QObject>

#include <functional>

void openOnFirstPolish(QObject* target, std::function<void()> step);

// The same for the target's first Show event (its first show, not a grab
// of it hidden): the step runs right after the target's own event() (its
// showEvent, its base classes' included) has handled it. For a step that
// needs the widget on screen, or may run only once something shows it.
void openOnFirstShow(QObject* target, std::function<void()> step);
