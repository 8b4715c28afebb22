#pragma once
// Fetcher: the one HTTP client of the program. Every request to a web
// service, a picture host or the update feed goes through it.
//
// One network thread with its own event loop owns the connections, kept
// alive and reused per host: https through a QNetworkAccessManager, plain
// http through our own exchange (PlainHttpExchange), which reads answers
// through a buffer on the network thread itself. Transfers over https
// (streamTo) take that exchange too, over TLS on a connection of their
// own (TlsClientConnection: OpenSSL on the socket, the same trust). Callers
// never touch them.
//  - Workers call fetch(): it blocks the calling thread until the answer,
//    a failure, the request's time-out or its stopCheck. Never on the
//    event-loop thread (a debug assertion says so): the interface would
//    freeze.
//  - Asynchronous callers call start() with a context object: done runs
//    exactly once, on the context's thread, unless the context is gone.
//  - FetchJob::cancel() may be called from any thread; the job then ends
//    with kStatusCancelled.
//
// The policy, for every request:
//  1. Only http and https addresses with a host are fetched; anything else
//     ("ftp:", "file:", an empty address) opens no connection (-1), and so
//     does a path with a "." or ".." segment, even escaped as %2E: it would
//     reach another path than the one written.
//  2. 301, 302, 303, 307 and 308 with a Location are followed at most
//     kMaxRedirects times (-4 after), relative locations resolved against
//     the address that answered; never from https to http (-1). 303, and
//     301/302 after a POST, continue as GET without a body. A redirect
//     without a Location is the answer.
//  3. Certificates are checked (tests trust their own CA through
//     testOnlyTrustCertificates()); a TLS failure is -2.
//  4. The body is capped while it streams (maxBytes; -5 past it).
//  5. timeoutMs covers the whole request, redirects included (-3); idle
//     milliseconds without a byte end it too (-3).
//  6. A connection that breaks before the whole answer has come (a refused
//     connection, a body cut short) is -2, never a short success.
//  7. Headers go out as given, a later one of a name replacing an earlier
//     one; a header with a line break or a NUL in its name or value is left
//     out.
//  8. Transfers stream (streamTo, bodyFile): a body goes out of its file
//     and an answer into its device as the connection moves them, a read
//     buffer (kStreamChunkBytes) at a time, outside the answer cap, which
//     holds for bodies kept in memory only. A device that takes no more, or
//     a file that cannot be read, ends the request with kStatusStreamFailed.
//  9. A body sent with a content coding (gzip, deflate) is decoded here,
//     the same way over https and plain http (ContentDecoder): the cap
//     holds for what it decodes to, and for a streamed answer the decode
//     bound (expectedBytes, else a ratio of its coded size; -5 past
//     either); a body that does not decode whole (cut short, corrupt,
//     after its end, a coding not asked for) ends the request with
//     kStatusUndecodable, its body or what was streamed of it never a
//     success. Over https the request asks for "gzip, deflate" (a streamed
//     answer, which may be resumed by its bytes, for "identity") unless it
//     names its own Accept-Encoding; a coding that the Accept-Encoding
//     sent does not name is one not asked for (ContentDecoder::isAsked).
// The status is the HTTP status of the last answer, else one of the codes
// below. The error text names the host only: addresses may carry keys, so
// no path or query is ever logged or put in a message. Debug lines go to
// the category "folvane.http.fetch".

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QSslCertificate;

namespace HTTP {

enum class FetchMethod { Get, Post, Put, Delete };

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

struct FetchResult;

// How far a transfer has come: bytes of the body sent, and of the final
// answer's body received, each with its total (-1 while unknown).
struct FetchProgress {
    qint64 sent = 0;
    qint64 sendTotal = -1;
    qint64 received = 0;
    qint64 receiveTotal = -1;
};

// What to fetch and how; a plain value.
struct FetchRequest {
    static constexpr qint64 kMaxAnswerBytes = 8LL * 1024 * 1024;
    static constexpr qint64 kMaxPictureBytes = 20LL * 1024 * 1024;
    static constexpr int kIdleTimeoutMs = 60'000;

    FetchMethod method = FetchMethod::Get;
    QUrl url;
    RawHeaders headers;                  // sent as given; a User-Agent here replaces ours
    QByteArray body;                     // POST and PUT (DELETE with a body too)
    int timeoutMs = 30'000;              // the whole request
    int idleTimeoutMs = kIdleTimeoutMs;  // without a byte
    // The head of each answer (status line and headers, redirects too)
    // must have come whole this long after its request went: a server that
    // stalls, or trickles its head a byte at a time, fails with
    // kStatusTimedOut. 0: only the other limits hold.
    int headTimeoutMs = 0;
    qint64 maxBytes = kMaxAnswerBytes;   // of the answer's body
    // A streamed answer in a content coding may decode to the size of the
    // content when the caller knows it (expectedBytes, -1 not), else to
    // kMaxDecodeRatio times its coded size (its Content-Length, or what has
    // come of it), at least kMinDecodeBytes: a small coded body cannot
    // fill the disk.
    static constexpr qint64 kMaxDecodeRatio = 100;
    static constexpr qint64 kMinDecodeBytes = 1024 * 1024;
    qint64 expectedBytes = -1;
    // Asked on the network thread for the first address and every
    // redirect; false refuses it (-1). The updater allows https only.
    std::function<bool(const QUrl&)> allowUrl;
    // fetch() asks it at short intervals while it waits: true cancels.
    std::function<bool()> stopCheck;
    // Runs once on the network thread as the request ends, before wait()
    // and fetch() return and before done: for a caller whose state a worker
    // polls. Brief; it must not wait for another request.
    std::function<void(const FetchResult&)> ended;

