// The record base, the book record, its history and the picture record.
#include "RecordsTestSupport.h"

#include "core/Variant.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBPictures.h"
#include "database/records/DBResource.h"

#include <QRegularExpression>

namespace {

// Reaches the protected link builder.
class OpenResource : public DBResource {
public:
    using DBResource::DBResource;
    using DBResource::p_createLinkForKey;
};

// Checks a link field by field. The ASSERT on a null link returns from this helper alone, so the
// calling test still goes on to its next line. The target field is fixed to "id": a link to
// another column would need a further parameter.
void expectLink(const ZNTDatabaseLib::ZNTDBStorableLinkRef& link, const char* fromTable, const char* fromField,
                const char* toTable)
{
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isValid());
    EXPECT_EQ(link->type(), ZNTDatabaseLib::linkTypes::type1);
    EXPECT_EQ(link->fromTable(), QString::fromLatin1(fromTable));
    EXPECT_EQ(link->fromField(), QString::fromLatin1(fromField));
    EXPECT_EQ(link->toTable(), QString::fromLatin1(toTable));
    EXPECT_EQ(link->toField(), QStringLiteral("id"));
}

// Fourteen digits, then two groups of six, parted by dots, as in "12345678901234.000001.000002".
// The anchors refuse text before or after that form.
const QRegularExpression kUidForm(QStringLiteral("^\\d{14}\\.\\d{6}\\.\\d{6}$"));

} // namespace

TEST(RecordBase, ExistsForEveryIdButZero)
{
    struct Row { qint64 id; bool exists; };
    // Zero alone means that there is no row. The -1 row keeps the check from being turned into
    // "greater than zero".
    for (const Row& row : {Row{0, false}, Row{1, true}, Row{-1, true}}) {
        auto record = std::make_shared<DBResource>(QStringLiteral("A"));
        record->setId(row.id);
        EXPECT_EQ(record->exists(), row.exists) << row.id;
    }
    EXPECT_FALSE(std::make_shared<DBPictures>()->exists()); // no id at all
}

TEST(RecordBase, ColumnsReadTheirNeutralValueAndConvertWhatTheyFind)
{
    Dictionary row = Dictionary::create();
    // Each value is stored in another type than its getter returns: the text "4.5" must read as
    // the number 4.5, the text "20" as 20, and the number 1984 as the text "1984".
    row.setValue(QStringLiteral("rating"), QStringLiteral("4.5"));   // a hand-built row with texts
    row.setValue(QStringLiteral("status"), QStringLiteral("20"));
    row.setValue(QStringLiteral("title"), qint64(1984));
    auto record = std::make_shared<DBResource>(row);
    EXPECT_EQ(record->rating(), 4.5);
    EXPECT_EQ(record->status(), 20);
    EXPECT_EQ(record->title(), QStringLiteral("1984"));
    // Columns absent from the row read as an empty text or 0. Comparing with QString() accepts a
    // null and an empty string alike, since Qt treats the two as equal.
    EXPECT_EQ(record->genre(), QString());
    EXPECT_EQ(record->pictureID(), 0);
    EXPECT_EQ(record->nameOfAssociatedDBTable(), QStringLiteral("resource"));
    EXPECT_FALSE(row.hasKey(QStringLiteral("dbTable"))); // the table name is the class's, never stored
}

TEST(BookRecord, ConstructorGivesUidTitleAndRatingOnly)
{
    struct Row { const char* given; const char* title; };
    // An empty title is replaced by "Untitled", which is why a record built from "" is still
    // storable at the end of the loop.
    for (const Row& row : {Row{"", "Untitled"}, Row{"Dune", "Dune"}}) {
        SCOPED_TRACE(row.given);
        auto record = std::make_shared<DBResource>(QString::fromLatin1(row.given));
        EXPECT_EQ(record->title(), QString::fromLatin1(row.title));
        EXPECT_TRUE(kUidForm.match(record->uid()).hasMatch()) << record->uid().toStdString();
        EXPECT_EQ(record->rating(), 0.0);
        // The getters below can't tell an absent column from one stored with its neutral value, so
        // the count is what shows that sort and language are not in the dictionary. Rating is the
        // exception: its 0.0 is really stored.
        EXPECT_EQ(record->data().count(), 3);
        EXPECT_EQ(record->sort(), QString());
        EXPECT_EQ(record->language(), QString());
        EXPECT_EQ(record->id(), 0);
        EXPECT_TRUE(record->isStorable());
    }
}

