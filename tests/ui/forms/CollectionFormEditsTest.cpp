// The collection form's values apart from its controls: what it shows for
// none, one or several collections, what a commit writes (checked in the
// rows of a real library), its search text and its form files.
#include "ui/forms/FormsLibrarySupport.h"

#include "base/AppLocalizedLists.h"
#include "core/gui/OptionKey.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/forms/CollectionFormEdits.h"
#include "library/LibraryCollections.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

const AppLocalizedLists& lists()
{
    return AppModelEnvironment::shared()->localizedLists();
}

AppBookCollectionRef collectionRated(const QString& title, double rating)
{
    auto collection = std::make_shared<AppBookCollection>(title);
    collection->collection()->setRating(rating);
    return collection;
}

DBAnnotationsRef note(const QString& text, qint64 id = 0)
{
    auto record = std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote));
    record->setId(id);
    return record;
}

QStringList texts(const QList<CollectionNoteRow>& rows)
{
    QStringList out;
    for (const CollectionNoteRow& row : rows)
        out.append(row.text);
    return out;
}

} // namespace

// --- What the form shows

TEST(CollectionFormState, CombinedRatingIsTheRoundedAverageOfTheRatedOnes)
{
    struct Row {
        QList<double> ratings;
        double shown;
    };
    // A rating of 0 means unrated and stays out of the average: {0, 5} shows 5 and not 2.5, and
    // three zeros show 0. The average is rounded to a whole number, halves up: 7 / 3 = 2.33 gives
    // 2, 2.5 gives 3 and 4.75 gives 5.
    const Row rows[] = {
        {{2, 4}, 3}, {{0, 5}, 5}, {{1, 2, 4}, 2}, {{0, 0, 0}, 0}, {{2, 3}, 3}, {{4.5, 5}, 5},
    };
    for (const Row& row : rows) {
        QList<AppBookCollectionRef> collections;
        for (const double rating : row.ratings)
            collections.append(collectionRated(QStringLiteral("C"), rating));
        const CollectionFormState state = CollectionFormState::of(collections, {}, lists());
        EXPECT_TRUE(state.combined);
        EXPECT_EQ(state.values.rating, row.shown) << row.ratings.size() << " ratings from " << row.ratings.value(0);
        EXPECT_TRUE(state.values.title.isEmpty());
    }
}

