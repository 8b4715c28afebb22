#pragma once
// ErrorReportPresenter: the error-report sink of the program. Each report
// becomes a modal alert: the stop icon, the report's message as its text and
// the status code in decimal as its explanation (or the report's own
// explanation when it carries one: the cause in words), and the report's
// details (the code a cause was worded from) behind the alert's details.
// Each report is also written to standard error (StandardErrorSink's line),
// at once and from the reporting thread: the program's log of failures.
//
// Threads. A report made on the event-loop thread is shown at once, and the
// reporting call returns when the person has dismissed it. A report made on
// any other thread is queued to the event loop and the worker goes on: no
// dialog is ever opened from a worker thread. Alerts never stack: a report
// that arrives while an alert is open (a queued one, or one made during the
// alert's own event loop) is shown after it, in the order reports arrived.
// Without an application object there is no event loop to show on: reports
// then go to standard error only.
//
// The dialogs go through the DialogService given at construction, which must
// outlive every report already accepted (the queue holds it).

#include "core/ErrorReport.h"
#include "core/gui/DialogService.h"

#include <memory>

class ErrorReportPresenter final : public ErrorReportSink {
public:
    explicit ErrorReportPresenter(std::shared_ptr<DialogService> dialogs);
    ~ErrorReportPresenter() override;

    void report(const ErrorReport& report) override;

    // The alert a report is shown as.
    static DialogService::Alert alertFor(const ErrorReport& report);

private:
    struct Queue;
    std::shared_ptr<Queue> mQueue;   // shared with the queued deliveries
};
