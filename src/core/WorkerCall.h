#pragma once
// runOnWorker: a short piece of work that touches the disk (a file saved, a
// question about a folder) on the global thread pool, its result handed to
// the event-loop thread, and only while context lives. For the one-off work
// of a window; long work is a job with progress and a stop (ZNTGUIThread).
// work runs on the worker and must use only what it captured; deliver runs
// on the event-loop thread. Both are copied: capture values, not references.

#include "core/ThreadHandOver.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

template <typename Work, typename Deliver>
void runOnWorker(QObject* context, Work work, Deliver deliver)
{
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start(ThreadHandOver::task([receiver, work, deliver]() mutable {
        auto result = work();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        ThreadHandOver::invoke(
            application,
            [receiver, deliver, result = std::move(result)]() mutable {
                if (receiver)
                    deliver(std::move(result));
            },
            Qt::QueuedConnection);
    }));
}