TEST(CollectionFormState, NoneOneAndSeveral)
{
    const CollectionFormState none = CollectionFormState::of({}, {}, lists());
    EXPECT_FALSE(none.combined);
    EXPECT_EQ(none.values, CollectionFormValues());
    EXPECT_TRUE(none.notes.isEmpty());

    // One: its fields; an identifier of another type shows its value, an
    // unknown periodicity code shows as it is, a known one as its label.
    auto one = std::make_shared<AppBookCollection>(QStringLiteral("Dune Saga"));
    one->collection()->setSort(QStringLiteral("Dune Saga, The"));
    one->collection()->setRating(4);
    one->collection()->setAccrualPolicy(QStringLiteral("closed"));
    one->collection()->setAccrualPeriodicity(QStringLiteral("fortnightly-ish"));
    // The pair is type, then value. The form shows the value alone, so the type must survive a
    // commit without being among the form's values, which SingleModeWritesWhatWasChanged checks.
    one->setIdentifier(Pair(QStringLiteral("ISBN"), QStringLiteral("x")));
    one->setDescription(QStringLiteral("Sand"));
    one->setNotes({note(QStringLiteral("A"), 7), note(QStringLiteral("a"), 8)});
    const CollectionFormState single = CollectionFormState::of({one}, {QStringLiteral("comic")}, lists());
    EXPECT_FALSE(single.combined);
    EXPECT_EQ(single.values.title, QStringLiteral("Dune Saga"));
    EXPECT_EQ(single.values.sortTitle, QStringLiteral("Dune Saga, The"));
    EXPECT_EQ(single.values.identifier, QStringLiteral("x"));
    EXPECT_EQ(single.values.policy, QStringLiteral("Closed"));
    EXPECT_EQ(single.values.periodicity, QStringLiteral("fortnightly-ish"));
    EXPECT_EQ(single.values.synopsis, QStringLiteral("Sand"));
    EXPECT_EQ(single.values.rating, 4);
    EXPECT_EQ(texts(single.values.notes), (QStringList{QStringLiteral("A"), QStringLiteral("a")}));
    EXPECT_EQ(single.notes.size(), 2);
    // Never comics for a collection not stored yet.
    EXPECT_FALSE(single.hasComics);
    // The id is what makes the collection count as stored. With it set, one "comic" in the list is
    // enough, even beside "book"; before, the same entry gave no comics.
    one->collection()->setId(3);
    EXPECT_TRUE(CollectionFormState::of({one}, {QStringLiteral("book"), QStringLiteral("comic")}, lists()).hasComics);
    EXPECT_FALSE(CollectionFormState::of({one}, {QStringLiteral("book")}, lists()).hasComics);

    // Several: a record shared by two is listed once, two records of equal
    // text both; the single fields stay empty and comics are never set.
    const DBAnnotationsRef shared = note(QStringLiteral("Shared"), 11);
    auto first = collectionRated(QStringLiteral("First"), 2);
    auto second = collectionRated(QStringLiteral("Second"), 4);
    auto third = collectionRated(QStringLiteral("Third"), 0);
    // Notes are gathered in the order of the collections: Shared and Same (12) from the first,
    // nothing from the second as Shared is already listed, then Same (13) from the third. Merging
    // by text would lose a record that a later edit has to reach.
    first->setNotes({shared, note(QStringLiteral("Same"), 12)});
    second->setNotes({shared});
    third->setNotes({note(QStringLiteral("Same"), 13)});
    const CollectionFormState combined =
        CollectionFormState::of({first, second, third}, {QStringLiteral("comic")}, lists());
    EXPECT_TRUE(combined.combined);
    EXPECT_FALSE(combined.hasComics);
    EXPECT_EQ(texts(combined.values.notes),
              (QStringList{QStringLiteral("Shared"), QStringLiteral("Same"), QStringLiteral("Same")}));
    EXPECT_EQ(combined.notes.first(), shared);
    EXPECT_EQ(combined.values.rating, 3);
    EXPECT_TRUE(combined.values.identifier.isEmpty());
    EXPECT_TRUE(combined.values.policy.isEmpty());
}

