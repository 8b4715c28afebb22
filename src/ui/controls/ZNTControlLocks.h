#pragma once
// ZNTControlLocks: the lock rules of a pane's controls. A control locked to
// its parent's left and right edges stretches by the parent's change of
// width; one locked to the right edge alone moves with it; any other keeps
// its left and width. The same holds for top, bottom and the height. The
// rules apply to a control's current bounds, so a control the pane moved
// itself follows later resizes from where it now stands.
//
//   ZNTControlLocks locks(QSize(510, 400));         // the pane's design size
//   locks.add(button, ZNTControlLocks::Left | ZNTControlLocks::Bottom);
//   void resizeEvent(QResizeEvent*) override { locks.follow(size()); }
//
// Event-loop thread only; holds the controls weakly.

#include <QFlags>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class ZNTControlLocks {
public:
    enum Lock { None = 0, Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
    Q_DECLARE_FLAGS(Locks, Lock)

    explicit ZNTControlLocks(const QSize& laidOutFor) : mSize(laidOutFor) {}

    void add(QWidget* control, Locks locks) { mControls.append({control, locks}); }
    // Moves and sizes the controls from the size they were last laid out for to size.
    void follow(const QSize& size);
    QSize laidOutFor() const { return mSize; }

private:
    struct Entry {
        QPointer<QWidget> control;
        Locks locks;
    };
    QSize mSize;
    QList<Entry> mControls;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ZNTControlLocks::Locks)
