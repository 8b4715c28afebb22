/*
 * Runs one HTTP/1.x request at a time over a plain socket or a TLS connection and keeps idle plain
 * sockets for the next request to the same host and port. start() builds the request text and
 * connects; incoming bytes pass from the head parser to the body reader, then into memory or a
 * sink. mStage says which part of the answer is expected, and Done makes later events do nothing.
 * Success and failure both end in p_finish(), which releases the connection and then reports the
 * outcome once. setStreams() has to come before start(), which reads the streams to frame the
 * request.
 */
#include "http/PlainHttpExchange.h"

#include "http/ChunkedDecoder.h"
#include "http/RequestFraming.h"
#include "http/TextScan.h"
#include "http/TlsClientConnection.h"

#include <QDeadlineTimer>
#include <limits>

namespace HTTP {

namespace {

// Tested only while the head is still incomplete: a buffer of 65,536 bytes waits for more, one of
// 65,537 fails the exchange.
constexpr qsizetype kMaxAnswerHeadBytes = 64 * 1024;
constexpr qint64 kMaxAnswerChunkLine = 4096;
constexpr qint64 kMaxAnswerTrailerBytes = 64 * 1024;

qint64 monotonicMs()
{
    // A monotonic clock, so setting the system time neither ages nor renews an idle socket. Only
    // differences between two readings mean anything.
    return QDeadlineTimer::current().deadline();
}

quint16 exchangePortOf(const QUrl& url)
{
    // An explicit port wins; otherwise https in any letter case gives 443 and every other scheme
    // 80.
    return quint16(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

bool isRedirectAnswer(qint64 status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The header's value, any letter case of its name; empty when none.
QByteArray answerHeader(const QList<QPair<QByteArray, QByteArray>>& headers, QByteArrayView name)
{
    for (const auto& h : headers) {
        if (TextScan::equalsIgnoringCase(h.first, name))
            return h.second;
    }
    return QByteArray();
}

// Whether a comma-separated header value lists the token.
bool listsConnectionToken(const QByteArray& value, QByteArrayView token)
{
    // Whole items are compared, not substrings: "keep-alive, Upgrade" lists "upgrade", but
    // "closed" does not count as "close".
    for (const QByteArray& part : value.split(',')) {
        if (TextScan::equalsIgnoringCase(part.trimmed(), token))
            return true;
    }
    return false;
}

} // namespace

// ---- the pool ------------------------------------------------------------

PlainHttpConnections::~PlainHttpConnections()
{
    // Idle sockets are children of the pool with handlers bound to it, so they are cut off and
    // deleted while the pool is still whole.
    clear();
}

QString PlainHttpConnections::p_key(const QString& host, quint16 port)
{
    // Host names ignore letter case, so "Example.COM" and "example.com" on port 80 share the key
    // "example.com:80". The scheme is not part of the key, as only plain sockets are pooled.
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

// Gives the caller ownership of a connected socket, or null when none is usable; the caller then
// opens its own.
QTcpSocket* PlainHttpConnections::take(const QString& host, quint16 port)
{
    const auto found = mIdle.find(p_key(host, port));
    if (found == mIdle.end())
        return nullptr;
    QList<Idle>& idle = found.value();
    const qint64 now = monotonicMs();
    while (!idle.isEmpty()) {
        // The socket returned last is tried first, as it is the least likely to have been closed
        // by the server. Entries that fail the tests below are dropped on the way.
        const Idle last = idle.takeLast();
        QTcpSocket* socket = last.socket.data();
        if (!socket)
            continue;
        // Removes the pool's handlers first; otherwise the abort below, or the next user's answer,
        // would set off the drop handler of giveBack().
        socket->disconnect(this);
        // Closed, too old, or with bytes no request asked for: not to be trusted.
        if (socket->state() != QAbstractSocket::ConnectedState || now - last.since > kIdleMs || socket->bytesAvailable() > 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(nullptr);
        return socket;
    }
    return nullptr;
}

void PlainHttpConnections::giveBack(QTcpSocket* socket, const QString& host, quint16 port)
{
    QList<Idle>& idle = mIdle[p_key(host, port)];
    // A full list turns the newcomer away and keeps the older sockets.
    if (idle.size() >= kMaxIdlePerHost) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    // A server that closes an idle connection, or sends on it unasked, ends it.
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QTcpSocket::disconnected, this, drop);
    connect(socket, &QTcpSocket::readyRead, this, drop);
    idle.append(Idle{socket, monotonicMs()});
}

void PlainHttpConnections::clear()
{
    for (QList<Idle>& idle : mIdle) {
        for (const Idle& entry : idle) {
            if (QTcpSocket* socket = entry.socket.data()) {
                // With the handlers still connected, abort() would call the drop handler and
                // schedule a deletion of a socket that is deleted here directly.
                socket->disconnect(this);
                socket->abort();
                delete socket;
            }
        }
    }
    mIdle.clear();
}

// ---- one exchange ----------------------------------------------------------

PlainHttpExchange::PlainHttpExchange(PlainHttpConnections& pool, const QUrl& url, const QByteArray& method,
                                     const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                                     qint64 maxBytes, std::function<void()> activity,
                                     std::function<void(const Outcome&)> done)
    : mPool(pool), mHost(url.host()), mPort(exchangePortOf(url)), mMaxBytes(maxBytes),
      mActivity(std::move(activity)), mDone(std::move(done)), mMethod(method), mTarget(targetOf(url)), mHeaders(headers),
      mBody(body)
{
    mHostHeader = url.host(QUrl::FullyEncoded).toLatin1();
    if (mHostHeader.contains(':'))
        mHostHeader = '[' + mHostHeader + ']';
    if (mPort != exchangePortOf(url.adjusted(QUrl::RemovePort)))
        mHostHeader += ':' + QByteArray::number(mPort);
}

void PlainHttpExchange::setStreams(Streams streams)
{
    mStreams = std::move(streams);
}

PlainHttpExchange::~PlainHttpExchange()
{
    // Going away early reports nothing: the handlers are cut before abort() can signal back.
    // Deletion is left to the event loop, since this may run inside one of the socket's own
    // signals.
    if (mSocket) {
        mSocket->disconnect(this);
        mSocket->abort();
        mSocket->deleteLater();
    }
    if (mSecure) {
        mSecure->close();
        mSecure->deleteLater();
    }
}

QByteArray PlainHttpExchange::targetOf(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

void PlainHttpExchange::start()
{
    const bool streamed = mStreams.body != nullptr;
    const qint64 length = streamed ? mStreams.bodyLength : mBody.size();
    mRequest.reserve(256 + (streamed ? 0 : mBody.size()));
    mRequest += mMethod + ' ' + mTarget + " HTTP/1.1\r\nHost: " + mHostHeader + "\r\n";
    for (const auto& h : std::as_const(mHeaders))
        mRequest += h.first + ": " + h.second + "\r\n";
    // An empty POST or PUT still states "Content-Length: 0", so the server does not wait for a
    // body or refuse the request; a GET without a body leaves the header out.
    if (length > 0 || mMethod == "POST" || mMethod == "PUT")
        mRequest += "Content-Length: " + QByteArray::number(length) + "\r\n";
    mRequest += "\r\n";
    if (!streamed)
        mRequest += mBody;
    // mRequest now holds the body and stays untouched after this, because a retry on a new
    // connection writes it again.
    mBody.clear();
    p_connect(mTls ? nullptr : mPool.take(mHost, mPort));
}

void PlainHttpExchange::abort()
{
    // The callback goes first and the stage is Done before the connection is released, so nothing
    // that happens during the release can report an outcome.
    mDone = {};
    mStage = Stage::Done;
    p_release(false);
}

void PlainHttpExchange::p_connect(QTcpSocket* reused)
{
    if (mTls) {
        p_connectSecure();
        return;
    }
    // Remembered for p_broken(): only a socket taken from the pool earns a second try.
    mReused = reused != nullptr;
    mSocket = reused ? reused : new QTcpSocket();
    connect(mSocket, &QTcpSocket::readyRead, this, [this] { p_read(); });
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) { p_broken(error); });
    connect(mSocket, &QTcpSocket::bytesWritten, this, [this] {
        if (mActivity)
            mActivity();
        p_pump();
    });
    // A transfer's bytes wait in the kernel rather than here; 0: unbounded, as before.
    mSocket->setReadBufferSize(mStreams.body || mStreams.sinkFor ? mStreams.chunkBytes : 0);
    // A pooled socket is already connected and had its option set when it was new.
    if (!reused) {
        connect(mSocket, &QTcpSocket::connected, this, [this] {
            // The request goes in one write: nothing is held back for more.
            mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        });
        mSocket->connectToHost(mHost, mPort);
    }
    mSocket->write(mRequest); // kept until connected
    p_startBody();
}

void PlainHttpExchange::p_startBody()
{
    if (!mStreams.body)
        return;
    // A retry comes through here as well, so the count and the device both go back to the start. A
    // device that cannot rewind ends the exchange with streamFailed rather than a network error.
    mSent = 0;
    if (!mStreams.body->seek(0)) {
        mOutcome.streamFailed = true;
        p_finish(QNetworkReply::NoError);
        return;
    }
    p_pump();
}

void PlainHttpExchange::p_connectSecure()
{
    TlsClientConnection::Events events;
    events.readable = [this] { p_readSecure(); };
    events.written = [this] {
        if (mActivity)
            mActivity();
        p_pump();
    };
    events.failed = [this](QAbstractSocket::SocketError error) {
        // The certificate text is fetched now because p_finish() gives up the connection, after
        // which it could no longer be asked.
        if (mSecure && mOutcome.tlsText.isEmpty())
            mOutcome.tlsText = mSecure->certificateText();
        p_broken(error);
    };
    // release() turns the result into a raw pointer that this object owns; p_release() or the
    // destructor ends it with deleteLater().
    mSecure = TlsClientConnection::make(*mTls, mHost, mPort, std::move(events)).release();
    if (!mSecure) {
        // Without the TLS module: the exchange fails with the reason, on the
        // event loop as any failure does.
        QMetaObject::invokeMethod(
            this,
            [this] {
                mOutcome.tlsText = TlsClientConnection::moduleError();
                p_finish(QNetworkReply::SslHandshakeFailedError);
            },
            Qt::QueuedConnection);
        return;
    }
    mSecure->write(mRequest); // kept until the handshake is done
    mSecure->open();
    p_startBody();
}

qint64 PlainHttpExchange::p_bytesToWrite() const
{
    return mSecure ? mSecure->bytesToWrite() : mSocket ? mSocket->bytesToWrite() : 0;
}

void PlainHttpExchange::p_write(const QByteArray& bytes)
{
    if (mSecure)
        mSecure->write(bytes);
    else if (mSocket)
        mSocket->write(bytes);
}

void PlainHttpExchange::p_pump()
{
    if (!mStreams.body || !p_isConnected() || mStage == Stage::Done)
        return;
    // Reads more only while less than one chunk is unsent, so under two chunks are ever waiting
    // however long the body is. Each written signal resumes the loop. With chunkBytes at 64 KB, a
    // body of 150 KB goes out as 64, 64 and 22. chunkBytes must be positive, or nothing is sent.
    while (mSent < mStreams.bodyLength && p_bytesToWrite() < mStreams.chunkBytes) {
        const qint64 want = std::min(mStreams.chunkBytes, mStreams.bodyLength - mSent);
        const QByteArray piece = mStreams.body->read(want);
        if (piece.isEmpty()) {
            // The file ended or failed before its length: the request cannot be whole.
            mOutcome.streamFailed = true;
            p_finish(QNetworkReply::NoError);
            return;
        }
        p_write(piece);
        mSent += piece.size();
        if (mStreams.progress)
            mStreams.progress(mSent, mReceived);
    }
}

void PlainHttpExchange::p_read()
{
    if (!mSocket || mStage == Stage::Done)
        return;
    // The direct path needs an empty mBuffer: body bytes that arrived together with the head must
    // reach the sink first, through p_readBody(), or the order would break.
    if (mSink && mStage == Stage::Length && mBuffer.isEmpty()) {
        p_readIntoSink();
        return;
    }
    QByteArray bytes = mSocket->readAll();
    if (bytes.isEmpty())
        return;
    mAnyAnswer = true;
    if (mActivity)
        mActivity();
    if (mBuffer.isEmpty())
        mBuffer = std::move(bytes); // no copy of a transfer's bytes
    else
        mBuffer += bytes;
    // False means either that the head is incomplete or that the exchange has ended; in both cases
    // there is no body to read yet.
    if (mStage == Stage::Head && !p_parseHead())
        return;
    p_readBody();
}

void PlainHttpExchange::p_readIntoSink()
{
    // The body by its length, straight from the socket through one reused
    // buffer: no allocation, and no copy of it, per piece.
    if (mPiece.size() < mStreams.chunkBytes)
        mPiece.resize(mStreams.chunkBytes);
    while (mRemaining > 0) {
        // Never reads past the body. Surplus bytes stay in the socket, where the pool's take()
        // sees them and discards the connection.
        const qint64 n = mSocket->read(mPiece.data(), std::min<qint64>(mPiece.size(), mRemaining));
        // Zero means nothing more for now, and the next readyRead continues; an error arrives
        // through errorOccurred.
        if (n <= 0)
            return;
        mAnyAnswer = true;
        if (mActivity)
            mActivity();
        mRemaining -= n;
        if (!p_deliver(mPiece.constData(), n))
            return;
    }
    p_finish(QNetworkReply::NoError);
}

void PlainHttpExchange::p_readSecure()
{
    // What the connection has opened, up to a turn's worth. A body by its
    // length goes from the records straight into the sink's piece; the
    // head, chunks and a body up to the close go through mBuffer, as over
    // plain http.
    if (mPiece.size() < mStreams.chunkBytes)
        mPiece.resize(mStreams.chunkBytes);
    qint64 turn = 0;
    // Everything is tested again on each round because a delivery or a parsed head can end the
    // exchange, which sets mSecure to null. The turn limit keeps a fast sender from holding the
    // event loop; the last piece may run over it.
    while (mSecure && mStage != Stage::Done && turn < kTlsTurnBytes) {
        const bool straight = mSink && mStage == Stage::Length && mBuffer.isEmpty();
        const qint64 room = straight ? std::min<qint64>(mPiece.size(), mRemaining) : qint64(mPiece.size());
        const qint64 n = mSecure->read(mPiece.data(), room);
        if (n == 0)
            return; // more when the connection has it
        if (n < 0) {
            p_broken(mSecure->error());
            return;
        }
        turn += n;
        mAnyAnswer = true;
        if (mActivity)
            mActivity();
        if (straight) {
            mRemaining -= n;
            if (!p_deliver(mPiece.constData(), n))
                return;
            if (mRemaining == 0)
                p_finish(QNetworkReply::NoError);
            continue;
        }
        mBuffer.append(mPiece.constData(), n);
        // Continues rather than returns: an incomplete head may be completed by the next read, and
        // if parsing ended the exchange the loop condition stops it.
        if (mStage == Stage::Head && !p_parseHead())
            continue;
        p_readBody();
    }
}

bool PlainHttpExchange::p_parseHead()
{
    // Loops because an interim answer such as 100 may be followed in the same buffer by the real
    // one. Each complete head is removed from mBuffer, leaving the bytes after it for the next
    // round or the body.
    for (;;) {
        qsizetype resume = 0;
        const qsizetype length = RequestFraming::headLength(mBuffer, 0, &resume);
        if (length < 0) {
            if (mBuffer.size() > kMaxAnswerHeadBytes)
                p_finish(QNetworkReply::ProtocolFailure);
            return false;
        }
        const QByteArray head = RequestFraming::withCrLf(mBuffer.left(length));
        mBuffer.remove(0, length);
        QList<QByteArray> lines = head.split('\n');
        // Positions are fixed: in "HTTP/1.1 200 OK" the minor version is at 7, a space at 8 and
        // the status at 9 to 11. "HTTP/1.1 200" with no reason is exactly 12 long and passes;
        // "HTTP/1.1 2000" fails at position 12.
        const QByteArray statusLine = lines.takeFirst().trimmed();
        // "HTTP/1.x NNN reason"
        if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' '
            || !TextScan::isDigits(QByteArrayView(statusLine).sliced(9, 3))
            || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
            p_finish(QNetworkReply::ProtocolFailure);
            return false;
        }
        const bool http10 = statusLine.at(7) == '0';
        const qint64 status = statusLine.mid(9, 3).toLongLong();
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const QByteArray& line : std::as_const(lines)) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty())
                continue;
            const qsizetype colon = trimmed.indexOf(':');
            if (colon <= 0) {
                p_finish(QNetworkReply::ProtocolFailure);
                return false;
            }
            const QByteArray name = trimmed.left(colon).trimmed();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            // Lines of one name are one header, as the access manager gives them.
            bool merged = false;
            for (auto& h : headers) {
                if (TextScan::equalsIgnoringCase(h.first, name)) {
                    // Cookies are joined by a newline because their values may hold commas, as in
                    // an Expires date. Other headers become a list: "a: 1" and "A: 2" give one
                    // header "a" with "1, 2".
                    h.second += (TextScan::equalsIgnoringCase(name, "Set-Cookie") ? "\n" : ", ") + value;
                    merged = true;
                    break;
                }
            }
            if (!merged)
                headers.append({name, value});
        }
        // 101 is final although it is below 200: no further HTTP answer follows it on this
        // connection.
        if (status >= 100 && status < 200 && status != 101)
            continue; // an interim answer: the real one follows
        mOutcome.status = status;
        mOutcome.headers = headers;
        if (mHeadArrived)
            mHeadArrived();

