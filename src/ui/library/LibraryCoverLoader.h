#pragma once
// LibraryCoverLoader: the shelf's item source for a library's books. Covers
// never load on the interface thread: a book's cell asks for its picture, the
// loader answers from its cache or queues a read on the library's readers
// (AppLibraryReaders: connections of their own), which draw the stored cover
// with its status ribbon (AppBook::image), stretch it to the cell size and
// hand back a QImage as a typed report (CoverRead, through ZNTGUIReports,
// delivered in slices of the event loop); the shelf then repaints that
// cell. Captions are the books' own (AppBook::label reads a basic book's row).
//
// Cache: one LRU of scaled covers keyed by library, book id, picture id,
// status and size, bounded in bytes (default 96 MB); full-size pictures are
// never kept. A cover the cache lets go is released by the next read on a
// worker (releasedCount() until then), as the pictures that arrive carry
// their pixels alone: nothing that drew them is freed on the interface.
// Requests for items that left the view are dropped before they are read,
// and the newest request is read first. Items other than books
// (cover items, which hold their picture) are drawn at once.
//
// Event-loop thread only, except what runs on the readers' workers, which
// touches no book of the interface: each request carries plain values.

#include "core/ZNTGUIReports.h"
#include "library/AppLibraryReaders.h"
#include "ui/controls/ZNTShelfItemSource.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <variant>

class LibraryCoverLoader : public QObject, public ZNTShelfItemSource {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBudget = 96LL * 1024 * 1024;

    // readers is not owned and outlives the loader.
    explicit LibraryCoverLoader(AppLibraryReaders* readers, QObject* parent = nullptr);
    ~LibraryCoverLoader() override;

    qint64 cacheBudget() const { return qint64(mCache.maxCost()) * 1024; }
    void setCacheBudget(qint64 bytes);
    qint64 cachedBytes() const { return qint64(mCache.totalCost()) * 1024; }
    int cachedCount() const { return int(mCache.count()); }
    int pendingCount() const { return int(mPending.size()); }
    int releasedCount() const;                       // let go by the cache, waiting for a read to free them

    QImage picture(const ZNTViewableItemRef& item, const QSize& size) override;
    void itemsInView(const QList<ZNTViewableItemRef>& items, const QSize& size) override;

    // Raised whenever the last pending read came back (benchmarks, tests).
    std::function<void()> idleHandler;

    struct Key {
        QString library;
        qint64 book = 0;
        qint64 picture = 0;
        qint64 status = 0;
        QSize size;
        bool operator==(const Key& other) const = default;
    };

    // What a reader reports: the picture read for a request (none when
    // nothing could be drawn).
    struct CoverRead {
        Key key;
        QImage picture;
        std::weak_ptr<ZNTViewableItem> item;
    };
    using Report = std::variant<CoverRead>;

private:
    struct Shared;
    // A cached picture; when the cache drops it, it goes to the readers.
    struct Cached {
        QImage picture;
        std::shared_ptr<Shared> shared;
        ~Cached();
    };
    struct Request {
        Key key;
        QString title;
        std::weak_ptr<ZNTViewableItem> item;
    };

    std::optional<Key> pp_keyFor(const ZNTViewableItemRef& item, const QSize& size) const;
    void pp_request(const Key& key, const ZNTViewableItemRef& item);
    void pp_arrived(const CoverRead& read);
    void pp_releaseWhenIdle();

    AppLibraryReaders* mReaders;
    ZNTCoreThreadLib::ZNTGUIReports<Report> mArrivals; // the readers' pictures, posted while mShared names this loader
    std::shared_ptr<Shared> mShared;
    QCache<Key, Cached> mCache;                      // cost in KB
    QSet<Key> mPending;
};

size_t qHash(const LibraryCoverLoader::Key& key, size_t seed = 0);
