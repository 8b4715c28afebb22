/*
 * Looks up translated texts through ZNTBundledApp against small .strings files written for the
 * occasion, and parses such text directly with StringsTable. A lookup goes from the preferred
 * languages to English and then to the given default or the key, and placeholders are filled
 * afterwards. Resources have to be in place before the first lookup, because a table that has been
 * read is kept. The last test covers a second, simpler reader with its own cache and its own key
 * rules.
 */
#include "AppBaseTestSupport.h"

#include "base/StringsTable.h"
#include "base/ZNTBundledApp.h"

using ZNTApplicationLib::ZNTBundledApp;

namespace {

// English and French tables; the French one lacks "Close Window".
struct Tables {
    // Declared before app, so the resources exist when the application is constructed and are
    // destroyed after it.
    TestResources r;
    ZNTBundledApp app;
    Tables()
    {
        r.add(QStringLiteral("en.lproj/localizable.strings"),
              "/* English */\n\"Read ^0\" = \"Read ^0\";\n\"Close Window\" = \"Close Window\";\n"
              "\"Empty\" = \"\";\n");
        r.add(QStringLiteral("fr.lproj/localizable.strings"),
              "\"Read ^0\" = \"Lire ^0\";\n\"Total Books: ^0, Selected: ^1\" = \"Livres : ^0, choisis : ^1\";\n");
        r.add(QStringLiteral("fr.lproj/menus.strings"), "\"Delete\" = \"Supprimer\";\n");
        // The tables are stored under fr and en without a region, so fr-FR has to reach fr.lproj
        // by its language part.
        app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr-FR"), QStringLiteral("en-US")});
    }
};

} // namespace

TEST(LocalizedStrings, LooksUpThePreferredLanguageThenEnglishThenGivesTheKey)
{
    Tables t;
    struct Row { const char* why; const char* key; const char* table; const char* fallback; const char* expected; };
    // An empty table name stands for the default table, localizable. "Close Window" passes through
    // French without a match and is found in English. "Empty" is found there too, but its text is
    // empty, which counts as no translation, so the user sees the key instead of a blank. A named
    // table is searched alone: "Read ^0" in menus does not fall back to localizable.
    const Row rows[] = {
        {"French entry", "Read ^0", "", "", "Lire ^0"},
        {"only in English", "Close Window", "", "", "Close Window"},
        {"no entry anywhere: the key", "Import Form", "", "", "Import Form"},
        {"no entry, a default given", "Import Form", "", "Formulaire", "Formulaire"},
        {"another table", "Delete", "menus", "", "Supprimer"},
        {"another table without the key", "Read ^0", "menus", "", "Read ^0"},
        {"a missing table", "Read ^0", "nothing", "", "Read ^0"},
        {"an empty translation shows the key", "Empty", "", "", "Empty"},
        {"keys match exactly", "read ^0", "", "", "read ^0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(t.app.localizedString(QString::fromUtf8(r.key), QString::fromUtf8(r.table), QString::fromUtf8(r.fallback)),
                  QString::fromUtf8(r.expected));
    }
    // A null key with a default gives the default, so a caller can pass an unset key.
    EXPECT_EQ(t.app.localizedString(QString(), QString(), QStringLiteral("x")), QStringLiteral("x"));

    // The language changes on an application that has already done lookups, so the next one must
    // follow the new list and not a remembered French table. There is no ja.lproj, and the English
    // text of this key is the same as the key.
    t.app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("ja")});
    EXPECT_EQ(t.app.localizedString(QStringLiteral("Read ^0")), QStringLiteral("Read ^0"));
    // From here on a call that names no table searches menus, which is how "Delete" is found below
    // without its table name.
    t.app.setDefaultLocalizedTable(QStringLiteral("menus"));
    t.app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr")});
    EXPECT_EQ(t.app.localizedString(QStringLiteral("Delete")), QStringLiteral("Supprimer"));
}

