/*
 * Checks how a package item reads an XML node into a list of elements, edits that list by name and
 * writes it back under a parent node. Input passes through itemRootOf, and output mostly through
 * writtenUnder, so expectations on written items are exact strings. Two small subclasses lift
 * protected helpers to public, and one of them also overrides the reading hooks. An item's error
 * status outlasts the write that caused it, so the order of writes and checks inside a test
 * matters.
 */
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTXmlPackageItem.h"
#include "MetadataTestHelpers.h"

#include <gtest/gtest.h>

using namespace ZNTMetadataLib;

namespace {

XmlNodeRef itemRootOf(const QString& text)
{
    // Text that does not parse gives a null document, which is passed on as a null root instead of
    // being dereferenced.
    const XmlNodeRef document = XmlNode::parse(text);
    return document ? document->documentElement() : nullptr;
}

// An item that reads only "navPoint" children of a "navMap" node, as the
// NCX items narrow the generic reading.
class NarrowItem : public ZNTXmlPackageItem {
public:
    // Reading starts here and not in a base constructor, because virtual calls made while the base
    // is being built would not reach the overrides below.
    explicit NarrowItem(const XmlNodeRef& node) { p_readNode(node); }
    using ZNTXmlPackageItem::p_getNamedAttribute;
    using ZNTXmlPackageItem::p_namedElement;
    using ZNTXmlPackageItem::p_setNamedElement;
    using ZNTXmlPackageItem::p_setNamedElements;

protected:
    bool p_canParseNode(const XmlNodeRef& node) const override { return p_isNamed(node, u"navMap"); }
    std::optional<QStringList> p_itemNames() const override { return QStringList{QStringLiteral("navPoint")}; }
    // The namespace is checked as well as the name: a navPoint bound to urn:other is skipped
    // although its local name matches.
    QStringList p_namespaces() const override { return {QStringLiteral("urn:ncx")}; }
};

class NamedItem : public ZNTXmlPackageItem {
public:
    explicit NamedItem(const QString& name) : ZNTXmlPackageItem(name) {}
    using ZNTXmlPackageItem::p_getNamedAttribute;
    using ZNTXmlPackageItem::p_namedElement;
    using ZNTXmlPackageItem::p_namedElements;
    using ZNTXmlPackageItem::p_setNamedElement;
    using ZNTXmlPackageItem::p_setNamedElements;
};

QString writtenUnder(ZNTXmlPackageItem& item)
{
    // A new holder on each call means the string shows this write alone; a bare <holder/> tells
    // that nothing was written.
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    item.toXml(holder);
    return holder->toString();
}

ZNTMetadataElementRef newElement(const char* name, const char* value = nullptr)
{
    auto e = std::make_shared<ZNTMetadataElement>(QString::fromUtf8(name));
    // With value left null, setValue is not called at all, which differs from giving the element
    // an empty value.
    if (value)
        e->setValue(QString::fromUtf8(value));
    return e;
}

QStringList names(const ZNTMetadataElementList& list)
{
    QStringList out;
    for (const auto& e : list)
        out.append(e->name());
    return out;
}

} // namespace

TEST(PackageItem, GenericItemReadsEveryChildElement)
{
    auto item = std::make_shared<ZNTXmlPackageItem>(itemRootOf(QStringLiteral("<x a='1'>own text<y>1</y><!-- c --><z b='2'>2</z></x>")));
    ASSERT_TRUE(item->isValid());
    EXPECT_EQ(dumpItem(item),
              QStringLiteral("x[a=1]=<none> {y[]=\"1\", z[b=2]=\"2\"}"))
        << "the node's own text is not the root's value; comments are not elements";

    ZNTXmlPackageItem named(QStringLiteral("metadata"));
    EXPECT_EQ(named.rootID(), QStringLiteral("metadata"));
    EXPECT_TRUE(named.elements().isEmpty());
    EXPECT_EQ(writtenUnder(named), QStringLiteral("<holder>\n  <metadata/>\n</holder>\n"));

    // Braces are needed: with parentheses this line would declare a function taking a function,
    // not an item built from a null node.
    ZNTXmlPackageItem fromNothing{XmlNodeRef()};
    EXPECT_FALSE(fromNothing.isValid());
    EXPECT_EQ(fromNothing.rootID(), QString());
    EXPECT_EQ(writtenUnder(fromNothing), QStringLiteral("<holder/>\n"));
}

