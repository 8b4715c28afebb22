/*
 * Checks how a single record stores its properties and gives them back. The values lie in one
 * dictionary under text keys, so many tests write through a typed setter and read the raw key, or
 * the other way round, to show what is converted on which side. Others cover absent values,
 * clones, a record whose dictionary was taken away and the key texts that records share.
 */
#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"
#include "RecordTestSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ZNTEBookLib;

TEST(EBookRecord, NewRecordAnswersAbsentValues)
{
    ZNTEBook book;
    EXPECT_TRUE(book.data().isEmpty());
    EXPECT_FALSE(book.isValid());
    EXPECT_EQ(book.title(), QString());
    EXPECT_EQ(book.publisher(), QString());
    // The absent index is -1 because 0 is a real one; rating and page count have no such value and
    // read as 0.
    EXPECT_EQ(book.indexInOwnerCollection(), -1);
    EXPECT_EQ(book.rating(), 0.0);
    EXPECT_EQ(book.numberOfPages(), 0);
    EXPECT_TRUE(book.authors().isEmpty());
    EXPECT_TRUE(book.identifiers().isEmpty());
    EXPECT_TRUE(book.keywords().isEmpty());
    EXPECT_TRUE(book.annotations().isEmpty());
    EXPECT_TRUE(book.rightsHolder().isEmpty());
    EXPECT_FALSE(book.cover());
    EXPECT_TRUE(book.coverFile().isNull());
    EXPECT_FALSE(book.archiveConsumer());
    // No date is no date: never today's.
    EXPECT_FALSE(book.pubblicationDate());
    EXPECT_TRUE(book.data().isEmpty()); // reading stored nothing
}

// Null is handled differently by property: a null title is ignored, so the record keeps "Dune" and
// stays valid, whereas a null publisher replaces the old text and leaves its key in place.
TEST(EBookRecord, SettersKeepTheirRules)
{
    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setTitle(QString());
    EXPECT_EQ(book.title(), QStringLiteral("Dune"));
    EXPECT_TRUE(book.isValid());

    book.setPublisher(QStringLiteral("Chilton"));
    book.setPublisher(QString());
    EXPECT_TRUE(book.data().hasKey(QString(kKeyPublisher)));
    EXPECT_EQ(book.publisher(), QString());

    // An empty optional and an invalid QDate go through different overloads; neither may create
    // the key.
    book.setPubblicationDate(std::optional<PublicationDate>());
    book.setPubblicationDate(QDate());
    EXPECT_FALSE(book.data().hasKey(QString(kKeyDate)));
    book.setPubblicationDate(PublicationDate::parse(QStringLiteral("1965")));
    EXPECT_EQ(book.valueForKey(QString(kKeyDate)).toString(), QStringLiteral("1965"));
    book.setPubblicationDate(QDate(1965, 8, 1));
    EXPECT_EQ(book.valueForKey(QString(kKeyDate)).toString(), QStringLiteral("1965-08-01"));
    // The key is present here, but its text cannot be parsed, so the getter answers as if there
    // were no date.
    book.setValueForKey(QString(kKeyDate), QStringLiteral("not a date"));
    EXPECT_FALSE(book.pubblicationDate());
}