TEST(LocalizedStrings, WithoutResourcesEveryKeyIsItself)
{
    // Set before the application is constructed, so its lookups find no resource folder to read
    // from.
    ScopedEnv none("FOLVANE_RESOURCES", "/nonexistent/folvane/resources");
    ZNTBundledApp app;
    EXPECT_EQ(app.localizedString(QStringLiteral("Read ^0")), QStringLiteral("Read ^0"));
    EXPECT_EQ(app.localizedString(QStringLiteral("Read ^0"), QString(), QStringLiteral("Lire")), QStringLiteral("Lire"));
}

TEST(LocalizedStrings, PlaceholdersAreFilledAfterTheLookUp)
{
    struct Row { const char* why; const char* text; QStringList values; const char* expected; };
    // The text is filled in one pass, and inserted values are not scanned again. With "^0 ^1" and
    // the values "^1" and "b", the first placeholder becomes "^1" and stays so, giving "^1 b";
    // replacing one number after the other would give "b b". ^2 with a single value has nothing to
    // take and remains visible.
    const Row rows[] = {
        {"one", "Read ^0", {"Dune"}, "Read Dune"},
        {"several, out of order", "^1 by ^0", {"Herbert", "Dune"}, "Dune by Herbert"},
        {"twice", "^0 and ^0", {"a"}, "a and a"},
        {"a value holding a placeholder is not filled again", "^0 ^1", {"^1", "b"}, "^1 b"},
        {"no value for it: left as it is", "Edited: ^2", {"a"}, "Edited: ^2"},
        {"a caret without a digit", "x^y ^", {"a"}, "x^y ^"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTBundledApp::replacePlaceholders(QString::fromUtf8(r.text), r.values), QString::fromUtf8(r.expected));
    }

    Tables t;
    // The key is looked up with its placeholders still in it, and the values go into the French
    // text afterwards. Filling first would produce a key that no table holds.
    EXPECT_EQ(t.app.localizedFormat(QStringLiteral("Total Books: ^0, Selected: ^1"), {"12", "3"}),
              QStringLiteral("Livres : 12, choisis : 3"));
    // Without a translation the key itself serves as the text to fill.
    EXPECT_EQ(t.app.localizedFormat(QStringLiteral("Missing ^0"), {"x"}), QStringLiteral("Missing x"));
}

TEST(LocalizedStrings, StringsTableReadsTheFileFormat)
{
    const StringsTable table = StringsTable::fromText(QStringLiteral(
        "/* a comment\n over two lines */\n"
        "\"plain\" = \"value\";\n"
        "  \"spaced\"   =   \"around\"  ;  // trailing comment\n"
        "\"escapes\" = \"a \\\"quote\\\", a \\\\ and\\na line \\U00e9\";\n"
        "bare_word = \"bare key\";\n"
        "\"equals = inside\" = \"x=y\";\n"
        "\"broken\" \"no equals\";\n"
        "\"after\" = \"still read\";\n"
        "\"plain\" = \"replaced\";\n"
        "\"unclosed\" = \"runs off"));
    EXPECT_EQ(table.value(QStringLiteral("plain")), QStringLiteral("replaced"));
    EXPECT_EQ(table.value(QStringLiteral("spaced")), QStringLiteral("around"));
    EXPECT_EQ(table.value(QStringLiteral("escapes")), QString::fromUtf8("a \"quote\", a \\ and\na line \xC3\xA9"));
    EXPECT_EQ(table.value(QStringLiteral("bare_word")), QStringLiteral("bare key"));
    EXPECT_EQ(table.value(QStringLiteral("equals = inside")), QStringLiteral("x=y"));
    // Reading resumes after the faulty entry on the line before, so one mistake does not cost the
    // rest of the table.
    EXPECT_EQ(table.value(QStringLiteral("after")), QStringLiteral("still read"));
    EXPECT_FALSE(table.contains(QStringLiteral("broken")));
    EXPECT_FALSE(table.contains(QStringLiteral("unclosed")));
    // Two problems, since the repeated "plain" is no fault. This is an ASSERT because the checks
    // below index both messages.
    ASSERT_EQ(table.problems().size(), 2);
    EXPECT_TRUE(table.problems().at(0).startsWith(QStringLiteral("line 8:"))) << qPrintable(table.problems().at(0));
    EXPECT_TRUE(table.problems().at(1).startsWith(QStringLiteral("line 11:"))) << qPrintable(table.problems().at(1));

    QTemporaryDir dir;
    // The bytes FF FE mark little-endian UTF-16. The entry is 12 code units long, hence 2 * 12
    // bytes. utf16() gives units in the byte order of the machine, so the mark fits a
    // little-endian one.
    const QString utf16 = writeFile(dir.path() + QStringLiteral("/t.strings"),
                                    QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(
                                        QStringLiteral("\"k\" = \"\u00e9t\u00e9\";").utf16()), 2 * 12));
    EXPECT_EQ(StringsTable::fromFile(FolderItem(utf16)).value(QStringLiteral("k")), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
}

