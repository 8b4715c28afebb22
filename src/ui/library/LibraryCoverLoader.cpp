#include "ui/library/LibraryCoverLoader.h"

#include "model/book/AppBook.h"
#include "ui/library/BookListAccess.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

// What the interface and the workers share: the keys in view, the queue
// (read newest first), the covers the cache let go (released by the next
// read on a worker: freeing a cover's pixels and what drew them costs the
// interface thread a frame when many go at once) and the receiver of the
// results, cleared when the loader goes so that no worker posts to it
// afterwards.
struct LibraryCoverLoader::Shared {
    QMutex mutex;
    QSet<Key> wanted;
    QList<Request> queue;
    QList<QImage> released;
    LibraryCoverLoader* receiver = nullptr;
    int pumps = 0;                                   // reads running or queued on the readers
};

namespace {

constexpr int kPumps = 2;

} // namespace

LibraryCoverLoader::Cached::~Cached()
{
    // Handed to the next read (a copy shown in a cell keeps the pixels alive
    // until the cell lets go of it too).
    if (picture.isNull())
        return;
    QMutexLocker lock(&shared->mutex);
    shared->released.append(std::move(picture));
}

int LibraryCoverLoader::releasedCount() const
{
    QMutexLocker lock(&mShared->mutex);
    return int(mShared->released.size());
}

size_t qHash(const LibraryCoverLoader::Key& key, size_t seed)
{
    return qHashMulti(seed, key.library, key.book, key.picture, key.status, key.size.width(), key.size.height());
}

LibraryCoverLoader::LibraryCoverLoader(AppLibraryReaders* readers, QObject* parent)
    : QObject(parent),
      mReaders(readers),
      mShared(std::make_shared<Shared>())
{
    mShared->receiver = this;
    mArrivals.reportHandler = [this](const Report& report) {
        std::visit(Overloaded{[this](const CoverRead& read) { pp_arrived(read); }}, report);
    };
    setCacheBudget(kDefaultBudget);
}

LibraryCoverLoader::~LibraryCoverLoader()
{
    QMutexLocker lock(&mShared->mutex);
    mShared->receiver = nullptr;
    mShared->queue.clear();
}

void LibraryCoverLoader::setCacheBudget(qint64 bytes)
{
    mCache.setMaxCost(qsizetype(std::max<qint64>(1, bytes / 1024)));
}

std::optional<LibraryCoverLoader::Key> LibraryCoverLoader::pp_keyFor(const ZNTViewableItemRef& item,
                                                                      const QSize& size) const
{
    auto* book = dynamic_cast<AppBook*>(item.get());
    if (!book || !mReaders)
        return std::nullopt;
    const BookListAccess::Identity identity = BookListAccess::identity(*book);
    if (identity.id <= 0)
        return std::nullopt;                         // not stored: nothing to read
    return Key{mReaders->libraryFolder().path(), identity.id, identity.pictureID, book->status(), size};
}

QImage LibraryCoverLoader::picture(const ZNTViewableItemRef& item, const QSize& size)
{
    const std::optional<Key> key = pp_keyFor(item, size);
    if (!key) {
        // Books that are not stored and cover items hold what they show.
        return ZNTShelfItemSource::picture(item, size);
    }
    if (const Cached* cached = mCache.object(*key))
        return cached->picture;
    pp_request(*key, item);
    return {};
}

void LibraryCoverLoader::itemsInView(const QList<ZNTViewableItemRef>& items, const QSize& size)
{
    QSet<Key> wanted;
    wanted.reserve(items.size());
    for (const ZNTViewableItemRef& item : items) {
        if (const std::optional<Key> key = pp_keyFor(item, size))
            wanted.insert(*key);
    }
    QMutexLocker lock(&mShared->mutex);
    mShared->wanted = std::move(wanted);
    // Requests for items that left the view are never read.
    QList<Request> kept;
    for (Request& request : mShared->queue) {
        if (mShared->wanted.contains(request.key))
            kept.append(std::move(request));
        else
            mPending.remove(request.key);
    }
    mShared->queue = std::move(kept);
}

void LibraryCoverLoader::pp_request(const Key& key, const ZNTViewableItemRef& item)
{
    if (mPending.contains(key))
        return;
    mPending.insert(key);
    auto* book = static_cast<AppBook*>(item.get());
    {
        QMutexLocker lock(&mShared->mutex);
        // A paint outside any report of the view (a first paint) counts as in view.
        mShared->wanted.insert(key);
        mShared->queue.append(Request{key, book->label(), item});
    }
    // A few pumps drain the queue, each on a reader thread: waking a thread
    // per request would cost the interface more than the request itself.
    {
        QMutexLocker lock(&mShared->mutex);
        if (mShared->pumps >= kPumps)
            return;
        ++mShared->pumps;
    }
    const std::shared_ptr<Shared> shared = mShared;
    mReaders->start([shared](AppDatabase* db) {
        QList<QImage> released;
        for (;;) {
            Request request;
            {
                QMutexLocker lock(&shared->mutex);
                // The newest wanted request first.
                while (!shared->queue.isEmpty()) {
                    request = shared->queue.takeLast();
                    if (shared->wanted.contains(request.key))
                        break;
                    request.key.book = 0;
                }
                if (request.key.book == 0 || !shared->receiver) {
                    --shared->pumps;
                    return;
                }
                released.swap(shared->released);
            }
            released.clear();                        // here, not on the interface thread
            QImage picture;
            if (db) {
                const QImage full = AppLibraryReaders::shelfImage(*db, request.key.book, request.key.picture,
                                                                  request.key.status, request.title);
                // A copy of the pixels alone: the drawn picture keeps the
                // paint engine that drew it until its last copy goes, and
                // that would be on the interface thread.
                picture = ZNTShelfItemSource::coverInCell(full, request.key.size).copy();
            }
            QMutexLocker lock(&shared->mutex);
            if (LibraryCoverLoader* receiver = shared->receiver)
                receiver->mArrivals.post(CoverRead{request.key, picture, request.item});
        }
    });
}

void LibraryCoverLoader::pp_arrived(const CoverRead& read)
{
    mPending.remove(read.key);
    if (!read.picture.isNull()) {
        const qsizetype cost = std::max<qsizetype>(1, read.picture.sizeInBytes() / 1024);
        mCache.insert(read.key, new Cached{read.picture, mShared}, cost);
        if (const ZNTViewableItemRef alive = read.item.lock(); alive && pictureArrived)
            pictureArrived(alive);
    }
    if (mPending.isEmpty())
        pp_releaseWhenIdle();
    if (mPending.isEmpty() && idleHandler)
        idleHandler();
}

void LibraryCoverLoader::pp_releaseWhenIdle()
{
    // While reads run, the next one frees what the cache let go; once they
    // stopped, one task frees the rest.
    auto box = std::make_shared<QList<QImage>>();
    {
        QMutexLocker lock(&mShared->mutex);
        if (mShared->released.isEmpty() || mShared->pumps > 0)
            return;
        box->swap(mShared->released);
    }
    mReaders->start([box](AppDatabase*) {
        QList<QImage> released;
        released.swap(*box);
    });
}
