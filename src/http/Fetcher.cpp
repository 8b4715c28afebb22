#include "http/Fetcher.h"

#include "core/ThreadHandOver.h"
#include "http/ContentDecoder.h"
#include "http/PlainHttpExchange.h"
#include "http/TextScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

// Debug lines only when asked for (QT_LOGGING_RULES="folvane.http.fetch.debug=true").
Q_LOGGING_CATEGORY(lcFetch, "folvane.http.fetch", QtInfoMsg)

namespace HTTP {

namespace {

constexpr int kStopCheckIntervalMs = 50;

// The caller's device for a streamed answer sent with a content coding:
// what is written here reaches it decoded, within the request's decode
// bound (FetchRequest::expectedBytes, else a ratio of the coded size). A
// piece that does not decode, or decodes past the bound, is refused (the
// request then ends), and failed() tells it apart from a device that took
// no more.
class DecodingDevice : public QIODevice {
public:
    // codedLength: the answer's Content-Length, -1 when it gave none.
    DecodingDevice(QIODevice* target, ContentDecoder::Coding coding, qint64 expectedBytes, qint64 codedLength)
        : mTarget(target), mDecoder(coding), mExpected(expectedBytes), mCodedLength(codedLength)
    {
        p_bound();
        open(QIODevice::WriteOnly);
    }
    bool failed() const { return mFailed; }
    bool tooLarge() const { return mDecoder.tooLarge(); }
    // The answer has come whole: whether its coded body ended whole.
    bool finish()
    {
        mFailed = mFailed || !mDecoder.finish();
        return !mFailed;
    }
    QString failure() const { return mDecoder.failure(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        mCoded += size;
        p_bound();
        QByteArray decoded;
        if (!mDecoder.decode(QByteArrayView(data, size), decoded)) {
            mFailed = true;
            return -1;
        }
        if (!decoded.isEmpty() && mTarget->write(decoded) != decoded.size())
            return -1;
        return size;
    }

private:
    void p_bound()
    {
        if (mExpected >= 0) {
            mDecoder.setMaxBytes(mExpected);
            return;
        }
        const qint64 coded = std::max(mCodedLength, mCoded);
        const qint64 ratio = FetchRequest::kMaxDecodeRatio;
        const qint64 bound = coded > std::numeric_limits<qint64>::max() / ratio ? std::numeric_limits<qint64>::max() : coded * ratio;
        mDecoder.setMaxBytes(std::max(bound, FetchRequest::kMinDecodeBytes));
    }

    QIODevice* mTarget;
    ContentDecoder mDecoder;
    const qint64 mExpected;
    const qint64 mCodedLength;
    qint64 mCoded = 0;
    bool mFailed = false;
};
// A worker gives the network thread this long past the request's time-out
// before it stops waiting on its own.
constexpr int kWaitGraceMs = 5'000;

QMutex gTrustMutex;
QList<QSslCertificate> gTrusted; // guarded by gTrustMutex

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A "." or ".." segment, written or escaped (%2E): the client would remove
// it and ask for another path than the one written.
bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QByteArray methodText(FetchMethod method)
{
    switch (method) {
    case FetchMethod::Get: return QByteArrayLiteral("GET");
    case FetchMethod::Post: return QByteArrayLiteral("POST");
    case FetchMethod::Put: return QByteArrayLiteral("PUT");
    case FetchMethod::Delete: return QByteArrayLiteral("DELETE");
    }
    return QByteArrayLiteral("GET");
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(isHttps(a) ? 443 : 80) == b.port(isHttps(b) ? 443 : 80);
}

// Connection-level failures: the answer did not come whole, whatever
// status line may have arrived before the break.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
           || error == QNetworkReply::ProtocolFailure;
}

} // namespace

QString fetchErrorText(QNetworkReply::NetworkError error, const QUrl& url, const QString& tlsText)
{
    const QString host = fetchHostText(url);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("%1 refused the connection.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection before the whole answer came.").arg(host);
    case QNetworkReply::HostNotFoundError:
        // The name looked up, not an address: no scheme, no port.
        return QStringLiteral("The host %1 was not found.").arg(url.host());
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The secure connection to %1 failed: %2")
            .arg(host, tlsText.isEmpty() ? QStringLiteral("the handshake broke off.") : tlsText);
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("%1 sent an answer that is not HTTP.").arg(host);
    default:
        return QStringLiteral("The connection to %1 failed (network error %2).").arg(host).arg(int(error));
    }
}

