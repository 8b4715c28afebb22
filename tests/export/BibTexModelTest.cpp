// The BibTeX model: the built-in entry types, the type dictionary over its
// definitions, one entry written as a line, its page ranges, and the rules
// that keep a written value from breaking the file.
#include "export/bibtex/AppBibTexDictionary.h"
#include "export/bibtex/ZNTBibTexEntity.h"
#include "export/bibtex/ZNTBibTexLib.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTBibTexLib;

namespace {

// Folds a field list into one text, so that a row can hold the expected list as a literal and
// order counts too. An empty list gives the empty text, which is how the rows write "no fields".
QString joined(const QStringList& list)
{
    return list.join(QLatin1Char('|'));
}

// Builds a type directly, without going through the built-in table, so the name and the code are
// just what the test passes. An empty name makes an invalid type, which several tests need. The
// field names in required are parted by commas, without blanks.
ZNTBibTexEntityTypeInfoRef typeOf(const char* name, const char* bookType, const char* required = "")
{
    auto type = std::make_shared<ZNTBibTexEntityTypeInfo>(QString::fromLatin1(name));
    type->setBookType(QString::fromLatin1(bookType));
    // Splitting an empty text would give a list with one empty name instead of an empty list, so
    // the setter is left alone when nothing is required.
    if (*required)
        type->setRequiredFields(QString::fromLatin1(required).split(QLatin1Char(',')));
    return type;
}

// A definitions file with body inside the root dictionary.
QString definitionsFile(const QTemporaryDir& dir, const char* name, const QString& body)
{
    const QString path = dir.path() + u'/' + QLatin1String(name);
    QFile file(path);
    // The function returns a value, so a fatal assertion can't be used here. A file that can't be
    // opened is reported and the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>%1</dict></plist>\n")
                   .arg(body)
                   .toUtf8());
    // The local QFile closes on return, which flushes it, so whoever opens the path next finds the
    // whole text.
    return path;
}

// One type as a plist dictionary, always with title as its required field. Both texts go into the
// XML as they are, so they must hold no markup characters. An empty name gives a type that has a
// code and no name.
QString typeDict(const char* name, const char* bookType)
{
    return QStringLiteral("<dict><key>name</key><string>%1</string><key>booktype</key><string>%2</string>"
                          "<key>required</key><string>title</string></dict>")
        .arg(QLatin1String(name), QLatin1String(bookType));
}

} // namespace

// A name found in the table keeps the letter case it was asked with, so "ARTICLE" stays "ARTICLE".
// Whatever isn't found becomes "misc" in small letters, and "MiSc" comes back in that same form. A
// caller therefore gets a usable type for every text here, the empty one included.
TEST(BibTexEntryTypes, BuiltInTableByName)
{
    struct Row {
        const char* why;
        const char* given;
        const char* name;
        const char* required;
        const char* optional;
    };
    // Shared by the four rows that end in "misc", which must all offer the same optional fields
    // and require none.
    const char* misc = "author|title|howpublished|month|year|note|key";
    const Row rows[] = {
        {"article", "article", "article", "author|title|journal|year|volume", "number|pages|month|note|key"},
        {"capitals kept", "ARTICLE", "ARTICLE", "author|title|journal|year|volume", "number|pages|month|note|key"},
        {"booklet requires the title alone", "booklet", "booklet", "title",
         "author|howpublished|address|month|year|note|key"},
        {"last row", "Unpublished", "Unpublished", "author|title|note", "month|year|key"},
        {"conference is no row", "Conference", "misc", "", misc},
        {"misc in mixed case", "MiSc", "misc", "", misc},
        {"empty name", "", "misc", "", misc},
        {"unknown name", "x-type", "misc", "", misc},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTBibTexEntityTypeInfoRef type = createBibTexEntityTypeInfo(QString::fromLatin1(r.given));
        // Fatal, because the lines below dereference the pointer.
        ASSERT_TRUE(type);
        EXPECT_TRUE(type->isValid());
        EXPECT_EQ(type->name(), QString::fromLatin1(r.name));
        EXPECT_EQ(joined(type->requiredFields()), QString::fromLatin1(r.required));
        EXPECT_EQ(joined(type->optionalFields()), QString::fromLatin1(r.optional));
        // The table knows no book type codes. Those come with the definitions that the dictionary
        // tests load.
        EXPECT_TRUE(type->bookType().isEmpty());
    }
}

