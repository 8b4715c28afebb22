#include "http/TlsClientConnection.h"

#include "core/ErrorReport.h"
#include "core/LoadedModule.h"

#include <mutex>

namespace HTTP {

namespace {

// The program's module: loaded by the first connection, on whichever
// thread (the others wait for it); a failure is reported once.
struct ProgramTlsModule {
    std::once_flag loaded;
    TlsModule* module = nullptr;      // set once, under loaded
    QString error;                    // set once, under loaded

    TlsModule* get()
    {
        std::call_once(loaded, [this] {
            module = TlsModule::loadFrom(LoadedModule::searchFolders(), &error);
            if (!module)
                reportError(ErrorReport{0, QStringLiteral("Secure (TLS) connections cannot be made."),
                                        QStringLiteral("TlsModule"), error, QString()});
        });
        return module;
    }
};

ProgramTlsModule& programModule()
{
    static ProgramTlsModule kept;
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
    TlsModule* module = programModule().get();
    return module ? module->connection(tls, host, port, std::move(events)) : nullptr;
}

QString TlsClientConnection::moduleError()
{
    programModule().get();
    return programModule().error;
}

} // namespace HTTP