        // May give no sink, and the body is then collected in memory under mMaxBytes. With a sink
        // the size is not capped.
        if (mStreams.sinkFor && status >= 200)
            mSink = mStreams.sinkFor(status, headers);
        const qint64 cap = mSink ? std::numeric_limits<qint64>::max() : mMaxBytes;

        const QByteArray connection = answerHeader(headers, "Connection");
        // HTTP/1.1 keeps a connection unless told to close; HTTP/1.0 closes it unless told to keep
        // it.
        mKeepAlive = http10 ? listsConnectionToken(connection, "keep-alive") : !listsConnectionToken(connection, "close");
        const QByteArray transfer = answerHeader(headers, "Transfer-Encoding");
        const QByteArray contentLength = answerHeader(headers, "Content-Length");
        // These have no body whatever their headers say: a 304 may carry the Content-Length of the
        // content it does not send, and waiting for that would hang. Zero remaining lets
        // p_readBody() finish at once.
        if (status == 204 || status == 304 || status < 200) {
            mStage = Stage::Length;
            mRemaining = 0;
            mKeepAlive = mKeepAlive && status >= 200; // after 101 the connection speaks another protocol
        } else if (!transfer.isEmpty()) {
            // Tested before Content-Length, so Transfer-Encoding wins when both are present. Only
            // the last coding frames the body: "gzip, chunked" is read as chunks, while any other
            // ending runs until the connection closes.
            if (TextScan::equalsIgnoringCase(transfer.split(',').last().trimmed(), "chunked")) {
                mStage = Stage::Chunked;
                mChunks = std::make_unique<ChunkedDecoder>(cap, kMaxAnswerChunkLine, kMaxAnswerTrailerBytes);
            } else {
                mStage = Stage::ToClose;
                mKeepAlive = false;
            }
        } else if (!contentLength.isEmpty()) {
            // Two lines with length 5 were merged into "5, 5" above, which is not all digits and
            // fails here.
            if (!TextScan::isDigits(contentLength)) {
                p_finish(QNetworkReply::ProtocolFailure);
                return false;
            }
            mRemaining = TextScan::leadingInteger(contentLength);
            // An oversized body is refused before any of it is read. A redirect is let through, as
            // its headers matter more than its body, but p_deliver() still stops it once the
            // collected bytes pass mMaxBytes.
            if (mRemaining > cap && !isRedirectAnswer(status)) {
                mOutcome.tooLarge = true;
                p_finish(QNetworkReply::NoError);
                return false;
            }
            mStage = Stage::Length;
        } else {
            mStage = Stage::ToClose;
            mKeepAlive = false;
        }
        return true;
    }
}

