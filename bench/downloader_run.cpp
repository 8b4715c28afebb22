// Drives the one-file downloader (ZNTHTTPDownloader) for
// bench/downloader_bench.sh, beside curl on the same file of Debian's nginx:
//   downloader_run URL_HTTP URL_HTTPS CERTIFICATE FILE WORK_FOLDER
// For each address (plain http on loopback, and https with the given
// certificate trusted) it takes turns with `curl -o`, five rounds, best and
// median of each, with the processor time each took; while ours runs, a
// 5 ms timer on the event-loop thread notes its longest gap (the interface
// must stay live) and the peak memory growth is read. The goals hold for
// the best of each. Then ten aborts under way, each timed from abort() to
// the aborted event.
#include "http/Fetcher.h"
#include "webservices/core/ZNTHTTPDownloader.h"

#include "BenchSupport.h"
#include "support/PeakMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using ZNTWebServicesCoreLib::ZNTHTTPDownloader;

namespace {

// Must stay at least 1: the best figures dereference min_element over the lists the rounds fill,
// which would be empty otherwise.
constexpr int kRounds = 5;
constexpr int kAborts = 10;

// One round's figures. A download that fails leaves whole false but still gets a time, so seconds
// means little unless whole is true.
struct OurRun {
    double seconds = 1e9;
    qint64 longestGapMs = 0;
    bool whole = false;
};

// One download of url into folder on this (the event-loop) thread, with
// the 5 ms timer ticking beside it.
OurRun ours(const QString& url, const QString& folder, qint64 size)
{
    OurRun run;
    ZNTHTTPDownloader downloader;
    // The plain http address is on loopback and needs this allowance; the https one rests on the
    // certificate main() trusts.
    downloader.testOnlyAllowLoopbackHttp(true);
    downloader.setDownloadUrl(url);
    downloader.setDestinationFolder(FolderItem(folder));
    bool ended = false;
    FolderItem written;
    QObject::connect(&downloader, &ZNTHTTPDownloader::complete, [&](const FolderItem& file, qint64) {
        written = file;
        ended = true;
    });
    QObject::connect(&downloader, &ZNTHTTPDownloader::failed, [&](qint64 status, const QString& text) {
        // written stays null on this path, which is how the code after the loop tells a failure
        // from a finished file.
        std::fprintf(stderr, "downloader_run: failed %lld: %s\n", static_cast<long long>(status), qPrintable(text));
        ended = true;
    });
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the last tick and starts counting again, so a
        // single timer measures every gap. If something holds the thread for 40 ms between two
        // ticks, the gap noted is about 40 instead of about 5.
        run.longestGapMs = std::max(run.longestGapMs, sinceTick.restart());
    });
    QElapsedTimer clock;
    clock.start();
    // Started before the ticker and download(), so time that download() itself holds the thread
    // counts towards the first gap.
    sinceTick.start();
    ticker.start();
    downloader.download();
    // Sleeps until events arrive and checks the flag after each batch. If download() reports its
    // end before returning, the loop is never entered.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Read before the size check and the removal, so neither is part of the transfer time.
    run.seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    // Compares sizes only, not contents; size is that of the local FILE argument.
    run.whole = !written.isNull() && QFileInfo(written.path()).size() == size;
    if (!written.isNull())
        QFile::remove(written.path());
    return run;
}

