// The two readings behind XmlNode::parse: the scanner of plain UTF-8 must
// make exactly the tree QXmlStreamReader's reading makes, and leave to it
// every document it does not read whole.
#include "ebook/metadata/XmlNode.h"
#include "MetadataTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTMetadataLib;

namespace {

// The label in why names the case when a check fails. The bytes are a QByteArray rather than a C
// string, so that an input may hold zero bytes.
struct Row {
    const char* why;
    QByteArray bytes;
};

// What parse() gives, as text: the tree's outline, or the error and its
// message.
QString outcome(const XmlNodeRef& document, qint64 error, const QString& message)
{
    // Both readings are brought down to one string, so a single comparison covers the tree as well
    // as the failure. With a tree the error number and message are ignored; with a null document
    // they are the whole result.
    return document ? document->testOnlyOutline() : QStringLiteral("error %1: %2").arg(error).arg(message);
}

// Goes the way callers go: parse() picks the reading itself, so the result may come from the
// scanner or from the stream reader.
QString parsed(const QByteArray& bytes)
{
    qint64 error = 0;
    QString message;
    const XmlNodeRef document = XmlNode::parse(bytes, &error, &message);
    return outcome(document, error, message);
}

// The yardstick for both tables: the stream reader is asked directly, past the scanner, so its
// answer cannot be influenced by what the scanner does.
QString streamRead(const QByteArray& bytes)
{
    qint64 error = 0;
    QString message;
    const XmlNodeRef document = XmlNode::testOnlyStreamRead(bytes, &error, &message);
    return outcome(document, error, message);
}

// Puts many constructs into one document: a default namespace beside prefixed ones, a reference in
// text, a section holding markup, an empty section, an element closed at once and one with an
// empty body, and white space between elements.
QByteArray serviceAnswer()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<searchRetrieveResponse xmlns=\"http://www.loc.gov/zing/srw/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "  <numberOfRecords>2</numberOfRecords>\n"
           "  <records>\n"
           "    <record><recordData><oclcdcs>\n"
           "      <dc:title>Notes on the River &amp; the Sea</dc:title>\n"
           "      <dc:subject xsi:type=\"http://purl.org/dc/terms/LCSH\">Rivers -- Fiction.</dc:subject>\n"
           "      <dc:description><![CDATA[A <i>longer</i> note.]]></dc:description>\n"
           "      <dc:identifier><![CDATA[]]></dc:identifier>\n"
           "      <id type=\"integer\"></id>\n"
           "    </oclcdcs></recordData></record>\n"
           "    <record/>\n"
           "  </records>\n"
           "</searchRetrieveResponse>\n";
}

} // namespace

