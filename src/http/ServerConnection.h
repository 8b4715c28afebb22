#pragma once
// HTTP::ServerConnection: one client connection of a BaseServer. It reads
// the socket as bytes arrive, frames each request by RFC 9112 (head through
// the empty line, then exactly "Content-Length" bytes or a decoded chunked
// body), hands the framed request to the server's pipeline and writes the
// answer; pipelined requests are answered in order, one at a time.
//
// Lives on its I/O thread and is used there only; owned by its
// ServerIoThread. Nothing blocks: every step waits for a socket event, and
// each has a deadline that the thread's sweep checks (checkDeadline):
//
//   state      what is awaited               at the deadline
//   Handshake  the TLS handshake             dropped
//   Idle       the first byte of a request   closed (no answer)
//   Head       the rest of the head          408, then closed
//   Body       the next byte of the body,    408, then closed
//              and the whole request by the
//              request time-out
//   Streaming  room in the socket for the    (the send time-out, and the
//              next piece of a file body     least rate over each window:
//                                            reset)
//   Verifying  the password gate's answer    none: the gate's wait is
//              to the request's credentials  bounded (its back-off)
//   Awaiting   the answer of a handler that  none: it comes when it is
//              answers later (LaterResponse) ready; a client that goes
//                                            abandons it
//   Closing    the client's end, after the   dropped
//              last answer went out
//
// A plain connection's socket is read and written with the system's calls
// (PlainSocket); a TLS one goes through QSslSocket. Either way, while the
// connection would not read (a body streams, an answer is awaited, answers
// wait to be sent), what the client sends is still taken in, up to a bound,
// so that a client that leaves meanwhile is seen; past the bound it waits
// in the system.
//
// A file body is sent as the socket drains: a piece of it is read only when
// less than one piece waits to be sent, so a connection never holds more
// than about two pieces of it, however large the file and slow the client.
// No request is read or answered while a body streams, while the
// credentials of one are being verified, or while its answer is awaited.
//
// While it waits for its client (the handshake, idle between requests, a
// head not whole yet) it marks so in its place with the server, which may
// then close it to make room for a client of another address
// (ServerPlace).
//
// Any framing error is answered with its status (400, 413, 414, 431, 501)
// and the connection closed: after it the next request cannot be found
// reliably. While answers wait to be sent, no further request is read
// (a client that does not read cannot make the server hold more); an answer
// that makes no progress for the send time-out, or a file body that goes
// out slower than the least rate, resets the connection (ServerLimits).
// While it sends a file body, or an answer its client has not taken all of,
// it marks so in its place too: the server may close it for a client of
// another address, after those that wait, the slowest first.

#include "http/BaseServer.h"
#include "http/ChunkedDecoder.h"
#include "http/FileBody.h"
#include "http/LaterResponse.h"
#include "http/PasswordGate.h"
#include "http/ServerLimits.h"
#include "http/ServerPlace.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <optional>

class QSslSocket;
class QTcpSocket;

namespace HTTP {

class PlainSocket;
class ServerIoThread;

class ServerConnection : public QObject {
    Q_OBJECT

public:
    // Takes the socket (connected) and its place with the server: a
    // QSslSocket for a TLS connection, or a plain one with what was read of
    // it already (while it waited for its place).
    ServerConnection(ServerIoThread* owner, BaseServer* server, std::shared_ptr<const ServerLimits> limits,
                     QSslSocket* socket, std::shared_ptr<ServerPlace> place);
    ServerConnection(ServerIoThread* owner, BaseServer* server, std::shared_ptr<const ServerLimits> limits,
                     PlainSocket* socket, std::shared_ptr<ServerPlace> place, QByteArray alreadyRead);
    ~ServerConnection() override; // releases the connection's place with the server

    // Starts the TLS handshake, or reading.
    void start();
    // Acts on a missed deadline (see the table above).
    void checkDeadline(qint64 now);
    const std::shared_ptr<ServerPlace>& place() const { return mPlace; }
    // Closes the connection, whose place the server gave to another client.
    void evict();

    // Milliseconds of a monotonic clock: the deadlines' time.
    static qint64 clock();

private:
    enum class State { Handshake, Idle, Head, Body, Chunked, Streaming, Verifying, Awaiting, Closing, Closed };

    friend class ServerIoThread;             // its turns to read (mReadQueued, mLastRead; p_onReadyRead)

