/*
 * Runs find on a worker thread and turns its NUL-separated output into accepted book files. run()
 * builds the arguments, starts the worker and returns; output pieces and the final status are
 * handed over to mContext, so pp_dataAvailable(), pp_completed() and the hooks use the members
 * without a lock. The arguments are fixed when a search starts, but the forbidden folders and
 * extensions are consulted again for each name that find prints. The worker holds bare pointers to
 * the finder and to mContext, so it must have ended before either goes.
 */
#include "ebook/ZNTEBooksFinder.h"

#include "core/ThreadHandOver.h"
#include "core/ToolRunner.h"
#include "ebook/extraction/ExtractionLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace ZNTEBookLib {

namespace {

// A search of a whole home folder may take long; it is ended then.
constexpr int kFindTimeoutMs = 30 * 60'000;

// find's patterns read *, ?, [ and \ as glob characters.
QString escapeGlob(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    // The root folder is the case with its own slash: adding another would give "//", and no file
    // would count as inside it.
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

ZNTEBooksFinder::ZNTEBooksFinder() : mContext(std::make_unique<QObject>()) {}

ZNTEBooksFinder::~ZNTEBooksFinder()
{
    // The order matters: cancel the tool, wait for the thread, then destroy the context that the
    // worker's lambdas point to. Without the cancel, wait() could last as long as the search.
    if (mRunner)
        mRunner->cancel();
    if (mThread) {
        mThread->wait(); // the tool is killed within a few tens of milliseconds
        delete mThread;
    }
    mContext.reset(); // drops events still queued for this finder
}

void ZNTEBooksFinder::setFileExtensions(const QStringList& extensions)
{
    mKeysToSearch.clear();
    for (const QString& e : extensions)
        mKeysToSearch.append(e.startsWith(u'.') ? e : u'.' + e.toLower());
}

QList<FolderItem> ZNTEBooksFinder::forbiddenFolders() const
{
    QList<FolderItem> folders;
    for (const QString& path : mForbiddenPaths)
        folders.append(FolderItem(path));
    return folders;
}

void ZNTEBooksFinder::setForbiddenFolders(const QList<FolderItem>& folders)
{
    mForbiddenPaths.clear();
    for (const FolderItem& folder : folders) {
        if (!folder.isFolder())
            continue;
        // canonicalFilePath() gives an empty text for a path that does not exist. An empty entry
        // must stay out of the list: isInsideFolder() would make it "/" and so reject every file.
        const QString canonical = QFileInfo(folder.path()).canonicalFilePath();
        if (!canonical.isEmpty())
            mForbiddenPaths.append(canonical);
    }
}

FolderItem ZNTEBooksFinder::startFolder() const
{
    return mStartFolder.isNull() ? FolderItem(QDir::homePath()) : mStartFolder;
}

void ZNTEBooksFinder::setStartFolder(const FolderItem& folder)
{
    if (folder.isNull())
        mStartFolder = FolderItem();
    else if (folder.isFolder())
        mStartFolder = folder;
    else if (folder.exists())
        mStartFolder = folder.parent();
}

QStringList ZNTEBooksFinder::arguments() const
{
    if (mKeysToSearch.isEmpty())
        return QStringList();
    QStringList args{startFolder().path()};
    // With start /home/u, forbidden /home/u/Lib and extension .epub the list is: /home/u ( -path
    // /home/u/Lib ) -prune -o ( -iname *.epub ) -type f -print0. -prune is true for a forbidden
    // folder, so find neither descends into it nor evaluates the half after -o. The brackets are
    // needed because -o binds more loosely than adjacent tests: without the second pair, -type f
    // and -print0 would belong to the last extension alone.
    if (!mForbiddenPaths.isEmpty()) {
        args << QStringLiteral("(");
        for (int i = 0; i < mForbiddenPaths.size(); ++i) {
            if (i > 0)
                args << QStringLiteral("-o");
            args << QStringLiteral("-path") << escapeGlob(mForbiddenPaths[i]);
        }
        args << QStringLiteral(")") << QStringLiteral("-prune") << QStringLiteral("-o");
    }
    args << QStringLiteral("(");
    for (int i = 0; i < mKeysToSearch.size(); ++i) {
        if (i > 0)
            args << QStringLiteral("-o");
        args << QStringLiteral("-iname") << u'*' + escapeGlob(mKeysToSearch[i]);
    }
    args << QStringLiteral(")") << QStringLiteral("-type") << QStringLiteral("f") << QStringLiteral("-print0");
    return args;
}

QString ZNTEBooksFinder::query() const
{
    return arguments().join(u' ');
}

void ZNTEBooksFinder::run()
{
    if (!isValid() || mRunning)
        return;
    if (mThread) { // the previous run's worker has ended (Finished came)
        mThread->wait();
        delete mThread;
        mThread = nullptr;
    }
    // Set before Begin(), so a handler that calls run() again is turned away.
    mRunning = true;
    mAccData.clear();
    auto runner = std::make_shared<ToolRunner>();
    mRunner = runner;
    ToolRequest request;
    request.tool = QStringLiteral("find");
    request.arguments = arguments();
    request.timeoutMs = kFindTimeoutMs;
    request.outputCap = 0;            // read as it comes, nothing kept
    request.errorCap = 64 * 1024;
    QObject* context = mContext.get();
    request.outputPiece = [this, context](const QByteArray& piece) {
        ThreadHandOver::invoke(context, [this, piece] { pp_dataAvailable(piece); });
    };
    mThread = QThread::create([this, context, runner, request] {
        const ToolResult result = runner->run(request);
        // Only a tool that is absent or did not start leaves an error here; other outcomes, such
        // as a time-out, end in a plain Finished.
        const qint64 status = result.status == ToolStatus::NotFound || result.status == ToolStatus::NotStarted
                                  ? ExtractionStatus::kToolMissing
                                  : 0;
        ThreadHandOver::invoke(context, [this, status] {
            if (status != 0)
                libraryError = status;
            pp_completed();
        });
    });
    Begin();
    mThread->start();
}

void ZNTEBooksFinder::stop()
{
    if (mRunning && mRunner)
        mRunner->cancel();
}

void ZNTEBooksFinder::pp_dataAvailable(const QByteArray& piece)
{
    if (piece.isEmpty())
        return;
    // A piece may end in the middle of a name. With "/a/x.ep" kept and "ub", NUL, "/a/y" arriving,
    // "/a/x.epub" is handled now and "/a/y" is kept. Names are decoded only when complete, so a
    // multi-byte character cut between two pieces survives. split() gives at least one part, so
    // takeLast() always has one to take.
    QList<QByteArray> names = QByteArray(mAccData + piece).split('\0');
    mAccData = names.takeLast(); // the unfinished name, or empty after a final NUL
    QList<FolderItem> files;
    for (const QByteArray& name : std::as_const(names)) {
        if (name.isEmpty())
            continue;
        const FolderItem item(QFile::decodeName(name));
        if (!item.isNull() && pp_isPathAllowed(item))
            files.append(item);
    }
    BooksFound(files);
}

void ZNTEBooksFinder::pp_completed()
{
    mAccData.clear(); // a name cut off at the end is dropped
    // Cleared before Finished(), so that a handler may start the next search at once.
    mRunning = false;
    Finished();
}

bool ZNTEBooksFinder::pp_isPathAllowed(const FolderItem& item) const
{
    if (!item.exists() || item.isFolder())
        return false;
    // The parent is resolved because find compares paths as it walked them, while the forbidden
    // ones are canonical; a folder reached through a link is caught here.
    const QString parent = QFileInfo(QFileInfo(item.path()).absolutePath()).canonicalFilePath();
    for (const QString& forbidden : mForbiddenPaths) {
        // Exact: on this system two spellings are two folders, as find sees them.
        if (isInsideFolder(parent, forbidden))
            return false;
    }
    const QString extension = u'.' + item.extension().toLower();
    // Ignoring case is needed on the stored side too, as an extension given with its dot keeps its
    // capitals.
    return mKeysToSearch.contains(extension, Qt::CaseInsensitive);
}

// The three hooks are what call the handlers: an override that does not call the base version
// silences the matching handler.
void ZNTEBooksFinder::Begin()
{
    if (onBegin)
        onBegin();
}

void ZNTEBooksFinder::BooksFound(const QList<FolderItem>& files)
{
    if (onBooksFound)
        onBooksFound(files);
}

void ZNTEBooksFinder::Finished()
{
    if (onFinished)
        onFinished();
}

QString ZNTEBooksFinder::createSpotlightQueryForComics()
{
    return QStringLiteral("(kMDItemFSName == '*.cbr' || kMDItemFSName == '*.cbz' || kMDItemFSName == '*.cb7')");
}

QString ZNTEBooksFinder::createSpotlightQueryForEBooks()
{
    // The trailing stars widen the match: "*.azw*" takes azw and azw3, "*.dj*" takes djv and djvu.
    return QStringLiteral("(kMDItemFSName== '*.epub' || kMDItemFSName== '*.odt' || kMDItemFSName== '*.mobi' || "
                          "kMDItemFSName== '*.azw*' || kMDItemFSName== '*.dj*' || kMDItemFSName== '*.chm*' || "
                          "kMDItemFSName== '*.lit*')");
}

QString ZNTEBooksFinder::createSpotlightQueryForPDF()
{
    return QStringLiteral("kMDItemFSName == '*.pdf'");
}

} // namespace ZNTEBookLib
