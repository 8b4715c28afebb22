#pragma once
// HTTP::BaseServer: the embedded HTTP/1.1 server. An owner derives from it
// (or sets handlers), answers requests in handleRequest(), sets the port,
// the interface and the options, and calls listen() and stopListening().
//
// The answers a handler makes (an error, a redirect, bytes, a file) come
// from Responses (http/Responses.h), which need no server.
//
// The server. The object lives on the thread that made it (the owner's,
// which runs an event loop): listen(), stopListening(), the setters and the
// housekeeping timer belong to that thread. Connections are served on a few
// I/O threads, each with its own event loop, handed out in turn (with
// Threading off, on the owner's thread). A connection never holds a thread
// while it waits for a slow client: reading and writing are driven by
// socket events, and each step of a connection has a deadline
// (ServerLimits).
//
// Road of one request: the connection frames it by RFC 9112 (lines may end
// in a bare LF; one Host and no NUL; the body is exactly "Content-Length"
// bytes, or decoded from "chunked"); the path is checked (decoded once; NUL,
// "\" and dot-only segments refused); the session is attached; the host it
// names is checked where the server asks for that (setLoopbackHostsOnly:
// 421 and the connection closed); then tamperRequest(), the authentication
// check (Basic, offered over TLS only), the protocol check, the session's
// page cache, the redirect tables and handleRequest() are asked in this
// order, the first answer winning, else a built-in answer is made. A
// credential refused ends its connection after the 401 (a request without
// one gets the 401 and keeps it). With a password gate the check runs off
// the I/O thread: the connection reads nothing until its answer comes, and
// its thread serves the others meanwhile. Conditional headers are applied
// in the order of RFC 9110, 13.2.2 (If-Match, else If-Unmodified-Since;
// then If-None-Match, else If-Modified-Since: 412, 304), content types
// enforced (406), and the response is completed (server headers, session
// cookie, Content-Length) and written; a file body streams from its file as
// the socket drains.
// Connections are kept alive unless the client says "close", speaks
// HTTP/1.0 without "keep-alive", or the exchange failed.
//
// Threads: the hooks (handleRequest, authenticate, tamperRequest,
// tamperResponse) and the handlers behind them run on the I/O threads, for
// several connections at once: they must be safe to call concurrently and
// must not block on the owner's thread. Handlers are set before listen()
// and stay valid until the server is gone.
// Every shared table (sessions, connections, redirects, page caches) sits
// behind its own lock.
//
// A subclass calls stopListening() in its destructor, so that no I/O thread
// is still inside one of its hooks when its members go.
//
// Failures: listen() returns false and logs why (port taken, unreadable
// certificate). A hook may throw UnsupportedFormatException (answered with
// 400) or anything else (answered with 500, and the connection closed).

#include "http/ByteRange.h"
#include "http/Responses.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/ServerLimits.h"
#include "http/ServerPlaces.h"

#include "core/FolderItem.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSslConfiguration;
class QThread;
class QTimer;

namespace HTTP {

class CacheBudget;
class FileBody;
class LaterResponse;
class PasswordGate;
class ServerConnection;
class ServerIoThread;
class ServerListener;
class Session;

// The security of the connections a server accepts; stored as these
// integers, frozen. SSLv3 and TLSv1 are kept names only: both, and any other
// value but Insecure, mean TLS 1.2 or later with the certificate file.
enum class ConnectionTypes : qint64 {
    SSLv3 = 0,
    TLSv1 = 1,
    Insecure = 2,
};

class BaseServer : public QObject {
    Q_OBJECT

public:
    explicit BaseServer(QObject* parent = nullptr);
    ~BaseServer() override; // stops listening

    // Whether a body holds a marker that the server fills in its own pages
    // ("%SECURITY%", "%COMPRESSION%", any letter case): one that holds none
    // may be named in Response::MarkerFreeBody.
    static bool holdsMarker(const QByteArray& body);

    // --- Helpers for owners -------------------------------------------

    // Whether two secrets are equal, in a time that tells nothing about
    // where they differ or how long they are.
    static bool credentialsMatch(QByteArrayView given, QByteArrayView expected);

    // The request target's path decoded once (percent escapes; a "+" stays),
    // or nothing when it holds NUL or a backslash, or a segment made only of dots
    // ("..", "...."), or is not an absolute path (Helpers::decodedTargetPath).
    // A request parses its target by this rule once (Request::checkedPath);
    // the pipeline refuses the refused ones with 400 before any handler sees them.
    static std::optional<QByteArray> decodedPath(QByteArrayView target);

    // The file or folder that a request names inside `folder`: its checked
    // path (Request::checkedPath) resolved with every link followed. Null
    // when the path is refused, names nothing, or resolves outside the folder.
    static FolderItem fileInFolder(const QString& folder, const Request& request);

