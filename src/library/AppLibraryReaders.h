#pragma once
// AppLibraryReaders: connections of their own to one library file, used on a
// small pool of worker threads, for the browsing views: the covers of the
// shelf and the row fields of the book list are read here, never on the
// interface thread. Each connection is an AppDatabase on the same file (WAL
// lets it read while the window writes) switched to query-only, so nothing
// read here can write. A connection serves one read at a time; the pool
// keeps at most one per thread and closes them when it goes.
//
//   AppLibraryReaders readers(folder, 2);
//   readers.start([](AppDatabase* db) { ... });  // on a worker; db none when the file does not open
//
// Reads queue in the order given; a read that no longer matters should
// check its own cancel flag first. The destructor drops the queued reads
// and stops those that run (SQLite's interrupt: a count or a list of a
// large library read from a cold disk takes seconds), then waits for them.

#include "core/FolderItem.h"
#include "database/generic/SQLiteConnectionRef.h"
#include "library/AppDatabaseRef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What the book list shows of one book, read in one statement for many
// books. Dates are texts as stored ("1999", "1999-05", "1999-05-17"; the
// added date is the history row's day); absent values are empty.
struct BookListFields {
    qint64 id = 0;
    QString title;
    QString authors;                                 // the names in their order, joined by ";"
    QString genre;
    QString published;
    QString series;                                  // the first collection the book belongs to
    double seriesIndex = -1;                         // a fraction kept
    QString added;
    QString mainFormat;                              // the first stored format ("epub"), "" without one
    qint64 formatCount = 0;
    qint64 status = 0;
};

// The authors of every book of a library, read without making a row per
// book: each book's contributors in their order, and each contributor's
// name once.
struct LibraryAuthors {
    struct Link {
        qint64 book = 0;
        qint64 contributor = 0;
    };
    std::vector<Link> links;                         // by book id, then in the authors' order
    QHash<qint64, QString> names;                    // contributor id -> name
};

// One contributor as a long side-bar list shows it: no object per row.
struct ContributorListEntry {
    qint64 id = 0;
    QString name;
    qint64 pictureID = 0;
};

// The contributors of a long side-bar list, in the order shown, held
// compactly: a million books have some 300,000 authors, and an entry each
// (a string of its own per name) held about 200 bytes an author. Here the
// names are one UTF-8 block with where each ends, beside the ids and the
// few picture ids there are: some 30 bytes an author. An entry is made only
// when asked for (at(): a row made to be shown). Copies share one block,
// never changed once made: any thread may read it.
class ContributorEntries {
public:
    // What the entries are made of, appended in their order.
    struct Block {
        QByteArray names;                            // UTF-8, one after another
        std::vector<quint32> nameEnds;               // where each name ends in names
        std::vector<qint64> ids;
        std::vector<std::pair<quint32, qint64>> pictures; // (entry, picture id) where it has one, by entry

        // False, and nothing appended, once the names would pass 4 GB.
        bool append(qint64 id, QByteArrayView name, qint64 pictureID);
        qsizetype size() const { return qsizetype(ids.size()); }
        QByteArrayView nameAt(qsizetype i) const;
        qint64 pictureAt(qsizetype i) const;
        bool operator==(const Block&) const = default;
    };

    ContributorEntries() = default;
    explicit ContributorEntries(std::shared_ptr<const Block> block) : mBlock(std::move(block)) {}

