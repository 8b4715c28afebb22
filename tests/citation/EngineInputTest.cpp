// The engine's inputs read in process: the book list and the style registry.
#include "citation/App.h"
#include "citation/ZNTAPACitation.h"
#include "citation/ZNTIEEECitation.h"
#include "citation/ZNTMLACitation.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookCitationData.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <typeinfo>
#include <gtest/gtest.h>

namespace {

QString inputFixture(const char* name)
{
    return testDataPath(FV_TEST_DATA_DIR, QString::fromUtf8(name));
}

// Values go in as QVariant, so a test picks the stored type as well as the content: qint64(7)
// stands for a plist integer, a QVariantList for an array. Text has to be wrapped in
// QStringLiteral to arrive as a QString.
Dictionary inputBookData(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    Dictionary d = Dictionary::create();
    for (const auto& [key, value] : entries)
        d.setValue(QString::fromUtf8(key), value);
    return d;
}

QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

TEST(EngineBookList, BuildsARecordFromEachKey)
{
    const App app(QStringLiteral("test"));
    Dictionary citation = Dictionary::create();
    citation.setValue(QStringLiteral("jrnlName"), QStringLiteral("Tiling Letters"));
    // One record carries the kinds of value side by side: plain text, integers, Base64 text and
    // lists. The citation dictionary is serialised first and encoded second, the order the reader
    // has to undo.
    const auto book = app.pp_createBookWithData(inputBookData({
        {"title", QStringLiteral("Layered grids")},
        {"type", QStringLiteral("jrnalart")},
        {"date", QStringLiteral("2019-03-05")},
        {"publisher", QStringLiteral("Harbour")},
        {"source", QStringLiteral("https://example.org")},
        {"collection", QStringLiteral("Grids")},
        {"collectionIndex", qint64(7)},
        {"pages", qint64(120)},
        {"description", base64(QStringLiteral("Synopsis \u00E9"))},
        {"citdata", base64(ZNTEBookLib::bookCitationDictionaryToData(citation))},
        {"creator", QVariantList{QStringLiteral("Mara Quint"), QStringLiteral("Tobias Lenk")}},
        {"keywords", QVariantList{QStringLiteral("grids")}},
        {"identifier", QVariantList{QStringLiteral("DOI|10.1000/182|extra"), QStringLiteral("no bar"),
                                    QStringLiteral("isbn|0-306-40615-2")}},
        {"status", qint64(3)},
        {"uid", QStringLiteral("20240203090507.004211.099871")},
    }));
    ASSERT_TRUE(book->isValid());
    EXPECT_EQ(book->title(), QStringLiteral("Layered grids"));
    EXPECT_EQ(book->type(), QStringLiteral("jrnalart"));
    ASSERT_TRUE(book->pubblicationDate().has_value());
    EXPECT_EQ(book->pubblicationDate()->text(), QStringLiteral("2019-03-05"));
    EXPECT_EQ(book->publisher(), QStringLiteral("Harbour"));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Grids"));
    EXPECT_EQ(book->indexInOwnerCollection(), 7);
    EXPECT_EQ(book->numberOfPages(), 120);
    EXPECT_EQ(book->synopsis(), QStringLiteral("Synopsis \u00E9"));
    // The record holds the citation data already freed from Base64 but still serialised, so one
    // call to bookCitationDataToDictionary is enough to reach "jrnlName" again.
    EXPECT_EQ(ZNTEBookLib::bookCitationDataToDictionary(book->citationData()).value(QStringLiteral("jrnlName")).toString(),
              QStringLiteral("Tiling Letters"));
    EXPECT_EQ(book->authors(), (QStringList{QStringLiteral("Mara Quint"), QStringLiteral("Tobias Lenk")}));
    // An identifier is split at its bars into a name and a value. "DOI|10.1000/182|extra" keeps
    // the second piece and drops the third, "no bar" yields no pair at all, and the ISBN loses its
    // hyphens, so three entries give two pairs in their input order.
    const QList<Pair> ids = book->identifiers();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.at(0).right.toString(), QStringLiteral("10.1000/182"));
    EXPECT_EQ(ids.at(1).right.toString(), QStringLiteral("0306406152"));
}

TEST(EngineBookList, LeavesOutWhatIsNotThere)
{
    const App app(QStringLiteral("test"));
    const auto book = app.pp_createBookWithData(inputBookData({
        {"title", QStringLiteral("T")},
        {"creator", QStringLiteral("Mara Quint")}, // a single text is no list
        {"collectionIndex", qint64(-4)},
        {"date", QString()},
    }));
    EXPECT_TRUE(book->authors().isEmpty());
    // A negative index is not taken over: -4 ends as -1, the same value a book has when no number
    // was set.
    EXPECT_EQ(book->indexInOwnerCollection(), -1);
    EXPECT_FALSE(book->pubblicationDate().has_value()); // no date, never today
    EXPECT_EQ(book->numberOfPages(), 0);
    EXPECT_EQ(book->citationData(), QString());
    // Both a null dictionary and an empty one give a book object that can be dereferenced but is
    // not valid. Callers therefore test isValid() and not the pointer.
    EXPECT_FALSE(app.pp_createBookWithData(Dictionary()).get()->isValid());
    EXPECT_FALSE(app.pp_createBookWithData(Dictionary::create())->isValid());

    // Reading stops at the first element that is no text or number. The integer 2 becomes "2", the
    // dictionary ends the list, and "after" is not reached although it is a text itself.
    EXPECT_EQ(App::pp_stringValues(QVariantList{QStringLiteral("a"), qint64(2), Dictionary::create().toVariant(),
                                                QStringLiteral("after")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("2")}));
    EXPECT_TRUE(App::pp_stringValues(QStringLiteral("a")).isEmpty());
}