TEST(BibTexEntryTypes, ListsNamesAndWildCards)
{
    ZNTBibTexEntityTypeInfo type;
    // Validity hangs on the name: the same object turns valid once it has one, with no fields and
    // no code set.
    EXPECT_FALSE(type.isValid()) << "no name";
    type.setName(QStringLiteral("x"));
    EXPECT_TRUE(type.isValid());
    type.setOptionalFields({QStringLiteral("a"), QStringLiteral("b")});
    // A field list is stored as one text with commas between the names, and the getters split that
    // text again.
    EXPECT_EQ(type.data().value(QStringLiteral("optional")).toString(), QStringLiteral("a,b"));
    // An empty list has to come back empty and not as one field with an empty name, which a plain
    // split of the stored text would give.
    type.setOptionalFields({});
    EXPECT_TRUE(type.optionalFields().isEmpty());
    // The split is at the comma alone and trims nothing, so a blank written after the comma stays
    // in the name: "author, title" gives "author" and " title". Stored lists must therefore be
    // written without blanks.
    type.setValueForKey(QStringLiteral("required"), QStringLiteral("author, title"));
    EXPECT_EQ(type.requiredFields(), QStringList({QStringLiteral("author"), QStringLiteral(" title")}));

    const auto one = defaultWildCardEntity();
    const auto two = defaultWildCardEntity();
    // Compares the pointers, not the contents. Each call must hand out an object of its own, since
    // a caller may rename what it gets, and a shared one would carry "changed" into every later
    // fallback.
    EXPECT_NE(one, two);
    one->setName(QStringLiteral("changed"));
    EXPECT_EQ(two->name(), QStringLiteral("misc"));
    EXPECT_EQ(defaultWildCardEntity()->name(), QStringLiteral("misc"));
}

