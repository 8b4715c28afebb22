// Collections and contributors: the objects and their exchange files.
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppFileNames.h"

#include "core/ZNTException.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/RecordValues.h"
#include "BookTestSupport.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage testPicture(int w = 60, int h = 80)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

DBAnnotationsRef exchangeAnnotation(const QString& content, const QString& role)
{
    return std::make_shared<DBAnnotations>(content, role);
}

// An id of 0 stands for a review that is not stored; duplicates by id are looked for among stored
// ones.
DBReviewsRef review(const QString& content, qint64 id = 0)
{
    auto r = std::make_shared<DBReviews>(content);
    r->setId(id);
    return r;
}

// Every entry below root, relative, sorted.
QStringList entriesBelow(const QString& root)
{
    // Hidden and system entries are listed too, so that a leftover working file cannot go
    // unnoticed. Sorting makes the result comparable, as the iterator promises no order.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// Reads the file as a bare property list, without the import code, to show what was really
// written.
Dictionary rootOf(const FolderItem& file)
{
    ZNTCoreLib::ZNTXmlPlistParser parser(file);
    return Dictionary::fromVariant(parser.data());
}

// The target lies one level below the temporary folder, so a file that escapes into the parent can
// be seen with entriesBelow(mOuter.path()).
class ExchangeFileTest : public ::testing::Test {
protected:
    QTemporaryDir mOuter;
    QString folder() const { return mOuter.filePath(QStringLiteral("target")); }
    void SetUp() override { QDir().mkpath(folder()); }
};

} // namespace

TEST(Collection, NewCollectionStartsEmpty)
{
    // Braces, because with parentheses this line would declare a function. A null title gives the
    // default title, and a uid is made at once.
    AppBookCollection c{QString()};
    EXPECT_EQ(c.collection()->title(), QString("Untitled Collection"));
    EXPECT_FALSE(c.collection()->uid().isEmpty());
    EXPECT_TRUE(c.notes().isEmpty());
    EXPECT_TRUE(c.description().isEmpty());
    EXPECT_FALSE(c.identifier().has_value());
    EXPECT_TRUE(c.image().isNull());
    EXPECT_EQ(c.location(), nullptr);
    EXPECT_EQ(c.indexOfAssociatedBook(), -1);
    // Valid means that there is a record, not that it is stored: a new collection is valid without
    // existing in the database, and one made from a null record is not valid.
    EXPECT_TRUE(c.isValid());
    EXPECT_FALSE(c.existsInDB());
    EXPECT_FALSE(AppBookCollection(DBCollectionRef()).isValid());
}

TEST(Collection, DescriptionAndIdentifierReadTheFirstOfTheirRole)
{
    AppBookCollection c{QStringLiteral("S")};
    // Both spellings of descrpt count as the role, so two annotations could be the description.
    // The first in the list is read and changed, and the second keeps its text. For uid the first
    // has no ^, and the search does not go on to the one that would fit.
    c.setAnnotations({exchangeAnnotation("first", "descrpt"), exchangeAnnotation("second", "DESCRPT"),
                      exchangeAnnotation("x", "uid"), exchangeAnnotation("ISSN^1", "uid")});
    EXPECT_EQ(c.description(), QString("first"));
    c.setDescription("changed");
    EXPECT_EQ(c.annotations()[0]->content(), QString("changed"));
    EXPECT_EQ(c.annotations()[1]->content(), QString("second"));
    EXPECT_FALSE(c.identifier().has_value()) << "the first uid annotation decides";

    struct Row { const char* content; bool has; const char* left; const char* right; };
    // The content is split at ^ and needs at least two parts, which may be empty: "^" gives a pair
    // of empty strings, "ISSN" gives none, and the c of a^b^c is dropped.
    const Row rows[] = {{"ISSN^1234-5678", true, "ISSN", "1234-5678"}, {"ISSN", false, "", ""},
                        {"a^b^c", true, "a", "b"}, {"^", true, "", ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.content);
        AppBookCollection k{QStringLiteral("K")};
        k.setAnnotations({exchangeAnnotation(r.content, "uid")});
        const auto id = k.identifier();
        // Guards the reads below: they run only when a pair was expected and is there.
        ASSERT_EQ(id.has_value(), r.has);
        if (id) {
            EXPECT_EQ(id->left.toString(), QString(r.left));
            EXPECT_EQ(id->right.toString(), QString(r.right));
        }
    }

    AppBookCollection none{QStringLiteral("N")};
    // Clearing an identifier that was not set adds no annotation.
    none.setIdentifier(std::nullopt);
    EXPECT_TRUE(none.annotations().isEmpty());
    none.setIdentifier(Pair("ISSN", "9"));
    // Clearing one that was set empties its annotation but leaves it in the list. The empty
    // content has no ^ and so reads as no identifier.
    none.setIdentifier(std::nullopt);
    ASSERT_EQ(none.annotations().size(), 1);
    EXPECT_TRUE(none.annotations()[0]->content().isEmpty());
    EXPECT_FALSE(none.identifier().has_value());
}

