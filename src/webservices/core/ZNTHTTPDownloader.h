#pragma once
// ZNTHTTPDownloader: one file fetched with a GET and written into a folder,
// for the download window (a new version of the program, which the user
// will run). The transfer streams through WSTransfer on a worker of its
// own, so the event-loop thread never waits; the events reach the owner on
// the thread that made the downloader (the event-loop thread).
//
// Accepting an address (setDownloadUrl), in order:
//  1. The text equal to the one stored: nothing happens.
//  2. Scheme: none or "https" (any letter case) is fetched over https;
//     "http" only to a loopback host, and only after
//     testOnlyAllowLoopbackHttp(true); any other scheme is refused.
//  3. The address must be well formed, with a host, and one the fetcher
//     takes: no path segment "." or "..", escaped or not ("..%2F..%2Fx").
//  4. The file name: the last path segment, percent-decoding undone first,
//     then ZNTWebServiceUtilities::localFileName, the rule every download
//     saves by (controls and bidirectional characters "_", one file name,
//     at most 255 bytes): remoteFileName() is the name saved, never the
//     query. An address without a path is named after its host; a path
//     ending in "/" has no name and is refused.
//  A refusal is silent and changes nothing (an earlier address stays).
//  An accepted address stores the text after its "://" in downloadUrl(),
//  and ends a transfer under way without any event, leaving nothing.
//
// What a download writes (download()):
//  - the file goes into destinationFolder() (the user's Documents folder
//    unless set) under the name, or under the first free name beside it
//    when the name is taken (setup.bin gives setup_1.bin): an existing file
//    is never touched;
//  - it is written without a name and shows under its own only when it
//    came whole; an abort, a failure, a new address or the end of the
//    downloader leaves nothing; it is not synced (a download can be
//    fetched again; one the library takes in is synced by the library),
//    so it comes at the network's pace, and an abort waits for no disk;
//  - a connection cut mid-way resumes where it stopped (WSTransfer);
//  - redirects follow the fetcher's policy (bounded, never https to http),
//    each hop held to the scheme rule above.
//
// States (isValid / isActive):
//   empty      false/false  made without an address       -> ready (address accepted)
//   ready      true/false   address accepted; a run ended  -> requested (download)
//   requested  true/false   download()                     -> active (begin) | ready (aborted | failed)
//   active     true/true    the content began to arrive    -> ready (complete | aborted | failed)
// Events, on the owner's thread, one run at a time:
//   begin(name)                       the content begins to arrive
//   progress(name, received, total)   total 0 when the server gave no length
//   complete(file, status)            the file written whole, the 2xx status
//   aborted()                         abort() ended the transfer; nothing left
//   failed(status, text)              no file: the HTTP status of an answer
//                                     that is not 2xx, the fetcher's code
//                                     (negative: refused, no connection,
//                                     time-out...), or 0 when the file could
//                                     not be written; text says why (it names
//                                     the host only, never the path or query)
// Every run ends with exactly one of complete, aborted or failed. error()
// stays 0.
//
// Event-loop thread for every call.

#include "core/FolderItem.h"
#include "core/ZNTObject.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

namespace ZNTWebServicesCoreLib {

class ZNTHTTPDownloader : public QObject, public ZNTCoreLib::ZNTObject {
    Q_OBJECT
public:
    explicit ZNTHTTPDownloader(QObject* parent = nullptr);
    explicit ZNTHTTPDownloader(const QString& url, QObject* parent = nullptr);
    ~ZNTHTTPDownloader() override; // ends a transfer under way (nothing left) and waits for its worker

    QString downloadUrl() const { return mmUrl; }
    void setDownloadUrl(const QString& url);
    // The folder written into: the one set, else the user's Documents folder.
    FolderItem destinationFolder() const;
    // Kept only while no transfer runs, and only none or a folder.
    void setDestinationFolder(const FolderItem& folder);

    void download();           // nothing without an address or while a run goes on
    bool isActive() const { return mmActive; }
    void abort();              // while a run goes on, requested or active: before the first byte too
    QString remoteFileName() const { return mmFileName; }
    bool isValid() const override { return mValid; }
    // Whether a run is going on, requested or active.
    bool isRunning() const { return mJob != nullptr; }

    // Tests serve files over plain HTTP on 127.0.0.1.
    void testOnlyAllowLoopbackHttp(bool allow) { mAllowLoopbackHttp = allow; }
    // Tests: the silence after which a transfer ends as timed out.
    void testOnlySetIdleLimit(int milliseconds) { mIdleLimitMs = milliseconds; }
    // The time the head of an answer has to come whole (WSTransfer's,
    // 30 s, unless set); past it the run fails as timed out. Kept for the
    // next download().
    void setHeadLimit(int milliseconds) { mHeadLimitMs = milliseconds; }

Q_SIGNALS:
    void begin(const QString& fileName);
    void progress(const QString& fileName, qint64 received, qint64 total);
    void complete(const FolderItem& file, qint64 status);
    void aborted();
    void failed(qint64 status, const QString& text);

private:
    struct Job;
    struct Ending;

    void p_endJob();           // the run under way ends without an event
    void p_progressReported(const std::shared_ptr<Job>& job);
    void p_ended(const std::shared_ptr<Job>& job, const Ending& ending);

    QString mmUrl;             // as accepted, without its scheme
    QUrl mRequestUrl;          // what is fetched
    FolderItem mmDestination;  // none: the Documents folder
    bool mmUseSSL = false;
    bool mmActive = false;
    bool mValid = false;
    QString mmFileName;
    bool mAllowLoopbackHttp = false;
    int mIdleLimitMs = 0;      // 0: the transfer's own
    int mHeadLimitMs = 0;      // 0: the transfer's own
    std::shared_ptr<Job> mJob; // the run going on; none when idle
    std::vector<std::shared_ptr<Job>> mRetired; // ended without an event; their workers still ending
};

} // namespace ZNTWebServicesCoreLib