// The whole name has to match, without regard to letter case: "String" is special, while "strings"
// is not although it begins with the same letters. The empty name is an ordinary one.
TEST(BibTexEntryTypes, SpecialBlocks)
{
    struct Row {
        const char* name;
        bool special;
    };
    const Row rows[] = {{"string", true}, {"String", true}, {"COMMENT", true}, {"preamble", true},
                        {"strings", false}, {"article", false}, {"", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(isSpecialEntity(QString::fromLatin1(r.name)), r.special);
    }
}

TEST(BibTexDictionary, LooksUpByCodeAndName)
{
    // Two types share one code on purpose, so that the lookup has to choose between them.
    const auto first = typeOf("book", "monogrph");
    const auto second = typeOf("inbook", "monogrph");
    const auto nameless = typeOf("", "");
    const auto article = typeOf("article", "jrnalart");
    AppBibTexDictionary dictionary({first, nameless, second, article});
    // Compares pointers, so this shows that the dictionary keeps the given objects themselves, in
    // the given order, and leaves out only the nameless one.
    EXPECT_EQ(dictionary.entities(), QList<ZNTBibTexEntityTypeInfoRef>({first, second, article}))
        << "an invalid member is dropped";
    // Position in the list decides a tie, so reordering the definitions can change the type a code
    // leads to.
    EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("monogrph")), first) << "the first of two for one code";
    EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("JRNALART")), article) << "code case";
    EXPECT_EQ(dictionary.itemByName(QStringLiteral("Article")), article);

    // The empty text and an unknown code give the wild card: a fresh "misc"
    // each time until one is stored, then that one.
    const auto a = dictionary.itemByBookType(QString());
    const auto b = dictionary.itemByName(QStringLiteral("nothing"));
    EXPECT_EQ(a->name(), QStringLiteral("misc"));
    EXPECT_EQ(b->name(), QStringLiteral("misc"));
    EXPECT_NE(a, b);
    const auto wild = typeOf("misc-ours", "");
    dictionary.setWildCardEntity(wild);
    dictionary.setWildCardEntity(typeOf("", "")); // invalid: ignored
    EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("patent")), wild);
    EXPECT_EQ(dictionary.itemByName(QString()), wild);
    // Null and an invalid type are treated differently: the nameless type above left the stored
    // wild card in place, while null takes it away and brings "misc" back.
    dictionary.setWildCardEntity(nullptr);
    EXPECT_EQ(dictionary.wildCardEntity()->name(), QStringLiteral("misc"));

    // The setter gets a copy of its own contents, and all three types must still be there
    // afterwards.
    dictionary.setEntities(dictionary.entities()); // its own list, given back
    EXPECT_EQ(dictionary.entities().size(), 3);
    dictionary.setEntities({});
    // With no types left the dictionary is invalid, though lookups could still answer with the
    // wild card.
    EXPECT_FALSE(dictionary.isValid());
    // The serialized form holds both keys even for an empty dictionary: an empty list of types,
    // and the default "misc" as wild card although none is stored at this point.
    const Dictionary form = dictionary.serialize();
    EXPECT_EQ(form.value(QStringLiteral("bibEntriesTypes")).toList().size(), 0);
    // The value is held as a reference to the base object, so it has to be cast down. The cast
    // gives null for another kind of object, hence the fatal check before the name is read.
    const auto stored = std::dynamic_pointer_cast<ZNTBibTexEntityTypeInfo>(
        form.value(QStringLiteral("bibEntryWildCard")).value<ZNTObjectRef>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("misc"));
}

// Loading is lenient about the shape of the file: a member or a wild card of the wrong kind is
// passed over, error stays 0, and the lookups fall back to "misc".
TEST(BibTexDictionary, LoadsDefinitions)
{
    QTemporaryDir dir;
    // Four members go into the array: a type, a plain string, a nameless type and another type.
    // The string is skipped and the nameless type is kept, so the rows expect 3.
    const QString entries = QStringLiteral("<key>bibEntriesTypes</key><array>%1<string>not a dict</string>%2%3</array>")
                                .arg(typeDict("book", "monogrph"), typeDict("", "nameless"), typeDict("article", "jrnalart"));
    struct Row {
        const char* why;
        QString body;
        int entities;
        const char* wildCard;                        // the name of itemByBookType("patent")
    };
    const Row rows[] = {
        {"list, no wild card", entries, 3, "misc"},
        {"list and a named wild card", entries + QStringLiteral("<key>bibEntryWildCard</key>") + typeDict("other", ""), 3,
         "other"},
        {"a nameless wild card", entries + QStringLiteral("<key>bibEntryWildCard</key>") + typeDict("", ""), 3, "misc"},
        {"a wild card that is no dictionary",
         entries + QStringLiteral("<key>bibEntryWildCard</key><string>misc</string>"), 3, "misc"},
        {"entries that are no array", QStringLiteral("<key>bibEntriesTypes</key><string>x</string>"), 0, "misc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row writes the same file anew. Opening it for writing empties it first, so nothing
        // of the row before is left in it.
        AppBibTexDictionary dictionary(FolderItem(definitionsFile(dir, "defs.plist", r.body)));
        EXPECT_EQ(dictionary.error(), 0);
        EXPECT_EQ(dictionary.entities().size(), r.entities);
        EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("patent"))->name(), QString::fromLatin1(r.wildCard));
        // The row without an array has no types to find, so its lookups by code would give the
        // wild card instead of these names.
        if (r.entities == 3) {
            // Types read from a file are not filtered as those given to the constructor as a list
            // are. The expected name is empty, which tells the stored type from the "misc" of a
            // failed lookup.
            EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("nameless"))->name(), QString())
                << "a nameless type stays, found by its code";
            EXPECT_EQ(dictionary.itemByBookType(QStringLiteral("jrnalart"))->name(), QStringLiteral("article"));
        }
    }
}