QString fetchHostText(const QUrl& url)
{
    QString text = url.scheme().toLower() + QStringLiteral("://") + url.host();
    if (url.port() >= 0)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

QString fetchStatusText(qint64 status)
{
    switch (status) {
    case Fetcher::kStatusRefusedAddress: return QStringLiteral("The service's address was refused.");
    case Fetcher::kStatusConnectionFailed: return QStringLiteral("The connection to the service failed.");
    case Fetcher::kStatusTimedOut: return QStringLiteral("The service did not answer in time.");
    case Fetcher::kStatusTooManyRedirects: return QStringLiteral("The service redirected too many times.");
    case Fetcher::kStatusTooLarge: return QStringLiteral("The service's answer was too large.");
    case Fetcher::kStatusCancelled: return QStringLiteral("The request was stopped.");
    case Fetcher::kStatusStreamFailed:
    case Fetcher::kStatusUndecodable: return QStringLiteral("The service's answer could not be read.");
    default: break;
    }
    return QStringLiteral("The service answered with status %1.").arg(status);
}

// ---- requests and results ------------------------------------------------

FetchRequest FetchRequest::get(const QUrl& url)
{
    FetchRequest request;
    request.url = url;
    return request;
}

FetchRequest FetchRequest::postForm(const QUrl& url, const QList<QPair<QString, QString>>& fields)
{
    FetchRequest request;
    request.method = FetchMethod::Post;
    request.url = url;
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += formValueEncoded(field.first) + '=' + formValueEncoded(field.second);
    }
    request.body = body;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")});
    return request;
}

QByteArray formValueEncoded(const QString& text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray FetchResult::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// ---- jobs ----------------------------------------------------------------

class FetchTask;

struct FetchJob::Private {
    FetchRequest request;
    std::unique_ptr<FetchNotifier> notifier;   // asynchronous callers only
    std::shared_ptr<FetchResult> delivered;    // with notifier: the outcome its handler reads
    QPointer<QObject> engine;

    mutable std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;               // guarded by mutex
    FetchResult result;                  // guarded by mutex
    std::atomic<bool> cancelRequested{false};

    FetchTask* task = nullptr;           // network thread only

    // The outcome, once: waiters wake, an asynchronous caller is told.
    void end(const FetchResult& outcome)
    {
        if (request.ended)
            request.ended(outcome);
        {
            std::lock_guard lock(mutex);
            result = outcome;
            finished = true;
        }
        ended.notify_all();
        if (notifier) {
            *delivered = outcome;
            ThreadHandOver::give(delivered.get()); // taken by the handler Fetcher::start connects
            Q_EMIT notifier->finished();
        }
    }
};

FetchJob::FetchJob(std::unique_ptr<Private> d)
    : m(std::move(d))
{
}

FetchJob::~FetchJob() = default;

bool FetchJob::isFinished() const
{
    std::lock_guard lock(m->mutex);
    return m->finished;
}

FetchResult FetchJob::result() const
{
    std::lock_guard lock(m->mutex);
    return m->result;
}

bool FetchJob::wait(int milliseconds)
{
    std::unique_lock lock(m->mutex);
    if (milliseconds < 0) {
        m->ended.wait(lock, [this] { return m->finished; });
        return true;
    }
    return m->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m->finished; });
}

// ---- the network thread --------------------------------------------------

// One request on the network thread, through its redirects.
class FetchTask : public QObject {
public:
    FetchTask(FetchJobRef job, QNetworkAccessManager* manager, PlainHttpConnections* plain,
              std::function<void(FetchTask*)> ended)
        : mJob(std::move(job)), mManager(manager), mPlain(plain), mEnded(std::move(ended))
    {
        const FetchRequest& request = mJob->d().request;
        mMethod = request.method;
        mBody = request.body;
        mHeaders = request.headers;
        mDeadline.setSingleShot(true);
        mIdle.setSingleShot(true);
        mHeadDeadline.setSingleShot(true);
        connect(&mHeadDeadline, &QTimer::timeout, this, [this] {
            abortWith(Fetcher::kStatusTimedOut, QStringLiteral("No whole answer head from %1 within %2 ms.")
                                                    .arg(fetchHostText(mUrl))
                                                    .arg(mJob->d().request.headTimeoutMs));
        });
        connect(&mDeadline, &QTimer::timeout, this, [this] {
            abortWith(Fetcher::kStatusTimedOut,
                      QStringLiteral("No whole answer from %1 within %2 ms.").arg(fetchHostText(mUrl)).arg(mJob->d().request.timeoutMs));
        });
        connect(&mIdle, &QTimer::timeout, this, [this] {
            abortWith(Fetcher::kStatusTimedOut,
                      QStringLiteral("%1 sent nothing for %2 ms.").arg(fetchHostText(mUrl)).arg(mJob->d().request.idleTimeoutMs));
        });
    }

