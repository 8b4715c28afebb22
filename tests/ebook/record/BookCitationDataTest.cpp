/*
 * Checks the citation text of a book record, XML with a citdata root and one element for each
 * field, as it is read into a Dictionary and written back. The helper fields() builds the
 * dictionaries to write, and keysAndValues() flattens a result to one line, so that a table row
 * can state content and order together. The first three tests use the dictionary functions; the
 * last one runs the plain reader and the reader over an XML tree on the same texts and demands
 * equal results. The tests share no state.
 */
#include "ebook/record/BookCitationData.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

Dictionary fields(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    // Starts from create(), because the default-built Dictionary is a case of its own in the
    // writing test.
    Dictionary d = Dictionary::create();
    for (const auto& [key, value] : entries)
        d.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    return d;
}

// Gives "volume=1|issue=2" for two fields and an empty text for none. The separators are not
// escaped, so a test value should hold no "|". The order of the entries counts in the comparison.
QString keysAndValues(const Dictionary& d)
{
    QStringList out;
    for (const auto& [key, value] : d)
        out.append(key.toString() + QLatin1Char('=') + value.toString());
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(BookCitationData, Reading)
{
    struct Row { const char* why; const char* text; const char* read; };
    // Text that is not a citation gives an empty result and no error. A declaration may stand
    // before the root but a comment may not, though the last test shows that a comment among the
    // fields is accepted. Element names match in any letter case and keep their spelling as keys.
    // Two ISSNs are joined by a semicolon in the dictionary, whichever separator the text has.
    const Row rows[] = {
        {"empty text", "", ""},
        {"not XML", "jrnlName=Nature", ""},
        {"another root", "<cite><volume>3</volume></cite>", ""},
        {"a comment before the root", "<!-- c --><citdata><volume>3</volume></citdata>", ""},
        {"a declaration before the root", "<?xml version=\"1.0\"?>\n<citdata><volume>3</volume></citdata>", "volume=3"},
        {"root in capitals, names kept as written", "<CITDATA><JrnlName>Nature</JrnlName></CITDATA>", "JrnlName=Nature"},
        {"every field",
         "<citdata><jrnlName>J</jrnlName><volume>1</volume><issue>2</issue><issuetype>Special</issuetype>"
         "<jrnlID>j1</jrnlID><issn>1234-5678</issn><pgrng>10-20</pgrng><confloc>Oslo</confloc><confdate>2001</confdate></citdata>",
         "jrnlName=J|volume=1|issue=2|issuetype=Special|jrnlID=j1|issn=1234-5678|pgrng=10-20|confloc=Oslo|confdate=2001"},
        {"ISSNs by caret", "<citdata><issn>1234-5678^8765-4321</issn></citdata>", "issn=1234-5678;8765-4321"},
        {"ISSNs by semicolon", "<citdata><issn>1234-5678;8765-4321</issn></citdata>", "issn=1234-5678;8765-4321"},
        {"empty element", "<citdata><volume/><issue>4</issue></citdata>", "issue=4"},
        {"the later element wins", "<citdata><volume>1</volume><volume>2</volume></citdata>", "volume=2"},
        {"other elements are passed over", "<citdata><doi>10.1/x</doi><pgrng>5</pgrng></citdata>", "pgrng=5"},
        {"escaped text", "<citdata><jrnlName>A &amp; B</jrnlName></citdata>", "jrnlName=A & B"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Dictionary read = bookCitationDataToDictionary(QString::fromUtf8(r.text));
        // Even unreadable text must give a dictionary that exists and is empty, so callers need no
        // check for null.
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(keysAndValues(read), QString::fromUtf8(r.read));
    }
}

TEST(BookCitationData, WritingAndReadingBack)
{
    // The writer and the reader do not have the same range: the writer puts out the doi key, but
    // the reader passes over elements it does not know. Only jrnlName is left after reading back,
    // since the empty volume was never written.
    const QString written = bookCitationDictionaryToData(fields({{"jrnlName", "A & B"}, {"volume", ""}, {"doi", "10.1/x"}}));
    EXPECT_TRUE(written.contains(QLatin1String("<jrnlName>A &amp; B</jrnlName>"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("volume")));
    EXPECT_TRUE(written.contains(QLatin1String("<doi>10.1/x</doi>")));
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(written)), QStringLiteral("jrnlName=A & B"));

    // A null dictionary and one with only empty values must both give the bare root, which reads
    // back as no fields.
    for (const Dictionary& empty : {Dictionary(), fields({{"volume", ""}})}) {
        const QString text = bookCitationDictionaryToData(empty);
        EXPECT_TRUE(text.contains(QLatin1String("<citdata/>"))) << text.toStdString();
        EXPECT_TRUE(bookCitationDataToDictionary(text).isEmpty());
    }

    // A key that is no XML name cannot be read back, and is left out.
    const QString odd = bookCitationDictionaryToData(fields({{"two words", "x"}, {"issue", "3"}}));
    // Only issue comes back; the odd key must not spoil the text for its neighbour.
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(odd)), QStringLiteral("issue=3"));
}

