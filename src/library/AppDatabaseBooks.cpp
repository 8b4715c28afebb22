// AppDatabase: storing books: a new book added with everything that hangs
// on it, a stored book written back as a difference against its rows.
//
// Every book is one transaction (a savepoint, so it nests in a caller's):
// all its rows land or none does. When a book's write is undone, its records
// get back the ids they held before, so that no record names a row that is
// not there and the next save starts from what is stored.
//
// Inside that frame single rows are written without a frame of their own,
// and link rows and look-ups by value run as statements compiled once per
// connection: table and column names are fixed here, values always bound.
#include "library/AppDatabase.h"
#include "library/GrownPageCache.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryBookIDs.h"
#include "library/LibraryCollections.h"
#include "library/LibraryLinkRows.h"
#include "library/LibraryPictures.h"
#include "library/LibraryReviews.h"

#include "database/generic/UnchangedRowsLeftAlone.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "library/SchemaNames.h"

#include <QScopeGuard>

using namespace ZNTDatabaseLib;

namespace {


const QString kFindAnnotation = QStringLiteral("SELECT id FROM annotations WHERE content = ? AND role = ?");
const QString kFindCollection = QStringLiteral("SELECT id FROM collection WHERE title = ?");
const QString kLinkAnnotation =
    QStringLiteral("INSERT INTO resource_annotations_link (resourceID, annotationsID) VALUES (?, ?)");
const QString kUnlinkAnnotation =
    QStringLiteral("DELETE FROM resource_annotations_link WHERE resourceID = ? AND annotationsID = ?");
const QString kLinkCollection = QStringLiteral(
    "INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) VALUES (?, ?, ?)");
const QString kCollectionLinkOf = QStringLiteral(
    "SELECT id, resourceIndexInCollection FROM resource_collection_link WHERE resourceID = ? AND collectionID = ? "
    "ORDER BY id");
const QString kSetCollectionIndex =
    QStringLiteral("UPDATE resource_collection_link SET resourceIndexInCollection = ? WHERE id = ?");

// Books of an array call are committed in groups: one commit per group
// instead of one per book (each a sync of the file and often a checkpoint),
// and a failed commit loses one group at most.
constexpr qsizetype kBooksPerCommit = 5000;

// The order in which a new book's annotation rows are written (and linked).
const QLatin1String kAddedRoles[] = {DBAnnotations::kRoleDescription, DBAnnotations::kRoleSource,
                                     DBAnnotations::kRoleCitationData, DBAnnotations::kRoleIdentifier,
                                     DBAnnotations::kRoleNote, DBAnnotations::kRoleKeyword};

bool hasRole(const DBAnnotationsRef& record, QLatin1String role)
{
    return record->role().compare(role, Qt::CaseInsensitive) == 0;
}

bool isShared(const DBAnnotationsRef& record)
{
    return hasRole(record, DBAnnotations::kRoleNote) || hasRole(record, DBAnnotations::kRoleKeyword);
}

// What a book's records held before a write, given back when it is undone.
class BookIds {
public:
    BookIds(const DBResourceRef& record, const AppBook::FormatList& formats, const AppBook::ReviewList& reviews,
            const AppBook::AnnotationList& annotations)
        : mRecord(record)
        , mId(record->id())
        , mPictureID(record->pictureID())
        , mHistory(record->objectHistory())
    {
        if (const DBObjectHistoryRef history = record->objectHistory()) {
            mHistoryId = history->id();
            mModified = history->valueForKey(QString(DBObjectHistory::kColumnModificationDate));
        }
        for (const DBResourceFormatRef& format : formats) {
            if (format)
                mFormats.append({format, format->id(), format->resourceID(), format->locationID()});
        }
        for (const DBReviewsRef& review : reviews) {
            if (review)
                mRecords.append({review, review->id()});
        }
        for (const DBAnnotationsRef& annotation : annotations) {
            if (annotation)
                mRecords.append({annotation, annotation->id()});
        }
    }

    // Whether every record is gone: restore() would do nothing. (A weak
    // reference to a record made with make_shared keeps the record's memory:
    // a save of many books drops the ids of the books it let go.)
    bool lapsed() const
    {
        if (!mRecord.expired() || !mHistory.expired())
            return false;
        for (const Format& format : mFormats)
            if (!format.record.expired())
                return false;
        for (const auto& [weak, id] : mRecords)
            if (!weak.expired())
                return false;
        return true;
    }

