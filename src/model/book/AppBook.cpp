// AppBook: construction, the mapping between the metadata record and the
// book's record, status bits, sort titles and equality.
#include "model/book/AppBook.h"

#include "core/SystemBridges.h"
#include "database/generic/ZNTDBController.h"
#include "database/records/RecordValues.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppModelEnvironment.h"

// A new record may start with a title of its own, so the empty title of the new metadata record is
// written over it. isValid() stays false until a title is set, and until then resource() hands
// this record back unmapped.
AppBook::AppBook()
    : mBook(std::make_shared<ZNTEBookLib::ZNTEBook>()),
      mDBResource(std::make_shared<DBResource>(QString()))
{
    mDBResource->setTitle(pp_book()->title());
    mDBResource->setSort(titleForSort());
}

AppBook::AppBook(const DBResourceRef& record, bool basicInfo)
    : mBook(std::make_shared<ZNTEBookLib::ZNTEBook>()),
      mDBResource(record),
      mBasicInfo(basicInfo)
{
    // Without a record the book keeps its empty metadata record and status 0; a later resource()
    // call makes the record.
    if (!record)
        return;
    mStatus = record->status();
    pp_fillFromRecord(*pp_book(), *record);
}

// Neither record is made here, so mBook and mDBResource both stay null, which is how
// pp_pendingRow() recognises an untouched row. A null row leaves the book with no metadata record
// at all: pp_book() answers null and isValid() false.
AppBook::AppBook(ZNTDatabaseLib::ZNTDBRow row, const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner)
    : mRowOwner(owner),
      mBasicInfo(true)
{
    if (row.isNull())
        return;
    // The status bits live in the book from the start: setters may change
    // them before the record is made. The column's name made a text once:
    // a list makes a book per row.
    static const QString status(DBResource::kColumnStatus);
    mStatus = row.integer(row.shape()->indexOf(status));
    mRow = std::move(row);
}

// Copies from the record into the metadata only; resource() maps the same columns back. A column
// added to one side must be added to the other, or edits to it are lost on the next read. Authors
// are not set here.
void AppBook::pp_fillFromRecord(ZNTEBookLib::ZNTEBook& book, const DBResource& record)
{
    book.setTitle(record.title());
    book.setAudience(record.audience());
    book.setLanguage(record.language());
    book.setCategory(record.genre());
    book.setRating(record.rating());
    book.setType(record.type());                     // the code: a label is only shown (typeLabel)
    // An empty column is no date: the record gets none (never today's).
    book.setPubblicationDate(ZNTEBookLib::PublicationDate::parse(record.pubblicationDateText()));
    book.setRightsHolder(record.rightsHolder().split(kRightsHolderSeparator, Qt::SkipEmptyParts));
    book.setMetadataSourceType(AppModelEnvironment::shared()->bundleName() + kDatabaseSourceSuffix);
}

const DBResourceRef& AppBook::pp_record() const
{
    // The row is turned into a record once. It has to outlive this step while mBook is missing,
    // because pp_book() takes a non-null mRow as the sign that the metadata still has to be
    // filled. Only when a metadata record is already there, for example after setBook(), are the
    // row and its owner released.
    if (!mDBResource && !mRow.isNull()) {
        mDBResource = std::make_shared<DBResource>(mRow.toDictionary());
        mDBResource->setOwner(mRowOwner);
        if (mBook) {
            mRow = ZNTDatabaseLib::ZNTDBRow();
            mRowOwner.reset();
        }
    }
    return mDBResource;
}

const ZNTEBookLib::ZNTEBookRef& AppBook::pp_book() const
{
    if (!mBook && !mRow.isNull()) {
        // Filled through a local pointer, so mBook is still null while pp_record() runs and that
        // call leaves the row in place. The row is dropped below, once both records exist.
        auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
        if (const DBResourceRef& record = pp_record())
            pp_fillFromRecord(*book, *record);
        mBook = std::move(book);
        mRow = ZNTDatabaseLib::ZNTDBRow();
        mRowOwner.reset();
    }
    return mBook;
}

// A null book is accepted, and p_clone() relies on that. The status starts at 0 and no record
// exists until resource() is called.
AppBook::AppBook(const ZNTEBookLib::ZNTEBookRef& book)
    : mBook(book)
{
}

bool AppBook::setPendingRecordOwner(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner)
{
    if (mDBResource || mRow.isNull())
        return false;
    // A row that came without an owner stays without one, yet the answer is still true because the
    // row was pending.
    if (mRowOwner)
        mRowOwner = owner;
    return true;
}

bool AppBook::isValid() const
{
    // Asking for validity turns a pending row into both records. Code that walks long lists should
    // use storedID() or existsInDB() where those suffice.
    const ZNTEBookLib::ZNTEBookRef& book = pp_book();
    return book && book->isValid();
}

const ZNTDatabaseLib::ZNTDBRow* AppBook::pp_pendingRow() const
{
    return !mDBResource && !mBook && !mRow.isNull() ? &mRow : nullptr;
}

