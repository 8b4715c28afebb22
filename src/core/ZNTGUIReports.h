#pragma once
// ZNTGUIReports<Report>: typed reports of work that runs on a pool of threads
// (reads on the library's readers, a cover being drawn) rather than in one
// ZNTGUIThread run. Any thread posts a report with post(report); the owner
// handles it on its own thread with std::visit, through the same queue and
// slices as a worker thread's reports (ZNTGUIReportQueue), in posting order
// (reports of two threads in the order they reached the queue).
//
//   struct CoverRead { qint64 book = 0; QImage picture; };
//   using CoverReport = std::variant<CoverRead>;
//
//   ZNTGUIReports<CoverReport> mArrivals;            // owned by the receiver
//   mArrivals.reportHandler = [this](const CoverReport& report) { std::visit(..., report); };
//   pool.start([&] { mArrivals.post(CoverRead{id, draw(id)}); });  // while the receiver lives
//
// There are no runs, no Begin and no end: a pool's work says what it is
// itself. Whoever posts must know the object is alive (the receiver clears a
// shared pointer to itself under a lock before it goes, as LibraryCoverLoader
// does); reports still queued when it goes are dropped.

#include "core/Overloaded.h"
#include "core/ZNTGUIReportQueue.h"

#include <utility>

namespace ZNTCoreThreadLib {

template <class Report>
class ZNTGUIReports : public ZNTGUIReportQueue, public ZNTTypedReports<Report> {
public:
    explicit ZNTGUIReports(QObject* parent = nullptr) : ZNTGUIReportQueue(parent) {}

    // Any thread.
    void post(Report report)
    {
        p_append(ZNTGUIThreadEvent{ZNTGUIThreadEvent::Types::UpdateUI, Dictionary(), this->p_wrap(std::move(report)), 0});
    }

private:
    void p_deliver(const ZNTGUIThreadEvent& event) final { this->p_unwrap(event.Report); }
};

} // namespace ZNTCoreThreadLib