TEST(Collection, SettingNotesKeepsOtherRolesAndAppendsNotes)
{
    AppBookCollection c{QStringLiteral("S")};
    c.setAnnotations({exchangeAnnotation("old", "Note"), exchangeAnnotation("d", "descrpt")});
    EXPECT_EQ(c.notes().size(), 1) << "roles compare without case";
    // The new list replaces the old notes, other roles stay in front, and entries of the new list
    // that are not notes are passed over. Here "old" and "ignored" go, which leaves d, n1 and n2.
    c.setNotes({exchangeAnnotation("ignored", "descrpt"), exchangeAnnotation("n1", "note"), exchangeAnnotation("n2", "note")});
    ASSERT_EQ(c.annotations().size(), 3);
    EXPECT_EQ(c.annotations()[0]->content(), QString("d"));
    EXPECT_EQ(c.annotations()[1]->content(), QString("n1"));
    EXPECT_EQ(c.annotations()[2]->content(), QString("n2"));
    c.setNotes({});
    EXPECT_TRUE(c.notes().isEmpty());
}

TEST(Collection, ReviewsAreAddedWithoutDuplicates)
{
    AppBookCollection c{QStringLiteral("S")};
    // The empty review is dropped and FINE equals Fine without regard to case, so two of the four
    // remain.
    c.addReview({review(""), review("Fine"), review("FINE"), review("Two")});
    ASSERT_EQ(c.availableReviews().size(), 2) << "empty and same-text reviews are dropped";
    // A second unstored review with another text is still added: ids count only when stored.
    EXPECT_EQ(c.availableReviews()[1]->content(), QString("Two"));

    AppBookCollection stored{QStringLiteral("T")};
    // For stored reviews the same id is enough, whatever the text: b is dropped because a already
    // has 7, while c with 8 is added.
    stored.addReviews(review("a", 7), review("b", 7), review("c", 8));
    ASSERT_EQ(stored.availableReviews().size(), 2) << "same stored id is the same review";
    // Reviews are added one after the other, and the missing one throws when it is reached. By
    // then d is in, so the count is 2 + 1 = 3: a caller that catches this has a collection that
    // was partly changed.
    EXPECT_THROW(stored.addReview({review("d"), DBReviewsRef()}), ZNTCoreLib::ZNTException);
    EXPECT_EQ(stored.availableReviews().size(), 3) << "reviews before the missing one stay";
}

TEST(Collection, StringValuesOfArraysOnly)
{
    // A single string is not taken for a list of one; it gives an empty list.
    EXPECT_TRUE(AppBookCollection::p_stringValues(QString("a")).isEmpty());
    EXPECT_EQ(AppBookCollection::p_stringValues(QVariantList{"a", "b"}), (QStringList{"a", "b"}));
}

