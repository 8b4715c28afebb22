// The server object: its settings and log, listening, the I/O threads
// (the admission of their connections is ServerPlaces'), TLS, housekeeping,
// and the helpers that owners use to check paths and credentials.
#include "http/BaseServer.h"

#include "core/ProcessLimits.h"
#include "core/ThreadHandOver.h"
#include "http/Helpers.h"
#include "http/PasswordGate.h"
#include "http/ServerIoThread.h"
#include "http/ServerListener.h"
#include "http/Session.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <sys/stat.h>

namespace HTTP {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString connectionTypeName(qint64 type)
{
    switch (type) {
    case qint64(ConnectionTypes::SSLv3):
        return QStringLiteral("SSLv3");
    case qint64(ConnectionTypes::TLSv1):
        return QStringLiteral("TLSv1");
    case qint64(ConnectionTypes::Insecure):
        return QStringLiteral("Insecure");
    default:
        return QStringLiteral("Unknown!");
    }
}

// The platform code of a listening failure (the texts of formatSocketError).
qint64 listenErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return 105;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 107;
    case QAbstractSocket::SocketResourceError:
        return 108;
    default:
        return 100;
    }
}

// The private key block of a PEM file that may hold certificates too.
QByteArray pemPrivateKey(const QByteArray& pem)
{
    const qsizetype begin = pem.indexOf("-----BEGIN ");
    for (qsizetype at = begin; at >= 0; at = pem.indexOf("-----BEGIN ", at + 1)) {
        const qsizetype lineEnd = pem.indexOf('\n', at);
        // 11 is the length of "-----BEGIN ". The label keeps its closing dashes, as in "RSA
        // PRIVATE KEY-----", so the footer below is simply "-----END " plus the label; trimming
        // removes the CR of a CR LF line.
        const QByteArray label = pem.mid(at + 11, (lineEnd < 0 ? pem.size() : lineEnd) - at - 11).trimmed();
        if (!label.endsWith("PRIVATE KEY-----"))
            continue;
        const QByteArray footer = "-----END " + label;
        const qsizetype end = pem.indexOf(footer, at);
        // A key block without its footer ends the search with nothing; later blocks are not tried.
        if (end < 0)
            return QByteArray();
        return pem.mid(at, end + footer.size() - at) + '\n';
    }
    return QByteArray();
}

// The suites that authenticate what they encrypt (AES-GCM, ChaCha20-Poly1305),
// as every TLS 1.3 suite does: TLS 1.2's CBC suites, MAC then encrypt, are
// the ones padding-oracle attacks live on.
QList<QSslCipher> aeadCiphers()
{
    QList<QSslCipher> ciphers = QSslConfiguration::supportedCiphers();
    // The cipher names are matched in part, since they carry a key size too, as in "AESGCM(256)".
    // Removing in place keeps the remaining suites in their order of preference.
    ciphers.removeIf([](const QSslCipher& cipher) {
        const QString method = cipher.encryptionMethod();
        return !method.contains(QLatin1String("GCM"), Qt::CaseInsensitive)
            && !method.contains(QLatin1String("CHACHA20"), Qt::CaseInsensitive);
    });
    return ciphers;
}

// How soon the listening socket accepts again after a failure.
constexpr int kAcceptRetryMs = 100;

} // namespace

BaseServer::BaseServer(QObject* parent)
    : QObject(parent)
    , mAuthenticationRealm(QStringLiteral("Restricted Area"))
{
}

BaseServer::~BaseServer()
{
    // The workers hold a pointer to this server, so their threads are ended and joined before any
    // member is destroyed.
    stopListening();
}

// --- Log ------------------------------------------------------------------

void BaseServer::log(const QString& message, int level) const
{
    if (!mLogHandler)
        return;
    // Trimming first means that each message ends in exactly one line break, whether or not the
    // caller supplied one.
    mLogHandler(message.trimmed() + u'\n', level);
}

