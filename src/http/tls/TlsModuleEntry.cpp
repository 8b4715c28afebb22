// The TLS module's one entry: what the program's TlsClientConnection::make
// asks for its connections.
#include "http/tls/OpenSslConnection.h"

namespace {

class OpenSslModule final : public HTTP::TlsModule {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }

    std::unique_ptr<HTTP::TlsClientConnection> connection(const QSslConfiguration& tls, const QString& host,
                                                          quint16 port,
                                                          HTTP::TlsClientConnection::Events events) override
    {
        return std::make_unique<HTTP::OpenSslConnection>(tls, host, port, std::move(events));
    }
};

} // namespace

extern "C" Q_DECL_EXPORT HTTP::TlsModule* folvaneTlsModule()
{
    static OpenSslModule* module = new OpenSslModule; // for the process's life
    return module;
}
