#include "http/ServerConnection.h"

#include "http/BaseServer.h"
#include "http/HTTP.h"
#include "http/RequestFraming.h"
#include "http/ServerIoThread.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <chrono>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace HTTP {

namespace {

// Answers waiting to be sent past this: no further request is read.
constexpr qint64 kWriteBacklog = 1024 * 1024;
// What the socket may hold for us while we do not read.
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

} // namespace

qint64 ServerConnection::clock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ServerConnection::ServerConnection(ServerIoThread* owner, BaseServer* server,
                                   std::shared_ptr<const ServerLimits> limits, QTcpSocket* socket,
                                   std::shared_ptr<ServerPlace> place, bool tls)
    : QObject(owner)
    , mOwner(owner)
    , mServer(server)
    , mLimits(std::move(limits))
    , mSocket(socket)
    , mPlace(std::move(place))
    , mPeer(mPlace->peer)
    , mTls(tls)
{
    mSocket->setParent(this);
    mSocket->setReadBufferSize(kReadBuffer);
    // Small answers go out at once rather than waiting for the client's ACK.
    mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(mSocket, &QTcpSocket::readyRead, this, &ServerConnection::p_onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, &ServerConnection::p_drop);
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const qint64 code = platformCode(error);
        mServer->p_log(code == 102 ? -3 : 3, [&]() -> QString {
            return QString::fromLatin1(formatSocketError(code)) + QStringLiteral(" (") + mSocket->errorString() + u')';
        });
        if (error != QAbstractSocket::RemoteHostClosedError)
            p_drop();
    });
    if (mTls) {
        auto* secure = static_cast<QSslSocket*>(mSocket);
        connect(secure, &QSslSocket::encrypted, this, [this] {
            mState = State::Idle;
            mDeadline = clock() + mLimits->headTimeoutMs;
            if (mSocket->bytesAvailable() > 0)
                p_onReadyRead();
        });
        connect(secure, &QSslSocket::encryptedBytesWritten, this, &ServerConnection::p_onWritten);
    } else {
        connect(mSocket, &QTcpSocket::bytesWritten, this, &ServerConnection::p_onWritten);
    }
}

ServerConnection::~ServerConnection()
{
    // The socket goes with this object: let it report nothing more here.
    QObject::disconnect(mSocket, nullptr, this, nullptr);
    PasswordGate::cancel(mTicket);
    if (mLater)
        mLater->abandon();
    mSocket->abort();
    mServer->p_release(mPlace);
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
    if (mSocket->bytesAvailable() > 0)
        p_onReadyRead();
}

qint64 ServerConnection::p_pendingWrite() const
{
    qint64 pending = mSocket->bytesToWrite();
    if (mTls)
        pending += static_cast<const QSslSocket*>(mSocket)->encryptedBytesToWrite();
    return pending;
}

void ServerConnection::p_onReadyRead()
{
    switch (mState) {
    case State::Closed:
    case State::Handshake:
    case State::Streaming:
    case State::Verifying:
    case State::Awaiting:
        return; // left in the socket, whose buffer is bounded
    case State::Closing:
        mSocket->readAll(); // after the last answer: read and drop until the client closes
        return;
    default:
        break;
    }
    if (mPaused)
        return; // left in the socket, whose buffer is bounded
    if (mIn.isEmpty())
        mIn = mSocket->readAll();
    else
        mIn += mSocket->readAll();
    if (mState == State::Body || mState == State::Chunked)
        mDeadline = p_bodyDeadline();
    p_process();
}

void ServerConnection::p_onWritten()
{
    if (mState == State::Closed)
        return;
    const qint64 pending = p_pendingWrite();
    mWriteDeadline = pending > 0 ? clock() + mLimits->bodyTimeoutMs : 0;
    if (mState == State::Closing) {
        if (pending == 0)
            p_shutdownWrite();
        return;
    }
    if (mState == State::Streaming) {
        p_pump();
        return;
    }
    if (mPaused && pending <= kWriteBacklog / 2) {
        mPaused = false;
        // From the event loop: what it writes must not be flushed inside
        // this bytesWritten, which would then not be reported again.
        QMetaObject::invokeMethod(this, &ServerConnection::p_onReadyRead, Qt::QueuedConnection);
    }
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
    if (mState != State::Closed)
        mSocket->flush();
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
    p_send(answer.bytes, answer.body, answer.bodyFile.get());
    if (answer.stream && !answer.stream->atEnd()) {
        mStream = answer.stream;
        mStreamKeepAlive = answer.keepAlive;
        mState = State::Streaming;
        mDeadline = 0; // the write deadline holds it to its progress
        p_pump();      // the first piece goes out with the head
        return;
    }
    if (!answer.keepAlive) {
        p_finishAfterWriting();
        return;
    }
    mState = State::Idle;
    mDeadline = clock() + mLimits->keepAliveTimeoutMs;
    p_waitForClient();
}

