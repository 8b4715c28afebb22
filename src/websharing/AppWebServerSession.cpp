#include "websharing/AppWebServerSession.h"

#include "core/FileUtilities.h"
#include "core/HtmlEscape.h"
#include "http/BaseServer.h"
#include "http/Request.h"
#include "http/Response.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "websharing/AppDBWebServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QThread>
#include <QUrl>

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

} // namespace

AppWebServerSession::AppWebServerSession(const std::shared_ptr<AppDatabase>& library,
                                         const WebSharingSettings& settings)
    : mDB(library)
    , mSettings(settings)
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
    libraryError = 1;
    return false;
}

bool AppWebServerSession::startSession()
{
    mErrorMessage.clear();
    libraryError = 0;
    if (!isValid())
        return p_fail(QStringLiteral("The library is not open."));
    // A "dbweb" of someone else's is never emptied or served.
    const QDir web(mWebFolder.path());
    if (QFileInfo(mWebFolder.path()).isSymLink()
        || (web.exists() && !QFile::exists(web.filePath(AppDBWebPagesCreator::kMarkerName)))
        || (QFileInfo::exists(mWebFolder.path()) && !web.exists()))
        return p_fail(QStringLiteral("The library folder holds a \"dbweb\" that Folvane did not make; remove it to "
                                     "share this library."));
    const QHostAddress address(mSettings.address);
    if (address.isNull())
        return p_fail(QStringLiteral("The address \"%1\" is not an address of this computer.").arg(mSettings.address));
    if (mSettings.sharesOnNetwork() && (mSettings.user.isEmpty() || !mSettings.hasPassword()))
        return p_fail(QStringLiteral("Sharing on the network needs a user name and a password."));
    if (!p_ensureServer())
        return false;
    if (!mCreator) {
        mCreator = std::make_unique<AppDBWebPagesCreator>(mWebFolder, mLibraryFolder);
        mCreator->setBooksPerPage(mBooksPerPage);
        mCreator->start([](const AppDBWebPagesCreator::FirstPage& first) { return m_createIndexPage(first); });
    }
    if (mSettings.sharesOnNetwork() && !QFile::exists(mSettings.certificatePath())) {
        // The certificate is made once, off the event-loop thread; listening follows.
        if (mCertificateThread)
            return true;
        const WebSharingSettings settings = mSettings;
        auto why = std::make_shared<QString>();
        auto made = std::make_shared<bool>(false);
        mCertificateThread = QThread::create([settings, why, made] { *made = settings.makeCertificate(why.get()); });
        QObject::connect(mCertificateThread, &QThread::finished, mServer.get(), [this, why, made] {
            mCertificateThread->deleteLater();
            mCertificateThread = nullptr;
            if (!*made)
                p_fail(*why);
            else
                p_listen();
            if (mStatusHandler)
                mStatusHandler();
        });
        mCertificateThread->start();
        return true;
    }
    return p_listen();
}

bool AppWebServerSession::p_ensureServer()
{
    if (mServer)
        return true;
    mServer = std::make_unique<AppDBWebServer>(mWebFolder);
    mServer->setNetworkInterface(QHostAddress(mSettings.address));
    mServer->setPort(mSettings.port);
    if (mLimits)
        mServer->setLimits(*mLimits);
    if (mSettings.sharesOnNetwork()) {
        mServer->setConnectionType(HTTP::ConnectionTypes::TLSv1);
        mServer->setCertificateFile(FolderItem(mSettings.certificatePath()));
        const WebSharingSettings settings = mSettings;
        mServer->setPasswordCheck(settings.user.toUtf8(),
                                  [settings](const QByteArray& password) { return settings.passwordMatches(password); });
    }
    mServer->setRequestHandler([this](const std::shared_ptr<HTTP::Request>& request) {
        return m_serverRequestReceived(request);
    });
    return true;
}

bool AppWebServerSession::p_listen()
{
    QString reason;
    mServer->setLogHandler([&reason](const QString& line, int level) {
        if (level >= 3)
            reason = line.trimmed();
    });
    const bool listening = mServer->listen();
    mServer->setLogHandler(nullptr);
    if (!listening)
        return p_fail(QStringLiteral("The web server could not listen on %1:%2: %3")
                          .arg(mSettings.address)
                          .arg(mSettings.port)
                          .arg(reason.isEmpty() ? QStringLiteral("unknown reason") : reason));
    return true;
}