    // Records gone by then are skipped: nobody is left to take their ids
    // for stored ones. (Held weakly, so that the ids of a save of many books
    // kept until its commit do not keep every book's records alive.)
    void restore() const
    {
        const DBObjectHistoryRef history = mHistory.lock();
        if (const DBResourceRef record = mRecord.lock()) {
            record->setId(mId);
            record->setPictureID(mPictureID);
            // A history attached by the undone write names no row: the next
            // save looks for the stored one or makes it again.
            if (const DBObjectHistoryRef attached = record->objectHistory(); attached && attached != history)
                attached->setId(0);
        }
        if (history) {
            history->setId(mHistoryId);
            history->setValueForKey(QString(DBObjectHistory::kColumnModificationDate), mModified);
        }
        for (const Format& format : mFormats) {
            if (const DBResourceFormatRef record = format.record.lock()) {
                record->setId(format.id);
                record->setResourceID(format.resourceID);
                record->setLocationID(format.locationID);
            }
        }
        for (const auto& [weak, id] : mRecords) {
            if (const DBObjectCoreRef record = weak.lock())
                record->setId(id);
        }
    }

private:
    struct Format {
        std::weak_ptr<DBResourceFormatRef::element_type> record;
        qint64 id;
        qint64 resourceID;
        qint64 locationID;
    };
    std::weak_ptr<DBResourceRef::element_type> mRecord;
    qint64 mId = 0;
    qint64 mPictureID = 0;
    std::weak_ptr<DBObjectHistoryRef::element_type> mHistory;
    qint64 mHistoryId = 0;
    QVariant mModified;
    QList<Format> mFormats;
    QList<std::pair<std::weak_ptr<DBObjectCore>, qint64>> mRecords;
};

// The records of a book that a write changes, each taken once.
struct BookRecords {
    explicit BookRecords(const AppBookRef& book)
        : record(book->resource())
        , formats(book->availableFormats() + book->availableLocalizations())
        , annotations(book->annotations())
        , ids(record, formats, book->availableReviews(), annotations)
    {
    }
    DBResourceRef record;
    AppBook::FormatList formats;                     // formats, then localised copies
    AppBook::AnnotationList annotations;
    BookIds ids;
};

} // namespace

// An array call whose books' rows wait for their group's commit; the
// group's frame, when undone, gives back the ids its books were given.
struct AppDatabase::StoringGroup {
    bool oneFrame = false;                           // the group's frame is the books' only one
};

// ---- Storing books

QList<AppBookRef> AppDatabase::updateBooks(QList<AppBookRef>& books)
{
    QList<AppBookRef> stored;
    if (!isValid()) {
        books.clear();
        return stored;
    }
    const GrownPageCache cache(*mConnection->sqlite(), books.size() > 1);

    StoringGroup group;
    QList<AppBookRef> groupBooks;
    std::optional<SQLiteConnection::Savepoint> frame;
    bool deferred = false;                           // the group's books are indexed at its end
    const auto commit = [&] {
        const bool indexed = !deferred || !frame->isActive() || pp_indexPendingBooks();
        deferred = false;
        if (frame && frame->isActive() && (!indexed || !frame->release())) {
            // The group's rows are gone: so are the ids its books were given.
            mConnection->setStatus(AppLibraryStatus::codeOf(mConnection->sqlite()->errorCode()));
            frame->rollback();
            groupBooks.clear();
        }
        frame.reset();
        stored.append(groupBooks);
        groupBooks.clear();
    };
    mStoringGroup = &group;
    while (!books.isEmpty()) {
        const AppBookRef book = books.takeLast();
        if (!frame) {
            frame.emplace(*mConnection->sqlite());
            deferred = frame->isActive() && pp_deferSearchIndex();
        }
        if (updateBooks(book))
            groupBooks.append(book);
        if (groupBooks.size() >= kBooksPerCommit)
            commit();
    }
    commit();
    mStoringGroup = nullptr;
    return stored;
}