TEST(PackageItem, HooksNarrowWhatIsRead)
{
    // The root passed in is ncx, which p_canParseNode turns down, so the item has to find navMap
    // among its children.
    NarrowItem item(itemRootOf(QStringLiteral(
        "<ncx xmlns='urn:ncx'><head/><navMap id='m'>text<navPoint id='1'/><NAVPOINT id='2'/><navLabel/>"
        "<x:navPoint xmlns:x='urn:other' id='foreign'/></navMap></ncx>")));
    ASSERT_TRUE(item.isValid()) << "a direct child is taken when the node is not";
    EXPECT_EQ(item.rootID(), QStringLiteral("navMap"));
    // The attribute is stored as id and found as ID, so the lookup ignores case.
    EXPECT_EQ(item.p_getNamedAttribute(QStringLiteral("ID")), QStringLiteral("m"));
    EXPECT_EQ(item.p_getNamedAttribute(QStringLiteral("missing")), QString());
    EXPECT_EQ(names(item.elements()), QStringList({"navPoint", "NAVPOINT"}))
        << "local names in any case; a navPoint of a foreign namespace is not ours";

    NarrowItem nothing(itemRootOf(QStringLiteral("<ncx><head><navMap/></head></ncx>")));
    EXPECT_FALSE(nothing.isValid()) << "grandchildren are never searched";
    EXPECT_EQ(nothing.p_getNamedAttribute(QStringLiteral("id")), QString());
}

TEST(PackageItem, NamedElements)
{
    NamedItem item(QStringLiteral("metadata"));
    // elements() gives access to the item's live list, so assigning to it replaces the content.
    item.elements() = {newElement("title", "T"), newElement("creator", "old"), newElement("subject", "S")};
    auto given = newElement("whatever", "A");
    given->setAttribute(Pair(QStringLiteral("opf:role"), QStringLiteral("aut")));
    // With true, the old creator is removed first and the given elements go to the end under the
    // name asked for: title, creator, subject becomes title, subject, creator, creator. Their own
    // names, whatever and other, are not used.
    item.p_setNamedElements(QStringLiteral("creator"), true, {given, newElement("other", "B")});
    EXPECT_EQ(names(item.elements()), QStringList({"title", "subject", "creator", "creator"}));
    EXPECT_EQ(item.elements().at(2)->toString(), QStringLiteral("A"));
    // One attribute was set before the call and this one after it, so a count of 2 is possible
    // only with a shared list.
    given->setAttribute(Pair(QStringLiteral("opf:file-as"), QStringLiteral("X")));
    EXPECT_EQ(item.elements().at(2)->attributesCount(), 2) << "the new element shares the given attribute list";

    // With false the existing ones stay: two creators plus this one make 3, whatever the case of
    // the name.
    item.p_setNamedElements(QStringLiteral("CREATOR"), false, {newElement("x", "C")});
    EXPECT_EQ(item.p_namedElements(QStringLiteral("creator")).size(), 3);
    item.p_setNamedElements(QStringLiteral("creator"), true, {});
    EXPECT_EQ(names(item.elements()), QStringList({"title", "subject"}));

    // Unlike the list setter, the single one looks at the element's own name: a subject offered as
    // title changes nothing, while TITLE is accepted.
    item.p_setNamedElement(QStringLiteral("title"), newElement("subject", "ignored"));
    EXPECT_EQ(item.p_namedElement(QStringLiteral("title"))->toString(), QStringLiteral("T"));
    item.p_setNamedElement(QStringLiteral("title"), newElement("TITLE", "new"));
    EXPECT_EQ(names(item.elements()), QStringList({"TITLE", "subject"})) << "replaced in place";
    // Null is ignored and does not remove the title.
    item.p_setNamedElement(QStringLiteral("title"), nullptr);
    EXPECT_EQ(item.elements().size(), 2);

    item.setElements({newElement("a"), nullptr, newElement(""), newElement("b")});
    EXPECT_EQ(names(item.elements()), QStringList({"a", "b"})) << "null and unnamed entries are left out";
    // The argument can be the very list being replaced, so a setter that emptied its list before
    // reading the argument would lose everything here.
    item.setElements(item.elements());
    EXPECT_EQ(names(item.elements()), QStringList({"a", "b"})) << "handing back its own list keeps it";
}

TEST(PackageItem, RefusedElementsAreLeftOutAndReported)
{
    ZNTXmlPackageItem item(QStringLiteral("manifest"));
    item.elements() = {newElement("item", "1"), newElement("bad name", "2"), newElement("item", "3")};
    const QString out = writtenUnder(item);
    EXPECT_EQ(out, QStringLiteral("<holder>\n  <manifest>\n    <item>1</item>\n    <item>3</item>\n  </manifest>\n</holder>\n"));
    EXPECT_EQ(item.error(), XmlNode::kRefusedNameError);
    // With the bad element gone the second write has nothing to refuse, so the error still seen
    // comes from the first.
    item.elements().removeAt(1);
    writtenUnder(item);
    EXPECT_EQ(item.error(), XmlNode::kRefusedNameError) << "writing never resets the status";
    item.defaultStatus();
    EXPECT_EQ(item.error(), 0);

    ZNTXmlPackageItem badRoot(QStringLiteral("bad root"));
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    // A refused root name makes the whole write fail, whereas a refused child is merely skipped
    // and its neighbours are written.
    EXPECT_FALSE(badRoot.toXml(holder));
    EXPECT_TRUE(holder->children().isEmpty());
    EXPECT_EQ(badRoot.error(), XmlNode::kRefusedNameError);
    EXPECT_TRUE(item.toXml(nullptr)) << "no parent: nothing written, nothing to report";
}
