// Copying books to cloud storage: the export thread sends 200 books of
// 1 MB each to the Dropbox stand-in (a process of its own, which reads and
// counts every upload), and curl uploads the same files one after another
// (one curl, one connection) to the same stand-in, taking turns over five
// rounds in the same run. Meanwhile a 5 ms timer on the event-loop thread
// notes its longest gap: the thread's reports must never hold the loop.
//   cloud_export_bench [BOOKS [MEGABYTES]]
// Prints each round's seconds, the spread, and one line per goal:
// at least 0.7x curl's rate; the timer's longest gap at most 50 ms.
#include "BenchSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/Overloaded.h"
#include "model/book/AppBookReaders.h"
#include "services/conversion/AppBookExportThread.h"
#include "support/PeerProcess.h"
#include "support/StandInServer.h"
#include "webservices/cloud/ZNTDropboxSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <future>

using namespace ZNTDropBoxLib;

namespace {

// An odd number, so the middle of the sorted seconds is one real round and not a mean of two.
constexpr int kRounds = 5;

// Takes the list by value, so the sort leaves the caller's rounds in the order they ran. With five
// values index 5 / 2 = 2 is the third smallest; an even count would give the upper of the middle
// two, and an empty list gives 0.0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object exists, since Qt picks its platform plugin while
    // constructing it. With "offscreen" the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const int count = arguments.value(0, QStringLiteral("200")).toInt();
    const qint64 megabytes = arguments.value(1, QStringLiteral("1")).toLongLong();
    AppBookReaders::installStandardReaders();

