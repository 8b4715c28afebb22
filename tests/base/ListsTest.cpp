/*
 * Tests the lists read from property list resources. AppLocalizedLists reads a file per language
 * and translates between stored codes and shown labels, while AppLists reads one file with sort
 * words, covers and type lists. Most tests first put a small property list into a TestResources
 * and then construct the object, since the file must be there by that time. A lookup that finds
 * nothing gives its input back or an empty result, and bad entries show up as warnings. The last
 * test turns to the program's own resources and compares them with the codes that AppLocalization
 * produces.
 */
#include "AppBaseTestSupport.h"

#include "base/AppLists.h"
#include "base/AppLocalization.h"
#include "base/AppLocalizedLists.h"
#include "base/StringsTable.h"
#include "base/ZNTBundledApp.h"

#include <QSet>

namespace {

// Builds the same property list for both languages except for the labels of "monogrph" and
// "comic", so one label is enough to tell which file was loaded. Two codes, "Thesis" and
// "phdthesis", share a label on purpose, to show which one wins.
QByteArray localizedListsIn(const char* language)
{
    // The QByteArray makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    const bool fr = QByteArray(language) == "fr";
    // symbols and keywords are comma-separated texts that belong together by position: "= ^0" goes
    // with "is", and "LIKE ^0" with "is like". The less-than sign has to be written as an entity
    // because this is XML.
    QByteArray body = R"(<dict>
      <key>bookTypes</key><array>
        <dict><key>type</key><string>monogrph</string><key>label</key><string>)" + QByteArray(fr ? "Livre" : "Book") + R"(</string></dict>
        <dict><key>type</key><string>comic</string><key>label</key><string>)" + QByteArray(fr ? "BD" : "Comic Book") + R"(</string></dict>
        <dict><key>type</key><string>Thesis</string><key>label</key><string>Thesis</string></dict>
        <dict><key>type</key><string>phdthesis</string><key>label</key><string>Thesis</string></dict>
      </array>
      <key>accrualPeriodicity</key><array>
        <dict><key>type</key><string>annual</string><key>label</key><string>Annual</string></dict>
      </array>
      <key>accrualPolicy</key><array>
        <dict><key>type</key><string>closed</string><key>label</key><string>Closed</string></dict>
      </array>
      <key>queryKeys</key><array>
        <dict><key>type</key><string>stringtype</string><key>symbols</key><string>= ^0,LIKE ^0</string>
              <key>keywords</key><string>is,is like</string></dict>
        <dict><key>type</key><string>datetype</string><key>symbols</key><string>&lt; ^0</string>
              <key>keywords</key><string>before</string></dict>
      </array>
      <key>languages</key><dict><key>en</key><string>English</string><key>fr</key><string>French</string></dict>
    </dict>)";
    return plist(body);
}

// Offers the lists in English and French. Each test declares it before the lists, so that the
// files are there when those are constructed.
struct ListResources {
    TestResources r;
    ListResources()
    {
        r.add(QStringLiteral("en.lproj/localizablelists.plist"), localizedListsIn("en"));
        r.add(QStringLiteral("fr.lproj/localizablelists.plist"), localizedListsIn("fr"));
    }
};

} // namespace

