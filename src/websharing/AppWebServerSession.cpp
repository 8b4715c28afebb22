#include "websharing/AppWebServerSession.h"

#include "core/FileUtilities.h"
#include "core/HtmlEscape.h"
#include "core/ThreadHandOver.h"
#include "http/BaseServer.h"
#include "http/LaterResponse.h"
#include "http/Request.h"
#include "http/Response.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "websharing/AppDBWebServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

const QString kWebFolderName = QStringLiteral("dbweb");

// "/{gnr:" genre "}" of a decoded path; none for any other path.
std::optional<QString> genreOfPath(const QByteArray& path)
{
    static const QByteArray open = "/{gnr:";
    if (!path.startsWith(open) || !path.endsWith('}') || path.size() < open.size() + 1)
        return std::nullopt;
    return QString::fromUtf8(path.mid(open.size(), path.size() - open.size() - 1));
}

// Which list page of its genre folder a decoded path names: "/<folder>/
// page_<n>.html" gives n (-1 for a number the worker never writes: 0, a
// leading zero, too large); 0 for any other file.
int listPageOfPath(const QByteArray& path)
{
    static const QByteArray prefix = "page_";
    static const QByteArray suffix = ".html";
    const qsizetype slash = path.indexOf('/', 1);
    if (slash < 0 || path.indexOf('/', slash + 1) >= 0)
        return 0;
    const QByteArrayView name = QByteArrayView(path).sliced(slash + 1);
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return 0;
    const QByteArrayView digits = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.isEmpty() || digits.size() > 9 || digits.front() == '0'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return digits.toInt();
}

} // namespace

AppWebServerSession::AppWebServerSession(const std::shared_ptr<AppDatabase>& library,
                                         const WebSharingSettings& settings)
    : mDB(library)
    , mSettings(settings)
    , mContext(std::make_unique<QObject>())
{
    if (!mDB || !mDB->isValid())
        return;
    mLibraryFolder = mDB->rootFolder();
    if (!mLibraryFolder.isNull())
        mWebFolder = FolderItem(QDir(mLibraryFolder.path()).filePath(kWebFolderName));
}

AppWebServerSession::~AppWebServerSession()
{
    tearDown();
}

bool AppWebServerSession::isValid() const
{
    return mDB && mDB->isValid() && !mWebFolder.isNull() && !mTornDown;
}

bool AppWebServerSession::p_fail(const QString& message)
{
    mErrorMessage = message;
    setError(Status::NotStarted);
    return false;
}

QString AppWebServerSession::p_settingsProblem() const
{
    const QHostAddress address(mSettings.address);
    if (address.isNull())
        return QStringLiteral("The address \"%1\" is not an address of this computer.").arg(mSettings.address);
    if (mSettings.sharesOnNetwork() && (mSettings.user.isEmpty() || !mSettings.hasPassword()))
        return QStringLiteral("Sharing on the network needs a user name and a password.");
    return QString();
}

bool AppWebServerSession::startSession()
{
    mErrorMessage.clear();
    libraryError = 0;
    if (!isValid())
        return p_fail(QStringLiteral("The library is not open."));
    // A "dbweb" of someone else's is never emptied or served.
    // A folder being removed is ours: the worker waits for the removal.
    const QDir web(mWebFolder.path());
    if (!AppDBWebPagesCreator::isBeingRemoved(mWebFolder)
        && (QFileInfo(mWebFolder.path()).isSymLink()
            || (web.exists() && !QFile::exists(web.filePath(AppDBWebPagesCreator::kMarkerName)))
            || (QFileInfo::exists(mWebFolder.path()) && !web.exists())))
        return p_fail(QStringLiteral("The library folder holds a \"dbweb\" that Folvane did not make; remove it to "
                                     "share this library."));
    if (const QString problem = p_settingsProblem(); !problem.isEmpty())
        return p_fail(problem);
    if (!mCreator) {
        mCreator = std::make_unique<AppDBWebPagesCreator>(mWebFolder, mLibraryFolder);
        mCreator->setBooksPerPage(mBooksPerPage);
        mCreator->testOnlySetBeforePage(mBeforePage);
        mWebFiles = std::make_unique<WebFolderCache>(mCreator->folderVersions());
        mCreator->start([](const AppDBWebPagesCreator::FirstPage& first) { return m_createIndexPage(first); });
    }
    mWanted = true;
    mReportStop = false;
    p_advance();
    return true;
}