TEST(EBookRecord, SeriesIndexIsKeptWhateverTheTitle)
{
    struct Row { const char* why; qint64 stored; qint64 read; };
    const Row rows[] = {
        {"an index", 3, 3},
        {"0 is a real index", 0, 0},
        {"negative means none", -7, -1},
        {"none", -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTEBook untitled;
        // The record has no title, so the index has to be stored without depending on one.
        untitled.setIndexInOwnerCollection(r.stored);
        EXPECT_EQ(untitled.indexInOwnerCollection(), r.read);
        // The raw value is checked as well: -7 is already turned into -1 when stored, not only
        // when read.
        EXPECT_EQ(untitled.valueForKey(QString(kKeySeriesIndex)).toLongLong(), r.read);
    }
}

// Values set by key keep whatever type the caller used, so the typed getters have to convert: the
// number 1984 reads as the title "1984", and 212.0 as 212 pages.
TEST(EBookRecord, ValuesOfAnotherKindAreConverted)
{
    ZNTEBook book;
    book.setValueForKey(QString(kKeyTitle), 1984);
    book.setValueForKey(QString(kKeySeriesIndex), QStringLiteral("4"));
    book.setValueForKey(QString(kKeyRating), QStringLiteral("3.5"));
    book.setValueForKey(QString(kKeyPagesCount), 212.0);
    EXPECT_EQ(book.title(), QStringLiteral("1984"));
    EXPECT_EQ(book.indexInOwnerCollection(), 4);
    EXPECT_EQ(book.rating(), 3.5);
    EXPECT_EQ(book.numberOfPages(), 212);

    // A list key that does not hold a list of texts reads as empty.
    book.setValueForKey(QString(kKeyCreator), QStringLiteral("Only One"));
    EXPECT_TRUE(book.authors().isEmpty());
    // Numbers in a list are not turned into texts; the whole list reads as empty. A QVariantList
    // holding only texts is accepted, as the next case shows.
    book.setValueForKey(QString(kKeyKeywords), QVariantList{1, 2});
    EXPECT_TRUE(book.keywords().isEmpty());
    book.setValueForKey(QString(kKeyAnnotations), QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(book.annotations(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(EBookRecord, ListGettersGiveCopies)
{
    ZNTEBook book;
    book.setAuthors({QStringLiteral("Ann Lee")});
    QStringList authors = book.authors();
    // Changes the returned list only; the stored authors must stay as they were.
    authors.append(QStringLiteral("Bo Chen"));
    EXPECT_EQ(book.authors(), QStringList{QStringLiteral("Ann Lee")});
    // An empty list is stored as a value, so the key stays present instead of being removed.
    book.setAuthors({});
    EXPECT_TRUE(book.data().hasKey(QString(kKeyCreator)));
    EXPECT_TRUE(book.authors().isEmpty());
}

// Setting identifiers normalizes them: the hyphens and blanks of an ISBN go, "urn:isbn" becomes
// "ISBN" and "GOOGLE" becomes "Google ID". The value "123" is no ISBN and is dropped, so four
// pairs leave three texts.
TEST(EBookRecord, IdentifiersAreStoredAsIdentifierTexts)
{
    ZNTEBook book;
    book.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("978-0-306-40615-7")),
                         Pair(QStringLiteral("isbn"), QStringLiteral("123")),
                         Pair(QStringLiteral("urn:isbn"), QStringLiteral("0 306 40615 2")),
                         Pair(QStringLiteral("GOOGLE"), QStringLiteral("MQeH"))});
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("ISBN|9780306406157"), QStringLiteral("ISBN|0306406152"),
                           QStringLiteral("Google ID|MQeH")}));
    const QList<Pair> pairs = book.identifiers();
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs.at(2).left.toString(), QStringLiteral("Google ID"));
    EXPECT_EQ(pairs.at(2).right.toString(), QStringLiteral("MQeH"));

    book.setValueForKey(QString(kKeyIdentifier),
                        QStringList{QStringLiteral("DOI|10.1/x|extra"), QStringLiteral("no bar here")});
    // Reading splits each text at the bars. The third part of the DOI text is ignored, and the
    // text without a bar gives no pair, so two texts yield one.
    const QList<Pair> read = book.identifiers();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.at(0).left.toString(), QStringLiteral("DOI"));
    EXPECT_EQ(read.at(0).right.toString(), QStringLiteral("10.1/x"));
}

TEST(EBookRecord, CoverIsEncodedBytes)
{
    ZNTEBook book;
    book.setCover(jpegBytes());
    EXPECT_EQ(book.cover(), jpegBytes());
    // Empty bytes read as no cover, just like nullopt; after nullopt the key is still there.
    book.setCover(QByteArray());
    EXPECT_FALSE(book.cover());
    book.setCover(std::nullopt);
    EXPECT_TRUE(book.data().hasKey(QString(kKeyCover)));
    EXPECT_FALSE(book.cover());
}

TEST(EBookRecord, CoverFileIsAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("my cover.jpg")), jpegBytes());
    ZNTEBook book;
    book.setCoverFile(FolderItem(path));
    EXPECT_EQ(book.coverFile(), FolderItem(path));
    // The path is stored as an encoded file URL, so the blank in "my cover.jpg" becomes %20 and
    // has to be decoded again on reading.
    EXPECT_EQ(book.valueForKey(QString(kKeyCoverURL)).toString(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));

    // A folder, a null item and a path where no file exists.
    const FolderItem refused[] = {FolderItem(dir.path()), FolderItem(), FolderItem(dir.filePath(QStringLiteral("gone.jpg")))};
    for (const FolderItem& file : refused) {
        SCOPED_TRACE(file.path().toStdString());
        // A good cover is set before each refused one, so the empty result proves that the old URL
        // was cleared and not merely never stored.
        book.setCoverFile(FolderItem(path));
        book.setCoverFile(file);
        EXPECT_EQ(book.valueForKey(QString(kKeyCoverURL)).toString(), QString());
        EXPECT_TRUE(book.coverFile().isNull());
    }
    // A web address can be stored under the key, but it names no local file.
    book.setValueForKey(QString(kKeyCoverURL), QStringLiteral("http://example.org/c.jpg"));
    EXPECT_TRUE(book.coverFile().isNull());
}

