#include "http/TlsClientConnection.h"

#include "core/LoadedModule.h"

namespace HTTP {

namespace {

// The program's module: loaded by the first connection, on whichever
// thread (the others wait for it); a failure is reported once.
LoadedModule::Once<TlsModule>& programModule()
{
    static LoadedModule::Once<TlsModule> kept(QStringLiteral("Secure (TLS) connections cannot be made."),
                                              QStringLiteral("TlsModule"), [](QString* error) {
                                                  return TlsModule::loadFrom(LoadedModule::searchFolders(), error);
                                              });
    return kept;
}

} // namespace

TlsModule* TlsModule::loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<TlsModule>(folders, kModuleName, kEntryName, kInterfaceVersion, QStringLiteral("TLS"),
                                         error);
}

std::unique_ptr<TlsClientConnection> TlsClientConnection::make(const QSslConfiguration& tls, const QString& host,
                                                               quint16 port, Events events)
{
    TlsModule* module = programModule().module();
    return module ? module->connection(tls, host, port, std::move(events)) : nullptr;
}

QString TlsClientConnection::moduleError()
{
    return programModule().error();
}

} // namespace HTTP
