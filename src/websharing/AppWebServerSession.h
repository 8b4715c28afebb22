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
//    pages publish it (streamed, byte ranges honoured), and only a regular
//    file inside the library's folder, never opened through a link.
//  - everything else from the web folder (never a folder, never our marker),
//    confined to it with links resolved; "/robots.txt", "/favicon.ico" and
//    "/home.html" by the server. The small files (pages, covers, pictures)
//    are answered from memory while neither the file nor the folder changed
//    since they were read (WebFolderCache); the index pages never are.
//
// Sharing is on 127.0.0.1 unless the settings name one of the computer's
// addresses, and then only with a user and a password, over TLS with Basic
// authentication (checked as AppDBWebServer says). On the loopback, only
// requests that name the loopback as their host are served. A "dbweb" that does not bear our marker is left alone and
// sharing is refused.
//
// Listening. The server lives on a thread of its own (HTTP::ServerThread):
// listening starts and stops there, and the outcome comes back through the
// event loop, to statusHandler. States of the listening:
//   stopped -> startSession() -> starting (a certificate to make first, if
//   the network needs one and there is none; then the listen) -> running,
//   or stopped with errorMessage() when it cannot listen.
//   running or starting -> stopSession() -> stopping -> stopped.
//   running or starting -> applySettings() -> stopping the old server ->
//   starting with the new settings (a restart: nothing else changes).
// A new server listens only once the old one has stopped and freed its
// port. statusHandler is called when listening starts, when a start fails
// (isRunning() false, errorMessage() set) and when a stop asked for is
// done; a restart reports only its outcome.
//
// Threads: every public call belongs to the event-loop thread and returns
// without waiting on the library, its files, a tool or the server's
// threads: the worker prepares the folder, a certificate to make is made on
// a thread of its own, the server starts and stops on its own. The request
// hook runs on the server's I/O threads and never waits there: a request
// that needs the worker (a folder not prepared yet, a genre to build, a page
// of a genre not written yet) is answered later, when the worker has it
// (HTTP::LaterResponse: one answer for the request, however many pages go
// by before its own), and every other request meanwhile at once, a page
// past the end of a genre being written too (404). tearDown() is the one call that waits (for the threads to end,
// at quit). Failures: startSession() answers false at once with
// errorMessage() for settings or a folder that cannot be shared (status
// Status::NotStarted, the words in errorMessage()); a port
// that cannot be bound or a certificate that cannot be read is reported
// later, with its reason, through statusHandler.

#include "core/FolderItem.h"
#include "core/ZNTObject.h"
#include "websharing/AppDBWebPagesCreator.h"
#include "websharing/WebFolderCache.h"
#include "websharing/WebSharingSettings.h"
#include "http/ServerLimits.h"
#include "http/ServerThread.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class AppDatabase;
class AppDBWebServer;
class QThread;
namespace HTTP {
class LaterResponse;
class Request;
class Response;
} // namespace HTTP

class AppWebServerSession : public ZNTCoreLib::ZNTObject {
public:
    enum class Status : qint64 {
        NotStarted = 1, // startSession() refused; errorMessage() says why
    };

    AppWebServerSession(const std::shared_ptr<AppDatabase>& library, const WebSharingSettings& settings);
    ~AppWebServerSession() override; // tearDown()

    // The library is open and its folder is known.
    bool isValid() const override;
    // Checks the web folder and the settings, starts the worker and asks for
    // listening. True when listening is running or under way (statusHandler
    // tells the outcome); false with errorMessage() at once otherwise.
    bool startSession();
    // Stops listening (statusHandler tells when it is done); the web folder
    // and its pages stay.
    void stopSession();
    // The settings from now on: a server running or starting is restarted
    // with them; a stopped one keeps them for its next start.
    void applySettings(const WebSharingSettings& settings);
    // Stops everything and has the web folder deleted, when it is ours, on a
    // worker (AppDBWebPagesCreator::removeFolder). Waits for the server's
    // threads. Twice is harmless.
    void tearDown();

    std::shared_ptr<AppDatabase> activeDB() const { return mDB; }
    QString IPAddress() const;                       // the address listened on; "" when not listening
    bool isRunning() const { return mListening; }    // listening, and not asked to stop
    // Running, or starting (a restart included): what the user asked for.
    bool isActive() const { return mWanted; }
    quint16 port() const;                            // the port listened on; 0 when not listening
    QString errorMessage() const { return mErrorMessage; }
    FolderItem webFolder() const { return mWebFolder; }
    const WebSharingSettings& settings() const { return mSettings; }
    // Called on the event-loop thread when listening starts, when a start
    // fails and when a stop is done.
    void setStatusHandler(std::function<void()> handler) { mStatusHandler = std::move(handler); }