TEST(CollectionFormState, BoxesOfferTheLibrarysOwnValuesAheadOfTheLabels)
{
    const QStringList labels = lists().accrualPolicies();
    ASSERT_TRUE(labels.contains(QStringLiteral("Closed")));
    const auto labelOf = [](const QString& value) { return lists().accrualPolicyLabelForType(value); };
    struct Row {
        const char* why;
        QStringList library;
        QStringList ahead;
    };
    // comboRows puts the values that have no label before the complete label list. A code is
    // replaced by its label, so closed adds nothing; By Hand repeats by hand in other capitals and
    // the first spelling stays; two empty values give one empty row.
    const Row rows[] = {
        {"only codes with labels", {QStringLiteral("closed"), QStringLiteral("passive")}, {}},
        {"typed values once each, in order", {QStringLiteral("by hand"), QStringLiteral("By Hand"), QStringLiteral("yearly-ish")},
         {QStringLiteral("by hand"), QStringLiteral("yearly-ish")}},
        {"an empty value once", {QString(), QString(), QStringLiteral("closed")}, {QString()}},
        {"a label typed as a value is no second row", {QStringLiteral("Closed")}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CollectionFormState::comboRows(row.library, labels, labelOf), row.ahead + labels) << row.why;
}

// --- What a commit changes

TEST(CollectionFormEdits, OnlyWhatChangedIsAnEdit)
{
    CollectionFormValues shown;
    shown.title = QStringLiteral("Dune");
    shown.identifier = QStringLiteral("x");
    shown.rating = 4;
    shown.policy = QStringLiteral("Closed");
    shown.notes = {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}};
    for (const bool combined : {false, true}) {
        EXPECT_TRUE(CollectionFormEdits::between(shown, shown, combined, lists()).isEmpty());
        CollectionFormValues spaced = shown;
        spaced.title = QStringLiteral("  Dune ");
        EXPECT_TRUE(CollectionFormEdits::between(shown, spaced, combined, lists()).isEmpty());
    }

    CollectionFormValues now = shown;
    now.title = QStringLiteral("  Dune Saga  ");
    // The edited fields are optionals: unset means leave the field alone, set to an empty string
    // means clear it. Clearing x here must therefore give an identifier that is set and empty.
    now.identifier.clear();
    now.rating = 0;
    // A label goes back to its code, Passive to passive; text that matches no label, as in the
    // periodicity below, is kept as typed.
    now.policy = QStringLiteral("Passive");
    now.periodicity = QStringLiteral("typed by hand");
    // Rows are matched by id, with 0 for a new one. Note 1 has new text and is an edit; 2 is
    // missing and 3 is emptied, so both are removals; D is added, and d is dropped as the same
    // text in other capitals.
    now.notes = {{1, QStringLiteral("A2")}, {3, QString()}, {0, QStringLiteral("D")}, {0, QStringLiteral("d")}};
    const CollectionFormEdits single = CollectionFormEdits::between(shown, now, false, lists());
    EXPECT_EQ(single.title, QStringLiteral("Dune Saga"));
    EXPECT_EQ(single.identifier, QString());
    EXPECT_EQ(single.rating, 0.0);
    EXPECT_EQ(single.policy, QStringLiteral("passive"));
    EXPECT_EQ(single.periodicity, QStringLiteral("typed by hand"));
    EXPECT_FALSE(single.sortTitle);
    EXPECT_FALSE(single.synopsis);
    EXPECT_EQ(single.notesAdded, QStringList{QStringLiteral("D")});
    EXPECT_EQ(single.notesRemoved, (QList<qint64>{2, 3}));
    EXPECT_EQ(single.notesEdited.value(1), QStringLiteral("A2"));

    // Combined: the single fields are never edits.
    const CollectionFormEdits combined = CollectionFormEdits::between(shown, now, true, lists());
    EXPECT_FALSE(combined.title);
    EXPECT_FALSE(combined.identifier);
    EXPECT_EQ(combined.rating, 0.0);
    EXPECT_EQ(combined.notesAdded, single.notesAdded);
    EXPECT_EQ(combined.notesRemoved, single.notesRemoved);
}

// Runs the whole path against a real library: state from the collections, edits from the
// difference, then the store. The tests check the outcome in the tables, and reread stored
// collections before each save.
class CollectionFormStore : public ::testing::Test {
protected:
    FormsLibrary library{QStringLiteral("Library")};