bool curl(const QString& url, const QString& certificate, const QString& out)
{
    // With -f an HTTP error status makes curl fail rather than save the error page as the file; -s
    // drops the progress meter and -S keeps the error messages.
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-f"), QStringLiteral("-o"), out};
    if (url.startsWith(QLatin1String("https:")))
        arguments << QStringLiteral("--cacert") << certificate;
    // The limit is in milliseconds: ten minutes for one transfer.
    return runPeerTool(QStringLiteral("curl"), arguments << url, 600'000);
}

// The milliseconds from abort() to the aborted event, once the transfer
// has come some way; -1 when it ended before the abort.
double abortAfter(const QString& url, const QString& folder, qint64 at)
{
    ZNTHTTPDownloader downloader;
    downloader.testOnlyAllowLoopbackHttp(true);
    downloader.setDownloadUrl(url);
    downloader.setDestinationFolder(FolderItem(folder));
    // ended is set by each of the three outcomes and stops the waiting; aborted is set by the
    // aborted event alone; reached says that the transfer has passed the mark at.
    bool ended = false;
    bool aborted = false;
    bool reached = false;
    QObject::connect(&downloader, &ZNTHTTPDownloader::progress, [&](const QString&, qint64 received, qint64) {
        reached = reached || received >= at;
    });
    QObject::connect(&downloader, &ZNTHTTPDownloader::aborted, [&] { ended = aborted = true; });
    QObject::connect(&downloader, &ZNTHTTPDownloader::complete, [&](const FolderItem& file, qint64) {
        QFile::remove(file.path());
        ended = true;
    });
    QObject::connect(&downloader, &ZNTHTTPDownloader::failed, [&](qint64, const QString&) { ended = true; });
    downloader.download();
    while (!reached && !ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The mark and the end can arrive in the same batch of events, so ended is tested even when
    // reached is true.
    if (ended)
        return -1;
    // Started before abort(), so an event sent from inside that call is timed too.
    QElapsedTimer clock;
    clock.start();
    downloader.abort();
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The transfer may still complete or fail after abort() was called; that is no abort time, so
    // it gives -1 as well.
    return aborted ? clock.nsecsElapsed() / 1e6 : -1;
}

} // namespace

// Exits with 2 on a wrong argument count and 1 when FILE is missing or empty; otherwise with 0,
// even if a goal is missed, since the goals are only printed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: downloader_run URL_HTTP URL_HTTPS CERTIFICATE FILE WORK_FOLDER "
                             "(bench/downloader_bench.sh runs it)\n");
        return 2;
    }
    const QString certificate = arguments.at(2);
    const qint64 size = QFileInfo(arguments.at(3)).size();
    const QString into = arguments.at(4) + QStringLiteral("/into");
    QDir().mkpath(into);
    // Has to come before the first https download, which relies on this certificate; curl gets the
    // same one through --cacert.
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(certificate));
    if (size <= 0) {
        std::fprintf(stderr, "downloader_run: %s cannot be read\n", qPrintable(arguments.at(3)));
        return 1;
    }

    const double mb = 1e6;
    std::printf("%s", loadAverageLine().prepend("load average: ").constData());
    bool allMet = true;
    for (const QString& url : {arguments.at(0), arguments.at(1)}) {
        const char* kind = url.startsWith(QLatin1String("https:")) ? "https" : "http";
        QList<double> oursSeconds, curlSeconds, oursCpu, curlCpu;
        qint64 longestGap = 0;
        qint64 peak = 0;
        bool whole = true;
        for (int round = 0; round < kRounds; ++round) {
            PeakMemory memory;
            const double cpuBefore = processCpuMs();
            const OurRun run = ours(url, into, size);
            // Milliseconds to seconds, to match the unit of curl's figure.
            oursCpu.append((processCpuMs() - cpuBefore) / 1e3);
            peak = std::max(peak, memory.growthBytes());
            oursSeconds.append(run.seconds);
            longestGap = std::max(longestGap, run.longestGapMs);
            whole = whole && run.whole;
            const QString out = into + QStringLiteral("/curl.bin");
            // curl runs as a child process, so its processor time is the growth of the children's
            // total across the call.
            const double curlCpuBefore = childrenCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            // curl() stands on the left of && so that it runs even after whole has turned false;
            // the other way round it would be skipped and a time near zero recorded for it.
            whole = curl(url, certificate, out) && whole;
            curlSeconds.append(clock.nsecsElapsed() / 1e9);
            curlCpu.append(childrenCpuSeconds() - curlCpuBefore);
            whole = whole && QFileInfo(out).size() == size;
            QFile::remove(out);
        }
        const double oursBest = *std::min_element(oursSeconds.begin(), oursSeconds.end());
        const double curlBest = *std::min_element(curlSeconds.begin(), curlSeconds.end());
        const double oursMedian = medianOf(oursSeconds), curlMedian = medianOf(curlSeconds);
        // Both move the same bytes, so the ratio of times is the inverse ratio of rates: curl at
        // 0.50 s and ours at 0.40 s give 1.25x, ours being faster.
        const double ratio = curlBest / oursBest;
        std::printf("%s, %.0f MB: ours %.0f MB/s best, %.0f median; curl %.0f MB/s best, %.0f median (%d rounds; "
                    "%.2fx best, %.2fx median); processor time, median: ours %.2f s, curl %.2f s\n",
                    kind, size / mb, size / mb / oursBest, size / mb / oursMedian, size / mb / curlBest, size / mb / curlMedian,
                    kRounds, ratio, curlMedian / oursMedian, medianOf(oursCpu), medianOf(curlCpu));
        std::printf("%s: peak memory growth %.1f MB; longest 5 ms timer gap %lld ms; files whole: %s\n", kind, peak / mb,
                    static_cast<long long>(longestGap), whole ? "yes" : "NO");
        const QString prefix = QString::fromLatin1(kind) + QStringLiteral(": ");
        const double goal = 1.0;                      // curl's pace, over either scheme
        const bool rate = ratio >= goal && whole;
        const bool memoryMet = peak < 50 * 1000 * 1000;
        const bool gapMet = longestGap <= 50;
        // The outer QString turns the concatenation into a real string for qPrintable; that
        // temporary lives until the whole call ends.
        printGoal(qPrintable(QString(prefix + QStringLiteral("at least %1x curl's rate, the file whole").arg(goal, 0, 'f', 1))), rate,
                  QStringLiteral("%1x").arg(ratio, 0, 'f', 2));
        printGoal(qPrintable(QString(prefix + QStringLiteral("memory growth below 50 MB"))), memoryMet,
                  QStringLiteral("%1 MB").arg(peak / mb, 0, 'f', 1));
        printGoal(qPrintable(QString(prefix + QStringLiteral("longest 5 ms timer gap at most 50 ms"))), gapMet,
                  QStringLiteral("%1 ms").arg(longestGap));
        allMet = allMet && rate && memoryMet && gapMet;
    }

    QList<double> aborts;
    for (int i = 0; i < kAborts; ++i) {
        // Spreads the marks from 1/12 to 10/12 of the file, never at its start or end: for
        // 1,200,000,000 bytes, from 100,000,000 to 1,000,000,000. Multiplying first, in 64 bits,
        // keeps the division from rounding to zero.
        const double ms = abortAfter(arguments.at(1), into, size * (i + 1) / (kAborts + 2));
        // Attempts that ended without an abort are left out, so the count printed with the worst
        // time can be below kAborts.
        if (ms >= 0)
            aborts.append(ms);
    }
    // The rounds and any completed downloads remove their own files, so whatever is still here,
    // hidden files included, fails the goal.
    const bool intoIsEmpty = QDir(into).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // With no abort timed, 1e9 makes the goal fail instead of passing on an empty list.
    const double worst = aborts.isEmpty() ? 1e9 : *std::max_element(aborts.begin(), aborts.end());
    printGoal("aborts under way reported within 100 ms, nothing left", worst < 100 && intoIsEmpty,
              QStringLiteral("worst %1 ms over %2").arg(worst, 0, 'f', 1).arg(aborts.size()));
    (void)allMet;
    return 0;
}