bool AppBook::existsInDB() const
{
    // A pending row answers by itself: asking must not make the records.
    if (!mDBResource && !mRow.isNull())
        return mRow.integer(mRow.shape()->indexOf(DBObjectCore::kColumnId)) != 0;
    return mDBResource && mDBResource->exists();
}

qint64 AppBook::storedID() const
{
    if (!mDBResource && !mRow.isNull())
        return mRow.integer(mRow.shape()->indexOf(DBObjectCore::kColumnId));
    return mDBResource && mDBResource->exists() ? mDBResource->id() : 0;
}

qint64 AppBook::pp_recordID() const
{
    // Goes through resource() only when there is no record to ask, so reading the id of an
    // existing record does not trigger the mapping.
    return pp_record() ? pp_record()->id() : resource()->id();
}

qint64 AppBook::storedPictureID() const
{
    if (!mDBResource && !mRow.isNull())
        return mRow.integer(mRow.shape()->indexOf(DBResource::kColumnPictureID));
    return mDBResource ? mDBResource->pictureID() : 0;
}

DBResourceRef AppBook::resource() const
{
    // Must come before the null test: it turns a pending row into the record with its stored id.
    // Otherwise the next step would put a fresh, unstored record in its place.
    pp_record();
    if (!mDBResource)
        mDBResource = std::make_shared<DBResource>(QString());
    // An invalid book leaves every column alone, status included, so an empty metadata record
    // cannot blank a stored row.
    if (!isValid())
        return mDBResource;
    DBResource& record = *mDBResource;
    record.setTitle(pp_book()->title());
    // Filled only when empty, so a sort title already stored survives a change of title;
    // updateTitleSort() is the call that replaces it.
    if (record.sort().isEmpty())
        record.setSort(titleForSort());
    record.setAudience(pp_book()->audience());
    record.setStatus(mStatus);
    record.setLanguage(pp_book()->language());
    record.setGenre(pp_book()->category());
    record.setRating(pp_book()->rating());
    record.setType(typeCode());
    // The record keeps the precision the source gave ("1999", "1999-05" or
    // a day); a book without a date clears a date the column still held.
    if (const std::optional<ZNTEBookLib::PublicationDate> date = pp_book()->pubblicationDate())
        record.setPubblicationDateText(date->text());
    else if (!record.pubblicationDateText().isEmpty())
        record.setPubblicationDateText(QString());
    // The holders "A" and "B" are stored as "A|B". Empty entries are skipped when the column is
    // split again, so they do not survive a round trip.
    record.setRightsHolder(pp_book()->rightsHolder().join(kRightsHolderSeparator));
    return mDBResource;
}

QString AppBook::titleForSort() const
{
    return pp_book() ? adjustTitleForSort(pp_book()->title(), pp_book()->language()) : QString();
}

void AppBook::updateTitleSort()
{
    const DBResourceRef record = resource();
    // mBook can be tested directly, since resource() has already turned a pending row into both
    // records. Without metadata the sort title is left as it was.
    if (mBook)
        record->setSort(titleForSort());
}

QString AppBook::adjustTitleForSort(const QString& title, const QString& language)
{
    if (title.isEmpty())
        return QString();
    const QString lookup = language.isEmpty() ? ZNTCoreLib::OSSystemLanguage() : language;
    const QStringList skipped = AppModelEnvironment::shared()->lists().skippedWordsInSort(lookup);
    QStringList words = title.split(QLatin1Char(' '));
    // A single word has nothing to move in front of it, and a leading space makes the first word
    // empty; both titles come back unchanged. Where "the" is a skipped word, "THE Old Sea" becomes
    // "Old Sea, THE": the match ignores case but the original spelling is kept.
    if (words.size() < 2 || words.first().isEmpty() || !skipped.contains(words.first(), Qt::CaseInsensitive))
        return title;
    const QString first = words.takeFirst();
    return words.join(QLatin1Char(' ')) + QStringLiteral(", ") + first;
}

FolderItem AppBook::ownerDBRootFolder() const
{
    // A book rebuilt from its text form keeps the folder it came with until
    // its record belongs to a library.
    if (!pp_record())
        return mmOwnerDBRootFolder;
    // Looked up again on each call, so a record that gets another library as owner also changes
    // the remembered folder. An owner of another kind leaves the last known folder standing.
    if (const auto library = std::dynamic_pointer_cast<AppBookOwnerLibrary>(mDBResource->owner()))
        mmOwnerDBRootFolder = library->rootFolder();
    return mmOwnerDBRootFolder;
}

// ---- Status

bool AppBook::p_statusFlagEnabled(qint64 flag) const
{
    return (mStatus & flag) != 0;
}

void AppBook::p_setStatusFlagEnabled(qint64 flag, bool value)
{
    // Meant for a single bit. The exclusive-or flips every bit of the mask: status 1 with mask 3
    // and false gives 2, not 0. Unlike statusWithFlag(), it does not couple favourite and
    // removable.
    if (p_statusFlagEnabled(flag) != value)
        mStatus ^= flag;
}