    QString one(const QString& sql) const { return library.rows(sql).value(0); }
    // The role filter matters, as identifiers are annotations too, under the role uid. Sorting by
    // text keeps the expected lists free of the order in which notes were written.
    QStringList links() const
    {
        return library.rows(QStringLiteral("SELECT l.collectionID, a.content FROM collection_annotations_link l "
                                           "JOIN annotations a ON a.id = l.annotationsID "
                                           "WHERE a.role = 'note' ORDER BY l.collectionID, a.content"));
    }
    // A snapshot of five tables, ids included. Comparing it before and after a save also catches
    // rows that were deleted and written again under new ids with the same content.
    QStringList everything() const
    {
        return library.rows(QStringLiteral("SELECT * FROM collection ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM annotations ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM collection_annotations_link ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM pictures ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM resource_collection_link ORDER BY id"));
    }
    // Saves the edits between what the form showed for the stored
    // collections and now, as the form's writer does.
    bool save(const QList<AppBookCollectionRef>& collections, const CollectionFormValues& now,
              QList<AppBookCollectionRef>& stored, const AppBookCollectionRef& fresh = nullptr,
              const QList<qint64>& books = {}, const std::optional<QImage>& cover = std::nullopt)
    {
        // The shown values are worked out again here, so now has to start from shownFor the same
        // collections; any other difference would be taken for an edit.
        const CollectionFormState state = CollectionFormState::of(collections, {}, lists());
        CollectionFormEdits edits = CollectionFormEdits::between(state.values, now, state.combined, lists());
        // The cover is not one of the compared values. An unset optional leaves the stored cover
        // alone, and a null image takes it away.
        edits.cover = cover;
        QList<qint64> ids;
        // A collection without a database row has no id to update; it goes through fresh instead
        // and is left out of ids.
        for (const AppBookCollectionRef& collection : collections)
            if (collection->existsInDB())
                ids.append(collection->collection()->id());
        return CollectionFormEdits::store(*library.db, edits, ids, fresh, books, stored);
    }
    CollectionFormValues shownFor(const QList<AppBookCollectionRef>& collections) const
    {
        return CollectionFormState::of(collections, {}, lists()).values;
    }
    // Gives a new object with what is stored now, so a save does not start from values the test's
    // own object still carries.
    AppBookCollectionRef read(const AppBookCollectionRef& collection) const
    {
        return LibraryCollections(*library.db).collectionByID(collection->collection()->id());
    }
};

TEST_F(CollectionFormStore, SingleModeWritesWhatWasChanged)
{
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Dune"));
    saga->collection()->setRating(4);
    saga->setIdentifier(Pair(QStringLiteral("ISBN"), QStringLiteral("x")));
    QImage cover(40, 60, QImage::Format_RGB32);
    cover.fill(Qt::red);
    saga->setImage(cover);
    saga->setNotes({note(QStringLiteral("Old")), note(QStringLiteral("Gone"))});
    ASSERT_TRUE(LibraryCollections(*library.db).updateCollections(saga));
    const QString id = QString::number(saga->collection()->id());
    const QString pictures = library.rows(QStringLiteral("SELECT * FROM pictures")).join(u'\n');
    const QStringList before = everything();

    // Untouched: nothing is written, the stored type stays.
    QList<AppBookCollectionRef> stored;
    ASSERT_TRUE(save({read(saga)}, shownFor({read(saga)}), stored));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(everything(), before);

    // Title trimmed, rating untouched, cover untouched, a note edited in
    // place and one edited to empty.
    CollectionFormValues now = shownFor({read(saga)});
    now.title = QStringLiteral("  Dune Saga  ");
    // The row keeps its id, so this changes the stored note; a row appended with id 0 would add
    // one and leave Old in place.
    now.notes[0].text = QStringLiteral("New");
    now.notes[1].text.clear();
    ASSERT_TRUE(save({read(saga)}, now, stored));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT title, rating FROM collection")),
              QStringLiteral("title=QString:Dune Saga|rating=double:4"));
    // The form showed x without its type. As x was not edited the identifier is not written, and
    // ISBN stays; an edit makes it ISSN, as the next step shows.
    EXPECT_EQ(one(QStringLiteral("SELECT content FROM annotations WHERE role = 'uid'")),
              QStringLiteral("content=QString:ISBN^x"));
    EXPECT_EQ(links(), QStringList{QStringLiteral("collectionID=qlonglong:%1|content=QString:New").arg(id)});
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM pictures")).join(u'\n'), pictures);

    // ISSN typed with blanks is stored as typed; the rating stepped to 0 is stored.
    now = shownFor({read(saga)});
    // Blanks are kept here, unlike in the title, and the edited identifier is stored under ISSN
    // although it was an ISBN before.
    now.identifier = QStringLiteral(" 1234-5678 ");
    now.rating = 0;
    ASSERT_TRUE(save({read(saga)}, now, stored));
    EXPECT_EQ(one(QStringLiteral("SELECT content FROM annotations WHERE role = 'uid'")),
              QStringLiteral("content=QString:ISSN^ 1234-5678 "));
    EXPECT_EQ(one(QStringLiteral("SELECT rating FROM collection")), QStringLiteral("rating=double:0"));

    // An emptied field removes the identifier; an emptied well the cover.
    now = shownFor({read(saga)});
    now.identifier.clear();
    // The last argument is a present but null image, which asks for the cover to go; the saves
    // above left it out and so kept the cover. nullptr and the empty list mean that there is no
    // new collection and no books to link.
    ASSERT_TRUE(save({read(saga)}, now, stored, nullptr, {}, QImage()));
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM annotations WHERE role = 'uid'")).isEmpty());
    EXPECT_EQ(one(QStringLiteral("SELECT pictureID FROM collection")), QStringLiteral("pictureID=qlonglong:0"));
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM pictures")).isEmpty()) << "no picture row is left behind";
}

