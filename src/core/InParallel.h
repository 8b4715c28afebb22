#pragma once
// InParallel: one piece of work cut into parts that run at once, for the
// few reads that handle a whole large library (its list of books) and gain
// from every processor.
//
//   const int parts = InParallel::parts(rows.size(), 50000);
//   InParallel::run(parts, [&](int part) { ... InParallel::slice(rows.size(), parts, part) ... });
//
// Part 0 runs on the calling thread, every other on a thread of its own
// (never the shared pool, whose threads the caller may be holding); run()
// returns when all are done. The parts must not touch the same data.

#include <QtGlobal>
#include <functional>
#include <utility>

namespace InParallel {

// How many parts count items make with at least minimumPerPart each, at
// most one per processor; 1 for fewer.
int parts(qsizetype count, qsizetype minimumPerPart);
// The items [first, end) of part part when count items are cut into parts
// parts of nearly equal size, in order.
std::pair<qsizetype, qsizetype> slice(qsizetype count, int parts, int part);
// work(0) .. work(parts - 1) at once; returns when all are done.
void run(int parts, const std::function<void(int part)>& work);

} // namespace InParallel
