// LibraryThing's answers read into pages, works, authors and their Common
// Knowledge fields, from recorded-shape answers and from small ones.
#include "LibraryThingTestSupport.h"

#include "core/ZNTException.h"
#include "webservices/librarything/ZNTLibraryThingQueryResult.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"

using namespace ZNTLibraryThingsLib;

namespace {

// A parse error is reported with the parser's message but does not stop the helper, which has to
// return a page. EXPECT is used for that reason: ASSERT cannot leave a function that returns a
// value.
ZNTLibraryThingQueryResult pageOf(const QByteArray& xml)
{
    QString message;
    const auto document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, &message);
    EXPECT_TRUE(document) << message.toStdString();
    return ZNTLibraryThingQueryResult(document);
}

// Gives null both when the page has too few items and when the item is of another class, so one
// check in a test covers both. The index counts from 0.
template <class Record>
std::shared_ptr<Record> itemAt(const ZNTLibraryThingQueryResult& page, qsizetype index)
{
    return index < page.resultItems().size() ? std::dynamic_pointer_cast<Record>(page.resultItems().at(index)) : nullptr;
}

// Four versions, at indexes 0 to 3: eng, one without a language, GER, and a second eng. The first
// one gathers the special cases of a fact: padding, entities, CDATA, mixed content and an empty
// element. The raw literal ends at a parenthesis followed by a quote, so that pair must not appear
// inside the XML.
const QByteArray kField = R"(<field type="7" name="awards" displayName="Awards and honors" extra="x">
  <versionList>
    <version lang="eng"><factList>
      <fact>Hugo</fact>
      <fact>  padded  </fact>
      <fact>&lt;b&gt;bold&lt;/b&gt; &amp; more</fact>
      <fact><![CDATA[<i>kept</i> as written]]></fact>
      <fact>before<b>inner</b>after</fact>
      <fact/>
      <fact>last</fact>
    </factList><factList><fact>second list</fact></factList></version>
    <version><factList><fact>no language</fact></factList></version>
    <version lang="GER"><note>not facts</note><factList><fact>Preis</fact></factList></version>
    <version lang="eng"><factList><fact>second eng</fact></factList></version>
  </versionList>
</field>)";

} // namespace

