// browser_bench: the web browser window, offscreen, on a page of 200 KB
// served over HTTP from 127.0.0.1 (the pages the window shows are web pages).
// The time from the address handed to the window (displayURL) to the
// page's title reported (TitleChanged).
//
// Printed, with their goals:
//   first        the first page of the process, the engine's start
//                included, < 1.5 s
//   later        twenty more (each a new address, so none comes from the
//                engine's memory cache): median < 150 ms, with the slowest
//   event loop   the longest gap of a 5 ms timer during the later pages
//                (shown, no goal)
#include "BenchSupport.h"

#include "http/FolderServer.h"
#include "ui/shared/WebEngineProcess.h"
#include "ui/web/WebBrowserView.h"
#include "ui/web/WebBrowserWind.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLater = 20;
constexpr int kPageBytes = 200 * 1024;

// A page of about 200 KB of paragraphs, titled title.
QByteArray bigPage(const QByteArray& title)
{
    QByteArray page = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
    for (int i = 0; page.size() < kPageBytes; ++i)
        page += "<p>Paragraph " + QByteArray::number(i)
              + ": the quick brown fox jumps over the lazy dog, again and again, line after line.</p>\n";
    return page + "</body></html>";
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray loadText = loadAverageLine();       // the machine is shared
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    WebEngineProcess::prepare();
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (writeBenchFile(folder.path(), QStringLiteral("page.html"), bigPage("Big page")).isEmpty()) {
        std::fprintf(stderr, "browser_bench: the page could not be written\n");
        return 1;
    }
    HTTP::FolderServer server(folder.path());
    server.setPort(0);
    if (!server.listen()) {
        std::fprintf(stderr, "browser_bench: the server could not listen\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort());
    std::printf("browser_bench: a %d KB page from 127.0.0.1, 1 + %d loads; load average %s", kPageBytes / 1024, kLater,
                loadText.constData());

    // Each load ends at the title of the address asked for.
    int titles = 0;
    QElapsedTimer clock;
    clock.start();
    WebBrowserWind* window = WebBrowserWind::create(base + QStringLiteral("?n=0"));
    if (!window) {
        std::fprintf(stderr, "browser_bench: no window\n");
        return 1;
    }
    // The engine first names a new document by its address: the page's own
    // title is the one waited for.
    QObject::connect(window->WebBrowserView1(), &WebBrowserView::titleChanged, window, [&titles](const QString& title) {
        if (title == QLatin1String("Big page"))
            ++titles;
    });
    window->show();
    if (!runEventsUntil([&] { return titles > 0; }, 30000)) {
        std::fprintf(stderr, "browser_bench: the first page gave no title\n");
        return 1;
    }
    const double firstMs = msSince(clock);

    QList<double> later;
    LoopGapMeter loop;
    loop.start();
    for (int i = 1; i <= kLater; ++i) {
        const int before = titles;
        clock.restart();
        window->displayURL(base + QStringLiteral("?n=%1").arg(i));
        if (!runEventsUntil([&] { return titles > before; }, 30000)) {
            std::fprintf(stderr, "browser_bench: page %d gave no title\n", i);
            return 1;
        }
        later.append(msSince(clock));
    }
    const qint64 longestGap = loop.stop();
    std::sort(later.begin(), later.end());
    const double median = (later.at(kLater / 2 - 1) + later.at(kLater / 2)) / 2;

    printGoal("first page: displayURL to TitleChanged < 1.5 s", firstMs < 1500, QStringLiteral("%1 ms").arg(firstMs, 0, 'f', 1));
    printGoal("later pages: median < 150 ms", median < 150,
              QStringLiteral("median %1 ms, fastest %2 ms, slowest %3 ms")
                  .arg(median, 0, 'f', 1)
                  .arg(later.first(), 0, 'f', 1)
                  .arg(later.last(), 0, 'f', 1));
    std::printf("event loop: longest 5 ms timer gap during the later pages %lld ms (%.0f ms our own)\n",
                qint64(longestGap), loop.longestOwn());
    std::printf("history: %lld entries (one per address)\n", qint64(window->WebBrowserView1()->history().size()));
    delete window;
    return 0;
}
