#pragma once
// TlsClientConnection: one client connection over TLS, for the exchanges
// of the Fetcher's network thread. OpenSSL runs it, in a module of its own
// (fv_tls_module, src/http/tls) that make() loads on the first connection:
// the programs do not link OpenSSL, so a start that fetches nothing over
// TLS never waits for its libraries. The module's class says how it works
// (http/tls/OpenSslConnection.h); this is all the program knows of it, and
// all the module knows of the program (it links Qt Network and OpenSSL
// only, never a function of ours): the interfaces below hold no code.
//
// Trust is what QSslConfiguration gives (its CA certificates, and the
// system's store as OpenSSL finds it); the peer's certificate must name
// the host: a DNS name or the common name matching it (a wildcard in the
// leftmost label), or an IP address written in the certificate. A
// certificate that fails ends the handshake, before anything is written;
// certificateText() then says why, in QSslError's words.
//
// States: Connecting (TCP) -> Handshaking -> Open -> Ended. open() moves
// out of Connecting; a failure, the peer's close or close() end it. Bytes
// written before Open wait, and go once the handshake is done.
//
// Events run on the connection's thread, never from inside a call of the
// owner's (read, write, open, close): readable when bytes may be read,
// and once more when a read that gave bytes found the end behind them
// (the next read returns -1), so an owner that stops reading after any
// read learns of the end; written when queued bytes went out; failed when
// the connection ended other than through read (which returns -1 at the
// end, once every byte before it was read). After close() no event runs.
// Lives on one thread; nothing here throws.
//
// Without the module no connection is made: make() answers nullptr and
// moduleError() says why (missing, or not the module of this build); the
// failure is reported once, through the error-report service.

#include <QAbstractSocket>
#include <QByteArray>
#include <QLatin1String>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace HTTP {

class TlsClientConnection : public QObject {
public:
    enum class State { Connecting, Handshaking, Open, Ended };

    struct Events {
        std::function<void()> readable;
        std::function<void()> written;
        std::function<void(QAbstractSocket::SocketError error)> failed;
    };

    // A connection of the program's module, or nullptr without it. host as
    // the address writes it: it is looked up, sent as the server's name
    // (unless an IP address) and checked against the certificate.
    static std::unique_ptr<TlsClientConnection> make(const QSslConfiguration& tls, const QString& host, quint16 port,
                                                     Events events);
    // Why make() answered nullptr (empty while the module loaded).
    static QString moduleError();

    ~TlsClientConnection() override = default; // closes at once

    virtual void open() = 0;          // requires state() == Connecting; once
    // Up to max bytes opened from the connection: > 0 read, 0 none for now
    // (readable tells when), -1 ended (error() says how; the peer's close
    // is RemoteHostClosedError).
    virtual qint64 read(char* into, qint64 max) = 0;
    virtual void write(const QByteArray& bytes) = 0; // queued; sent as the socket takes it
    virtual qint64 bytesToWrite() const = 0;
    virtual void close() = 0;         // at once, without waiting for anything

    virtual State state() const = 0;
    virtual QAbstractSocket::SocketError error() const = 0;
    virtual QString certificateText() const = 0;
};

// The module's side: its one entry answers a TlsModule, kept for the
// process's life.
class TlsModule {
public:
    // The module's file name without the system's prefix and suffix, and
    // the name of the one function it exports (extern "C").
    static constexpr QLatin1String kModuleName{"fv_tls_module"};
    static constexpr const char* kEntryName = "folvaneTlsModule";
    // Changes with any change to the interfaces here: a module of another
    // build is refused rather than called.
    static constexpr int kInterfaceVersion = 1;

    virtual int interfaceVersion() const = 0;
    virtual std::unique_ptr<TlsClientConnection> connection(const QSslConfiguration& tls, const QString& host,
                                                            quint16 port, TlsClientConnection::Events events) = 0;

    // The module from the first of folders that holds it (LoadedModule's
    // search), without keeping it as make()'s; error (when given) says why
    // on failure.
    static TlsModule* loadFrom(const QStringList& folders, QString* error);

protected:
    ~TlsModule() = default;
};

} // namespace HTTP
