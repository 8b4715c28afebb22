#pragma once
// HTTP::PlainSocket: the connected, unencrypted socket of one server
// connection, read and written with the system's calls directly. A
// QTcpSocket asks the system how much waits (an ioctl) before each read,
// copies what it reads into a buffer of its own and out again, and queues
// every write: a round of calls and copies per request that the connection
// does without here. It reads only when asked (readInto, into the caller's
// buffer), and a write goes out at once, only what the socket cannot take
// now being queued, and sent as the socket drains.
//
// Lives on the thread that made it and is used there only; owns its
// descriptor, which it closes at close() or when it is destroyed.
// Failures are not thrown: a read reports the client's end or a failure as
// Read::Ended (error() then says which: 0 for an orderly end), and a write
// that fails closes the socket and calls the failure handler once, on the
// event loop, never inside the write that met it.
//
// States: open -> (shutdownWrite: our side ended, reading goes on) ->
// closed (close(), a failed write, the destructor). Nothing is read or
// written once closed.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace HTTP {

class HeldFile;

class PlainSocket : public QObject {
    Q_OBJECT

public:
    // Takes the descriptor of a connected stream socket; made non-blocking,
    // small writes sent at once (no Nagle delay).
    explicit PlainSocket(int descriptor, QObject* parent = nullptr);
    ~PlainSocket() override; // close()

    // Called when the socket may be read (the client sent or ended), while
    // reading is on; and when queued bytes went out (their count), however
    // many are left.
    void setReadableHandler(std::function<void()> handler) { mReadable = std::move(handler); }
    void setWrittenHandler(std::function<void(qint64)> handler) { mWritten = std::move(handler); }
    // Called once, from the event loop, when a write failed (the socket is
    // closed by then); with the system's error code.
    void setFailedHandler(std::function<void(int)> handler) { mFailed = std::move(handler); }
    // Called once, just before the descriptor is closed, however it closes
    // (close(), a failed write, the destructor): whoever else knows the
    // number forgets it while it is still this socket's.
    void setClosingHandler(std::function<void()> handler) { mClosing = std::move(handler); }

    enum class Read { Some, Nothing, Ended };
    // Appends what the socket holds, up to `limit` bytes, to `into`.
    // Nothing: none waits now; Ended: the client ended its side, or the
    // socket failed (error() says; 0 for an orderly end), or it is closed.
    Read readInto(QByteArray& into, qint64 limit);
    // Whether readiness to read is reported (on by default): off while the
    // caller would not read, so that what the client sends waits in the
    // system, and on again when it would.
    void setReading(bool on);

    // Sends the bytes, then `more`, then `moreFile`'s bytes in place of
    // `more` when given (an open file holding exactly them: they go from the
    // file without a copy, the head held back to leave with them). What the
    // socket does not take now is queued behind what waits, in order.
    void write(const QByteArray& bytes, const QByteArray& more = QByteArray(), const HeldFile* moreFile = nullptr);
    // Bytes queued, not yet taken by the system.
    qint64 bytesToWrite() const { return mQueued; }

    // Ends our side of the connection; reading goes on.
    void shutdownWrite();
    // Closes the descriptor at once (what is queued is dropped).
    void close();
    // The same, with a reset: what the system still holds to send is
    // dropped too, and the client learns at once that the connection ended.
    void reset();
    // Makes the close of a socket's descriptor a reset.
    static void lingerNot(int descriptor);
    // Bytes the system holds of what was sent on a socket's descriptor that
    // the peer has not acknowledged yet (0 when it cannot tell).
    static qint64 unacknowledged(int descriptor);
    // The same, or none when the system cannot tell (not a connected socket).
    static std::optional<qint64> unacknowledgedIfKnown(int descriptor);
    bool isOpen() const { return mDescriptor >= 0; }
    int descriptor() const { return mDescriptor; }
    // The system's code of the failure that ended reading or writing; 0 if none.
    int error() const { return mError; }

private:
    void p_onWritable();
    // Sends what is queued, as much as the socket takes: the count sent;
    // -1 on a failure, whose code goes to `failure`.
    qint64 p_sendQueued(int* failure);
    void p_fail(int code);

    int mDescriptor = -1;
    int mError = 0;
    QSocketNotifier* mReadNotifier = nullptr;   // owned (a child)
    QSocketNotifier* mWriteNotifier = nullptr;  // owned (a child); on while bytes are queued
    QList<QByteArray> mQueue;                   // waiting to be sent, in order
    qsizetype mQueueFront = 0;                  // bytes of mQueue.first() already sent
    qint64 mQueued = 0;                         // bytes in mQueue, less mQueueFront
    bool mFailureQueued = false;
    std::function<void()> mReadable;
    std::function<void(qint64)> mWritten;
    std::function<void(int)> mFailed;
    std::function<void()> mClosing;
};

} // namespace HTTP
