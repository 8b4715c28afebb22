#include "http/tls/OpenSslConnection.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMutex>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslError>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace HTTP {

namespace {

// The socket is read this much at a time: many records per system call.
constexpr long kTlsSocketReadBytes = 256 * 1024;

// ---- the socket under OpenSSL ----------------------------------------------
// Our own BIO over the descriptor: send() with MSG_NOSIGNAL, so that a peer
// gone while we write is an error and never a SIGPIPE for the program.

int tlsSocketRead(BIO* bio, char* into, int size)
{
    BIO_clear_retry_flags(bio);
    const int descriptor = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t n;
    do {
        n = ::recv(descriptor, into, size_t(size), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_read(bio);
    return int(n);
}

int tlsSocketWrite(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const int descriptor = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t n;
    do {
        n = ::send(descriptor, data, size_t(size), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_write(bio);
    return int(n);
}

long tlsSocketControl(BIO*, int command, long, void*)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* tlsSocketMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "folvane socket");
        BIO_meth_set_read(m, tlsSocketRead);
        BIO_meth_set_write(m, tlsSocketWrite);
        BIO_meth_set_ctrl(m, tlsSocketControl);
        return m;
    }();
    return method;
}

// ---- the trust -------------------------------------------------------------
// One OpenSSL context per set of trusted certificates, shared by the
// connections that trust the same (the system's store is looked up lazily
// and cached in it).

struct TlsContextCache {
    QMutex mutex;
    QByteArray key;                       // of the certificates it trusts
    std::shared_ptr<SSL_CTX> context;     // guarded by mutex
};

TlsContextCache& tlsContextCache()
{
    static TlsContextCache cache;
    return cache;
}

std::shared_ptr<SSL_CTX> tlsContextTrusting(const QList<QSslCertificate>& certificates)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QList<QByteArray> ders;
    for (const QSslCertificate& certificate : certificates) {
        ders.append(certificate.toDer());
        hash.addData(ders.last());
    }
    const QByteArray key = hash.result();
    TlsContextCache& cache = tlsContextCache();
    QMutexLocker lock(&cache.mutex);
    if (cache.context && cache.key == key)
        return cache.context;

    SSL_CTX* raw = SSL_CTX_new(TLS_client_method());
    if (!raw)
        return nullptr;
    std::shared_ptr<SSL_CTX> context(raw, SSL_CTX_free);
    SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION);
    SSL_CTX_set_options(raw, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_mode(raw, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_read_ahead(raw, 1);
    SSL_CTX_set_default_read_buffer_len(raw, kTlsSocketReadBytes);
    SSL_CTX_set_default_verify_paths(raw);
    X509_STORE* store = SSL_CTX_get_cert_store(raw);
    for (const QByteArray& der : std::as_const(ders)) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(der.constData());
        if (X509* x509 = d2i_X509(nullptr, &at, long(der.size()))) {
            X509_STORE_add_cert(store, x509); // a duplicate of the system's is no fault
            X509_free(x509);
        }
    }
    ERR_clear_error();
    cache.key = key;
    cache.context = context;
    return context;
}

// The certificate names the host: an IP address among its addresses, or
// a DNS name or common name that matches (a wildcard in the first label).
bool certificateNamesHost(X509* certificate, const QString& host)
{
    const QByteArray ascii = QUrl::toAce(host);
    if (!QHostAddress(host).isNull() && X509_check_ip_asc(certificate, host.toLatin1().constData(), 0) == 1)
        return true;
    const QByteArray name = ascii.isEmpty() ? host.toLatin1() : ascii;
    return X509_check_host(certificate, name.constData(), size_t(name.size()),
                           X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT, nullptr)
           == 1;
}

int tlsConnectionIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// OpenSSL's check of each certificate, and ours of the host at the peer's own.
int tlsVerify(int preverified, X509_STORE_CTX* store)
{
    if (!preverified)
        return 0;
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto* host = ssl ? static_cast<const QString*>(SSL_get_ex_data(ssl, tlsConnectionIndex())) : nullptr;
    if (!host || !certificateNamesHost(X509_STORE_CTX_get_current_cert(store), *host)) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
        return 0;
    }
    return 1;
}

