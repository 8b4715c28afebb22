#pragma once
// HTTP::FolderServer: a BaseServer that shares the files of one folder,
// read-only: GET and HEAD, byte ranges (If-Range too), conditional requests
// by the files' entity tags and dates, and a folder's "index.html" answering
// for the folder; large files are streamed, never read whole. Nothing
// outside the folder is ever served: paths are checked and resolved by
// BaseServer::fileInFolder, links included. With credentials set, every
// request needs them (Basic authentication, taken over TLS only).
//
// Used where a folder of pages is all there is to serve (tests, the
// benchmark). The threads and failures are those of BaseServer; set the
// credentials before listen().

#include "http/BaseServer.h"

namespace HTTP {

class FolderServer : public BaseServer {
    Q_OBJECT

public:
    explicit FolderServer(const QString& folder, QObject* parent = nullptr);
    ~FolderServer() override; // stops listening before the folder goes

    QString folder() const { return mFolder; }
    // The one user name and password accepted; turns authentication on.
    void setCredentials(const QByteArray& user, const QByteArray& password);

protected:
    std::shared_ptr<Response> handleRequest(const std::shared_ptr<Request>& request) override;
    bool authenticate(const Request& request) override;

private:
    const QString mFolder;
    QByteArray mUser;      // set before listen(), read by every I/O thread
    QByteArray mPassword;
};

} // namespace HTTP