bool AppDatabase::updateBooksAsOne(const QList<AppBookRef>& books)
{
    if (!isValid() || books.isEmpty())
        return false;
    const GrownPageCache cache(*mConnection->sqlite(), books.size() > 1);
    SQLiteConnection::Savepoint frame(*mConnection->sqlite());
    if (!frame.isActive()) {
        mConnection->setStatus(AppLibraryStatus::codeOf(mConnection->sqlite()->errorCode()));
        return false;
    }
    // One frame for all: a frame per book would copy every page it touches
    // into the frame's journal first.
    // Rows a book's edit leaves as they are (most of a book's, when a keyword
    // is added to many) are not written again.
    const UnchangedRowsLeftAlone unchanged;
    StoringGroup group;
    group.oneFrame = true;
    mStoringGroup = &group;
    const auto leave = qScopeGuard([this] { mStoringGroup = nullptr; });
    const bool deferred = pp_deferSearchIndex();
    bool written = true;
    for (const AppBookRef& book : books) {
        if (!updateBooks(book)) {
            written = false;
            break;
        }
    }
    mStoringGroup = nullptr;
    if (written && (!deferred || pp_indexPendingBooks()) && frame.release())
        return true;
    // The failure's own code, before the rollback clears it.
    const auto code = AppLibraryStatus::codeOf(error() != 0 ? error() : mConnection->sqlite()->errorCode());
    frame.rollback();                                // the books' ids given back with their rows
    mConnection->setStatus(code != AppLibraryStatus::Fine ? code : AppLibraryStatus::NotOpen);
    return false;
}

bool AppDatabase::updateBooks(const AppBookRef& book)
{
    if (!isValid() || !book || !book->isValid())
        return false;
    return book->existsInDB() ? p_setBook(book) : p_addBook(book);
}

// ---- Helpers of the book writes

bool AppDatabase::pp_insertRecord(const DBObjectCoreRef& record)
{
    if (!mConnection->p_insertEntity(record))
        return false;
    record->setId(mConnection->lastInsertRowID());
    return true;
}

bool AppDatabase::pp_writeBook(const AppBookRef& book, bool adding)
{
    const BookRecords records(book);
    DBObjectHistoryRef history;
    const auto rows = [&] {
        return adding ? pp_addBookRows(book, records.record, records.formats, records.annotations, history)
                      : pp_setBookRows(book, records.record, records.annotations, history);
    };
    if (mStoringGroup && mStoringGroup->oneFrame) {
        // The group's frame takes every row back when this one fails, and
        // these ids with them.
        const auto ids = std::make_shared<const BookIds>(records.ids);
        mConnection->sqlite()->undoOnRollback([ids] { ids->restore(); }, [ids] { return ids->lapsed(); });
        if (!rows())
            return false;
    } else if (!mConnection->inOneFrame(rows, [ids = records.ids] { ids.restore(); })) {
        return false;
    }
    records.record->setObjectHistory(history);
    return true;
}

// ---- Adding

qint64 AppDatabase::p_newBookID(const AppBookRef&)
{
    return LibraryBookIDs::idAboveReservations(*this);
}

bool AppDatabase::p_addBook(const AppBookRef& book)
{
    if (!isValid() || !book || !book->isValid() || book->existsInDB())
        return false;
    return pp_writeBook(book, true);
}

