// bare_timer: the yardstick of the timer gaps of browse_bench. A bare Qt
// program, one plain QWidget shown and a 5 ms precise timer, nothing else:
// the gaps it sees come from the machine (its load, its scheduler), none
// from any work of its own. It prints "ready" once its window is shown,
// then one line per tick, "<monotonic seconds at the tick> <gap in ms>",
// until it is stopped: the reader takes the longest gap of the ticks that
// fall within the time it measures its own program in.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1006, 697);
    window.show();
    QTimer ticks;
    ticks.setInterval(5);
    ticks.setTimerType(Qt::PreciseTimer);
    double last = -1;
    QObject::connect(&ticks, &QTimer::timeout, [&last] {
        const double now = monotonicSeconds();
        if (last >= 0)
            std::printf("%.6f %.3f\n", now, (now - last) * 1e3);
        std::fflush(stdout);
        last = now;
    });
    QTimer::singleShot(0, [&ticks] {
        std::printf("ready\n");
        std::fflush(stdout);
        ticks.start();
    });
    return app.exec();
}