TEST(BibTexDictionary, ShippedDefinitionsAndAMissingResource)
{
    struct Row {
        const char* code;
        const char* name;
    };
    // Several codes lead to one type, as "comic" and "anthlgy" both give "book". The last row has
    // a code with no definition and shows the fallback beside the real entries.
    const Row rows[] = {
        {"monogrph", "book"}, {"anthlgy", "book"}, {"comic", "book"}, {"monogrphchp", "inbook"},
        {"manl", "manual"}, {"jrnalart", "article"}, {"mzineart", "article"}, {"newspprart", "article"},
        {"confpaper", "inproceedings"}, {"confposter", "inproceedings"}, {"confproceeds", "proceedings"},
        {"techrprt", "techreport"}, {"thesis", "mastersthesis"}, {"phdthesis", "phdthesis"},
        {"manscrpt", "unpublished"}, {"phmpl", "booklet"}, {"patent", "misc"}, {"webpage", "misc"},
        {"no such code", "misc"},
    };
    AppBibTexDictionary shipped;
    EXPECT_EQ(shipped.error(), 0);
    EXPECT_TRUE(shipped.isValid());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(shipped.itemByBookType(QString::fromLatin1(r.code))->name(), QString::fromLatin1(r.name));
    }
    EXPECT_EQ(joined(shipped.itemByBookType(QStringLiteral("phdthesis"))->requiredFields()),
              QStringLiteral("author|title|school|year"));
    EXPECT_TRUE(shipped.itemByBookType(QStringLiteral("patent"))->requiredFields().isEmpty());

    QTemporaryDir empty;
    // Points the resources at an empty folder until the test ends. It must stand before the next
    // dictionary is made, and after the shipped one has been loaded.
    ScopedEnv resources("FOLVANE_RESOURCES", empty.path().toUtf8());
    AppBibTexDictionary missing;
    EXPECT_EQ(missing.error(), 1000);
    EXPECT_FALSE(missing.isValid());
    // Even the name of a built-in type gives "misc" here, because the dictionary searches its own
    // definitions and doesn't turn to the built-in table. The lookup still returns an object, not
    // null.
    EXPECT_EQ(missing.itemByName(QStringLiteral("article"))->name(), QStringLiteral("misc"));
}