TEST_F(ExchangeFileTest, BareCollectionWritesOnlyItsRecordKeys)
{
    AppBookCollection c{QStringLiteral("Bare")};
    const Dictionary d = c.serialize();
    QStringList keys;
    for (const auto& e : d)
        keys.append(e.first.toString());
    // The order of the keys is compared too. Description, identifier, picture, location and
    // reviews have no key when they are not set, but notes is written even when empty. On import
    // an empty array removes notes, so this file clears the notes of a collection that reads it.
    EXPECT_EQ(keys, (QStringList{"title", "sort", "uid", "accrualperiodicity", "accrualpolicy", "rating", "notes"}));
    EXPECT_TRUE(d.value("notes").toList().isEmpty());
}

TEST_F(ExchangeFileTest, CollectionRoundTripWithCoverReviewsAndLocation)
{
    AppBookCollection c{QStringLiteral("History of Rome")};
    c.collection()->setSort("Rome, History of");
    c.collection()->setAccrualPolicy("active");
    c.collection()->setRating(4);
    // The dash is outside ASCII, so a wrong encoding on the way through the file would change the
    // text.
    c.setDescription(QStringLiteral("Long — description"));
    c.setIdentifier(Pair("ISSN", "1234-5678"));
    c.setNotes({exchangeAnnotation("n1", "note"), exchangeAnnotation("n2", "note")});
    c.setImage(testPicture());
    c.setLocation(std::make_shared<DBLocation>(QByteArray("https://example.org/s"), QStringLiteral("urlType")));
    c.addReview({review("Great"), review("Dull")});
    // An older file already has the name the export will choose, so the export has to replace it
    // and not pick another name.
    writeFile(folder() + "/History of Rome.fvser", "old");

    const FolderItem written = c.exportTo(FolderItem(folder()));
    EXPECT_EQ(written.name(), QString("History of Rome.fvser"));
    EXPECT_EQ(entriesBelow(folder()), QStringList{"History of Rome.fvser"}) << "replaced, no working file";
    EXPECT_TRUE(rootOf(written).value("image").toString().contains('\n')) << "Base64 in lines";

    // Constructing from a file item imports it at once; error() tells whether that worked.
    AppBookCollection back{written};
    EXPECT_EQ(back.error(), 0);
    EXPECT_EQ(back.collection()->title(), QString("History of Rome"));
    EXPECT_EQ(back.collection()->sort(), QString("Rome, History of"));
    EXPECT_EQ(back.collection()->uid(), c.collection()->uid());
    EXPECT_EQ(back.collection()->accrualPolicy(), QString("active"));
    // The rating of 4 is in the file, as the key list of a bare collection shows, but import
    // passes over it and the new record keeps its 0.
    EXPECT_EQ(back.collection()->rating(), 0.0) << "rating is not read";
    EXPECT_EQ(back.description(), c.description());
    ASSERT_TRUE(back.identifier().has_value());
    EXPECT_EQ(back.identifier()->right.toString(), QString("1234-5678"));
    ASSERT_EQ(back.notes().size(), 2);
    EXPECT_EQ(back.notes()[1]->content(), QString("n2"));
    EXPECT_EQ(back.image().size(), QSize(60, 80));
    ASSERT_TRUE(back.location());
    EXPECT_EQ(back.location()->content(), std::optional<QByteArray>("https://example.org/s"));
    ASSERT_EQ(back.availableReviews().size(), 2);
    EXPECT_EQ(back.availableReviews()[0]->content(), QString("Great"));
    EXPECT_TRUE(back.availableReviews()[0]->isOwnReview());
    // The uid came back unchanged, yet the copy does not count as stored: being in the database
    // does not follow from the uid.
    EXPECT_FALSE(back.existsInDB());
}