TEST(BookRecord, WithoutTitleIsNotStorableWhateverElseItHolds)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("A"));
    record->setGenre(QStringLiteral("g"));
    record->setSort(QStringLiteral("s"));
    record->setStatus(4);
    // The title is cleared last, after the other setters, so the record holds a genre, a sort text
    // and a status and is refused for its title alone.
    record->setTitle(QString());
    EXPECT_FALSE(record->isStorable());
}

TEST(BookRecord, MissingPublicationDateStaysMissing)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("A"));
    EXPECT_FALSE(record->pubblicationDate());                  // not today
    record->setPubblicationDate(QDate());                      // no date: nothing is written
    EXPECT_FALSE(record->data().hasKey(QStringLiteral("pubblicationDate")));
    record->setPubblicationDateText(QString());
    EXPECT_FALSE(record->pubblicationDate());

    record->setPubblicationDate(QDate(1965, 8, 1));
    EXPECT_EQ(record->pubblicationDateText(), QStringLiteral("1965-08-01"));
    EXPECT_EQ(record->pubblicationDate(), QDate(1965, 8, 1));
    record->setPubblicationDate(QDate());                      // keeps the stored day
    EXPECT_EQ(record->pubblicationDate(), QDate(1965, 8, 1));

    // The text setter keeps what it is given and the getter does the parsing, so partial or
    // impossible dates can be stored and are judged on reading.
    struct Row { const char* stored; std::optional<QDate> day; };
    const Row rows[] = {
        {"1999", QDate(1999, 1, 1)},       // a year alone names its first day
        {"1999-05", QDate(1999, 5, 1)},
        {"2001-02-03 10:00:00", QDate(2001, 2, 3)},
        {"not a date", std::nullopt},
        {"2001-02-30", std::nullopt},
    };
    for (const Row& row : rows) {
        // The same record serves all rows, so a row that expects no day also shows that the
        // earlier one is gone. After "2001-02-03 10:00:00", the text "not a date" must read as no
        // date and not as 3 February 2001. "2001-02-30" is not moved on to March either.
        record->setPubblicationDateText(QString::fromLatin1(row.stored));
        EXPECT_EQ(record->pubblicationDate(), row.day) << row.stored;
    }
}

TEST(BookRecord, CloneIsARecordOfItsOwnWithTheSameColumnsOwnerAndNoHistory)
{
    auto source = std::make_shared<DBResource>(QStringLiteral("Dune"));
    source->setId(7);
    source->setGenre(QStringLiteral("SF"));
    // The source gets a history first; otherwise the missing history on the copy would prove
    // nothing.
    source->setObjectHistory(std::make_shared<DBObjectHistory>(source));
    // The cast yields null if clone() makes an object of another class, so the ASSERT below checks
    // the copy's type as well as its existence.
    const auto copy = std::dynamic_pointer_cast<DBResource>(source->clone());
    ASSERT_TRUE(copy);
    // Id and uid are copied too, so the clone stands for the same row as its source and not for a
    // new book.
    EXPECT_EQ(copy->id(), 7);
    EXPECT_EQ(copy->uid(), source->uid());
    EXPECT_EQ(copy->title(), QStringLiteral("Dune"));
    EXPECT_EQ(copy->genre(), QStringLiteral("SF"));
    EXPECT_EQ(copy->owner(), source->owner());
    EXPECT_FALSE(copy->objectHistory());
    // Changing the copy must not reach the source. If both used one dictionary, the source would
    // read "Fantasy" here.
    copy->setGenre(QStringLiteral("Fantasy"));
    EXPECT_EQ(source->genre(), QStringLiteral("SF"));
}

TEST(BookRecord, LinksOnlyItsPicture)
{
    auto record = std::make_shared<OpenResource>(QStringLiteral("A"));
    const auto links = record->links();
    ASSERT_EQ(links.size(), 1);
    expectLink(links.first(), "resource", "pictureID", "pictures");
    // A key that refers to no other table gives a null link, not an invalid one.
    EXPECT_FALSE(record->p_createLinkForKey(QStringLiteral("locationID")));
    // The key is matched without regard to case, but the link keeps the caller's spelling as its
    // source field.
    expectLink(record->p_createLinkForKey(QStringLiteral("PICTUREID")), "resource", "PICTUREID", "pictures");
}

TEST(BookRecord, HistoryIsAttachedOnlyWhenValid)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("A"));
    auto history = std::make_shared<DBObjectHistory>(record);
    record->setObjectHistory(history);
    EXPECT_EQ(record->objectHistory(), history);
    // Null and an invalid history are both turned down without an error, and the one attached
    // before stays. So this setter can't be used to detach a history.
    record->setObjectHistory(nullptr);
    auto invalid = std::make_shared<DBObjectHistory>(Dictionary());
    record->setObjectHistory(invalid);
    EXPECT_EQ(record->objectHistory(), history);
}

