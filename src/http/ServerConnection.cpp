#include "http/ServerConnection.h"

#include "http/BaseServer.h"
#include "http/HTTP.h"
#include "http/PlainSocket.h"
#include "http/RequestFraming.h"
#include "http/ServerPlaces.h"
#include "http/ServerIoThread.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>

namespace HTTP {

namespace {

// Answers waiting to be sent past this: no further request is read.
constexpr qint64 kWriteBacklog = 1024 * 1024;
// What the socket may hold for us while we do not read; what a plain one
// reads at a time.
constexpr qint64 kReadBuffer = 256 * 1024;
// A piece of a streamed file body: read when less than this waits to be sent.
constexpr qint64 kStreamPiece = 64 * 1024;
// The longest chunk-size line of a chunked body.
constexpr qint64 kMaxChunkLine = 4096;

// The platform code of a socket error, for the log.
qint64 platformCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return 102;
    case QAbstractSocket::SocketTimeoutError:
        return 103;
    case QAbstractSocket::SocketResourceError:
        return 108;
    default:
        return 1000 + qint64(error); // logged as a system error, the Qt code visible
    }
}

// The code logged for a plain socket's failure (the system's code given),
// as a QTcpSocket's would be.
qint64 plainCode(int error)
{
    switch (error) {
    case 0:
    case ECONNRESET:
    case EPIPE:
        return 102;
    case ETIMEDOUT:
        return 103;
    case ENOMEM:
    case ENOBUFS:
        return 108;
    default:
        return 1000 + qint64(QAbstractSocket::NetworkError);
    }
}

} // namespace

qint64 ServerConnection::clock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ServerConnection::ServerConnection(ServerIoThread* owner, BaseServer* server,
                                   std::shared_ptr<const ServerLimits> limits, PlainSocket* socket,
                                   std::shared_ptr<ServerPlace> place, QByteArray alreadyRead)
    : ServerConnection(owner, server, std::move(limits), nullptr, socket, std::move(place))
{
    mIn = std::move(alreadyRead);
    mPlain->setParent(this);
    mPlain->setReadableHandler([this] { mOwner->readyToRead(this); });
    mPlain->setWrittenHandler([this](qint64) { p_onWritten(); });
    mPlain->setFailedHandler([this](int code) { p_plainFailed(code); });
    // The server may ask the system what the client took while this thread
    // is held back; the number is withdrawn before the socket closes.
    mPlace->descriptor.store(mPlain->descriptor(), std::memory_order_relaxed);
    mPlain->setClosingHandler([server = mServer, place = mPlace] { server->mAdmission.forgetDescriptor(*place); });
}

ServerConnection::ServerConnection(ServerIoThread* owner, BaseServer* server,
                                   std::shared_ptr<const ServerLimits> limits, QTcpSocket* secure, PlainSocket* plain,
                                   std::shared_ptr<ServerPlace> place)
    : QObject(owner)
    , mOwner(owner)
    , mServer(server)
    , mLimits(std::move(limits))
    , mSocket(secure)
    , mPlain(plain)
    , mPlace(std::move(place))
    , mPeer(mPlace->peer)
    , mTls(secure != nullptr)
{
}

ServerConnection::ServerConnection(ServerIoThread* owner, BaseServer* server,
                                   std::shared_ptr<const ServerLimits> limits, QSslSocket* socket,
                                   std::shared_ptr<ServerPlace> place)
    : ServerConnection(owner, server, std::move(limits), socket, nullptr, std::move(place))
{
    mSocket->setParent(this);
    mSocket->setReadBufferSize(kReadBuffer);
    // Small answers go out at once rather than waiting for the client's ACK.
    mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(mSocket, &QTcpSocket::readyRead, this, &ServerConnection::p_onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, [this] { p_drop(); });
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const qint64 code = platformCode(error);
        mServer->p_log(code == 102 ? -3 : 3, [&]() -> QString {
            return QString::fromLatin1(formatSocketError(code)) + QStringLiteral(" (") + mSocket->errorString() + u')';
        });
        if (error != QAbstractSocket::RemoteHostClosedError)
            p_drop();
    });
    connect(socket, &QSslSocket::encrypted, this, [this] {
        mState = State::Idle;
        mDeadline = clock() + mLimits->headTimeoutMs;
        if (mSocket->bytesAvailable() > 0)
            p_onReadyRead();
    });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &ServerConnection::p_onWritten);
}

