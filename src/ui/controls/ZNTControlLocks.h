#pragma once
// ZNTControlLocks: the lock flags of the controls placed in one container.
// A control whose edge is locked keeps its distance to the same edge of the
// container when the container is resized: left and right locked, it grows
// with the container's width; only right locked, it moves by the change;
// only left (or neither), nothing changes horizontally. Top and bottom alike.
//
// The rule works from the control's place when the container's size changes,
// so code may move a control at any time and the locks go on from there. A
// frame that the rule would shrink below zero is kept whole in memory and
// shown clamped to an empty size, so growing the container again gives the
// designed size back.
//
// Installed as an event filter on the container; owned by it. A hidden
// container's controls follow when it is shown (Qt delivers its resizes
// then). Event-loop thread only.

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class ZNTControlLocks : public QObject {
    Q_OBJECT
public:
    enum Lock { left = 0x1, top = 0x2, right = 0x4, bottom = 0x8 };
    Q_DECLARE_FLAGS(Locks, Lock)

    // The locks of container's controls; container owns the object.
    static ZNTControlLocks* of(QWidget* container);

    void setLocks(QWidget* control, Locks locks);
    Locks locks(QWidget* control) const;
    void remove(QWidget* control);
    // Applies the container's present size now. A hidden container gets its
    // resize event only when shown; code that lays out a hidden pane calls this.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZNTControlLocks(QWidget* container);
    void pp_follow(const QSize& now);
    void pp_containerResized(const QSize& before, const QSize& after);

    struct Entry {
        QPointer<QWidget> control;
        Locks locks;
        QRect frame;                                 // unclamped: may hold a negative size
        QRect shown;                                 // what was last given to the control
    };
    QWidget* mContainer;
    QSize mLastSize;                                 // the container's size the frames belong to
    QList<Entry> mEntries;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ZNTControlLocks::Locks)
