#pragma once
// InParallel: one piece of work cut into parts that run at once, for the
// few reads that handle a whole large library (its list of books) and gain
// from every processor.
//
//   const int parts = InParallel::parts(rows.size(), 50000);
//   InParallel::run(parts, [&](int part) { ... InParallel::slice(rows.size(), parts, part) ... });
//   InParallel::sort(keys.data(), qsizetype(keys.size()), 65536, before);
//
// Part 0 runs on the calling thread, every other on a thread of its own
// (never the shared pool, whose threads the caller may be holding); run()
// returns when all are done. The parts must not touch the same data.

#include "core/LargeArrayAllocator.h"

#include <QtGlobal>
#include <algorithm>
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

// Sorts items[0 .. count) by less: parts of at least minimumPerPart items
// sorted at once, then merged pairwise, the pairs of one round side by side.
// The order is the one std::sort gives when less is a strict total order
// (ties broken by a key no two items share, such as their row): there is
// only one such order. Equal items may come in any order.
template <class Item, class Less>
void sort(Item* items, qsizetype count, qsizetype minimumPerPart, Less less)
{
    const int partCount = parts(count, minimumPerPart);
    const auto start = [&](int part) { return items + slice(count, partCount, std::min(part, partCount)).first; };
    const auto end = [&](int part) { return part >= partCount ? items + count : items + slice(count, partCount, part).second; };
    run(partCount, [&](int part) { std::sort(start(part), end(part), less); });
    if (partCount == 1)
        return;
    LargeArray<Item> merged(static_cast<size_t>(count));
    Item* from = items;
    Item* to = merged.data();
    for (int width = 1; width < partCount; width *= 2) {
        run((partCount + 2 * width - 1) / (2 * width), [&](int pair) {
            const int first = pair * 2 * width;
            const qsizetype begin = start(first) - items;
            const qsizetype middle = start(first + width) - items;
            const qsizetype last = end(first + 2 * width - 1) - items;
            std::merge(from + begin, from + middle, from + middle, from + last, to + begin, less);
        });
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + count, items);
}

} // namespace InParallel