// The kinds 1 to 6 each give a parameter name, while 0 and 7, just outside, give no pair. The
// value holds a blank and an ampersand to show that it passes through unchanged.
TEST(LibraryThingKinds, EachKindGivesItsParameter)
{
    struct Row { qint64 kind; const char* parameter; };
    const Row rows[] = {{1, "isbn"}, {2, "id"}, {3, "oclc"}, {4, "lccn"}, {5, "authorcode"}, {6, "name"}, {0, nullptr}, {7, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const auto kind = libraryThingIdentifierTypes(r.kind);
        const std::optional<Pair> pair = idTypeToQueryParam(kind, QStringLiteral("a b&c"));
        // Must hold before the pair is read: the expected name is null exactly where no pair may
        // exist.
        ASSERT_EQ(pair.has_value(), r.parameter != nullptr);
        if (pair) {
            EXPECT_EQ(pair->left.toString(), QLatin1String(r.parameter));
            EXPECT_EQ(pair->right.toString(), QStringLiteral("a b&c")) << "the pair holds the value; the URL encodes it";
        }
        // Checked for each kind, the unknown ones too: without a value no pair is made, whatever
        // the kind.
        EXPECT_FALSE(idTypeToQueryParam(kind, QString()).has_value()) << "an empty value names nothing";
    }
}

TEST(LibraryThingField, ReadsVersionsLanguagesAndFactsAsParsed)
{
    const ZNTLibraryThingCommonKnowledgeField field(rootOf(kField));
    EXPECT_EQ(field.type(), 7);
    EXPECT_EQ(field.name(), QStringLiteral("awards"));
    EXPECT_EQ(field.displayName(), QStringLiteral("Awards and honors"));
    EXPECT_EQ(field.valueForKey(QStringLiteral("extra")).toString(), QStringLiteral("x")) << "every attribute is kept";
    // This counts the version without a language, while the list of languages leaves it out. A
    // position in that list is therefore not a version index: GER stands at 1 in the list but is
    // version 2.
    EXPECT_EQ(field.versionsCount(), 4);
    EXPECT_EQ(field.versionsLanguages(), (QStringList{"eng", "GER", "eng"})) << "a version without a language lists nothing";

    // Seven facts give six values, because the empty one adds no entry, not even an empty text.
    // "before<b>inner</b>after" gives just "before", and "second list" is missing because only the
    // first factList of a version is read.
    EXPECT_EQ(field.valuesOfIndexedVersion(0),
              (QStringList{"Hugo", "  padded  ", "<b>bold</b> & more", "<i>kept</i> as written", "before", "last"}))
        << "blanks, entities and CDATA as parsed; mixed content up to its element; an empty fact nothing; one factList";
    EXPECT_EQ(field.valuesOfIndexedVersion(1), QStringList{"no language"});
    EXPECT_EQ(field.valuesOfLocalizedVersion(QStringLiteral("ger")), QStringList{"Preis"}) << "letter case ignored";
    // The other eng version, at index 3, is not reached through its language. Asking by index is
    // the way to it.
    EXPECT_EQ(field.valuesOfLocalizedVersion(QStringLiteral("eng")).first(), QStringLiteral("Hugo")) << "the first of its language";
    // The field itself has no fallback: an unlisted language gives nothing. The fallback to the
    // first version belongs to the item, as its own test shows.
    EXPECT_TRUE(field.valuesOfLocalizedVersion(QStringLiteral("fre")).isEmpty());
    EXPECT_TRUE(field.valuesOfLocalizedVersion(QString()).isEmpty());

    // The two nearest values outside the valid range of 0 to 3.
    for (const qint64 index : {qint64(-1), qint64(4)}) {
        SCOPED_TRACE(index);
        try {
            field.valuesOfIndexedVersion(index);
            // Reached only if the call above did not throw. The try block is used in place of
            // EXPECT_THROW because the error number is checked as well.
            ADD_FAILURE() << "no out-of-bounds error";
        } catch (const ZNTCoreLib::ZNTException& e) {
            EXPECT_EQ(e.errorNumber(), ZNTLibraryThingCommonKnowledgeField::kOutOfBounds);
        }
    }
    EXPECT_EQ(field.objectDescription(), QStringLiteral("Type:7\nName:awards\nDisplay Name:Awards and honors\n"
                                                        "Versions Count:4\nVersions Languages:eng, GER, eng"));
}

// The version list is found only as the first child of a field element. With text or another
// element before it, the attributes are still read but the field has no versions. An element that
// is no field gives an empty name and yet a valid object.
TEST(LibraryThingField, ElementsThatHoldNoVersions)
{
    struct Row { const char* why; const char* xml; const char* name; };
    const Row rows[] = {
        {"not a field", R"(<other name="awards"><versionList><version lang="eng"/></versionList></other>)", ""},
        {"text before the version list", R"(<field name="awards">note<versionList><version lang="eng"/></versionList></field>)", "awards"},
        {"another element first", R"(<field name="awards"><x/><versionList><version lang="eng"/></versionList></field>)", "awards"},
        {"no child at all", R"(<field name="awards"/>)", "awards"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTLibraryThingCommonKnowledgeField field(rootOf(r.xml));
        EXPECT_TRUE(field.isValid());
        EXPECT_EQ(field.name(), QLatin1String(r.name));
        EXPECT_EQ(field.versionsCount(), 0);
        EXPECT_TRUE(field.versionsLanguages().isEmpty());
        EXPECT_TRUE(field.valuesOfLocalizedVersion(QStringLiteral("eng")).isEmpty());
        EXPECT_THROW(field.valuesOfIndexedVersion(0), ZNTCoreLib::ZNTException);
        // The text must end right after the last label, so neither a language nor a line break may
        // follow it.
        EXPECT_TRUE(field.objectDescription().endsWith(QStringLiteral("\nVersions Count:0\nVersions Languages:")));
    }
}

TEST(LibraryThingItem, ReadsItsElementAndFields)
{
    // The leading QByteArray is needed because two plain character pointers cannot be added. The
    // stated return type makes the result a byte array of its own, whatever type the sum has.
    const auto fieldIn = [](const char* name, const char* display, const char* versions) -> QByteArray {
        return QByteArray("<field name=\"") + name + "\" displayName=\"" + display + "\"><versionList>" + versions
               + "</versionList></field>";
    };
    // English first, then German, so a request for German cannot be met by simply taking the first
    // version.
    const QByteArray engGer = R"(<version lang="eng"><factList><fact>E</fact></factList></version>)"
                              R"(<version lang="ger"><factList><fact>G</fact></factList></version>)";
    // Holds German first and English second, despite its name. A language that is absent, such as
    // "fre", must therefore fall back to G1, while "eng" gives E2.
    const QByteArray gerOnly = R"(<version lang="ger"><factList><fact>G1</fact></factList></version>)"
                               R"(<version lang="eng"><factList><fact>E2</fact></factList></version>)";
    // The first fieldList has five fields: series, one without children, awards, and two named
    // "empty", of which the first has no versions. A second fieldList follows with one more. The
    // broken field stands second, so reading that stopped there would lose the three after it.
    const QByteArray item = "<item id=\"42\" type=\"work\"><url>https://lt.example/works/42</url><rating>7</rating>"
                            "<commonknowledge><fieldList>"
                            + fieldIn("series", "Series", engGer) + "<field name=\"broken\"/>" + fieldIn("awards", "Awards and honors", gerOnly)
                            + fieldIn("empty", "Empty", "") + fieldIn("empty", "Empty again", engGer)
                            + "</fieldList><fieldList>" + fieldIn("later", "Later", engGer)
                            + "</fieldList></commonknowledge></item>";
    const ZNTLibraryThingQueryResultItem record(rootOf(item));
    EXPECT_EQ(record.uid(), QStringLiteral("42")) << "a field without children stops nothing: the id is stored";
    EXPECT_EQ(record.type(), QStringLiteral("work"));
    EXPECT_EQ(record.url(), QStringLiteral("https://lt.example/works/42"));
    // The rating in the element is halved: 7 becomes 3.5.
    EXPECT_DOUBLE_EQ(record.rating(), 3.5);
    // The four are series, awards and both fields named "empty": a repeated name is kept in the
    // list even though a search by name stops at the first.
    ASSERT_EQ(record.fields().size(), 4) << "the field without children skipped, the rest read; the second fieldList not";

    // The flag chooses which of the two searches is made, by name or by display name.
    struct Row { const char* why; bool byDisplayName; const char* field; const char* language; QStringList values; };
    // Two steps decide a result: first the field is found by its name, then the version by its
    // language, or the first version if none fits. For "empty" the first step stops at the field
    // without versions, so the E of its namesake is not used.
    const Row rows[] = {
        {"its language", false, "series", "ger", {"G"}},
        {"letter case ignored", false, "SERIES", "GER", {"G"}},
        {"another language falls back to the first version", false, "awards", "fre", {"G1"}},
        {"an empty language too", false, "awards", "", {"G1"}},
        {"the field after the broken one", false, "awards", "eng", {"E2"}},
        {"by display name", true, "awards and honors", "eng", {"E2"}},
        {"the first of a name decides, even without versions", false, "empty", "eng", {}},
        {"the second fieldList is not read", false, "later", "eng", {}},
        {"no such field", false, "broken", "eng", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString field = QLatin1String(r.field);
        const QString language = QLatin1String(r.language);
        EXPECT_EQ(r.byDisplayName ? record.fieldValuesByDisplayName(field, language) : record.fieldValuesByName(field, language),
                  r.values);
    }
    EXPECT_EQ(record.objectDescription(),
              QStringLiteral("UID:42\nType:work\nURL:https://lt.example/works/42\nRating:3.5\nCommon Knowledge Fields: 4"));
}

// Elements that lack parts still give a usable record. A missing element gives an invalid one,
// which answers with empty values.
TEST(LibraryThingItem, EdgesOfTheElement)
{
    const ZNTLibraryThingQueryResultItem childId(rootOf("<item type=\"work\"><id>9</id><title>T</title></item>"));
    EXPECT_EQ(childId.uid(), QString()) << "only the attribute is the id";
    // A child such as title is kept as text under its own name, though the id child does not
    // become the uid.
    EXPECT_EQ(childId.textForKey(QStringLiteral("title")), QStringLiteral("T"));
    // Without a rating the text reads ".0", with no digit before the point. "n/a" marks an element
    // without Common Knowledge, where the record above prints a number of fields.
    EXPECT_EQ(childId.objectDescription(), QStringLiteral("UID:\nType:work\nURL:\nRating:.0\nCommon Knowledge Fields: n/a"));

    const ZNTLibraryThingQueryResultItem empty(rootOf("<item id=\"5\" type=\"x\"/>"));
    EXPECT_EQ(empty.uid(), QStringLiteral("5"));
    EXPECT_TRUE(empty.fields().isEmpty());

    // Braces again keep this from being read as the declaration of a function.
    const ZNTLibraryThingQueryResultItem none{ZNTMetadataLib::XmlNodeRef()};
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.uid(), QString());
    EXPECT_TRUE(none.fieldValuesByName(QStringLiteral("awards"), QStringLiteral("eng")).isEmpty());

    // Two records are equal when their ids differ only in letter case: AbC matches abc, but not
    // abd.
    const ZNTLibraryThingQueryResultItem upper(rootOf("<item id=\"AbC\"/>"));
    const ZNTLibraryThingQueryResultItem lower(rootOf("<item id=\"abc\"/>"));
    const ZNTLibraryThingQueryResultItem other(rootOf("<item id=\"abd\"/>"));
    EXPECT_TRUE(upper.equal(&lower));
    EXPECT_FALSE(upper.equal(&other));
}

// The success flag follows the stat attribute and not the items: without stat a page reports
// failure and still holds its work. Paging follows the items alone.
TEST(LibraryThingPage, ReadsTheEnvelope)
{
    const ZNTLibraryThingQueryResult works = pageOf(answerFile(QStringLiteral("getwork_two_works.xml")));
    EXPECT_TRUE(works.success());
    EXPECT_EQ(works.count(), 2);
    EXPECT_EQ(works.pageCount(), 1);
    EXPECT_EQ(works.currentPage(), 1);
    EXPECT_TRUE(works.bof());
    EXPECT_TRUE(works.eof());
    EXPECT_EQ(works.nextPageUrl(), QString());
    // The casts inside itemAt check the class, so this also proves that both items were made as
    // works.
    EXPECT_TRUE(itemAt<ZNTLibraryThingWork>(works, 0) && itemAt<ZNTLibraryThingWork>(works, 1));
    EXPECT_EQ(works.items().size(), 2);

    // The error code stays a text, as in the answer. A failed answer gives a page with no items,
    // from which the code and the message can be read.
    const ZNTLibraryThingQueryResult failed = pageOf(answerFile(QStringLiteral("err_answer.xml")));
    EXPECT_FALSE(failed.success());
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(failed.errorCode(), QStringLiteral("101"));
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("Invalid API key"));

    struct Row {
        const char* why;
        QByteArray xml;
        bool success;
        QStringList classes; // of the items, in order
        const char* errCode;
        bool hasErrMsg;
    };
    // The type picks the class in any letter case, and a missing or unknown type gives the plain
    // item. In the mixed row the note element is passed over and the four items keep their order.
    // With two ltml elements the later one wins as a whole: the work is gone and the author
    // remains.
    const Row rows[] = {
        {"stat in capitals", R"(<response stat="OK"><ltml><item type="work" id="1"/></ltml></response>)", true,
         {"ZNTLibraryThingWork"}, "", false},
        {"no items", R"(<response stat="ok"><ltml/></response>)", true, {}, "", false},
        {"mixed types, in order",
         R"(<response stat="ok"><ltml><item type="work" id="1"/><note/><item type="AUTHOR" id="2"/><item type="tag" id="3"/><item id="4"/></ltml></response>)",
         true, {"ZNTLibraryThingWork", "ZNTLibraryThingAuthor", "ZNTLibraryThingQueryResultItem", "ZNTLibraryThingQueryResultItem"}, "", false},
        {"an error with a code and no text", R"(<response stat="fail"><err code="105"/></response>)", false, {}, "105", false},
        {"no stat", R"(<response><ltml><item type="work" id="1"/></ltml></response>)", false, {"ZNTLibraryThingWork"}, "", false},
        {"a later ltml replaces the items",
         R"(<response stat="ok"><ltml><item type="work" id="1"/></ltml><ltml><item type="author" id="2"/></ltml></response>)", true,
         {"ZNTLibraryThingAuthor"}, "", false},
        {"what is not ltml or err is passed over",
         R"(<response stat="ok"><other><ltml><item type="work" id="9"/></ltml></other></response>)", true, {}, "", false},
        {"another root", R"(<answer stat="ok"><item type="work" id="1"/></answer>)", false, {}, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTLibraryThingQueryResult page = pageOf(r.xml);
        EXPECT_EQ(page.success(), r.success);
        QStringList classes;
        for (const auto& item : page.resultItems())
            classes.append(item->classname());
        EXPECT_EQ(classes, r.classes);
        EXPECT_EQ(page.count(), r.classes.size());
        // An empty answer has no pages at all, not one empty page. It is then not at the
        // beginning, yet it is at the end, so a loop that runs until eof stops at once.
        EXPECT_EQ(page.pageCount(), r.classes.isEmpty() ? 0 : 1);
        EXPECT_EQ(page.bof(), !r.classes.isEmpty());
        EXPECT_TRUE(page.eof());
        EXPECT_EQ(page.errorCode(), QLatin1String(r.errCode));
        // Asks whether the key exists and not what it holds, which tells a missing message from an
        // empty one. No row here carries an error text, so none may have the key.
        EXPECT_EQ(page.valueForKey(QStringLiteral("errMsg")).isValid(), r.hasErrMsg);
    }
}

// The first work has most of its fields filled and in several languages. The second shows what is
// used when a field is absent.
TEST(LibraryThingWork, ReadsTitleAuthorsAndCommonKnowledge)
{
    const ZNTLibraryThingQueryResult page = pageOf(answerFile(QStringLiteral("getwork_two_works.xml")));
    const auto work = itemAt<ZNTLibraryThingWork>(page, 0);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->title(), QStringLiteral("Salt Roads"));
    EXPECT_EQ(work->uid(), QStringLiteral("4711"));
    // Names and author objects come in the same order, so a name and the code at the same position
    // belong together.
    EXPECT_EQ(work->authorsNames(), (QStringList{"Mara Quillon", "Olaf Fedden"}));
    ASSERT_EQ(work->authors().size(), 2);
    EXPECT_EQ(work->authors().at(0)->authorCode(), QStringLiteral("quillonmara"));
    EXPECT_EQ(work->authors().at(1)->authorCode(), QStringLiteral("feddenolaf"));
    EXPECT_EQ(work->authors().at(0)->url(), QString()) << "a work's author reads its own element only";

    const QString eng = QStringLiteral("eng");
    EXPECT_EQ(work->canonicalTitle(QStringLiteral("ger")), QStringList{QStringLiteral("Salzstra\u00DFen")});
    EXPECT_EQ(work->canonicalTitle(eng), QStringList{"Salt Roads"});
    EXPECT_EQ(work->pubblicationDate(eng), QStringList{"1961-03"}) << "its language, though not the first version";
    // No French version exists, so the first one is taken, 1961, while English finds its own,
    // 1961-03.
    EXPECT_EQ(work->pubblicationDate(QStringLiteral("fre")), QStringList{"1961"});
    EXPECT_EQ(work->characters(eng), (QStringList{"Ada Marrow", "  the ferryman  ", "<b>Tom</b> & Jerry"}));
    EXPECT_EQ(work->series(eng), (QStringList{"River Cycle (2|5)", "Coast Books"}));
    // The indexes are cut from the values above and match them by position: "River Cycle (2|5)"
    // gives 2, and "Coast Books", which has no parenthesis, gives -1.
    EXPECT_EQ(work->indexesInSeries(eng), (QStringList{"2", "-1"}));
    EXPECT_EQ(work->publisherSeries(eng), QStringList{"Quernfield Classics (17)"});
    EXPECT_EQ(work->indexesInPublisherSeries(eng), QStringList{"17"});
    // The markup in the synopsis stays in the text and is not removed.
    EXPECT_EQ(work->synopsis(eng), QStringList{"A <i>journey</i> along the salt roads."});
    EXPECT_EQ(work->awards(eng), (QStringList{"Lantern Prize (1962)", "Harbour Medal"}));
    EXPECT_TRUE(work->originalTitle(eng).isEmpty());
    // The record's own id is its one identifier, named by the kind id_librarything.
    EXPECT_EQ(work->identifiers().size(), 1);
    EXPECT_EQ(work->identifiers().first().left.toString(), QStringLiteral("id_librarything"));
    EXPECT_EQ(work->identifiers().first().right.toString(), QStringLiteral("4711"));
    EXPECT_DOUBLE_EQ(work->rating(), 3.5);
    // Several authors are joined by a comma and several awards by a bar. A field without values
    // keeps its label with nothing after it.
    EXPECT_TRUE(work->objectDescription().contains(QStringLiteral("\nTitle:Salt Roads\nOriginal Title:\nCanonical Title:Salt Roads\n"
                                                                  "Authors:Mara Quillon, Olaf Fedden\nOriginal Language:\n"
                                                                  "Pubblication Date:1961-03\nSynopsis:A <i>journey</i> along the salt roads.\n"
                                                                  "Awards:Lantern Prize (1962) | Harbour Medal")));

    const auto second = itemAt<ZNTLibraryThingWork>(page, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->synopsis(eng), QStringList{"Apples of cold glass"}) << "no description: the haiku summary";
    EXPECT_EQ(second->authorsNames(), QStringList{"Lis Penn"});
}

// The synopsis comes from one field as a whole: the first of the three that has values gives all
// of them, and nothing is merged from the others.
TEST(LibraryThingWork, SynopsisFallsBackWholeFieldByField)
{
    struct Row { const char* why; QList<CkField> fields; QStringList synopsis; };
    // Where there are several fields, the less favoured ones are written first, so the result
    // cannot come from their order in the element. An existing field without facts does not end
    // the search.
    const Row rows[] = {
        {"description first", {{"disambiguation", {"D"}}, {"haikusummary", {"H"}}, {"description", {"S1", "S2"}}}, {"S1", "S2"}},
        {"then the haiku summary", {{"disambiguation", {"D"}}, {"haikusummary", {"H"}}}, {"H"}},
        {"then the disambiguation", {{"disambiguation", {"D"}}}, {"D"}},
        {"an empty description counts as none", {{"description", {}}, {"disambiguation", {"D"}}}, {"D"}},
        {"nothing", {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTLibraryThingWork work(rootOf(itemXml("work", "<title>T</title>", r.fields)));
        EXPECT_EQ(work.synopsis(QStringLiteral("eng")), r.synopsis);
    }
}

// An author element counts once it has an attribute, even an empty one. Without any it is treated
// as ordinary text of the work, stored under the name "author".
TEST(LibraryThingWork, AuthorsAndIdentifiersAtTheEdges)
{
    const ZNTLibraryThingWork plainAuthor(rootOf("<item id=\"7\" type=\"work\"><author>No Code</author><author authorcode=\"\">Empty Code</author></item>"));
    EXPECT_EQ(plainAuthor.authorsNames(), QStringList{"Empty Code"}) << "only an author element with an attribute is an author";
    EXPECT_EQ(plainAuthor.textForKey(QStringLiteral("author")), QStringLiteral("No Code"));
    EXPECT_EQ(plainAuthor.title(), QString());

    // The pair is present although its value is empty, so a caller must look at the value and not
    // just at the count.
    const ZNTLibraryThingWork noId(rootOf("<item type=\"work\"/>"));
    EXPECT_EQ(noId.identifiers().size(), 1) << "a valid work always names its kind";
    EXPECT_EQ(noId.identifiers().first().right.toString(), QString());
    const ZNTLibraryThingWork none{ZNTMetadataLib::XmlNodeRef()};
    EXPECT_TRUE(none.identifiers().isEmpty());
    EXPECT_TRUE(none.objectDescription().contains(QStringLiteral("\nTitle:\nOriginal Title:\nCanonical Title:\nAuthors:\n")));
}

TEST(LibraryThingWork, SeriesIndexes)
{
    struct Row { const char* value; const char* index; };
    // The index is what follows the first opening parenthesis, up to a bar or a closing
    // parenthesis, or to the end of the text: "C (2|3)" gives 2 and "D (4" gives 4. A closing
    // parenthesis before the opening one is ignored, so "G) (6)" gives 6. Nothing is trimmed, so
    // "F ( 3 )" keeps its blanks. Without an opening parenthesis the result is -1, while "E ()"
    // gives an empty text.
    const Row rows[] = {
        {"A (1)", "1"},         {"B", "-1"},      {"C (2|3)", "2"},        {"D (4", "4"},
        {"E ()", ""},           {"F ( 3 )", " 3 "}, {"G) (6)", "6"},       {"H) (7", "7"},
        {"I (8) (9)", "8"},     {"", "-1"},
    };
    // The values are gathered and passed in one call, because the length and the order of the
    // whole list are tested as well.
    QStringList values;
    QStringList indexes;
    for (const Row& r : rows) {
        values.append(QString::fromUtf8(r.value));
        indexes.append(QString::fromUtf8(r.index));
    }
    EXPECT_EQ(ZNTLibraryThingWork::indexesOf(values), indexes) << "one index per value, in order";
}

TEST(LibraryThingAuthor, ReadsBothShapesOfItsElement)
{
    const ZNTLibraryThingQueryResult page = pageOf(answerFile(QStringLiteral("getauthor.xml")));
    const auto author = itemAt<ZNTLibraryThingAuthor>(page, 0);
    ASSERT_TRUE(author);
    EXPECT_EQ(author->name(), QStringLiteral("Mara Quillon"));
    EXPECT_EQ(author->authorCode(), QStringLiteral("quillonmara"));
    EXPECT_EQ(author->uid(), QStringLiteral("301"));
    EXPECT_EQ(author->url(), QStringLiteral("https://www.librarything.example/author/quillonmara"));
    // The summary uses the legal name with the middle name, where name() gives the shorter one.
    // There is no blank between the gender and the parenthesis.
    EXPECT_EQ(author->summary(), QStringLiteral("Mara Elisabeth Quillon, female(Port Allen, 1921-06-30)"));
    EXPECT_EQ(author->biography(QStringLiteral("eng")), QStringLiteral("Mara Quillon wrote of rivers.\nShe kept bees."));
    // The lines shared by all items come first, then the author's own. The summary stands without
    // a label, and the line break of the biography is kept.
    EXPECT_EQ(author->objectDescription(),
              QStringLiteral("UID:301\nType:author\nURL:https://www.librarything.example/author/quillonmara\nRating:.0\n"
                             "Common Knowledge Fields: 6\nAuthor Code:quillonmara\n"
                             "Mara Elisabeth Quillon, female(Port Allen, 1921-06-30)\nNationality:Ruritania\nEducation:\n"
                             "Awards:\nResidences:\nBiography:Mara Quillon wrote of rivers.\nShe kept bees."));

    // The name may be the text of the author element itself, or a name element inside it as in the
    // recorded answer. The code comes from the attribute in both.
    const ZNTLibraryThingAuthor textShape(rootOf(R"(<item id="2" type="author"><author authorcode="doejane">Jane Doe</author></item>)"));
    EXPECT_EQ(textShape.name(), QStringLiteral("Jane Doe"));
    EXPECT_EQ(textShape.authorCode(), QStringLiteral("doejane"));

    // Without a code the address is left as it came, even though it ends in a number.
    const ZNTLibraryThingAuthor noCode(rootOf(R"(<item type="author"><author><name>A</name><name>B</name></author><url>https://lt.example/author/5</url></item>)"));
    EXPECT_EQ(noCode.name(), QStringLiteral("B")) << "a later name replaces an earlier one";
    EXPECT_EQ(noCode.authorCode(), QString());
    EXPECT_EQ(noCode.url(), QStringLiteral("https://lt.example/author/5"));
}

TEST(LibraryThingAuthor, AddressOfTheAuthorPage)
{
    struct Row { const char* address; const char* code; const char* url; };
    // What follows the last slash is replaced by the author code: 12345 gives way to doejane.
    // Without a code the address stays whole, and an empty address stays empty and is not built
    // from the code.
    const Row rows[] = {
        {"https://lt.example/author/12345", "doejane", "https://lt.example/author/doejane"},
        {"https://lt.example/author/", "doejane", "https://lt.example/author/doejane"},
        {"https://lt.example/author/12345", "", "https://lt.example/author/12345"},
        {"", "doejane", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.address);
        // The record is made directly from its data, without XML, so the two values that decide
        // the address can be set alone.
        Dictionary data = Dictionary::create();
        data.setValue(QStringLiteral("url"), QString::fromUtf8(r.address));
        data.setValue(QStringLiteral("authorcode"), QString::fromUtf8(r.code));
        EXPECT_EQ(ZNTLibraryThingAuthor(data).url(), QString::fromUtf8(r.url));
    }
}

TEST(LibraryThingAuthor, SummaryBiographyAndLegalNames)
{
    // Every row shares this name, which the summary uses when there is no legal name. legalName()
    // itself stays empty then.
    const QByteArray named = R"(<author authorcode="doejane"><name>Jane Doe</name></author>)";
    struct Row { const char* why; QList<CkField> fields; const char* summary; const char* biography; QStringList legal; };
    // A legal name is turned at its first comma, and a later comma is dropped: "Roe, Richard, Jr."
    // becomes "Richard Jr. Roe". The comma after the name stays even without a gender, hence "Jane
    // Doe, " with its blank. Death facts need a birth date to be shown. In a biography each br tag
    // becomes a line break in any letter case, and several values are joined by line breaks. The
    // CDATA markers are removed only if the text begins with one.
    const Row rows[] = {
        {"every life fact",
         {{"legalname", {"Doe, Jane"}}, {"gender", {"female"}}, {"birthplace", {"Springfield"}}, {"birthdate", {"1900-01-02"}},
          {"dateofdeath", {"1980-03-04"}}, {"deathplace", {"Shelbyville"}}},
         "Jane Doe, female(Springfield, 1900-01-02 - Shelbyville, 1980-03-04)", "", {"Jane Doe"}},
        {"two legal names, no life facts", {{"legalname", {"Doe, Jane Q.", "Roe, Richard, Jr."}}, {"gender", {"female"}}},
         "Jane Q. Doe|Richard Jr. Roe, female", "", {"Jane Q. Doe", "Richard Jr. Roe"}},
        {"no legal name, no gender", {}, "Jane Doe, ", "", {}},
        {"a name without a comma stays", {{"legalname", {"Plato"}}}, "Plato, ", "", {"Plato"}},
        {"a birth date alone", {{"birthdate", {"1900"}}}, "Jane Doe, (1900)", "", {}},
        {"a death date without a birth date is not shown", {{"dateofdeath", {"1980"}}, {"deathplace", {"Shelbyville"}}},
         "Jane Doe, ", "", {}},
        {"no place of death", {{"birthdate", {"1900"}}, {"dateofdeath", {"1980"}}}, "Jane Doe, (1900 - 1980)", "", {}},
        {"a biography with line breaks", {{"biography", {"a<br />b", "c"}}}, "Jane Doe, ", "a\nb\nc", {}},
        {"a biography in CDATA markers", {{"biography", {"![CDATA[  x<BR />y ]]>"}}}, "Jane Doe, ", "x\ny", {}},
        {"markers only at the start are kept at the end", {{"biography", {"say ![CDATA[ x ]]>"}}}, "Jane Doe, ", "say ![CDATA[ x ]]>", {}},
        {"the disambiguation when there is no biography", {{"disambiguation", {" the poet "}}}, "Jane Doe, ", "the poet", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Goes through the same XML road as a real answer, with the row's fields as Common
        // Knowledge.
        const ZNTLibraryThingAuthor author(rootOf(itemXml("author", named, r.fields)));
        EXPECT_EQ(author.summary(), QString::fromUtf8(r.summary));
        EXPECT_EQ(author.biography(QStringLiteral("eng")), QString::fromUtf8(r.biography));
        EXPECT_EQ(author.legalName(QStringLiteral("eng")), r.legal);
    }
}
