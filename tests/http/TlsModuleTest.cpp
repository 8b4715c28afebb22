// The TLS module as the exchanges find and load it: beside the program
// first, one module however it is reached, making the connections; a clear
// reason when it is missing or is no module of ours.
#include "http/TlsClientConnection.h"

#include "core/LoadedModule.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using HTTP::TlsClientConnection;
using HTTP::TlsModule;

namespace {

QString tlsModuleFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("lib%1.so").arg(TlsModule::kModuleName));
}

} // namespace

TEST(TlsModule, TheModuleBesideTheProgramMakesTheConnections)
{
    const QStringList folders = LoadedModule::searchFolders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFileInfo::exists(tlsModuleFile(folders.first()))) << "the build puts the module beside the programs";

    QTemporaryDir empty;
    QString error;
    TlsModule* found = TlsModule::loadFrom({empty.path(), QCoreApplication::applicationDirPath()}, &error);
    ASSERT_NE(found, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(found->interfaceVersion(), TlsModule::kInterfaceVersion);
    EXPECT_EQ(TlsModule::loadFrom(folders, nullptr), found) << "one module however it is reached";

    // The program's connections are the module's; a new one waits to open.
    const std::unique_ptr<TlsClientConnection> made =
        TlsClientConnection::make(QSslConfiguration::defaultConfiguration(), QStringLiteral("127.0.0.1"), 1, {});
    ASSERT_TRUE(made) << TlsClientConnection::moduleError().toStdString();
    EXPECT_TRUE(TlsClientConnection::moduleError().isEmpty());
    EXPECT_EQ(made->state(), TlsClientConnection::State::Connecting);
    EXPECT_EQ(made->bytesToWrite(), 0);
    made->write("queued until the handshake");
    EXPECT_EQ(made->bytesToWrite(), qint64(sizeof("queued until the handshake") - 1));
    made->close();
    EXPECT_EQ(made->state(), TlsClientConnection::State::Ended);
}

TEST(TlsModule, ABrokenOrMissingModuleGivesItsReason)
{
    QTemporaryDir empty, bogus;
    ASSERT_TRUE(empty.isValid() && bogus.isValid());
    const QString fake = tlsModuleFile(bogus.path());
    writeFile(fake, "not a library");
    expectModuleRefusals(TlsModule::loadFrom, {
        {"in no folder", {empty.path()}, {QStringLiteral("is missing"), QStringLiteral("lib%1.so").arg(TlsModule::kModuleName), empty.path()}},
        {"no folder at all", {}, {QStringLiteral("is missing")}},
        {"a file of its name that is no library", {empty.path(), bogus.path()}, {QStringLiteral("could not be loaded"), fake}},
    });
}
