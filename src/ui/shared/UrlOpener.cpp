/*
 * Checks addresses and files before handing them to the desktop, and asks the file manager over
 * D-Bus to show files. openExternal(), openResource() and the folder functions end in hand(),
 * which calls the system's opener; revealing files asks the bus first and falls back to
 * revealFolder() when that fails. Two hooks held in function statics, set by the testOnly
 * functions, take the place of the opener and of the bus call for a single file.
 */
#include "ui/shared/UrlOpener.h"

#include "base/ZNTBundledApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace UrlOpener {
namespace {

std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> hook;
    return hook;
}

bool hand(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

FileManagerCall& fileManagerCall()
{
    static FileManagerCall hook;
    return hook;
}

// A file manager that is not running may be started by the bus first.
constexpr int kFileManagerTimeoutMs = 10000;

// Calls answer once: before returning when there is no session bus, otherwise from the event loop
// when the reply, an error or the timeout arrives.
void askFileManager(const QList<QUrl>& files, std::function<void(bool)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList addresses;
    for (const QUrl& file : files)
        addresses.append(file.toString(QUrl::FullyEncoded));
    call << addresses << QString();                  // no start-up id
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
    // The watcher is also the connection's context and deletes itself after answering, so nothing
    // else has to hold it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         answer(!finished->isError());
                         finished->deleteLater();
                     });
}

} // namespace

bool isExternal(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                     || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // The scheme alone is not enough: "mailto:" has an empty path and is refused, as is a web
    // address without a host.
    if (web)
        return !url.host().isEmpty();
    return scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 && !url.path().isEmpty();
}

bool openExternal(const QUrl& url)
{
    return isExternal(url) && hand(url);
}

bool isOwnResource(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const FolderItem resources = ZNTApplicationLib::ZNTBundledApp::shared().resourceFolder();
    if (resources.isNull())
        return false;
    // Links resolved: a link inside the resources that points out is no resource.
    const QString root = QFileInfo(resources.path()).canonicalFilePath();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // Canonical paths are empty for missing files, so those are refused. The added slash keeps out
    // siblings: with root /a/res, /a/res/x.html passes and /a/res-old/x.html does not.
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

bool openResource(const FolderItem& file)
{
    if (file.isNull())
        return false;
    const QUrl url = QUrl::fromLocalFile(file.path());
    return isOwnResource(url) && hand(url);
}

bool revealFolder(const FolderItem& folder)
{
    return !folder.isNull() && folder.isFolder() && revealFoundFolder(folder);
}

bool revealFoundFolder(const FolderItem& folder)
{
    return !folder.isNull() && hand(QUrl::fromLocalFile(folder.path()));
}

bool revealFile(const FolderItem& file)
{
    if (file.isNull() || !file.exists())
        return false;
    const QUrl address = QUrl::fromLocalFile(QFileInfo(file.path()).absoluteFilePath());
    const FolderItem folder = file.parent();
    // Holds the folder by value because the answer may come after this function has returned.
    auto fallBack = [folder](bool shown) {
        if (!shown)
            revealFolder(folder);
    };
    if (fileManagerCall())
        fileManagerCall()(address, fallBack);
    else
        askFileManager({address}, fallBack);
    return true;
}

bool revealFiles(const QList<FolderItem>& files)
{
    QList<QUrl> addresses;
    QList<FolderItem> folders;
    for (const FolderItem& file : files) {
        if (file.isNull())
            continue;
        const QUrl address = QUrl::fromLocalFile(QFileInfo(file.path()).absoluteFilePath());
        // Compared as absolute addresses, so a file listed twice is asked for once. Three files,
        // two of them in one folder, give three addresses and two fallback folders.
        if (addresses.contains(address))
            continue;
        addresses.append(address);
        if (!folders.contains(file.parent()))
            folders.append(file.parent());
    }
    if (addresses.isEmpty())
        return false;
    // A single address left after duplicates takes revealFile()'s path, which does check that the
    // file exists and may return false.
    if (addresses.size() == 1)
        return revealFile(FolderItem(addresses.first().toLocalFile()));
    askFileManager(addresses, [folders](bool shown) {
        if (!shown)
            for (const FolderItem& folder : folders)
                revealFolder(folder);
    });
    return true;
}

void testOnlySetOpener(std::function<bool(const QUrl&)> hook)
{
    opener() = std::move(hook);
}

void testOnlySetFileManagerCall(FileManagerCall call)
{
    fileManagerCall() = std::move(call);
}

} // namespace UrlOpener