ServerConnection::~ServerConnection()
{
    // The socket goes with this object: let it report nothing more here.
    if (mTls)
        QObject::disconnect(mSocket, nullptr, this, nullptr);
    else
        mPlain->close();
    PasswordGate::cancel(mTicket);
    if (mLater)
        mLater->abandon();
    if (mTls)
        mSocket->abort();
    mServer->mAdmission.release(mPlace);
}

void ServerConnection::start()
{
    p_waitForClient();
    if (mTls) {
        mState = State::Handshake;
        mDeadline = clock() + mLimits->handshakeTimeoutMs;
        static_cast<QSslSocket*>(mSocket)->startServerEncryption();
        return;
    }
    mState = State::Idle;
    mDeadline = clock() + mLimits->headTimeoutMs;
    p_onReadyRead();
}

qint64 ServerConnection::p_pendingWrite() const
{
    if (!mTls)
        return mPlain->bytesToWrite();
    return mSocket->bytesToWrite() + static_cast<const QSslSocket*>(mSocket)->encryptedBytesToWrite();
}

bool ServerConnection::p_readPlain()
{
    // Read whole while the connection uses what comes; held, up to the
    // bound, while it does not (a QTcpSocket's buffer would hold it), so
    // that the client's end is still seen; past the bound it waits in the
    // system, unread, until the connection takes up reading again.
    if (mClientEnded)
        return mState != State::Closed;     // nothing more comes
    qint64 room = kReadBuffer;
    switch (mState) {
    case State::Closed:
        return false;
    case State::Idle:
    case State::Head:
    case State::Body:
    case State::Chunked:
    case State::Closing:
        if (!mPaused || mState == State::Closing)
            break;
        [[fallthrough]];
    default:
        room = kReadBuffer - mIn.size();
        break;
    }
    mPlain->setReading(room > 0);
    if (room <= 0)
        return true;
    if (mPlain->readInto(mIn, room) != PlainSocket::Read::Ended)
        return true;
    const int error = mPlain->error();
    if (error == 0 && mState != State::Verifying && mState != State::Awaiting) {
        // The client ended its side: what it sent before is answered, and
        // what is being sent goes out whole; then the connection ends
        // (p_endIfClientEnded). An answer not made yet is given up: the
        // client may well be gone.
        mClientEnded = true;
        mPlain->setReading(false);
        return true;
    }
    p_plainFailed(error);
    return false;
}

void ServerConnection::p_plainFailed(int code)
{
    if (mState == State::Closed)
        return;                              // a read told of it already
    const qint64 logged = plainCode(code);
    mServer->p_log(logged == 102 ? -3 : 3, [&]() -> QString {
        return QString::fromLatin1(formatSocketError(logged))
            + (code != 0 ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(code)) + u')' : QString());
    });
    p_drop();
}

void ServerConnection::p_onReadyRead()
{
    if (!mTls && !p_readPlain())
        return;
    switch (mState) {
    case State::Closed:
    case State::Handshake:
    case State::Streaming:
    case State::Verifying:
    case State::Awaiting:
        return; // left in the socket (or held), within a bound
    case State::Closing:
        // After the last answer: read and drop until the client closes.
        if (mTls)
            mSocket->readAll();
        else
            mIn.clear();
        p_endIfClientEnded();
        return;
    default:
        break;
    }
    if (mPaused)
        return; // left in the socket (or held), within a bound
    if (mTls) {                              // a plain socket's bytes are in mIn already
        if (mIn.isEmpty())
            mIn = mSocket->readAll();
        else
            mIn += mSocket->readAll();
    }
    if (mState == State::Body || mState == State::Chunked)
        mDeadline = p_bodyDeadline();
    p_process();
}