TEST(EBookRecord, CloneHasItsOwnDictionary)
{
    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setAuthors({QStringLiteral("Frank Herbert")});
    // clone returns a reference to the base object type, so a cast is needed to reach the record's
    // own methods.
    const auto copy = std::dynamic_pointer_cast<ZNTEBook>(book.clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(book.equal(copy.get()));
    copy->setTitle(QStringLiteral("Dune Messiah"));
    EXPECT_EQ(book.title(), QStringLiteral("Dune"));
    EXPECT_FALSE(book.equal(copy.get()));

    TestBook typed;
    EXPECT_FALSE(typed.clone()); // untitled: not valid, so no clone
    typed.setTitle(QStringLiteral("Typed"));
    // The cast succeeds only if the copy is a TestBook, which shows that clone goes through the
    // override of p_clone.
    EXPECT_TRUE(std::dynamic_pointer_cast<TestBook>(typed.clone()));
}

TEST(EBookRecord, WithoutDictionaryNothingIsStored)
{
    ZNTEBook book;
    // A default-constructed Dictionary means no dictionary at all, unlike an empty one from
    // Dictionary::create. Setters then have nowhere to write, and getters answer as for absent
    // values.
    book.setData(Dictionary());
    book.setTitle(QStringLiteral("Dune"));
    book.setIndexInOwnerCollection(2);
    book.setAuthors({QStringLiteral("Frank Herbert")});
    EXPECT_FALSE(book.isValid());
    EXPECT_EQ(book.title(), QString());
    EXPECT_EQ(book.indexInOwnerCollection(), -1);
    EXPECT_TRUE(book.authors().isEmpty());
    EXPECT_TRUE(book.dcElementsSet()->elements().isEmpty());
}

TEST(EBookRecord, RecordsShareTheTextsOfTheirKeys)
{
    // A library's books each hold a record: their keys are one text each,
    // shared by every record, and read and written like any other key.
    ZNTEBook first;
    ZNTEBook second;
    first.setTitle(QStringLiteral("Dune"));
    second.setTitle(QStringLiteral("Emma"));
    first.setAuthors({QStringLiteral("Frank Herbert")});
    // The first record uses the typed setter and this one the key itself; both ways must lead to
    // the same shared key text.
    second.setValueForKey(kKeyCreator, QStringList{QStringLiteral("Jane Austen")});
    second.setValueForKey(QLatin1String("ownKey"), 7); // not one of the record's keys
    const auto keyText = [](const ZNTEBook& book, qsizetype i) { return book.data().at(i).first.toString(); };
    ASSERT_EQ(first.data().count(), 2);
    ASSERT_EQ(second.data().count(), 3);
    // Only the first two entries can be compared, title and creator in the order they were set;
    // the third exists in the second record alone.
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(keyText(first, i), keyText(second, i));
        // Equal texts could still be two copies, so the addresses of their characters are
        // compared. This works because copying a QString shares its buffer until one side is
        // written to.
        EXPECT_EQ(keyText(first, i).constData(), keyText(second, i).constData()) << "one text for both records";
    }
    EXPECT_EQ(keyText(first, 0), QStringLiteral("title"));
    EXPECT_EQ(keyText(first, 1), QStringLiteral("creator"));
    // Keys are found regardless of letter case, also those that are not the record's own.
    EXPECT_EQ(second.valueForKey(QStringLiteral("OWNKEY")).toInt(), 7);
    EXPECT_EQ(second.authors(), QStringList{QStringLiteral("Jane Austen")});

    // A key text changed by its holder is its own copy: the others keep theirs.
    QString changed = keyText(first, 0);
    // Writing through the index operator makes the QString detach from the shared buffer first.
    changed[0] = QLatin1Char('T');
    EXPECT_EQ(keyText(second, 0), QStringLiteral("title"));
    EXPECT_EQ(second.title(), QStringLiteral("Emma"));
    const auto copy = std::dynamic_pointer_cast<ZNTEBook>(first.clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(first.equal(copy.get()));
}
