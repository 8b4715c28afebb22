/*
 * Exercises the XML tree from parsing through building to writing: which input becomes nodes,
 * which white space is dropped, what is refused and with which error, and what the writer puts
 * out. Most tests parse a small literal and inspect the tree by child position; the round-trip
 * tests write the tree, parse the result and compare. parseOk serves input that has to succeed,
 * while tests of refusals and raw bytes call XmlNode::parse directly. The last two tests hold
 * nodes after their document handle is gone, and depend on the order in which handles are
 * released.
 */
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "MetadataTestHelpers.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <thread>

using namespace ZNTMetadataLib;

namespace {

// EXPECT is used because ASSERT works only in functions returning void. After a failed parse the
// null document is still returned, so a caller that goes on to use it should assert it first.
XmlNodeRef parseOk(const QString& text)
{
    qint64 error = 0;
    QString message;
    XmlNodeRef document = XmlNode::parse(text, &error, &message);
    EXPECT_TRUE(document) << message.toStdString();
    EXPECT_EQ(error, 0);
    return document;
}

// Gives the names as written, prefix included, in list order. Namespace declarations count as
// attributes too.
QStringList attributeNames(const XmlNodeRef& element)
{
    QStringList names;
    for (const XmlNode::Attribute& a : element->attributes())
        names.append(a.name);
    return names;
}

} // namespace

TEST(XmlNode, ReadsNamespacesAndKeepsDeclarationsInDocumentOrder)
{
    // The prefix p is used in the tag name before its declaration appears, so names can be
    // resolved only once the whole start tag has been read.
    const XmlNodeRef document = parseOk(QStringLiteral(
        "<p:package version='2' xmlns:p='urn:p' b='1' xmlns='urn:def' xmlns:dc='urn:dc' dc:x='y' xml:lang='en'>"
        "<metadata><dc:title>T</dc:title><undeclared:thing/><opf:meta/></metadata></p:package>"));
    const XmlNodeRef root = document->documentElement();
    EXPECT_EQ(root->name(), QStringLiteral("p:package"));
    EXPECT_EQ(root->localName(), QStringLiteral("package"));
    EXPECT_EQ(root->namespaceUri(), QStringLiteral("urn:p"));
    EXPECT_EQ(attributeNames(root), QStringList({"version", "xmlns:p", "b", "xmlns", "xmlns:dc", "dc:x", "xml:lang"}));
    // Positions count the declarations as well: version is 0, xmlns:p 1, b 2, xmlns 3, xmlns:dc 4,
    // which puts dc:x at 5 and xml:lang at 6.
    EXPECT_EQ(root->attributes().at(5).namespaceUri, QStringLiteral("urn:dc"));
    // The xml prefix is bound by the XML standard itself, so it has a namespace without any
    // declaration.
    EXPECT_EQ(root->attributes().at(6).namespaceUri, QString(kXmlNamespace));

    const XmlNodeRef metadata = root->firstChild();
    EXPECT_EQ(metadata->namespaceUri(), QStringLiteral("urn:def")) << "the default namespace is inherited";
    ASSERT_EQ(metadata->children().size(), 3);
    EXPECT_EQ(metadata->children().at(0)->namespaceUri(), QStringLiteral("urn:dc"));
    EXPECT_EQ(metadata->children().at(1)->namespaceUri(), QString()) << "an unknown undeclared prefix has no namespace";
    EXPECT_EQ(metadata->children().at(2)->namespaceUri(), QString(kOpfNamespace)) << "a well-known undeclared prefix";
    EXPECT_EQ(metadata->children().at(0)->parent(), metadata);
}

TEST(XmlNode, KeepsContentWhitespaceAndDropsLayoutWhitespace)
{
    const XmlNodeRef document = parseOk(QStringLiteral(
        "<r>\n  <a>  </a>\n  <b>x<![CDATA[<y>]]>&amp;z</b>\n  <c><!--note-->text</c>\n</r>"));
    const XmlNodeRef root = document->documentElement();
    ASSERT_EQ(root->children().size(), 3) << "white space between elements is not a child";
    const XmlNodeRef a = root->children().at(0);
    // The two blanks are all that a holds. With no element beside them they are content and not
    // indentation.
    ASSERT_TRUE(a->firstChild() && a->firstChild()->isText());
    EXPECT_EQ(a->firstChild()->text(), QStringLiteral("  "));
    const XmlNodeRef b = root->children().at(1);
    ASSERT_EQ(b->children().size(), 1) << "text, CDATA and references are one text node";
    EXPECT_EQ(b->firstChild()->text(), QStringLiteral("x<y>&z"));
    // The comment is a node of its own and comes first, so the text after it is the second child
    // of c.
    EXPECT_EQ(root->children().at(2)->firstChild()->kind(), XmlNode::Kind::Comment);
}