void BaseServer::setLogHandler(std::function<void(const QString&, int)> handler)
{
    mLogHandler = std::move(handler);
}

void BaseServer::eventError(qint64 code)
{
    log(QStringLiteral("HTTP.BaseServer.Error"), -2);
    // The codes listen() passes on (100, 105, 107, 108) all go out at level 3; 102 can come only
    // from another caller.
    log(QString::fromLatin1(formatSocketError(code)), code == 102 ? -3 : 3);
}

// --- Properties -----------------------------------------------------------

QString BaseServer::authenticationRealm() const
{
    QMutexLocker lock(&mConfigMutex);
    return mAuthenticationRealm;
}

void BaseServer::setAuthenticationRealm(const QString& realm)
{
    // Logged before the lock is taken, so a log handler that reads the settings does not meet a
    // held mutex.
    log(QStringLiteral("HTTP.BaseServer.AuthenticationRealm.Set=") + realm, -2);
    QMutexLocker lock(&mConfigMutex);
    mAuthenticationRealm = realm;
}

void BaseServer::setAuthenticationRequired(bool value)
{
    mAuthenticationRequired.store(value);
    log(QStringLiteral("HTTP.BaseServer.AuthenticationRequired.Set=") + yesNo(value), -2);
}

void BaseServer::setPasswordGate(std::shared_ptr<PasswordGate> gate)
{
    // The gate goes in first, so that authentication is not switched on before there is a gate to
    // ask.
    mPasswordGate = std::move(gate);
    setAuthenticationRequired(true);
}

void BaseServer::setLoopbackHostsOnly(bool value)
{
    // mHostsChecked is worked out from this flag in listen() and does not follow a change made
    // here while listening.
    mLoopbackHostsOnly.store(value);
    log(QStringLiteral("HTTP.BaseServer.LoopbackHostsOnly.Set=") + yesNo(value), -2);
}

FolderItem BaseServer::certificateFile() const
{
    QMutexLocker lock(&mConfigMutex);
    return mCertificateFile;
}

void BaseServer::setCertificateFile(const FolderItem& file)
{
    {
        // The lock has to end with this block, because p_loadTls takes the same mutex.
        QMutexLocker lock(&mConfigMutex);
        mCertificateFile = file;
    }
    log(QStringLiteral("HTTP.BaseServer.CertificateFile.Set=") + (file.isNull() ? QStringLiteral("Nil") : file.path()),
        -2);
    QString why;
    // Before listening nothing is loaded, as listen() will do it. A reload that fails only logs
    // its reason: p_loadTls replaces mTls as its last step, so the previous configuration stays in
    // use.
    if (isListening() && !p_loadTls(&why))
        log(why, 3);
}

QString BaseServer::certificatePassword() const
{
    QMutexLocker lock(&mConfigMutex);
    return mCertificatePassword;
}

void BaseServer::setCertificatePassword(const QString& password)
{
    {
        QMutexLocker lock(&mConfigMutex);
        mCertificatePassword = password;
    }
    // The password itself never reaches a log.
    log(QStringLiteral("HTTP.BaseServer.CertificatePassword.Set=(not shown)"), -2);
    QString why;
    // When file and password are both changed while listening, the first reload may fail for want
    // of the matching password; the second then loads the pair.
    if (isListening() && !p_loadTls(&why))
        log(why, 3);
}

void BaseServer::setConnectionType(ConnectionTypes type)
{
    log(QStringLiteral("HTTP.BaseServer.ConnectionType.Set=") + connectionTypeName(qint64(type)), -2);
    // Stored before the reload, which reads it: Insecure clears the configuration, any other type
    // loads the certificate.
    mConnectionType.store(qint64(type));
    QString why;
    if (isListening() && !p_loadTls(&why))
        log(why, 3);
}