// What a certificate check's failure is in QSslError's terms, as Qt says it.
QSslError::SslError sslErrorOfVerification(long result)
{
    switch (result) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT: return QSslError::UnableToGetIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE: return QSslError::UnableToDecryptCertificateSignature;
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY: return QSslError::UnableToDecodeIssuerPublicKey;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return QSslError::CertificateSignatureFailed;
    case X509_V_ERR_CERT_NOT_YET_VALID: return QSslError::CertificateNotYetValid;
    case X509_V_ERR_CERT_HAS_EXPIRED: return QSslError::CertificateExpired;
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD: return QSslError::InvalidNotBeforeField;
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD: return QSslError::InvalidNotAfterField;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: return QSslError::SelfSignedCertificate;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return QSslError::SelfSignedCertificateInChain;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return QSslError::UnableToGetLocalIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return QSslError::UnableToVerifyFirstCertificate;
    case X509_V_ERR_CERT_REVOKED: return QSslError::CertificateRevoked;
    case X509_V_ERR_INVALID_CA: return QSslError::InvalidCaCertificate;
    case X509_V_ERR_PATH_LENGTH_EXCEEDED: return QSslError::PathLengthExceeded;
    case X509_V_ERR_INVALID_PURPOSE: return QSslError::InvalidPurpose;
    case X509_V_ERR_CERT_UNTRUSTED: return QSslError::CertificateUntrusted;
    case X509_V_ERR_CERT_REJECTED: return QSslError::CertificateRejected;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return QSslError::HostNameMismatch;
    default: return QSslError::UnspecifiedError;
    }
}

// Whether an OpenSSL failure of a read is the peer's close (with or without
// its close_notify, or a reset).
bool tlsEndIsClose(int sslError)
{
    if (sslError == SSL_ERROR_ZERO_RETURN || sslError == SSL_ERROR_SYSCALL)
        return true;
    return sslError == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

} // namespace

OpenSslConnection::OpenSslConnection(const QSslConfiguration& tls, const QString& host, quint16 port, Events events)
    : mTls(tls), mHost(host), mPort(port), mEvents(std::move(events))
{
}

OpenSslConnection::~OpenSslConnection()
{
    close();
}

void OpenSslConnection::open()
{
    mTcp = new QTcpSocket(this);
    connect(mTcp, &QTcpSocket::connected, this, [this] { p_connected(); });
    connect(mTcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (mState == State::Connecting)
            p_fail(error);
    });
    mTcp->connectToHost(mHost, mPort);
}

void OpenSslConnection::p_connected()
{
    if (mState != State::Connecting || !mTcp)
        return;
    // The request goes in one write: nothing is held back for more.
    mTcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Our own descriptor of the connection; the socket's is closed (no
    // shutdown: the connection stays). The server speaks only after the
    // client's hello, so the socket has read nothing of it.
    const qintptr native = mTcp->socketDescriptor();
    mDescriptor = native >= 0 ? ::fcntl(int(native), F_DUPFD_CLOEXEC, 0) : -1;
    QTcpSocket* tcp = std::exchange(mTcp, nullptr);
    tcp->disconnect(this);
    tcp->abort();
    tcp->deleteLater();
    if (mDescriptor < 0) {
        p_fail(QAbstractSocket::UnknownSocketError);
        return;
    }
    p_startHandshake();
}