TEST(BookCitationData, StoredTextSurvivesARoundTrip)
{
    // The ISSNs are given with a caret here, the form they have in the stored text.
    const QString stored = bookCitationDictionaryToData(
        fields({{"jrnlName", "Nature"}, {"issn", "0028-0836^1476-4687"}, {"pgrng", "1-9"}}));
    EXPECT_TRUE(stored.contains(QLatin1String("<issn>0028-0836^1476-4687</issn>"))) << stored.toStdString();

    const Dictionary read = bookCitationDataToDictionary(stored);
    // The dictionary has the semicolon where the text has the caret. The writer must turn it back,
    // otherwise reading and saving a record would change its stored text.
    EXPECT_EQ(read.value(QStringLiteral("issn")).toString(), QStringLiteral("0028-0836;1476-4687"));
    // Written back unchanged: the ISSNs keep their separator in the text.
    EXPECT_EQ(bookCitationDictionaryToData(read), stored);
    // A second pass adds no further change, so repeated saving is stable.
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(bookCitationDictionaryToData(read))), keysAndValues(read));
}

TEST(BookCitationData, EveryTextReadsAsTheXmlReadersTreeReadsIt)
{
    // Most texts are of the plain shape the writer gives and are read without
    // a tree; each must give what the tree gives, and a text of another shape
    // must be left to the tree, never read halfway.
    const auto read = [](const QString& text, bool throughTree) {
        QStringList out;
        // Collects each call in order and keeps repeats: volume=1 and a later VOLUME=9 both
        // appear. That the later value wins is decided only when a dictionary is filled.
        const BookCitationField field = [&](const QString& name, const QString& value) { out.append(name + QLatin1Char('=') + value); };
        if (throughTree)
            testOnlyForEachBookCitationFieldOfTree(text, field);
        else
            forEachBookCitationField(text, field);
        return out.join(QLatin1Char('|'));
    };
    // A null in the last column means that the two readers need only agree, and no particular
    // result is laid down.
    struct Row { const char* why; QString text; const char* fields; };
    // Many of the broken texts hold a complete volume element before the fault, yet the expected
    // result is empty. A reader may therefore hand out no field until it has accepted the whole
    // text: for a root followed by "x", a call with volume=3 would already be wrong. Blanks within
    // a value are kept (" 3 "), and a value of blanks only still counts, while an element without
    // text gives no call.
    const Row rows[] = {
        {"as the writer writes it",
         bookCitationDictionaryToData(fields({{"jrnlName", "A & B <x> \"q\" 'a'"}, {"issn", "1234-5678;2345-6789"}, {"pgrng", "1-9"}})),
         "jrnlName=A & B <x> \"q\" 'a'|issn=1234-5678;2345-6789|pgrng=1-9"},
        {"compact, every field, a field again", QStringLiteral("<citdata><jrnlName>J</jrnlName><volume>1</volume><issue>2</issue>"
             "<issuetype>S</issuetype><jrnlID>j</jrnlID><issn>1^2</issn><pgrng>3</pgrng><confloc>O</confloc>"
             "<confdate>2001</confdate><VOLUME>9</VOLUME></citdata>"),
         "jrnlName=J|volume=1|issue=2|issuetype=S|jrnlID=j|issn=1;2|pgrng=3|confloc=O|confdate=2001|VOLUME=9"},
        {"a byte order mark, blanks around", QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n <CitData>\n\t<volume> 3 </volume> </CitData>\n"),
         "volume= 3 "},
        {"empty elements, blank content, others passed over",
         QStringLiteral("<citdata><volume/><issue></issue><pgrng>  </pgrng><doi>10.1/x</doi><x.y-z_1>q</x.y-z_1></citdata>"), "pgrng=  "},
        {"every named entity", QStringLiteral("<citdata><jrnlName>&amp;&lt;&gt;&quot;&apos;&amp;amp;</jrnlName></citdata>"),
         "jrnlName=&<>\"'&amp;"},
        {"letters beyond ASCII in a value", QStringLiteral("<citdata><jrnlName>Rev\u00fce \u66f8</jrnlName></citdata>"),
         "jrnlName=Rev\u00fce \u66f8"},
        // Of other shapes: the tree decides.
        {"a character reference", QStringLiteral("<citdata><jrnlName>Caf&#233; &#x263A;</jrnlName></citdata>"), "jrnlName=Caf\u00e9 \u263a"},
        {"an unknown entity", QStringLiteral("<citdata><jrnlName>a&nbsp;b</jrnlName><volume>1</volume></citdata>"), nullptr},
        {"CDATA", QStringLiteral("<citdata><jrnlName><![CDATA[<b>]]></jrnlName></citdata>"), "jrnlName=<b>"},
        {"a comment among the fields", QStringLiteral("<citdata><!-- c --><volume>3</volume></citdata>"), "volume=3"},
        {"an attribute", QStringLiteral("<citdata><volume n=\"1\">3</volume></citdata>"), "volume=3"},
        {"a blank inside a tag", QStringLiteral("<citdata ><volume >3</volume ></citdata>"), "volume=3"},
        {"a nested element", QStringLiteral("<citdata><volume><b>3</b></volume><issue>4</issue></citdata>"), "issue=4"},
        {"text in the root", QStringLiteral("<citdata>x<volume>3</volume></citdata>"), "volume=3"},
        {"CR LF in a value", QStringLiteral("<citdata><jrnlName>a\r\nb\rc</jrnlName></citdata>"), "jrnlName=a\nb\nc"},
        {"]]> in a value", QStringLiteral("<citdata><jrnlName>a]]>b</jrnlName></citdata>"), ""},
        {"a character XML cannot hold", QStringLiteral("<citdata><jrnlName>a\u0001b</jrnlName></citdata>"), nullptr},
        {"a character beyond the first plane", QStringLiteral("<citdata><jrnlName>\U0001D11E</jrnlName></citdata>"), "jrnlName=\U0001D11E"},
        {"a name beyond ASCII", QStringLiteral("<citdata><n\u00e4me>1</n\u00e4me><volume>3</volume></citdata>"), "volume=3"},
        {"a prefixed name", QStringLiteral("<c:citdata xmlns:c=\"u\"><c:volume>3</c:volume></c:citdata>"), ""},
        {"a close tag in another case", QStringLiteral("<citdata><volume>3</Volume></citdata>"), ""},
        {"the root never closed", QStringLiteral("<citdata><volume>3</volume>"), ""},
        {"a value never closed", QStringLiteral("<citdata><volume>3"), ""},
        {"something after the root", QStringLiteral("<citdata><volume>3</volume></citdata>x"), ""},
        {"a second root", QStringLiteral("<citdata><volume>3</volume></citdata><citdata/>"), ""},
        {"a declaration without its end", QStringLiteral("<?xml version=\"1.0\"<citdata><volume>3</volume></citdata>"), ""},
        {"an empty root", QStringLiteral("<citdata/>"), ""},
        {"another root", QStringLiteral("<cite><volume>3</volume></cite>"), ""},
        {"not XML", QStringLiteral("journal: x <"), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The tree's result is the measure. The plain reader is compared with it first, and only
        // then is the tree checked against the value written in the row.
        const QString throughTree = read(r.text, true);
        EXPECT_EQ(read(r.text, false), throughTree);
        if (r.fields) {
            EXPECT_EQ(throughTree, QString::fromUtf8(r.fields));
        }
    }
}
