// Drives the Dropbox session's transfers for bench/cloud_transfer_bench.sh
// (not a Google Benchmark): run by the script, which starts nginx.
//   cloud_transfer NGINX_PORT NGINX_TLS_PORT CERTIFICATE FILE WORK_FOLDER
// FILE (200 MB) is what nginx serves for a download (a POST, as the
// service's content host takes it, with Range), over plain http and over
// https with CERTIFICATE (trusted by both sides). In the same run, taking
// turns over five rounds (best, and over https the median and processor
// time too):
//   - down: the session's download of FILE from nginx, and curl -o of it,
//           over http and over https;
//   - up:   the session's upload of the largest file one request may carry
//           (the first 157,286,399 bytes of FILE) to our stand-in in a
//           process of its own, and curl --data-binary @ the same file;
//   - the peak growth of this process's memory across our transfers;
//   - the time a cut at 37% and its resume add to a download from the
//     stand-in, against a whole one from the same stand-in (three rounds);
//   - 20 cancels of downloads from nginx under way, each timed from
//     cancel() to the download's return.
// Prints the figures and one line per goal.
#include "BenchSupport.h"

#include "http/Fetcher.h"
#include "support/PeakMemory.h"
#include "support/PeerProcess.h"
#include "support/StandInServer.h"
#include "webservices/cloud/ZNTDropboxSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <future>
#include <sys/resource.h>
#include <thread>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

namespace {

constexpr int kRounds = 3;          // of a cut and its resume
constexpr int kTransferRounds = 5;  // of the transfers beside curl
// Also sets the spacing of the cancels and, halved, how many of them must count for the goal.
constexpr int kCancels = 20;
// The two targets are put into curl's URLs only; the sessions are given just a host.
const char kUploadTarget[] = "/2/files/upload";
const char kDownloadTarget[] = "/2/files/download";

// Builds by hand the record a listing would have given, as no listing is fetched here. It carries
// no size, so the callers compare the written file with the size of FILE themselves.
ZNTWSFolderitemRef remoteFile(const QString& path)
{
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral(".tag"), QStringLiteral("file"));
    data.setValue(QStringLiteral("id"), QStringLiteral("id:bench"));
    data.setValue(QStringLiteral("path_lower"), path);
    return std::make_shared<ZNTDropboxFolderitemV2>(data);
}

// A session signed in through a stand-in token host, its content host base.
std::shared_ptr<ZNTDropboxSession> sessionFor(const StandInServer& tokens, const QString& contentBase)
{
    ZNTDropboxSession::Settings settings;
    // Only the content host differs between the sessions made here, so one token server serves
    // them all. It has to be running when this is called, since the sign-in happens before the
    // session is returned.
    settings.authBase = settings.tokenBase = settings.apiBase = tokens.url(QString());
    settings.contentBase = contentBase;
    settings.clientID = QStringLiteral("bench-client");
    settings.clientSecret = QStringLiteral("bench-secret");
    auto session = std::make_shared<ZNTDropboxSession>(settings.credential(), settings);
    // Signs in on a second thread and waits for it, so the callers' clocks don't include the
    // sign-in.
    std::async(std::launch::async, [&] { return session->acquireToken(QStringLiteral("bench-code")); }).get();
    return session;
}

