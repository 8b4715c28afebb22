/*
 * Reads and writes a connected socket through system calls, without waiting in any of them. A
 * write tries the socket directly while the queue is empty; what the socket refuses goes to the
 * queue, which the write notifier drains from the event loop. Reads append to the caller's buffer
 * when asked, the read notifier only telling that there is something to fetch. A failed write ends
 * in p_fail, and close() is the one place where the descriptor, the notifiers and the queue are
 * given up. A negative descriptor marks the closed state, which the methods check before they
 * touch the socket.
 */
#include "http/PlainSocket.h"

#include "http/Response.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace HTTP {

namespace {

// What one read takes at most: a head, or a good piece of a body.
constexpr qint64 kReadPiece = 16 * 1024;
// The queued pieces one call sends at most.
constexpr int kMaxPieces = 16;

bool wouldBlock(int code)
{
    // POSIX lets the two codes differ, so both are tested.
    return code == EAGAIN || code == EWOULDBLOCK;
}

} // namespace

PlainSocket::PlainSocket(int descriptor, QObject* parent)
    : QObject(parent)
    , mDescriptor(descriptor)
{
    const int flags = ::fcntl(mDescriptor, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(mDescriptor, F_SETFL, flags | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(mDescriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    mReadNotifier = new QSocketNotifier(mDescriptor, QSocketNotifier::Read, this);
    // The handler is looked up at each activation, so it may be set or replaced after
    // construction.
    connect(mReadNotifier, &QSocketNotifier::activated, this, [this] {
        if (mReadable)
            mReadable();
    });
}

PlainSocket::~PlainSocket()
{
    close();
}

PlainSocket::Read PlainSocket::readInto(QByteArray& into, qint64 limit)
{
    if (mDescriptor < 0)
        return Read::Ended;
    Read outcome = Read::Nothing;
    // The buffer grows by a piece, is filled in place and is cut back to what came. With a limit
    // of 40000 and enough data waiting, the pieces are 16384, 16384 and 7232 bytes.
    while (limit > 0) {
        const qint64 piece = std::min(limit, kReadPiece);
        const qsizetype before = into.size();
        into.resize(before + piece);
        const ssize_t n = ::recv(mDescriptor, into.data() + before, size_t(piece), 0);
        into.resize(before + std::max<qsizetype>(0, n));
        if (n > 0) {
            outcome = Read::Some;
            limit -= n;
            // Stopping at a short piece spares a further call that would most likely find nothing.
            if (n < piece)
                break;               // the socket held no more than that
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && wouldBlock(errno))
            break;
        // What was read before the end is the caller's still: the end is
        // told by the next read.
        if (outcome == Read::Some)
            break;
        // Reached only when this call has read nothing. The descriptor stays open, so the caller
        // can still write after the client has ended its side.
        mError = n == 0 ? 0 : errno;
        return Read::Ended;
    }
    return outcome;
}

void PlainSocket::setReading(bool on)
{
    if (mReadNotifier && mReadNotifier->isEnabled() != on)
        mReadNotifier->setEnabled(on);
}

void PlainSocket::write(const QByteArray& bytes, const QByteArray& more, const HeldFile* moreFile)
{
    if (mDescriptor < 0)
        return;
    // One offset runs over both arrays: with 200 bytes, 1000 more and 500 sent, the next byte to
    // go is number 300 of more.
    qsizetype sent = 0;                // of bytes, then of more
    const qsizetype total = bytes.size() + more.size();
    int failure = 0;
    // With anything still queued, sending directly would overtake it, so the new bytes only join
    // the end.
    if (mQueue.isEmpty()) {
        if (moreFile) {
            // The head held back (MSG_MORE) to leave with the body, which
            // goes from its file without a copy; what the socket does not
            // take, or a file that came short, goes from memory below.
            while (sent < bytes.size()) {
                const ssize_t n = ::send(mDescriptor, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_NOSIGNAL | MSG_DONTWAIT | MSG_MORE);
                if (n > 0)
                    sent += n;
                else if (!(n < 0 && errno == EINTR))
                    break;
            }
            // sendfile advances this offset itself and leaves the position of the open file alone,
            // so other users of the same descriptor are not disturbed.
            off_t offset = 0;
            while (sent == bytes.size() && offset < more.size()) {
                const ssize_t n = ::sendfile(mDescriptor, moreFile->descriptor(), &offset, size_t(more.size() - offset));
                if (n <= 0 && !(n < 0 && errno == EINTR))
                    break;
            }
            // Counts the file's part as sent from more, so that the loop below resumes at the
            // first byte the file did not deliver.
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
            const ssize_t n = ::sendmsg(mDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // A full socket is no failure: the loop ends and the rest is queued below.
                if (n < 0 && !wouldBlock(errno))
                    failure = errno;
                break;
            }
        }
    }
    if (failure != 0) {
        p_fail(failure);
        return;
    }
    if (sent < bytes.size()) {
        // An untouched array is queued as it is, sharing its data; only a partly sent one has its
        // rest copied.
        mQueue.append(sent == 0 ? bytes : bytes.sliced(sent));
        mQueued += bytes.size() - sent;
    }
    const qsizetype intoMore = std::max<qsizetype>(0, sent - bytes.size());
    if (intoMore < more.size()) {
        mQueue.append(intoMore == 0 ? more : more.sliced(intoMore));
        mQueued += more.size() - intoMore;
    }
    if (mQueued > 0) {
        if (!mWriteNotifier) {
            mWriteNotifier = new QSocketNotifier(mDescriptor, QSocketNotifier::Write, this);
            connect(mWriteNotifier, &QSocketNotifier::activated, this, &PlainSocket::p_onWritable);
        }
        mWriteNotifier->setEnabled(true);
    }
}

qint64 PlainSocket::p_sendQueued(int* failure)
{
    qint64 total = 0;
    while (!mQueue.isEmpty()) {
        iovec pieces[kMaxPieces];
        int count = 0;
        for (qsizetype i = 0; i < mQueue.size() && count < kMaxPieces; ++i) {
            const QByteArray& piece = mQueue.at(i);
            // Only the first piece can be partly sent, so the others start at 0.
            const qsizetype skip = i == 0 ? mQueueFront : 0;
            pieces[count++] = {const_cast<char*>(piece.constData()) + skip, size_t(piece.size() - skip)};
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(mDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && wouldBlock(errno))
            break;
        if (n <= 0) {
            *failure = n < 0 ? errno : EPIPE;
            return -1;
        }
        total += n;
        mQueued -= n;
        // Takes the sent bytes off the front. With pieces of 100 and 50, 30 of the first already
        // sent and n = 90, the first piece's last 70 go and it is removed, then mQueueFront
        // becomes 20 in the second.
        qint64 left = n;
        while (left > 0) {
            const qsizetype rest = mQueue.first().size() - mQueueFront;
            if (left < rest) {
                mQueueFront += left;
                break;
            }
            left -= rest;
            mQueue.removeFirst();
            mQueueFront = 0;
        }
    }
    return total;
}

void PlainSocket::p_onWritable()
{
    if (mDescriptor < 0)
        return;
    int failure = 0;
    const qint64 sent = p_sendQueued(&failure);
    if (sent < 0) {
        p_fail(failure);
        return;
    }
    // A socket with room keeps reporting itself writable, so a notifier left on with nothing to
    // send would wake the loop endlessly.
    if (mQueue.isEmpty())
        mWriteNotifier->setEnabled(false);
    // Counts only bytes that went out from the queue; those write() sent directly are not
    // reported. The handler comes last, as it may write again or close.
    if (sent > 0 && mWritten)
        mWritten(sent);
}

void PlainSocket::p_fail(int code)
{
    if (mFailureQueued)
        return;
    mFailureQueued = true;
    // Set before close(), which leaves it in place, so error() still tells the cause afterwards.
    mError = code;
    close();
    // From the event loop: the writer may be in the middle of its own work.
    QMetaObject::invokeMethod(
        this,
        [this, code] {
            if (mFailed)
                mFailed(code);
        },
        Qt::QueuedConnection);
}

void PlainSocket::shutdownWrite()
{
    if (mDescriptor >= 0)
        ::shutdown(mDescriptor, SHUT_WR);
}

void PlainSocket::reset()
{
    // The option acts when the descriptor is closed, so it has to be set first.
    if (mDescriptor >= 0)
        lingerNot(mDescriptor);
    close();
}

void PlainSocket::lingerNot(int descriptor)
{
    if (descriptor < 0)
        return;
    // Lingering on with a time of zero makes the close drop unsent data and send a reset.
    const linger now{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

qint64 PlainSocket::unacknowledged(int descriptor)
{
    return unacknowledgedIfKnown(descriptor).value_or(0);
}

std::optional<qint64> PlainSocket::unacknowledgedIfKnown(int descriptor)
{
    int queued = 0;
    // For a TCP socket SIOCOUTQ counts the bytes not yet acknowledged, including those not yet
    // sent.
    if (descriptor < 0 || ::ioctl(descriptor, SIOCOUTQ, &queued) != 0 || queued < 0)
        return std::nullopt;
    return queued;
}

void PlainSocket::close()
{
    if (mDescriptor < 0)
        return;
    // The notifiers go before the descriptor, which the system may give to
    // another socket at once; later, as one of them may be reporting now
    // (a write that failed, a handler that closes).
    for (QSocketNotifier* notifier : {std::exchange(mReadNotifier, nullptr), std::exchange(mWriteNotifier, nullptr)}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    mQueue.clear();
    mQueueFront = 0;
    mQueued = 0;
    // The handler is taken out of its member before it runs, so it cannot be called a second time,
    // and mDescriptor still holds the number meanwhile.
    if (const auto closing = std::exchange(mClosing, nullptr))
        closing();
    ::close(std::exchange(mDescriptor, -1));
}

} // namespace HTTP
