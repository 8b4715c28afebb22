#pragma once
// AppWebServerSession: shares one open library read-only over HTTP. It owns
// the library's web folder ("dbweb" inside the library folder), the server
// (AppDBWebServer) whose document root that folder is, and the worker that
// fills it (AppDBWebPagesCreator). The application holds at most one and
// drives it: startSession(), stopSession(), tearDown().
//
// What is served:
//  - "/", "/index.html" and each genre link "/{gnr:<genre>}" (the genre
//    percent-encoded; browsers also send the braces as %7B %7D): the index
//    page, made for its request from the current genre list and book count,
//    its frame on the selected genre's first page. An unknown genre is 404
//    and writes nothing. The file "index.html" is written at start only.
//  - "/book/<resource id>/<place>/<file name>": a book's file, only as the
//    pages publish it (streamed, byte ranges honoured).
//  - everything else from the web folder (never a folder, never our marker),
//    confined to it with links resolved; "/robots.txt", "/favicon.ico" and
//    "/home.html" by the server. The small files (pages, covers, pictures)
//    are answered from memory while neither the file nor the folder changed
//    since they were read (WebFolderCache); the index pages never are.
//
// Sharing is on 127.0.0.1 unless the settings name one of the computer's
// addresses, and then only with a user and a password, over TLS with Basic
// authentication. A "dbweb" that does not bear our marker is left alone and
// sharing is refused.
//
// Threads: every public call belongs to the event-loop thread and returns
// without waiting on the library, its files or a tool: the worker prepares
// the folder, and a certificate to make is made on a thread of its own,
// listening once it is there (statusHandler tells). The request hook runs on
// the server's I/O threads and waits there (bounded) for the worker.
// Failures: startSession() answers false with errorMessage(); a port that
// cannot be bound is reported with its reason.

#include "core/FolderItem.h"
#include "core/ZNTObject.h"
#include "websharing/AppDBWebPagesCreator.h"
#include "websharing/WebFolderCache.h"
#include "websharing/WebSharingSettings.h"
#include "http/ServerLimits.h"

#include <QPointer>
#include <functional>
#include <memory>

class AppDatabase;
class AppDBWebServer;
class QThread;
namespace HTTP {
class Request;
class Response;
} // namespace HTTP

class AppWebServerSession : public ZNTCoreLib::ZNTObject {
public:
    // How long a request waits for its genre's first page.
    static constexpr int kFirstPageWaitMs = 15'000;

    AppWebServerSession(const std::shared_ptr<AppDatabase>& library, const WebSharingSettings& settings);
    ~AppWebServerSession() override; // tearDown()

    // The library is open and its folder is known.
    bool isValid() const override;
    // Checks the web folder and the settings, starts the worker and listens.
    // True when listening, or when listening waits for the certificate being
    // made (then statusHandler reports the outcome); false with
    // errorMessage() otherwise. A second start restarts listening.
    bool startSession();
    // Stops listening; the web folder and its pages stay.
    void stopSession();
    // Stops everything and deletes the web folder when it is ours. Twice is harmless.
    void tearDown();

    std::shared_ptr<AppDatabase> activeDB() const { return mDB; }
    QString IPAddress() const;                       // the address listened on; "" when not listening
    bool isRunning() const;
    quint16 port() const;                            // the port listened on; 0 when not listening
    QString errorMessage() const { return mErrorMessage; }
    FolderItem webFolder() const { return mWebFolder; }
    // Called on the event-loop thread when listening starts or fails late.
    void setStatusHandler(std::function<void()> handler) { mStatusHandler = std::move(handler); }

    // The head of every page of the site (title escaped here; depth: folder
    // levels below the web folder). Any thread.
    static QString beginHTMLPage(const QString& title, int depth);
    // The index page for a first page the worker answered. Any thread.
    static QByteArray m_createIndexPage(const AppDBWebPagesCreator::FirstPage& first);

    // Tests and the benchmark: the worker, and a shorter wait.
    AppDBWebPagesCreator* testOnlyCreator() const { return mCreator.get(); }
    void testOnlySetBooksPerPage(int count) { mBooksPerPage = count; }
    // The benchmark's load generator opens more connections from one address.
    void testOnlySetLimits(const HTTP::ServerLimits& limits) { mLimits = limits; }

private:
    std::shared_ptr<HTTP::Response> m_serverRequestReceived(const std::shared_ptr<HTTP::Request>& request);
    std::shared_ptr<HTTP::Response> p_indexResponse(const std::shared_ptr<HTTP::Request>& request,
                                                    const std::optional<QString>& genre);
    std::shared_ptr<HTTP::Response> p_webFolderResponse(const std::shared_ptr<HTTP::Request>& request,
                                                        const QByteArray& path);
    std::shared_ptr<HTTP::Response> p_bookFileResponse(const std::shared_ptr<HTTP::Request>& request,
                                                       const QByteArray& path);
    bool p_fail(const QString& message);
    bool p_listen();
    bool p_ensureServer();

    const std::shared_ptr<AppDatabase> mDB;
    const WebSharingSettings mSettings;
    FolderItem mWebFolder;
    FolderItem mLibraryFolder;
    std::unique_ptr<AppDBWebServer> mServer;
    std::unique_ptr<AppDBWebPagesCreator> mCreator;
    WebFolderCache mWebFiles;          // the web folder's small files, read by the I/O threads
    QThread* mCertificateThread = nullptr;
    QString mErrorMessage;
    std::function<void()> mStatusHandler;
    int mBooksPerPage = 10;
    std::optional<HTTP::ServerLimits> mLimits;
    bool mTornDown = false;
};