TEST(XmlUtf8Scanner, ReadsPlainXmlIntoTheStreamReadersTree)
{
    // The sentence has 61 bytes, so three copies make 183. The row that uses it repeats the same
    // long string as two attribute values and as two texts.
    const QByteArray longText = QByteArray("A sentence that goes on for longer than any shared spelling. ").repeated(3);
    QByteArray nested;
    // The names go round n0, n1, n2, so neighbouring levels differ and a closing tag matched to
    // the wrong level would show.
    for (int i = 0; i < 100; ++i)
        nested += "<n" + QByteArray::number(i % 3) + ">";
    nested += "deep";
    // Closing tags have to run backwards, from level 99 down to 0, because the innermost element
    // closes first. Counting upwards would pair n0 of level 99 with n0 of level 0, but then n1
    // with n2.
    for (int i = 99; i >= 0; --i)
        nested += "</n" + QByteArray::number(i % 3) + ">";
    // Some rows rest on fine points of XML. In the comments row, "<!-->x-->" is one comment with
    // the text ">x", since the "-->" that ends it must follow the whole opening. In the sections
    // row, "<![CDATA[]]]]><![CDATA[>]]>" is two sections, "]]" and ">", which together spell
    // "]]>". A raw tab or line end in an attribute value becomes a blank, while one written as a
    // reference such as "&#9;" stays what it is.
    const Row rows[] = {
        {"a service answer", serviceAnswer()},
        {"no declaration, a byte order mark", "\xEF\xBB\xBF<a>x</a>"},
        {"a declaration in single quotes, lower case, standalone",
         "<?xml version='1.0' encoding='utf-8' standalone='no' ?>\n<a/>"},
        {"a declaration with spaces around its equals signs", "<?xml version = \"1.0\"  encoding = \"UTF-8\"?><a/>"},
        {"comments before, inside and after the element",
         "<!--before-->\n<a><!--in-->t<!---->u<!-->x--><!--->y--><!---z--></a>\n<!-- after -->\n"},
        {"references of every kind", "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x0043;&#0068;&#x1F600;&#13;</a>"},
        {"line ends in text, sections and comments", "<a>one\r\ntwo\rthree\n<![CDATA[x\r\ny\rz]]><!--p\r\nq\rr--></a>"},
        {"attribute values: white space a blank, references kept",
         "<a b=\"t\tl\nc\r\ncr\rend\" c='&#9;&#10;&#13;&amp;&lt;' d='say \"hi\"' e=\"it's\" f=\"\" g='x>y'/>"},
        {"text and values in other scripts",
         "<a v='caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80'>\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD</a>"},
        {"a zero width no-break space opening a text or a value",
         "<a b='\xEF\xBB\xBF'><c>\xEF\xBB\xBFx</c><d>\xEF\xBB\xBF&amp;</d><![CDATA[\xEF\xBB\xBF]]></a>"},
        {"what only looks like markup", "<a>1 > 0, ]] and ]> and ] ]></a>"},
        {"spacing between elements and as content",
         "<r>\n  <a>  </a>\n  <b>x <i>y</i> z</b>\n  <c><![CDATA[ ]]></c>\n\t<d>\n</d>\n</r>"},
        {"sections beside text, empty ones and blank ones",
         "<r><a>x<![CDATA[y]]></a><b><![CDATA[]]></b><c><![CDATA[]]>z</c><d><e/>\n<![CDATA[  ]]>\n</d>"
         "<f><![CDATA[]]><![CDATA[]]></f><g><![CDATA[]]]]><![CDATA[>]]></g></r>"},
        {"names of every ASCII kind and space inside tags",
         "<a.b-c_d1 x:y_1='1'\n\tz = \"2\"\r\n_:_='3' ><Z9/></a.b-c_d1\n>"},
        {"namespaces declared, redeclared, undeclared",
         "<r xmlns='urn:d' xmlns:p='urn:p1'><p:a xmlns:p='urn:p2' p:x='1'/><p:b p:y='2' xml:lang='en' xsi:type='t' q:z='3'/>"
         "<c xmlns=''><d/></c><dc:title/><xmlns:e/></r>"},
        {"texts and values past the shared spellings",
         "<r a='" + longText + "' b='" + longText + "'><t>" + longText + "</t><t>" + longText + "</t></r>"},
        {"a hundred levels", nested},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const XmlNodeRef scanned = XmlNode::testOnlyScanned(r.bytes);
        // A null result means the scanner declined. This must be an assertion, because the next
        // line dereferences the tree; it also ends the test at the first such row.
        ASSERT_TRUE(scanned) << "the scanner left it to the stream reader";
        // No expected tree is written down: the outline is compared with what QXmlStreamReader
        // makes of the same bytes at run time.
        EXPECT_EQ(scanned->testOnlyOutline(), streamRead(r.bytes));
    }
}

