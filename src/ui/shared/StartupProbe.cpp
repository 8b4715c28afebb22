#include "ui/shared/StartupProbe.h"

#include "ui/shared/NextPaint.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>                                     // defines __GLIBC__ on glibc
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <utility>

namespace {

QElapsedTimer gMainClock;
bool gPixelsWatched = false;
bool gBooksWatched = false;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unread.
qint64 statusKB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void mark(const char* name)
{
    // A round trip to the display server (the pointer's position is asked
    // and waited for): what was flushed before has been drawn.
    (void)QCursor::pos();
    std::printf("%s %.1f ms (memory peak %lld kB)\n", name, StartupProbe::elapsedMs(),
                static_cast<long long>(statusKB("VmHWM")));
    std::fflush(stdout);
}

struct HeapCount {
    long long inUseKB = -1;
    long long freeKB = -1;
};
HeapCount heapCount()
{
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return {static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024), static_cast<long long>(heap.fordblks / 1024)};
#else
    return {};
#endif
}

void quitAfterBooks()
{
    // The variable's value: how long the program stays after its first books
    // (ms), for what it reads and makes then; the memory follows.
    const int stayMs = qMax(0, qEnvironmentVariableIntValue("FOLVANE_STARTUP_PROBE_BOOKS"));
    QTimer::singleShot(stayMs, QCoreApplication::instance(), [stayMs] {
        if (stayMs > 0) {
            // The heaps' own count beside: what is in use, and what they hold free.
            const HeapCount heap = heapCount();
            std::printf("settled %.1f ms (memory peak %lld kB, now %lld kB: %lld kB anonymous, %lld kB of files;"
                        " heap %lld kB in use, %lld kB free)\n",
                        StartupProbe::elapsedMs(), static_cast<long long>(statusKB("VmHWM")),
                        static_cast<long long>(statusKB("VmRSS")), static_cast<long long>(statusKB("RssAnon")),
                        static_cast<long long>(statusKB("RssFile") + statusKB("RssShmem")),
                        heap.inUseKB, heap.freeKB);
            std::fflush(stdout);
        }
        QCoreApplication::quit();
    });
}

} // namespace

namespace StartupProbe {

bool enabled()
{
    static const bool set = qEnvironmentVariableIsSet("FOLVANE_STARTUP_PROBE");
    return set;
}

bool untilBooks()
{
    static const bool set = enabled() && qEnvironmentVariableIsSet("FOLVANE_STARTUP_PROBE_BOOKS");
    return set;
}

void setMainClock(const QElapsedTimer& clock)
{
    gMainClock = clock;
}

double elapsedMs()
{
    bool stamped = false;
    const qint64 execNs = qEnvironmentVariable("FOLVANE_STARTUP_PROBE").toLongLong(&stamped);
    if (stamped && execNs > 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6 - double(execNs) / 1e6;
    }
    return gMainClock.isValid() ? double(gMainClock.nsecsElapsed()) / 1e6 : -1.0;
}

void windowShown(QWidget* window)
{
    if (!enabled() || !window || std::exchange(gPixelsWatched, true))
        return;
    NextPaint::afterNextPaint(window, [] { mark("firstpixels"); });
}

void booksShown(QWidget* view)
{
    if (!enabled() || !view || std::exchange(gBooksWatched, true))
        return;
    // A view that is not shown is never painted: the window's next paint
    // stands for it.
    QWidget* painted = view->isVisible() ? view : view->window();
    NextPaint::afterNextPaint(painted, [] {
        mark("firstbooks");
        if (untilBooks())
            quitAfterBooks();
    });
}

} // namespace StartupProbe