void BaseServer::setEnforceContentType(bool value)
{
    mEnforceContentType.store(value);
    log(QStringLiteral("HTTP.BaseServer.EnforceContentType.Set=") + yesNo(value), -2);
}

void BaseServer::setSessionTimeout(qint64 seconds)
{
    mSessionTimeout.store(seconds);
    log(QStringLiteral("HTTP.BaseServer.SessionTimeout.Set=") + QString::number(seconds), -2);
}

void BaseServer::setThreading(bool value)
{
    log(QStringLiteral("HTTP.BaseServer.Threading.Set=") + yesNo(value), -2);
    mThreading.store(value);
    // While listening this decides where the next connections go; the I/O
    // threads are started when the first one needs them.
}

void BaseServer::setUseCompression(bool value)
{
    log(QStringLiteral("HTTP.BaseServer.UseCompression.Set=") + yesNo(value), -2);
    mUseCompression.store(value);
}

void BaseServer::setUseSessions(bool value)
{
    log(QStringLiteral("HTTP.BaseServer.UseSessions.Set=") + yesNo(value), -2);
    mUseSessions.store(value);
}

// --- Hooks ----------------------------------------------------------------

void BaseServer::setRequestHandler(
    std::function<std::shared_ptr<Response>(const std::shared_ptr<Request>&)> handler)
{
    // The four hooks are plain members with no lock around them, so they belong to the setup
    // before listen(), which may start the I/O threads.
    mRequestHandler = std::move(handler);
}

void BaseServer::setAuthenticateHandler(std::function<bool(const Request&)> handler)
{
    mAuthenticateHandler = std::move(handler);
}

void BaseServer::setTamperRequestHandler(std::function<bool(std::shared_ptr<Request>&)> handler)
{
    mTamperRequestHandler = std::move(handler);
}

void BaseServer::setTamperResponseHandler(std::function<bool(std::shared_ptr<Response>&)> handler)
{
    mTamperResponseHandler = std::move(handler);
}

std::shared_ptr<Response> BaseServer::handleRequest(const std::shared_ptr<Request>& request)
{
    return mRequestHandler ? mRequestHandler(request) : nullptr;
}

bool BaseServer::authenticate(const Request& request)
{
    // Without a handler the answer is no, so forgetting to set one refuses credentials instead of
    // accepting them.
    return mAuthenticateHandler ? mAuthenticateHandler(request) : false;
}

bool BaseServer::tamperRequest(std::shared_ptr<Request>& request)
{
    // The pointer is passed by reference, so a handler can put another request in its place as
    // well as change this one.
    return mTamperRequestHandler ? mTamperRequestHandler(request) : false;
}

bool BaseServer::tamperResponse(std::shared_ptr<Response>& response)
{
    return mTamperResponseHandler ? mTamperResponseHandler(response) : false;
}

// --- Listening ------------------------------------------------------------