void ServerConnection::p_onWritten()
{
    if (mState == State::Closed)
        return;
    // Bytes went out: the time to the next progress starts again.
    const qint64 pending = p_pendingWrite();
    mWriteDeadline = pending > 0 ? clock() + mLimits->sendTimeoutMs : 0;
    if (mState == State::Closing) {
        if (pending == 0)
            p_shutdownWrite();
        p_endIfClientEnded();
        return;
    }
    if (mState == State::Streaming) {
        p_pump();
        return;
    }
    if (mState == State::Idle)
        p_waitOnceSent();
    if (mPaused) {
        if (pending <= kWriteBacklog / 2) {
            mPaused = false;
            // From the event loop: what it writes must not be flushed inside
            // this bytesWritten, which would then not be reported again.
            QMetaObject::invokeMethod(this, &ServerConnection::p_onReadyRead, Qt::QueuedConnection);
        }
        return;
    }
    p_endIfClientEnded();
}

void ServerConnection::p_process()
{
    bool waiting = false;
    while (!waiting) {
        if (mState != State::Idle && mState != State::Head && mState != State::Body && mState != State::Chunked)
            break;
        if (p_pendingWrite() > kWriteBacklog) {
            mPaused = true;
            break;
        }
        switch (mState) {
        case State::Idle: {
            // Empty lines before a request line are allowed, and skipped
            // (CR LF or a bare LF).
            qsizetype skip = 0;
            for (;;) {
                if (skip < mIn.size() && mIn[skip] == '\n')
                    skip += 1;
                else if (skip + 1 < mIn.size() && mIn[skip] == '\r' && mIn[skip + 1] == '\n')
                    skip += 2;
                else
                    break;
            }
            if (skip > 0)
                mIn.remove(0, skip);
            if (mIn.isEmpty()) {
                waiting = true;
                break;
            }
            mState = State::Head;
            mScanFrom = 0;
            mRequestDeadline = clock() + mLimits->requestTimeoutMs;
            if (!mFresh)
                mDeadline = clock() + mLimits->headTimeoutMs; // a new connection keeps its first deadline
            break;
        }
        case State::Head:
            waiting = !p_readHead();
            break;
        case State::Body: {
            if (mIn.size() < mBodyLength) {
                waiting = true;
                break;
            }
            QByteArray body = mIn.left(mBodyLength);
            mIn.remove(0, mBodyLength);
            p_dispatch(std::move(body));
            break;
        }
        case State::Chunked:
            switch (mChunked->feed(mIn)) {
            case ChunkedDecoder::Status::NeedMore:
                waiting = true;
                break;
            case ChunkedDecoder::Status::Done: {
                QByteArray body = mChunked->takeBody();
                mChunked.reset();
                p_dispatch(std::move(body));
                break;
            }
            case ChunkedDecoder::Status::Malformed:
                p_refuse(400);
                break;
            case ChunkedDecoder::Status::TooLarge:
                p_refuse(413);
                break;
            }
            break;
        default:
            break;
        }
    }
    if (mTls && mState != State::Closed)
        mSocket->flush();
    p_endIfClientEnded();
}

void ServerConnection::p_endIfClientEnded()
{
    // Once all that was asked before the client's end is answered and sent.
    if (!mClientEnded || p_pendingWrite() > 0)
        return;
    switch (mState) {
    case State::Idle:
    case State::Head:
    case State::Body:
    case State::Chunked:
    case State::Closing:
        p_drop();
        return;
    default:
        return;                              // a body streams, or an answer is awaited
    }
}

