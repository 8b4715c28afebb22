// AppImportStaging: found values into staged items (see the header).
#include "staging/AppImportStaging.h"

#include "core/FileAccessWatch.h"
#include "staging/AppImportReasons.h"
#include "staging/ImportItemBooks.h"

#include <QFileInfo>

AppImportStaging::AppImportStaging(AppImportDatabaseRef db, QString openLibraryFolder)
    : mDatabase(std::move(db)), mLibraryFolder(std::move(openLibraryFolder))
{
}

QStringList AppImportStaging::canonicalPaths(const QStringList& folders)
{
    QStringList paths;
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            paths.append(canonicalPath(folder));
    return paths;
}

QString AppImportStaging::canonicalPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    // canonicalFilePath answers an empty string for a path that does not exist or a link that
    // leads nowhere, so such a path falls back to its absolute form and still gives a usable key.
    FileAccessWatch::note(FileAccessWatch::Access::Stat, path);
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.absoluteFilePath()).absoluteFilePath() : canonical;
}

bool AppImportStaging::isInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return isBelow(canonicalPath(path), canonicalPath(folder));
}

bool AppImportStaging::isBelow(const QString& canonicalPath, const QString& canonicalFolder)
{
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty())
        return false;
    // Equality has to be settled first: after it, a path that starts with the folder is longer
    // than the folder, so the at() below stays within the text. A folder that ends in "/", such as
    // the root, needs no further separator.
    if (canonicalPath == canonicalFolder)
        return true;
    // Whole components: the folder's name must end where a "/" follows.
    return canonicalPath.startsWith(canonicalFolder)
        && (canonicalFolder.endsWith(u'/') || canonicalPath.at(canonicalFolder.size()) == u'/');
}

QString AppImportStaging::pp_stagedKey(const DBResourceForImportRef& item) const
{
    // Read by itemForBook: on the worker that made the item, else (a
    // hand-over made on this thread) just before.
    return item->firstFileCanonicalPath().value_or(QString());
}

void AppImportStaging::readFileFacts(const DBResourceForImportRef& item)
{
    if (!item)
        return;
    const FolderItem file = item->file();
    // An item without a local file gets an empty string rather than no value, which marks its
    // facts as read: stageItems then does not read them a second time.
    item->setFirstFileCanonicalPath(file.isNull() ? QString() : canonicalPath(file.path()));
}

DBResourceForImportRef AppImportStaging::itemForBook(const AppBookRef& book)
{
    DBResourceForImportRef item = ImportItemBooks::createWithAppBook(book);
    if (item && !item->firstFileCanonicalPath())
        readFileFacts(item);
    return item;
}

QList<DBResourceForImportRef> AppImportStaging::stageItems(const QList<DBResourceForImportRef>& found)
{
    // The staging's lock, then the database's for the batch's transaction:
    // the event loop's calls take either alone.
    QMutexLocker held(&mLock);
    QList<DBResourceForImportRef> staged;
    QList<QString> keys;                             // by position in staged
    // Keys accepted in this batch but not stored yet. They stay apart from mStagedFiles, which
    // takes a key only once its row is written, so an item that was not stored leaves no key
    // behind in the session.
    QSet<QString> batchKeys;
    for (const DBResourceForImportRef& item : found) {
        if (!item)
            continue;
        if (!item->firstFileCanonicalPath())
            readFileFacts(item);
        const QString key = pp_stagedKey(item);
        // An empty key means no local file: the item skips the library and duplicate checks, so
        // two web results never count as the same file.
        if (!key.isEmpty()) {
            const QString shown = item->file().path();
            if (isBelow(key, mLibraryFolder)) {
                mProblems.append({shown, AppImportReasons::insideOpenLibrary()});
                continue;
            }
            if (mStagedFiles.contains(key) || batchKeys.contains(key)) {
                mProblems.append({shown, AppImportReasons::alreadyInSession()});
                continue;
            }
            batchKeys.insert(key);
        }
        staged.append(item);
        keys.append(key);
    }
    if (staged.isEmpty() || !mDatabase || !mDatabase->isValid())
        return {};

    // One transaction for the batch: a hundred rows cost one commit.
    const AppImportDatabase::Lock batch = mDatabase->lock();
    const auto connection = mDatabase->connection();
    // True only when this call began the transaction. Inside a caller's transaction the rows join
    // it, and commit or rollback stays with the caller.
    const bool own = connection && !connection->inTransaction() && connection->begin();
    QList<DBResourceForImportRef> stored;
    for (qsizetype i = 0; i < staged.size(); ++i) {
        // A row that cannot be written is left out of the answer, and the rest of the batch goes
        // on.
        if (!mDatabase->updateResource(staged[i]))
            continue;
        stored.append(staged[i]);
        if (!keys[i].isEmpty()) {
            mStagedFiles.insert(keys[i]);
            mKeyOfItem.insert(staged[i]->id(), keys[i]);
        }
    }
    if (own && !connection->commit()) {
        // The keys go with the rolled back rows, so the same files can be staged again. For an
        // item without a file take() answers an empty string, and removing that changes nothing.
        connection->rollback();
        mDatabase->forgetListed();
        for (const DBResourceForImportRef& item : stored)
            mStagedFiles.remove(mKeyOfItem.take(item->id()));
        return {};
    }
    // Committed: the session keeps the covers' bytes, the items (the rows
    // of the list) read them back when asked. Not inside a caller's
    // transaction, which may yet roll back.
    if (own || !connection || !connection->inTransaction()) {
        const DBResourceForImport::CoverSource covers = mDatabase->coverSource();
        for (const DBResourceForImportRef& item : stored)
            item->letCoverStayIn(covers);
    }
    return stored;
}

void AppImportStaging::addProblem(AppImportProblem problem)
{
    QMutexLocker held(&mLock);
    mProblems.append(std::move(problem));
}

QList<AppImportProblem> AppImportStaging::problems() const
{
    QMutexLocker held(&mLock);
    return mProblems;
}

QList<AppImportProblem> AppImportStaging::takeProblems()
{
    QMutexLocker held(&mLock);
    // Handed out and emptied under one lock: a problem added by another thread lands either in
    // this answer or in the next.
    return std::exchange(mProblems, {});
}

void AppImportStaging::forget(const DBResourceForImportRef& item)
{
    if (item)
        forget(item->id());
}

void AppImportStaging::forget(qint64 id)
{
    QMutexLocker held(&mLock);
    const auto found = mKeyOfItem.constFind(id);
    // Items without a local file were never entered in mKeyOfItem, so they end here.
    if (found == mKeyOfItem.constEnd())
        return;
    mStagedFiles.remove(found.value());
    mKeyOfItem.erase(found);
}