bool BaseServer::listen()
{
    log(QStringLiteral("HTTP.BaseServer.Listen"), -2);
    // A second listen() is a restart: the old listener has to give up its port, and the old
    // workers were built with the previous limits.
    if (mListener)
        stopListening();

    // The connections and the files they send must fit in what the process
    // may hold open, raised first to all the system allows it.
    const qint64 descriptors = ZNTCoreLib::zntRaiseDescriptorLimit();
    // mLimits keeps what the owner asked for, and the fitted copy is made afresh on every
    // listen(). The copy is const, so the workers can share it across threads without a lock.
    mActiveLimits = std::make_shared<const ServerLimits>(mLimits.fittedTo(descriptors));
    mAdmission.setLimits(mActiveLimits);
    if (mActiveLimits->maxConnections < mLimits.maxConnections || mActiveLimits->maxWaiting < mLimits.maxWaiting)
        log(QStringLiteral("The process may hold %1 descriptors open: %2 connections are served at once, %3 wait")
                .arg(descriptors)
                .arg(mActiveLimits->maxConnections)
                .arg(mActiveLimits->maxWaiting),
            -1);
    // The check needs both the owner's wish and a loopback interface; on any other interface it
    // stays off.
    mHostsChecked.store(mLoopbackHostsOnly.load() && mNetworkInterface.isLoopback());
    QString why;
    // TLS comes before the workers and the listener, so a bad certificate leaves none of them to
    // take down again.
    if (!p_loadTls(&why)) {
        log(why, 3);
        return false;
    }

    {
        QMutexLocker lock(&mSessionsMutex);
        mSessions.clear();
        mCacheBudget = std::make_shared<CacheBudget>(mActiveLimits->maxCacheBytes);
        // Sessions are opened before the listener exists, so the first connection already finds
        // the store and its cache budget ready.
        mSessionsOpen = true;
    }
    // Made even when threading is on: setThreading(false) can send the very next connection to
    // this worker, which stays on the server's own thread.
    mLocalWorker = new ServerIoThread(this, mActiveLimits);
    if (threading())
        p_startThreads();

    mListener = new ServerListener(this);
    connect(mListener, &QTcpServer::acceptError, this, &BaseServer::p_acceptFailed);
    if (!mListener->listen(mNetworkInterface, mPort)) {
        // The error is read now, because stopListening() deletes the listener that holds it.
        const qint64 code = listenErrorCode(mListener->serverError());
        log(mListener->errorString(), 3);
        eventError(code);
        stopListening();
        return false;
    }
    // With mPort 0 the system picks the port, so the number is taken from the socket and not from
    // the setting.
    mListeningPort.store(mListener->serverPort());

    // The timer is created once and kept across restarts; start() gives it the interval of the
    // current limits.
    if (!mHousekeeping) {
        mHousekeeping = new QTimer(this);
        connect(mHousekeeping, &QTimer::timeout, this, &BaseServer::p_housekeeping);
    }
    mHousekeeping->start(mActiveLimits->housekeepingIntervalMs);
    log(QStringLiteral("Server now listening..."), -1);
    return true;
}

// Also called by the destructor and after a failed listen(), when some parts may not exist, so
// each is tested. The order matters: the listener goes first so that no connection arrives any
// more, then the workers close theirs, and the sessions are dropped once no worker is left to use
// them.
void BaseServer::stopListening()
{
    log(QStringLiteral("HTTP.BaseServer.StopListening"), -2);
    const bool wasListening = mListener != nullptr;
    if (mListener) {
        mListener->close();
        delete mListener;
        mListener = nullptr;
    }
    mListeningPort.store(0);
    p_stopThreads();
    if (mLocalWorker) {
        // This worker lives on the server's thread, so it is closed by a direct call, without the
        // hand-over that p_stopThreads needs.
        mLocalWorker->closeAll();
        delete mLocalWorker;
        mLocalWorker = nullptr;
    }
    p_dropAllSessions();
    mAdmission.forgetLosses();
    if (mHousekeeping)
        mHousekeeping->stop();
    if (wasListening)
        log(QStringLiteral("Server stopped listening."), -1);
}

bool BaseServer::isListening() const
{
    return mListener && mListener->isListening();
}

quint16 BaseServer::serverPort() const
{
    // 0 while not listening. Being atomic, it can be read from other threads, whereas
    // isListening() goes through the listener pointer and belongs to the server's thread.
    return mListeningPort.load();
}

void BaseServer::p_startThreads()
{
    // Called for every threaded connection, so it must do nothing once the workers exist.
    if (!mWorkers.isEmpty())
        return;
    // A positive ioThreads is taken as it is. Otherwise the processor count decides within 1 to 4:
    // 2 cores give 2 threads, 16 give 4. There is thus always at least one worker.
    const int count = mActiveLimits->ioThreads > 0 ? mActiveLimits->ioThreads
                                                   : std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < count; ++i) {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("HTTP I/O %1").arg(i + 1));
        auto* worker = new ServerIoThread(this, mActiveLimits);
        worker->moveToThread(thread);
        thread->start();
        // Both lists grow together: p_stopThreads relies on worker i running on thread i.
        mThreads.append(thread);
        mWorkers.append(worker);
    }
}

