#include "ui/reader/BookWebEngine.h"

#include "core/FileUtilities.h"
#include "ui/shared/NextPaint.h"
#include "ui/shared/WebEngineProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace BookWebEngine {

namespace {

// Token -> the folder served for it (event-loop thread).
QHash<QString, QString>& servedFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

enum class EngineStart { NotAsked, Asked, Warming, Done };
EngineStart gEngineStart = EngineStart::NotAsked;
bool gBookPageAsked = false;

// The reader's last input (a key, a button, the wheel, the pointer moved,
// a touch) to any window, seen from the start ahead's ask to its end.
class InputWatcher final : public QObject {
public:
    static InputWatcher* shared()
    {
        if (!slot() && QCoreApplication::instance()) {
            slot() = new InputWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(slot());
        }
        return slot();
    }
    static void stop()
    {
        if (slot())
            slot()->deleteLater();
        slot() = nullptr;
    }

    // How much longer the reader must leave the windows alone before a step
    // that holds the event loop; 0 once they did (or no input was seen).
    int idleWaitMs() const
    {
        if (!mLastInput.isValid())
            return 0;
        return int(std::max<qint64>(0, kUserIdleMs - mLastInput.elapsed()));
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::ShortcutOverride:
            mLastInput.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    static QPointer<InputWatcher>& slot()
    {
        static QPointer<InputWatcher> watcher;
        return watcher;
    }
    QElapsedTimer mLastInput;
};

// Runs step once the reader has left the windows alone for kUserIdleMs
// (at once when they have, or when a book's page waits for the engine:
// the reader is then waiting for it), while the start ahead is still on.
void whenReaderIdle(std::function<void()> step)
{
    InputWatcher* watcher = InputWatcher::shared();
    const int waitMs = watcher && !gBookPageAsked ? watcher->idleWaitMs() : 0;
    if (waitMs == 0) {
        step();
        return;
    }
    QTimer::singleShot(waitMs, QCoreApplication::instance(), [step = std::move(step)]() mutable {
        if (gEngineStart == EngineStart::Asked)
            whenReaderIdle(std::move(step));
    });
}

void finishStart()
{
    gEngineStart = EngineStart::Done;
    InputWatcher::stop();
}

bool hasBookProfile()
{
    WebEngineModule::Engine* loaded = WebEngineModule::engineIfLoaded();
    return loaded && loaded->hasBookProfile();
}

// The engine's page process started once, by a page of the books' profile
// that shows nothing and goes when it has loaded (or after a while).
void warmUpPageProcess(WebEngineModule::Engine* loaded)
{
    gEngineStart = EngineStart::Warming;
    InputWatcher::stop();
    loaded->warmUpBookPages([] {
        if (gEngineStart == EngineStart::Warming)
            gEngineStart = EngineStart::Done;
    });
}

} // namespace

QByteArray engineFlags(const QByteArray& given, bool root, bool offscreen)
{
    return WebEngineProcess::engineFlags(given, root, offscreen);
}

void prepareProcess()
{
    WebEngineProcess::prepare();
}

WebEngineModule::Engine* engine()
{
    static bool given = false;
    WebEngineModule::Engine* loaded = WebEngineModule::engine();
    if (loaded && !std::exchange(given, true)) {
        loaded->setBookFiles([](const QUrl& url) -> std::pair<QString, QByteArray> {
            const FolderItem file = servedFile(url);
            if (file.isNull())
                return {};
            return {file.path(), mimeTypeFor(file.name())};
        });
    }
    return loaded;
}

WebEngineModule::Engine* engineIfReady()
{
    return hasBookProfile() ? engine() : nullptr;
}

void whenLoaded(QObject* context, std::function<void(WebEngineModule::Engine* engine)> then)
{
    WebEngineModule::loadAhead(context, [then = std::move(then)](WebEngineModule::Engine*) { then(engine()); });
}

void whenPaintedAndLoaded(QObject* context, std::function<void(WebEngineModule::Engine* engine)> then)
{
    auto* widget = qobject_cast<QWidget*>(context);
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window || !window->isVisible()) {
        whenLoaded(context, std::move(then));
        return;
    }
    afterNextPaint(window, [context = QPointer<QObject>(context), then = std::move(then)]() mutable {
        if (context)
            whenLoaded(context, std::move(then));
    });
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
    InputWatcher::shared();
    firstStep = new QTimer(QCoreApplication::instance());
    firstStep->setSingleShot(true);
    // Not a moment early (a coarse timer may come a twentieth early).
    firstStep->setTimerType(Qt::PreciseTimer);
    // The module loaded on a worker, then two turns of the event loop: the
    // profile (the engine's start), then the first page; each while the
    // reader leaves the windows alone.
    QObject::connect(firstStep, &QTimer::timeout, firstStep, [] {
        firstStep->deleteLater();
        if (hasBookProfile()) {
            // A book came first: nothing is left to start.
            finishStart();
            return;
        }
        WebEngineModule::loadAhead(QCoreApplication::instance(), [](WebEngineModule::Engine*) {
            if (!engine()) {
                // Nothing to start; reading says why.
                finishStart();
                return;
            }
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                whenReaderIdle([] {
                    if (gEngineStart != EngineStart::Asked)
                        return;
                    if (hasBookProfile()) {
                        finishStart();
                        return;
                    }
                    engine()->makeBookProfile();
                    QTimer::singleShot(kStepGapMs, QCoreApplication::instance(), [] {
                        whenReaderIdle([] {
                            if (gEngineStart != EngineStart::Asked)
                                return;
                            if (gBookPageAsked)
                                finishStart();   // the book's page starts the page process
                            else
                                warmUpPageProcess(engine());
                        });
                    });
                });
            });
        });
    });
    firstStep->start(afterMs);
}

void bookPageAsked()
{
    gBookPageAsked = true;
}

void startAfterPaint(QWidget* shown, int afterMs)
{
    static bool asked = false;
    if (!shown || gEngineStart != EngineStart::NotAsked || std::exchange(asked, true))
        return;
    InputWatcher::shared();                          // the reader's input from now on
    afterNextPaint(shown, [afterMs] { startSoon(afterMs); });
}

void afterNextPaint(QWidget* widget, std::function<void()> then)
{
    NextPaint::afterNextPaint(widget, std::move(then));
}

bool isStarted()
{
    return gEngineStart == EngineStart::Done || (gEngineStart == EngineStart::NotAsked && hasBookProfile());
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
    const FolderItem item = ZNTCoreLib::zntFolderitemFromRelativeFilePath(path, FolderItem(*folder));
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

bool isRequestAllowed(const QUrl& url, const QString& token)
{
    return isPaneUrl(url, token) || url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

} // namespace BookWebEngine
