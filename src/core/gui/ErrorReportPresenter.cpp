#include "core/gui/ErrorReportPresenter.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

struct ErrorReportPresenter::Queue {
    explicit Queue(std::shared_ptr<DialogService> d) : dialogs(std::move(d)) {}

    const std::shared_ptr<DialogService> dialogs;
    QMutex mutex;
    QList<ErrorReport> pending;      // guarded by mutex
    bool presenting = false;         // event-loop thread only

    // Shows every pending report, one alert at a time. Event-loop thread only;
    // a call made while an alert is open leaves the rest to the open one.
    void present()
    {
        if (presenting)
            return;
        presenting = true;
        for (;;) {
            ErrorReport next;
            {
                QMutexLocker lock(&mutex);
                if (pending.isEmpty())
                    break;
                next = pending.takeFirst();
            }
            dialogs->showAlert(alertFor(next));
        }
        presenting = false;
    }
};

ErrorReportPresenter::ErrorReportPresenter(std::shared_ptr<DialogService> dialogs)
    : mQueue(std::make_shared<Queue>(std::move(dialogs)))
{
}

ErrorReportPresenter::~ErrorReportPresenter() = default;

DialogService::Alert ErrorReportPresenter::alertFor(const ErrorReport& report)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Stop;
    alert.message = report.message;
    alert.explanation = report.explanation.isEmpty() ? QString::number(report.code) : report.explanation;
    alert.details = report.details;
    return alert;
}

void ErrorReportPresenter::report(const ErrorReport& report)
{
    // Every report is also the program's log line, shown or not.
    StandardErrorSink().report(report);
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app || !mQueue->dialogs)
        return;
    {
        QMutexLocker lock(&mQueue->mutex);
        mQueue->pending.append(report);
    }
    if (QThread::currentThread() == app->thread()) {
        mQueue->present();
        return;
    }
    QMetaObject::invokeMethod(app, [queue = mQueue] { queue->present(); }, Qt::QueuedConnection);
}
