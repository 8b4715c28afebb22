#pragma once
// PeakMemory: how far this process's resident memory rose above where it
// stood when the object was made: the kernel's high-water mark, reset
// first (/proc/self/clear_refs), or where that cannot be reset, the
// highest of samples taken every 2 ms. Linux only; for tests and benches
// of what a transfer holds.

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

class PeakMemory {
public:
    PeakMemory()
    {
        mStart = field("VmRSS:");
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        mResetWorks = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        if (!mResetWorks) {
            mSampler = std::thread([this] {
                while (!mStop.load()) {
                    const qint64 now = field("VmRSS:");
                    qint64 seen = mSampled.load();
                    while (now > seen && !mSampled.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
    }
    ~PeakMemory() { stop(); }
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    // Bytes above the start at the highest point so far.
    qint64 growthBytes()
    {
        const qint64 peak = mResetWorks ? field("VmHWM:") : std::max(mSampled.load(), field("VmRSS:"));
        return std::max<qint64>(0, peak - mStart) * 1024;
    }
    void stop()
    {
        mStop.store(true);
        if (mSampler.joinable())
            mSampler.join();
    }

    // A field of /proc/self/status in KiB.
    static qint64 field(const char* name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }

private:
    qint64 mStart = 0;
    bool mResetWorks = false;
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mSampled{0};
    std::thread mSampler;
};