TEST_F(ExchangeFileTest, CollectionImportRules)
{
    AppBookCollection source{QStringLiteral("S")};
    const FolderItem file = source.exportTo(FolderItem(folder()));
    // An export to a file item goes beside it.
    AppBookCollection other{QStringLiteral("Other")};
    // Given a file instead of a folder, the export uses the folder that holds the file.
    EXPECT_EQ(other.exportTo(file).parent(), FolderItem(folder()));

    const QString upper = folder() + "/Upper.FVSER";
    QFile::copy(file.path(), upper);
    AppBookCollection target{QStringLiteral("T")};
    // The extension is matched without regard to case. A file with another extension and a null
    // item are refused with false.
    EXPECT_TRUE(target.importFile(FolderItem(upper)));
    EXPECT_FALSE(target.importFile(FolderItem(folder() + "/x.plist")));
    EXPECT_FALSE(target.importFile(FolderItem()));

    writeFile(folder() + "/broken.fvser", "<plist><dict><key>");
    AppBookCollection broken{QStringLiteral("B")};
    {
        ScopedErrorRecorder quiet;
        // The result is true although the file cannot be parsed. It says that the file was of the
        // right kind, and error() has to be asked whether its content was read.
        EXPECT_TRUE(broken.importFile(FolderItem(folder() + "/broken.fvser")));
    }
    EXPECT_EQ(broken.error(), 1000);
    // A failed import leaves the collection as it was.
    EXPECT_EQ(broken.collection()->title(), QString("B"));

    // Notes: no key keeps them; an empty array removes them. Picture: no bytes keep it, junk clears it.
    AppBookCollection c{QStringLiteral("C")};
    c.setNotes({exchangeAnnotation("keep", "note")});
    c.setImage(testPicture());
    Dictionary d = Dictionary::create();
    d.setValue("image", QString());
    // The string element is passed over, while the empty dictionary still makes a review, so one
    // is added.
    d.setValue("reviews", QVariantList{QString("skip"), Dictionary::create().toVariant()});
    c.deserialize(d);
    EXPECT_EQ(c.notes().size(), 1);
    EXPECT_FALSE(c.image().isNull());
    EXPECT_EQ(c.availableReviews().size(), 1) << "string element skipped";
    Dictionary e = Dictionary::create();
    // Present but empty, unlike the missing key above, so the notes are removed.
    e.setValue("notes", QVariantList());
    e.setValue("image", RecordValues::base64Lines("not a picture"));
    // The identifier is read after notes and picture, so its wrong type throws when those two have
    // already changed. Nothing is rolled back.
    e.setValue("identifier", QString("flat"));
    EXPECT_THROW(c.deserialize(e), ZNTCoreLib::ZNTException) << "identifier must be a dictionary";
    EXPECT_TRUE(c.notes().isEmpty()) << "keys before the bad one took effect";
    EXPECT_TRUE(c.image().isNull());
}

TEST(Contributor, NewContributorAndItsFile)
{
    AppBookContributor a{QStringLiteral("Ann Lee")};
    EXPECT_EQ(a.role, QString("aut"));
    QStringList keys;
    for (const auto& e : a.serialize())
        keys.append(e.first.toString());
    // A contributor without description, picture or location writes just these three keys.
    EXPECT_EQ(keys, (QStringList{"name", "sort", "role"}));
    EXPECT_FALSE(AppBookContributor(DBContributorRef()).isValid());
}

