#include "ui/reader/BookWebEngine.h"

#include "core/FileUtilities.h"
#include "ui/shared/WebEngineProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWidget>
#include <utility>

namespace BookWebEngine {

namespace {

// Token -> the folder served for it (event-loop thread).
QHash<QString, QString>& servedFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

class BookSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const FolderItem file = servedFile(job->requestUrl());
        if (file.isNull()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The engine reads the opened file on its own thread; the job owns it.
        auto* device = new QFile(file.path(), job);
        if (!device->open(QIODevice::ReadOnly)) {
            delete device;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(mimeTypeFor(file.name()), device);
    }
};

class BookRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    BookRequestInterceptor(const QString& token, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), mToken(token)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const bool allowed = isPaneUrl(url, mToken) || url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
        info.block(!allowed);
    }

private:
    const QString mToken;
};

// The whole profile's filter, under every page's own: whatever page of the
// books' profile asks (one the engine made itself included), nothing but
// the books' scheme and data: is ever fetched.
class BookProfileFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        info.block(scheme.compare(kScheme, Qt::CaseInsensitive) != 0
                   && scheme.compare(QLatin1String("data"), Qt::CaseInsensitive) != 0);
    }
};

// Runs its function once, on the turn of the event loop after the first
// paint of its widget that it sees, and goes; it goes with the widget.
class NextPaintWatcher final : public QObject {
public:
    NextPaintWatcher(QWidget* widget, std::function<void()> then) : QObject(widget), mThen(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint && mThen) {
            // The paint goes on as it would; the function runs once it is through.
            QTimer::singleShot(0, parent(), std::exchange(mThen, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> mThen;
};

enum class EngineStart { NotAsked, Asked, Warming, Done };
EngineStart gEngineStart = EngineStart::NotAsked;

QPointer<QWebEngineProfile>& sharedProfile()
{
    static QPointer<QWebEngineProfile> shared;
    return shared;
}

// The engine's page process started once, by a page of the books' profile
// that shows nothing and goes when it has loaded (or after a while).
void warmUpPageProcess()
{
    gEngineStart = EngineStart::Warming;
    auto* page = new QWebEnginePage(profile(), QCoreApplication::instance());
    const auto done = [page] {
        if (gEngineStart == EngineStart::Warming)
            gEngineStart = EngineStart::Done;
        page->deleteLater();
    };
    QObject::connect(page, &QWebEnginePage::loadFinished, page, done);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page, done);
    QTimer::singleShot(10'000, page, done);
    page->setHtml(QStringLiteral("<html><body></body></html>"));
}

} // namespace

void registerScheme()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    QWebEngineUrlScheme scheme{QByteArray(kScheme.data(), kScheme.size())};
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure origin per token. Not a local scheme: local pages may not load
    // each other once file access is off; what a page reaches is the
    // interceptor's to say.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray engineFlags(const QByteArray& given, bool root, bool offscreen)
{
    return WebEngineProcess::engineFlags(given, root, offscreen);
}

void prepareProcess()
{
    registerScheme();
    WebEngineProcess::prepare();
}

void startSoon(int afterMs)
{
    // One timer for the first step: a later call may bring it forward.
    static QPointer<QTimer> firstStep;
    if (gEngineStart == EngineStart::Asked && firstStep && firstStep->remainingTime() > afterMs)
        firstStep->start(afterMs);
    if (gEngineStart != EngineStart::NotAsked)
        return;
    gEngineStart = EngineStart::Asked;
    firstStep = new QTimer(QCoreApplication::instance());
    firstStep->setSingleShot(true);
    // Two turns of the event loop: the profile (the engine's start), then
    // the first page.
    QObject::connect(firstStep, &QTimer::timeout, firstStep, [] {
        firstStep->deleteLater();
        if (sharedProfile()) {
            // A book came first: nothing is left to start.
            gEngineStart = EngineStart::Done;
            return;
        }
        profile();
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (gEngineStart == EngineStart::Asked)
                warmUpPageProcess();
        });
    });
    firstStep->start(afterMs);
}

void startAfterPaint(QWidget* shown, int afterMs)
{
    static bool asked = false;
    if (!shown || gEngineStart != EngineStart::NotAsked || std::exchange(asked, true))
        return;
    afterNextPaint(shown, [afterMs] { startSoon(afterMs); });
}

void afterNextPaint(QWidget* widget, std::function<void()> then)
{
    if (!widget || !then)
        return;
    new NextPaintWatcher(widget, std::move(then));
    widget->update();
}