bool AppDatabase::pp_addBookRows(const AppBookRef& book, const DBResourceRef& record,
                                 const QList<DBResourceFormatRef>& formats, const QList<DBAnnotationsRef>& annotations,
                                 DBObjectHistoryRef& history)
{
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();

    // A book that is not stored has no rows here yet: ids its records carry
    // from elsewhere (another library, an import) name rows that are not
    // its own, and writing over them would damage other books.
    record->setPictureID(0);
    for (const DBResourceFormatRef& format : formats) {
        if (format) {
            format->setId(0);
            format->setLocationID(0);
        }
    }
    for (const DBReviewsRef& review : book->availableReviews()) {
        if (review)
            review->setId(0);
    }
    for (const DBAnnotationsRef& annotation : annotations) {
        if (annotation)
            annotation->setId(0);
    }

    // The cover first, so that the book's row names its picture.
    if (!LibraryPictures(*this).bookCoverSet(book))
        return false;
    if (const qint64 chosen = p_newBookID(book); chosen > 0) {
        record->setId(chosen);
        if (!mConnection->p_insertEntityWithKey(record))
            return false;                            // the id is given back with the others
    } else if (!pp_insertRecord(record)) {
        return false;                                // no row, no book: the frame takes the picture back
    }
    const qint64 bookId = record->id();

    history = std::make_shared<DBObjectHistory>(std::static_pointer_cast<const DBObjectCore>(record));
    const QDateTime now = QDateTime::currentDateTime();
    history->setCreationDate(now);
    history->setModificationDate(now);
    if (!pp_insertRecord(history))
        return false;

    for (const DBResourceFormatRef& format : formats) {
        if (!format || format->hiddenToDB() || format->format() == QLatin1String("???"))
            continue;
        auto location = std::make_shared<DBLocation>(format->location());
        if (location->isStorable()) {
            if (!pp_insertRecord(location))
                return false;
            format->setLocationID(location->id());
        }
        format->setResourceID(bookId);
        if (format->isStorable() && !pp_insertRecord(format))
            return false;                            // one without a format name is not stored
    }
    // With nothing to write there is no need of the reviews' own frame.
    if (!book->availableReviews().isEmpty() && !LibraryReviews(*this).updateBookReviews(book, false))
        return false;

    // Annotations: one row per value; notes and keywords reuse a row of the
    // same text and role.
    QList<qint64> annotationIds;
    for (QLatin1String role : kAddedRoles) {
        for (const DBAnnotationsRef& annotation : annotations) {
            if (!annotation || !hasRole(annotation, role) || !annotation->isStorable())
                continue;
            if (isShared(annotation)) {
                const qint64 found = mConnection->firstID(kFindAnnotation, {annotation->content(), annotation->role()});
                if (found < 0)
                    return false;
                annotation->setId(found);
            }
            if (!annotation->exists() && !pp_insertRecord(annotation))
                return false;
            annotationIds.append(annotation->id());
        }
    }
    for (qint64 annotationId : std::as_const(annotationIds)) {
        if (!mConnection->run(kLinkAnnotation, {bookId, annotationId}))
            return false;
    }

    const qint64 publisherId = pp_contributorFor(ebook->publisher(), true);
    const qint64 collectionId = pp_collectionFor(ebook->ownerCollection());
    if (publisherId < 0 || collectionId < 0)
        return false;
    QList<qint64> authorIds;
    for (const QString& name : ebook->authors()) {
        const qint64 authorId = pp_contributorFor(name, false, ebook->authorSortForm(name));
        if (authorId < 0)
            return false;
        if (authorId > 0)
            authorIds.append(authorId);              // names that give no row leave no gap
    }

    if (collectionId > 0) {
        double index = ebook->indexInOwnerCollection();
        if (index < 0)
            index = double(LibraryCollections(*this).maxBookIndexInCollection(collectionId) + 1);
        if (!mConnection->run(kLinkCollection, {bookId, collectionId, index}))
            return false;
    }
    if (publisherId > 0 && !pp_linkContributor(bookId, publisherId, 0))
        return false;
    for (qsizetype i = 0; i < authorIds.size(); ++i) {
        if (!pp_linkContributor(bookId, authorIds.at(i), i + 1))
            return false;
    }
    return true;
}

qint64 AppDatabase::pp_collectionFor(const QString& title)
{
    if (title.isEmpty())
        return 0;
    // Equality as SQLite's "=" on the column: the title as given.
    const qint64 found = mConnection->firstID(kFindCollection, {title});
    if (found != 0)
        return found;
    auto collection = std::make_shared<DBCollection>(title);
    collection->setSort(collection->title());
    return pp_insertRecord(collection) ? collection->id() : -1;
}

// ---- Writing back

bool AppDatabase::p_setBook(const AppBookRef& book)
{
    if (!isValid() || !book || !book->isValid() || !book->existsInDB())
        return false;
    return pp_writeBook(book, false);
}

bool AppDatabase::pp_setBookRows(const AppBookRef& book, const DBResourceRef& record,
                                 const QList<DBAnnotationsRef>& annotations, DBObjectHistoryRef& history)
{
    const qint64 bookId = record->id();
    if (!pp_setBookAnnotations(bookId, annotations) || !LibraryPictures(*this).bookCoverSet(book) || !p_setBookContributors(book, record)
        || !LibraryReviews(*this).updateBookReviews(book, true) || !pp_setBookSeries(book, bookId))
        return false;
    if (!mConnection->p_updateEntity(record))
        return false;

    // The history row: the one the record carries, else the stored one of
    // this book, else a new one (for a book stored before it had any).
    history = record->objectHistory();
    // One reading of the clock per book: each reading checks the time zone.
    const QDateTime now = QDateTime::currentDateTime();
    if (!history || !history->exists()) {
        const QString objectID = QString(DBResource::kTable) + QLatin1Char('|') + QString::number(bookId);
        const ZNTDBStorableList rows =
            LibraryLinkRows(*this).p_linkEntry(DBObjectHistory::kTable, {Pair(QString(DBObjectHistory::kColumnObjectID), objectID)});
        if (!rows.isEmpty()) {
            history = std::make_shared<DBObjectHistory>(rows.first()->data());
        } else {
            history = std::make_shared<DBObjectHistory>(std::static_pointer_cast<const DBObjectCore>(record));
            history->setCreationDate(now);
        }
    }
    history->setModificationDate(now);
    if (!(history->exists() ? mConnection->p_updateEntity(history) : pp_insertRecord(history)))
        return false;
    return updateBookFormats(book);
}