TEST(HistoryRecord, NamesItsRecordAndDatesOnlyANewOne)
{
    auto stored = std::make_shared<DBResource>(QStringLiteral("A"));
    stored->setId(42);
    const auto history = std::make_shared<DBObjectHistory>(stored);
    // The object id is the table name, a bar and the record's id. The two getters below split it
    // again at the bar.
    EXPECT_EQ(history->objectID(), QStringLiteral("resource|42"));
    EXPECT_EQ(history->referencedTable(), QStringLiteral("resource"));
    EXPECT_EQ(history->referencedID(), 42);
    EXPECT_TRUE(history->isStorable());
    // The record has an id, so it was there before this history and its dates are unknown. They
    // are left out and not filled with the present moment.
    EXPECT_FALSE(history->data().hasKey(QStringLiteral("creationDate")));
    EXPECT_FALSE(history->data().hasKey(QStringLiteral("modificationDate")));

    // The second of slack is needed because dates are kept as text in whole seconds. A history
    // made at 10:00:05.700 reads back as 10:00:05, which is earlier than an unshifted start time
    // of 10:00:05.600.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto fresh = std::make_shared<DBObjectHistory>(std::make_shared<DBResource>(QStringLiteral("B")));
    // The id is 0 at this point, and that is what marks the record as new and gives the history
    // both dates.
    EXPECT_EQ(fresh->objectID(), QStringLiteral("resource|0"));
    EXPECT_GE(fresh->creationDate(), before);
    EXPECT_EQ(fresh->creationDate(), fresh->modificationDate());
}

TEST(HistoryRecord, ReferencedPartsOfOddIds)
{
    struct Row { const char* why; const char* objID; const char* table; qint64 id; };
    // Without a bar the whole text is the table. The id is read from its leading digits, so
    // "12abc" gives 12, while "x1" has none and gives 0.
    const Row rows[] = {
        {"none", "", "", 0},
        {"no id", "resource|", "resource", 0},
        {"no bar", "resource", "resource", 0},
        {"id with a tail", "collection|12abc", "collection", 12},
        {"id not a number", "resource|x1", "resource", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Dictionary data = Dictionary::create();
        // For the empty text the key is left out altogether, so the first row tests a missing
        // column and not an empty one.
        if (*row.objID)
            data.setValue(QStringLiteral("objID"), QString::fromLatin1(row.objID));
        auto history = std::make_shared<DBObjectHistory>(data);
        EXPECT_EQ(history->referencedTable(), QString::fromLatin1(row.table));
        EXPECT_EQ(history->referencedID(), row.id);
    }
    // The pointer type is spelled out to choose the constructor that takes a record. With a null
    // record there is nothing to name, so the object id stays empty and the history can't be
    // stored.
    auto none = std::make_shared<DBObjectHistory>(std::shared_ptr<const DBObjectCore>());
    EXPECT_FALSE(none->isStorable());
    EXPECT_EQ(none->objectID(), QString());
}

TEST(HistoryRecord, DatesReadNowWhenEmptyAndKeepAStoredMoment)
{
    auto history = std::make_shared<DBObjectHistory>();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Nothing was set, so the getter falls back to the present moment. A caller can't tell from
    // the value alone that no date is stored; the dictionary has to be asked.
    EXPECT_GE(history->creationDate(), before);
    const QDateTime moment(QDate(2020, 1, 2), QTime(3, 4, 5));
    history->setModificationDate(moment);
    EXPECT_EQ(history->data().value(QStringLiteral("modificationDate")).toString(),
              QStringLiteral("2020-01-02 03:04:05"));
    // An invalid date is ignored, so the stored moment remains and the getter does not fall back
    // to now.
    history->setModificationDate(QDateTime());
    EXPECT_EQ(history->modificationDate(), moment);
}

TEST(PictureRecord, StorableOnlyWithAPicture)
{
    // Declared first so that it outlives the picture made below: locals are destroyed in reverse
    // order.
    ScopedTestPictureCodec codec;
    EXPECT_FALSE(std::make_shared<DBPictures>()->isStorable());
    auto picture = std::make_shared<DBPictures>(testPicture("abc"));
    EXPECT_TRUE(picture->isStorable());
    EXPECT_EQ(picture->label(), QString());
    EXPECT_EQ(picture->nameOfAssociatedDBTable(), QStringLiteral("pictures"));
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need database
// tables get a fixture class of their own. The helpers store, rows and count and the db member
// come from the base.
class BookRecordStorage : public LibraryTablesTest {};

TEST_F(BookRecordStorage, BookRecordGoesToItsRowAndBackWithoutADate)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
    record->setGenre(QStringLiteral("SF"));
    record->setStatus(20);
    // The bar separates table and id in a history's object id, but in this column it is ordinary
    // text and must come back unchanged.
    record->setRightsHolder(QStringLiteral("A|B"));
    store(record);
    // Storing writes the new row's id back into the record. The queries below depend on it.
    ASSERT_GT(record->id(), 0);

    const QList<Dictionary> found = rows(QStringLiteral("SELECT * FROM resource WHERE id = ?"), {record->id()});
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found.first().value(QStringLiteral("pubblicationDate")).isValid()); // NULL: nothing written
    auto back = std::make_shared<DBResource>(found.first());
    EXPECT_TRUE(back->exists());
    EXPECT_EQ(back->uid(), record->uid());
    EXPECT_EQ(back->title(), QStringLiteral("Dune"));
    EXPECT_EQ(back->status(), 20);
    EXPECT_EQ(back->rightsHolder(), QStringLiteral("A|B"));
    EXPECT_FALSE(back->pubblicationDate());

    // The record read from the row carries its id, so it can be changed and passed to update()
    // without the object that was first stored.
    back->setPubblicationDate(QDate(1965, 8, 1));
    ASSERT_TRUE(db->update(back));
    auto again = std::make_shared<DBResource>(
        rows(QStringLiteral("SELECT * FROM resource WHERE id = ?"), {record->id()}).first());
    EXPECT_EQ(again->pubblicationDate(), QDate(1965, 8, 1));
}