void PlainHttpExchange::p_readBody()
{
    switch (mStage) {
    case Stage::Length: {
        // Bytes beyond the stated length stay in mBuffer, and p_finish() then does not keep the
        // connection.
        const qint64 n = std::min<qint64>(mRemaining, mBuffer.size());
        if (n > 0) {
            mRemaining -= n;
            if (!p_deliver(mBuffer.constData(), n))
                return;
            mBuffer.remove(0, n);
        }
        if (mRemaining == 0)
            p_finish(QNetworkReply::NoError);
        return;
    }
    case Stage::Chunked:
        switch (mChunks->feed(mBuffer)) {
        case ChunkedDecoder::Status::NeedMore:
            // Without a sink the decoder holds the body until it is complete; with one, each part
            // is passed on as it is decoded.
            if (mSink) {
                const QByteArray part = mChunks->takeBody();
                p_deliver(part.constData(), part.size());
            }
            return;
        case ChunkedDecoder::Status::Done: {
            const QByteArray part = mChunks->takeBody();
            // An empty last part counts as delivered, so an empty body finishes normally. On
            // false, p_deliver() has already finished the exchange.
            if (p_deliver(part.constData(), part.size()))
                p_finish(QNetworkReply::NoError);
            return;
        }
        case ChunkedDecoder::Status::Malformed:
            p_finish(QNetworkReply::ProtocolFailure);
            return;
        case ChunkedDecoder::Status::TooLarge:
            mOutcome.tooLarge = true;
            p_finish(QNetworkReply::NoError);
            return;
        }
        return;
    case Stage::ToClose:
        if (p_deliver(mBuffer.constData(), mBuffer.size()))
            mBuffer.clear();
        return; // whole when the connection closes
    case Stage::Head:
    case Stage::Done:
        return;
    }
}