TEST(XmlNode, WhiteSpaceAfterAnElementIsLayoutUnlessTextFollowsAtOnce)
{
    // Each child as kind letter and text: e element, t text (c when one
    // CDATA section alone), m comment.
    const auto shape = [](const XmlNodeRef& element) {
        // Joining the children into one string checks their number, order, kind and text in a
        // single comparison.
        QStringList out;
        for (const XmlNodeRef& child : element->children()) {
            if (child->isElement())
                out.append(QStringLiteral("e:") + child->name());
            else if (child->isText())
                out.append((child->isCData() ? QStringLiteral("c:") : QStringLiteral("t:")) + child->text());
            else
                out.append(QStringLiteral("m:") + child->text());
        }
        return out.join(QLatin1Char('|'));
    };
    struct Row { const char* xml; const char* children; };
    // A run is judged as a whole. A blank CDATA section survives only when it is the entire run:
    // with line breaks around it the run is ordinary blank text and goes. An external entity adds
    // nothing but does not end the run either, so a blank, &ext; and " x" join into two blanks and
    // x, while the same run without the x is all blank and is dropped.
    const Row rows[] = {
        {"<r><a/>  </r>", "e:a"},
        {"<r>  <a/></r>", "e:a"},
        {"<r><a/>  <![CDATA[x]]></r>", "e:a|t:  x"},
        {"<r><a/><![CDATA[ ]]></r>", "e:a|c: "},
        {"<r><a/>\n<![CDATA[  ]]>\n</r>", "e:a"},
        {"<r><a/> <!--n--> t </r>", "e:a|m:n|t: t "},
        {"<r><a/> &amp; <b/> </r>", "e:a|t: & |e:b"},
        {"<!DOCTYPE r [<!ENTITY e 'v'>]><r><a/> &e; <b/></r>", "e:a|t: v |e:b"},
        {"<r><a/> <?pi x?> <b/></r>", "e:a|m:x|e:b"},
        {"<!DOCTYPE r [<!ENTITY ext SYSTEM 'ext.xml'>]><r><a/> &ext; x<b/></r>", "e:a|t:  x|e:b"},
        {"<!DOCTYPE r [<!ENTITY ext SYSTEM 'ext.xml'>]><r><a/> &ext; <b/></r>", "e:a|e:b"},
        {"<r>text <a/> more</r>", "t:text |e:a|t: more"},
    };
    for (const Row& r : rows) {
        // Adds the row's XML to any failure message below, since every row fails on the same
        // source line.
        SCOPED_TRACE(r.xml);
        const XmlNodeRef document = parseOk(QString::fromUtf8(r.xml));
        ASSERT_TRUE(document);
        EXPECT_EQ(shape(document->documentElement()), QString::fromUtf8(r.children));
    }
}

TEST(XmlNode, ATextRunEndsOnlyAtANode)
{
    // Spacing is dropped only when the whole run between two nodes is
    // spacing: blanks before a reference stay with the text they begin.
    const XmlNodeRef document = parseOk(QStringLiteral(
        "<r><a/>  &amp; b<c/> <!--x--> <d/></r>"));
    const XmlNodeRef root = document->documentElement();
    // The five are a, the text, c, the comment and d. The blanks on both sides of the comment are
    // not among them.
    ASSERT_EQ(root->children().size(), 5);
    EXPECT_EQ(root->children().at(1)->text(), QStringLiteral("  & b"));
    EXPECT_EQ(root->children().at(3)->kind(), XmlNode::Kind::Comment) << "spacing around a comment between elements goes";

    // The document is a temporary that ends with this statement; the element handle alone keeps
    // the subtree readable. Since s holds no elements, both blanks stay and the comment makes the
    // third child.
    const XmlNodeRef spaced = parseOk(QStringLiteral("<s> <!--y--> </s>"))->documentElement();
    ASSERT_EQ(spaced->children().size(), 3) << "an element without element children keeps its spacing";
    EXPECT_EQ(spaced->children().at(0)->text(), QStringLiteral(" "));
    EXPECT_EQ(spaced->children().at(2)->text(), QStringLiteral(" "));
}