TEST_F(CollectionFormStore, CombinedModeWritesOnlyTheChangesToEveryCollection)
{
    QList<AppBookCollectionRef> three;
    const QList<QStringList> notes = {{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    // Ratings of 2, 4 and 0 and a different status for each collection make any overwriting
    // visible: the form shows 3 and an empty status, and neither may reach the rows unless edited.
    const double ratings[] = {2, 4, 0};
    DBAnnotationsRef b = note(QStringLiteral("B"));
    for (int i = 0; i < 3; ++i) {
        auto collection = library.addCollection(QStringLiteral("S%1").arg(i));
        collection->collection()->setRating(ratings[i]);
        collection->collection()->setAccrualPolicy(QStringLiteral("own %1").arg(i));
        // B is one record the first two share.
        QList<DBAnnotationsRef> records;
        for (const QString& text : notes.at(i))
            records.append(text == QStringLiteral("B") ? b : note(text));
        collection->setNotes(records);
        ASSERT_TRUE(LibraryCollections(*library.db).updateCollections(collection));
        three.append(collection);
    }
    // Each call reads the stored state anew. The objects in three are not refreshed by a save, so
    // using them would start the next one from outdated notes.
    auto reread = [&] {
        QList<AppBookCollectionRef> out;
        for (const AppBookCollectionRef& collection : three)
            out.append(read(collection));
        return out;
    };
    const QString first = QString::number(three[0]->collection()->id());
    const QString second = QString::number(three[1]->collection()->id());
    const QString third = QString::number(three[2]->collection()->id());
    auto link = [](const QString& id, const char* text) {
        return QStringLiteral("collectionID=qlonglong:%1|content=QString:%2").arg(id, QLatin1String(text));
    };
    const QStringList before = everything();
    ASSERT_EQ(texts(shownFor(reread()).notes), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Untouched (the rating shows 3): every row and link as it was.
    QList<AppBookCollectionRef> stored;
    ASSERT_TRUE(save(reread(), shownFor(reread()), stored));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(everything(), before);

    // D added reaches all three, each keeping its own notes and fields.
    CollectionFormValues now = shownFor(reread());
    // Id 0 makes D an addition. Each collection gains it beside its own notes; A is not copied to
    // the second, nor C to the first.
    now.notes.append({0, QStringLiteral("D")});
    ASSERT_TRUE(save(reread(), now, stored));
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(links(), (QStringList{link(first, "A"), link(first, "B"), link(first, "D"), link(second, "B"),
                                    link(second, "D"), link(third, "C"), link(third, "D")}));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT rating, accrualPolicy FROM collection ORDER BY id")),
              (QStringList{QStringLiteral("rating=double:2|accrualPolicy=QString:own 0"),
                           QStringLiteral("rating=double:4|accrualPolicy=QString:own 1"),
                           QStringLiteral("rating=double:0|accrualPolicy=QString:own 2")}));

    // B removed leaves the two that held it; the status reaches all three.
    now = shownFor(reread());
    // Taking the row out of the shown values turns the id of B into a removal, and the one shared
    // record is unlinked from both holders. The third does not hold it, and its notes stay as they
    // are.
    now.notes.removeIf([](const CollectionNoteRow& row) { return row.text == QStringLiteral("B"); });
    // The combined form shows no status, so Closed is a change. It replaces own 0, own 1 and own 2
    // with the code closed, while the ratings stay 2, 4 and 0.
    now.policy = QStringLiteral("Closed");
    ASSERT_TRUE(save(reread(), now, stored));
    EXPECT_EQ(links(), (QStringList{link(first, "A"), link(first, "D"), link(second, "D"), link(third, "C"),
                                    link(third, "D")}));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT rating, accrualPolicy FROM collection ORDER BY id")),
              (QStringList{QStringLiteral("rating=double:2|accrualPolicy=QString:closed"),
                           QStringLiteral("rating=double:4|accrualPolicy=QString:closed"),
                           QStringLiteral("rating=double:0|accrualPolicy=QString:closed")}));
}

TEST_F(CollectionFormStore, ANewCollectionIsAddedAndLinkedToItsBooks)
{
    QList<qint64> books;
    for (const char* title : {"One", "Two", "Three"})
        books.append(library.addBook(QLatin1String(title))->resource()->id());
    auto fresh = std::make_shared<AppBookCollection>(QStringLiteral("Untitled"));
    CollectionFormValues now = shownFor({fresh});
    now.title = QStringLiteral("Trilogy");
    QList<AppBookCollectionRef> stored;
    // The new collection is passed twice: in the list, so that its values are the ones compared,
    // and as fresh, so that store knows what to add.
    ASSERT_TRUE(save({fresh}, now, stored, fresh, books));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first()->existsInDB());
    // The stored collection is another object, handed back in stored; the one passed in stays
    // without a database row, so a caller must go on with the returned one.
    EXPECT_FALSE(fresh->existsInDB());
    EXPECT_EQ(library.rows(QStringLiteral("SELECT title FROM collection")), QStringList{QStringLiteral("title=QString:Trilogy")});
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource_collection_link")).size(), 3);
}