TEST_F(BookRecordStorage, AnUntitledRecordIsNotWritten)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("A"));
    record->setTitle(QString());
    // The insert itself refuses the record, so a caller learns of it from the return value; the
    // count shows that no partial row is left.
    EXPECT_FALSE(db->insert(record));
    EXPECT_EQ(count(QStringLiteral("resource")), 0);
}

TEST_F(BookRecordStorage, RemovingABookRecordRemovesItsPicture)
{
    ScopedTestPictureCodec codec;
    auto picture = std::make_shared<DBPictures>(testPicture("cover"));
    picture->setLabel(QStringLiteral("Dune"));
    store(picture);
    // The second picture belongs to no book. It shows that removal takes the linked picture and
    // does not empty the table.
    auto other = std::make_shared<DBPictures>(testPicture("other"));
    store(other);
    auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
    // The picture has to be stored before this line, as its id is 0 until then and the book would
    // point to no picture.
    record->setPictureID(picture->id());
    store(record);

    auto fetched = std::make_shared<DBPictures>(
        rows(QStringLiteral("SELECT * FROM pictures WHERE id = ?"), {picture->id()}).first());
    EXPECT_EQ(testPixels(fetched->image()), QByteArray("cover"));
    EXPECT_EQ(fetched->label(), QStringLiteral("Dune"));

    ASSERT_TRUE(db->remove(record));
    EXPECT_EQ(count(QStringLiteral("resource")), 0);
    EXPECT_EQ(count(QStringLiteral("pictures")), 1);
    // A count of 1 would also hold if the wrong picture had gone, so the id of the remaining row
    // is compared.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM pictures")).first().value(QStringLiteral("id")).toLongLong(),
              other->id());
}

TEST_F(BookRecordStorage, HistoryRowNamesTheStoredBook)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
    store(record);
    // Made after the book is stored, because the object id is put together in the constructor.
    // Made earlier, it would say "resource|0" and the query below would find nothing.
    auto history = std::make_shared<DBObjectHistory>(record);
    const QDateTime moment(QDate(2024, 3, 9), QTime(14, 5, 7));
    // The book already has an id, so the constructor gave no dates and they are set by hand. The
    // moment has whole seconds, so it survives being stored as text.
    history->setCreationDate(moment);
    history->setModificationDate(moment);
    store(history);
    const QList<Dictionary> found = rows(QStringLiteral("SELECT * FROM dbobject_history WHERE objID = ?"),
                                         {QStringLiteral("resource|%1").arg(record->id())});
    ASSERT_EQ(found.size(), 1);
    auto back = std::make_shared<DBObjectHistory>(found.first());
    EXPECT_EQ(back->referencedID(), record->id());
    EXPECT_EQ(back->creationDate(), moment);
}