    // The head of every page of the site (title escaped here; depth: folder
    // levels below the web folder). Any thread.
    static QString beginHTMLPage(const QString& title, int depth);
    // The index page for a first page the worker answered. Any thread.
    static QByteArray m_createIndexPage(const AppDBWebPagesCreator::FirstPage& first);

    // Tests and the benchmark: the worker.
    AppDBWebPagesCreator* testOnlyCreator() const { return mCreator.get(); }
    void testOnlySetBooksPerPage(int count) { mBooksPerPage = count; }
    // Called on the worker before each list page it writes (before startSession()).
    void testOnlySetBeforePage(std::function<void(const QString& folder, int page)> hook) { mBeforePage = std::move(hook); }
    // The benchmark's load generator opens more connections from one address.
    void testOnlySetLimits(const HTTP::ServerLimits& limits) { mLimits = limits; }

private:
    std::shared_ptr<HTTP::Response> m_serverRequestReceived(const std::shared_ptr<HTTP::Request>& request);
    std::shared_ptr<HTTP::Response> p_preparedResponse(const std::shared_ptr<HTTP::Request>& request);
    static std::shared_ptr<HTTP::Response> p_indexAnswer(const HTTP::Request& request,
                                                         const AppDBWebPagesCreator::FirstPage& first);
    std::shared_ptr<HTTP::Response> p_indexResponse(const std::shared_ptr<HTTP::Request>& request,
                                                    const std::optional<QString>& genre);
    // `waiting`: the answer that already waits for this file, to wait on
    // (again) where it must; returned as the later response then.
    std::shared_ptr<HTTP::Response> p_webFolderResponse(const std::shared_ptr<HTTP::Request>& request,
                                                        const QByteArray& path,
                                                        const std::shared_ptr<HTTP::LaterResponse>& waiting = nullptr);
    // On the worker, a page later: the file looked for again, answered, or
    // awaited once more by the same answer.
    void p_lookAgain(const std::shared_ptr<HTTP::Request>& request, const QByteArray& path,
                     const std::shared_ptr<HTTP::LaterResponse>& later);
    std::shared_ptr<HTTP::Response> p_bookFileResponse(const std::shared_ptr<HTTP::Request>& request,
                                                       const QByteArray& path);
    bool p_fail(const QString& message);
    // Why the settings cannot share; empty when they can.
    QString p_settingsProblem() const;
    // Moves the listening toward what is wanted: the next step, once the
    // step before it has reported.
    void p_advance();
    std::unique_ptr<AppDBWebServer> p_makeServer();
    void p_listened(HTTP::ServerThread* server, const HTTP::ServerThread::Outcome& outcome);
    // Asks the current server to stop; it is deleted once it has.
    void p_retire();
    void p_retired(HTTP::ServerThread* server);
    // A start that cannot go on: the reason, nothing wanted, the handler told.
    void p_giveUp(const QString& message);
    void p_report();

    const std::shared_ptr<AppDatabase> mDB;
    WebSharingSettings mSettings;
    FolderItem mWebFolder;
    FolderItem mLibraryFolder;
    std::unique_ptr<QObject> mContext;              // receives the reports of the threads on ours
    std::unique_ptr<HTTP::ServerThread> mServer;    // listening, or asked to
    std::vector<std::unique_ptr<HTTP::ServerThread>> mRetiring; // asked to stop, not yet stopped
    std::unique_ptr<AppDBWebPagesCreator> mCreator;
    // The web folder's small files, read by the I/O threads; made with the worker.
    std::unique_ptr<WebFolderCache> mWebFiles;
    QThread* mCertificateThread = nullptr;
    QString mErrorMessage;
    std::function<void()> mStatusHandler;
    bool mWanted = false;              // the user asked for sharing, and no start failed since
    bool mListening = false;           // mServer reported listening
    QHostAddress mAddress;             // where mServer listens, while mListening
    quint16 mPort = 0;
    bool mReportStop = false;          // a stop was asked for: tell when it is done
    int mBooksPerPage = 10;
    std::function<void(const QString&, int)> mBeforePage;
    std::optional<HTTP::ServerLimits> mLimits;
    bool mTornDown = false;
};
