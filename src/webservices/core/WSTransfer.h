#pragma once
// WSTransfer: the content of one file to or from a cloud store, through a
// session's request slot on the program's fetcher, streamed both ways: a
// download goes into a file as it arrives and an upload is read from its
// file as the connection takes it, a read buffer (256 KiB) at a time, so a
// transfer of any size holds a few hundred KiB.
//
// Time: a transfer has no total time-out, only a limit of silence
// (idleLimitMs, 30 s): a large file on a slow line is not cut for its size;
// and the head of each answer must have come whole within headLimitMs
// (30 s), so a server that trickles its head a byte at a time is cut too.
//
// A download cut off (the connection broke: HTTP::Fetcher::
// kStatusConnectionFailed) resumes where it stopped:
//   - the next request asks "Range: bytes=N-" with "If-Range" naming the
//     version it began with: the strong ETag, else the Last-Modified date;
//   - a 206 continues the file only when its validator (versionOf) is the
//     one If-Range named, its Content-Range ("bytes N-L/T") starts at N and
//     ends within its length T, T is the content's length as an earlier
//     answer gave it, and its bytes are not coded. One that ends at T - 1
//     completes the file; a shorter part (servers and CDNs cap their
//     parts) is taken and the next range asked for, which counts as no
//     resume. A part whose body is shorter than its range is a cut; one
//     longer is not trusted, and the download starts over;
//   - a 206 of another version (a server that ignores If-Range), of
//     another length, from elsewhere, unreadable, or to a request without
//     a range is not read, and the download starts over from the first
//     byte, keeping nothing of the file;
//   - a 200 (the file changed, or the server ignores ranges) and a 416 to
//     a range start it over from its first byte; so does a cut before any
//     validator came (nothing to name the version by);
//   - after kMaxResumes resumes or restarts the download ends with
//     kStatusConnectionFailed.
// A download succeeds only with its content whole: the file as long as the
// length the answers gave, when one did.
// A silence past the limit ends it (kStatusTimedOut), as does a cancel
// (kStatusCancelled, at once: the slot's cancel or the stop check); neither
// is resumed. An answer that is not a success (an error object) is kept in
// the outcome, capped, never written to the file.
//
// What the caller gets (Outcome): the status of the last answer, or the
// fetcher's code; the bytes of the content; an answer that was not
// streamed (an error's body, an upload's reply) with its headers.
//
// Threads: download() and upload() block the calling worker; the file is
// written on the fetcher's thread while the caller waits, so the caller
// must not touch it meanwhile. Progress runs on the fetcher's thread.

#include "http/Fetcher.h"
#include "webservices/core/WSRequestSlot.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QFileDevice;

namespace ZNTWebServicesCoreLib {

class WSTransfer {
public:
    static constexpr int kIdleLimitMs = 30'000;
    static constexpr int kHeadLimitMs = 30'000;
    static constexpr int kMaxResumes = 3;
    static constexpr qint64 kMaxErrorAnswerBytes = 1024 * 1024;

    // Bytes done so far of total (-1 while unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // A download's content begins to reach the file: from offset (0, or
    // where a resume continues), of total bytes (-1 while unknown). On the
    // fetcher's thread, once per answer streamed; brief.
    using Begun = std::function<void(qint64 offset, qint64 total)>;

    struct Outcome {
        qint64 status = 0;
        QByteArray body;            // an answer not streamed into the file
        HTTP::RawHeaders headers;   // of the last answer (none after a failure of the connection)
        qint64 bytes = 0;           // of the content: in the file, or sent
        int resumes = 0;
        QString errorText;          // the fetcher's, of the last request (names the host only)
        bool succeeded() const { return status >= 200 && status < 300; }
    };

    // The requests go through slot; stopCheck (may be empty), asked while
    // a request waits, cancels it.
    WSTransfer(WSRequestSlot& slot, std::function<bool()> stopCheck);

    void setIdleLimit(int milliseconds) { mIdleLimitMs = milliseconds; }
    void setHeadLimit(int milliseconds) { mHeadLimitMs = milliseconds; }
    void setProgress(Progress progress) { mProgress = std::move(progress); }
    void setBegun(Begun begun) { mBegun = std::move(begun); }

    // The content request answers with, written into file from its start
    // (an open, empty file). A 2xx status is whole content in the file.
    Outcome download(const HTTP::FetchRequest& request, QFileDevice& file);
    // request with the content of the file at path as its body, with its
    // size as Content-Length; the answer (a small record) in the outcome.
    Outcome upload(const HTTP::FetchRequest& request, const QString& path);

    // The validator a resume names the version by: a strong ETag, else the
    // Last-Modified date; empty when the answer gives neither.
    static QByteArray versionOf(const HTTP::RawHeaders& headers);

private:
    HTTP::FetchRequest p_prepared(const HTTP::FetchRequest& request) const;

    WSRequestSlot& mSlot;
    std::function<bool()> mStopCheck;
    Progress mProgress;
    Begun mBegun;
    int mIdleLimitMs = kIdleLimitMs;
    int mHeadLimitMs = kHeadLimitMs;
};

} // namespace ZNTWebServicesCoreLib
