// Collection, contributor, review and annotation records.
#include "RecordsTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"
#include "database/records/DBReviews.h"

#include <QRegularExpression>

namespace {

// Lifts p_createLinkForKey into the public part, so that a test can call it directly with a key of
// its choice.
class OpenCollection : public DBCollection {
public:
    using DBCollection::DBCollection;
    using DBCollection::p_createLinkForKey;
};

class OpenContributor : public DBContributor {
public:
    using DBContributor::DBContributor;
    using DBContributor::p_createLinkForKey;
};

// Turns links into strings such as collection.pictureID>pictures.id/1, with the link type as a
// number at the end, so one list comparison checks tables, fields, types and order together. The
// number needs a second arg() call because the first, taking several strings at once, accepts only
// strings.
QStringList linkSummary(const QList<ZNTDatabaseLib::ZNTDBStorableLinkRef>& links)
{
    QStringList summary;
    for (const auto& link : links) {
        summary.append(QStringLiteral("%1.%2>%3.%4/%5")
                           .arg(link->fromTable(), link->fromField(), link->toTable(), link->toField())
                           .arg(qint64(link->type())));
    }
    return summary;
}

// The label depends on the language the application runs in, so the expected text is looked up
// here instead of being fixed in English.
QString ownReviewLabel()
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QStringLiteral("My Review"));
}

} // namespace

TEST(CollectionRecord, DefaultsAndTitle)
{
    auto collection = std::make_shared<DBCollection>(QString());
    EXPECT_EQ(collection->title(), QStringLiteral("Untitled Collection"));
    // The uid is three runs of digits, 14, 6 and 6 long, joined by dots: 28 characters in all. It
    // is there from construction, before any save.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\.\\d{6}\\.\\d{6}$")).match(collection->uid()).hasMatch());
    EXPECT_TRUE(collection->isStorable());
    EXPECT_EQ(collection->id(), 0);
    collection->setTitle(QStringLiteral("Foundation"));
    collection->setTitle(QString());
    EXPECT_EQ(collection->title(), QStringLiteral("Foundation"));
    // A copy for another thread: its own record with the same columns.
    const auto copy = std::dynamic_pointer_cast<DBCollection>(collection->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), collection.get());
    EXPECT_EQ(copy->title(), QStringLiteral("Foundation"));
    EXPECT_EQ(copy->uid(), collection->uid());
    copy->setTitle(QStringLiteral("Second Foundation"));
    EXPECT_EQ(collection->title(), QStringLiteral("Foundation")) << "the original is untouched";

    // Building from a dictionary takes the columns as they are. Adding a fresh uid here would give
    // an existing row a second identity.
    auto fetched = std::make_shared<DBCollection>(Dictionary::create()); // a row gets no defaults
    EXPECT_EQ(fetched->uid(), QString());
    EXPECT_FALSE(fetched->isStorable());
}

TEST(CollectionRecord, LinksLocationThenPicture)
{
    auto collection = std::make_shared<OpenCollection>(QStringLiteral("S"));
    EXPECT_EQ(linkSummary(collection->links()),
              (QStringList{QStringLiteral("collection.locationID>location.id/1"),
                           QStringLiteral("collection.pictureID>pictures.id/1")}));
    EXPECT_FALSE(collection->p_createLinkForKey(QStringLiteral("title")));
    // Keys are matched in any letter case, but the link keeps the spelling it was given as its
    // field name. A key that isn't a link column, like title above, gives a null pointer.
    EXPECT_EQ(linkSummary({collection->p_createLinkForKey(QStringLiteral("PICTUREID"))}),
              QStringList{QStringLiteral("collection.PICTUREID>pictures.id/1")});
}

