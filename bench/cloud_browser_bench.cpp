// The cloud import browser over a Dropbox stand-in on 127.0.0.1 (its own
// thread). Listing: 10,000 files in pages of 500, each page answered after
// 20 ms; a 5 ms timer on the event loop notes its longest gap. Import: 50
// files of 1 MB chosen and imported into a new library (downloaded, stored,
// copied; the library held while it is open, as its window holds it), and
// curl fetching the same 50 files one after another from the same stand-in
// into new files, then `sync -d` of those files (the import
// syncs each copy the library keeps; curl syncs nothing), taking turns in
// the same run, one connection each. Import is pressed once the chosen
// rows' form has slid in beside the list. Each round prints both runs'
// timelines from the stand-in's side: when the first download request came,
// the step from one request to the next, and the last one to the end; and
// the import's own timeline (its batches and runs, the writer's rows and
// commits, its wait for the copies, the copies' time).
//   cloud_browser_bench [ROUNDS]
// Prints each round, the spread, the load average before the listing and
// around the import, and one line per goal: the first 20 rows within
// 200 ms; the longest gap at most 50 ms, while listing and while
// importing; closing mid-listing ends the worker within 100 ms; the
// downloads alone (up to the last one's end; the books are stored
// meanwhile) at least 1.0x curl's rate over the same stand-in; the whole
// import (downloads, rows, book folders, synced copies; medians) at least
// 1.0x the rate of curl followed by the sync of the same files. Each
// round's ratios are printed.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "ImportTimeline.h"

#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "support/StandInServer.h"
#include "ui/import/WebServiceBrowserView.h"
#include "webservices/cloud/ZNTDropboxSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <future>

using ZNTDropBoxLib::ZNTDropboxSession;

namespace {

constexpr int kListedFiles = 10000;
constexpr int kPageSize = 500;
constexpr int kPageDelayMs = 20;
constexpr int kImportedFiles = 50;

QString spread(const QList<double>& values, const char* unit)
{
    if (values.isEmpty())
        return QString();
    return QStringLiteral("median %1 %4 (%2..%3)")
        .arg(medianOf(values), 0, 'f', 1)
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
        .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1)
        .arg(QString::fromLatin1(unit));
}

QByteArray entryOf(const QString& path, qint64 size)
{
    QJsonObject entry;
    entry.insert(QStringLiteral(".tag"), QStringLiteral("file"));
    entry.insert(QStringLiteral("id"), QString(QStringLiteral("id:") + path));
    entry.insert(QStringLiteral("path_lower"), path);
    entry.insert(QStringLiteral("path_display"), path);
    entry.insert(QStringLiteral("size"), size);
    return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

QString pathOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("path")).toString();
}

// A Dropbox of files named by index: "/lib/bookNNNNN.txt" for the listing
// (tiny), "/big/bookNN.txt" of 1 MB for the import. Which folder the
// listing shows is set per run.
struct Store {
    std::atomic_bool bigFiles{false};
    QByteArray megabyte;
    // When each download request came in, on clock's time (ms): the
    // timeline of a run, alike for ours and curl's.
    QElapsedTimer clock;
    mutable QMutex arrivalsMutex;
    mutable QList<double> arrivals;

    QList<double> takeArrivals() const
    {
        QMutexLocker locker(&arrivalsMutex);
        return std::exchange(arrivals, {});
    }

    QByteArray page(int start) const
    {
        const int total = bigFiles ? kImportedFiles : kListedFiles;
        const int end = std::min(total, start + kPageSize);
        QByteArrayList entries;
        for (int i = start; i < end; ++i)
            entries.append(bigFiles ? entryOf(QStringLiteral("/big/book%1.txt").arg(i, 2, 10, QLatin1Char('0')), megabyte.size())
                                    : entryOf(QStringLiteral("/lib/book%1.txt").arg(i, 5, 10, QLatin1Char('0')), 1));
        return "{\"entries\":[" + entries.join(',') + "],\"cursor\":\"" + QByteArray::number(end)
               + "\",\"has_more\":" + (end < total ? "true" : "false") + '}';
    }
    std::optional<StandInServer::Answer> answer(const StandInServer::Request& r) const
    {
        const auto json = [](const QByteArray& body) { return StandInServer::Answer::ok(body, "application/json"); };
        if (r.target == "/2/files/list_folder" || r.target == "/2/files/list_folder/continue") {
            const int start = r.target.endsWith("continue")
                ? QJsonDocument::fromJson(r.body).object().value(QStringLiteral("cursor")).toString().toInt()
                : 0;
            StandInServer::Answer answer = json(page(start));
            answer.delayMs = bigFiles ? 0 : kPageDelayMs;
            return answer;
        }
        if (r.target == "/2/files/get_metadata")
            return json(entryOf(pathOf(r.body), megabyte.size()));
        if (r.target == "/2/files/download") {
            QMutexLocker locker(&arrivalsMutex);
            arrivals.append(clock.nsecsElapsed() / 1e6);
        }
        if (r.target == "/2/files/download")
            return StandInServer::Answer::ok(megabyte, "application/octet-stream");
        return std::nullopt;
    }
};