TEST_F(CollectionFormStore, AFailedWriteLeavesEverything)
{
    auto saga = library.addCollection(QStringLiteral("Dune"));
    saga->setNotes({note(QStringLiteral("A"))});
    ASSERT_TRUE(LibraryCollections(*library.db).updateCollections(saga));
    const QStringList before = everything();
    CollectionFormValues now = shownFor({read(saga)});
    // Title and notes change together, so the commit has work in more than one table. The refusal
    // names the collection table, and the snapshot shows whether a note or a link was left behind.
    now.title = QStringLiteral("Dune Saga");
    now.notes.append({0, QStringLiteral("B")});
    library.refuseWrites(QStringLiteral("collection"));
    QList<AppBookCollectionRef> stored;
    EXPECT_FALSE(save({read(saga)}, now, stored));
    EXPECT_TRUE(stored.isEmpty());
    library.allowWrites();
    EXPECT_EQ(everything(), before);
}

// --- Search text

TEST(CollectionFormFiles, SearchQueryFollowsTheCommandKey)
{
    struct Row {
        const char* title;
        const char* sort;
        bool command;
        const char* query;
    };
    // With the key down the query comes from the start of the sort title: "Rings, The" gives
    // Rings, and "Dune Saga Box" gives Dune. If it differs from the title in capitals alone, as
    // DUNE does, the title's spelling is used. An empty sort title falls back to the title, but ",
    // Dune" is not empty and has nothing before its comma, so the query is empty. Without the key
    // the title is taken with its blanks.
    const Row rows[] = {
        {"Foundation", "Foundation, Trilogy; Box", true, "Foundation"},
        {"Stardust", "Star-Dust; Saga", true, "Star-Dust"},
        {"The Rings", "Rings, The", true, "Rings"},
        {"Dune Saga", "Dune Saga Box", true, "Dune"},
        {"Dune", "DUNE", true, "Dune"},
        {"Dune", "", true, "Dune"},
        {"Dune", ", Dune", true, ""},
        {"  Dune ", "Rings, The", false, "  Dune "},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CollectionFormFiles::searchQuery(QLatin1String(row.title), QLatin1String(row.sort), row.command),
                  QLatin1String(row.query))
            << row.sort;
}