void OpenSslConnection::p_startHandshake()
{
    mState = State::Handshaking;
    mContext = tlsContextTrusting(mTls.caCertificates());
    mSsl = mContext ? SSL_new(mContext.get()) : nullptr;
    BIO* bio = mSsl ? BIO_new(tlsSocketMethod()) : nullptr;
    if (!bio) {
        p_fail(QAbstractSocket::SslInternalError);
        return;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(mDescriptor)));
    BIO_set_init(bio, 1);
    SSL_set_bio(mSsl, bio, bio);
    SSL_set_ex_data(mSsl, tlsConnectionIndex(), const_cast<QString*>(&mHost));
    SSL_set_verify(mSsl, SSL_VERIFY_PEER, tlsVerify);
    if (QHostAddress(mHost).isNull()) {
        const QByteArray name = QUrl::toAce(mHost);
        SSL_set_tlsext_host_name(mSsl, name.constData());
    }
    QByteArray protocols;
    for (const QByteArray& protocol : mTls.allowedNextProtocols()) {
        if (!protocol.isEmpty() && protocol.size() < 256)
            protocols += char(protocol.size()) + protocol;
    }
    if (!protocols.isEmpty())
        SSL_set_alpn_protos(mSsl, reinterpret_cast<const unsigned char*>(protocols.constData()), unsigned(protocols.size()));
    SSL_set_connect_state(mSsl);

    mReadNotifier = new QSocketNotifier(mDescriptor, QSocketNotifier::Read, this);
    mWriteNotifier = new QSocketNotifier(mDescriptor, QSocketNotifier::Write, this);
    connect(mReadNotifier, &QSocketNotifier::activated, this, [this] { p_socketReadable(); });
    connect(mWriteNotifier, &QSocketNotifier::activated, this, [this] { p_socketWritable(); });
    p_handshake();
}

void OpenSslConnection::p_handshake()
{
    ERR_clear_error();
    const int done = SSL_connect(mSsl);
    if (done == 1) {
        mState = State::Open;
        p_watch(true, mOutBytes > 0);
        return;
    }
    const int error = SSL_get_error(mSsl, done);
    if (error == SSL_ERROR_WANT_READ) {
        p_watch(true, false);
        return;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        p_watch(false, true);
        return;
    }
    const long verified = SSL_get_verify_result(mSsl);
    if (verified != X509_V_OK)
        mCertificateText = QSslError(sslErrorOfVerification(verified)).errorString();
    ERR_clear_error();
    p_fail(QAbstractSocket::SslHandshakeFailedError);
}

qint64 OpenSslConnection::read(char* into, qint64 max)
{
    if (mState == State::Ended) {
        mEndUnread = false;
        return -1;
    }
    if (mState != State::Open || max <= 0)
        return 0;
    qint64 got = 0;
    mDrained = false;
    ERR_clear_error();
    while (got < max) {
        size_t n = 0;
        const int ok = SSL_read_ex(mSsl, into + got, size_t(max - got), &n);
        if (ok == 1) {
            got += qint64(n);
            continue;
        }
        const int error = SSL_get_error(mSsl, ok);
        if (error == SSL_ERROR_WANT_READ) {
            mDrained = true;
            break;
        }
        if (error == SSL_ERROR_WANT_WRITE) {
            mDrained = true;
            mReadWantsWrite = true;
            p_watch(true, true);
            break;
        }
        p_end(tlsEndIsClose(error) ? QAbstractSocket::RemoteHostClosedError : QAbstractSocket::SslInternalError);
        ERR_clear_error();
        break; // what was read before the end is given now; -1 next time
    }
    if (got == 0 && mState == State::Ended)
        return -1;
    if (mState == State::Ended) {
        // The socket's notifiers are gone with the end, and an owner that
        // stops reading with these bytes (its turn is over) would wait for
        // the end forever: it is told to read once more.
        mEndUnread = true;
        p_queueTell();
    }
    return got;
}

void OpenSslConnection::write(const QByteArray& bytes)
{
    if (bytes.isEmpty() || mState == State::Ended)
        return;
    mOut.append(bytes);
    mOutBytes += bytes.size();
    if (mState == State::Open)
        p_watch(true, true);
}