TEST(LocalizedLists, LoadInTheSystemLanguageAndFallBackToEnglish)
{
    ListResources res;
    struct Row { const char* language; const char* bookLabel; };
    // "fr-CA" has no folder of its own and falls back to "fr". "de" has none in either form and
    // the empty text names no language, so both end at English, as does "en-US" by dropping its
    // region.
    const Row rows[] = {{"fr", "Livre"}, {"fr-CA", "Livre"}, {"de", "Book"}, {"", "Book"}, {"en-US", "Book"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        const AppLocalizedLists lists(QString::fromUtf8(row.language));
        EXPECT_TRUE(lists.isValid());
        EXPECT_EQ(lists.error(), 0);
        EXPECT_EQ(lists.bookLabelForType(QStringLiteral("monogrph")), QString::fromUtf8(row.bookLabel));
    }
    // The default constructor follows the interface language: the first of
    // the application's preferred languages, the system's unless set.
    auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr-CA"), QStringLiteral("en")});
    // "Livre" shows that "fr-CA" was used and cut down to "fr"; had the second preferred language
    // been taken, the label would be "Book".
    EXPECT_EQ(AppLocalizedLists().bookLabelForType(QStringLiteral("monogrph")), QStringLiteral("Livre"));
    app.testOnlySetPreferredLanguages(std::nullopt);
    // The language now depends on the machine the test runs on, so no particular label can be
    // expected.
    EXPECT_TRUE(AppLocalizedLists().isValid());
}

// The search ignores letter case, but the answer is the text as the table writes it: "THESIS"
// finds the label "Thesis" and returns the code "Thesis". What is not found comes back exactly as
// it was passed.
TEST(LocalizedLists, TranslateBothWaysIgnoringLetterCase)
{
    ListResources res;
    const AppLocalizedLists lists(QStringLiteral("en"));
    struct Row { const char* why; QString got; const char* expected; };
    // The label "Thesis" stands for two codes. The entries are searched in file order, so "Thesis"
    // is returned and "phdthesis" cannot be reached from its label, although its own label can
    // still be found.
    const Row rows[] = {
        {"label to code", lists.bookTypeForLabel(QStringLiteral("Comic Book")), "comic"},
        {"label in other letter case, code as written", lists.bookTypeForLabel(QStringLiteral("THESIS")), "Thesis"},
        {"the first of two alike labels", lists.bookTypeForLabel(QStringLiteral("thesis")), "Thesis"},
        {"code to label", lists.bookLabelForType(QStringLiteral("PHDTHESIS")), "Thesis"},
        {"an unknown label comes back", lists.bookTypeForLabel(QStringLiteral("Scroll")), "Scroll"},
        {"an unknown code comes back", lists.bookLabelForType(QStringLiteral("scroll")), "scroll"},
        {"periodicity", lists.accrualPeriodTypeForLabel(QStringLiteral("annual")), "annual"},
        {"periodicity label", lists.accrualPeriodLabelForType(QStringLiteral("ANNUAL")), "Annual"},
        {"policy", lists.accrualPolicyTypeForLabel(QStringLiteral("Closed")), "closed"},
        {"policy label", lists.accrualPolicyLabelForType(QStringLiteral("closed")), "Closed"},
        {"language name", lists.longLanguageName(QStringLiteral("EN")), "English"},
        {"unknown language code", lists.longLanguageName(QStringLiteral("xx")), "xx"},
        {"language code", lists.abbreviatedLanguageName(QStringLiteral("french")), "fr"},
        {"unknown language name", lists.abbreviatedLanguageName(QStringLiteral("Klingon")), "Klingon"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.got, QString::fromUtf8(r.expected));
    }
    // A code is known whatever its letter case; a label is no code.
    EXPECT_TRUE(lists.hasBookType(QStringLiteral("PHDTHESIS")));
    EXPECT_FALSE(lists.hasBookType(QStringLiteral("Comic Book")));
    EXPECT_FALSE(lists.hasBookType(QString()));
    // Labels are listed once per entry in file order, and repeated ones are kept, so "Thesis"
    // appears twice.
    EXPECT_EQ(lists.bookTypes(), QStringList({"Book", "Comic Book", "Thesis", "Thesis"}));
    EXPECT_EQ(lists.accrualPeriodicities(), QStringList{QStringLiteral("Annual")});
    EXPECT_EQ(lists.accrualPolicies(), QStringList{QStringLiteral("Closed")});
    EXPECT_EQ(lists.languages(), QStringList({"English", "French"}));
}

// The table holds two-letter codes, so other forms are reduced to one for the search: "eng-US"
// loses its region, "eng" becomes "en", and that gives "English". If the search fails, the text
// comes back as it was passed and not in its reduced form: "deu" stays "deu" and does not become
// "de".
TEST(LocalizedLists, ALanguageHasOneNameWhicheverFormItsCodeIsStoredIn)
{
    ListResources res;
    const AppLocalizedLists lists(QStringLiteral("en"));
    struct Row { const char* why; const char* code; const char* name; };
    const Row rows[] = {
        {"two letters", "fr", "French"},
        {"three letters, terminology code", "fra", "French"},
        {"three letters, bibliographic code", "fre", "French"},
        {"three letters in capitals", "ENG", "English"},
        {"with a region", "en-GB", "English"},
        {"with a region after an underscore", "fr_CA", "French"},
        {"three letters with a region", "eng-US", "English"},
        {"a language the table lacks stays a code", "deu", "deu"},
        {"no language at all stays as written", "xyz", "xyz"},
        {"a long text is no code", "English", "English"},
        {"empty", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(lists.longLanguageName(QString::fromUtf8(r.code)).toStdString(), std::string(r.name));
    }
}

TEST(LocalizedLists, QueryKeysForTheThreeDataTypes)
{
    ListResources res;
    const AppLocalizedLists lists(QStringLiteral("en"));
    const auto key = lists.queryKeyForDataType(QStringLiteral("StringType"));
    // The key may be absent, so this has to hold before it is dereferenced below.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->type(), QStringLiteral("stringtype"));
    // The text is split at its commas, and the blanks inside each part are kept.
    EXPECT_EQ(key->symbols(), QStringList({"= ^0", "LIKE ^0"}));
    EXPECT_EQ(key->symbolsAsText(), QStringList({"is", "is like"}));
    // Two lookups that differ in letter case lead to the same dictionary object and not to two
    // equal copies.
    EXPECT_TRUE(key->data().isSameObject(lists.queryKeyForDataType(QStringLiteral("stringtype"))->data()));
    EXPECT_TRUE(lists.queryKeyForDataType(QStringLiteral("datetype")));
    // A type without an entry gives an empty result, which a caller has to test for before use.
    EXPECT_FALSE(lists.queryKeyForDataType(QStringLiteral("numerictype"))); // not in this resource
    EXPECT_FALSE(lists.queryKeyForDataType(QStringLiteral("texttype")));
}

TEST(LocalizedLists, WithoutAResourceEverythingComesBackUnchanged)
{
    TestResources empty;
    const AppLocalizedLists lists(QStringLiteral("fr"));
    // 1000 is the error when no resource file is found for the language or for English.
    EXPECT_EQ(lists.error(), 1000);
    EXPECT_FALSE(lists.isValid());
    EXPECT_TRUE(lists.bookTypes().isEmpty());
    EXPECT_TRUE(lists.languages().isEmpty());
    // With no table loaded, each translation takes the same way out as an unknown text, so callers
    // can still show something.
    EXPECT_EQ(lists.bookTypeForLabel(QStringLiteral("Book")), QStringLiteral("Book"));
    EXPECT_EQ(lists.longLanguageName(QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_FALSE(lists.queryKeyForDataType(QStringLiteral("datetype")));
}

TEST(LocalizedLists, BadEntriesAreSkippedAndLoggedNeverFatal)
{
    TestResources r;
    // The first three elements of bookTypes are each broken in a different way and the fourth is
    // good, so the test shows that reading goes on after a bad one. The other keys hold values of
    // the wrong kind or an entry without its type.
    r.add(QStringLiteral("en.lproj/localizablelists.plist"), plist(R"(<dict>
      <key>bookTypes</key><array>
        <string>not an entry</string>
        <dict><key>type</key><string>nolabel</string></dict>
        <dict><key>label</key><string>No Type</string></dict>
        <dict><key>type</key><string>monogrph</string><key>label</key><string>Book</string></dict>
      </array>
      <key>accrualPolicy</key><string>not an array</string>
      <key>queryKeys</key><array><dict><key>symbols</key><string>= ^0</string></dict></array>
      <key>languages</key><array/>
    </dict>)"));
    // Has to exist before the lists are constructed in order to catch the warnings that reading
    // them gives.
    ScopedWarnings warnings;
    const AppLocalizedLists lists(QStringLiteral("en"));
    // The root is a dictionary, and that is enough to be valid; bad parts merely leave their own
    // list shorter or empty.
    EXPECT_TRUE(lists.isValid());
    EXPECT_EQ(lists.bookTypes(), QStringList{QStringLiteral("Book")});
    // The entry without a label was skipped as a whole, so its code is unknown and comes back
    // unchanged.
    EXPECT_EQ(lists.bookLabelForType(QStringLiteral("nolabel")), QStringLiteral("nolabel"));
    EXPECT_EQ(lists.bookTypeForLabel(QStringLiteral("No Type")), QStringLiteral("No Type"));
    EXPECT_TRUE(lists.accrualPolicies().isEmpty());
    EXPECT_TRUE(lists.languages().isEmpty());
    EXPECT_EQ(lists.longLanguageName(QStringLiteral("en")), QStringLiteral("en"));
    // The messages count from one and include skipped elements: the plain string is element 1, so
    // the entry without a label is number 2.
    for (const char* part : {"element 1 of \"bookTypes\" is not a dictionary", "entry 2 of \"bookTypes\" has no \"label\"",
                             "entry 3 of \"bookTypes\" has no \"type\"", "\"accrualPolicy\" is not an array",
                             "entry 1 of \"queryKeys\" has no \"type\"", "\"languages\" is not a dictionary"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(part)));
    }
    EXPECT_TRUE(warnings.contains(QStringLiteral("localizablelists.plist: ")));

    // Adding a file under the same name replaces the earlier one for lists constructed from now
    // on.
    r.add(QStringLiteral("en.lproj/localizablelists.plist"), plist("<array/>"));
    const AppLocalizedLists arrayRoot(QStringLiteral("en"));
    // A root of the wrong kind gives the same error as a missing file; the warning is what tells
    // the two apart.
    EXPECT_EQ(arrayRoot.error(), 1000);
    EXPECT_FALSE(arrayRoot.isValid());
    EXPECT_TRUE(warnings.contains(QStringLiteral("the root is not a dictionary")));
}

TEST(StaticLists, SortWordsCoversAndTypeLists)
{
    TestResources r;
    // Holds skipped and duplicate entries next to good ones. academicTypes is a comma-separated
    // text while bookIdentifiers is an array, as the two are read differently.
    r.add(QStringLiteral("lists.plist"), plist(R"(<dict>
      <key>skippedItemsForSort</key><array>
        <dict><key>list</key><string>Orphan</string></dict>
        <dict><key>language</key><string>en</string><key>list</key><string>The,A, An</string></dict>
        <dict><key>language</key><string>EN</string><key>list</key><string>Second</string></dict>
        <dict><key>language</key><string>de</string></dict>
      </array>
      <key>academicTypes</key><string>jrnalart,confpaper</string>
      <key>genericcovers</key><array>
        <dict><key>name</key><string>untyped</string></dict>
        <dict><key>type</key><string>EBOOK</string><key>name</key><string>ebookcover</string></dict>
        <dict><key>type</key><string>pdf</string><key>name</key><string>pdfcover</string></dict>
      </array>
      <key>bookIdentifiers</key><array><string>ISBN-13</string><string>DOI</string></array>
    </dict>)"));
    ScopedWarnings warnings;
    const AppLists lists;
    EXPECT_TRUE(lists.isValid());
    // The first entry whose language matches wins, whatever the letter case, so "Second" is not
    // used. The text is split at commas without trimming, which is why " An" keeps its blank.
    EXPECT_EQ(lists.skippedWordsInSort(QStringLiteral("En")), QStringList({"The", "A", " An"}));
    EXPECT_TRUE(lists.skippedWordsInSort(QStringLiteral("de")).isEmpty());
    // The region is not dropped here, unlike in the localised lists: "en-US" does not find the
    // entry for "en".
    EXPECT_TRUE(lists.skippedWordsInSort(QStringLiteral("en-US")).isEmpty());
    EXPECT_TRUE(warnings.contains(QStringLiteral("entry 1 of \"skippedItemsForSort\" has no \"language\"")));

    using AppLocalization::coverType;
    EXPECT_EQ(lists.coverInfoForType(coverType::EBook).value(QStringLiteral("name")).toString(), QStringLiteral("ebookcover"));
    // A plain number is accepted too, and 7 leads to the same entry as coverType::EBook.
    EXPECT_EQ(lists.coverInfoForType(qint64(7)).value(QStringLiteral("name")).toString(), QStringLiteral("ebookcover"));
    EXPECT_EQ(lists.coverInfoForType(coverType::Pdf).value(QStringLiteral("name")).toString(), QStringLiteral("pdfcover"));
    // No cover entry has a fitting type, so a null dictionary is returned and not the entry of
    // another type.
    EXPECT_TRUE(lists.coverInfoForType(coverType::ComicBook).isNull());

    EXPECT_EQ(lists.academicTypes(), QStringList({"jrnalart", "confpaper"}));
    EXPECT_TRUE(lists.extraCitDataTypes().isEmpty());
    EXPECT_EQ(lists.bookIdentifiers(), QStringList({"ISBN-13", "DOI"}));
    // Comparing addresses shows that the accessor returns a reference to one stored list and does
    // not build a new one on each call.
    EXPECT_EQ(&lists.bookIdentifiers(), &lists.bookIdentifiers());
}

// Three ways a resource can fail, each in its own block so that its TestResources is gone before
// the next one starts.
TEST(StaticLists, MissingOrBrokenResource)
{
    {
        TestResources empty;
        const AppLists lists;
        EXPECT_EQ(lists.error(), 1000);
        EXPECT_FALSE(lists.isValid());
        EXPECT_TRUE(lists.skippedWordsInSort(QStringLiteral("en")).isEmpty());
        EXPECT_TRUE(lists.coverInfoForType(AppLocalization::coverType::EBook).isNull());
    }
    {
        TestResources r;
        r.add(QStringLiteral("lists.plist"), plist("<dict><key>bookIdentifiers</key><string>ISBN</string></dict>"));
        ScopedWarnings warnings;
        const AppLists lists;
        // One value of the wrong kind leaves its own list empty but does not make the whole object
        // invalid.
        EXPECT_TRUE(lists.isValid());
        EXPECT_TRUE(lists.bookIdentifiers().isEmpty());
        EXPECT_TRUE(warnings.contains(QStringLiteral("\"bookIdentifiers\" is not an array")));
    }
    {
        TestResources r;
        r.add(QStringLiteral("lists.plist"), "<plist><dict><key>unclosed</key>");
        ScopedErrorRecorder errors;
        const AppLists lists;
        EXPECT_FALSE(lists.isValid());
        // A file that exists but cannot be parsed leaves error() at 0, so a caller must ask
        // isValid() to know whether the lists were loaded.
        EXPECT_EQ(lists.error(), 0);
        EXPECT_EQ(errors.reports().size(), 1); // the reader's own report
    }
}

// The resources the program ships: the lists are whole and agree with the
// codes the rest of the program uses.
TEST(ShippedResources, ListsAreCompleteAndAgree)
{
    // Points the resource search at the source tree, and must do so before the two lists are
    // constructed.
    ScopedEnv shipped("FOLVANE_RESOURCES", QByteArray(FV_SOURCE_DIR "/resources"));
    ScopedWarnings warnings;
    const AppLocalizedLists localized(QStringLiteral("en"));
    const AppLists lists;
    ASSERT_TRUE(localized.isValid());
    ASSERT_TRUE(lists.isValid());
    // Bad entries are skipped and the lists stay valid, so an entry with a mistake would be
    // noticed here and not by the two checks above.
    EXPECT_TRUE(warnings.messages().isEmpty()) << qPrintable(warnings.messages().join(QLatin1Char('\n')));

    // Each label is translated back to its code. Two entries with the same label would both give
    // the code of the first, so the set would be smaller than the list: the four labels of the
    // test resource above would give three codes.
    QSet<QString> codes;
    for (const QString& label : localized.bookTypes())
        codes.insert(localized.bookTypeForLabel(label));
    EXPECT_EQ(codes.size(), localized.bookTypes().size()) << "labels must be distinct";

    // Gathers the codes that other parts of the program produce or store: some fixed ones, then
    // the results of translating DOI and IEEE item types, then two lists from lists.plist. A new
    // mapping in AppLocalization needs its code among the shipped book types.
    QStringList needed = {"monogrph", "comic", "jrnalart", "jrnal", "confpaper", "confproceeds"};
    for (const char* type : {"article", "magazine-article", "newspaper-article", "book", "chapter", "legislation",
                             "manuscript", "pamphlet", "paper-conference", "patent", "post", "book-review", "thesis",
                             "webpage"})
        needed.append(AppLocalization::doiItemTypeToAppLabelType(QString::fromUtf8(type)));
    for (qint64 kind = 0; kind <= 6; ++kind)
        needed.append(AppLocalization::ieeeItemTypeToAppLabelType(kind));
    needed += lists.academicTypes();
    needed += lists.extraCitDataTypes();
    for (const QString& code : needed) {
        SCOPED_TRACE(qPrintable(code));
        // QSet compares letter case, so this is stricter than hasBookType: a code must be written
        // here exactly as in the resource.
        EXPECT_TRUE(codes.contains(code));
    }

    for (const char* type : {"stringtype", "datetype", "numerictype"}) {
        SCOPED_TRACE(type);
        const auto key = localized.queryKeyForDataType(QString::fromUtf8(type));
        ASSERT_TRUE(key);
        // Symbols and their wording are matched by position, so lists of different length would
        // pair the wrong ones or leave some without a partner.
        EXPECT_EQ(key->symbols().size(), key->symbolsAsText().size());
        // The ^0 marks where the value goes; a symbol without it would have no place for what is
        // being searched for.
        for (const QString& symbol : key->symbols())
            EXPECT_TRUE(symbol.contains(QLatin1String("^0")));
    }
    EXPECT_EQ(localized.longLanguageName(QStringLiteral("en")), QStringLiteral("English"));
    EXPECT_FALSE(localized.accrualPeriodicities().isEmpty());
    EXPECT_FALSE(localized.accrualPolicies().isEmpty());

    for (auto kind : {AppLocalization::coverType::EBook, AppLocalization::coverType::ComicBook, AppLocalization::coverType::Pdf})
        EXPECT_FALSE(lists.coverInfoForType(kind).isNull());
    // value(0) gives an empty string if the list is empty, so a missing entry is a failed
    // comparison and not an access out of range.
    EXPECT_EQ(lists.skippedWordsInSort(QStringLiteral("en")).value(0), QStringLiteral("The"));
    for (const char* word : {"isbn", "itunes", "doi", "google", "amazon"}) {
        SCOPED_TRACE(word);
        // The word may be any part of an identifier name, in any letter case, so "ISBN-13"
        // satisfies "isbn" and the exact wording can change.
        bool offered = false;
        for (const QString& kind : lists.bookIdentifiers())
            offered = offered || kind.contains(QString::fromUtf8(word), Qt::CaseInsensitive);
        EXPECT_TRUE(offered);
    }

    // Reads the file by its path, without the language search, so that the problems the parser
    // collected can be examined.
    const StringsTable english = StringsTable::fromFile(FolderItem(QStringLiteral(FV_SOURCE_DIR "/resources/en.lproj/localizable.strings")));
    EXPECT_TRUE(english.problems().isEmpty()) << qPrintable(english.problems().join(QLatin1Char('\n')));
    EXPECT_EQ(english.value(QStringLiteral("An error of type ^0 has occurred")), QStringLiteral("An error of type ^0 has occurred"));
}