bool isStarted()
{
    return gEngineStart == EngineStart::Done || (gEngineStart == EngineStart::NotAsked && sharedProfile());
}

void collectGarbage(QWebEnginePage* page)
{
    if (page)
        page->runJavaScript(QStringLiteral("typeof gc === 'function' && gc()"), QWebEngineScript::ApplicationWorld);
}

QWebEngineProfile* profile()
{
    QPointer<QWebEngineProfile>& shared = sharedProfile();
    if (shared)
        return shared;
    // Off the record (no name): nothing of a book is kept on disk.
    auto* made = new QWebEngineProfile(QCoreApplication::instance());
    made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    made->setSpellCheckEnabled(false);
    QWebEngineSettings* settings = made->settings();
    using S = QWebEngineSettings;
    for (const S::WebAttribute off :
         {S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
          S::PluginsEnabled, S::PdfViewerEnabled, S::LocalContentCanAccessFileUrls, S::LocalContentCanAccessRemoteUrls,
          S::LocalStorageEnabled, S::XSSAuditingEnabled, S::HyperlinkAuditingEnabled, S::AutoLoadIconsForPage,
          S::TouchIconsEnabled, S::FullScreenSupportEnabled, S::ScreenCaptureEnabled, S::WebGLEnabled,
          S::Accelerated2dCanvasEnabled, S::DnsPrefetchEnabled, S::NavigateOnDropEnabled})
        settings->setAttribute(off, false);
    settings->setAttribute(S::PlaybackRequiresUserGesture, true);
    settings->setAttribute(S::AutoLoadImages, true);
    // Links of other schemes (mailto) clicked by the reader reach the page's
    // navigation check, which hands them to the system or drops them.
    settings->setUnknownUrlSchemePolicy(S::AllowUnknownUrlSchemesFromUserInteraction);
    made->installUrlSchemeHandler(QByteArray(kScheme.data(), kScheme.size()), new BookSchemeHandler(made));
    made->setUrlRequestInterceptor(new BookProfileFilter(made));
    QObject::connect(made, &QWebEngineProfile::downloadRequested, made,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    shared = made;
    return made;
}

QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

void serve(const QString& token, const FolderItem& folder)
{
    if (folder.isNull())
        withdraw(token);
    else
        servedFolders().insert(token.toLower(), folder.path());
}

void withdraw(const QString& token)
{
    servedFolders().remove(token.toLower());
}

QUrl pageUrl(const QString& token, const QString& path, const QString& fragment)
{
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(token);
    url.setPath(QLatin1Char('/') + path, QUrl::DecodedMode);
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::DecodedMode);
    return url;
}

bool isPaneUrl(const QUrl& url, const QString& token)
{
    return url.isValid() && !token.isEmpty() && url.scheme().compare(kScheme, Qt::CaseInsensitive) == 0
        && url.host().compare(token, Qt::CaseInsensitive) == 0 && url.port() == -1 && url.userInfo().isEmpty();
}

QString panePath(const QUrl& url, const QString& token)
{
    if (!isPaneUrl(url, token))
        return QString();
    QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

FolderItem servedFile(const QUrl& url)
{
    if (url.scheme().compare(kScheme, Qt::CaseInsensitive) != 0)
        return FolderItem();
    const QString token = url.host().toLower();
    const auto folder = servedFolders().constFind(token);
    if (folder == servedFolders().cend() || !isPaneUrl(url, token))
        return FolderItem();
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.contains(QChar(0)))
        return FolderItem();
    const FolderItem item = ZNTCoreLib::zntFolderitemFromRelativePath(path, FolderItem(*folder));
    if (item.isNull())
        return FolderItem();
    // Links are followed to their end: what is served lies inside the
    // folder, whatever a package planted there.
    const QString root = QFileInfo(*folder).canonicalFilePath();
    const QFileInfo target(QFileInfo(item.path()).canonicalFilePath());
    if (root.isEmpty() || !target.filePath().startsWith(root + QLatin1Char('/')) || !target.isFile())
        return FolderItem();
    return FolderItem(target.filePath());
}

QByteArray mimeTypeFor(const QString& fileName)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArray("application/octet-stream");
}

QWebEngineUrlRequestInterceptor* newInterceptor(const QString& token, QObject* parent)
{
    return new BookRequestInterceptor(token, parent);
}

} // namespace BookWebEngine