void BaseServer::p_stopThreads()
{
    for (qsizetype i = 0; i < mWorkers.size(); ++i) {
        ServerIoThread* worker = mWorkers[i];
        // The connections belong to the worker's thread and must be closed there, while its event
        // loop still runs; hence the blocking call before quit(). Called from a worker's own
        // thread, it would wait for itself forever.
        ThreadHandOver::invoke(worker, [worker] { worker->closeAll(); }, Qt::BlockingQueuedConnection);
        mThreads[i]->quit();
        mThreads[i]->wait();
        // After wait() the thread has ended, so nothing can be running in the worker when it is
        // deleted from here.
        delete worker;
        delete mThreads[i];
    }
    mWorkers.clear();
    mThreads.clear();
    // The next set of workers may be smaller, and an old index could point past its end.
    mNextWorker = 0;
}

void BaseServer::p_acceptFailed()
{
    // The listening socket stops accepting on a failure (out of descriptors,
    // say): it takes up again soon, when connections that end have freed some.
    log(QStringLiteral("Accepting a connection failed: ") + (mListener ? mListener->errorString() : QString()), 3);
    // stopListening() may have deleted the listener before the timer fires, so the pointer is
    // tested again then. With this as context, the call is dropped if the server itself is gone.
    QTimer::singleShot(kAcceptRetryMs, this, [this] {
        if (mListener)
            mListener->resumeAccepting();
    });
}

void BaseServer::p_incoming(qintptr descriptor)
{
    p_log(-3, []() -> QString { return QStringLiteral("HTTP.BaseServer.AddSocket"); });
    if (!threading()) {
        mLocalWorker->adopt(descriptor);
        return;
    }
    // Threading may have been switched on after listen(), in which case no worker exists yet.
    p_startThreads();
    ServerIoThread* worker = mWorkers[mNextWorker];
    // Connections go to the workers in turn: with 3 of them 0, 1, 2, 0. The list is never empty
    // here, so the remainder is defined.
    mNextWorker = (mNextWorker + 1) % int(mWorkers.size());
    // Queued, so accepting does not wait for a busy worker; the descriptor is the worker's to look
    // after from here.
    ThreadHandOver::invoke(worker, [worker, descriptor] { worker->adopt(descriptor); }, Qt::QueuedConnection);
}

int BaseServer::testOnlyAddressCount()
{
    return mAdmission.testOnlyAddressCount();
}

int BaseServer::testOnlyLostPlaceCount()
{
    return mAdmission.testOnlyLostPlaceCount();
}

void BaseServer::p_housekeeping()
{
    p_expireSessions();
}

// --- TLS ------------------------------------------------------------------

std::shared_ptr<const QSslConfiguration> BaseServer::p_tlsConfiguration() const
{
    // Callers get a shared pointer to a configuration that is never altered, only replaced, so a
    // reload does not disturb one already taken.
    QMutexLocker lock(&mConfigMutex);
    return mTls;
}