void OpenSslConnection::p_flush()
{
    bool wrote = false;
    ERR_clear_error();
    while (!mOut.isEmpty() && mState == State::Open) {
        const QByteArray& first = mOut.first();
        size_t n = 0;
        const int ok = SSL_write_ex(mSsl, first.constData() + mOutSent, size_t(first.size() - mOutSent), &n);
        if (ok == 1) {
            wrote = true;
            mOutSent += qint64(n);
            mOutBytes -= qint64(n);
            if (mOutSent == first.size()) {
                mOut.removeFirst();
                mOutSent = 0;
            }
            continue;
        }
        const int error = SSL_get_error(mSsl, ok);
        if (error == SSL_ERROR_WANT_WRITE)
            break;
        if (error == SSL_ERROR_WANT_READ) {
            mWriteWantsRead = true;
            break;
        }
        ERR_clear_error();
        p_fail(tlsEndIsClose(error) ? QAbstractSocket::RemoteHostClosedError : QAbstractSocket::NetworkError);
        return;
    }
    if (mState != State::Open)
        return;
    p_watch(true, !mOut.isEmpty() && !mWriteWantsRead);
    // A copy: the owner may close this connection, which drops its events.
    if (const auto written = wrote ? mEvents.written : nullptr)
        written();
}

void OpenSslConnection::p_socketReadable()
{
    switch (mState) {
    case State::Handshaking:
        p_handshake();
        return;
    case State::Open:
        if (std::exchange(mWriteWantsRead, false))
            p_flush();
        if (mState == State::Open)
            p_tellReadable();
        return;
    case State::Connecting:
    case State::Ended:
        return;
    }
}

void OpenSslConnection::p_socketWritable()
{
    switch (mState) {
    case State::Handshaking:
        p_handshake();
        return;
    case State::Open:
        if (std::exchange(mReadWantsWrite, false))
            p_tellReadable();
        if (mState == State::Open)
            p_flush();
        return;
    case State::Connecting:
    case State::Ended:
        return;
    }
}

void OpenSslConnection::p_tellReadable()
{
    mDrained = true;
    if (const auto readable = mEvents.readable) // a copy, as above
        readable();
    // Records OpenSSL has taken from the socket wait in its buffer, where
    // the socket's notifier does not see them: the reader stopped short of
    // them, so it is told again on the next turn.
    if (mState == State::Open && !mDrained)
        p_queueTell();
}

void OpenSslConnection::p_queueTell()
{
    if (mTellQueued)
        return;
    mTellQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mTellQueued = false;
            if (mState == State::Open || mEndUnread)
                p_tellReadable();
        },
        Qt::QueuedConnection);
}

void OpenSslConnection::p_watch(bool read, bool write)
{
    if (mReadNotifier)
        mReadNotifier->setEnabled(read);
    if (mWriteNotifier)
        mWriteNotifier->setEnabled(write);
}

void OpenSslConnection::p_end(QAbstractSocket::SocketError error)
{
    mState = State::Ended;
    mError = error;
    p_releaseDescriptor();
}

void OpenSslConnection::p_fail(QAbstractSocket::SocketError error)
{
    p_end(error);
    // Told from the event loop: this may run inside a call of the owner's.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            if (const auto failed = mEvents.failed)
                failed(error);
        },
        Qt::QueuedConnection);
}

void OpenSslConnection::close()
{
    mEvents = {};
    if (mState != State::Ended) {
        mOwnerClosed = true;
        p_end(QAbstractSocket::UnknownSocketError);
    }
}

void OpenSslConnection::p_releaseDescriptor()
{
    if (mTcp) {
        QTcpSocket* tcp = std::exchange(mTcp, nullptr);
        tcp->disconnect(this);
        tcp->abort();
        tcp->deleteLater();
    }
    // This may run inside a notifier's own report: deleted once it returns.
    for (QSocketNotifier* notifier : {std::exchange(mReadNotifier, nullptr), std::exchange(mWriteNotifier, nullptr)}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    if (mSsl) {
        // Closed by its owner: a close_notify if the socket takes it now;
        // nothing is waited for. Never after a fault or the peer's close.
        if (mOwnerClosed && SSL_is_init_finished(mSsl))
            SSL_shutdown(mSsl);
        SSL_free(std::exchange(mSsl, nullptr));
        ERR_clear_error();
    }
    if (mDescriptor >= 0)
        ::close(std::exchange(mDescriptor, -1));
    mOut.clear();
    mOutBytes = 0;
}

} // namespace HTTP
