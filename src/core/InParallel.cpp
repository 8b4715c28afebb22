/*
 * Cuts a count into nearly equal ranges and runs one callback per part, blocking until the last
 * has ended.
 */
#include "core/InParallel.h"

#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace InParallel {

int parts(qsizetype count, qsizetype minimumPerPart)
{
    const qsizetype most = std::max(1, QThread::idealThreadCount());
    // With a minimum of 50000, 120000 items allow 2 parts; 30000 divide to 0, raised to 1.
    return int(std::clamp<qsizetype>(count / std::max<qsizetype>(1, minimumPerPart), 1, most));
}

std::pair<qsizetype, qsizetype> slice(qsizetype count, int parts, int part)
{
    const qsizetype size = count / parts;
    const qsizetype rest = count % parts;         // the first rest parts take one more
    // 10 items in 3 parts: [0, 4), [4, 7), [7, 10).
    const qsizetype first = part * size + std::min<qsizetype>(part, rest);
    return {first, first + size + (part < rest ? 1 : 0)};
}

void run(int parts, const std::function<void(int part)>& work)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int part = 1; part < parts; ++part) {
        threads.emplace_back(QThread::create(work, part));
        threads.back()->start();
    }
    if (parts > 0)
        work(0);
    // Destroying a QThread that still runs aborts the program.
    for (const std::unique_ptr<QThread>& thread : threads)
        thread->wait();
}

} // namespace InParallel