// Reads the certificate file and publishes a new TLS configuration, or none for Insecure, which
// counts as success. On false, why holds the reason and mTls is as it was.
bool BaseServer::p_loadTls(QString* why)
{
    FolderItem file;
    QString password;
    {
        // The settings are copied under the lock; reading the file and opening the key, which can
        // be slow, happen after it is released.
        QMutexLocker lock(&mConfigMutex);
        if (connectionType() == ConnectionTypes::Insecure) {
            mTls.reset();
            return true;
        }
        file = mCertificateFile;
        password = mCertificatePassword;
    }
    if (!QSslSocket::supportsSsl()) {
        *why = QStringLiteral("TLS is not available on this system.");
        return false;
    }
    QFile in(file.path());
    if (file.isNull() || !in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The certificate file could not be opened for reading.");
        return false;
    }
    const QByteArray bytes = in.readAll();
    const QByteArray phrase = password.toUtf8();

    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    QBuffer pkcs12;
    pkcs12.setData(bytes);
    pkcs12.open(QIODevice::ReadOnly);
    const bool pem = bytes.contains("-----BEGIN ");
    // A file without a PEM marker is tried as PKCS#12, which fills key, certificate and chain in
    // one go. If that fails, the PEM branch finds nothing in it either, and the test below reports
    // the failure.
    if (pem || !QSslCertificate::importPkcs12(&pkcs12, &key, &certificate, &chain, phrase)) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
        if (!certificates.isEmpty()) {
            // Order in the file matters: the first certificate is taken as the server's own, the
            // others as the chain leading up from it.
            certificate = certificates.first();
            chain = certificates.mid(1);
        }
        const QByteArray keyBlock = pemPrivateKey(bytes);
        // QSslKey must be told the algorithm and gives a null key when it does not fit, so each is
        // tried until one does.
        for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
            key = QSslKey(keyBlock, algorithm, QSsl::Pem, QSsl::PrivateKey, phrase);
            if (!key.isNull())
                break;
        }
    }
    if (certificate.isNull() || key.isNull()) {
        *why = QStringLiteral("The certificate file holds no certificate with its private key, "
                              "or the password does not open it.");
        return false;
    }

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    configuration.setPrivateKey(key);
    // This floor holds for SSLv3 and TLSv1 as well: whichever type is set, only Insecure makes a
    // difference here.
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCiphers(aeadCiphers());
    // Clients are not asked for a certificate; who they are is settled by the HTTP authentication
    // instead.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    QMutexLocker lock(&mConfigMutex);
    mTls = std::make_shared<const QSslConfiguration>(configuration);
    return true;
}

// --- Helpers for owners ---------------------------------------------------

bool BaseServer::credentialsMatch(QByteArrayView given, QByteArrayView expected)
{
    // Digests of equal length, compared without an early exit: the time
    // says nothing of the secret.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    // Differences are gathered with OR, so one unequal byte leaves a bit set that later equal
    // bytes cannot clear.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<QByteArray> BaseServer::decodedPath(QByteArrayView target)
{
    return Helpers::decodedTargetPath(target);
}

FolderItem BaseServer::fileInFolder(const QString& folder, const Request& request)
{
    const std::optional<QByteArray> path = request.checkedPath();
    // "*" is the request target that means the server as a whole, so it names no file.
    if (!path || path->isEmpty() || *path == "*")
        return FolderItem();
    return p_fileInFolder(folder, *path);
}

FolderItem BaseServer::p_fileInFolder(const QString& folder, const QByteArray& path)
{
    // Nothing there: no resolving of every folder on the way (a look-up of
    // each part of the path) to learn it.
    struct stat info {};
    // Only a plain "does not exist" is answered here; other failures, such as a folder that may
    // not be entered, go on to the full resolving below.
    if (::stat(QFile::encodeName(folder + QString::fromUtf8(path)).constData(), &info) != 0 && errno == ENOENT)
        return FolderItem();
    // The folder is resolved too, because it may itself be reached through a link, and the
    // comparison below needs both paths in their real form.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return FolderItem();
    // Every link is followed before the answer is judged.
    const QString real = QFileInfo(root + QString::fromUtf8(path)).canonicalFilePath();
    if (real.isEmpty())
        return FolderItem();
    // The closing slash keeps neighbours out: with root /srv/www, the path /srv/www-old/a begins
    // with the root's text but not with /srv/www/. A root of "/" already has its slash.
    const QString inside = root.endsWith(u'/') ? root : root + u'/';
    if (real != root && !real.startsWith(inside))
        return FolderItem();
    return FolderItem(real);
}

} // namespace HTTP
