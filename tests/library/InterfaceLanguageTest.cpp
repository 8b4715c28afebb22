// Stored values never go through the interface language: a book read under
// one language and saved under another writes the same rows, its dictionary
// form (packages, the citation engine's book list) is the same text, and a
// review is the user's own by its stored source in every language.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/LibraryReviews.h"

#include <QDirIterator>

namespace {

// A French translation whose labels all differ from the English ones. The
// French text of "My Review" is also the name of a real source (a journal).
const QByteArray kFrenchLists = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>bookTypes</key><array>
    <dict><key>type</key><string>monogrph</string><key>label</key><string>Livre</string></dict>
    <dict><key>type</key><string>comic</string><key>label</key><string>Bande dessinée</string></dict>
    <dict><key>type</key><string>phdthesis</string><key>label</key><string>Thèse de doctorat</string></dict>
  </array>
</dict></plist>
)";
const QByteArray kFrenchTexts = "\"My Review\" = \"Critique\";\n";
const QString kJournal = QStringLiteral("Critique");

void useInterfaceLanguage(const char* language)
{
    ZNTApplicationLib::ZNTBundledApp::shared().testOnlySetPreferredLanguages(QStringList{QString::fromLatin1(language)});
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        writeFile(to + QLatin1Char('/') + QDir(from).relativeFilePath(file), readFile(file));
    }
}

// The dictionary form as the text a package or the engine's list holds.
QString formText(const AppBookRef& book)
{
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(book->serialize().toVariant());
    return writer.toString();
}

} // namespace

class InterfaceLanguageTest : public LibraryFolderTest {
protected:
    void SetUp() override
    {
        // The program's resources and the French translation, for this test only.
        ASSERT_TRUE(mResources.isValid());
        const FolderItem programResources = ZNTApplicationLib::ZNTBundledApp::shared().resourceFolder();
        ASSERT_FALSE(programResources.isNull());
        mOldResources = qgetenv("FOLVANE_RESOURCES");
        copyFolder(programResources.path(), mResources.path());
        writeFile(mResources.filePath("fr.lproj/localizablelists.plist"), kFrenchLists);
        writeFile(mResources.filePath("fr.lproj/localizable.strings"), kFrenchTexts);
        qputenv("FOLVANE_RESOURCES", mResources.path().toUtf8());
        useInterfaceLanguage("en");
        LibraryFolderTest::SetUp();
    }
    void TearDown() override
    {
        ZNTApplicationLib::ZNTBundledApp::shared().testOnlySetPreferredLanguages(std::nullopt);
        if (mOldResources.isNull())
            qunsetenv("FOLVANE_RESOURCES");
        else
            qputenv("FOLVANE_RESOURCES", mOldResources);
    }

    // Every row of the tables a book write touches, each as one text; the
    // modification date is left out, since every save sets it.
    QStringList storedRows() const
    {
        QStringList result;
        const auto connection = reopen()->connection().sqlite();
        for (const char* table : {"resource", "reviews", "resource_reviews_link", "annotations", "contributor"}) {
            const auto set = connection->select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(QLatin1String(table)));
            for (bool more = set && !set->atEnd(); more; more = set->moveNext()) {
                QStringList values{QString::fromLatin1(table)};
                for (int i = 0; i < set->columnCount(); ++i) {
                    if (set->columnName(i) != QLatin1String("modificationDate"))
                        values.append(set->isNull(i) ? QStringLiteral("-") : set->value(i).toString());
                }
                result.append(values.join(QLatin1Char('|')));
            }
        }
        return result;
    }
    QVariantList storedTypes() const { return column("SELECT type FROM resource ORDER BY id"); }

    QTemporaryDir mResources;
    QByteArray mOldResources;
};

