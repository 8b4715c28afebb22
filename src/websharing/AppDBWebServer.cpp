#include "websharing/AppDBWebServer.h"

#include "base/ZNTAppUpdaterSession.h"
#include "http/HTTP.h"
#include "http/PasswordGate.h"
#include "model/book/AppModelEnvironment.h"

#include <QFile>
#include <QUrl>

AppDBWebServer::AppDBWebServer(const FolderItem& documentRoot, QObject* parent)
    : HTTP::FolderServer(documentRoot.path(), parent)
{
    // Book types the engine's table leaves to us, so a download is typed.
    static const char* const bookTypes[][2] = {{"pdf", "application/pdf"},
                                              {"mobi", "application/x-mobipocket-ebook"},
                                              {"azw3", "application/vnd.amazon.ebook"},
                                              {"fb2", "application/x-fictionbook+xml"},
                                              {"cbz", "application/vnd.comicbook+zip"},
                                              {"cbr", "application/vnd.comicbook-rar"},
                                              {"djvu", "image/vnd.djvu"}};
    for (const auto& row : bookTypes) {
        const QString extension = QLatin1String(row[0]);
        if (HTTP::ContentType::getType(QStringLiteral("x.") + extension).toString() == "application/octet-stream")
            HTTP::ContentType::addType(extension, QLatin1String(row[1]));
    }
    // No sessions: the site keeps no state per visitor, and a session's page
    // cache would give back an index page or a genre page of an earlier
    // state of the library.
    setUseSessions(false);
    // Shared on the loopback, the library has no password: a page of any
    // site whose name is rebound to 127.0.0.1 must not read it.
    setLoopbackHostsOnly(true);
    p_setupFixedPaths();
}

AppDBWebServer::~AppDBWebServer()
{
    stopListening();
}

QByteArray AppDBWebServer::homeAddress()
{
    const QUrl feed(ZNTAppUpdaterLib::ZNTAppUpdaterSession::configuredFeedAddress());
    const QString host = feed.host().isEmpty() ? QStringLiteral("localhost") : feed.host();
    return QByteArray("https://") + QUrl::toAce(host) + "/Apps/Folvane/Folvane.html";
}

void AppDBWebServer::p_setupFixedPaths()
{
    // "/home.html": where the page of the application lives.
    auto home = HTTP::Responses::getRedirectResponse("/home.html", homeAddress());
    home->Compressible = false;
    addRedirect(home);

    // "/robots.txt": no robot is welcome on a private library.
    auto robots = HTTP::Responses::getErrorResponse(200, QByteArray());
    robots->Path = HTTP::URI(QByteArray("/robots.txt"));
    robots->setMIMEType(HTTP::ContentType(QByteArray("text/html")));
    robots->MessageBody = QByteArray("User-Agent: *") + HTTP::CRLF() + "Disallow: /" + HTTP::CRLF() + HTTP::CRLF();
    robots->setHeader("Content-Length", QByteArray::number(robots->MessageBody.size()));
    robots->Compressible = false;
    addRedirect(robots);

    // "/favicon.ico": only when the application has the icon.
    const FolderItem icon = AppModelEnvironment::shared()->resource(QStringLiteral("favicon"), QStringLiteral("ico"), {});
    QFile file(icon.isNull() ? QString() : icon.path());
    if (!icon.isNull() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (!bytes.isEmpty()) {
            auto favicon = HTTP::Responses::getDataResponse(bytes, QByteArray(), 0, -1);
            favicon->Path = HTTP::URI(QByteArray("/favicon.ico"));
            favicon->setMIMEType(HTTP::ContentType(QByteArray("image/x-icon")));
            favicon->Compressible = false;
            addRedirect(favicon);
        }
    }
}

void AppDBWebServer::setPasswordCheck(const QByteArray& user, PasswordCheck check)
{
    setPasswordGate(std::make_shared<HTTP::PasswordGate>(user, std::move(check)));
}

std::shared_ptr<HTTP::Response> AppDBWebServer::handleRequest(const std::shared_ptr<HTTP::Request>& request)
{
    if (mRequestHandler)
        return mRequestHandler(request);
    return HTTP::FolderServer::handleRequest(request);
}

QString AppDBWebServer::buildURL(const QString& path) const
{
    const bool secure = connectionType() != HTTP::ConnectionTypes::Insecure;
    QString host = networkInterface().toString();
    if (networkInterface().protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const quint16 listened = serverPort() != 0 ? serverPort() : port();
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':')
         + QString::number(listened) + QLatin1Char('/') + path;
}