TEST(LocalizedStrings, BrokenEntriesOfAResourceTableAreLoggedAndTheRestServes)
{
    TestResources r;
    r.add(QStringLiteral("en.lproj/localizable.strings"), "\"A\" = \"a\";\n\"B\" \"b\";\n\"C\" = \"c\";\n");
    ZNTBundledApp app;
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("en")});
    // Recording starts before the first lookup, because that lookup is what reads the table and
    // logs its problems.
    ScopedWarnings warnings;
    EXPECT_EQ(app.localizedString(QStringLiteral("C")), QStringLiteral("c"));
    // The broken entry was dropped, so its key comes back as if it had never been listed.
    EXPECT_EQ(app.localizedString(QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_TRUE(warnings.contains(QStringLiteral("localizable.strings, line 2:")));
    EXPECT_EQ(warnings.messages().size(), 1); // read once
}

TEST(LocalizedStrings, OwnTableReaderKeepsItsSimpleRules)
{
    TestResources r;
    ZNTBundledApp app;
    // A missing table gives the key and is looked for again on the next call.
    EXPECT_EQ(app.p_localizedStringFromDictionary(QStringLiteral("own"), QStringLiteral("Open")), QStringLiteral("Open"));
    // This file lies directly in the resource folder and not under a language, and it appears
    // after the first call. Had the earlier miss been remembered, the entries below would not be
    // found.
    r.add(QStringLiteral("own.strings"),
          "/* a comment */\n"
          "\"Open\"=\"Ouvrir\";\n"
          "\"Spaced\" = \"Espace\";\n"
          "\"Two\"=\"a=b\";\n"
          "\"Quote\"=\"say \\\"hi\\\"\";\r\n"
          "\"Open\"=\"Ouvrir encore\";\n");
    struct Row { const char* why; const char* key; const char* expected; };
    // This reader splits a line at its = sign and removes the quotes, keeping what else surrounds
    // them. "Spaced" = "Espace" therefore gives the key "Spaced " with a blank at its end and the
    // value " Espace" with one in front. "Two"="a=b" has two = signs and is skipped. In "Quote"
    // the inner quotes go and their backslashes stay, while the \r of the line end does not reach
    // the value.
    const Row rows[] = {
        {"a later line replaces an earlier one", "Open", "Ouvrir encore"},
        {"keys ignore letter case", "OPEN", "Ouvrir encore"},
        {"blanks around = stay in the key", "Spaced", "Spaced"},
        {"... and the key is found with its blank", "Spaced ", " Espace"},
        {"a second = skips the line", "Two", "Two"},
        {"an escaped quote keeps its backslash", "Quote", "say \\hi\\"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(app.p_localizedStringFromDictionary(QStringLiteral("own"), QString::fromUtf8(row.key)),
                  QString::fromUtf8(row.expected));
    }
    // Read once: a changed file is not read again.
    r.add(QStringLiteral("own.strings"), "\"Open\"=\"Changed\";\n");
    EXPECT_EQ(app.p_localizedStringFromDictionary(QStringLiteral("own"), QStringLiteral("Open")), QStringLiteral("Ouvrir encore"));
}