TEST(XmlNode, TellsOneCDataSectionFromText)
{
    const XmlNodeRef document = parseOk(QStringLiteral(
        "<r><a><![CDATA[<b>bold</b>]]></a><b>x<![CDATA[y]]></b><c>plain</c>"
        "<d><e/><![CDATA[ ]]><f/></d></r>"));
    const XmlNodeRef root = document->documentElement();
    // child is a position under the root, and the node tested is the first child of that element.
    struct Row { const char* why; int child; bool cdata; const char* text; };
    const Row rows[] = {
        {"one section alone", 0, true, "<b>bold</b>"},
        {"text and a section are text", 1, false, "xy"},
        {"plain text", 2, false, "plain"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const XmlNodeRef text = root->children().at(r.child)->firstChild();
        ASSERT_TRUE(text && text->isText());
        EXPECT_EQ(text->isCData(), r.cdata);
        EXPECT_EQ(text->text(), QString::fromUtf8(r.text));
    }
    // Here the section stands between two elements, where a plain blank would have been dropped.
    const XmlNodeRef d = root->children().at(3);
    ASSERT_EQ(d->children().size(), 3) << "a blank section between elements is content, not layout";
    EXPECT_TRUE(d->children().at(1)->isCData());
    // Text built by hand is plain text, so the CDATA mark is not the default.
    EXPECT_FALSE(XmlNode::createText(QStringLiteral("t"))->isCData());
}

TEST(XmlNode, NeverLoadsAnExternalEntity)
{
    // The directory is deleted when this object goes out of scope, so it has to live until both
    // parses are done.
    QTemporaryDir dir;
    // The file really exists at the address the entity names. If its content is absent from the
    // tree, that is because it was not loaded, not because it could not be found.
    const QString secretPath = writeFile(dir.filePath(QStringLiteral("secret.txt")), "TOP-SECRET");
    const QString url = QUrl::fromLocalFile(secretPath).toString();
    const QString text = QStringLiteral(
        "<?xml version='1.0'?>\n<!DOCTYPE package [\n<!ENTITY secret SYSTEM '%1'>\n<!ENTITY inner 'kept'>\n]>\n"
        "<package><title>&secret;</title><note>&inner;</note></package>").arg(url);
    // Runs the same document through both forms of input, decoded text and UTF-8 bytes, since each
    // must treat the entity alike.
    for (const XmlNodeRef& document : {XmlNode::parse(text), XmlNode::parse(text.toUtf8())}) {
        ASSERT_TRUE(document);
        EXPECT_FALSE(document->toString().contains(QLatin1String("TOP-SECRET")));
        const XmlNodeRef root = document->documentElement();
        EXPECT_FALSE(root->children().at(0)->firstChild()) << "the external entity expands to nothing";
        // The internal entity still expands, so switching off entities altogether would fail here.
        EXPECT_EQ(root->children().at(1)->firstChild()->text(), QStringLiteral("kept"));
    }

    // With an external DTD, which is never fetched, an entity it may declare
    // is only a reference: it expands to nothing.
    const XmlNodeRef withDtd = XmlNode::parse(QStringLiteral(
        "<!DOCTYPE ncx PUBLIC '-//NISO//DTD ncx 2005-1//EN' 'http://www.daisy.org/z3986/2005/ncx-2005-1.dtd'>"
        "<ncx><text>a&nbsp;b</text></ncx>"));
    // The DTD reference makes the difference: without it, &nbsp; is an error, as the undeclared
    // entity row of the next test shows.
    ASSERT_TRUE(withDtd);
    EXPECT_EQ(withDtd->documentElement()->firstChild()->firstChild()->text(), QStringLiteral("ab"));
}

TEST(XmlNode, RefusesWhatItCannotRead)
{
    struct Row {
        const char* why;
        QByteArray text;
        qint64 error;
    };
    QByteArray deep;
    // The <= opens one level more than kMaxDepth. The tags are never closed, so the depth check
    // has to stop the parse before the end of input is reached, or the error would be
    // PrematureEndOfDocumentError.
    for (int i = 0; i <= XmlNode::kMaxDepth; ++i)
        deep += "<a>";
    // Each level multiplies by ten: a is 10 characters, b 100, c 1,000, d 10,000 and e 100,000, so
    // the five references in r would expand to 500,000 characters.
    const QByteArray laughs =
        "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>]><r>&e;&e;&e;&e;&e;</r>";
    const QByteArray chunk(4000, 'x');
    // No nesting here: 5,000 references of 4,000 characters ask for 20 million characters from
    // about 19 kB of input. Each expansion is modest alone, so only a count over the whole
    // document can catch it.
    const QByteArray quadratic = "<!DOCTYPE r [<!ENTITY a '" + chunk + "'>]><r>" + QByteArray("&a;").repeated(5000) + "</r>";
    // The codes differ on purpose of the check: CustomError is what QXmlStreamReader reports when
    // the code using it raises an error, as for depth and total expansion, while the other two
    // name faults in the XML itself.
    const Row rows[] = {
        {"not XML", "this is not xml", QXmlStreamReader::NotWellFormedError},
        {"unclosed", "<a><b></b>", QXmlStreamReader::PrematureEndOfDocumentError},
        {"empty", "", QXmlStreamReader::PrematureEndOfDocumentError},
        {"undeclared entity", "<a>&nbsp;</a>", QXmlStreamReader::NotWellFormedError},
        {"nested too deep", deep, QXmlStreamReader::CustomError},
        {"entity expansion bomb", laughs, QXmlStreamReader::NotWellFormedError},
        {"an entity referenced over and over", quadratic, QXmlStreamReader::CustomError},
        // QXmlStreamReader lets these attribute names through; a tree holding
        // them could not be written back.
        {"an attribute name with a wide space inside", "<ncx la\xE2\x80\x80ng='en'/>", QXmlStreamReader::NotWellFormedError},
        {"an attribute name of replacement characters", "<ncx \xEF\xBF\xBDlang='en'/>", QXmlStreamReader::NotWellFormedError},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        qint64 error = 0;
        QString message;
        // A refusal shows in three places at once: a null document, the error code and a message
        // that is not empty.
        EXPECT_FALSE(XmlNode::parse(r.text, &error, &message));
        EXPECT_EQ(error, r.error) << message.toStdString();
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST(XmlNode, WritesBackEveryNameItReads)
{
    // Accented letters may start or continue a name, but the middle dot U+00B7 may only continue
    // one, which is why it stands between x and y.
    const QString text = QStringLiteral("<r\u00E9sum\u00E9 xmlns:dc='http://purl.org/dc/elements/1.1/' "
                                        "dc:t\u00EEtre='x' xml:lang='fr' _a-b.c='y'><dc:x\u00B7y/></r\u00E9sum\u00E9>");
    const XmlNodeRef document = parseOk(text);
    ASSERT_TRUE(document);
    const QString written = document->toString();
    const XmlNodeRef back = parseOk(written);
    ASSERT_TRUE(back);
    // The comparison is with the first output and not with the source, whose quotes and layout
    // need not survive. Writing what was read back must change nothing more.
    EXPECT_EQ(back->toString(), written);
    EXPECT_EQ(attributeNames(back->documentElement()),
              QStringList({"xmlns:dc", QStringLiteral("dc:t\u00EEtre"), "xml:lang", "_a-b.c"}));
}

TEST(XmlNode, ACarriageReturnInTextReadsBackAsItself)
{
    // The returns are given as references because a parser turns a literal carriage return into a
    // line feed. The writer therefore has to put out a reference too, or the second parse would
    // lose them.
    const XmlNodeRef document = parseOk(QStringLiteral("<r><t>Ben&#13;Sample&#13;&#10;x</t><u>&#13;</u></r>"));
    ASSERT_TRUE(document);
    const QString written = document->toString();
    const XmlNodeRef back = parseOk(written);
    ASSERT_TRUE(back);
    const XmlNodeRef r = back->documentElement();
    ASSERT_EQ(r->children().size(), 2);
    // The return followed by a line feed must stay two characters; written literally, the pair
    // would read back as one line feed.
    EXPECT_EQ(r->children().at(0)->firstChild()->text(), QStringLiteral("Ben\rSample\r\nx"));
    // A carriage return is white space to XML, yet it is all that u holds, so it is kept as
    // content.
    EXPECT_EQ(r->children().at(1)->firstChild()->text(), QStringLiteral("\r"));
    EXPECT_EQ(back->toString(), written);
}

TEST(XmlNode, ADocumentWithUnpairedSurrogatesWritesBackAsOneThatReads)
{
    // UTF-16 bytes may hold halves of pairs alone: the tree keeps the rest
    // of each text, value and comment, and what it writes reads back.
    const QString document = QStringLiteral("<r a='x\xD800y' xmlns:p='urn:\xDC00p'><p:t>caf\u00E9 \U0001F600 t\xDC00u</p:t>"
                                            "<!--c\xD800--><?pi d\xD800?></r>");
    // FF FE marks the bytes as little-endian UTF-16. The mark's length is given outright, and the
    // text's is doubled because size() counts 16-bit units, not bytes.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
                             + QByteArray(reinterpret_cast<const char*>(document.utf16()), document.size() * 2);
    const XmlNodeRef read = XmlNode::parse(utf16);
    ASSERT_TRUE(read);
    const XmlNodeRef r = read->documentElement();
    // The lone half is removed without a substitute: x, D800, y reads as xy.
    EXPECT_EQ(r->attributes().at(0).value, QStringLiteral("xy"));
    // The declaration's value loses its stray half as well, and the element resolves to the
    // shortened address.
    EXPECT_EQ(r->children().at(0)->namespaceUri(), QStringLiteral("urn:p"));
    // The emoji is a proper surrogate pair and stays whole; only the unpaired half between t and u
    // goes.
    EXPECT_EQ(r->children().at(0)->firstChild()->text(), QStringLiteral("caf\u00E9 \U0001F600 tu"));
    EXPECT_EQ(r->children().at(1)->text(), QStringLiteral("c"));
    EXPECT_EQ(r->children().at(2)->text(), QStringLiteral("d"));
    // Bytes are used for the round trip, so the encoding the writer chooses is tested along with
    // the text.
    const QByteArray written = read->toBytes();
    const XmlNodeRef back = XmlNode::parse(written);
    ASSERT_TRUE(back) << written.toStdString();
    EXPECT_EQ(back->toBytes(), written);
}

TEST(XmlNode, DecodesBytesFromTheirDeclaredEncoding)
{
    // E9 is an accented e in ISO-8859-1 but, followed by <, is not valid UTF-8, so this reads
    // correctly only if the declaration is obeyed.
    const QByteArray latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>";
    const XmlNodeRef fromBytes = XmlNode::parse(latin1);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->documentElement()->firstChild()->text(), QStringLiteral("caf\u00E9"));
    // A QString is already decoded, so here the same declaration must have no effect on the
    // characters.
    const XmlNodeRef fromText = XmlNode::parse(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\u00E9</t>"));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->documentElement()->firstChild()->text(), QStringLiteral("caf\u00E9"));
}

TEST(XmlNode, BuildsOnlyWhatXmlCanHold)
{
    // A refused name gives a null node. The colon cases are refused because a qualified name has
    // at most one colon, with something on both sides of it.
    for (const char* bad : {"", "bad name", "1st", "a:b:c", ":a", "a:", "x<y"})
        EXPECT_FALSE(XmlNode::createElement(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"a", "dc:title", "_x", "x-y.z", "r\xC3\xA9sum\xC3\xA9"})
        EXPECT_TRUE(XmlNode::createElement(QString::fromUtf8(good))) << good;

    const XmlNodeRef element = XmlNode::createElement(QStringLiteral("e"));
    // A bad attribute name is reported by the return value and adds nothing: the names read back
    // later are only z and a.
    EXPECT_FALSE(element->setAttribute(QStringLiteral("bad name"), QStringLiteral("v")));
    EXPECT_TRUE(element->setAttribute(QStringLiteral("z"), QStringLiteral("1")));
    EXPECT_TRUE(element->setAttribute(QStringLiteral("a"), QStringLiteral("bell\x07 \"quoted\" <&>\nline")));
    // Setting z again replaces its value where it stands, so z stays ahead of a and holds 2.
    EXPECT_TRUE(element->setAttribute(QStringLiteral("z"), QStringLiteral("2")));
    // Characters XML cannot hold are treated more mildly than bad names: they are dropped and the
    // rest is kept. Losing the surrogate leaves the blanks on both of its sides, hence the two
    // blanks in the expected text.
    element->appendChild(XmlNode::createText(QStringLiteral("text\x01 with \xD800 lone surrogate & <markup>")));
    const XmlNodeRef document = XmlNode::createDocument();
    document->appendChild(element);

    const QString written = document->toString();
    EXPECT_TRUE(isNamespaceWellFormed(written)) << written.toStdString();
    const XmlNodeRef back = XmlNode::parse(written);
    ASSERT_TRUE(back);
    const XmlNodeRef e = back->documentElement();
    EXPECT_EQ(attributeNames(e), QStringList({"z", "a"})) << "attributes keep their list order";
    EXPECT_EQ(e->attributes().at(0).value, QStringLiteral("2"));
    // The line feed survives only if it is written as a reference, because a parser turns a
    // literal one inside an attribute value into a blank.
    EXPECT_EQ(e->attributes().at(1).value, QStringLiteral("bell \"quoted\" <&>\nline"));
    EXPECT_EQ(e->firstChild()->text(), QStringLiteral("text with  lone surrogate & <markup>"));
}

TEST(XmlNode, DeclaresThePrefixesItsNamesUse)
{
    const XmlNodeRef document = XmlNode::createDocument();
    const XmlNodeRef root = XmlNode::createElement(QStringLiteral("package"));
    document->appendChild(root);
    const XmlNodeRef inner = XmlNode::createElement(QStringLiteral("metadata"));
    // This declaration covers everything appended to inner, so dc:title and dc:identifier need
    // nothing further on the root.
    inner->setAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("urn:own-dc"));
    root->appendChild(inner);
    // Each name takes a different route: dc is already in scope, media is known only from the map
    // passed below, opf is well known, and mystery is neither.
    for (const char* name : {"dc:title", "media:length", "opf:meta", "mystery:x"})
        inner->appendChild(XmlNode::createElement(QString::fromLatin1(name)));
    XmlNodeRef identifier = XmlNode::createElement(QStringLiteral("dc:identifier"));
    // The prefix of the attribute name needs a declaration, but dcterms stands only in the value,
    // so none is made for it.
    identifier->setAttribute(QStringLiteral("xsi:type"), QStringLiteral("dcterms:URI"));
    identifier->setAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
    inner->appendChild(identifier);

    // The call is made on the document, and the new declarations land on its root element, where
    // they cover all the names below.
    document->declareUnboundPrefixes({{QStringLiteral("media"), QStringLiteral("urn:media")}});
    EXPECT_EQ(attributeNames(root), QStringList({"xmlns:media", "xmlns:opf", "xmlns:xsi"}))
        << "declared where missing: the source's namespace first, else the well-known one; dc was in scope";
    const QString written = document->toString();
    // A made-up address for mystery would hide the problem, so the output is expected to fail the
    // namespace check while the other prefixes are bound.
    EXPECT_FALSE(isNamespaceWellFormed(written)) << "a prefix of unknown namespace stays unbound";
    EXPECT_TRUE(written.contains(QLatin1String("xmlns:media=\"urn:media\"")));
}

TEST(XmlNode, SpacingIsLayoutOnlyBetweenElements)
{
    // Each node of the root's content: E:<name>, T:<text>, C:<comment>.
    const auto contentOf = [](const XmlNodeRef& root) {
        QStringList out;
        for (const XmlNodeRef& child : root->children()) {
            if (child->isElement())
                out.append(QStringLiteral("E:") + child->name());
            else if (child->isText())
                out.append(QStringLiteral("T:") + child->text());
            else
                out.append(QStringLiteral("C:") + child->text());
        }
        return out.join(QLatin1Char('|'));
    };
    struct Row { const char* why; const char* xml; const char* content; };
    // Blanks around a comment show the rule best: in a p with no elements both stay, while between
    // a and b the same blanks vanish. In the last row the blank after x belongs to a run with text
    // and is kept, but the two after b form a blank run of their own and are dropped.
    const Row rows[] = {
        {"words between elements stay, with their spaces", "<p><b>x</b> and <i>y</i> </p>", "E:b|T: and |E:i"},
        {"spaces then a reference after an element", "<p><b>x</b> &amp; y</p>", "E:b|T: & y"},
        {"spaces around a comment in text-only content", "<p> <!--c--> </p>", "T: |C:c|T: "},
        {"spaces around a comment between elements", "<p><a/> <!--c--> <b/></p>", "E:a|C:c|E:b"},
        {"spaces before a section", "<p><a/> <![CDATA[x]]></p>", "E:a|T: x"},
        {"leading spaces before text", "<p>\n  text\n</p>", "T:\n  text\n"},
        {"only spaces", "<p>\n  \n</p>", "T:\n  \n"},
        {"spaces after text then an element", "<p>x <b/>  </p>", "T:x |E:b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const XmlNodeRef document = parseOk(QString::fromUtf8(r.xml));
        ASSERT_TRUE(document);
        EXPECT_EQ(contentOf(document->documentElement()), QString::fromUtf8(r.content));
    }
}

TEST(XmlNode, ANodeKeptOutlivesItsDocument)
{
    XmlNodeRef kept;
    {
        // The inner block releases the only handle to the document, leaving kept as the sole
        // handle into the tree.
        const XmlNodeRef document = parseOk(QStringLiteral("<r><t a='1'>x<b/></t><u/></r>"));
        kept = document->documentElement()->firstChild();
    }
    ASSERT_TRUE(kept);
    // A node keeps its descendants alive but not its ancestors, so parent() turns null once the
    // document is released.
    EXPECT_FALSE(kept->parent()) << "its document is gone";
    EXPECT_EQ(kept->toString(), QStringLiteral("<t a=\"1\">x<b/>\n</t>\n"));
    // Links inside the kept subtree still work; only the one leading out of it is cut.
    EXPECT_EQ(kept->children().at(1)->parent(), kept);

    // Taken into a tree of its own, and let go on another thread.
    const XmlNodeRef other = XmlNode::createDocument();
    // The node itself is attached, not a copy, so its parent changes from null to the new
    // document.
    other->appendChild(kept);
    EXPECT_EQ(kept->parent(), other);
    // The handle is moved into the lambda, which has to be mutable to reset it. The join makes
    // sure the release has finished before the tree is looked at again.
    std::thread([node = std::move(kept)]() mutable { node.reset(); }).join();
    // Only the test's handle was released; the new document still holds the node as its child.
    EXPECT_EQ(other->documentElement()->name(), QStringLiteral("t"));
}

TEST(XmlNode, NodesKeptFromManyDocumentsKeepTheirOwnContent)
{
    // Each document needs more than one chunk of node memory; the chunks of
    // the documents released serve the next ones, never a node still kept.
    QList<XmlNodeRef> kept;
    // Each document has 301 children, one n and 300 fillers, and its handle goes at the end of the
    // turn, so later documents are built while nodes of earlier ones are still held.
    for (int i = 0; i < 40; ++i) {
        QByteArray xml = "<r><n i='" + QByteArray::number(i) + "'>text " + QByteArray::number(i) + "</n>";
        for (int k = 0; k < 300; ++k)
            xml += "<filler k='" + QByteArray::number(k) + "'>f</filler>";
        const XmlNodeRef document = XmlNode::parse(xml + "</r>");
        ASSERT_TRUE(document);
        kept.append(document->documentElement()->firstChild());
        // Even turns keep a second node, from the far end of the document: 40 first children and
        // 20 last ones, 60 in all.
        if (i % 2 == 0)
            kept.append(document->documentElement()->children().last());
    }
    // The check waits until every document has been built and released, since a node overwritten
    // by a later document would show the damage only then. as_const keeps the loop from detaching
    // the list.
    for (const XmlNodeRef& node : std::as_const(kept)) {
        SCOPED_TRACE(node->toString().toStdString());
        ASSERT_EQ(node->attributes().size(), 1);
        // The attribute tells what the rest must be: the n with i='7' has to read "text 7", and
        // each kept filler is the last of its document, so its k is 299.
        const QString n = node->attributes().at(0).value;
        if (node->name() == QLatin1String("n"))
            EXPECT_EQ(node->firstChild()->text(), QStringLiteral("text ") + n);
        else
            EXPECT_EQ(n, QStringLiteral("299"));
    }
}