    // --- Listening ------------------------------------------------------

    // Starts listening on networkInterface() and port() (0: a free port, see
    // serverPort()). A server already listening is restarted, which drops
    // every session. False, with the reason logged at level 3, when the port
    // cannot be bound or the TLS certificate cannot be read.
    bool listen();
    // Closes the listening socket and every connection, and drops all
    // sessions. Safe to call when not listening.
    void stopListening();
    bool isListening() const;
    quint16 serverPort() const;   // the port listened on; 0 when not listening

    // Where and how to listen; read by the next listen().
    quint16 port() const { return mPort; }
    void setPort(quint16 port) { mPort = port; }                       // default 8080
    QHostAddress networkInterface() const { return mNetworkInterface; }
    void setNetworkInterface(const QHostAddress& address) { mNetworkInterface = address; } // default 127.0.0.1
    ServerLimits limits() const { return mLimits; }
    void setLimits(const ServerLimits& limits) { mLimits = limits; }

    // --- Properties (each setter logs its line at level -2) ----------------

    QString authenticationRealm() const;                // "Restricted Area"
    void setAuthenticationRealm(const QString& realm);
    bool authenticationRequired() const { return mAuthenticationRequired.load(); } // false
    void setAuthenticationRequired(bool value);
    // Basic credentials checked by a password gate (off the I/O threads,
    // with its back-off per client address) instead of authenticate();
    // turns authentication on. Set before listen().
    void setPasswordGate(std::shared_ptr<PasswordGate> gate);
    // While listening on a loopback address, only requests that name the
    // loopback as their host are served: "localhost", "127.0.0.1" or
    // "[::1]", with or without the port listened on, in the Host header and
    // in an absolute target. Any other gets 421 and the connection closes,
    // so that a web page whose name is rebound to the loopback cannot read
    // the server through its visitor's browser. No effect on any other
    // address. Read by listen().
    bool loopbackHostsOnly() const { return mLoopbackHostsOnly.load(); } // false
    void setLoopbackHostsOnly(bool value);
    FolderItem certificateFile() const;                 // none: a PEM file (certificate and key) or PKCS#12
    void setCertificateFile(const FolderItem& file);
    QString certificatePassword() const;                // never logged
    void setCertificatePassword(const QString& password);
    ConnectionTypes connectionType() const { return ConnectionTypes(mConnectionType.load()); } // Insecure
    void setConnectionType(ConnectionTypes type);
    bool enforceContentType() const { return mEnforceContentType.load(); } // true
    void setEnforceContentType(bool value);
    qint64 sessionTimeout() const { return mSessionTimeout.load(); } // 600 seconds
    void setSessionTimeout(qint64 seconds);
    bool threading() const { return mThreading.load(); } // true: connections on the I/O threads
    void setThreading(bool value);
    bool useCompression() const { return mUseCompression.load(); } // true
    void setUseCompression(bool value);
    bool useSessions() const { return mUseSessions.load(); } // true
    void setUseSessions(bool value);

    // --- Redirects ------------------------------------------------------

    // Registers a complete response for the ServerPath of its Path (letter
    // case ignored); every later request for that path, whatever its query,
    // gets a copy of it. False for a response without a Path, and for one
    // with a streamed body (an open file is read by one answer only).
    virtual bool addRedirect(const std::shared_ptr<Response>& response);
    virtual void removeRedirect(const QByteArray& path);
    // The table shared by every server of the process, asked after the
    // session's and the server's own.
    static bool addGlobalRedirect(const std::shared_ptr<Response>& response);
    static void removeGlobalRedirect(const QByteArray& path);

    // --- Sessions -------------------------------------------------------

    // The session under an id; a new session with a new id when the table
    // holds none under it (and null when sessions are off).
    virtual std::shared_ptr<Session> getSession(const QByteArray& id);
    int sessionCount() const;
    // Tests: the addresses that hold a place or wait for one, or lost one
    // lately.
    int testOnlyAddressCount();
    // Tests: the addresses (IPv6 networks) remembered as having lost a place.
    int testOnlyLostPlaceCount();

    // --- Log and events -------------------------------------------------

    // Hands the trimmed message and a line end to the log handler; nothing
    // at all without one. Levels: -3 connections, -2 entry traces and
    // settings, -1 listening, sessions and outcomes of checks, 0 requests,
    // 1 responses, 3 failures. Called from any thread.
    void log(const QString& message, int level) const;
    bool isLogging() const { return bool(mLogHandler); }
    void setLogHandler(std::function<void(const QString& line, int level)> handler);

    // The listening socket failed with a platform code: logged only.
    void eventError(qint64 code);