    qsizetype size() const { return mBlock ? mBlock->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    ContributorListEntry at(qsizetype i) const;      // requires 0 <= i < size()
    // The block held: two lists that share one are one list.
    const void* constData() const { return mBlock.get(); }
    const Block* block() const { return mBlock.get(); }

    class const_iterator {
    public:
        using value_type = ContributorListEntry;
        using difference_type = qsizetype;
        const_iterator(const ContributorEntries* entries, qsizetype at) : mEntries(entries), mAt(at) {}
        ContributorListEntry operator*() const { return mEntries->at(mAt); }
        const_iterator& operator++()
        {
            ++mAt;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return mAt == other.mAt; }

    private:
        const ContributorEntries* mEntries;
        qsizetype mAt;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::shared_ptr<const Block> mBlock;
};

// One collection as the side bar and the Add To Collection submenu list it:
// its row's own columns, none of its notes, reviews or location (a library
// may hold tens of thousands; the whole record is read when one is used).
struct CollectionListEntry {
    qint64 id = 0;
    QString title;
    QString sort;                                    // as stored; empty: the title sorts
    QString uid;
    qint64 pictureID = 0;

    // What the list sorts by: the sort text where there is one, else the title.
    const QString& sortKey() const { return sort.isEmpty() ? title : sort; }
};

class AppLibraryReaders {
public:
    AppLibraryReaders(const FolderItem& libraryFolder, int threads);
    ~AppLibraryReaders();
    AppLibraryReaders(const AppLibraryReaders&) = delete;
    AppLibraryReaders& operator=(const AppLibraryReaders&) = delete;

    const FolderItem& libraryFolder() const { return mFolder; }
    // A read given a lower priority waits for the others queued (a read
    // ahead of need goes after what is shown).
    void start(std::function<void(AppDatabase* db)> read, int priority = 0);
    // Reads started while held wait, none of them run, until resume() hands
    // them on in their order: a window's first frame is not shared with a
    // large library's reads. Event-loop thread only, as start() is then.
    void hold();
    void resume();
    bool isHeld() const { return mHeld; }
    // Tests: blocks until no read runs or waits; false when one still did
    // after milliseconds (at once while a read is held).
    bool testOnlyWaitUntilIdle(int milliseconds) { return mHeldReads.empty() && mPool.waitForDone(milliseconds); }
    // A read-only connection of the caller's own to the library in folder,
    // as the pool's are made; none when its file is missing (a library is
    // never created from here) or does not open. For the calling thread.
    static std::shared_ptr<AppDatabase> openReader(const FolderItem& folder);
    // How long a reader waits for a lock another connection holds.
    static constexpr qint64 kReaderBusyTimeoutSeconds = 5;

    // What listFields reads beside the book's own row (title, genre, date, status).
    enum class Part { Authors = 0x1, Series = 0x2, Added = 0x4, Formats = 0x8, All = 0xF };
    Q_DECLARE_FLAGS(Parts, Part)

    // The list fields of the books with these ids (all books when ids is
    // empty), by id; the parts not asked for stay empty. Empty on a failed read.
    static QHash<qint64, BookListFields> listFields(AppDatabase& db, const QList<qint64>& ids,
                                                    Parts parts = Part::All);
    // The authors of every book; empty on a failed read.
    static LibraryAuthors libraryAuthors(AppDatabase& db);
    // Each contributor linked to a book in role ("aut", "pbl") whose name is
    // LIKE filter (none: all), once, by sort name, as AppDatabase's
    // listOfContributors orders them; held compactly, no row object per
    // contributor. Empty on a failed read.
    static ContributorEntries contributorEntries(AppDatabase& db, const QString& role, const QString& filter);
    // Every collection whose title is LIKE filter (none: all), in the order
    // of AppDatabase's listOfCollections, read in one statement. Empty on a
    // failed read.
    static QList<CollectionListEntry> collectionEntries(AppDatabase& db, const QString& filter);
    // The shelf picture of a stored book: its stored cover with its status
    // ribbon (AppBook::withStatusRibbon), else its generated cover drawn by
    // AppBook::image on the book. None when nothing can be drawn.
    static QImage shelfImage(AppDatabase& db, qint64 bookID, qint64 pictureID, qint64 status, const QString& title);

private:
    std::shared_ptr<AppDatabase> pp_take();
    void pp_give(std::shared_ptr<AppDatabase> db);
    // Notes the connection's data version as a read starts: a list another
    // connection keeps can serve it while the version stays.
    static void pp_noteVersion(AppDatabase& db);

    FolderItem mFolder;
    QThreadPool mPool;
    bool mHeld = false;
    std::vector<std::pair<std::function<void(AppDatabase* db)>, int>> mHeldReads; // read, priority
    QMutex mMutex;
    QList<std::shared_ptr<AppDatabase>> mIdle;
    QList<ZNTDatabaseLib::SQLiteConnectionRef> mLent; // the connections reading now
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppLibraryReaders::Parts)