bool PlainHttpExchange::p_deliver(const char* data, qint64 size)
{
    // Nothing to deliver is a success, so callers need not test for an empty part. False always
    // means that the exchange has ended and the caller must stop.
    if (size <= 0)
        return true;
    mReceived += size;
    if (mSink) {
        // A short write counts as a failure, since the missing bytes would leave a gap in the
        // sink.
        if (mSink->write(data, size) != size) {
            mOutcome.streamFailed = true;
            p_finish(QNetworkReply::NoError);
            return false;
        }
        mOutcome.streamed += size;
    } else {
        mOutcome.body.append(data, size);
        // A body of exactly mMaxBytes passes; one byte more ends the exchange as too large.
        if (mOutcome.body.size() > mMaxBytes) {
            mOutcome.tooLarge = true;
            p_finish(QNetworkReply::NoError);
            return false;
        }
    }
    if (mStreams.progress)
        mStreams.progress(mSent, mReceived);
    return true;
}

void PlainHttpExchange::p_broken(QAbstractSocket::SocketError error)
{
    if (mStage == Stage::Done || !p_isConnected())
        return;
    // What came with the close is read first (over TLS it has been: the
    // connection tells of its end once every byte before it was read).
    if (mSocket && mSocket->bytesAvailable() > 0) {
        p_read();
        if (mStage == Stage::Done)
            return;
    }
    const bool closed = error == QAbstractSocket::RemoteHostClosedError;
    // Only an orderly close ends such a body. A reset or a timeout falls through and is reported
    // as an error, since the body may be cut short.
    if (closed && mStage == Stage::ToClose) {
        p_finish(QNetworkReply::NoError); // the body ends with the connection
        return;
    }
    // One retry at most, and only if not a single byte of an answer came. A timeout is not
    // retried: the server may still be working on the request.
    if (mReused && !mRetried && !mAnyAnswer
        && (closed || error == QAbstractSocket::NetworkError || error == QAbstractSocket::UnknownSocketError)) {
        // The server dropped the kept connection while it was idle: once more on a new one.
        mRetried = true;
        // The old socket is released before p_connect() replaces mSocket. p_connect(nullptr) also
        // clears mReused, writes mRequest again and rewinds a streamed body.
        p_release(false);
        mBuffer.clear();
        p_connect(nullptr);
        return;
    }
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        p_finish(QNetworkReply::ConnectionRefusedError);
        return;
    case QAbstractSocket::HostNotFoundError:
        p_finish(QNetworkReply::HostNotFoundError);
        return;
    // Reached when the close came before the answer was complete, for example within a body of
    // known length or in the middle of a chunk.
    case QAbstractSocket::RemoteHostClosedError:
        p_finish(QNetworkReply::RemoteHostClosedError);
        return;
    case QAbstractSocket::SocketTimeoutError:
        p_finish(QNetworkReply::TimeoutError);
        return;
    case QAbstractSocket::SslHandshakeFailedError:
        p_finish(QNetworkReply::SslHandshakeFailedError);
        return;
    default:
        p_finish(QNetworkReply::UnknownNetworkError);
        return;
    }
}

