// Construction, the mapping between metadata and record, sort titles and equality.
#include "BookTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "core/SystemBridges.h"

using ZNTEBookLib::PublicationDate;

class BookObject : public BookTest {};

// Asking a new book for its record creates one with a uid of its own but no title, and it cannot
// be stored yet. Later calls return the same record, so the uid stays stable.
TEST_F(BookObject, ANewEmptyBook)
{
    OpenBook book;
    EXPECT_EQ(book.status(), 0);
    EXPECT_FALSE(book.isValid());
    EXPECT_FALSE(book.isBasic());
    EXPECT_FALSE(book.existsInDB());
    EXPECT_TRUE(book.availableReviews().isEmpty());
    EXPECT_TRUE(book.annotations().isEmpty());
    EXPECT_TRUE(book.availableLocalizations().isEmpty());
    const DBResourceRef record = book.resource();
    EXPECT_FALSE(record->uid().isEmpty());
    EXPECT_EQ(record->title(), QString());
    EXPECT_EQ(record->sort(), QString());
    EXPECT_EQ(record->rating(), 0.0);
    EXPECT_FALSE(record->isStorable());
    EXPECT_EQ(book.resource(), record);
}

// The metadata is a working copy of the record: changes to it reach the record when resource() is
// called. That call writes into the record the book was made from and does not create another.
TEST_F(BookObject, FromARecordAndBackToTheSameRecord)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Dune"));
    record->setAudience(QStringLiteral("adult"));
    // The status is a sum of flags: 20 = 16 + 4, where 16 is the favourite and 4 the finished
    // mark.
    record->setStatus(20);
    record->setLanguage(QStringLiteral("en"));
    record->setGenre(QStringLiteral("SF"));
    record->setRating(4.5);
    record->setType(QStringLiteral("comic"));
    record->setPubblicationDate(QDate(1965, 8, 1));
    // The record keeps several holders in one text separated by "|"; the metadata splits it into a
    // list and joins it again on the way back.
    record->setRightsHolder(QStringLiteral("Herbert Estate|Ace"));
    record->setSort(QStringLiteral("kept sort"));
    OpenBook book(record, true);
    EXPECT_TRUE(book.isBasic());
    EXPECT_TRUE(book.favorite());
    EXPECT_TRUE(book.finished());
    EXPECT_FALSE(book.removable());
    EXPECT_TRUE(book.p_statusFlagEnabled(4));
    EXPECT_FALSE(book.p_statusFlagEnabled(8));

    const auto metadata = book.book();
    EXPECT_EQ(metadata->title(), QStringLiteral("Dune"));
    EXPECT_EQ(metadata->audience(), QStringLiteral("adult"));
    EXPECT_EQ(metadata->category(), QStringLiteral("SF"));
    EXPECT_EQ(metadata->rating(), 4.5);
    EXPECT_EQ(metadata->type(), QStringLiteral("comic"));           // the stored code
    EXPECT_EQ(book.typeLabel(), QStringLiteral("Comic Book"));      // its label, for showing
    EXPECT_EQ(metadata->pubblicationDate(), PublicationDate::fromDate(QDate(1965, 8, 1)));
    EXPECT_EQ(metadata->rightsHolder(), (QStringList{QStringLiteral("Herbert Estate"), QStringLiteral("Ace")}));
    EXPECT_EQ(metadata->metadataSourceType(),
              ZNTApplicationLib::ZNTBundledApp::shared().bundleName() + QStringLiteral("_DATABASE"));

    metadata->setTitle(QStringLiteral("Dune Messiah"));
    // Type labels are accepted as well as codes: "Book" is written to the record as the code
    // "monogrph".
    metadata->setType(QStringLiteral("Book"));
    metadata->setRightsHolder({QStringLiteral("Ace")});
    // Clears flag 4 alone: 20 - 4 = 16, so the book stays a favourite.
    book.setFinished(false);
    EXPECT_EQ(book.resource(), record);
    EXPECT_EQ(record->title(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(record->type(), QStringLiteral("monogrph"));
    EXPECT_EQ(record->rightsHolder(), QStringLiteral("Ace"));
    EXPECT_EQ(record->status(), 16);
    EXPECT_EQ(record->sort(), QStringLiteral("kept sort"));      // resource() alone keeps it
    // The sort title changes only on this explicit call, so a value entered by hand survives
    // ordinary saving. "Dune Messiah" has no article to move and comes out unchanged.
    book.updateTitleSort();
    EXPECT_EQ(record->sort(), QStringLiteral("Dune Messiah"));
}

// An unknown key is neither dropped nor replaced by a default, so loading and saving such a book
// does not change its type.
TEST_F(BookObject, ATypeKeyWithoutLabelPassesBothWays)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("X"));
    record->setType(QStringLiteral("nosuchtype"));
    OpenBook book(record, false);
    EXPECT_EQ(book.book()->type(), QStringLiteral("nosuchtype"));
    EXPECT_EQ(book.resource()->type(), QStringLiteral("nosuchtype"));
}