qint64 AppBook::statusWithFlag(qint64 status, qint64 flag, bool value)
{
    if (((status & flag) != 0) != value)
        status ^= flag;
    // The coupling runs even when the bit was already set. Setting Favorite on 9 (InUse and
    // Removable) gives 25, then 17 once Removable is cleared. The inner call passes false, so it
    // goes no deeper. Removable leaves Wished alone: 32 becomes 40.
    if (value && (flag == Favorite || flag == Wished))
        status = statusWithFlag(status, Removable, false);
    else if (value && flag == Removable)
        status = statusWithFlag(status, Favorite, false);
    return status;
}

bool AppBook::inUse() const { return p_statusFlagEnabled(InUse); }
// The setters go through statusWithFlag(), so the exclusions between marks hold for each of them.
// They change only mStatus; the record's column follows at the next resource() call.
void AppBook::setInUse(bool value) { mStatus = statusWithFlag(mStatus, InUse, value); }
bool AppBook::scheduled() const { return p_statusFlagEnabled(Scheduled); }
void AppBook::setScheduled(bool value) { mStatus = statusWithFlag(mStatus, Scheduled, value); }
bool AppBook::finished() const { return p_statusFlagEnabled(Finished); }
void AppBook::setFinished(bool value) { mStatus = statusWithFlag(mStatus, Finished, value); }
bool AppBook::removable() const { return p_statusFlagEnabled(Removable); }
bool AppBook::favorite() const { return p_statusFlagEnabled(Favorite); }
bool AppBook::wished() const { return p_statusFlagEnabled(Wished); }
void AppBook::setRemovable(bool value) { mStatus = statusWithFlag(mStatus, Removable, value); }
void AppBook::setFavorite(bool value) { mStatus = statusWithFlag(mStatus, Favorite, value); }
void AppBook::setWished(bool value) { mStatus = statusWithFlag(mStatus, Wished, value); }

// ---- Equality

namespace {

// Every entry of part is among whole (letter case ignored).
bool allAmong(const QStringList& part, const QStringList& whole)
{
    // An empty part is among any list, so the answer is then true.
    for (const QString& entry : part) {
        if (!whole.contains(entry, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

bool AppBook::p_checkForEquality(const ZNTObject& other) const
{
    const auto* that = dynamic_cast<const AppBook*>(&other);
    if (!that || !that->isValid() || !isValid())
        return false;
    // Comparing is not free of effects: resource() makes missing records and brings both books'
    // records up to date before their ids and uids are read.
    const DBResourceRef mine = resource();
    const DBResourceRef theirs = that->resource();
    // Two books never stored both have id 0: that says nothing.
    if (mine->id() != 0 && mine->id() == theirs->id())
        return true;
    // The test for an empty uid keeps two books without one from matching on that alone.
    if (!mine->uid().isEmpty() && mine->uid().compare(theirs->uid(), Qt::CaseInsensitive) == 0)
        return true;
    if (pp_book()->title().compare(that->pp_book()->title(), Qt::CaseInsensitive) != 0)
        return false;
    const QStringList myAuthors = pp_book()->authors();
    const QStringList theirAuthors = that->pp_book()->authors();
    // Authors "A" against "A" and "B" match; "A" and "C" against "A" and "B" do not. If either
    // book lists no authors, the equal titles decide.
    return allAmong(myAuthors, theirAuthors) || allAmong(theirAuthors, myAuthors);
}

ZNTObjectRef AppBook::p_clone() const
{
    // Makes both records from a pending row first, so the copy never needs the row or its owner.
    const ZNTEBookLib::ZNTEBookRef& record = pp_book();
    auto copy = std::make_shared<AppBook>(record ? std::make_shared<ZNTEBookLib::ZNTEBook>(*record) : nullptr);
    // With metadata the record is mapped before it is cloned, so the copy starts up to date.
    // Without metadata only an existing record is cloned and none is made.
    if (const DBResourceRef row = record ? resource() : pp_record())
        copy->mDBResource = std::dynamic_pointer_cast<DBResource>(row->clone());
    copy->mStatus = mStatus;
    copy->mBasicInfo = mBasicInfo;
    copy->mmOwnerDBRootFolder = mmOwnerDBRootFolder;
    // Read directly rather than through resourceFormat(), which would build a main format in the
    // source book just because it was copied.
    if (mMainFormat)
        copy->mMainFormat = std::dynamic_pointer_cast<DBResourceFormat>(mMainFormat->clone());
    copy->mOtherFormats = DBObjectCore::clonedRecords(mOtherFormats);
    copy->mLocalizedFormats = DBObjectCore::clonedRecords(mLocalizedFormats);
    copy->mReviews = DBObjectCore::clonedRecords(mReviews);
    copy->mAnnotations = DBObjectCore::clonedRecords(mAnnotations);
    return copy;
}

QStringList AppBook::pp_stringValues(const QVariant& value)
{
    QStringList texts;
    // A string list is returned as it is, while a variant list is converted element by element,
    // keeping order and length. A single text is not a list and gives an empty result.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    if (value.metaType().id() != QMetaType::QVariantList)
        return texts;
    for (const QVariant& element : value.toList())
        texts.append(RecordValues::text(element));
    return texts;
}