    // Handlers for owners that do not derive; the hooks below call them.
    void setRequestHandler(std::function<std::shared_ptr<Response>(const std::shared_ptr<Request>&)> handler);
    void setAuthenticateHandler(std::function<bool(const Request&)> handler);
    void setTamperRequestHandler(std::function<bool(std::shared_ptr<Request>&)> handler);
    void setTamperResponseHandler(std::function<bool(std::shared_ptr<Response>&)> handler);

protected:
    // The answer to a request, or null to leave it to the built-in answers
    // (404 for GET and HEAD, 405, 501...). Default: the request handler.
    virtual std::shared_ptr<Response> handleRequest(const std::shared_ptr<Request>& request);
    // Whether the request's Basic credentials (AuthUsername, AuthPassword)
    // are accepted; asked only over TLS with authenticationRequired() on.
    // Default: the authenticate handler, else false. Compare passwords with
    // credentialsMatch().
    virtual bool authenticate(const Request& request);
    // May change the request, or put another in its place (true: go on with
    // what the reference holds). Default: the handler, else false.
    virtual bool tamperRequest(std::shared_ptr<Request>& request);
    // May change the response before the server completes it, or put another
    // in its place (true: go on with what the reference holds).
    virtual bool tamperResponse(std::shared_ptr<Response>& response);

    // The file or folder at `path` below `folder` (a checked path, or one
    // made from it by appending names), resolved with every link followed;
    // null when it names nothing or resolves outside the folder. The one
    // place where the server judges whether a file lies inside a folder.
    static FolderItem p_fileInFolder(const QString& folder, const QByteArray& path);

private:
    friend class ServerConnection;
    friend class ServerIoThread;
    friend class ServerListener;

    // One request as its connection framed it.
    struct Exchange {
        QByteArray rawHead;            // request line and headers, through the empty line
        QByteArray body;               // exactly the body, decoded when it came chunked
        bool secure = false;           // TLS in force on the connection
        QHostAddress peer;             // the client's address
        QByteArray connectionSession;  // in and out: the session last used on the connection
    };
    // A request on its road: what the steps after its credentials need.
    struct Held {
        std::shared_ptr<Request> request;
        std::shared_ptr<Session> session;
        QByteArray rawHead;
        bool secure = false;
        bool keepAlive = true;
    };
    struct Answer {
        QByteArray bytes;              // the response as it goes on the wire, less its body

        bool keepAlive = true;
        std::shared_ptr<FileBody> stream; // the body's rest, read from its file as the socket drains
        // Instead of all the above: the request waits for the password gate;
        // its connection submits the credentials, then asks p_resume().
        std::shared_ptr<Held> held;
        // Or, with held, for its handler's answer; then p_answerLater().
        std::shared_ptr<LaterResponse> later;
        QByteArray body;               // the body held in memory, sent right after bytes
        // The same bytes as body in an open file, to be sent from it; null: none.
        std::shared_ptr<const HeldFile> bodyFile;
    };
    enum class Credentials { Passed, InClear, Missing, Refused, ToGate };

    // The pipeline (BaseServerPipeline.cpp).
    Answer p_serve(Exchange& exchange);
    // The rest of the road of a request whose credentials the gate judged.
    Answer p_resume(Held& held, bool accepted);
    // The rest of the road of a request whose handler answered later.
    Answer p_answerLater(Held& held, std::shared_ptr<Response> response);
    Answer p_guarded(Held& held, const std::function<Answer()>& step);
    Answer p_proceed(Held& held);
    Answer p_complete(Held& held, std::shared_ptr<Response> response, bool fromCache);
    Answer p_failure(const Request* request, std::shared_ptr<Response> response,
                     const std::shared_ptr<Session>& session, bool secure, bool keepAlive);
    std::shared_ptr<Response> p_chain(const std::shared_ptr<Request>& request,
                                      const std::shared_ptr<Session>& session, bool* fromCache);
    std::shared_ptr<Response> p_builtInAnswer(const Request& request, const QByteArray& rawHead);
    bool p_hostAccepted(const Request& request) const;
    Credentials p_credentials(const Request& request, bool secure);
    std::shared_ptr<Response> p_challenge(const Request& request);
    std::shared_ptr<Response> checkProtocol(const Request& request);
    void checkConditions(const Request& request, std::shared_ptr<Response>& response);
    void checkType(const Request& request, std::shared_ptr<Response>& response);