void AppWebServerSession::stopSession()
{
    if (!mWanted && !mServer)
        return;
    mWanted = false;
    mReportStop = true;
    if (mServer)
        p_retire();
    p_advance();
}

void AppWebServerSession::applySettings(const WebSharingSettings& settings)
{
    mSettings = settings;
    if (!mWanted || mTornDown)
        return;                                      // the next start takes them
    mErrorMessage.clear();
    libraryError = 0;
    if (mServer)
        p_retire();
    p_advance();
}

void AppWebServerSession::p_advance()
{
    if (mTornDown)
        return;
    if (!mWanted) {
        // A stop asked for is done once the last server has ended.
        if (mReportStop && !mServer && mRetiring.empty() && !mCertificateThread) {
            mReportStop = false;
            p_report();
        }
        return;
    }
    // Wanted: one step at a time, each after the one before has reported.
    if (mServer || !mRetiring.empty() || mCertificateThread)
        return;
    if (const QString problem = p_settingsProblem(); !problem.isEmpty()) {
        p_giveUp(problem);
        return;
    }
    if (mSettings.sharesOnNetwork() && !QFile::exists(mSettings.certificatePath())) {
        // The certificate is made once, off the event-loop thread; listening follows.
        const WebSharingSettings settings = mSettings;
        auto why = std::make_shared<QString>();
        auto made = std::make_shared<bool>(false);
        // The outcome reaches the session's thread through the thread's end (marked).
        mCertificateThread = QThread::create([settings, why, made] {
            *made = settings.makeCertificate(why.get());
            ThreadHandOver::give(made.get());
        });
        QObject::connect(mCertificateThread, &QThread::finished, mContext.get(), [this, why, made] {
            ThreadHandOver::take(made.get());
            mCertificateThread->deleteLater();
            mCertificateThread = nullptr;
            if (!*made && mWanted)
                p_giveUp(*why);
            else
                p_advance();
        });
        mCertificateThread->start();
        return;
    }
    mServer = std::make_unique<HTTP::ServerThread>(p_makeServer());
    HTTP::ServerThread* server = mServer.get();
    server->listen([this, server](const HTTP::ServerThread::Outcome& outcome) { p_listened(server, outcome); });
}

std::unique_ptr<AppDBWebServer> AppWebServerSession::p_makeServer()
{
    auto server = std::make_unique<AppDBWebServer>(mWebFolder);
    server->setNetworkInterface(QHostAddress(mSettings.address));
    server->setPort(mSettings.port);
    // Read-only: no request takes a body (GET and HEAD only), so one that
    // announces a body is refused before a byte of it is read.
    HTTP::ServerLimits limits = mLimits.value_or(HTTP::ServerLimits());
    limits.maxBodyBytes = 0;
    server->setLimits(limits);
    if (mSettings.sharesOnNetwork()) {
        server->setConnectionType(HTTP::ConnectionTypes::TLSv1);
        server->setCertificateFile(FolderItem(mSettings.certificatePath()));
        const WebSharingSettings settings = mSettings;
        server->setPasswordCheck(settings.user.toUtf8(),
                                 [settings](const QByteArray& password) { return settings.passwordMatches(password); });
    }
    // The session outlives every server it made: tearDown() waits for them.
    server->setRequestHandler([this](const std::shared_ptr<HTTP::Request>& request) {
        return m_serverRequestReceived(request);
    });
    return server;
}