TEST_F(ExchangeFileTest, ContributorRoundTripAndRoleAcceptance)
{
    AppBookContributor p{QStringLiteral("North Press")};
    p.role = QStringLiteral("pbl");
    p.description = QStringLiteral("Founded — long ago");
    p.setImage(testPicture(30, 50));
    p.setLocation(std::make_shared<DBLocation>(QByteArray("https://north.example"), QStringLiteral("urlType")));
    p.exportTo(FolderItem(folder()));
    // The second export finds the file of the first and replaces it; no numbered copy appears
    // beside it.
    const FolderItem file = p.exportTo(FolderItem(folder()));
    EXPECT_EQ(entriesBelow(folder()), QStringList{"North Press.fvcnt"}) << "twice gives one file";

    AppBookContributor author{QStringLiteral("Someone")};
    author.description = QStringLiteral("kept");
    // The new contributor has the role aut and the file says pbl, so its content is not taken
    // over. The result is still true and error() stays 0, so a caller that needs to know has to
    // look at the contributor itself.
    EXPECT_TRUE(author.importFile(file));
    EXPECT_EQ(author.contributor()->name(), QString("Someone")) << "role pbl refused by aut";
    EXPECT_EQ(author.description, QString("kept"));
    EXPECT_EQ(author.error(), 0);

    // Made from the file there is no earlier role to disagree with, so the role in the file is
    // taken with the rest.
    AppBookContributor back{file};
    EXPECT_EQ(back.role, QString("pbl"));
    EXPECT_EQ(back.contributor()->name(), QString("North Press"));
    EXPECT_EQ(back.contributor()->sort(), p.contributor()->sort());
    EXPECT_EQ(back.description, p.description);
    EXPECT_EQ(back.image().size(), QSize(30, 50));
    ASSERT_TRUE(back.location());
    EXPECT_EQ(back.location()->content(), std::optional<QByteArray>("https://north.example"));

    // Capital role accepted; no description clears; no image keeps; empty name keeps the name.
    AppBookContributor c{QStringLiteral("Kept Name")};
    c.description = QStringLiteral("old");
    c.setImage(testPicture());
    Dictionary d = Dictionary::create();
    d.setValue("role", QString("AUT"));
    d.setValue("name", QString());
    // The sort name is taken on its own, even though the empty name beside it is ignored.
    d.setValue("sort", QString("Sorted"));
    c.deserialize(d);
    EXPECT_EQ(c.contributor()->name(), QString("Kept Name"));
    EXPECT_EQ(c.contributor()->sort(), QString("Sorted"));
    EXPECT_TRUE(c.description.isEmpty());
    EXPECT_FALSE(c.image().isNull());
    EXPECT_FALSE(c.importFile(FolderItem(folder() + "/x.plist")));
}

