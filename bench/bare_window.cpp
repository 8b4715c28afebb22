// The yardstick of the start-up benchmark: one plain QWidget of the library
// window's default size, shown, with the same mark as the program's first
// window (bench/startup_bench.sh): with FOLVANE_STARTUP_PROBE holding the
// exec time (ns since the epoch) it prints "firstpixels <ms> ms" once its
// first frame has reached the display, and quits.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

double msSinceExec()
{
    const qint64 execNs = qEnvironmentVariable("FOLVANE_STARTUP_PROBE").toLongLong();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6 - double(execNs) / 1e6;
}

class BareWindow final : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !mMarked) {
            mMarked = true;
            // After the flush that follows the paint, a round trip to the
            // display server, as the program's probe makes.
            QTimer::singleShot(0, this, [] {
                (void)QCursor::pos();
                std::printf("firstpixels %.1f ms\n", msSinceExec());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return handled;
    }

private:
    bool mMarked = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(1206, 742);                       // the library window's default size
    window.show();
    return app.exec();
}