    // Transfers. Asked on the network thread when the head of the final
    // answer comes (a redirect that is followed is not asked about), with
    // its status and headers: the device its body is written to as it
    // arrives, uncapped and never kept in FetchResult::body; null keeps the
    // body in memory under maxBytes (an error answer the caller reads).
    // The device stays the caller's: it is written on the network thread
    // only, and only while the caller waits for this request.
    std::function<QIODevice*(qint64 status, const RawHeaders& headers)> streamTo;
    // When set, the body sent instead of body: this file's bytes, read as
    // the connection takes them (never whole), its size as Content-Length.
    // Opened on the network thread; one that cannot be opened ends the
    // request with kStatusStreamFailed before anything is sent.
    QString bodyFile;
    // Runs on the network thread as bytes go out and come in (at most once
    // a read buffer); brief.
    std::function<void(const FetchProgress&)> progress;

    static FetchRequest get(const QUrl& url);
    // A POST of fields as "application/x-www-form-urlencoded"; names and
    // values are percent-encoded here, blanks as "+".
    static FetchRequest postForm(const QUrl& url, const QList<QPair<QString, QString>>& fields);
};

struct FetchResult {
    qint64 status = 0;
    QByteArray body;                     // of the last answer, whatever its status
    RawHeaders headers;                  // of the last answer
    QUrl url;                            // the address that gave the last answer
    int redirects = 0;
    QString errorText;                   // names the host, never the path or query
    qint64 streamedBytes = 0;            // written to the device streamTo gave, also when the request failed

    bool succeeded() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray& name) const; // the first of that name, any letter case; empty when none
};

class Fetcher;

// One request under way. Shared: the caller and the network thread hold it.
class FetchJob : public std::enable_shared_from_this<FetchJob> {
public:
    ~FetchJob();
    void cancel();                       // any thread; ends the job with kStatusCancelled
    bool isFinished() const;
    // Blocks until the job ends or milliseconds pass (negative: no limit);
    // true when it ended. For workers only, as fetch().
    bool wait(int milliseconds = -1);
    FetchResult result() const;          // the outcome once finished; status 0 before

    struct Private;
    explicit FetchJob(std::unique_ptr<Private> d);
    Private& d() const { return *m; }

private:
    std::unique_ptr<Private> m;
};

using FetchJobRef = std::shared_ptr<FetchJob>;

class Fetcher {
public:
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kStatusRefusedAddress = -1;
    static constexpr qint64 kStatusConnectionFailed = -2;
    static constexpr qint64 kStatusTimedOut = -3;
    static constexpr qint64 kStatusTooManyRedirects = -4;
    static constexpr qint64 kStatusTooLarge = -5;
    static constexpr qint64 kStatusCancelled = -6;
    static constexpr qint64 kStatusStreamFailed = -7;  // the answer's device or the body's file failed
    static constexpr qint64 kStatusUndecodable = -8;   // the body's content coding did not decode (ContentDecoder)
    static constexpr qint64 kStreamChunkBytes = 256 * 1024; // read buffer of a transfer

    // The program's fetcher; its thread starts with the first request. When
    // the QCoreApplication ends, requests still running, and any made later,
    // end as cancelled.
    static Fetcher& shared();

    // Blocks until the outcome. Worker threads only.
    FetchResult fetch(const FetchRequest& request);
    // Blocks until job, started from request, ends, asking request's
    // stopCheck as fetch() does; fetch() is start() and this. A caller that
    // keeps the job may cancel it from another thread meanwhile. Worker
    // threads only.
    FetchResult waitFor(const FetchJobRef& job, const FetchRequest& request);
    // Starts the request; done (when set) runs once on context's thread
    // with the outcome. Any thread.
    FetchJobRef start(const FetchRequest& request, QObject* context = nullptr,
                      std::function<void(const FetchResult&)> done = {});

    // Whether url is refused for its path (rule 1): a segment "." or "..",
    // escaped or not. Any thread.
    static bool hasDotSegment(const QUrl& url);

    // Certificates trusted besides the system's, for every later request.
    static void testOnlyTrustCertificates(const QList<QSslCertificate>& certificates);

    struct Engine;

private:
    Fetcher();
    ~Fetcher();
    void p_stop();
    Engine* p_engine();

    struct Private;
    std::unique_ptr<Private> m;
};

// Tells a job's asynchronous caller that its outcome is there: a queued
// signal to the caller's context, which Qt drops safely when the context is
// gone (whatever thread deletes it, and when). The outcome itself waits in
// a box the caller's handler shares, written before the signal, so that
// the hand-over can be marked (the signal carries nothing Qt would copy).
class FetchNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// The host (and port) that an error text or a log line may name.
QString fetchHostText(const QUrl& url);
// What a person is told of a connection that failed with error on url
// (tlsText: the secure connection's own words, when it broke there).
QString fetchErrorText(QNetworkReply::NetworkError error, const QUrl& url, const QString& tlsText);
// What a person is told of a request's status, as a sentence: the words of
// each of the fetcher's own codes (no answer came), else the status the
// service answered with.
QString fetchStatusText(qint64 status);

// A form field's name or value as "application/x-www-form-urlencoded"
// writes it: UTF-8, every byte but A-Z a-z 0-9 - . _ ~ percent-encoded, a
// blank as "+".
QByteArray formValueEncoded(const QString& text);

} // namespace HTTP

Q_DECLARE_METATYPE(HTTP::FetchResult)