TEST(XmlUtf8Scanner, LeavesEverythingElseToTheStreamReader)
{
    // The loops run up to and including kMaxDepth, which opens kMaxDepth + 1 elements, one more
    // than the limit.
    QByteArray deep;
    for (int i = 0; i <= XmlNode::kMaxDepth; ++i)
        deep += "<a>";
    for (int i = 0; i <= XmlNode::kMaxDepth; ++i)
        deep += "</a>";
    // The table mixes well-formed XML, such as the document type and the processing instruction,
    // with broken input; the scanner has to decline both alike. The UTF-16 row gives its length of
    // 10, because a QByteArray made from the bare literal would stop at the first zero byte, after
    // three bytes.
    const Row rows[] = {
        {"a document type", "<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>"},
        {"a processing instruction", "<r><?pi x?></r>"},
        {"a style sheet before the element", "<?xml-stylesheet href='s.xsl'?><r/>"},
        {"another encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><r>caf\xE9</r>"},
        {"another version", "<?xml version='1.1'?><r/>"},
        {"a declaration not at the start", " <?xml version='1.0'?><r/>"},
        {"names in other letters", "<r\xC3\xA9 \xC3\xA9t\xC3\xA9='1'/>"},
        {"an attribute name in other letters", "<ncx la\xE2\x80\x80ng='en'/>"},
        {"names the tree refuses", "<r><a:b:c/><d e:='1'/></r>"},
        {"a repeated attribute", "<r a='1' a='2'/>"},
        {"attributes run together", "<r a='1'b='2'/>"},
        {"an unquoted value", "<r a=1/>"},
        {"'<' in a value", "<r a='<'/>"},
        {"']]>' in text", "<r>a]]>b</r>"},
        {"an undeclared entity", "<r>&nbsp;</r>"},
        {"a reference to nothing", "<r>&#0;</r>"},
        {"a reference to a surrogate", "<r>&#xD800;</r>"},
        {"a reference with a capital X", "<r>&#X41;</r>"},
        {"a reference to a byte order mark", "<r>&#xFEFF;</r>"},
        {"a reference past Unicode", "<r>&#x110000;</r>"},
        {"a reference without digits", "<r>&#;</r>"},
        {"a control character", "<r>\x01</r>"},
        {"an overlong form", "<r>\xC0\xAF</r>"},
        {"a surrogate in UTF-8", "<r>\xED\xA0\x80</r>"},
        {"a character cut short", "<r>\xE2\x82</r>"},
        {"U+FFFF", "<r>\xEF\xBF\xBF</r>"},
        {"a stray continuation byte", "<r a='\x80'/>"},
        {"unclosed", "<r><a></a>"},
        {"a closing tag of a longer name", "<a></ab>"},
        {"a closing tag of a shorter name", "<ab></a>"},
        {"text after the element", "<r/>x"},
        {"two elements", "<r/><s/>"},
        {"'--' inside a comment", "<r><!-- a -- b --></r>"},
        {"a comment ending in '-'", "<r><!-- a ---></r>"},
        {"a section outside the element", "<![CDATA[x]]><r/>"},
        {"nesting past the limit", deep},
        {"empty", ""},
        {"white space alone", "  \n"},
        {"UTF-16", QByteArray("\xFF\xFE<\0r\0/\0>\0", 10)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Declining is not an error in itself. The scanner gives no tree, and what becomes of the
        // document is settled by the next check.
        EXPECT_FALSE(XmlNode::testOnlyScanned(r.bytes));
        // For broken input this compares error number and message too, so a caller of parse()
        // cannot tell that a scanner looked at the bytes first.
        EXPECT_EQ(parsed(r.bytes), streamRead(r.bytes));
    }
}

// Runs the same comparison over whole files. The expected flag is checked in both directions, so a
// file that silently falls back to the stream reader fails even though its tree would be right.
TEST(XmlUtf8Scanner, ReadsTheMetadataFixturesAsTheStreamReaderDoes)
{
    struct Fixture {
        const char* name;
        bool scanned; // false: a document type leaves it to the stream reader
    };
    const Fixture fixtures[] = {
        {"converter_content.opf", true}, {"converter_toc.ncx", true}, {"opf2_package.opf", true},
        {"pandoc_epub2_content.opf", true}, {"pandoc_epub3_content.opf", true}, {"pandoc_toc.ncx", true},
        {"prefixed.ncx", true}, {"nested_pagelist.ncx", false}, {"opf1_package.opf", false},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const QByteArray bytes = readFile(fixturePath(QString::fromLatin1(f.name)));
        // Empty bytes would satisfy the two rows marked false, since the scanner declines them and
        // both readings then agree on the failure.
        ASSERT_FALSE(bytes.isEmpty());
        const XmlNodeRef scanned = XmlNode::testOnlyScanned(bytes);
        EXPECT_EQ(bool(scanned), f.scanned);
        EXPECT_EQ(parsed(bytes), streamRead(bytes));
    }
}