    void begin()
    {
        mClock.start();
        mDeadline.start(std::max(1, mJob->d().request.timeoutMs));
        const FetchRequest& request = mJob->d().request;
        if (!request.bodyFile.isEmpty()) {
            mUpload = std::make_unique<QFile>(request.bodyFile);
            if (!mUpload->open(QIODevice::ReadOnly)) {
                p_finish(Fetcher::kStatusStreamFailed, QStringLiteral("The file to send could not be read."));
                return;
            }
            mProgress.sendTotal = mUpload->size();
        }
        p_send(request.url);
    }

    void abortWith(qint64 status, const QString& why)
    {
        if (mDone)
            return;
        if (mExchange) {
            p_dropExchange();
            p_finish(status, why);
            return;
        }
        if (!mReply) {
            p_finish(status, why);
            return;
        }
        mAbortStatus = status;
        mAbortText = why;
        mReply->abort(); // finished follows, now or from the loop
    }

    void finishNow(qint64 status, const QString& why)
    {
        p_dropExchange();
        if (mReply) {
            mReply->disconnect(this);
            mReply = nullptr;
        }
        p_finish(status, why);
    }

private:
    void p_send(const QUrl& url)
    {
        mUrl = url;
        const FetchRequest& request = mJob->d().request;
        if (!url.isValid() || !isHttpScheme(url) || url.host().isEmpty()) {
            p_finish(Fetcher::kStatusRefusedAddress, QStringLiteral("Only http and https addresses with a host are fetched."));
            return;
        }
        if (Fetcher::hasDotSegment(url)) {
            p_finish(Fetcher::kStatusRefusedAddress,
                     QStringLiteral("An address for %1 has a \".\" or \"..\" path segment.").arg(fetchHostText(url)));
            return;
        }
        if (request.allowUrl && !request.allowUrl(url)) {
            p_finish(Fetcher::kStatusRefusedAddress, QStringLiteral("%1 is not an allowed address.").arg(fetchHostText(url)));
            return;
        }
        mReceived.clear();
        mTlsText.clear();
        // Each hop's head has its own time.
        if (request.headTimeoutMs > 0)
            mHeadDeadline.start(request.headTimeoutMs);
        // Transfers over https come through our own exchange too: the
        // access manager hands a large answer from its thread to ours a
        // read buffer at a time, far below the connection's rate.
        if (!isHttps(url) || request.streamTo) {
            p_sendPlain(url);
            return;
        }
        QNetworkRequest out(url);
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Named here, the coding is never undone by the access manager (it
        // decodes only what it asked for itself, and lets a cut or corrupt
        // body pass as a success): every body is decoded by ContentDecoder.
        if (p_header(mHeaders, "Accept-Encoding").isEmpty())
            out.setRawHeader("Accept-Encoding", request.streamTo ? "identity" : "gzip, deflate");
        for (const auto& h : p_headersToSend())
            out.setRawHeader(h.first, h.second);
        mAskedCodings = out.rawHeader("Accept-Encoding");
        out.setSslConfiguration(p_tlsConfiguration());

        QIODevice* upload = p_streamedBody();
        if (upload) {
            if (!upload->seek(0)) {
                p_finish(Fetcher::kStatusStreamFailed, QStringLiteral("The file to send could not be read."));
                return;
            }
            out.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
        }
        switch (mMethod) {
        case FetchMethod::Get:
            mReply = mManager->get(out);
            break;
        case FetchMethod::Post:
            mReply = upload ? mManager->post(out, upload) : mManager->post(out, mBody);
            break;
        case FetchMethod::Put:
            mReply = upload ? mManager->put(out, upload) : mManager->put(out, mBody);
            break;
        case FetchMethod::Delete:
            mReply = upload ? mManager->sendCustomRequest(out, "DELETE", upload)
                            : mBody.isEmpty() ? mManager->deleteResource(out)
                                              : mManager->sendCustomRequest(out, "DELETE", mBody);
            break;
        }
        const qint64 cap = request.maxBytes;
        const int idleMs = std::max(1, request.idleTimeoutMs);
        mIdle.start(idleMs);
        QNetworkReply* reply = mReply;
        if (request.streamTo || upload)
            reply->setReadBufferSize(Fetcher::kStreamChunkBytes);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, cap] {
            mHeadDeadline.stop();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool followed = isRedirect(status) && !reply->rawHeader("Location").isEmpty();
            mSink = followed ? nullptr : p_sinkFor(status, reply->rawHeaderPairs());
            mProgress.receiveTotal = length.isValid() ? length.toLongLong() : -1;
            if (!mSink && length.isValid() && length.toLongLong() > cap && !isRedirect(status))
                abortWith(Fetcher::kStatusTooLarge, p_tooLargeText(cap));
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply, cap, idleMs] {
            mIdle.start(idleMs);
            if (mSink) {
                if (!p_toSink(reply->readAll()))
                    abortWith(p_sinkFailedStatus(), p_sinkFailedText());
                return;
            }
            mReceived += reply->readAll();
            if (mReceived.size() > cap)
                abortWith(Fetcher::kStatusTooLarge, p_tooLargeText(cap));
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this, idleMs](qint64 sent, qint64) {
            mIdle.start(idleMs);
            // The access manager ends with (0, 0): what was sent stays sent.
            if (mUpload && sent > mProgress.sent) {
                mProgress.sent = sent;
                p_reportProgress();
            }
        });
        connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
            if (!errors.isEmpty())
                mTlsText = errors.first().errorString();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { p_answered(reply); });
    }

    // The request's headers as they go out: a later one of a name replaces
    // an earlier one in its place, our User-Agent unless one is given; a
    // header whose name or value holds a line break or a NUL is left out,
    // so that no value can add headers of its own.
    RawHeaders p_headersToSend() const
    {
        RawHeaders out;
        bool hasAgent = false;
        for (const auto& h : mHeaders) {
            if (h.first.isEmpty() || TextScan::hasLineBreakOrNul(h.first) || TextScan::hasLineBreakOrNul(h.second))
                continue;
            hasAgent = hasAgent || h.first.compare("User-Agent", Qt::CaseInsensitive) == 0;
            const auto same = std::find_if(out.begin(), out.end(), [&h](const auto& o) {
                return o.first.compare(h.first, Qt::CaseInsensitive) == 0;
            });
            if (same != out.end())
                same->second = h.second;
            else
                out.append(h);
        }
        if (!hasAgent) {
            const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Folvane")
                                                                                : QCoreApplication::applicationName();
            QString agent = name;
            if (!QCoreApplication::applicationVersion().isEmpty())
                agent += QLatin1Char('/') + QCoreApplication::applicationVersion();
            out.append({QByteArrayLiteral("User-Agent"), agent.toUtf8()});
        }
        return out;
    }

    // The system's certificates and those the tests trust.
    static QSslConfiguration p_tlsConfiguration()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QMutexLocker lock(&gTrustMutex);
        if (!gTrusted.isEmpty())
            tls.addCaCertificates(gTrusted);
        return tls;
    }

    // Plain http, and https transfers: our own exchange (plain http on a
    // kept-alive connection, TLS on one of its own).
    void p_sendPlain(const QUrl& url)
    {
        const FetchRequest& request = mJob->d().request;
        const int idleMs = std::max(1, request.idleTimeoutMs);
        const bool sendsBody = mMethod == FetchMethod::Post || mMethod == FetchMethod::Put
                               || (mMethod == FetchMethod::Delete && !mBody.isEmpty());
        const bool secure = isHttps(url);
        RawHeaders headers = p_headersToSend();
        // As over the access manager: a transfer asks for its bytes as they
        // are (they may be resumed by their offset), unless it names a coding.
        if (secure && p_header(headers, "Accept-Encoding").isEmpty())
            headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
        mAskedCodings = p_header(headers, "Accept-Encoding");
        // The access manager's cookies for the address, as it sends them
        // over https: in place of any the request has.
        QByteArray cookie;
        for (const QNetworkCookie& c : mManager->cookieJar()->cookiesForUrl(url))
            cookie += (cookie.isEmpty() ? "" : "; ") + c.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!cookie.isEmpty() && !TextScan::hasLineBreakOrNul(cookie)) {
            headers.removeIf([](const auto& h) { return h.first.compare("Cookie", Qt::CaseInsensitive) == 0; });
            headers.append({QByteArrayLiteral("Cookie"), cookie});
        }
        mIdle.start(idleMs);
        mExchange = new PlainHttpExchange(
            *mPlain, url, methodText(mMethod), headers, sendsBody ? mBody : QByteArray(), request.maxBytes,
            [this, idleMs] { mIdle.start(idleMs); },
            [this](const PlainHttpExchange::Outcome& outcome) { p_plainAnswered(outcome); });
        mExchange->setHeadArrived([this] { mHeadDeadline.stop(); });
        if (secure) {
            QSslConfiguration tls = p_tlsConfiguration();
            // This exchange speaks HTTP/1.1 only.
            tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
            mExchange->setTls(tls);
        }
        QIODevice* upload = p_streamedBody();
        if (upload || request.streamTo || request.progress) {
            PlainHttpExchange::Streams streams;
            streams.body = upload;
            streams.bodyLength = upload ? upload->size() : 0;
            streams.chunkBytes = Fetcher::kStreamChunkBytes;
            if (request.streamTo) {
                streams.sinkFor = [this](qint64 status, const RawHeaders& answerHeaders) {
                    const bool followed = isRedirect(int(status)) && !p_header(answerHeaders, "Location").isEmpty();
                    mProgress.receiveTotal = -1;
                    const QByteArray length = p_header(answerHeaders, "Content-Length");
                    if (!length.isEmpty())
                        mProgress.receiveTotal = length.toLongLong();
                    return followed ? nullptr : p_sinkFor(status, answerHeaders);
                };
            }
            streams.progress = [this](qint64 sent, qint64 received) {
                mProgress.sent = sent;
                mProgress.received = received;
                p_reportProgress();
            };
            mExchange->setStreams(std::move(streams));
        }
        mExchange->start();
    }

    void p_dropExchange()
    {
        if (PlainHttpExchange* exchange = std::exchange(mExchange, nullptr)) {
            // What landed stays told (a time-out or a cancel), for a resume.
            mResult.streamedBytes = exchange->streamed();
            exchange->abort();
            exchange->deleteLater();
        }
    }

    void p_plainAnswered(const PlainHttpExchange::Outcome& outcome)
    {
        if (PlainHttpExchange* exchange = std::exchange(mExchange, nullptr))
            exchange->deleteLater();
        mIdle.stop();
        const qint64 cap = mJob->d().request.maxBytes;
        mResult.streamedBytes = outcome.streamed;
        if (outcome.streamFailed) {
            if (mDecodingSink && mDecodingSink->failed()) {
                p_finish(p_sinkFailedStatus(), p_sinkFailedText());
                return;
            }
            p_finish(Fetcher::kStatusStreamFailed,
                     QStringLiteral("A transfer with %1 could not read or write its file.").arg(fetchHostText(mUrl)));
            return;
        }
        if (outcome.tooLarge) {
            p_finish(Fetcher::kStatusTooLarge, p_tooLargeText(cap));
            return;
        }
        if (outcome.status == 0) {
            p_finish(Fetcher::kStatusConnectionFailed, fetchErrorText(outcome.error, mUrl, outcome.tlsText));
            return;
        }
        FetchResult answer;
        answer.headers = outcome.headers;
        // Cookies it sets are kept with the access manager's, for later requests.
        const QByteArray setCookie = answer.header("Set-Cookie");
        if (!setCookie.isEmpty())
            mManager->cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), mUrl);
        const QByteArray location = answer.header("Location");
        if (isRedirect(int(outcome.status)) && !location.isEmpty()) {
            p_redirect(int(outcome.status), location);
            return;
        }
        p_answerWhole(outcome.status, outcome.body, outcome.headers);
    }

    void p_answered(QNetworkReply* reply)
    {
        if (reply != mReply)
            return;
        mReply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
        mIdle.stop();
        if (mAbortStatus != 0) {
            p_finish(mAbortStatus, mAbortText);
            return;
        }
        if (mSink) {
            if (!p_toSink(reply->readAll())) {
                p_finish(p_sinkFailedStatus(), p_sinkFailedText());
                return;
            }
        } else {
            mReceived += reply->readAll();
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        if (status == 0 || isConnectionError(error)) {
            p_finish(Fetcher::kStatusConnectionFailed, fetchErrorText(error, mUrl, mTlsText));
            return;
        }
        const QByteArray location = reply->rawHeader("Location");
        if (isRedirect(status) && !location.isEmpty()) {
            p_redirect(status, location);
            return;
        }
        p_answerWhole(status, mReceived, reply->rawHeaderPairs());
    }

    // The final answer has come whole, its body in memory (or streamed):
    // decoded by its coding, within the cap, or a failure.
    void p_answerWhole(qint64 status, const QByteArray& body, const RawHeaders& headers)
    {
        mResult.status = status;
        mResult.headers = headers;
        mResult.url = mUrl;
        if (mDecodingSink) {
            if (!mDecodingSink->finish()) {
                p_finish(Fetcher::kStatusUndecodable, p_undecodableText(mDecodingSink->failure()));
                return;
            }
        } else if (!mSink) {
            const ContentDecoder::Coding coding = p_codingOf(headers);
            if (coding == ContentDecoder::Coding::Identity) {
                mResult.body = body;
            } else {
                QString why;
                const qint64 failed = ContentDecoder::decodeWhole(coding, body, mJob->d().request.maxBytes, mResult.body, &why);
                if (failed == Fetcher::kStatusTooLarge) {
                    p_finish(failed, p_tooLargeText(mJob->d().request.maxBytes));
                    return;
                }
                if (failed != 0) {
                    p_finish(failed, p_undecodableText(why));
                    return;
                }
            }
        }
        p_finish(status, QString());
    }

    void p_redirect(int status, const QByteArray& location)
    {
        const QUrl next = mUrl.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        if (mRedirects >= Fetcher::kMaxRedirects) {
            p_finish(Fetcher::kStatusTooManyRedirects,
                     QStringLiteral("More than %1 redirects from %2.").arg(Fetcher::kMaxRedirects).arg(fetchHostText(mUrl)));
            return;
        }
        ++mRedirects;
        if (isHttps(mUrl) && !isHttps(next)) {
            p_finish(Fetcher::kStatusRefusedAddress,
                     QStringLiteral("%1 redirected from https to an insecure address.").arg(fetchHostText(mUrl)));
            return;
        }
        if (status == 303 || ((status == 301 || status == 302) && mMethod == FetchMethod::Post)) {
            mMethod = FetchMethod::Get;
            mBody.clear();
            mUpload.reset();
            mHeaders.removeIf([](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        }
        if (!sameOrigin(mUrl, next)) {
            // Credentials are for the host they were written for.
            mHeaders.removeIf([](const auto& h) {
                return h.first.compare("Authorization", Qt::CaseInsensitive) == 0
                       || h.first.compare("Cookie", Qt::CaseInsensitive) == 0;
            });
        }
        p_send(next);
    }

    // The body to stream on this hop: the file, for a method that sends one.
    QIODevice* p_streamedBody() const
    {
        if (!mUpload || mMethod == FetchMethod::Get)
            return nullptr;
        return mUpload.get();
    }

    // The caller's device for the answer, behind a decoder when the answer
    // names a content coding.
    QIODevice* p_sinkFor(qint64 status, const RawHeaders& headers)
    {
        const FetchRequest& request = mJob->d().request;
        mDecodingSink.reset();
        QIODevice* device = request.streamTo ? request.streamTo(status, headers) : nullptr;
        const ContentDecoder::Coding coding = p_codingOf(headers);
        if (!device || coding == ContentDecoder::Coding::Identity)
            return device;
        const QByteArray length = p_header(headers, "Content-Length");
        mDecodingSink = std::make_unique<DecodingDevice>(device, coding, request.expectedBytes,
                                                         length.isEmpty() ? -1 : length.toLongLong());
        return mDecodingSink.get();
    }

    // The coding of an answer, one the request did not ask for being one
    // it does not read.
    ContentDecoder::Coding p_codingOf(const RawHeaders& headers) const
    {
        const ContentDecoder::Coding coding = ContentDecoder::codingOf(headers);
        return ContentDecoder::isAsked(mAskedCodings, coding) ? coding : ContentDecoder::Coding::Unsupported;
    }

    qint64 p_sinkFailedStatus() const
    {
        if (mDecodingSink && mDecodingSink->failed())
            return mDecodingSink->tooLarge() ? Fetcher::kStatusTooLarge : Fetcher::kStatusUndecodable;
        return Fetcher::kStatusStreamFailed;
    }

    QString p_undecodableText(const QString& why) const
    {
        return QStringLiteral("The answer from %1 could not be decoded: %2").arg(fetchHostText(mUrl), why);
    }

    // A piece of the answer into the caller's device; false when it takes no more.
    bool p_toSink(const QByteArray& piece)
    {
        if (mSink->write(piece) != piece.size())
            return false;
        mResult.streamedBytes += piece.size();
        mProgress.received += piece.size();
        p_reportProgress();
        return true;
    }

    QString p_sinkFailedText() const
    {
        if (mDecodingSink && mDecodingSink->failed()) {
            if (mDecodingSink->tooLarge())
                return QStringLiteral("The answer from %1 decodes to more than its transfer may hold.").arg(fetchHostText(mUrl));
            return p_undecodableText(mDecodingSink->failure());
        }
        return QStringLiteral("The answer from %1 could not be written where it was to go.").arg(fetchHostText(mUrl));
    }

    void p_reportProgress()
    {
        if (const auto& progress = mJob->d().request.progress)
            progress(mProgress);
    }

    static QByteArray p_header(const RawHeaders& headers, const char* name)
    {
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }

    QString p_tooLargeText(qint64 cap) const
    {
        return QStringLiteral("The answer from %1 is larger than %2 bytes.").arg(fetchHostText(mUrl)).arg(cap);
    }

    void p_finish(qint64 status, const QString& why)
    {
        if (mDone)
            return;
        mDone = true;
        mDeadline.stop();
        mIdle.stop();
        mHeadDeadline.stop();
        mResult.status = status;
        mResult.redirects = mRedirects;
        mResult.errorText = why;
        if (mResult.url.isEmpty())
            mResult.url = mUrl;
        if (status < 0) {
            mResult.body.clear();
            mResult.headers.clear();
        }
        mSink = nullptr;
        mDecodingSink.reset();
        mUpload.reset();
        qCDebug(lcFetch).noquote() << methodText(mMethod) << fetchHostText(mUrl) << "->" << status << mResult.body.size()
                                   << "bytes," << mRedirects << "redirects," << mClock.elapsed() << "ms";

        mJob->d().task = nullptr;
        mJob->d().end(mResult);
        const auto ended = mEnded;
        ended(this);
    }

    FetchJobRef mJob;
    QNetworkAccessManager* mManager;
    PlainHttpConnections* mPlain;
    PlainHttpExchange* mExchange = nullptr; // a plain-http request under way
    std::function<void(FetchTask*)> mEnded;
    QPointer<QNetworkReply> mReply;
    FetchMethod mMethod = FetchMethod::Get;
    QByteArray mBody;
    RawHeaders mHeaders;
    QUrl mUrl;
    QTimer mDeadline;
    QTimer mIdle;
    QTimer mHeadDeadline;                // headTimeoutMs: the head of the answer under way
    QElapsedTimer mClock;
    QByteArray mReceived;
    QString mTlsText;
    QByteArray mAskedCodings;            // the Accept-Encoding this hop sent; empty: none
    int mRedirects = 0;
    qint64 mAbortStatus = 0;
    QString mAbortText;
    bool mDone = false;
    FetchResult mResult;
    std::unique_ptr<QFile> mUpload;      // the streamed body's file, opened here
    QIODevice* mSink = nullptr;          // the caller's device for the answer's body, or mDecodingSink before it
    std::unique_ptr<DecodingDevice> mDecodingSink; // a coded answer's way to the caller's device
    FetchProgress mProgress;
};

// Lives on the network thread; owns the access manager and the tasks.
struct Fetcher::Engine : public QObject {
    QNetworkAccessManager* manager = nullptr;    // https
    PlainHttpConnections* plain = nullptr;       // plain http's kept-alive connections
    QSet<FetchTask*> tasks;
    bool stopped = false;

    void begin(const FetchJobRef& job)
    {
        if (stopped || job->d().cancelRequested.load()) {
            p_endUnstarted(job, stopped ? QStringLiteral("The program is closing.") : QStringLiteral("Cancelled."));
            return;
        }
        if (!manager) {
            manager = new QNetworkAccessManager(this);
            plain = new PlainHttpConnections(this);
        }
        auto* task = new FetchTask(job, manager, plain, [this](FetchTask* ended) {
            tasks.remove(ended);
            ended->deleteLater();
        });
        tasks.insert(task);
        job->d().task = task;
        task->begin();
    }

    void cancel(const FetchJobRef& job)
    {
        if (FetchTask* task = job->d().task)
            task->abortWith(Fetcher::kStatusCancelled, QStringLiteral("Cancelled."));
    }

    void stop()
    {
        stopped = true;
        const QString why = QStringLiteral("The program is closing.");
        for (FetchTask* task : tasks.values())
            task->abortWith(Fetcher::kStatusCancelled, why);
        // An abort whose end would come through the loop ends here instead.
        for (FetchTask* task : tasks.values())
            task->finishNow(Fetcher::kStatusCancelled, why);
        delete manager;
        manager = nullptr;
        delete plain;
        plain = nullptr;
    }

    static void p_endUnstarted(const FetchJobRef& job, const QString& why)
    {
        FetchResult result;
        result.status = Fetcher::kStatusCancelled;
        result.url = job->d().request.url;
        result.errorText = why;
        job->d().end(result);
    }
};

void FetchJob::cancel()
{
    m->cancelRequested.store(true);
    if (isFinished())
        return;
    QObject* engine = m->engine.data();
    if (!engine)
        return;
    // A job not yet begun sees the flag when it begins; a running one is
    // aborted on the network thread, which alone touches its task.
    std::weak_ptr<FetchJob> weak = weak_from_this();
    ThreadHandOver::invoke(
        engine,
        [engine, weak] {
            if (const FetchJobRef job = weak.lock())
                static_cast<Fetcher::Engine*>(engine)->cancel(job);
        },
        Qt::QueuedConnection);
}

// ---- the fetcher -----------------------------------------------------------

struct Fetcher::Private {
    QMutex mutex;
    QThread* thread = nullptr;            // guarded by mutex; leaked at exit on purpose
    Engine* engine = nullptr;             // guarded by mutex
    bool postRoutine = false;             // guarded by mutex
    bool closed = false;                  // guarded by mutex; set as the application ends, for good
};

Fetcher::Fetcher()
    : m(std::make_unique<Private>())
{
}

Fetcher::~Fetcher() = default;

Fetcher& Fetcher::shared()
{
    // Never destroyed: the network thread may outlive every static.
    static Fetcher* instance = new Fetcher();
    return *instance;
}

Fetcher::Engine* Fetcher::p_engine()
{
    QMutexLocker lock(&m->mutex);
    if (m->engine)
        return m->engine;
    if (!m->thread) {
        m->thread = new QThread();
        m->thread->setObjectName(QStringLiteral("Fetcher"));
    }
    m->engine = new Engine();
    m->engine->stopped = m->closed;       // set before its thread starts: every job ends at once
    m->engine->moveToThread(m->thread);
    m->thread->start();
    if (QCoreApplication::instance() && !m->postRoutine && !m->closed) {
        m->postRoutine = true;
        qAddPostRoutine([] { Fetcher::shared().p_stop(); });
    }
    return m->engine;
}

void Fetcher::p_stop()
{
    // The engine is stopped, and it and its thread are kept: a request made
    // after this (a session let go of on a worker as the program ends) is
    // ended at once as cancelled, on that thread. Ending the thread here
    // would race such a request, which would start the thread again or put
    // a new engine on a thread that is ending, and the end of the program
    // would then wait for ever.
    Engine* engine = nullptr;
    {
        QMutexLocker lock(&m->mutex);
        engine = m->engine;
        m->closed = true;
    }
    if (engine)
        ThreadHandOver::invoke(engine, [engine] { engine->stop(); }, Qt::BlockingQueuedConnection);
}

FetchJobRef Fetcher::start(const FetchRequest& request, QObject* context, std::function<void(const FetchResult&)> done)
{
    auto d = std::make_unique<FetchJob::Private>();
    d->request = request;
    if (context && done) {
        d->notifier = std::make_unique<FetchNotifier>();
        d->delivered = std::make_shared<FetchResult>();
        QObject::connect(d->notifier.get(), &FetchNotifier::finished, context,
                         [delivered = d->delivered, done = std::move(done)] {
                             ThreadHandOver::take(delivered.get());
                             done(*delivered);
                         },
                         Qt::QueuedConnection);
    }
    Engine* engine = p_engine();
    d->engine = engine;
    auto job = std::make_shared<FetchJob>(std::move(d));
    ThreadHandOver::invoke(engine, [engine, job] { engine->begin(job); }, Qt::QueuedConnection);
    return job;
}

FetchResult Fetcher::fetch(const FetchRequest& request)
{
    return waitFor(start(request), request);
}

FetchResult Fetcher::waitFor(const FetchJobRef& job, const FetchRequest& request)
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread(),
               "HTTP::Fetcher::fetch", "a synchronous fetch on the event-loop thread would freeze the interface");
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qint64(std::max(1, request.timeoutMs)) + kWaitGraceMs;
    // Without a stop check nothing needs asking meanwhile: one wait, as
    // every timed wake-up costs the waiting thread CPU.
    const auto slice = [&] {
        if (request.stopCheck)
            return kStopCheckIntervalMs;
        return int(std::clamp<qint64>(limit - waited.elapsed(), 1, std::numeric_limits<int>::max()));
    };
    while (!job->wait(slice())) {
        if (request.stopCheck && request.stopCheck())
            job->cancel();
        else if (waited.elapsed() > limit)
            job->cancel(); // the network thread is stuck: do not wait forever
    }
    return job->result();
}

bool Fetcher::hasDotSegment(const QUrl& url)
{
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    return segments.contains(QLatin1String(".")) || segments.contains(QLatin1String(".."));
}

void Fetcher::testOnlyTrustCertificates(const QList<QSslCertificate>& certificates)
{
    {
        QMutexLocker lock(&gTrustMutex);
        gTrusted = certificates;
    }
    // Connections already open keep the trust they were made with.
    Engine* engine = nullptr;
    {
        QMutexLocker lock(&shared().m->mutex);
        engine = shared().m->engine;
    }
    if (engine) {
        ThreadHandOver::invoke(
            engine, [engine] { if (engine->manager) engine->manager->clearConnectionCache(); },
            Qt::BlockingQueuedConnection);
    }
}

} // namespace HTTP