void AppWebServerSession::stopSession()
{
    if (mServer)
        mServer->stopListening();
}

void AppWebServerSession::tearDown()
{
    if (mTornDown)
        return;
    mTornDown = true;
    if (mCertificateThread) {
        mCertificateThread->wait();
        delete mCertificateThread;
        mCertificateThread = nullptr;
    }
    // The worker first: a request waiting for it is answered at once, so
    // stopping the server does not wait on that request.
    if (mCreator)
        mCreator->stop();
    if (mServer)
        mServer->stopListening();
    mServer.reset();
    mCreator.reset();
    // Only a folder of ours goes, with everything in it.
    if (!mWebFolder.isNull() && QDir(mWebFolder.path()).exists() && !QFileInfo(mWebFolder.path()).isSymLink()
        && QFile::exists(QDir(mWebFolder.path()).filePath(AppDBWebPagesCreator::kMarkerName)))
        ZNTCoreLib::recursiveDelete(mWebFolder);
}

QString AppWebServerSession::IPAddress() const
{
    return isRunning() ? mServer->networkInterface().toString() : QString();
}

bool AppWebServerSession::isRunning() const
{
    return mServer && mServer->isListening();
}

quint16 AppWebServerSession::port() const
{
    return isRunning() ? mServer->serverPort() : 0;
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
    const std::optional<QByteArray> path = request->checkedPath();
    if (!path || !mCreator)
        return nullptr;
    // Nothing is served from a folder still being emptied or filled.
    if (!mCreator->waitUntilPrepared(kFirstPageWaitMs))
        return HTTP::BaseServer::getErrorResponse(503, *path);
    if (*path == "/" || *path == "/index.html")
        return p_indexResponse(request, std::nullopt);
    if (const std::optional<QString> genre = genreOfPath(*path))
        return p_indexResponse(request, genre);
    if (path->startsWith("/book/"))
        return p_bookFileResponse(request, *path);
    return p_webFolderResponse(request, *path);
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_webFolderResponse(const std::shared_ptr<HTTP::Request>& request,
                                                                         const QByteArray& path)
{
    // A whole file that was read before and still stands comes from memory;
    // the generation is taken before the folder is looked at, so a file the
    // worker changes meanwhile is never kept under the new one.
    const bool whole = !request->hasHeader("Range") && !request->hasHeader("If-Range");
    const quint64 generation = mCreator->folderGeneration();
    if (whole) {
        if (auto kept = mWebFiles.find(path, generation))
            return kept;
    }
    FolderItem item = HTTP::BaseServer::fileInFolder(mWebFolder.path(), *request);
    // A later page of a genre still being written: wait for it, once.
    if (item.isNull()
        && mCreator->waitWhileBuilding(QString::fromUtf8(path.mid(1, path.indexOf('/', 1) - 1)), kFirstPageWaitMs))
        item = HTTP::BaseServer::fileInFolder(mWebFolder.path(), *request);
    if (item.isNull() || item.isFolder() || item.name() == QLatin1String(AppDBWebPagesCreator::kMarkerName))
        return nullptr;
    const auto before = whole ? WebFolderCache::stampOf(QFile::encodeName(item.path())) : std::nullopt;
    auto response = HTTP::BaseServer::getFileResponse(item, *request);
    if (response && before)
        mWebFiles.store(path, item.path(), *before, generation, *response);
    return response;
}

std::shared_ptr<HTTP::Response> AppWebServerSession::p_indexResponse(const std::shared_ptr<HTTP::Request>& request,
                                                                     const std::optional<QString>& genre)
{
    const AppDBWebPagesCreator::FirstPage first = mCreator->firstPage(genre, kFirstPageWaitMs);
    using Status = AppDBWebPagesCreator::FirstPage::Status;
    switch (first.status) {
    case Status::UnknownGenre: return nullptr;       // 404, and nothing written
    case Status::Stopped: return HTTP::BaseServer::getErrorResponse(503, *request->checkedPath());
    case Status::TimedOut: return HTTP::BaseServer::getErrorResponse(503, *request->checkedPath());
    case Status::Ready:
    case Status::NoPages: break;
    }
    auto response = HTTP::BaseServer::getDataResponse(m_createIndexPage(first), "text/html; charset=utf-8",
                                                      request->byteRange());
    response->Path = request->Path;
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
    const FolderItem file(published->path);
    if (!file.isFile())
        return nullptr;
    return HTTP::BaseServer::getFileResponse(file, *request);
}