TEST_F(InterfaceLanguageTest, ABookSavedUnderAnotherLanguageWritesTheSameRow)
{
    // The kind as a form or a file gives it: a code, or a label of the
    // interface language that stands for one.
    struct Kind { const char* title; const char* given; const char* code; const char* english; const char* french; };
    const Kind kinds[] = {
        {"Watchmen", "comic", "comic", "Comic Book", "Bande dessinée"},
        {"Dune", "Book", "monogrph", "Book", "Livre"},
        {"On Rings", "phdthesis", "phdthesis", "Doctoral Thesis", "Thèse de doctorat"},
        {"Recipes", "Cookbook", "Cookbook", "Cookbook", "Cookbook"},    // no known kind: kept as it is
        {"Untyped", "", "", "", ""},
    };
    QVariantList codes;
    QList<qint64> ids;
    for (const Kind& k : kinds) {
        const AppBookRef book = BookBuilder(k.title).authors({"Ann Lee"}).review("Fine", "Herald").build();
        book->book()->setType(QString::fromUtf8(k.given));
        ASSERT_TRUE(db->updateBooks(book));
        codes.append(QString::fromUtf8(k.code));
        ids.append(book->resource()->id());
    }
    ASSERT_EQ(storedTypes(), codes);
    const QStringList before = storedRows();

    const QList<AppBookRef> books = reopen()->bookByIDs(ids);
    ASSERT_EQ(books.size(), qsizetype(std::size(kinds)));
    QStringList englishForms;
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(kinds[i].title);
        EXPECT_EQ(books[i]->typeLabel(), QString::fromUtf8(kinds[i].english));
        englishForms.append(formText(books[i]));
    }

    useInterfaceLanguage("fr");
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(kinds[i].title);
        EXPECT_EQ(books[i]->typeLabel(), QString::fromUtf8(kinds[i].french)) << "shown in the new language";
        EXPECT_EQ(books[i]->typeCode(), QString::fromUtf8(kinds[i].code));
        EXPECT_EQ(formText(books[i]), englishForms[i]) << "the dictionary form holds codes only";
        ASSERT_TRUE(db->updateBooks(books[i]));
    }
    EXPECT_EQ(storedRows(), before);

    // A save that does rewrite the row keeps the code; a French label given
    // now is stored as its code.
    books[0]->book()->setRating(3);
    ASSERT_TRUE(db->updateBooks(books[0]));
    books[4]->book()->setType(QStringLiteral("Livre"));
    ASSERT_TRUE(db->updateBooks(books[4]));
    codes[4] = QStringLiteral("monogrph");
    EXPECT_EQ(storedTypes(), codes);
}

TEST_F(InterfaceLanguageTest, AReviewIsTheUsersOwnByItsStoredSourceInEveryLanguage)
{
    // The user's own review (the marker), one from the journal "Critique",
    // and one that an older version stored with the English "My Review".
    const AppBookRef stored = BookBuilder("Dune").review("Loved it").review("Too long", kJournal).build();
    ASSERT_TRUE(db->updateBooks(stored));
    const qint64 id = stored->resource()->id();
    exec("INSERT INTO reviews (id, content, pubDate, source) VALUES (100, 'Old note', '2001-02-03', 'My Review')");
    exec("INSERT INTO resource_reviews_link (resourceID, reviewID) VALUES (?, 100)", {id});
    const QStringList before = storedRows();

    const AppBookRef book = reopen()->bookByID(id);
    ASSERT_TRUE(book);
    // Which reviews are the user's own, by content (the read order is the library's).
    const auto owners = [&book] {
        QMap<QString, bool> own;
        for (const DBReviewsRef& review : book->availableReviews())
            own.insert(review->content(), review->isOwnReview());
        return own;
    };
    const QMap<QString, bool> expected{{"Loved it", true}, {"Too long", false}, {"Old note", true}};
    ASSERT_EQ(owners(), expected);
    DBReviewsRef mine;
    for (const DBReviewsRef& review : book->availableReviews()) {
        if (review->content() == QLatin1String("Loved it"))
            mine = review;
    }
    const QString englishForm = formText(book);

    useInterfaceLanguage("fr");
    EXPECT_EQ(owners(), expected) << "the journal is not the user even where its name is the label";
    EXPECT_EQ(mine->source(), kJournal) << "the marker shows as the French label";
    EXPECT_EQ(formText(book), englishForm);
    ASSERT_TRUE(db->updateBooks(book));
    ASSERT_TRUE(LibraryReviews(*db).updateBookReviews(book, true));
    EXPECT_EQ(storedRows(), before);

    // A package read under French keeps the journal as it is.
    auto unpacked = std::make_shared<AppBook>();
    unpacked->deserialize(book->serialize());
    QStringList sources;
    for (const DBReviewsRef& review : unpacked->availableReviews())
        sources.append(review->data().value(QStringLiteral("source")).toString());
    sources.sort();
    EXPECT_EQ(sources, (QStringList{kJournal, "myreview", "myreview"}));
}