    ServerConnection(ServerIoThread* owner, BaseServer* server, std::shared_ptr<const ServerLimits> limits,
                     QTcpSocket* secure, PlainSocket* plain, std::shared_ptr<ServerPlace> place);
    void p_onReadyRead();
    // A plain socket: takes in what the client sent, as the state lets
    // (see p_onReadyRead); false when the connection ended meanwhile.
    bool p_readPlain();
    // Logs what ended a plain socket (the system's code) and drops the connection.
    void p_plainFailed(int code);
    // Ends the connection whose client ended its side, once nothing it
    // asked for is left to answer or send.
    void p_endIfClientEnded();
    void p_onWritten();
    void p_process();
    bool p_readHead();
    void p_dispatch(QByteArray body);
    // An answer of the pipeline: sent, or awaited (the gate's, a handler's).
    void p_take(const BaseServer::Answer& answer);
    void p_answer(const BaseServer::Answer& answer);
    void p_await(const BaseServer::Answer& answer);
    // After an answer that came from elsewhere than a socket's signal.
    void p_resumeReading();
    void p_verify(const std::shared_ptr<BaseServer::Held>& held);
    void p_verified(BaseServer::Held& held, bool accepted);
    // `moreFile`: an open file holding exactly the bytes of `more`.
    void p_send(const QByteArray& bytes, const QByteArray& more = QByteArray(), const HeldFile* moreFile = nullptr);
    void p_pump();
    void p_refuse(qint64 status);
    void p_finishAfterWriting();
    void p_shutdownWrite();
    // Close: the system sends what it holds, then ends the connection;
    // Reset: what it holds is dropped, and the client told so at once.
    enum class Drop { Close, Reset };
    void p_drop(Drop how = Drop::Close);
    // Dropped for sending too slowly, with the reason logged.
    void p_tooSlow(const QString& why);
    // Bytes of answers the system has taken from us so far; of those, the
    // bytes the client has acknowledged.
    qint64 p_sent() const;
    qint64 p_taken() const;
    // The connection waits for its client (from `since`, or still from when
    // it began to), or goes to work: false when its place was taken
    // meanwhile, and it is closed.
    void p_waitForClient(qint64 since = ServerPlace::now());
    bool p_goToWork();
    // The connection sends a file body, or the rest of an answer the client
    // has not taken yet: its place may be taken, after those that wait, the
    // slowest first.
    void p_markStreaming();
    // An answer handed over: the connection waits for its client once the
    // answer has gone out of its queue, and sends until then (a place taken
    // while it waited would cut the answer short).
    // `since`: when the answer was handed over.
    void p_waitOnceSent(qint64 since = ServerPlace::now());
    // Into its place, while it sends: what the client has taken since.
    void p_publishTaken();
    qint64 p_pendingWrite() const;
    qint64 p_bodyDeadline() const;

    ServerIoThread* const mOwner;
    BaseServer* const mServer;
    const std::shared_ptr<const ServerLimits> mLimits;
    QTcpSocket* const mSocket;               // a TLS connection's (a QSslSocket); owned (a child)
    PlainSocket* const mPlain;               // a plain connection's; owned (a child)
    const std::shared_ptr<ServerPlace> mPlace;
    const QHostAddress mPeer;
    const bool mTls;

    State mState = State::Idle;
    bool mFresh = true;                      // no request answered yet
    bool mPaused = false;                    // answers wait to be sent: no reading
    bool mShutDown = false;                  // our side of the connection is closed
    bool mClientEnded = false;               // a plain one's client ended its side: no more reading
    bool mReadQueued = false;                // a plain one's: waits in its thread's turn to read
    quint64 mLastRead = 0;                   // the thread's turn it last read in
    qint64 mDeadline = 0;                    // for the state; 0: none
    qint64 mWriteDeadline = 0;               // while answers wait to be sent; 0: none
    qint64 mHandedOut = 0;                   // bytes handed to the socket, ever
    qint64 mRateSince = 0;                   // the window of the least rate began then (Streaming)
    qint64 mRateSentThen = 0;                // with p_sent() so much
    qint64 mStreamFrom = 0;                  // p_taken() when the connection began to send (p_markStreaming)
    qint64 mRequestDeadline = 0;             // the request being read must be whole by then

    QByteArray mIn;                          // received, not yet used
    qsizetype mScanFrom = 0;                 // where the search for the head's end goes on
    QByteArray mHead;                        // the head of the request being read
    qint64 mBodyLength = 0;
    std::optional<ChunkedDecoder> mChunked;
    QByteArray mSession;                     // the session last used on this connection
    std::shared_ptr<FileBody> mStream;       // the file body being sent (Streaming)
    bool mStreamKeepAlive = true;            // what follows it: the next request, or the close
    std::shared_ptr<PasswordGate::Ticket> mTicket; // the gate's answer awaited (Verifying)
    std::shared_ptr<LaterResponse> mLater;   // the handler's answer awaited (Awaiting)
};

} // namespace HTTP
