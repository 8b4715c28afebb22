#pragma once
// The notification centre: windows, panes, forms and the application object
// talk through named notifications, each with a sender and one data value,
// instead of holding each other.
//
// Delivery is synchronous, on the poster's thread, in registration order,
// and stops at the first listener whose handleNotification() returns true.
// The walk goes by position over the live list: a listener added during a
// delivery receives that notification too; removing the current listener
// (or an earlier one) makes the next one miss it.
//
// Listeners are held weakly: the centre never owns them (Qt owns windows and
// forms). A listener leaves every centre when it is destroyed, and a listener
// that is a QObject is also skipped once it is being destroyed, so a
// destroyed listener is never called. The centre and its listeners live on
// the event-loop thread only; nothing here locks.

#include "core/ZNTObject.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace ZNTCoreNotificationLib {

class ZNTNotificationCenter;

class ZNTNotificationListener {
public:
    // True when the notification is consumed: no later listener sees it.
    // sender and data may be none (invalid variants); senders travel as a
    // QObject* or a ZNTObjectRef (see objectVariant()).
    virtual bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) = 0;

protected:
    ZNTNotificationListener() = default;
    virtual ~ZNTNotificationListener(); // leaves every centre it is registered with
    ZNTNotificationListener(const ZNTNotificationListener&) = delete;
    ZNTNotificationListener& operator=(const ZNTNotificationListener&) = delete;

private:
    friend class ZNTNotificationCenter;
    QList<ZNTNotificationCenter*> mCentres; // the centres that list this listener
};

class ZNTNotificationCenter : public ZNTCoreLib::ZNTObject {
public:
    ZNTNotificationCenter() = default;
    ~ZNTNotificationCenter() override;
    ZNTNotificationCenter(const ZNTNotificationCenter&) = delete;
    ZNTNotificationCenter& operator=(const ZNTNotificationCenter&) = delete;

    bool isValid() const override; // true when at least one listener is registered

    void notify(const QString& name, const QVariant& sender = QVariant(), const QVariant& data = QVariant());
    void add(ZNTNotificationListener* listener);    // appended once; nullptr is ignored
    void remove(ZNTNotificationListener* listener); // unregistered listeners are ignored
    qsizetype count() const { return mListeners.size(); }

private:
    struct Entry {
        ZNTNotificationListener* listener;
        QPointer<QObject> guard; // set when the listener is a QObject
        bool guarded;
    };
    qsizetype p_indexOf(const ZNTNotificationListener* listener) const;

    QList<Entry> mListeners; // registration order
};

} // namespace ZNTCoreNotificationLib
