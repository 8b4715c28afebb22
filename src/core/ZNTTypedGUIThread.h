#pragma once
// ZNTTypedGUIThread<Report>: the typed form of a ZNTGUIThread, the form every
// worker uses for its progress. A worker family declares its reports as
// structs, one std::variant of them (Report); the run posts one with
// updateUI(report) and the owner handles it with std::visit:
//
//   struct Copying { QString title; };
//   struct Copied { qint64 count = 0; };
//   using CopyReport = std::variant<Copying, Copied>;
//
//   class CopyThread : public ZNTTypedGUIThread<CopyReport> { ... };
//   void CopyThread::onRun() { ...; updateUI(Copied{++done}); }      // worker
//
//   copier->reportHandler = [this](const CopyReport& report) {      // owning thread
//       std::visit(Overloaded{
//                      [&](const Copying& r) { showTitle(r.title); },
//                      [&](const Copied& r) { showCount(r.count); },
//                  },
//                  report);
//   };
//
// A report travels in the base's one queue as an UpdateUI of its run, so
// every rule of ZNTGUIThread holds for it unchanged: Begin first, reports in
// posting order (mixed with any dictionary ones), exactly one Finished or
// Killed, slices of the event loop (ZNTGUIThreadPace.h), run numbers, and
// what a killed run still posts is dropped. The report is moved into the
// queue and handed to the owning thread: build it of values (or of objects
// the worker no longer touches).
//
// Threads: as the base; updateUI(report) on the worker (or the owning
// thread), onReport and reportHandler on the owning thread.

#include "core/Overloaded.h"
#include "core/ZNTGUIThread.h"

#include <utility>

namespace ZNTCoreThreadLib {

template <class Report>
class ZNTTypedGUIThread : public ZNTGUIThread, public ZNTTypedReports<Report> {
public:
    explicit ZNTTypedGUIThread(QObject* parent = nullptr) : ZNTGUIThread(parent) {}

    // Posts a report of the current run to the owning thread.
    void updateUI(Report report) { p_postReport(this->p_wrap(std::move(report))); }
    using ZNTGUIThread::updateUI;                    // the dictionary forms stay

    void clearReportHandlers() override
    {
        ZNTGUIThread::clearReportHandlers();
        this->reportHandler = nullptr;
    }

private:
    void p_deliverReport(const std::any& report) final { this->p_unwrap(report); }
};

} // namespace ZNTCoreThreadLib
