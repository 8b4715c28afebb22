/*
 * Runs each download as a job on a worker thread and brings its news back to the downloader's
 * thread as queued calls. The job is shared by the worker and those calls, and carries the stop
 * flag and the progress counters between them. An aborted job stays in mJob until its ending is
 * reported; one replaced by a new address moves to mRetired and ends in silence. Queued calls
 * therefore compare their job with mJob before they emit anything.
 */
#include "webservices/core/ZNTHTTPDownloader.h"

#include "base/ZNTBundledApp.h"
#include "core/FileUtilities.h"
#include "core/ThreadHandOver.h"
#include "http/Fetcher.h"
#include "http/HTTP.h"
#include "http/SecureAddress.h"
#include "webservices/core/WSRequestSlot.h"
#include "webservices/core/WSTransfer.h"
#include "webservices/core/ZNTWSSessionCore.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ZNTWebServicesCoreLib {

namespace {

// The web-service core's destination rules (safe name, free name, written
// whole or not at all), which the sessions keep to themselves.
struct DownloaderDestination : ZNTWSSessionCore {
    using ZNTWSSessionCore::ExistingTarget;
    using ZNTWSSessionCore::p_downloadInto;
};

// The name the file is shown and saved under: the last path segment as
// sent, percent-decoding undone first, made one file name by the rule every
// download keeps to (localFileName); the host when there is no path; empty
// when the path ends in "/".
QString downloadFileNameOf(const QUrl& url)
{
    // Split while still encoded, so an escaped slash stays inside its segment: "/a/b%2Fc.bin"
    // gives "b%2Fc.bin", decoded to "b/c.bin" only afterwards and then made one file name.
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return ZNTWebServiceUtilities::localFileName(url.host());
    return ZNTWebServiceUtilities::localFileName(QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8()));
}

// A positive status is an HTTP answer and is worded here; for the fetcher's own codes its text is
// used, with a general sentence when it left none.
QString downloadFailureText(const WSTransfer::Outcome& outcome, const QUrl& url)
{
    if (outcome.status > 0)
        return QStringLiteral("%1 answered %2 (%3).")
            .arg(HTTP::fetchHostText(url))
            .arg(outcome.status)
            .arg(QString::fromLatin1(HTTP::codeToMessage(outcome.status)));
    if (!outcome.errorText.isEmpty())
        return outcome.errorText;
    return QStringLiteral("No answer came from %1.").arg(HTTP::fetchHostText(url));
}

} // namespace

// Held by shared_ptr in the worker and in each queued call, so it outlives its place in mJob. The
// slot belongs to the job: cancelling a retired run cannot touch the request of the next one.
struct ZNTHTTPDownloader::Job {
    QString name;
    WSRequestSlot slot;
    std::atomic<bool> stop{false};
    std::thread worker;
    // The latest progress, and whether a report of it waits in the queue.
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{-1};
    std::atomic<bool> progressQueued{false};
    bool begun = false;                   // owner's thread
};

// What the worker hands to p_ended. The defaults describe a file that could not be saved: Failed
// with status 0.
struct ZNTHTTPDownloader::Ending {
    enum Kind { Written, Stopped, Failed } kind = Failed;
    FolderItem file;
    qint64 status = 0;
    QString text;
};

namespace {
// A worker that was told to stop ends as soon as its cancel lands: the
// network is not waited for.
void joinDownloadWorker(std::thread& worker)
{
    if (worker.joinable())
        worker.join();
}
} // namespace

ZNTHTTPDownloader::ZNTHTTPDownloader(QObject* parent) : QObject(parent)
{
}

ZNTHTTPDownloader::ZNTHTTPDownloader(const QString& url, QObject* parent) : QObject(parent)
{
    setDownloadUrl(url);
}

ZNTHTTPDownloader::~ZNTHTTPDownloader()
{
    // Retires the running job too, so the loop below joins its worker. Workers post to this object
    // and must be finished before it goes.
    p_endJob();
    for (const std::shared_ptr<Job>& job : mRetired)
        joinDownloadWorker(job->worker);
}