TEST(CollectionFormFiles, CommandKeySeamFixesTheAnswer)
{
    ZNTPlatform::testOnlySetCommandKeyDown(true);
    EXPECT_TRUE(ZNTPlatform::commandKeyDown());
    EXPECT_FALSE(ZNTPlatform::optionKeyDown());
    ZNTPlatform::testOnlySetCommandKeyDown(false);
    EXPECT_FALSE(ZNTPlatform::commandKeyDown());
    // The fixed answer would outlast this test, so it is taken back here; left set, it could
    // decide for tests that run later in the same process.
    ZNTPlatform::testOnlySetCommandKeyDown(std::nullopt);
}

// --- Form files

TEST(CollectionFormFiles, ExportedFormsReadBack)
{
    QTemporaryDir dir;
    CollectionFormValues values;
    // A title of blanks counts as none and gives the default file name, while the identifier keeps
    // its two blanks through export and reading.
    values.title = QStringLiteral("   ");
    values.identifier = QStringLiteral("  ");
    // The empty note is not read back, so three rows come back as two notes and Two is at index 1.
    values.notes = {{0, QStringLiteral("One")}, {0, QString()}, {0, QStringLiteral("Two")}};
    values.policy = QStringLiteral("Closed");
    // 0 has to come back as a real value and 4.5 must not be rounded. Both passes write the same
    // file name, so the second replaces the first and one file is left at the end.
    for (const double rating : {0.0, 4.5}) {
        values.rating = rating;
        const FolderItem written =
            CollectionFormFiles::formCollection(values, QImage(), nullptr, lists())->exportTo(FolderItem(dir.path()));
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(QFileInfo(written.path()).fileName(), QStringLiteral("Untitled Collection.fvser"));
        const AppBookCollectionRef back = CollectionFormFiles::readForm(written);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->collection()->rating(), rating);
        EXPECT_EQ(back->collection()->accrualPolicy(), QStringLiteral("closed"));
        EXPECT_EQ(back->identifier()->right.toString(), QStringLiteral("  "));
        ASSERT_EQ(back->notes().size(), 2);
        EXPECT_EQ(back->notes().at(1)->content(), QStringLiteral("Two"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(CollectionFormFiles, WhatIsNoCollectionFormReadsAsNone)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, as out goes out of scope, so its bytes are
    // written before readForm opens it.
    auto file = [&dir](const QString& name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return FolderItem(dir.filePath(name));
    };
    // A readable form, used below under names with the wrong ending, so that it is the name that
    // turns them down.
    const QByteArray form = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                            "<key>title</key><string>Dune</string></dict></plist>";
    // Here the ending and the plist are right, but the identifier is a bare string; one value of
    // the wrong kind rejects the form.
    const QByteArray wrongKind = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                 "<key>identifier</key><string>ISSN</string></dict></plist>";
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"other.txt", form}, {"person.fvcnt", form}, {"broken.fvser", "not a plist"},
        {"array.fvser", "<plist version=\"1.0\"><array/></plist>"}, {"kind.fvser", wrongKind},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(CollectionFormFiles::readForm(file(QLatin1String(row.name), row.bytes))) << row.name;
    EXPECT_FALSE(CollectionFormFiles::readForm(FolderItem(dir.filePath(QStringLiteral("missing.fvser")))));
    EXPECT_FALSE(CollectionFormFiles::readForm(FolderItem()));
}
