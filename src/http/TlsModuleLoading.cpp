#include "http/TlsClientConnection.h"

#include "core/LoadedModule.h"

namespace HTTP {

namespace {

// The program's module: loaded by the first connection, on whichever
// thread (the others wait for it); a failure is reported once.
const LoadedModule::Description kModule{TlsModule::kModuleName, TlsModule::kEntryName, TlsModule::kInterfaceVersion,
                                        "TLS", "Secure (TLS) connections cannot be made.", "TlsModule"};

} // namespace

TlsModule* TlsModule::loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<TlsModule>(folders, kModule, error);
}

std::unique_ptr<TlsClientConnection> TlsClientConnection::make(const QSslConfiguration& tls, const QString& host,
                                                               quint16 port, Events events)
{
    TlsModule* module = LoadedModule::programs<TlsModule>(kModule).module();
    return module ? module->connection(tls, host, port, std::move(events)) : nullptr;
}

QString TlsClientConnection::moduleError()
{
    return LoadedModule::programs<TlsModule>(kModule).error();
}

} // namespace HTTP