TEST(BibTexEntry, WritesOneLine)
{
    struct Row {
        const char* why;
        // A function instead of a finished entry, so that each entry is built inside the loop,
        // under the trace that names its row.
        std::function<ZNTBibTexEntity()> make;
        const char* line;
    };
    const auto book = [] {
        ZNTBibTexEntity e(createBibTexEntityTypeInfo(QStringLiteral("misc")));
        e.setUid(QStringLiteral("k1"));
        e.setTitle(QStringLiteral("T"));
        e.setYear(QStringLiteral("2001"));
        // This type is made from a name alone and requires nothing, so it changes the word after
        // the @ and leaves title and year as they were set.
        e.setTypeInfo(std::make_shared<ZNTBibTexEntityTypeInfo>(QStringLiteral("book")));
        return e;
    };
    const Row rows[] = {
        {"fields in the order set", book, "@book{k1,title={T},year={2001}}"},
        {"no field", [] {
             // The comma after the key is written even when no field follows it.
             ZNTBibTexEntity e(createBibTexEntityTypeInfo(QStringLiteral("misc")));
             e.setUid(QStringLiteral("k1"));
             return e;
         }, "@misc{k1,}"},
        {"no type", [] {
             // Without a type there is no word to put after the @, so the whole line is empty
             // although a key and a title are set.
             ZNTBibTexEntity e;
             e.setUid(QStringLiteral("k1"));
             e.setTitle(QStringLiteral("T"));
             return e;
         }, ""},
        {"required fields preset, no key", [] {
             // The constructor fills each required field with "n/a" in the order the type lists
             // them. With no key set, the place before the first comma stays empty.
             return ZNTBibTexEntity(typeOf("article", "", "author,title,journal,year"));
         }, "@article{,author={n/a},title={n/a},journal={n/a},year={n/a}}"},
        {"a new type presets over filled fields", [] {
             // Setting a type presets its required fields again, even those already filled. Title
             // and note turn from "T" and "N" into "n/a" and keep their places, while author is
             // new and goes to the end. Values therefore have to be set after the type.
             ZNTBibTexEntity e(createBibTexEntityTypeInfo(QStringLiteral("misc")));
             e.setUid(QStringLiteral("k"));
             e.setTitle(QStringLiteral("T"));
             e.setNote(QStringLiteral("N"));
             e.setTypeInfo(typeOf("unpublished", "", "author,title,note"));
             return e;
         }, "@unpublished{k,title={n/a},note={n/a},author={n/a}}"},
        {"an empty field", [] {
             // A field set to an empty text is still a field and is written with empty braces,
             // unlike one that was never set.
             ZNTBibTexEntity e(createBibTexEntityTypeInfo(QStringLiteral("misc")));
             e.setUid(QStringLiteral("k"));
             e.setPublisher(QString());
             return e;
         }, "@misc{k,publisher={}}"},
        {"hostile key, names and values", [] {
             // The key loses the blank and each sign in it and becomes "abcdefg". In the title
             // each brace without a partner is replaced, so the text can't end its field early.
             // "bad name={" shrinks to "badname", and "=," has nothing left, so that field isn't
             // written. The doi keeps its underscore and percent sign unescaped.
             ZNTBibTexEntity e(createBibTexEntityTypeInfo(QStringLiteral("misc")));
             e.setUid(QStringLiteral("a b,c{d}(e)\"f'#%=\\g"));
             e.setTitle(QStringLiteral("X},note={Y"));
             e.setValueForKey(QStringLiteral("bad name={"), QStringLiteral("v"));
             e.setValueForKey(QStringLiteral("=,"), QStringLiteral("dropped"));
             e.setValueForKey(QStringLiteral("doi"), QStringLiteral("10.1/a_b%c"));
             return e;
         }, "@misc{abcdefg,title={X{\\textbraceright},note={\\textbraceleft}Y},badname={v},doi={10.1/a_b%c}}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.make().toString(), QString::fromLatin1(r.line));
    }
}

TEST(BibTexEntry, NamesValidityAndEquality)
{
    ZNTBibTexEntity entry(typeOf("book", "", "author"));
    // The preset of the required field is an ordinary value, so it reads back as an author named
    // "n/a" until real names replace it.
    EXPECT_EQ(entry.authors(), QStringList({QStringLiteral("n/a")}));
    entry.setAuthors({QStringLiteral("Ames"), QStringLiteral("Weir")});
    EXPECT_EQ(entry.valueForKey(QStringLiteral("author")).toString(), QStringLiteral("Ames and Weir"));
    EXPECT_EQ(entry.authors(), QStringList({QStringLiteral("Ames"), QStringLiteral("Weir")}));
    // Names are stored as one text joined by " and ", and reading splits it again. The extra blank
    // must not become part of the second name.
    entry.setValueForKey(QStringLiteral("author"), QStringLiteral("Sandoval and  Weir"));
    EXPECT_EQ(entry.authors(), QStringList({QStringLiteral("Sandoval"), QStringLiteral("Weir")}));
    entry.setEditors({});
    EXPECT_TRUE(entry.editors().isEmpty());
    EXPECT_TRUE(entry.isKeyRequired(QStringLiteral("Author")));
    EXPECT_FALSE(entry.isKeyRequired(QStringLiteral("title")));
    // An entry without a type requires nothing, and asking it must not need one.
    EXPECT_FALSE(ZNTBibTexEntity().isKeyRequired(QStringLiteral("author")));

    // The type and a filled author are not enough: an entry without a key is invalid, and setting
    // the key alone makes it valid.
    EXPECT_FALSE(entry.isValid()) << "no key";
    entry.setUid(QStringLiteral("k"));
    EXPECT_TRUE(entry.isValid());
    entry.setTypeInfo(std::make_shared<ZNTBibTexEntityTypeInfo>()); // invalid: ignored
    EXPECT_EQ(entry.type(), QStringLiteral("book"));

    ZNTBibTexEntity other(createBibTexEntityTypeInfo(QStringLiteral("misc")));
    other.setUid(QStringLiteral("other"));
    other.setAuthors({QStringLiteral("Sandoval"), QStringLiteral("Weir")});
    // Both lists of authors read the same, yet the stored texts differ by one blank. Equality
    // compares the texts as stored, not the names read from them.
    EXPECT_FALSE(entry.equal(&other));
    other.setValueForKey(QStringLiteral("author"), QStringLiteral("Sandoval and  Weir"));
    // The same call was made on the first entry, so both went through the same setters and hold
    // the same fields.
    other.setEditors({});
    EXPECT_TRUE(entry.equal(&other)) << "the fields decide, not key or type";
}

// The length counts both ends: "12--34" gives 34 - 12 + 1 = 23. With more than two numbers the
// first and the last count, so "12,15,18" gives 18 - 12 + 1 = 7. An end before the start is
// ignored, so "34-12" is page 34 alone, and a text that doesn't start with a number gives start 0
// with length 1.
TEST(BibTexEntry, PageRanges)
{
    struct Row {
        const char* text;
        qint64 start;
        qint64 length;
        const char* written;                         // what setPages writes back
    };
    const Row rows[] = {
        {"", 0, 0, "0"},
        {"7", 7, 1, "7"},
        {"45", 45, 1, "45"},
        {"12--34", 12, 23, "12--34"},
        {"12-34", 12, 23, "12--34"},
        {"12\u201334", 12, 23, "12--34"},
        {" 12 - 34 ", 12, 23, "12--34"},
        {"12,15", 12, 4, "12--15"},
        {"12,15,18", 12, 7, "12--18"},
        {"7-", 7, 1, "7"},
        {"34-12", 34, 1, "34"},
        {"e123", 0, 1, "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ZNTBibTexEntity entry(createBibTexEntityTypeInfo(QStringLiteral("misc")));
        // The empty row sets no field at all, so it stands for an entry without pages and not for
        // one whose pages are an empty text.
        if (*r.text)
            entry.setValueForKey(QStringLiteral("pages"), QString::fromUtf8(r.text));
        EXPECT_EQ(entry.pages(), (ZNTBibTexEntity::PageRange{r.start, r.length}));
        EXPECT_EQ(entry.numberOfPages(), r.length);
        // Feeds the range just read back into the entry, which settles the many spellings into
        // one: the last page is start + length - 1, so 12 and 23 give "12--34", and a length of 1
        // gives a single number.
        entry.setPages(entry.pages());
        EXPECT_EQ(entry.valueForKey(QStringLiteral("pages")).toString(), QString::fromLatin1(r.written));
    }
    ZNTBibTexEntity none(createBibTexEntityTypeInfo(QStringLiteral("misc")));
    // No range means no field, whereas the empty range in the first row above is written as "0".
    none.setPages(std::nullopt);
    EXPECT_FALSE(none.data().hasKey(QStringLiteral("pages")));
}

// A value is written between braces, so its own braces have to pair up. A closing brace with no
// opening one before it, or an opening one never closed, is replaced by a command in a balanced
// group. In "{{a}" the second opening brace pairs with the closing one, so only the first is
// replaced. Verbatim values skip the escaping of TeX specials but not this mending.
TEST(BibTexText, ValuesStayInsideTheirBraces)
{
    struct Row {
        const char* why;
        const char* in;
        bool verbatim;
        const char* out;
    };
    const Row rows[] = {
        {"plain", "Tides", false, "Tides"},
        {"line breaks and tabs", "a\r\nb\nc\rd\te", false, "a b c d e"},
        {"TeX specials", "50% of $5 & R_2 #1", false, "50\\% of \\$5 \\& R\\_2 \\#1"},
        {"already escaped", "50\\% \\& \\_", false, "50\\% \\& \\_"},
        {"verbatim keeps specials", "10.1/a_b%c", true, "10.1/a_b%c"},
        {"verbatim still mends braces", "10.1/{x", true, "10.1/{\\textbraceleft}x"},
        {"balanced braces and LaTeX stay", "The {B}ig \\emph{Book}", false, "The {B}ig \\emph{Book}"},
        {"a closing brace without partner", "X},note={Y", false, "X{\\textbraceright},note={\\textbraceleft}Y"},
        {"entry injection", "}}@misc{evil,", false, "{\\textbraceright}{\\textbraceright}@misc{\\textbraceleft}evil,"},
        {"unbalanced openings", "{{a}", false, "{\\textbraceleft}{a}"},
        {"an escaped brace still counts", "a\\} b\\{", false, "a{\\textbraceright} b{\\textbraceleft}"},
        {"a lone backslash at the end", "C:\\", false, "C:{\\textbackslash}"},
        {"a doubled backslash at the end", "a\\\\", false, "a\\\\"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A single backslash at the end would stand right before the closing brace that follows
        // the value, so it is spelled out as a command. A doubled one is already a complete
        // command and stays.
        const QString once = safeValue(QString::fromUtf8(r.in), r.verbatim);
        EXPECT_EQ(once, QString::fromUtf8(r.out));
        // Values may pass through here more than once, when they are stored and again when the
        // entry is written. What the first pass escaped must be left alone, or "\%" would gather
        // another backslash each time.
        EXPECT_EQ(safeValue(once, r.verbatim), once) << "a second pass changes nothing";
    }
}

// Keys and field names lose blanks and the signs that have a meaning in the format. Names are the
// stricter of the two: they also drop dots and signs beyond ASCII such as the en dash, while
// letters of any script stay in both. So "2011.04.15" is kept as a key and becomes "20110415" as a
// name.
TEST(BibTexText, KeysAndNamesKeepOnlyWhatReadersTakeWhole)
{
    struct Row {
        const char* why;
        const char* in;
        const char* key;
        const char* name;
    };
    const Row rows[] = {
        {"clean", "clean-key_1", "clean-key_1", "clean-key_1"},
        {"empty", "", "", ""},
        {"every character a key leaves out", "a b,c{d}(e)\"f'g#h%i=j\\k", "abcdefghijk", "abcdefghijk"},
        {"blanks of every kind", "a\tb\nc\u00a0d\u2003e", "abcde", "abcde"},
        {"dots stay in keys only", "2011.04.15", "2011.04.15", "20110415"},
        {"letters beyond ASCII stay", "\u00dcn\u00efc\u00f8d\u00e9 \u66f8", "\u00dcn\u00efc\u00f8d\u00e9\u66f8",
         "\u00dcn\u00efc\u00f8d\u00e9\u66f8"},
        {"signs beyond ASCII", "a\u2013b\u00a7c", "a\u2013b\u00a7c", "abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString in = QString::fromUtf8(r.in);
        EXPECT_EQ(safeCitationKey(in), QString::fromUtf8(r.key));
        // Starts from a text that isn't empty, to show that the appending form adds to it and
        // gives the same key as the returning form.
        QString written = QStringLiteral("@");
        appendCitationKey(written, in);
        EXPECT_EQ(written, QLatin1Char('@') + QString::fromUtf8(r.key)) << "appended after what is there";
        QString name;
        appendName(name, in);
        EXPECT_EQ(name, QString::fromUtf8(r.name));
    }
}