void AppWebServerSession::p_listened(HTTP::ServerThread* server, const HTTP::ServerThread::Outcome& outcome)
{
    if (server != mServer.get())
        return;                                      // a server already asked to stop
    if (!outcome.listening) {
        p_giveUp(QStringLiteral("The web server could not listen on %1:%2: %3")
                     .arg(mSettings.address)
                     .arg(mSettings.port)
                     .arg(outcome.why.isEmpty() ? QStringLiteral("unknown reason") : outcome.why));
        return;
    }
    mListening = true;
    mAddress = outcome.address;
    mPort = outcome.port;
    p_report();
}

void AppWebServerSession::p_retire()
{
    mListening = false;
    mAddress.clear();
    mPort = 0;
    HTTP::ServerThread* server = mServer.get();
    mRetiring.push_back(std::move(mServer));
    server->stop([this, server] { p_retired(server); });
}

void AppWebServerSession::p_retired(HTTP::ServerThread* server)
{
    for (auto it = mRetiring.begin(); it != mRetiring.end(); ++it) {
        if (it->get() == server) {
            // Called from the object's own report: it goes after it.
            it->release()->deleteLater();
            mRetiring.erase(it);
            break;
        }
    }
    p_advance();
}

void AppWebServerSession::p_giveUp(const QString& message)
{
    p_fail(message);
    mWanted = false;
    mReportStop = false;                             // the failure is the report
    if (mServer)
        p_retire();
    p_report();
}

void AppWebServerSession::p_report()
{
    if (mStatusHandler)
        mStatusHandler();
}

void AppWebServerSession::tearDown()
{
    if (mTornDown)
        return;
    mTornDown = true;
    mWanted = false;
    mListening = false;
    if (mCertificateThread) {
        mCertificateThread->wait();
        delete mCertificateThread;
        mCertificateThread = nullptr;
    }
    // The worker first: a request waiting for it is answered at once, so
    // stopping the servers does not wait on that request.
    if (mCreator)
        mCreator->stop();
    mServer.reset();                                 // each waits for its thread to end
    mRetiring.clear();
    mContext.reset();                                // no report comes after this
    mWebFiles.reset();
    mCreator.reset();
    // Only a folder of ours goes, with everything in it, on a worker.
    AppDBWebPagesCreator::removeFolder(mWebFolder);
}

QString AppWebServerSession::IPAddress() const
{
    return mListening ? mAddress.toString() : QString();
}

quint16 AppWebServerSession::port() const
{
    return mListening ? mPort : 0;
}

QString AppWebServerSession::beginHTMLPage(const QString& title, int depth)
{
    const QString name = htmlEscaped(AppModelEnvironment::shared()->bundleName());
    QString head = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\" />");
    head += title.isEmpty() ? QStringLiteral("<title>") + name + QStringLiteral(" - Web Server</title>")
                            : QStringLiteral("<title>") + htmlTextEscaped(title) + QStringLiteral("</title>");
    head += QStringLiteral("<meta name=\"generator\" content=\"") + name + QStringLiteral("\" />");
    head += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" media=\"screen\" href=\"")
          + QStringLiteral("../").repeated(qMax(0, depth)) + QStringLiteral("webpage.css\" /></head>");
    return head;
}

QByteArray AppWebServerSession::m_createIndexPage(const AppDBWebPagesCreator::FirstPage& first)
{
    QString text = beginHTMLPage(QString(), 0);
    text += QStringLiteral("<body><div class='header' id='header'><img src='appicon.png' alt='Folvane Icon'/><p>")
          + htmlTextEscaped(first.snapshot.headerText) + QStringLiteral("</p></div><div class='leftbar' id='leftbar'>");
    const auto genreLink = [](const QString& genre) -> QString {
        return QStringLiteral("<a href='{gnr:") + QString::fromLatin1(QUrl::toPercentEncoding(genre))
             + QStringLiteral("}'>") + htmlTextEscaped(genre) + QStringLiteral("</a>");
    };
    const QString uncatalogued = QString(AppDBWebPagesCreator::kUncataloguedLabel);
    for (const QString& genre : first.snapshot.genres) {
        if (genre.isEmpty()) {
            const bool selected = first.genre == std::nullopt && first.status == AppDBWebPagesCreator::FirstPage::Status::Ready;
            text += selected ? QStringLiteral("<lisel>") + genreLink(uncatalogued) + QStringLiteral("</lisel>")
                             : QStringLiteral("<li>") + genreLink(uncatalogued) + QStringLiteral("</li>");
            continue;
        }
        const bool selected = first.genre && first.genre->compare(genre, Qt::CaseSensitive) == 0;
        text += selected ? QStringLiteral("<lisel>") + genreLink(genre) + QStringLiteral("</lisel>")
                         : QStringLiteral("<li>") + genreLink(genre) + QStringLiteral("</li>");
    }
    text += QStringLiteral("</div><iframe name='bookslist' src='") + htmlEscaped(first.page)
          + QStringLiteral("' class='rightcontent' id='rightcontent'></iframe></body></html>");
    return text.toUtf8();
}