TEST_F(BookObject, AMissingPublicationDateStaysMissing)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Undated"));
    OpenBook book(record, false);
    EXPECT_FALSE(book.book()->pubblicationDate());
    // Called for its effect, the write back to the record; a missing date must not turn into an
    // invented one there.
    book.resource();
    EXPECT_EQ(record->pubblicationDateText(), QString());
    EXPECT_FALSE(record->pubblicationDate());

    // A date dropped from the metadata leaves the column too.
    auto dated = std::make_shared<DBResource>(QStringLiteral("Dated"));
    dated->setPubblicationDate(QDate(2000, 1, 2));
    OpenBook second(dated, false);
    // Setting an empty value takes the date out of the metadata, and the next resource() has to
    // clear the column instead of leaving 2000-01-02 in it.
    second.book()->setValueForKey(QStringLiteral("date"), QVariant());
    second.resource();
    EXPECT_FALSE(dated->pubblicationDate());

    // A year alone keeps its precision.
    auto year = std::make_shared<DBResource>(QStringLiteral("Old"));
    // Kept as text because a QDate would need a month and a day, and 1851 would come back as a
    // full date.
    year->setPubblicationDateText(QStringLiteral("1851"));
    OpenBook third(year, false);
    EXPECT_EQ(third.book()->pubblicationDate()->text(), QStringLiteral("1851"));
    third.resource();
    EXPECT_EQ(year->pubblicationDateText(), QStringLiteral("1851"));
}

// Either half of a book may be missing. Both cases are invalid, but resource() still returns a
// usable record.
TEST_F(BookObject, WithoutARecordOrMetadata)
{
    OpenBook noRecord(DBResourceRef(), false);
    EXPECT_FALSE(noRecord.isValid());
    EXPECT_FALSE(noRecord.existsInDB());
    EXPECT_TRUE(noRecord.resource());                 // made when missing

    // The braces matter: with round brackets this line would declare a function and not a book.
    OpenBook noMetadata{ZNTEBookLib::ZNTEBookRef()};
    EXPECT_FALSE(noMetadata.isValid());
    EXPECT_EQ(noMetadata.titleForSort(), QString());
    noMetadata.updateTitleSort();
    // Without metadata the record is titled "Untitled", unlike a new book with empty metadata,
    // whose record has an empty title.
    EXPECT_EQ(noMetadata.resource()->title(), QStringLiteral("Untitled"));
    EXPECT_FALSE(noMetadata.isStoredInLibrary());
}

// The first word moves to the end after a comma if the language's list has it. "A A Milne" loses
// its first "A" and becomes "A Milne, A"; the second stays. A lone "The" is kept because nothing
// would be left before the comma, and a leading blank prevents the move.
TEST_F(BookObject, SortTitles)
{
    struct Row { const char* why; const char* title; const char* language; const char* sort; };
    const Row rows[] = {
        {"empty", "", "en", ""},
        {"a lone skipped word", "The", "en", "The"},
        {"article moved", "The Hobbit", "en", "Hobbit, The"},
        {"letter case kept as written", "the lord of the rings", "en", "lord of the rings, the"},
        {"only the first word, once", "A A Milne", "en", "A Milne, A"},
        {"not a skipped word", "Hobbit The", "en", "Hobbit The"},
        {"leading blank", " The Hobbit", "en", " The Hobbit"},
        {"another language", "Le Petit Prince", "fr", "Petit Prince, Le"},
        {"a language without list", "The Hobbit", "xx", "The Hobbit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(AppBook::adjustTitleForSort(QString::fromLatin1(row.title), QString::fromLatin1(row.language)),
                  QString::fromLatin1(row.sort));
    }
    // An empty language stands for the system's. The two results are compared with each other
    // because the text itself depends on the machine.
    EXPECT_EQ(AppBook::adjustTitleForSort(QStringLiteral("The Hobbit"), QString()),
              AppBook::adjustTitleForSort(QStringLiteral("The Hobbit"), ZNTCoreLib::OSSystemLanguage()));
    EXPECT_EQ(bookWith(QStringLiteral("The Hobbit"), QStringLiteral("en"))->titleForSort(), QStringLiteral("Hobbit, The"));
}