void ServerConnection::p_send(const QByteArray& bytes, const QByteArray& more, const HeldFile* moreFile)
{
    // A plain socket with nothing queued is written at once, both pieces in
    // one call: queued bytes arm the socket's write notifier, and arming and
    // disarming it wakes the thread's event loop, a round of system calls
    // for every answer. What the socket does not take now is queued behind,
    // in order, and sent (and reported) by the socket as it drains.
    qsizetype sent = 0;                // of bytes, then of more
    const qsizetype total = bytes.size() + more.size();
    if (!mTls && mSocket->bytesToWrite() == 0) {
        const int descriptor = int(mSocket->socketDescriptor());
        if (moreFile) {
            // The head held back (MSG_MORE) to leave with the body, which
            // goes from its file without a copy; what the socket does not
            // take, or a file that came short, goes from memory below.
            while (sent < bytes.size()) {
                const ssize_t n = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_NOSIGNAL | MSG_DONTWAIT | MSG_MORE);
                if (n > 0)
                    sent += n;
                else if (!(n < 0 && errno == EINTR))
                    break;
            }
            off_t offset = 0;
            while (sent == bytes.size() && offset < more.size()) {
                const ssize_t n = ::sendfile(descriptor, moreFile->descriptor(), &offset, size_t(more.size() - offset));
                if (n <= 0 && !(n < 0 && errno == EINTR))
                    break;
            }
            sent += qsizetype(offset);
        }
        while (sent < total) {
            iovec pieces[2];
            int count = 0;
            if (sent < bytes.size())
                pieces[count++] = {const_cast<char*>(bytes.constData()) + sent, size_t(bytes.size() - sent)};
            const qsizetype intoMore = std::max<qsizetype>(0, sent - bytes.size());
            if (intoMore < more.size())
                pieces[count++] = {const_cast<char*>(more.constData()) + intoMore, size_t(more.size() - intoMore)};
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = size_t(count);
            const ssize_t n = ::sendmsg(descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;               // full, or failed: the socket's own write meets and reports it
        }
    }
    if (sent < bytes.size())
        mSocket->write(sent == 0 ? bytes : bytes.sliced(sent));
    const qsizetype intoMore = std::max<qsizetype>(0, sent - bytes.size());
    if (intoMore < more.size())
        mSocket->write(intoMore == 0 ? more : more.sliced(intoMore));
    mWriteDeadline = clock() + mLimits->bodyTimeoutMs;
}

void ServerConnection::p_pump()
{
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
        p_waitForClient();
        // A request that waited (in the socket, or already read) is taken
        // up from the event loop, never from inside the sending of this one.
        QMetaObject::invokeMethod(this, &ServerConnection::p_onReadyRead, Qt::QueuedConnection);
        return;
    }
    // No flush here: called from bytesWritten, a flush would send the piece
    // without a further bytesWritten, and the stream would stall. The
    // socket sends it when it can, and reports that.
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
    mSocket->flush();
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
    ::shutdown(int(mSocket->socketDescriptor()), SHUT_WR);
}

void ServerConnection::p_drop()
{
    if (mState == State::Closed)
        return;
    mState = State::Closed;
    PasswordGate::cancel(std::exchange(mTicket, nullptr));
    if (const auto later = std::exchange(mLater, nullptr))
        later->abandon();
    mServer->p_log(-2, []() -> QString { return QStringLiteral("Socket destroyed"); });
    if (mSocket->state() != QAbstractSocket::UnconnectedState)
        mSocket->abort();
    mOwner->retire(this);
}

void ServerConnection::p_waitForClient()
{
    // From a time of work only: a wait under way keeps its start, a place
    // taken stays taken.
    qint64 busy = ServerPlace::kBusy;
    mPlace->waitingSince.compare_exchange_strong(busy, ServerPlace::now());
}

bool ServerConnection::p_goToWork()
{
    qint64 now = mPlace->waitingSince.load();
    while (now != ServerPlace::kTaken) {
        if (mPlace->waitingSince.compare_exchange_weak(now, ServerPlace::kBusy))
            return true;
    }
    p_drop();
    return false;
}

void ServerConnection::evict()
{
    mServer->log(QStringLiteral("Connection closed to make room for another client (") + mPeer.toString() + u')', -1);
    p_drop();
}

void ServerConnection::checkDeadline(qint64 now)
{
    if (mState == State::Closed)
        return;
    const qint64 pending = p_pendingWrite();
    if (pending == 0)
        mWriteDeadline = 0;
    if (pending > 0) {
        // Answers are on their way: only their progress counts.
        if (mWriteDeadline != 0 && now >= mWriteDeadline)
            p_drop();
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