// Names from collections and contributors never leave the chosen folder.
TEST_F(ExchangeFileTest, HostileNamesStayInsideTheFolder)
{
    // These names go to both exports, since collections and contributors alike make a file name
    // from a text the user or a file supplied.
    struct Row { const char* why; QString name; };
    const Row rows[] = {
        {"slash", QStringLiteral("a/b")},
        {"parent", QStringLiteral("..")},
        {"climb", QStringLiteral("../../escape")},
        {"control", QStringLiteral("bad\nname\x01\t")},
        {"absolute", QStringLiteral("/etc/passwd")},
        {"dot", QStringLiteral(".")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Starts each name with an empty target, so that files of the previous row do not upset
        // the count below.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        AppBookCollection c{r.name};
        const FolderItem cf = c.exportTo(FolderItem(folder()));
        AppBookContributor p{r.name};
        const FolderItem pf = p.exportTo(FolderItem(folder()));
        ASSERT_FALSE(cf.isNull());
        ASSERT_FALSE(pf.isNull());
        EXPECT_EQ(cf.parent(), FolderItem(folder()));
        EXPECT_EQ(pf.parent(), FolderItem(folder()));
        for (const QString& n : {cf.name(), pf.name()}) {
            // No leading dot, so the file is not hidden and cannot be the folder itself or its
            // parent.
            EXPECT_FALSE(n.startsWith('.')) << n.toStdString();
            for (const QChar ch : n)
                EXPECT_FALSE(ch.category() == QChar::Other_Control);
        }
        // Counted from the outer folder: target, the collection's file and the contributor's file
        // make 3. A file that landed beside target would leave the sum at 3, which is why the
        // parents are compared above as well.
        EXPECT_EQ(entriesBelow(mOuter.path()).size(), 3) << "target and its two files only";
    }
}

TEST(FileNames, SafeNameAndConfinement)
{
    struct Row { const char* in; const char* out; };
    // Slashes and colons become dashes, control characters vanish, a leading dot becomes an
    // underscore and a trailing dot is cut. In "../x" the slash gives "..-x" and the first dot
    // then "_.-x". A name of which nothing is left becomes Untitled.
    const Row rows[] = {{"a/b", "a-b"}, {"..", "Untitled"}, {"../x", "_.-x"}, {"a\nb", "ab"},
                        {"  ", "Untitled"}, {".hidden", "_hidden"}, {"x:y", "x-y"}, {"Title.", "Title"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(AppFileNames::safeName(QString::fromUtf8(r.in)), QString(r.out));
    }
    QTemporaryDir dir;
    const FolderItem base(dir.path());
    // A name that is not a plain child of the folder gives a null item; it is not repaired as
    // safeName would do.
    EXPECT_TRUE(AppFileNames::confinedChild(base, "..").isNull());
    EXPECT_TRUE(AppFileNames::confinedChild(base, "a/b").isNull());
    // A link inside the folder that points out of it is refused.
    QTemporaryDir outside;
    QFile::link(outside.path(), dir.filePath("out"));
    // The path lies inside the folder by its text, and out/x does not exist. The answer therefore
    // has to come from following the link in the part of the path that does exist.
    EXPECT_FALSE(AppFileNames::isInside(FolderItem(dir.filePath("out/x")), base));
    EXPECT_TRUE(AppFileNames::isLanguageCode("en"));
    // Length alone does not decide: "e1", ".." and the last entry have two characters once decoded
    // from UTF-8, but are not two plain letters.
    for (const char* bad : {"e", "eng", "e1", "..", "é?"})
        EXPECT_FALSE(AppFileNames::isLanguageCode(QString::fromUtf8(bad))) << bad;
}

namespace {
// A library that hands out one stored picture (no tables needed).
class PictureLibrary : public TestLibrary {
public:
    bool isValid() const override { return true; }
    QImage imageByID(qint64 pictureID) const override
    {
        // Counts the questions, so the test can tell a picture that was kept from one fetched
        // again. The counter is mutable because this method is const.
        ++asked;
        return pictureID == 5 ? testPicture(10, 20) : QImage();
    }
    mutable int asked = 0;
};
} // namespace

TEST(Contributor, PictureIsAskedOfTheOwningLibraryOnceFound)
{
    auto library = std::make_shared<PictureLibrary>();
    auto record = std::make_shared<DBContributor>(QStringLiteral("Ann"));
    record->setId(3);
    record->setOwner(library);
    AppBookContributor noPicture{record};
    EXPECT_TRUE(noPicture.image().isNull());
    // A picture id of 0 means that there is none, so the library is spared the question.
    EXPECT_EQ(library->asked, 0) << "pictureID 0 never asks";

    record->setPictureID(5);
    AppBookContributor withPicture{record};
    EXPECT_EQ(withPicture.image().size(), QSize(10, 20));
    EXPECT_FALSE(withPicture.image().isNull());
    // image() was called twice above, but the library was asked once: the contributor keeps the
    // picture it found.
    EXPECT_EQ(library->asked, 1) << "kept once found";
}

TEST_F(ExchangeFileTest, AFormOntoADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    AppBookCollection c{QStringLiteral("Sagas")};
    const AppExchangeFile::Form form = c.exportForm();
    // Asks for the very path that write() will use for this form and folder, so the old file is in
    // its way.
    const FolderItem target = AppExchangeFile::targetFile(form, FolderItem(folder()));
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        // Written again for each disk, while the folder still accepts files, so a round does not
        // depend on what the one before left.
        writeFile(target.path(), "old form");
        QString why;
        {
            // The disk refuses for as long as this pointer is held. The inner block releases it
            // before the old file is read back and before the next round writes.
            const std::shared_ptr<void> refusing = disk.make(folder());
            if (!refusing)
                continue;                            // not to be had on this file system
            // A failed write gives a null item and puts the reason into why.
            EXPECT_TRUE(AppExchangeFile::write(form, FolderItem(folder()), &why).isNull());
        }
        EXPECT_EQ(readFile(target.path()), QByteArray("old form"));
        EXPECT_TRUE(why.contains(QStringLiteral("Could not save “%1”.").arg(target.path()))) << why.toStdString();
        // The message has to name the cause as well as the path, so that the user can tell one
        // kind of refusal from another.
        EXPECT_TRUE(why.contains(QLatin1String(disk.words))) << why.toStdString();
    }
}