    QTemporaryDir folder;
    QList<AppBookRef> books;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits: 7 becomes book007.txt. From 1000 on the names
        // simply grow longer, so they stay distinct.
        const QString path = folder.filePath(QStringLiteral("book%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The book's number stands in each line, so no two books have the same bytes.
        QByteArray line = QByteArrayLiteral("A line of book ") + QByteArray::number(i) + " to fill a megabyte.\n";
        // The division rounds down, so one more line is added and left() cuts the excess. For book
        // 0 the line has 37 bytes: 1,048,576 / 37 gives 28,339, and 28,340 lines make 1,048,580
        // bytes, of which the last 4 go.
        const QByteArray block = line.repeated(int(megabytes * 1024 * 1024 / line.size()) + 1).left(megabytes * 1024 * 1024);
        file.write(block);
        file.close();
        files.append(path);
        books.append(AppBookKinds::bookForFile(FolderItem(path), true));
    }

    StandInServer tokens;
    // Lifetime is in seconds: 14,400 is four hours, far beyond a run, so the token doesn't expire
    // between rounds.
    tokens.route("POST", "/oauth2/token",
                 StandInServer::Answer::ok("{\"access_token\":\"bench-token\",\"token_type\":\"bearer\",\"expires_in\":14400}",
                                           "application/json"));
    // first() needs a list that isn't empty, so BOOKS has to be at least 1.
    PeerProcess standIn(QStringLiteral(FV_CLOUD_STAND_IN), {files.first(), QStringLiteral("--no-hash")});
    const quint16 port = cloudStandInPort(standIn);
    if (port == 0) {
        std::fprintf(stderr, "cloud_export_bench: the stand-in did not start: %s\n", qPrintable(standIn.error()));
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    ZNTDropboxSession::Settings settings;
    // Sign-in and API calls go to the server object above, while book contents go to the other
    // process. Curl is given that same content base, so both sides send to one receiver.
    settings.authBase = settings.tokenBase = settings.apiBase = tokens.url(QString());
    settings.contentBase = base;
    settings.clientID = QStringLiteral("bench-client");
    settings.clientSecret = QStringLiteral("bench-secret");
    const auto session = std::make_shared<ZNTDropboxSession>(settings.credential(), settings);
    // The sign-in runs on a second thread and get() holds main until it is over, so the session
    // has been through it before the first round is timed.
    std::async(std::launch::async, [&] { return session->acquireToken(QStringLiteral("bench-code")); }).get();

    // The empty "Expect:" removes that header, so curl doesn't pause for a "100 Continue" before a
    // body. -f turns an HTTP error into a failed exit, and -s with -S hides the progress meter but
    // keeps error messages.
    QStringList curlArguments{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-f"), QStringLiteral("-H"),
                              QStringLiteral("Expect:"), QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream")};
    for (const QString& file : files)
        curlArguments << QStringLiteral("-T") << file << base + QStringLiteral("/2/files/upload");

    AppBookExportThread thread;
    // This count and the flag below are plain variables without a lock. They are sound only while
    // the handlers run on the thread that turns the event loop, because the wait loop reads them
    // there.
    int reports = 0;
    bool ended = false;
    thread.reportHandler = [&](const AppBookExportThread::Report&) { ++reports; };
    thread.finishedHandler = [&] { ended = true; };
    // A killed export must also end the wait, or the round would spin for good. The count of
    // reports then shows whether it fell short.
    thread.killedHandler = [&] { ended = true; };

    QList<double> ours, theirs;
    qint64 longestGap = 0;
    // The same timer with nothing running, as long as a run: what the
    // loaded machine alone does to it.
    qint64 idleGap = 0;
    {
        QElapsedTimer gap;
        QTimer timer;
        timer.setInterval(5);
        // restart() returns the milliseconds since the last tick and starts anew in one step, so
        // no time is lost between two gaps. On a free loop it gives about 5.
        QObject::connect(&timer, &QTimer::timeout, [&] { idleGap = std::max(idleGap, gap.restart()); });
        QElapsedTimer clock;
        clock.start();
        // Started before the timer, so the first tick already reads a valid clock and the first
        // interval counts too.
        gap.start();
        timer.start();
        // WaitForMoreEvents sleeps until something arrives. Without the running timer the call
        // might not return, and the 1,500 ms limit would not be looked at again.
        while (clock.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the 5 ms timer wakes it
    }
    for (int round = 0; round < kRounds; ++round) {
        // Both are cleared before the thread starts. A flag left over from the last round would
        // end the wait at once, and an old count would spoil the check against the number of
        // books.
        reports = 0;
        ended = false;
        thread.setExportList(books);
        thread.setExportDestination(session);
        // A new clock and timer for each round, so the time curl took in the round before can't
        // show up as a gap.
        QElapsedTimer gap;
        QTimer timer;
        timer.setInterval(5);
        QElapsedTimer clock;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 g = gap.restart();
            // The same limit as the goal, so each gap that would fail it is printed with its
            // moment and the reports so far. A loop held for 60 ms prints a line; one held for 50
            // does not.
            if (g > 50)
                std::printf("  a gap of %lld ms, %lld ms into the run (%d reports)\n", static_cast<long long>(g),
                            static_cast<long long>(clock.elapsed()), reports);
            longestGap = std::max(longestGap, g);
        });
        clock.start();
        gap.start();
        timer.start();
        thread.start();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the 5 ms timer wakes it
        // Stopped before curl runs, as only gaps during the export should count.
        timer.stop();
        // The time runs from just before the thread starts until the loop has seen the end, so the
        // handing over of the last report is part of it.
        ours.append(clock.nsecsElapsed() / 1e9);
        // One report per book is expected. A run with fewer or more has not done the work curl is
        // measured on, so the bench gives up instead of printing a rate.
        if (reports != count) {
            std::fprintf(stderr, "cloud_export_bench: %d of %d books reported\n", reports, count);
            return 1;
        }
        clock.restart();
        if (!runPeerTool(QStringLiteral("curl"), curlArguments, 600'000)) {
            std::fprintf(stderr, "cloud_export_bench: curl failed\n");
            return 1;
        }
        theirs.append(clock.nsecsElapsed() / 1e9);
        std::printf("round %d: ours %.3f s, curl %.3f s, longest gap so far %lld ms\n", round + 1, ours.last(), theirs.last(),
                    static_cast<long long>(longestGap));
    }
    // These megabytes are blocks of 1,024 x 1,024 bytes, as written above. The unit cancels out in
    // the ratio.
    const double megabytesSent = double(count) * double(megabytes);
    const double ourRate = megabytesSent / median(ours);
    const double curlRate = megabytesSent / median(theirs);
    std::printf("ours: median %.3f s (%.3f..%.3f), %.1f MB/s\n", median(ours), *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), ourRate);
    std::printf("curl: median %.3f s (%.3f..%.3f), %.1f MB/s\n", median(theirs),
                *std::min_element(theirs.begin(), theirs.end()), *std::max_element(theirs.begin(), theirs.end()), curlRate);
    std::printf("longest gap of the 5 ms timer during our runs: %lld ms (idle, nothing running: %lld ms)\n",
                static_cast<long long>(longestGap), static_cast<long long>(idleGap));
    // Both sides sent the same amount, so this equals curl's median time over ours: 2.0 s for ours
    // and 1.5 s for curl give 0.75, which passes.
    const double ratio = ourRate / curlRate;
    std::printf("%s rate: %.2fx curl's (goal >= 0.70)\n", ratio >= 0.7 ? "PASS" : "FAIL", ratio);
    std::printf("%s event loop: longest gap %lld ms (goal <= 50)\n", longestGap <= 50 ? "PASS" : "FAIL",
                static_cast<long long>(longestGap));
    // A missed goal is only printed. The exit code is 1 when the set-up, an export or curl failed,
    // not when a figure is too low.
    return 0;
}
