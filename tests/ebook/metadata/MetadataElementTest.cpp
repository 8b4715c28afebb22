/*
 * Checks a single metadata element apart from any package: its value as text, its attribute list,
 * and its conversion to and from an XML node. Writing tests hang the element under a throwaway
 * parent node and compare the parent's text, while reading tests parse a snippet and compare a
 * text dump of the resulting element. The tests share no state, so they can run in any order.
 * Between them they fix two rules that callers lean on: a missing value differs from an empty one,
 * and a refused element leaves its parent untouched.
 */
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTMetadataElement.h"
#include "MetadataTestHelpers.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace ZNTMetadataLib;

namespace {

// Text that does not parse gives null, so callers assert on the result before they use it. They go
// on using the element after the local reference to its document is gone.
XmlNodeRef firstElement(const QString& text)
{
    const XmlNodeRef document = XmlNode::parse(text);
    return document ? document->documentElement() : nullptr;
}

// The result of toXml() is not looked at here. An element that was refused shows up as a holder
// without children, which then fails the comparison with the expected text.
QString writtenElement(const ZNTMetadataElement& element)
{
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    element.toXml(holder);
    return holder->toString();
}

} // namespace

TEST(MetadataElement, NameValueAndValidity)
{
    const ZNTMetadataElement date(QStringLiteral("dc:date"));
    EXPECT_EQ(date.name(), QStringLiteral("dc:date"));
    EXPECT_TRUE(date.isValid());
    EXPECT_FALSE(date.value().isValid()) << "none, not the empty text";
    EXPECT_EQ(date.attributesCount(), 0);
    // QString compares null and empty text as equal, so this line fixes just the text. The check
    // of value().isValid() above is what tells a missing value from an empty one.
    EXPECT_EQ(date.toString(), QString());
    // The name decides validity: the element above is valid without a value, this one is not
    // because its name is empty.
    EXPECT_FALSE(ZNTMetadataElement(QString()).isValid());

    struct Row { const char* why; QVariant value; const char* text; };
    // The text form of a value must not depend on locale or on binary rounding: 0.1 has to come
    // out as "0.1" without further digits, and a date as year-month-day with leading zeros.
    const Row rows[] = {
        {"text", QStringLiteral("Dune"), "Dune"},
        {"empty text", QString(), ""},
        {"integer", 42, "42"},
        {"real, shortest form", 0.1, "0.1"},
        {"boolean", true, "true"},
        {"date", QDate(1965, 8, 1), "1965-08-01"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTMetadataElement e(QStringLiteral("x"));
        e.setValue(r.value);
        EXPECT_EQ(e.toString(), QString::fromUtf8(r.text));
    }
}

TEST(MetadataElement, AttributesByNameAndIndex)
{
    ZNTMetadataElement e(QStringLiteral("meta"));
    e.setAttribute(Pair(QStringLiteral("id"), QStringLiteral("a")));
    // Replacing takes over the whole pair, not just the value: after this call the stored name is
    // "ID", as the next checks show.
    e.setAttribute(Pair(QStringLiteral("ID"), QStringLiteral("b")));
    ASSERT_EQ(e.attributesCount(), 1) << "names compare without regard to case";
    // The cast picks the lookup by index, since the same function also accepts a name.
    EXPECT_EQ(e.getAttribute(qint64(0))->left.toString(), QStringLiteral("ID"));
    EXPECT_EQ(e.getAttributeValue(QStringLiteral("Id")).toString(), QStringLiteral("b"));

    ZNTMetadataElement order(QStringLiteral("meta"));
    order.setAttribute(Pair(QStringLiteral("a"), 1));
    order.setAttribute(Pair(QStringLiteral("b"), 2));
    // The list is now (a, 3), (b, 2): the third call overwrote the entry at index 0 instead of
    // adding one at the end.
    order.setAttribute(Pair(QStringLiteral("a"), 3));
    EXPECT_EQ(order.getAttributeValue(qint64(0)).toInt(), 3) << "a replaced pair keeps its place";
    EXPECT_EQ(order.getAttributeValue(qint64(1)).toInt(), 2);
    EXPECT_EQ(order.indexOfAttribute(QStringLiteral("B")), 1);
    EXPECT_EQ(order.indexOfAttribute(QStringLiteral("c")), -1);

    // The two nearest bad indexes are tried: -1, and the count itself, here 2, which is one past
    // the last entry. Reading there gives null or an invalid value, and removing there changes
    // nothing.
    for (qint64 outside : {qint64(-1), order.attributesCount()}) {
        EXPECT_FALSE(order.getAttribute(outside));
        EXPECT_FALSE(order.getAttributeValue(outside).isValid());
        order.removeAttribute(outside);
        EXPECT_EQ(order.attributesCount(), 2);
    }
    // Removal closes the gap, so "b" moves from index 1 to index 0. Indexes taken before a removal
    // must not be reused after it.
    order.removeAttribute(0);
    EXPECT_EQ(order.getAttribute(qint64(0))->left.toString(), QStringLiteral("b"));

    ZNTMetadataElement none(QStringLiteral("x"));
    none.setAttribute(Pair(QVariant(), QStringLiteral("1")));
    none.setAttribute(Pair(QVariant(), QStringLiteral("2")));
    EXPECT_EQ(none.attributesCount(), 2) << "a pair without name is never found, so always appended";
    EXPECT_EQ(none.indexOfAttribute(QVariant()), -1);
}

TEST(MetadataElement, SharedAttributeListsSeeEachOthersChanges)
{
    ZNTMetadataElement first(QStringLiteral("a"));
    ZNTMetadataElement second(QStringLiteral("b"));
    // The list itself is handed over, not a copy, so the attribute set through the first element
    // below is visible through the second.
    second.setElementAttributes(first.elementAttributes());
    first.setAttribute(Pair(QStringLiteral("opf:role"), QStringLiteral("aut")));
    EXPECT_EQ(second.getAttributeValue(QStringLiteral("opf:role")).toString(), QStringLiteral("aut"));
    // Passing null also ends the sharing for this element, and its count can still be asked for
    // afterwards.
    second.setElementAttributes(nullptr);
    EXPECT_EQ(second.attributesCount(), 0) << "none gives an empty list";
}

TEST(MetadataElement, WritesOneCompleteNode)
{
    ZNTMetadataElement creator(QStringLiteral("dc:creator"), QStringLiteral("Jane Doe"),
                               {Pair(QStringLiteral("opf:role"), QStringLiteral("aut")),
                                Pair(QStringLiteral("opf:file-as"), QStringLiteral("Doe"))});
    EXPECT_EQ(writtenElement(creator), QStringLiteral("<holder>\n  <dc:creator opf:role=\"aut\" opf:file-as=\"Doe\">Jane Doe</dc:creator>\n</holder>\n"));

    // Without a value the element is written as a self-closing tag; an invalid QVariant does not
    // turn into empty text between two tags.
    ZNTMetadataElement meta(QStringLiteral("meta"), QVariant(),
                            {Pair(QStringLiteral("name"), QStringLiteral("cover")), Pair(QStringLiteral("content"), QStringLiteral("img1"))});
    EXPECT_EQ(writtenElement(meta), QStringLiteral("<holder>\n  <meta name=\"cover\" content=\"img1\"/>\n</holder>\n"));

    EXPECT_FALSE(creator.toXml(nullptr)) << "no parent: nothing";

    // One holder serves both refused writes, so the last check of the test covers the two of them
    // together.
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    qint64 error = 0;
    EXPECT_FALSE(ZNTMetadataElement(QStringLiteral("bad name"), QStringLiteral("v")).toXml(holder, &error));
    EXPECT_EQ(error, XmlNode::kRefusedNameError);
    // Here the element name is fine and the refusal comes from an attribute name with a space. The
    // element must still not appear under the holder without that attribute.
    ZNTMetadataElement badAttribute(QStringLiteral("good"), QStringLiteral("v"), {Pair(QStringLiteral("a b"), QStringLiteral("1"))});
    // Reset so that the code left by the first refusal cannot satisfy the second check.
    error = 0;
    EXPECT_FALSE(badAttribute.toXml(holder, &error));
    EXPECT_EQ(error, XmlNode::kRefusedNameError);
    EXPECT_TRUE(holder->children().isEmpty()) << "a refused element leaves nothing half-written";
}

// The value is the text a node starts with. A child element or a comment in first place means no
// value, even when text follows later. The useLocalName flag strips the prefix from the element
// name alone; attribute names such as xml:lang keep theirs in both modes.
TEST(MetadataElement, ReadsOneNode)
{
    struct Row {
        const char* why;
        const char* xml;
        bool useLocalName;
        const char* dump;
    };
    const Row rows[] = {
        {"local name; a declaration is an attribute", "<dc:title xmlns:dc='urn:dc' xml:lang='en'>Dune</dc:title>", true, "title[xmlns:dc=urn:dc;xml:lang=en]=\"Dune\""},
        {"written name", "<dc:title xmlns:dc='urn:dc' xml:lang='en'>Dune</dc:title>", false, "dc:title[xmlns:dc=urn:dc;xml:lang=en]=\"Dune\""},
        {"nested element is not read", "<navLabel><text>Chapter</text></navLabel>", true, "navLabel[]=<none>"},
        {"empty node has no value", "<meta name='x'/>", true, "meta[name=x]=<none>"},
        {"a comment first: no value", "<text><!-- c -->later</text>", true, "text[]=<none>"},
        {"white space that is the content", "<x>  </x>", true, "x[]=\"  \""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const XmlNodeRef node = firstElement(QString::fromUtf8(r.xml));
        ASSERT_TRUE(node);
        EXPECT_EQ(dumpElement(ZNTMetadataElement::createWithXmlNode(node, r.useLocalName)), QString::fromUtf8(r.dump));
    }
    // Null in gives null out, not an element with an empty name.
    EXPECT_FALSE(ZNTMetadataElement::createWithXmlNode(nullptr, true));
}