bool ServerConnection::p_readHead()
{
    const ServerLimits& limits = *mLimits;
    const qsizetype end = RequestFraming::headLength(mIn, mScanFrom, &mScanFrom);
    if (end < 0 || end > limits.maxHeadBytes) {
        // Not complete (or too long): the request line alone may already be
        // past its limit, which has its own answer.
        if (mIn.size() > limits.maxRequestLineBytes) {
            const qsizetype lineEnd = mIn.indexOf('\n');
            if (lineEnd < 0 || lineEnd > limits.maxRequestLineBytes) {
                p_refuse(414);
                return false;
            }
        }
        if (mIn.size() > limits.maxHeadBytes) {
            p_refuse(431);
            return false;
        }
        return false;
    }

    if (!p_goToWork())
        return false;
    mHead = RequestFraming::withCrLf(mIn.left(end));
    mIn.remove(0, end);
    mScanFrom = 0;
    const RequestFraming framing = RequestFraming::read(mHead, limits);
    if (framing.errorStatus != 0) {
        p_refuse(framing.errorStatus);
        return false;
    }
    switch (framing.body) {
    case RequestFraming::Body::None:
        p_dispatch(QByteArray());
        break;
    case RequestFraming::Body::Length:
        mBodyLength = framing.contentLength;
        mState = State::Body;
        mDeadline = p_bodyDeadline();
        if (framing.expectContinue && mIn.size() < mBodyLength)
            p_send(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        break;
    case RequestFraming::Body::Chunked:
        mChunked.emplace(limits.maxBodyBytes, kMaxChunkLine, limits.maxHeadBytes);
        mState = State::Chunked;
        mDeadline = p_bodyDeadline();
        if (framing.expectContinue && mIn.isEmpty())
            p_send(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        break;
    }
    return true;
}

qint64 ServerConnection::p_bodyDeadline() const
{
    // The next byte within the body time-out, and the whole request within
    // its own: a byte now and then keeps no connection.
    return std::min(clock() + mLimits->bodyTimeoutMs, mRequestDeadline);
}

void ServerConnection::p_dispatch(QByteArray body)
{
    BaseServer::Exchange exchange;
    exchange.rawHead = std::move(mHead);
    exchange.body = std::move(body);
    exchange.secure = mTls;
    exchange.peer = mPeer;
    exchange.connectionSession = mSession;
    const BaseServer::Answer answer = mServer->p_serve(exchange);
    mSession = exchange.connectionSession;
    mFresh = false;
    p_take(answer);
}

void ServerConnection::p_take(const BaseServer::Answer& answer)
{
    if (answer.later)
        p_await(answer);
    else if (answer.held)
        p_verify(answer.held);
    else
        p_answer(answer);
}

void ServerConnection::p_await(const BaseServer::Answer& answer)
{
    const std::shared_ptr<BaseServer::Held> held = answer.held;
    std::shared_ptr<Response> given;
    const bool ready = answer.later->await(
        this,
        [this, held](const std::shared_ptr<Response>& response) {
            mLater.reset();
            if (mState != State::Awaiting)
                return;
            p_take(mServer->p_answerLater(*held, response));
            p_resumeReading();
        },
        &given);
    if (ready) {
        p_take(mServer->p_answerLater(*held, given));
        return;
    }
    // Busy meanwhile: the place is not one to give away, and no deadline
    // holds it; the client's end is seen by the socket.
    mLater = answer.later;
    mState = State::Awaiting;
    mDeadline = 0;
}

void ServerConnection::p_resumeReading()
{
    // The answer goes out now, and a request that waited behind this one is
    // taken up.
    if (mState == State::Closed)
        return;
    if (mTls)
        mSocket->flush();
    if (mState == State::Idle)
        p_onReadyRead();
}

void ServerConnection::p_verify(const std::shared_ptr<BaseServer::Held>& held)
{
    std::shared_ptr<PasswordGate::Ticket> ticket;
    const PasswordGate::Verdict verdict = mServer->mPasswordGate->submit(
        mPeer, held->request->AuthUsername, held->request->AuthPassword, this,
        [this, held](bool accepted) { p_verified(*held, accepted); }, &ticket);
    switch (verdict) {
    case PasswordGate::Verdict::Accepted:
        p_take(mServer->p_resume(*held, true));
        return;
    case PasswordGate::Verdict::Pending:
        mTicket = std::move(ticket);
        mState = State::Verifying;
        mDeadline = 0;
        return;
    }
}

void ServerConnection::p_verified(BaseServer::Held& held, bool accepted)
{
    mTicket.reset();
    if (mState != State::Verifying)
        return;
    p_take(mServer->p_resume(held, accepted));
    // From the gate's answer, not from a socket's signal.
    p_resumeReading();
}

void ServerConnection::p_answer(const BaseServer::Answer& answer)
{
    // The wait for the client begins when the answer is handed over, not
    // when this thread next runs: the client may have read it and come
    // again on another connection meanwhile, and the order of the waits
    // must stay the order of the answers.
    const qint64 answered = ServerPlace::now();
    p_send(answer.bytes, answer.body, answer.bodyFile.get());
    if (answer.stream && !answer.stream->atEnd()) {
        mStream = answer.stream;
        mStreamKeepAlive = answer.keepAlive;
        mState = State::Streaming;
        mDeadline = 0; // the write deadline and the least rate hold it to its progress
        mRateSince = clock();
        mRateSentThen = p_sent();
        p_markStreaming();
        p_pump();      // the first piece goes out with the head
        return;
    }
    if (!answer.keepAlive) {
        p_finishAfterWriting();
        return;
    }
    mState = State::Idle;
    mDeadline = clock() + mLimits->keepAliveTimeoutMs;
    p_waitOnceSent(answered);
}

void ServerConnection::p_send(const QByteArray& bytes, const QByteArray& more, const HeldFile* moreFile)
{
    // A plain socket writes at once what it can, and queues the rest; a TLS
    // one queues it all, to be encrypted and sent as the socket drains. The
    // time to the next progress runs from the first byte that waits.
    if (p_pendingWrite() == 0)
        mWriteDeadline = clock() + mLimits->sendTimeoutMs;
    mHandedOut += bytes.size() + more.size();
    if (!mTls) {
        mPlain->write(bytes, more, moreFile);
    } else {
        mSocket->write(bytes);
        if (!more.isEmpty())
            mSocket->write(more);
    }
}

void ServerConnection::p_pump()
{
    p_publishTaken();
    while (mState == State::Streaming && p_pendingWrite() < kStreamPiece) {
        QByteArray piece;
        QString error;
        if (!mStream->next(kStreamPiece, &piece, &error)) {
            // The length announced can no longer be kept: the client must
            // see the answer end short, never a spliced one.
            mServer->log(QStringLiteral("File body not sent whole: ") + error, 3);
            p_drop();
            return;
        }
        p_send(piece);
        if (!mStream->atEnd())
            continue;
        mStream.reset();
        if (!mStreamKeepAlive) {
            p_finishAfterWriting();
            return;
        }
        mState = State::Idle;
        mDeadline = clock() + mLimits->keepAliveTimeoutMs;
        p_waitOnceSent();
        // A request that waited (in the socket, or already read) is taken
        // up from the event loop, never from inside the sending of this one.
        QMetaObject::invokeMethod(this, &ServerConnection::p_onReadyRead, Qt::QueuedConnection);
        return;
    }
    // No flush here: called from bytesWritten, a flush would send the piece
    // without a further bytesWritten, and the stream would stall. The
    // socket sends it when it can, and reports that.
    p_publishTaken();                    // what went to the system meanwhile
}

void ServerConnection::p_refuse(qint64 status)
{
    p_send(mServer->p_refusal(status));
    p_finishAfterWriting();
}

void ServerConnection::p_finishAfterWriting()
{
    if (!p_goToWork())
        return;                              // its place was given to another: closed now
    mState = State::Closing;
    mIn.clear();
    mChunked.reset();
    if (mTls)
        mSocket->flush();
    else if (!mClientEnded)
        mPlain->setReading(true);            // what the client sends is dropped, and its end seen
    if (p_pendingWrite() == 0)
        p_shutdownWrite();
}

void ServerConnection::p_shutdownWrite()
{
    if (mShutDown)
        return;
    mShutDown = true;
    mWriteDeadline = 0;
    mDeadline = clock() + mLimits->lingerMs;
    if (mTls) {
        mSocket->disconnectFromHost(); // close_notify, then the socket closes
        return;
    }
    // Closing at once while the client still sends would reset the
    // connection and could destroy the answer in flight: end our side only,
    // and read on until the client closes or the linger time is over.
    mPlain->shutdownWrite();
}

void ServerConnection::p_drop(Drop how)
{
    if (mState == State::Closed)
        return;
    mState = State::Closed;
    PasswordGate::cancel(std::exchange(mTicket, nullptr));
    if (const auto later = std::exchange(mLater, nullptr))
        later->abandon();
    mServer->p_log(-2, []() -> QString { return QStringLiteral("Socket destroyed"); });
    if (!mTls) {
        if (how == Drop::Reset)
            mPlain->reset();
        else
            mPlain->close();
    } else if (mSocket->state() != QAbstractSocket::UnconnectedState) {
        if (how == Drop::Reset)
            PlainSocket::lingerNot(int(mSocket->socketDescriptor()));
        mSocket->abort();
    }
    mOwner->retire(this);
}

qint64 ServerConnection::p_sent() const
{
    return mHandedOut - p_pendingWrite();
}

qint64 ServerConnection::p_taken() const
{
    const int descriptor = mTls ? int(mSocket->socketDescriptor()) : mPlain->descriptor();
    return p_sent() - PlainSocket::unacknowledged(descriptor);
}

void ServerConnection::p_tooSlow(const QString& why)
{
    mServer->log(QStringLiteral("Connection closed: ") + why + QStringLiteral(" (") + mPeer.toString() + u')', -1);
    p_drop(Drop::Reset);
}

void ServerConnection::p_waitForClient(qint64 since)
{
    // From work or a stream only: a wait under way keeps its start, a place
    // taken stays taken.
    qint64 mark = mPlace->mark.load();
    while (mark == ServerPlace::kBusy || ServerPlace::isStreaming(mark)) {
        if (mPlace->mark.compare_exchange_weak(mark, since))
            return;
    }
}

void ServerConnection::p_markStreaming()
{
    // From work only (a stream's mark stays): kBusy is the connection's own,
    // never taken, so the count starts before the mark shows.
    if (mPlace->mark.load() != ServerPlace::kBusy)
        return;
    mStreamFrom = p_taken();
    mPlace->streamed.store(0, std::memory_order_relaxed);
    mPlace->given.store(p_sent() - mStreamFrom, std::memory_order_relaxed);
    mPlace->mark.store(ServerPlace::streaming(ServerPlace::now()));
}

void ServerConnection::p_waitOnceSent(qint64 since)
{
    if (p_pendingWrite() == 0) {
        p_waitForClient(since);
        return;
    }
    p_markStreaming();
    p_publishTaken();
}

void ServerConnection::p_publishTaken()
{
    if (!ServerPlace::isStreaming(mPlace->mark.load(std::memory_order_relaxed)))
        return;
    mPlace->given.store(p_sent() - mStreamFrom, std::memory_order_relaxed);
    mPlace->streamed.store(p_taken() - mStreamFrom, std::memory_order_relaxed);
}

bool ServerConnection::p_goToWork()
{
    qint64 now = mPlace->mark.load();
    while (now != ServerPlace::kTaken) {
        if (mPlace->mark.compare_exchange_weak(now, ServerPlace::kBusy))
            return true;
    }
    p_drop();
    return false;
}

void ServerConnection::evict()
{
    mServer->log(QStringLiteral("Connection closed to make room for another client (") + mPeer.toString() + u')', -1);
    // A body cut short is reset: what the system still holds of it goes.
    p_drop(mState == State::Streaming ? Drop::Reset : Drop::Close);
}

void ServerConnection::checkDeadline(qint64 now)
{
    if (mState == State::Closed)
        return;
    const ServerLimits& limits = *mLimits;
    p_publishTaken();
    if (mState == State::Streaming && limits.minSendBytesPerSecond > 0 && now - mRateSince >= limits.sendRateWindowMs) {
        // The body must go out at the least rate in every window, however
        // steadily it trickles.
        const qint64 sent = p_sent();
        const qint64 elapsed = now - mRateSince;
        if ((sent - mRateSentThen) * 1000 < limits.minSendBytesPerSecond * elapsed) {
            p_tooSlow(QStringLiteral("the client took %1 bytes in %2 ms, less than %3 a second")
                          .arg(sent - mRateSentThen)
                          .arg(elapsed)
                          .arg(limits.minSendBytesPerSecond));
            return;
        }
        mRateSince = now;
        mRateSentThen = sent;
    }
    const qint64 pending = p_pendingWrite();
    if (pending == 0)
        mWriteDeadline = 0;
    if (pending > 0) {
        // Answers are on their way: only their progress counts.
        if (mWriteDeadline != 0 && now >= mWriteDeadline)
            p_tooSlow(QStringLiteral("the client took nothing of the answer for %1 ms").arg(limits.sendTimeoutMs));
        return;
    }
    if (mDeadline == 0 || now < mDeadline)
        return;
    switch (mState) {
    case State::Head:
    case State::Body:
    case State::Chunked:
        p_refuse(408);
        break;
    case State::Handshake:
    case State::Idle:
    case State::Closing:
        p_drop();
        break;
    case State::Streaming:
    case State::Verifying:
    case State::Awaiting:
    case State::Closed:
        break;
    }
}

} // namespace HTTP