bool AppDatabase::pp_setBookAnnotations(qint64 bookId, const QList<DBAnnotationsRef>& annotations)
{
    QList<DBAnnotationsRef> stored = LibraryAnnotations(*this).p_annotations(bookId, SchemaNames::kBookAnnotationLinks);
    if (mConnection->sqlite()->hasError())
        return false;                                // an unread list would unlink nothing and link twice
    QSet<qint64> linked;
    for (const DBAnnotationsRef& row : std::as_const(stored))
        linked.insert(row->id());
    QList<qint64> toLink;

    // Notes and keywords new to the book take an equal stored row.
    for (const DBAnnotationsRef& annotation : annotations) {
        if (annotation && !annotation->exists() && isShared(annotation) && annotation->isStorable()) {
            const qint64 found = mConnection->firstID(kFindAnnotation, {annotation->content(), annotation->role()});
            if (found < 0)
                return false;
            annotation->setId(found);
        }
    }
    for (const DBAnnotationsRef& annotation : annotations) {
        if (!annotation)
            continue;
        if (annotation->exists()) {
            const auto match = std::find_if(stored.begin(), stored.end(), [&annotation](const DBAnnotationsRef& row) {
                return row->id() == annotation->id();
            });
            if (match != stored.end()) {
                if ((*match)->content().compare(annotation->content(), Qt::CaseInsensitive) != 0) {
                    // An emptied value is one the book no longer has: its
                    // row stays in the list, to be unlinked below.
                    if (annotation->content().isEmpty())
                        continue;
                    if (!mConnection->p_updateEntity(annotation))
                        return false;
                }
                stored.erase(match);
            }
            if (!linked.contains(annotation->id())) {
                toLink.append(annotation->id());
                linked.insert(annotation->id());
            }
        } else if (annotation->isStorable()) {
            if (!pp_insertRecord(annotation))
                return false;
            toLink.append(annotation->id());
        }
    }
    for (qint64 annotationId : std::as_const(toLink)) {
        if (!mConnection->run(kLinkAnnotation, {bookId, annotationId}))
            return false;
    }

    // What is left are rows the book no longer has: unlinked, and deleted
    // when nothing else uses them. A row linked twice comes twice; its
    // links went with the first.
    QSet<qint64> unlinked;
    while (!stored.isEmpty()) {
        const DBAnnotationsRef row = stored.takeLast();
        if (unlinked.contains(row->id()))
            continue;
        unlinked.insert(row->id());
        if (!mConnection->run(kUnlinkAnnotation, {bookId, row->id()}))
            return false;
        if (LibraryAnnotations(*this).p_annotationIsRemovable(row)) {
            if (!mConnection->p_removeEntity(row))
                return false;
        } else if (mConnection->sqlite()->hasError()) {
            return false;
        }
    }
    return true;
}

bool AppDatabase::pp_setBookSeries(const AppBookRef& book, qint64 bookId)
{
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();
    const QString name = ebook->ownerCollection();
    if (name.isEmpty())
        return true;                                 // a book is never taken out of a collection here
    const double wanted = ebook->indexInOwnerCollection();
    const qint64 collectionId = pp_collectionFor(name);
    if (collectionId < 0)
        return false;

    const SQLiteRecordSetRef links = mConnection->sqlite()->cachedStatement(kCollectionLinkOf).select({bookId, collectionId});
    if (!links)
        return false;
    const bool linked = !links->atEnd();
    const qint64 linkId = linked ? links->value(0).toLongLong() : 0;
    const QVariant index = linked ? links->value(1) : QVariant();
    links->close();
    if (!linked) {
        const double number = wanted >= 0 ? wanted : double(LibraryCollections(*this).maxBookIndexInCollection(collectionId) + 1);
        return mConnection->run(kLinkCollection, {bookId, collectionId, number});
    }
    // Without an index of its own the book keeps the place it has; of
    // several links to the series the first is the one kept.
    if (wanted < 0 || (index.isValid() && !index.isNull() && index.toDouble() == wanted))
        return true;
    return mConnection->run(kSetCollectionIndex, {wanted, linkId});
}