// An id of 0 marks a book that was never stored, so two zeros are no match. A shared id or uid
// settles it, whatever the titles. Otherwise the titles must agree, ignoring letter case, and the
// authors must not conflict: one side may have none, or a subset of the other's.
TEST_F(BookObject, Equality)
{
    struct Side { const char* title; QStringList authors; qint64 id; const char* uid; };
    struct Row { const char* why; Side a; Side b; bool equal; };
    const QStringList one{QStringLiteral("Frank Herbert")};
    const QStringList two{QStringLiteral("frank herbert"), QStringLiteral("Brian Herbert")};
    const Row rows[] = {
        {"never stored, different titles", {"A", {}, 0, ""}, {"B", {}, 0, ""}, false},
        {"never stored, same title", {"Dune", one, 0, ""}, {"DUNE", one, 0, ""}, true},
        {"one stored, one not", {"A", {}, 5, ""}, {"B", {}, 0, ""}, false},
        {"same id", {"A", {}, 5, ""}, {"B", {}, 5, ""}, true},
        {"same uid", {"A", {}, 5, "u-1"}, {"B", {}, 6, "U-1"}, true},
        {"no authors against authors", {"Dune", {}, 5, ""}, {"dune", two, 6, ""}, true},
        {"authors a subset", {"Dune", one, 5, ""}, {"Dune", two, 6, ""}, true},
        {"other authors", {"Dune", one, 5, ""}, {"Dune", {QStringLiteral("Someone")}, 6, ""}, false},
        {"different titles", {"Dune", one, 5, ""}, {"Emma", one, 6, ""}, false},
    };
    const auto make = [this](const Side& side) {
        OpenBookRef book = bookWith(QString::fromLatin1(side.title), QString(), side.authors);
        book->resource()->setId(side.id);
        // An empty uid in the table leaves the record's own in place, so those rows are not
        // decided by the uid.
        if (*side.uid)
            book->resource()->setValueForKey(QStringLiteral("uid"), QString::fromLatin1(side.uid));
        return book;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const OpenBookRef a = make(row.a);
        const OpenBookRef b = make(row.b);
        EXPECT_EQ(a->equal(b.get()), row.equal);
        // Rows such as "authors a subset" are lopsided, so the check must hold whichever book is
        // asked.
        EXPECT_EQ(b->equal(a.get()), row.equal);      // the same answer both ways
    }

    const OpenBookRef dune = bookWith(QStringLiteral("Dune"));
    EXPECT_TRUE(dune->equal(dune.get()));
    EXPECT_FALSE(dune->equal(nullptr));
    // A book without a title equals no titled book, from either side.
    OpenBook untitled;
    EXPECT_FALSE(dune->equal(&untitled));
    EXPECT_FALSE(untitled.equal(dune.get()));
}

// Only a list yields texts. A single text is not treated as a list of one, and a number inside a
// list is written out, so 12 becomes "12".
TEST_F(BookObject, StringValuesOfPropertyListValues)
{
    struct Row { const char* why; QVariant value; QStringList texts; };
    const Row rows[] = {
        {"a text", QStringLiteral("a"), {}},
        {"none", QVariant(), {}},
        {"a list of a number and a text", QVariantList{qint64(12), QStringLiteral("b")},
         {QStringLiteral("12"), QStringLiteral("b")}},
        {"an empty list", QVariantList{}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(OpenBook::pp_stringValues(row.value), row.texts);
    }
}

TEST_F(BookObject, ABookOfAStoredRowKnowsItsLibrary)
{
    const QString root = mOutside.filePath(QStringLiteral("Other Library"));
    auto library = openLibrary(root);
    auto record = std::make_shared<DBResource>(QStringLiteral("Stored"));
    // 5 = 4 + 1: finished, as in the status 20 above, and in use.
    record->setStatus(5);
    ASSERT_TRUE(library->insert(record));
    const auto rows = library->fetch(QStringLiteral("SELECT * FROM resource"));
    ASSERT_EQ(rows.size(), 1);
    // Built from the fetched row, so the book is tested on what the database holds and not on the
    // object that was inserted. setOwner() ties the record to its library, which is where the root
    // folder comes from.
    auto fetched = std::make_shared<DBResource>(rows.first()->data());
    fetched->setOwner(library);
    OpenBook book(fetched, false);
    EXPECT_TRUE(book.existsInDB());
    EXPECT_TRUE(book.inUse());
    EXPECT_TRUE(book.finished());
    EXPECT_EQ(book.book()->title(), QStringLiteral("Stored"));
    EXPECT_EQ(book.ownerDBRootFolder(), FolderItem(root));

    // Its library-relative files are found in its own library, not the current one.
    writeFile(root + QStringLiteral("/Books/Stored/stored.epub"), "x");
    // The location is relative and the file was written below this root, so finding it shows that
    // the book resolves the path against its owner's folder.
    book.addFormat(libraryFormat(QStringLiteral("epub"), QStringLiteral("Books/Stored/stored.epub")));
    EXPECT_EQ(book.firstAvailableFile(), FolderItem(root + QStringLiteral("/Books/Stored/stored.epub")));
}