    // Sending (BaseServerSending.cpp): the response completed and written
    // out as bytes (and the stream of its file body, if any). `cacheable`: a
    // page that may go to the session's cache (not one that came from it);
    // `tamper`: offer it to tamperResponse().
    Answer sendResponse(const Request* request, std::shared_ptr<Response> response,
                            const std::shared_ptr<Session>& session, bool secure, bool keepAlive, bool cacheable,
                            bool tamper);
    void prepareResponse(Response& response, bool secure, bool keepAlive);
    void prepareSession(Response& response, Session* session, bool secure);
    void p_finishBody(Response& response, const Request* request);
    // The body of a completed response into its answer, with its file when
    // the body is still the file's very bytes.
    static void p_answerBody(Answer& answer, const Response& response);
    // The answer to a request that could not be framed or parsed; the
    // connection closes after it.
    QByteArray p_refusal(qint64 status);

    // Sessions, redirects and the page cache (BaseServerSessions.cpp).
    std::shared_ptr<Session> p_sessionFor(const Request& request, QByteArray& connectionSession);
    std::shared_ptr<Response> checkCache(const Request& request, const std::shared_ptr<Session>& session);
    std::shared_ptr<Response> checkRedirect(const Request& request, const std::shared_ptr<Session>& session);
    void p_cachePage(const Response& response, Session* session);
    void p_expireSessions();
    void p_dropAllSessions();

    // Listening and connections (BaseServer.cpp; their admission to places
    // is mAdmission's).
    void p_incoming(qintptr descriptor);
    void p_acceptFailed();
    std::shared_ptr<const QSslConfiguration> p_tlsConfiguration() const;
    bool p_loadTls(QString* why);
    void p_startThreads();
    void p_stopThreads();
    void p_housekeeping();
    template <typename Make> void p_log(int level, Make&& make) const
    {
        if (mLogHandler)
            log(make(), level);
    }
    // Bytes of the wire (session ids, paths, heads) as they go into a log line.
    static QString p_logText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

    // Settings: the owner writes, every thread reads.
    mutable QMutex mConfigMutex;
    QString mAuthenticationRealm;                          // guarded by mConfigMutex
    FolderItem mCertificateFile;                           // guarded by mConfigMutex
    QString mCertificatePassword;                          // guarded by mConfigMutex
    std::shared_ptr<const QSslConfiguration> mTls;         // guarded by mConfigMutex; null: plain
    std::atomic<bool> mAuthenticationRequired{false};
    std::atomic<bool> mLoopbackHostsOnly{false};
    std::atomic<bool> mHostsChecked{false};                // set by listen(): loopback hosts only, on a loopback address
    std::shared_ptr<PasswordGate> mPasswordGate;           // set before listen(), read by every thread
    std::atomic<qint64> mConnectionType{qint64(ConnectionTypes::Insecure)};
    std::atomic<bool> mEnforceContentType{true};
    std::atomic<qint64> mSessionTimeout{600};
    std::atomic<bool> mThreading{true};
    std::atomic<bool> mUseCompression{true};
    std::atomic<bool> mUseSessions{true};
    quint16 mPort = 8080;
    QHostAddress mNetworkInterface{QHostAddress::LocalHost};
    ServerLimits mLimits;
    std::shared_ptr<const ServerLimits> mActiveLimits;     // the copy taken by listen()

    // Handlers: set before listen(), read by every thread.
    std::function<void(const QString&, int)> mLogHandler;
    std::function<std::shared_ptr<Response>(const std::shared_ptr<Request>&)> mRequestHandler;
    std::function<bool(const Request&)> mAuthenticateHandler;
    std::function<bool(std::shared_ptr<Request>&)> mTamperRequestHandler;
    std::function<bool(std::shared_ptr<Response>&)> mTamperResponseHandler;

    // Listening state: the owner's thread only.
    ServerListener* mListener = nullptr;
    std::atomic<quint16> mListeningPort{0};                // read by the I/O threads for the cookie
    QList<QThread*> mThreads;
    QList<ServerIoThread*> mWorkers;                       // one per thread
    ServerIoThread* mLocalWorker = nullptr;                // on this thread, for Threading off
    int mNextWorker = 0;
    QTimer* mHousekeeping = nullptr;

    // Connections, from every I/O thread: their admission to places, all of
    // it under this lock (which a closing socket's descriptor is withdrawn
    // under too, see ServerPlace).
    QMutex mConnectionsMutex;
    ServerPlaces mAdmission{mConnectionsMutex};

    // Sessions.
    mutable QMutex mSessionsMutex;
    QHash<QByteArray, std::shared_ptr<Session>> mSessions; // guarded by mSessionsMutex
    bool mSessionsOpen = false;                            // guarded by mSessionsMutex; true while listening
    std::shared_ptr<CacheBudget> mCacheBudget;             // made by listen()

    // The server's redirects, keyed by lower-case server path.
    mutable QMutex mRedirectsMutex;
    QHash<QByteArray, std::shared_ptr<const Response>> mRedirects; // guarded by mRedirectsMutex
};

} // namespace HTTP
