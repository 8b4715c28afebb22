/*
 * Keeps the registration between a centre and its listeners on both sides, and walks it to
 * deliver. add() and remove() change both lists together, and each destructor takes its own side
 * out of the other's list, so neither keeps a pointer to a destroyed partner.
 */
#include "core/ZNTNotificationCenter.h"

#include <QObject>

namespace ZNTCoreNotificationLib {

ZNTNotificationListener::~ZNTNotificationListener()
{
    // remove() edits mCentres, so walk a copy.
    const QList<ZNTNotificationCenter*> centres = mCentres;
    for (ZNTNotificationCenter* centre : centres)
        centre->remove(this);
}

ZNTNotificationCenter::~ZNTNotificationCenter()
{
    for (const Entry& e : std::as_const(mListeners))
        e.listener->mCentres.removeAll(this);
}

bool ZNTNotificationCenter::isValid() const
{
    return !mListeners.isEmpty();
}

qsizetype ZNTNotificationCenter::p_indexOf(const ZNTNotificationListener* listener) const
{
    for (qsizetype i = 0; i < mListeners.size(); ++i) {
        if (mListeners.at(i).listener == listener)
            return i;
    }
    return -1;
}

void ZNTNotificationCenter::add(ZNTNotificationListener* listener)
{
    if (!listener || p_indexOf(listener) >= 0)
        return;
    // A null cast means the listener is no QObject. The guarded flag keeps that apart from a guard
    // that went null because its QObject is being destroyed.
    QObject* object = dynamic_cast<QObject*>(listener);
    mListeners.append(Entry{listener, QPointer<QObject>(object), object != nullptr});
    listener->mCentres.append(this);
}

void ZNTNotificationCenter::remove(ZNTNotificationListener* listener)
{
    const qsizetype i = p_indexOf(listener);
    if (i < 0)
        return;
    mListeners.removeAt(i);
    listener->mCentres.removeOne(this);
}

void ZNTNotificationCenter::notify(const QString& name, const QVariant& sender, const QVariant& data)
{
    // By position over the live list: its length is read afresh at every step.
    for (qsizetype i = 0; i < mListeners.size(); ++i) {
        // Copied, since the handler may change mListeners. If A of A, B, C removes itself at
        // position 0, B moves there and position 1 is C.
        const Entry entry = mListeners.at(i);
        if (entry.guarded && entry.guard.isNull())
            continue; // a QObject listener in the middle of its destruction
        if (entry.listener->handleNotification(name, sender, data))
            return;
    }
}

} // namespace ZNTCoreNotificationLib