std::shared_ptr<HTTP::Response> AppWebServerSession::m_serverRequestReceived(
    const std::shared_ptr<HTTP::Request>& request)
{
    if (request->method() != HTTP::RequestMethod::GET && request->method() != HTTP::RequestMethod::HEAD)
        return nullptr;
    if (!request->checkedPath() || !mCreator)
        return nullptr;
    // Nothing is served from a folder still being emptied or filled: the
    // request is answered once it is prepared, its I/O thread free meanwhile.
    if (!mCreator->isPrepared()) {
        auto later = HTTP::LaterResponse::create();
        mCreator->whenPrepared([this, request, later] { later->answer(p_preparedResponse(request)); });
        return HTTP::Responses::laterResponse(later);
    }
    return p_preparedResponse(request);
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_preparedResponse(const std::shared_ptr<HTTP::Request>& request)
{
    const QByteArray path = *request->checkedPath();
    if (!mCreator->isPrepared())
        return HTTP::Responses::getErrorResponse(503, path);  // the worker ended first
    if (path == "/" || path == "/index.html")
        return p_indexResponse(request, std::nullopt);
    if (const std::optional<QString> genre = genreOfPath(path))
        return p_indexResponse(request, genre);
    if (path.startsWith("/book/"))
        return p_bookFileResponse(request, path);
    return p_webFolderResponse(request, path);
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_webFolderResponse(
    const std::shared_ptr<HTTP::Request>& request, const QByteArray& path,
    const std::shared_ptr<HTTP::LaterResponse>& waiting)
{
    // The folder under the web folder that the path goes into.
    const auto folderOf = [&path] { return QString::fromUtf8(path.mid(1, path.indexOf('/', 1) - 1)); };
    // A file found missing before, where nothing appeared since (nor can a
    // genre being written bring it meanwhile).
    if (mWebFiles->knownMissing(path) && (!mCreator->isWritingAny() || !mCreator->isWriting(folderOf())))
        return nullptr;
    // A whole file that was read before and still stands comes from memory.
    const bool whole = !request->hasHeader("Range") && !request->hasHeader("If-Range");
    if (whole) {
        if (auto kept = mWebFiles->find(path))
            return kept;
    }
    const QString folder = folderOf();
    const QString file = mWebFolder.path() + QString::fromUtf8(path);
    const WebFolderVersions::Version looked = mCreator->folderVersions().of(file);
    FolderItem item = HTTP::BaseServer::fileInFolder(mWebFolder.path(), *request);
    if (item.isNull() && mCreator->isWriting(folder)) {
        // A later page of a genre still being written: answered once the
        // worker has written it, or has ended the genre without it; a page
        // past the genre's end at once. One answer waits, however many
        // pages go by: a wait that goes on is the same answer asked again.
        const int page = listPageOfPath(path);
        if (page < 0)
            return nullptr;
        const std::shared_ptr<HTTP::LaterResponse> later = waiting ? waiting : HTTP::LaterResponse::create();
        const auto lookAgain = [this, request, path, later] { p_lookAgain(request, path, later); };
        switch (mCreator->whenPageWritten(folder, page, lookAgain, [later] { return later->isAbandoned(); })) {
        case AppDBWebPagesCreator::PageWait::Waiting:
            return HTTP::Responses::laterResponse(later);
        case AppDBWebPagesCreator::PageWait::PastTheEnd:
            return nullptr;
        case AppDBWebPagesCreator::PageWait::LookAgain:
            // Written, or the genre ended, between the look and the question.
            item = HTTP::BaseServer::fileInFolder(mWebFolder.path(), *request);
            break;
        }
    }
    if (item.isNull()) {
        mWebFiles->storeMissing(path, file, looked);
        return nullptr;
    }
    if (item.isFolder() || item.name() == QLatin1String(AppDBWebPagesCreator::kMarkerName))
        return nullptr;
    // The file's version is taken before it is looked at, so a file the
    // worker changes meanwhile is never kept under the new one.
    const WebFolderVersions::Version version = mCreator->folderVersions().of(item.path());
    const auto before = whole ? WebFolderCache::stampOf(QFile::encodeName(item.path())) : std::nullopt;
    auto response = HTTP::Responses::getFileResponse(item, *request);
    if (response && before)
        mWebFiles->store(path, item.path(), *before, version, *response);
    return response;
}

void AppWebServerSession::p_lookAgain(const std::shared_ptr<HTTP::Request>& request, const QByteArray& path,
                                      const std::shared_ptr<HTTP::LaterResponse>& later)
{
    std::shared_ptr<HTTP::Response> response = p_webFolderResponse(request, path, later);
    if (!response || response->Later != later)
        later->answer(std::move(response));
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_indexResponse(const std::shared_ptr<HTTP::Request>& request,
                                                                     const std::optional<QString>& genre)
{
    if (std::optional<AppDBWebPagesCreator::FirstPage> first = mCreator->firstPageNow(genre))
        return p_indexAnswer(*request, *first);
    // The genre is to be built: answered when its first page is written.
    auto later = HTTP::LaterResponse::create();
    mCreator->firstPageLater(genre, [request, later](const AppDBWebPagesCreator::FirstPage& first) {
        later->answer(p_indexAnswer(*request, first));
    });
    return HTTP::Responses::laterResponse(later);
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_indexAnswer(const HTTP::Request& request,
                                                                   const AppDBWebPagesCreator::FirstPage& first)
{
    using Status = AppDBWebPagesCreator::FirstPage::Status;
    switch (first.status) {
    case Status::UnknownGenre: return nullptr;       // 404, and nothing written
    case Status::Stopped: return HTTP::Responses::getErrorResponse(503, *request.checkedPath());
    case Status::Ready:
    case Status::NoPages: break;
    }
    auto response = HTTP::Responses::getDataResponse(m_createIndexPage(first), "text/html; charset=utf-8",
                                                      request.byteRange());
    response->Path = request.Path;
    // Made anew for every request: never kept by a cache.
    response->setHeader("Cache-Control", "no-store");
    return response;
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_bookFileResponse(const std::shared_ptr<HTTP::Request>& request,
                                                                        const QByteArray& path)
{
    // "/book/<resource id>/<place>/<file name>", exactly as a page wrote it.
    const QList<QByteArray> parts = path.mid(6).split('/');
    if (parts.size() != 3)
        return nullptr;
    bool idOK = false;
    bool placeOK = false;
    const qint64 id = parts.at(0).toLongLong(&idOK);
    const int place = parts.at(1).toInt(&placeOK);
    if (!idOK || !placeOK)
        return nullptr;
    const auto published = mCreator->publishedFile(id, place);
    if (!published || published->name.toUtf8() != parts.at(2))
        return nullptr;
    // Opened as it stands, never through a link, and only inside the
    // library's folder: a file replaced by a link since its page was
    // written is not there. A format kept where the user left it, outside
    // the library, is confined to its own folder the same way.
    const QString library = QDir::cleanPath(mLibraryFolder.path()) + u'/';
    const QString file = QDir::cleanPath(published->path);
    const QString folder = file.startsWith(library) ? mLibraryFolder.path() : QFileInfo(file).absolutePath();
    return HTTP::Responses::getFileInFolderResponse(folder, file, *request);
}