// The last word, split at spaces, moves to the front followed by a comma: Alpha Beta Gamma becomes
// Gamma, Alpha Beta. A name that already holds a Latin or Arabic comma, or is written in Chinese,
// Japanese or Korean script, is kept as it is.
TEST(ContributorRecord, SortNames)
{
    struct Row { const char* why; const char* name; const char* sort; };
    // The odd-looking results follow from splitting at every single space. A trailing space makes
    // the last word empty, so nothing stands before the comma; a leading one leaves an empty first
    // word, which gives two spaces after the comma. A tab is trimmed from the ends of a word but
    // is no place to split.
    const Row rows[] = {
        {"three words", "Alpha Beta Gamma", "Gamma, Alpha Beta"},
        {"one word", "Alpha", "Alpha"},
        {"already holding a comma", "Le Guin, Ursula K.", "Le Guin, Ursula K."},
        {"an Arabic comma", "\u0635\u0627\u0644\u062d\u060c \u0627\u0644\u0637\u064a\u0628", "\u0635\u0627\u0644\u062d\u060c \u0627\u0644\u0637\u064a\u0628"},
        {"an Arabic name without one", "\u0627\u0644\u0637\u064a\u0628 \u0635\u0627\u0644\u062d", "\u0635\u0627\u0644\u062d, \u0627\u0644\u0637\u064a\u0628"},
        {"Japanese, family name first", "\u5c71\u7530 \u82b1\u5b50", "\u5c71\u7530 \u82b1\u5b50"},
        {"Chinese", "\u674e \u660e", "\u674e \u660e"},
        {"Korean", "\uae40 \uc11c\uc5f0", "\uae40 \uc11c\uc5f0"},
        {"two spaces kept", "Alpha  Beta Gamma", "Gamma, Alpha  Beta"},
        {"trailing space", "Alpha Beta ", ", Alpha Beta"},
        {"leading space", " Alpha Beta", "Beta,  Alpha"},
        {"other white space trimmed from words", "Alpha \tBeta", "Beta, Alpha"},
        {"a tab alone does not split", "Alpha\tBeta", "Alpha\tBeta"},
        {"accents", "Émile Zola", "Zola, Émile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The names hold Arabic, Han and Hangul letters, so they must be read as UTF-8; fromLatin1
        // would turn each byte into a letter of its own.
        auto contributor = std::make_shared<DBContributor>(QString::fromUtf8(row.name));
        EXPECT_EQ(contributor->name(), QString::fromUtf8(row.name));
        EXPECT_EQ(contributor->sort(), QString::fromUtf8(row.sort));
        EXPECT_TRUE(contributor->isStorable());
    }
}

TEST(ContributorRecord, EmptyNameAndLaterChanges)
{
    auto contributor = std::make_shared<DBContributor>(QString());
    EXPECT_EQ(contributor->name(), QString());
    EXPECT_EQ(contributor->sort(), QString());
    EXPECT_FALSE(contributor->isStorable());

    contributor->setName(QStringLiteral("Ursula Le Guin"));
    // The derived sort name would be Guin, Ursula Le, so one set by hand has to come after the
    // name. An empty name then leaves both fields alone, but the next real name replaces the sort
    // name again.
    contributor->setSort(QStringLiteral("Le Guin, Ursula"));
    contributor->setName(QString());
    EXPECT_EQ(contributor->name(), QStringLiteral("Ursula Le Guin"));
    EXPECT_EQ(contributor->sort(), QStringLiteral("Le Guin, Ursula"));
    contributor->setName(QStringLiteral("Frank Herbert"));
    EXPECT_EQ(contributor->sort(), QStringLiteral("Herbert, Frank"));
}

TEST(ContributorRecord, LinksDescriptionPictureLocation)
{
    auto contributor = std::make_shared<OpenContributor>(QStringLiteral("A B"));
    EXPECT_EQ(linkSummary(contributor->links()),
              (QStringList{QStringLiteral("contributor.descriptionID>annotations.id/1"),
                           QStringLiteral("contributor.pictureID>pictures.id/1"),
                           QStringLiteral("contributor.locationID>location.id/1")}));
    EXPECT_FALSE(contributor->p_createLinkForKey(QStringLiteral("name")));
}

TEST(ReviewRecord, OwnReviewMarkerIsStoredAndShownAsItsLabel)
{
    auto review = std::make_shared<DBReviews>();
    // The stored column and source() differ: data() holds the fixed marker, while source() swaps
    // it for the label in the user's language. To recognise the user's own review, use
    // isOwnReview() and not the text of source().
    EXPECT_EQ(review->data().value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    EXPECT_EQ(review->source(), ownReviewLabel());
    EXPECT_TRUE(review->isOwnReview());
    EXPECT_FALSE(review->isValid());
    EXPECT_FALSE(review->isStorable());
    // An empty review can't be cloned: clone() gives a null pointer, which callers have to allow
    // for. Adding content is then enough to make the record valid and storable.
    EXPECT_FALSE(review->clone());
    review->setContent(QStringLiteral("Great."));
    EXPECT_TRUE(review->isValid());
    EXPECT_TRUE(review->isStorable());
}

TEST(ReviewRecord, DictionaryFormKeepsTheMarkerNotTheLabel)
{
    auto review = std::make_shared<DBReviews>(QStringLiteral("Great."));
    review->setCreationDate(QDate(2020, 5, 6));
    const Dictionary form = review->serialize();
    EXPECT_EQ(form.keys(), (QVariantList{QStringLiteral("content"), QStringLiteral("pubDate"), QStringLiteral("source")}));
    // Writing the label would tie the saved form to one language, while the marker stays the same.
    // The date is written without a time, as year, month and day.
    EXPECT_EQ(form.value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    EXPECT_EQ(form.value(QStringLiteral("pubDate")).toString(), QStringLiteral("2020-05-06"));

    auto back = std::make_shared<DBReviews>();
    back->deserialize(form);
    EXPECT_EQ(back->data().value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    EXPECT_EQ(back->content(), QStringLiteral("Great."));
    EXPECT_EQ(back->creationDate().date(), QDate(2020, 5, 6));

    // A file or row that holds the English "My Review" (as older versions
    // wrote it) still means the user's own review, whatever the language.
    for (const QString& label : {QStringLiteral("My Review"), QStringLiteral("MY REVIEW")}) {
        Dictionary old = Dictionary::create();
        old.setValue(QStringLiteral("content"), QStringLiteral("x"));
        old.setValue(QStringLiteral("source"), label);
        auto read = std::make_shared<DBReviews>();
        read->deserialize(old);
        // The comparison ignores case, and the label becomes the marker on both ways in,
        // deserialize() and setSource(). Another source, such as GoodReads below, is kept as
        // given.
        EXPECT_EQ(read->data().value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
        auto edited = std::make_shared<DBReviews>(QStringLiteral("x"));
        edited->setSource(label);
        EXPECT_EQ(edited->serialize().value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    }

    auto foreign = std::make_shared<DBReviews>(QStringLiteral("Meh."));
    foreign->setSource(QStringLiteral("GoodReads"));
    EXPECT_EQ(foreign->serialize().value(QStringLiteral("source")).toString(), QStringLiteral("GoodReads"));
    EXPECT_FALSE(foreign->isOwnReview());
}

TEST(ReviewRecord, DatesAndPartialDictionaries)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto undated = std::make_shared<DBReviews>(QStringLiteral("x"));
    EXPECT_GE(undated->creationDate(), before);
    EXPECT_EQ(undated->serialize().value(QStringLiteral("pubDate")).toString(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // A null date takes pubDate out of the data instead of being ignored, unlike an empty name or
    // title passed to the other records.
    undated->setCreationDate(QDate());
    EXPECT_FALSE(undated->data().hasKey(QStringLiteral("pubDate")));

    auto partial = std::make_shared<DBReviews>();
    // The id isn't part of the dictionary form, so it survives deserialize(). Missing keys do
    // overwrite: the marker set by the constructor gives way to an empty source, and pubDate reads
    // as empty while creationDate() falls back to a recent time.
    partial->setId(9);
    Dictionary onlyContent = Dictionary::create();
    onlyContent.setValue(QStringLiteral("content"), QStringLiteral("Short."));
    partial->deserialize(onlyContent);
    EXPECT_EQ(partial->content(), QStringLiteral("Short."));
    EXPECT_EQ(partial->source(), QString());        // not the default marker
    EXPECT_EQ(partial->data().value(QStringLiteral("pubDate")).toString(), QString());
    EXPECT_GE(partial->creationDate(), before);
    EXPECT_EQ(partial->id(), 9);
    partial->deserialize(Dictionary());
    EXPECT_EQ(partial->content(), QStringLiteral("Short."));
}

TEST(ReviewRecord, CopyNamesTheSameRow)
{
    auto review = std::make_shared<DBReviews>(QStringLiteral("Good"));
    review->setId(12);
    auto copy = std::dynamic_pointer_cast<DBReviews>(review->clone());
    ASSERT_TRUE(copy);
    // The copy keeps id 12, so both records stand for one row, but the owner isn't taken over. The
    // columns are separate, as the content change below shows.
    EXPECT_EQ(copy->id(), 12);
    EXPECT_EQ(copy->content(), QStringLiteral("Good"));
    EXPECT_FALSE(copy->owner());
    copy->setContent(QStringLiteral("Changed"));
    EXPECT_EQ(review->content(), QStringLiteral("Good"));
}

TEST(AnnotationRecord, ConstructorsAndCopies)
{
    auto empty = std::make_shared<DBAnnotations>(QString(), QStringLiteral("note"));
    EXPECT_EQ(empty->content(), QString());
    EXPECT_EQ(empty->role(), QStringLiteral("note"));
    EXPECT_FALSE(empty->isStorable());

    auto note = std::make_shared<DBAnnotations>(QStringLiteral("text"), QStringLiteral("kwd"));
    note->setId(33);
    note->setContent(QString());
    note->setRole(QString());
    EXPECT_EQ(note->content(), QStringLiteral("text"));
    EXPECT_EQ(note->role(), QStringLiteral("kwd"));
    // clone() and the copying constructor must agree: id, content and role are carried over into a
    // dictionary of the copy's own. A null source is allowed too and gives an empty record, as
    // checked after the loop.
    for (const auto& copy : {std::dynamic_pointer_cast<DBAnnotations>(note->clone()),
                             std::make_shared<DBAnnotations>(std::shared_ptr<const DBAnnotations>(note))}) {
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->id(), 33);
        EXPECT_EQ(copy->content(), QStringLiteral("text"));
        EXPECT_EQ(copy->role(), QStringLiteral("kwd"));
        EXPECT_FALSE(copy->data().isSameObject(note->data()));
    }
    EXPECT_TRUE(std::make_shared<DBAnnotations>(std::shared_ptr<const DBAnnotations>())->data().isEmpty());
    EXPECT_TRUE(note->links().isEmpty());
}

class OwnedRecordStorage : public LibraryTablesTest {};

TEST_F(OwnedRecordStorage, RemovingAContributorTakesItsDescriptionPictureAndLocation)
{
    // The codec is declared first so that, by the C++ order of destruction, it stays in place
    // until the picture record below is gone.
    ScopedTestPictureCodec codec;
    auto description = std::make_shared<DBAnnotations>(QStringLiteral("Wrote Dune."), QStringLiteral("descrpt"));
    store(description);
    // No contributor points to this annotation. It is the one row left at the end, which shows
    // that removal follows descriptionID and doesn't clear the table.
    auto keep = std::make_shared<DBAnnotations>(QStringLiteral("other"), QStringLiteral("note"));
    store(keep);
    auto picture = std::make_shared<DBPictures>(testPicture("face"));
    store(picture);
    auto location = std::make_shared<DBLocation>(QByteArray("https://example.org"), QStringLiteral("urlType"));
    store(location);
    auto contributor = std::make_shared<DBContributor>(QStringLiteral("Frank Herbert"));
    // The ids set here are assigned when the owned rows are stored, so those rows have to go in
    // before the contributor.
    contributor->setDescriptionID(description->id());
    contributor->setPictureID(picture->id());
    contributor->setLocationID(location->id());
    store(contributor);

    auto fetched = std::make_shared<DBContributor>(
        rows(QStringLiteral("SELECT * FROM contributor WHERE id = ?"), {contributor->id()}).first());
    EXPECT_EQ(fetched->sort(), QStringLiteral("Herbert, Frank"));
    ASSERT_TRUE(db->remove(fetched));
    EXPECT_EQ(count(QStringLiteral("contributor")), 0);
    EXPECT_EQ(count(QStringLiteral("pictures")), 0);
    EXPECT_EQ(count(QStringLiteral("location")), 0);
    EXPECT_EQ(count(QStringLiteral("annotations")), 1);
}

TEST_F(OwnedRecordStorage, CollectionAndReviewRowsReadBack)
{
    auto collection = std::make_shared<DBCollection>(QStringLiteral("Foundation"));
    collection->setRating(4.5);
    collection->setAccrualPolicy(QStringLiteral("passive"));
    store(collection);
    auto review = std::make_shared<DBReviews>(QStringLiteral("Classic."));
    review->setCreationDate(QDate(2001, 1, 2));
    store(review);

    auto backCollection = std::make_shared<DBCollection>(
        rows(QStringLiteral("SELECT * FROM collection WHERE id = ?"), {collection->id()}).first());
    EXPECT_EQ(backCollection->uid(), collection->uid());
    EXPECT_EQ(backCollection->rating(), 4.5);
    EXPECT_EQ(backCollection->accrualPolicy(), QStringLiteral("passive"));
    auto backReview = std::make_shared<DBReviews>(
        rows(QStringLiteral("SELECT * FROM reviews WHERE id = ?"), {review->id()}).first());
    EXPECT_TRUE(backReview->isOwnReview());
    EXPECT_EQ(backReview->creationDate().date(), QDate(2001, 1, 2));

    auto empty = std::make_shared<DBReviews>();
    // insert() turns down a record that isn't storable, here a review without content, and writes
    // no row: the count stays at the one review stored above.
    EXPECT_FALSE(db->insert(empty));
    EXPECT_EQ(count(QStringLiteral("reviews")), 1);
}