void ZNTHTTPDownloader::setDownloadUrl(const QString& text)
{
    if (text == mmUrl)
        return;
    const qsizetype mark = text.indexOf(QLatin1String("://"));
    const QString scheme = mark < 0 ? QString() : text.left(mark).toLower();
    const QString rest = mark < 0 ? text : text.mid(mark + 3);
    if (!scheme.isEmpty() && scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return;
    const bool secure = scheme != QLatin1String("http");
    // StrictMode leaves the QUrl invalid when the text holds illegal characters, instead of
    // repairing them.
    const QUrl url(QLatin1String(secure ? "https://" : "http://") + rest, QUrl::StrictMode);
    // An address the fetcher would refuse (a path stepping back, escaped
    // or not) is refused here, before it is shown.
    if (rest.isEmpty() || !HTTP::isSecureAddress(url, mAllowLoopbackHttp) || HTTP::Fetcher::hasDotSegment(url))
        return;
    const QString name = downloadFileNameOf(url);
    if (name.isEmpty())
        return;
    // Only after the last check that can refuse: a refused address leaves the run under way
    // untouched.
    p_endJob();
    mmUrl = rest;
    mRequestUrl = url;
    mmFileName = name;
    mmUseSSL = secure;
    mValid = true;
}

FolderItem ZNTHTTPDownloader::destinationFolder() const
{
    if (!mmDestination.isNull())
        return mmDestination;
    return ZNTApplicationLib::ZNTBundledApp::shared().userDocumentsFolder();
}

void ZNTHTTPDownloader::setDestinationFolder(const FolderItem& folder)
{
    if (mJob)
        return;
    if (folder.isNull() || folder.isFolder())
        mmDestination = folder;
}

void ZNTHTTPDownloader::download()
{
    if (!mValid || mmUrl.isEmpty() || mJob)
        return;
    auto job = std::make_shared<Job>();
    job->name = mmFileName;
    mJob = job;

    HTTP::FetchRequest request = HTTP::FetchRequest::get(mRequestUrl);
    // Copied, like the folder and limits below, because the worker must not read members that the
    // owner's thread may change during the run.
    const bool allowLoopbackHttp = mAllowLoopbackHttp;
    request.allowUrl = [allowLoopbackHttp](const QUrl& next) { return HTTP::isSecureAddress(next, allowLoopbackHttp); };
    const FolderItem folder = destinationFolder();
    const int idleLimit = mIdleLimitMs;
    const int headLimit = mHeadLimitMs;
    const QUrl url = mRequestUrl;

    job->worker = std::thread([this, job, request, folder, idleLimit, headLimit, url] {
        WSTransfer transfer(job->slot, [job] { return job->stop.load(); });
        if (idleLimit > 0)
            transfer.setIdleLimit(idleLimit);
        if (headLimit > 0)
            transfer.setHeadLimit(headLimit);
        // Called again for each answer streamed, as after a resume; job->begun keeps the signal to
        // one per run.
        transfer.setBegun([this, job](qint64, qint64) {
            ThreadHandOver::invoke(
                this,
                [this, job] {
                    if (job != mJob || job->begun)
                        return;
                    job->begun = true;
                    mmActive = true;
                    Q_EMIT begin(job->name);
                },
                Qt::QueuedConnection);
        });
        transfer.setProgress([this, job](qint64 done, qint64 total) {
            // Stored before the flag is tested, so a report already waiting picks up these values.
            // However many buffers arrive while the event loop is busy, one call is queued.
            job->received.store(done);
            job->total.store(total);
            if (!job->progressQueued.exchange(true))
                ThreadHandOver::invoke(this, [this, job] { p_progressReported(job); }, Qt::QueuedConnection);
        });
        // Stays false when the destination fails before any request is made, which tells a folder
        // problem from a network one.
        bool tried = false;
        WSTransfer::Outcome outcome;
        const FolderItem written = DownloaderDestination::p_downloadInto(
            folder, job->name, DownloaderDestination::ExistingTarget::FreeName,
            [&](QFileDevice& file) {
                tried = true;
                outcome = transfer.download(request, file);
                // A stop that comes just after the last byte still turns the content down here.
                return outcome.succeeded() && !job->stop.load();
            },
            FileSaver::Durability::Staged);
        Ending ending;
        // The order decides the event: a file already written counts as complete even if a stop
        // came late, and a stop is tested before the outcome, so a cancelled request is not
        // reported as a failure.
        if (!written.isNull()) {
            ending.kind = Ending::Written;
            ending.file = written;
            ending.status = outcome.status;
        } else if (job->stop.load()) {
            ending.kind = Ending::Stopped;
        } else if (tried && !outcome.succeeded()) {
            ending.status = outcome.status;
            ending.text = downloadFailureText(outcome, url);
        } else {
            // Also reached when the content came whole but could not be put in place; the status
            // stays 0.
            ending.text = QStringLiteral("The file could not be saved in \"%1\".").arg(folder.path());
        }
        ThreadHandOver::invoke(this, [this, job, ending] { p_ended(job, ending); }, Qt::QueuedConnection);
    });
}

void ZNTHTTPDownloader::abort()
{
    if (!mJob)
        return;
    mmActive = false;
    // The flag goes up before the cancel: a worker woken by the cancel must find it set, or it
    // would report a failure. It also stops a transfer that is between two requests.
    mJob->stop.store(true);
    mJob->slot.cancel();
}

void ZNTHTTPDownloader::p_endJob()
{
    mmActive = false;
    if (!mJob)
        return;
    mJob->stop.store(true);
    mJob->slot.cancel();
    // Kept rather than joined here, which would block the caller; destroying a std::thread that is
    // still joinable would terminate the program.
    mRetired.push_back(std::move(mJob));
    mJob.reset();
}

void ZNTHTTPDownloader::p_progressReported(const std::shared_ptr<Job>& job)
{
    // Cleared before the counters are read: a value stored from here on queues a new report, so
    // the latest one is not lost.
    job->progressQueued.store(false);
    if (job != mJob || !job->begun)
        return;
    // An unknown total, -1, is reported as 0.
    Q_EMIT progress(job->name, job->received.load(), std::max<qint64>(job->total.load(), 0));
}

void ZNTHTTPDownloader::p_ended(const std::shared_ptr<Job>& job, const Ending& ending)
{
    joinDownloadWorker(job->worker);              // it has posted its last report: it is ending
    const auto retired = std::find(mRetired.begin(), mRetired.end(), job);
    if (retired != mRetired.end()) {
        mRetired.erase(retired);
        return;                           // ended by a new address: no event
    }
    if (job != mJob)
        return;
    // Cleared before the signal, so a handler can start the next download() at once.
    mJob.reset();
    mmActive = false;
    switch (ending.kind) {
    case Ending::Written:
        Q_EMIT complete(ending.file, ending.status);
        break;
    case Ending::Stopped:
        Q_EMIT aborted();
        break;
    case Ending::Failed:
        Q_EMIT failed(ending.status, ending.text);
        break;
    }
}

} // namespace ZNTWebServicesCoreLib
