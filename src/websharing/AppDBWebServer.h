#pragma once
// AppDBWebServer: the HTTP server over which one library is shared,
// read-only. It serves the files of its document root (the library's web
// folder) the way the folder server does, answers three fixed paths from
// prepared responses ("/robots.txt", "/favicon.ico" when the application
// has the icon, "/home.html", a redirect to the application's home page),
// and hands every other request to the controller's request hook when one
// is set (the controller always sets it). It keeps no sessions (no cookie,
// no page cache): the pages change with the library.
//
// Listening, threads and failures are those of HTTP::BaseServer: the hooks
// run on the I/O threads, set them before listen(). With a password set
// (setPasswordCheck), every request needs Basic credentials, which the
// engine takes over TLS only and checks through an HTTP::PasswordGate: off
// the I/O threads, at the same cost whatever the user name, with a
// back-off per client address, the credential that passed kept only as a
// keyed digest. On a loopback address only requests that name the loopback
// as their host are served (a page whose name is rebound to 127.0.0.1 gets
// 421).

#include "http/FolderServer.h"

#include <functional>

class AppDBWebServer : public HTTP::FolderServer {
    Q_OBJECT

public:
    using RequestDelegate = std::function<std::shared_ptr<HTTP::Response>(const std::shared_ptr<HTTP::Request>&)>;
    using PasswordCheck = std::function<bool(const QByteArray& password)>;

    explicit AppDBWebServer(const FolderItem& documentRoot, QObject* parent = nullptr);
    ~AppDBWebServer() override; // stops listening before the hooks go

    // The 302 target of "/home.html": the application's page on the host of
    // its update feed.
    static QByteArray homeAddress();

    // Every request that passes the engine's checks and the fixed paths;
    // none: the folder's files. Set before listen().
    void setRequestHandler(RequestDelegate handler) { mRequestHandler = std::move(handler); }
    // The one user accepted and the check of a password (slow: a hash; run
    // on the gate's threads); turns Basic authentication on. Set before
    // listen().
    void setPasswordCheck(const QByteArray& user, PasswordCheck check);

    // The absolute address of a path on this server ("http://" or
    // "https://", the address listened on, the port, the path).
    QString buildURL(const QString& path) const;

protected:
    std::shared_ptr<HTTP::Response> handleRequest(const std::shared_ptr<HTTP::Request>& request) override;

private:
    void p_setupFixedPaths();

    RequestDelegate mRequestHandler;
};