void PlainHttpExchange::p_finish(QNetworkReply::NetworkError error)
{
    if (mStage == Stage::Done)
        return;
    // An answer can arrive before a streamed body is fully sent. The server would then take the
    // next request for the rest of that body, so such a connection is not reused.
    const bool whole = error == QNetworkReply::NoError && !mOutcome.tooLarge && !mOutcome.streamFailed
                       && (!mStreams.body || mSent == mStreams.bodyLength);
    mStage = Stage::Done;
    // A network error leaves no partial answer behind. With tooLarge or streamFailed the error
    // stays NoError and the status and headers are kept, so a receiver has to look at those flags
    // too.
    if (error != QNetworkReply::NoError) {
        mOutcome.status = 0;
        mOutcome.error = error;
        mOutcome.body.clear();
        mOutcome.headers.clear();
    }
    // Released before the callback runs, so a request started from it to the same host can already
    // take this socket from the pool.
    p_release(whole && mKeepAlive && mBuffer.isEmpty());
    // Moving the callback out empties mDone first, so it cannot be called a second time.
    if (const auto done = std::exchange(mDone, {}))
        done(mOutcome);
}

void PlainHttpExchange::p_release(bool keep)
{
    // TLS connections are never pooled, whatever keep says. The member is cleared before close(),
    // so an event raised by closing finds no connection here.
    if (TlsClientConnection* secure = std::exchange(mSecure, nullptr)) {
        // This may run inside the connection's own event: it closes now
        // and is deleted on the event loop's next turn.
        secure->close();
        secure->deleteLater();
        return;
    }
    QTcpSocket* socket = std::exchange(mSocket, nullptr);
    if (!socket)
        return;
    // Signals must stop reaching this exchange before the pool or abort() takes over the socket.
    socket->disconnect(this);
    if (keep && socket->state() == QAbstractSocket::ConnectedState) {
        mPool.giveBack(socket, mHost, mPort);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

} // namespace HTTP