TEST(EngineBookList, ReadsTheApplicationsFile)
{
    // The fixture is the application's form: Base64 in lines of 76, keys the
    // engine does not read, a book without a title and an element that is
    // no dictionary.
    const App app(QStringLiteral("test"));
    const auto books = app.pp_loadListOfBooks(FolderItem(inputFixture("book_list_application_form.plist")));
    ASSERT_EQ(books.size(), 3);
    EXPECT_EQ(books.at(0)->title(), QStringLiteral("Layered grids"));
    EXPECT_EQ(books.at(1)->title(), QStringLiteral("The shape of rivers"));
    EXPECT_EQ(books.at(2)->title(), QStringLiteral("Quiet rooms of the north"));
    // Reading a value back through both layers shows that the line breaks inside the Base64 do no
    // harm.
    EXPECT_EQ(ZNTEBookLib::bookCitationDataToDictionary(books.at(0)->citationData()).value(QStringLiteral("pgrng")).toString(),
              QStringLiteral("45-67"));
    EXPECT_TRUE(books.at(1)->synopsis().startsWith(QStringLiteral("{\\rtf1")));
}

// Two kinds of failure are kept apart here: a file that is absent or holds no book array is
// silently an empty list, while a file that cannot be parsed is an empty list plus one report.
TEST(EngineBookList, UnreadableFilesGiveNoBooks)
{
    const App app(QStringLiteral("test"));
    QTemporaryDir dir;
    const QString noBooks = writeFile(dir.filePath(QStringLiteral("a.plist")),
                                      "<plist version=\"1.0\"><dict><key>other</key><array/></dict></plist>");
    const QString rootArray = writeFile(dir.filePath(QStringLiteral("b.plist")), "<plist version=\"1.0\"><array/></plist>");
    {
        // The inner block ends this recorder before the next one starts, so the single report
        // counted at the end can come from the malformed file alone.
        ScopedErrorRecorder recorder;
        EXPECT_TRUE(app.pp_loadListOfBooks(FolderItem(dir.filePath(QStringLiteral("missing.plist")))).isEmpty());
        EXPECT_TRUE(app.pp_loadListOfBooks(FolderItem(noBooks)).isEmpty());
        EXPECT_TRUE(app.pp_loadListOfBooks(FolderItem(rootArray)).isEmpty());
        EXPECT_TRUE(recorder.reports().isEmpty());
    }
    ScopedErrorRecorder recorder;
    EXPECT_TRUE(app.pp_loadListOfBooks(FolderItem(inputFixture("book_list_malformed.plist"))).isEmpty());
    ASSERT_EQ(recorder.reports().size(), 1); // the parse error is shown, on standard error in the engine
}

TEST(EngineRegistry, ClassesAndSkippedEntries)
{
    // The variable has to be set before pp_initStylesInfos() runs, since that call loads the
    // registry it names.
    ScopedEnv env("FOLVANE_CITATION_REGISTRY", inputFixture("registry_entries.plist").toUtf8());
    App app(QStringLiteral("test"));
    app.pp_initStylesInfos();
    const auto& styles = app.citations();
    // Stops the test on a wrong count, as the at() calls below would otherwise read past the end
    // of the list.
    ASSERT_EQ(styles.size(), 5);
    // In file order; a non-dictionary, a missing and an empty "name" are left out.
    EXPECT_EQ(styles.at(0)->name(), QStringLiteral("Quernfield.MLACitationStyle")); // kept as written
    // The class is chosen from the name without regard to case: the entry is spelled with a
    // capital "Q" and still becomes the MLA class, while name() returns the spelling of the file.
    EXPECT_NE(dynamic_cast<ZNTCitationLib::ZNTMLACitation*>(styles.at(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZNTCitationLib::ZNTIEEECitation*>(styles.at(1).get()), nullptr);
    EXPECT_EQ(styles.at(2)->name(), QStringLiteral("local.houseStyle"));
    // A dynamic_cast to the base class would succeed for the derived styles too. Comparing typeid
    // of the dereferenced pointer shows that an unknown name gets exactly the base class.
    EXPECT_EQ(typeid(*styles.at(2)), typeid(ZNTCitationLib::ZNTCitation));
    EXPECT_NE(dynamic_cast<ZNTCitationLib::ZNTAPACitation*>(styles.at(3).get()), nullptr);
    EXPECT_EQ(styles.at(4)->version(), QStringLiteral("2"));
}

TEST(EngineRegistry, TheShippedRegistry)
{
    // Points at the registry in the source tree, so a change to that file is tested without an
    // install step. Adding or removing a style there means changing the count below.
    ScopedEnv env("FOLVANE_CITATION_REGISTRY", QByteArray(FV_SOURCE_DIR "/resources/citation/info.plist"));
    App app(QStringLiteral("test"));
    app.pp_initStylesInfos();
    ASSERT_EQ(app.citations().size(), 6);
    for (const auto& style : app.citations()) {
        SCOPED_TRACE(style->name().toStdString());
        EXPECT_TRUE(style->isValid());
        EXPECT_NE(typeid(*style), typeid(ZNTCitationLib::ZNTCitation)); // each has its own class
        EXPECT_FALSE(style->localizableName().isEmpty());
        // Fatal on purpose, unlike the checks around it: a style without a default variant has
        // nothing to fall back on when a book's type has no variant of its own.
        ASSERT_NE(style->defaultStyle(), nullptr);
        for (const auto& variant : style->styles())
            EXPECT_TRUE(variant->dataTemplate().startsWith(QStringLiteral("{\\rtf1")));
    }
}