std::shared_ptr<ZNTDropboxSession> signedIn(const StandInServer& server)
{
    ZNTDropboxSession::Settings settings;
    settings.authBase = settings.tokenBase = settings.apiBase = settings.contentBase = server.url(QString());
    settings.clientID = QStringLiteral("bench-client");
    settings.clientSecret = QStringLiteral("bench-secret");
    auto session = std::make_shared<ZNTDropboxSession>(settings.credential(), settings);
    std::async(std::launch::async, [&] { return session->acquireToken(QStringLiteral("bench-code")); }).get();
    return session;
}

// Waits on the event loop, as the program's own loop does, looking at
// reached after each round of events. processEvents with a time limit
// drops WaitForMoreEvents and returns at once when nothing is pending: a
// loop of those kept a core busy polling, beside the work being timed. A
// 5 ms timer wakes the wait when nothing else comes.
void spinUntil(const std::function<bool()>& reached, int timeoutMs = 600'000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    while (!reached() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A run's timeline from its download requests' arrivals (ms on the store's
// clock): the first after the start, the median and slowest step from one
// to the next, and the last to the end.
QString timelineOf(const QList<double>& arrivals, double startMs, double endMs)
{
    if (arrivals.isEmpty())
        return QStringLiteral("no request");
    QList<double> steps;
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        steps.append(arrivals.at(i) - arrivals.at(i - 1));
    return QStringLiteral("first request at %1 ms, then one every %2 ms (slowest %3), the last to the end %4 ms")
        .arg(arrivals.first() - startMs, 0, 'f', 1)
        .arg(steps.isEmpty() ? 0.0 : medianOf(steps), 0, 'f', 2)
        .arg(steps.isEmpty() ? 0.0 : *std::max_element(steps.begin(), steps.end()), 0, 'f', 2)
        .arg(endMs - arrivals.last(), 0, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    AppBookReaders::installStandardReaders();
    std::printf("load: %s", loadAverageLine().constData());

    Store store;
    store.clock.start();
    QByteArray line = QByteArrayLiteral("A line of a book fetched from the cloud, to fill a megabyte.\n");
    store.megabyte = line.repeated(1024 * 1024 / line.size() + 1).left(1024 * 1024);
    StandInServer server;
    server.route("POST", "/oauth2/token",
                 StandInServer::Answer::ok("{\"access_token\":\"bench-token\",\"token_type\":\"bearer\",\"expires_in\":14400}",
                                           "application/json"));
    server.route("POST", "/2/users/get_current_account",
                 StandInServer::Answer::ok(R"({"account_id":"dbid:1","name":{"display_name":"Bench"}})", "application/json"));
    server.route("POST", "/2/users/get_space_usage",
                 StandInServer::Answer::ok(R"({"used":1,"allocation":{".tag":"individual","allocated":2}})", "application/json"));
    server.handler([&store](const StandInServer::Request& r) { return store.answer(r); });
    const auto session = signedIn(server);

    QWidget parent;
    parent.resize(1200, 700);
    parent.show();

    // ---- Listing
    QList<double> firstScreen, total, gaps, closing;
    for (int round = 0; round < rounds; ++round) {
        store.bigFiles = false;
        LoopGapMeter gapMeter;
        QElapsedTimer clock;
        clock.start();
        gapMeter.start();
        auto* browser = new WebServiceBrowserView(nullptr);
        browser->displayInSheet(session, &parent, QSize(1078, 616));
        spinUntil([&] { return browser->ListBrowser()->count() >= 20; });
        QCoreApplication::processEvents();           // drawn
        firstScreen.append(clock.nsecsElapsed() / 1e6);
        spinUntil([&] { return !browser->isListing(); });
        total.append(clock.nsecsElapsed() / 1e6);
        const qint64 longestGap = gapMeter.stop();
        gaps.append(double(longestGap));
        if (browser->ListBrowser()->count() != kListedFiles) {
            std::fprintf(stderr, "cloud_browser_bench: %lld of %d rows listed\n",
                         static_cast<long long>(browser->ListBrowser()->count()), kListedFiles);
            return 1;
        }
        browser->window()->close();

        // Closed mid-listing: the worker's end.
        auto* closed = new WebServiceBrowserView(nullptr);
        closed->displayInSheet(session, &parent, QSize(1078, 616));
        spinUntil([&] { return closed->ListBrowser()->count() >= 2 * kPageSize; });
        QElapsedTimer ending;
        ending.start();
        closed->dismiss();
        while (!closed->workerEnded() && ending.elapsed() < 10'000)
            QThread::usleep(200);
        closing.append(ending.nsecsElapsed() / 1e6);
        spinUntil([] { return false; }, 50);
        std::printf("listing %d: first 20 rows %.1f ms, all %d %.1f ms, longest gap %lld ms, closing %.1f ms\n", round + 1,
                    firstScreen.last(), kListedFiles, total.last(), static_cast<long long>(longestGap), closing.last());
    }

    // ---- Import beside curl
    store.bigFiles = true;
    QTemporaryDir folder;
    // curl writes new files each round, as the import makes a new library:
    // files written over would first wait for the old ones' blocks.
    const auto curlArguments = [&](int round) {
        QStringList arguments;
        for (int i = 0; i < kImportedFiles; ++i) {
            if (i > 0)
                arguments << QStringLiteral("--next");
            arguments << QStringLiteral("-s") << QStringLiteral("-S") << QStringLiteral("-f") << QStringLiteral("-X")
                      << QStringLiteral("POST") << QStringLiteral("-H")
                      << QStringLiteral("Dropbox-API-Arg: {\"path\":\"/big/book%1.txt\"}").arg(i, 2, 10, QLatin1Char('0'))
                      << QStringLiteral("-o")
                      << folder.filePath(QStringLiteral("curl%1/book%2.txt").arg(round).arg(i, 2, 10, QLatin1Char('0')))
                      << QStringLiteral("--create-dirs") << server.url(QStringLiteral("/2/files/download"));
        }
        return arguments;
    };
    // The files curl wrote in a round, synced as the library syncs its copies.
    const auto syncArguments = [&](int round) {
        QStringList arguments{QStringLiteral("-d")};
        for (int i = 0; i < kImportedFiles; ++i)
            arguments << folder.filePath(QStringLiteral("curl%1/book%2.txt").arg(round).arg(i, 2, 10, QLatin1Char('0')));
        return arguments;
    };
    const QByteArray importLoadBefore = loadAverageLine().trimmed();
    QList<double> ours, theirs, theirsSynced, downloads, importGaps;
    for (int round = 0; round < rounds; ++round) {
        // Held as the window holds the library it shows: the import shares
        // that hold instead of taking the library inside the measured time.
        const AppDatabaseRef library = openHeldLibrary(folder.filePath(QStringLiteral("library%1").arg(round)));
        if (!library)
            return 1;
        auto* browser = new WebServiceBrowserView(library);
        QPointer<WebServiceBrowserView> guard(browser);
        browser->displayInSheet(session, &parent, QSize(1078, 616));
        spinUntil([&] { return !browser->isListing(); });
        browser->ListBrowser()->selectAll();
        // The chosen rows' form slides in beside the list, the list's
        // width stepping down every millisecond: Import is pressed once the
        // form is in place, as a person would press it, so that the
        // downloads are not timed with the slide's relayouts.
        spinUntil([&] {
            const QWidget* form = browser->bookFormFrame();
            return form && browser->ListBrowser()->geometry().right() < form->x();
        }, 10'000);
        QCoreApplication::processEvents();
        LoopGapMeter gapMeter;
        QElapsedTimer clock;
        clock.start();
        gapMeter.start();
        const double cpuBefore = processCpuMs();
        const double uiCpuBefore = threadCpuMs();
        store.takeArrivals();
        ImportTimeline timeline;
        timeline.start();
        const double pressedMs = store.clock.nsecsElapsed() / 1e6;
        browser->p_doImport();
        double downloaded = 0;
        double downloadedMs = 0;
        spinUntil([&] {
            if (downloaded == 0 && !(guard && guard->isDownloading())) {
                downloaded = clock.nsecsElapsed() / 1e9;
                downloadedMs = store.clock.nsecsElapsed() / 1e6;
            }
            return !guard || guard->isClosed();
        });
        const QString ourTimeline = timelineOf(store.takeArrivals(), pressedMs, downloadedMs);
        ours.append(clock.nsecsElapsed() / 1e9);
        const qint64 endedMs = timeline.elapsed();
        timeline.stop();
        const double ourCpu = processCpuMs() - cpuBefore;
        const double uiCpu = threadCpuMs() - uiCpuBefore;
        const qint64 longestGap = gapMeter.stop();
        downloads.append(downloaded);
        importGaps.append(double(longestGap));
        if (guard && !guard->isClosed()) {
            std::fprintf(stderr, "cloud_browser_bench: the import left rows: %s\n",
                         qPrintable(guard->lastProblems().join(QLatin1Char(' '))));
            return 1;
        }
        const double curlCpuBefore = processCpuMs() + childrenCpuSeconds() * 1e3;
        clock.restart();
        const double curlStartMs = store.clock.nsecsElapsed() / 1e6;
        if (!runPeerTool(QStringLiteral("curl"), curlArguments(round), 600'000)) {
            std::fprintf(stderr, "cloud_browser_bench: curl failed\n");
            return 1;
        }
        theirs.append(clock.nsecsElapsed() / 1e9);
        const QString curlTimeline = timelineOf(store.takeArrivals(), curlStartMs, store.clock.nsecsElapsed() / 1e6);
        const double curlCpu = processCpuMs() + childrenCpuSeconds() * 1e3 - curlCpuBefore;
        if (!runPeerTool(QStringLiteral("sync"), syncArguments(round), 600'000)) {
            std::fprintf(stderr, "cloud_browser_bench: sync failed\n");
            return 1;
        }
        theirsSynced.append(clock.nsecsElapsed() / 1e9);
        std::printf("import %d: ours %.3f s (downloads done at %.3f s, longest gap %lld ms, processor %.0f ms, the "
                    "interface thread's %.0f ms), curl %.3f s (processor %.0f ms with the stand-in's), with the files' "
                    "sync %.3f s: downloads %.2fx curl, import %.2fx curl and sync\n",
                    round + 1, ours.last(), downloads.last(), static_cast<long long>(longestGap), ourCpu, uiCpu,
                    theirs.last(), curlCpu, theirsSynced.last(), theirs.last() / downloads.last(),
                    theirsSynced.last() / ours.last());
        std::printf("  downloads' timeline: ours %s; curl %s\n", qPrintable(ourTimeline), qPrintable(curlTimeline));
        timeline.print(endedMs);
    }
    const QByteArray importLoadAfter = loadAverageLine().trimmed();
    const double ourRate = kImportedFiles / medianOf(ours);
    const double curlRate = kImportedFiles / medianOf(theirs);
    const double curlSyncedRate = kImportedFiles / medianOf(theirsSynced);
    const double downloadRate = kImportedFiles / medianOf(downloads);
    const double ratio = ourRate / curlSyncedRate;
    const double downloadRatio = downloadRate / curlRate;
    std::printf("first screen: %s\n", qPrintable(spread(firstScreen, "ms")));
    std::printf("whole listing: %s\n", qPrintable(spread(total, "ms")));
    std::printf("longest gap: %s\n", qPrintable(spread(gaps, "ms")));
    std::printf("closing: %s\n", qPrintable(spread(closing, "ms")));
    std::printf("import of %d files of 1 MB, medians of %d rounds: ours %.1f MB/s, curl and the files' sync %.1f MB/s: "
                "%.2fx (curl alone %.1f MB/s)\n",
                kImportedFiles, rounds, ourRate, curlSyncedRate, ratio, curlRate);
    std::printf("downloads alone (up to the last one's end): %.1f MB/s: %.2fx curl\n", downloadRate, downloadRatio);
    std::printf("longest gap while importing: %s\n", qPrintable(spread(importGaps, "ms")));
    std::printf("load around the import: before %s, after %s\n", importLoadBefore.constData(), importLoadAfter.constData());
    const double worstFirst = *std::max_element(firstScreen.begin(), firstScreen.end());
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    const double worstClosing = *std::max_element(closing.begin(), closing.end());
    const double worstImportGap = *std::max_element(importGaps.begin(), importGaps.end());
    printGoal("first 20 rows drawn within 200 ms of opening", worstFirst <= 200, QStringLiteral("worst %1 ms").arg(worstFirst));
    printGoal("a 5 ms timer's longest gap at most 50 ms", worstGap <= 50, QStringLiteral("worst %1 ms").arg(worstGap));
    printGoal("a 5 ms timer's longest gap at most 50 ms while importing", worstImportGap <= 50,
              QStringLiteral("worst %1 ms").arg(worstImportGap));
    printGoal("closing mid-listing ends the worker within 100 ms", worstClosing <= 100,
              QStringLiteral("worst %1 ms").arg(worstClosing, 0, 'f', 1));
    const QString load = QString::fromLatin1(importLoadAfter).section(QLatin1Char(' '), 0, 2);
    printGoal("downloads alone at least 1.0x curl's rate (same stand-in, same run)", downloadRatio >= 1.0,
              QStringLiteral("%1x: ours %2 MB/s, curl %3 MB/s; load %4")
                  .arg(downloadRatio, 0, 'f', 2)
                  .arg(downloadRate, 0, 'f', 1)
                  .arg(curlRate, 0, 'f', 1)
                  .arg(load));
    printGoal("whole import at least 1.0x curl with the same files' sync (same run)", ratio >= 1.0,
              QStringLiteral("%1x: ours %2 MB/s, curl and sync %3 MB/s; load %4")
                  .arg(ratio, 0, 'f', 2)
                  .arg(ourRate, 0, 'f', 1)
                  .arg(curlSyncedRate, 0, 'f', 1)
                  .arg(load));
    return 0;
}