// Wall time in seconds. The transfers passed in start a thread and wait for its result, so the
// thread's start is counted as well, as the start of the process is for curl.
template <class Work>
double secondsOf(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

// -f makes an HTTP error a failed exit, so an error page isn't taken for a fast transfer.
bool curl(const QStringList& arguments)
{
    return runPeerTool(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-f")} + arguments,
                       600'000);
}

// Copies in pieces of at most 4 MiB, so the file is never in memory as a whole. The 157,286,399
// bytes take 37 full pieces and a last one of 2,097,151. An empty string means failure.
QString copyOfStart(const QString& from, const QString& to, qint64 bytes)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QString();
    while (bytes > 0) {
        const QByteArray piece = in.read(std::min<qint64>(bytes, 4 * 1024 * 1024));
        // An empty read before the count is down to zero means the source is shorter than asked
        // for. That counts as a failure, as does a short write, so the caller never uploads a
        // smaller file than it believes.
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return QString();
        bytes -= piece.size();
    }
    return to;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // A wrong call returns 2, which the caller can tell from the 1 of a failed measurement.
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: cloud_transfer NGINX_PORT NGINX_TLS_PORT CERTIFICATE FILE WORK_FOLDER "
                             "(bench/cloud_transfer_bench.sh runs it)\n");
        return 2;
    }
    const QString nginx = QStringLiteral("http://127.0.0.1:%1").arg(arguments.at(0));
    const QString nginxSecure = QStringLiteral("https://127.0.0.1:%1").arg(arguments.at(1));
    const QString certificate = arguments.at(2);
    const QString file = arguments.at(3);
    const QString work = arguments.at(4);
    // Has to come before the first https transfer. Curl is told of the same certificate with
    // --cacert.
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(certificate));
    const qint64 size = QFileInfo(file).size();
    // One byte below the session's block limit, which keeps the upload within a single request, as
    // curl's is.
    const QString uploadFile = copyOfStart(file, work + QStringLiteral("/upload.bin"), qint64(ZNTDropboxSession::maxBlockBytesSize()) - 1);
    // QFileInfo gives size 0 for a file that doesn't exist, so this catches a missing FILE as well
    // as an empty one.
    if (size <= 0 || uploadFile.isEmpty()) {
        std::fprintf(stderr, "cloud_transfer: %s cannot be read, or the upload file cannot be made\n", qPrintable(file));
        return 1;
    }
    const qint64 uploadSize = QFileInfo(uploadFile).size();

    StandInServer tokens;
    tokens.route("POST", "/oauth2/token",
                 StandInServer::Answer::ok("{\"access_token\":\"bench-token\",\"token_type\":\"bearer\",\"expires_in\":14400}",
                                           "application/json"));
    PeerProcess upStandIn(QStringLiteral(FV_CLOUD_STAND_IN), {file, QStringLiteral("--no-hash")});
    const quint16 upPort = cloudStandInPort(upStandIn);
    if (upPort == 0) {
        std::fprintf(stderr, "cloud_transfer: the stand-in did not start: %s\n", qPrintable(upStandIn.error()));
        return 1;
    }
    const QString standInBase = QStringLiteral("http://127.0.0.1:%1").arg(upPort);
    // One session for each route, so the error printed after a failure belongs to a known
    // transfer: plain download, https download or upload.
    const auto down = sessionFor(tokens, nginx);
    const auto downSecure = sessionFor(tokens, nginxSecure);
    const auto up = sessionFor(tokens, standInBase);
    const QString into = work + QStringLiteral("/into");
    QDir().mkpath(into);

    // Down and up, taking turns with curl.
    double oursDown = 1e9, curlDown = 1e9, oursUp = 1e9, curlUp = 1e9;
    QList<double> oursSecure, curlSecure, oursSecureCpu, curlSecureCpu;
    qint64 peak = 0;
    bool failed = false;
    // A failure ends the loop after its round; the flag is never cleared, so the check behind the
    // loop sees it whichever transfer set it.
    for (int round = 0; round < kTransferRounds && !failed; ++round) {
        // Created right before the transfer and read right after it, so what curl's turn or the
        // file checks need is not charged to the session.
        PeakMemory downMemory;
        FolderItem written;
        oursDown = std::min(oursDown, secondsOf([&] {
            written = std::async(std::launch::async, [&] { return down->download(remoteFile(QStringLiteral("/big.bin")), FolderItem(into), true); }).get();
        }));
        peak = std::max(peak, downMemory.growthBytes());
        // The null check stands before the path is used. A file of the wrong size is a failure
        // too, since a download that stopped early would look fast.
        failed = failed || written.isNull() || QFileInfo(written.path()).size() != size;
        // Removed after each transfer, so every round writes a new file and the folder is empty
        // again for the check after the cancels.
        QFile::remove(written.path());
        const QString curlOut = into + QStringLiteral("/curl.bin");
        curlDown = std::min(curlDown, secondsOf([&] {
            // curl() stands to the left of "|| failed", so it runs even after an earlier failure.
            // The other way round it would be skipped and a time of almost nothing recorded.
            failed = !curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-o"), curlOut, nginx + QLatin1String(kDownloadTarget)}) || failed;
        }));
        failed = failed || QFileInfo(curlOut).size() != size;
        QFile::remove(curlOut);

        PeakMemory secureMemory;
        // Processor time is a running total, so the difference around the download gives its
        // share. It comes in milliseconds and is divided by 1e3 to match curl's seconds.
        const double cpuBefore = processCpuMs();
        oursSecure.append(secondsOf([&] {
            written = std::async(std::launch::async, [&] { return downSecure->download(remoteFile(QStringLiteral("/big.bin")), FolderItem(into), true); }).get();
        }));
        oursSecureCpu.append((processCpuMs() - cpuBefore) / 1e3);
        peak = std::max(peak, secureMemory.growthBytes());
        failed = failed || written.isNull() || QFileInfo(written.path()).size() != size;
        QFile::remove(written.path());
        // Curl works in a child process, so its share is read from the children's total and not
        // from our own.
        const double curlCpuBefore = childrenCpuSeconds();
        curlSecure.append(secondsOf([&] {
            failed = !curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--cacert"), certificate, QStringLiteral("-o"), curlOut,
                            nginxSecure + QLatin1String(kDownloadTarget)})
                     || failed;
        }));
        curlSecureCpu.append(childrenCpuSeconds() - curlCpuBefore);
        failed = failed || QFileInfo(curlOut).size() != size;
        QFile::remove(curlOut);

        PeakMemory upMemory;
        ZNTWSFolderitemRef stored;
        oursUp = std::min(oursUp, secondsOf([&] {
            stored = std::async(std::launch::async, [&] { return up->upload(FolderItem(uploadFile), true, nullptr); }).get();
        }));
        peak = std::max(peak, upMemory.growthBytes());
        // The record that comes back must give the number of bytes that were sent; an upload that
        // returned with another length is a failure.
        failed = failed || !stored || stored->length() != quint64(uploadSize);
        // The empty "Expect:" header keeps curl from waiting for a "100 Continue" before it sends
        // the body, and its answer goes to /dev/null, so no disk write is measured.
        curlUp = std::min(curlUp, secondsOf([&] {
            failed = !curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                            QStringLiteral("--data-binary"), QLatin1Char('@') + uploadFile, QStringLiteral("-o"), QStringLiteral("/dev/null"),
                            standInBase + QLatin1String(kUploadTarget)})
                     || failed;
        }));
    }
    if (failed) {
        std::fprintf(stderr, "cloud_transfer: a transfer failed (ours: %lld, %lld, %lld)\n", static_cast<long long>(down->error()),
                     static_cast<long long>(downSecure->error()), static_cast<long long>(up->error()));
        return 1;
    }

    // A cut at 37% and its resume, against a whole download from the same stand-in.
    QList<double> added;
    for (int round = 0; round < kRounds; ++round) {
        // A new process for each round, because it cuts only once. The multiplication comes before
        // the division to keep the integer exact: 200,000,000 x 37 / 100 = 74,000,000.
        PeerProcess cutting(QStringLiteral(FV_CLOUD_STAND_IN), {file, QStringLiteral("--no-hash"), QStringLiteral("--cut-once"),
                                                               QString::number(size * 37 / 100)});
        const quint16 port = cloudStandInPort(cutting);
        const auto session = sessionFor(tokens, QStringLiteral("http://127.0.0.1:%1").arg(port));
        const auto timed = [&] {
            FolderItem written;
            const double seconds = secondsOf([&] {
                written = std::async(std::launch::async, [&] { return session->download(remoteFile(QStringLiteral("/big.bin")), FolderItem(into), true); }).get();
            });
            const bool whole = !written.isNull() && QFileInfo(written.path()).size() == size;
            QFile::remove(written.path());
            // -1 can't be a time, so it marks a download that gave no file or one of the wrong
            // size.
            return whole ? seconds : -1.0;
        };
        // The order matters: the first download from this process meets the cut, and the second
        // runs through. Swapped, the difference would change its sign.
        const double withCut = timed();
        const double whole = timed();
        // Three requests are expected: the one that is cut, its resume and the whole download. Two
        // would mean that no cut took place, and four that more was fetched than one resume.
        if (withCut < 0 || whole < 0 || cutting.lines("request ", 3).size() != 3) {
            std::fprintf(stderr, "cloud_transfer: the resumed download failed\n");
            return 1;
        }
        added.append(withCut - whole);
    }
    // Sorted so that place 1 of the three is the median, which the goal below reads.
    std::sort(added.begin(), added.end());

    // Cancels of downloads under way, at different depths.
    QList<double> cancels;
    for (int i = 0; i < kCancels; ++i) {
        // Spreads the cancels over the file without touching its end: of 200,000,000 bytes the
        // first comes at 1/22, about 9.1 million, and the last at 20/22, about 181.8 million.
        const qint64 at = size * (i + 1) / (kCancels + 2);
        // Atomic because the progress handler sets it during the transfer while this thread polls
        // it.
        std::atomic<bool> reached{false};
        // Set before the download starts, so no early progress is missed. The handler holds a
        // reference to this turn's flag, which is why no download may outlive the turn; get()
        // below sees to that.
        down->setTransferProgress([&reached, at](qint64 done, qint64) {
            if (done >= at)
                reached.store(true);
        });
        auto download = std::async(std::launch::async, [&] { return down->download(remoteFile(QStringLiteral("/big.bin")), FolderItem(into), true); });
        // Also stops when the download is over, since a transfer that failed early would never
        // reach the mark and the loop would not end. It yields and doesn't sleep, so the cancel
        // follows the mark closely.
        while (!reached.load() && download.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            std::this_thread::yield();
        QElapsedTimer clock;
        clock.start();
        down->cancel();
        // get() returns when the download has returned, so the time covers the whole way from the
        // request to a finished thread, with any clearing up in between.
        const FolderItem written = download.get();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!written.isNull()) {                     // ended before the cancel came
            QFile::remove(written.path());
            continue;
        }
        cancels.append(seconds);
    }
    // The last handler still refers to a flag that is gone, so it is taken out before the session
    // can report progress again.
    down->setTransferProgress({});
    // Hidden entries are counted too, so a partial file left under a dot name would be seen.
    const bool intoIsEmpty = QDir(into).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // With no cancel counted the worst is set to 1e9 s, so the goal fails instead of passing on an
    // empty list.
    const double worstCancel = cancels.isEmpty() ? 1e9 : *std::max_element(cancels.begin(), cancels.end());

    const double mb = 1e6;
    const double oursDownSecure = *std::min_element(oursSecure.begin(), oursSecure.end());
    const double curlDownSecure = *std::min_element(curlSecure.begin(), curlSecure.end());
    std::printf("down %.0f MB: ours %.0f MB/s, curl %.0f MB/s; up %.0f MB: ours %.0f MB/s, curl %.0f MB/s (best of %d)\n",
                size / mb, size / mb / oursDown, size / mb / curlDown, uploadSize / mb, uploadSize / mb / oursUp,
                uploadSize / mb / curlUp, kTransferRounds);
    // The factors are curl's seconds over ours, so above 1 means ours is faster: 0.25 s for curl
    // and 0.20 s for ours give 1.25x.
    std::printf("down over https %.0f MB: ours %.0f MB/s best, %.0f median; curl %.0f MB/s best, %.0f median (%d rounds; "
                "%.2fx best, %.2fx median); processor time, median: ours %.2f s, curl %.2f s\n",
                size / mb, size / mb / oursDownSecure, size / mb / medianOf(oursSecure), size / mb / curlDownSecure,
                size / mb / medianOf(curlSecure), kTransferRounds, curlDownSecure / oursDownSecure,
                medianOf(curlSecure) / medianOf(oursSecure), medianOf(oursSecureCpu), medianOf(curlSecureCpu));
    std::printf("peak memory growth across our transfers: %.1f MB\n", peak / mb);
    // Printed in rising order, as sorted above, and not in the order of the rounds. The least may
    // be slightly negative when the cut cost less than the two runs differ anyway.
    std::printf("a cut at 37%% and its resume add: %s s\n",
                QStringList{QString::number(added.value(0), 'f', 3), QString::number(added.value(1), 'f', 3),
                            QString::number(added.value(2), 'f', 3)}
                    .join(QStringLiteral(", "))
                    .toUtf8()
                    .constData());
    std::printf("%lld cancels under way: worst %.1f ms, no file left: %s\n", static_cast<long long>(cancels.size()),
                worstCancel * 1e3, intoIsEmpty ? "yes" : "NO");
    // Judged on the best round of each side; the medians are printed for comparison only.
    printGoal("download over https at least 1.0x curl's throughput", curlDownSecure / oursDownSecure >= 1.0,
              QStringLiteral("%1x").arg(curlDownSecure / oursDownSecure, 0, 'f', 2));
    printGoal("download at least 1.0x curl's throughput", curlDown / oursDown >= 1.0,
              QStringLiteral("%1x").arg(curlDown / oursDown, 0, 'f', 2));
    printGoal("upload at least 0.7x curl's throughput", curlUp / oursUp >= 0.7,
              QStringLiteral("%1x").arg(curlUp / oursUp, 0, 'f', 2));
    printGoal("peak memory growth below 50 MB", peak < 50 * 1000 * 1000, QStringLiteral("%1 MB").arg(peak / mb, 0, 'f', 1));
    printGoal("a resume after a cut adds less than 1 s (median of 3)", added.value(1) < 1.0,
              QStringLiteral("%1 s").arg(added.value(1), 0, 'f', 3));
    // At least 10 of the 20 cancels must have met a running download. Those that came too late
    // were left out, and a worst time from a handful would say little.
    printGoal("worst of 20 cancels below 100 ms, nothing left", worstCancel < 0.1 && intoIsEmpty && cancels.size() >= kCancels / 2,
              QStringLiteral("%1 ms over %2").arg(worstCancel * 1e3, 0, 'f', 1).arg(cancels.size()));
    // Returned whatever the goals say; they are to be read from the output.
    return 0;
}
