#include "ebook/metadata/DublinCoreKeys.h"
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "MetadataTestHelpers.h"

#include <gtest/gtest.h>

using namespace ZNTMetadataLib;
using ZNTDublinCoreLib::ZNTDublinCoreSet;

namespace {

XmlNodeRef rootOf(const QString& text)
{
    const XmlNodeRef document = XmlNode::parse(text);
    return document ? document->documentElement() : nullptr;
}

ZNTMetadataElementRef element(const char* name, const char* value)
{
    return std::make_shared<ZNTMetadataElement>(QString::fromUtf8(name), QString::fromUtf8(value));
}

QStringList values(const ZNTMetadataElementList& list)
{
    QStringList out;
    for (const auto& e : list)
        out.append(e->toString());
    return out;
}

QString written(ZNTDCElementsSet& set, const XmlNodeRef& target)
{
    const XmlNodeRef document = XmlNode::createDocument();
    document->appendChild(target);
    set.toXml(target);
    return document->toString();
}

const char* const kDcDeclaration = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

} // namespace

TEST(DublinCoreKeys, TheOneListOfKeys)
{
    const QStringList keys = ZNTDublinCoreLib::dcElementKeys();
    EXPECT_EQ(keys, QStringList({"accrualmethod", "accrualperiodicity", "accrualpolicy", "audience", "contributor",
                                 "coverage", "creator", "date", "description", "format", "identifier",
                                 "instructionalmethod", "language", "provenance", "publisher", "relation", "rights",
                                 "rightsholder", "source", "subject", "title", "type"}));
    QStringList changed = ZNTDublinCoreLib::dcElementKeys();
    changed.clear();
    EXPECT_EQ(ZNTDublinCoreLib::dcElementKeys(), keys) << "a new list on every call";
    EXPECT_EQ(ZNTDublinCoreLib::dcStandardName(QStringLiteral("RIGHTSHOLDER")), QStringLiteral("rightsHolder"));
    EXPECT_EQ(ZNTDublinCoreLib::dcStandardName(QStringLiteral("Title")), QStringLiteral("title"));
    EXPECT_EQ(ZNTDublinCoreLib::dcStandardName(QStringLiteral("dc:title")), QString());
}

TEST(DublinCoreElementsSet, ReadsDublinCoreElementsByLocalNameAndNamespace)
{
    ZNTDCElementsSet set(rootOf(QStringLiteral(
        "<metadata xmlns='http://www.idpf.org/2007/opf' xmlns:dc='http://purl.org/dc/elements/1.1/'"
        " xmlns:terms='http://purl.org/dc/terms/' xmlns:other='urn:other'>"
        "<dc:Title>Dune</dc:Title><terms:rightsHolder>Estate</terms:rightsHolder><meta name='x'/>"
        "<other:title>Not ours</other:title><creator>Unprefixed</creator><!-- c --></metadata>")), true);
    ASSERT_TRUE(set.isValid());
    EXPECT_EQ(values(set.title()), QStringList({"Dune"}));
    EXPECT_EQ(set.valueCount(QStringLiteral("TITLE")), 1);
    EXPECT_EQ(values(set.rightsHolder()), QStringList({"Estate"}));
    EXPECT_EQ(values(set.creator()), QStringList({"Unprefixed"})) << "in the namespace of the metadata itself";
    EXPECT_EQ(set.elements().size(), 3) << "a title of a foreign namespace and the meta are not Dublin Core";
    EXPECT_EQ(set.elements().at(0)->name(), QStringLiteral("title")) << "the standard spelling, whatever was read";
    EXPECT_FALSE(set.hasValue(QStringLiteral("subject")));
    EXPECT_TRUE(set.subject().isEmpty());

    const QString out = written(set, XmlNode::createElement(QStringLiteral("metadata")));
    EXPECT_TRUE(out.contains(QLatin1String("<dc:title>Dune</dc:title>")));
    EXPECT_TRUE(out.contains(QLatin1String("<dc:rightsHolder>Estate</dc:rightsHolder>")));
    EXPECT_TRUE(isNamespaceWellFormed(out));

    ZNTDCElementsSet onlyOthers(rootOf(QStringLiteral("<metadata><meta/><extra>x</extra></metadata>")));
    EXPECT_TRUE(onlyOthers.isValid());
    EXPECT_TRUE(onlyOthers.elements().isEmpty());
}

TEST(DublinCoreElementsSet, SettersReplaceAKeyAndMoveItToTheEnd)
{
    ZNTDCElementsSet set;
    set.setTitle({element("title", "First")});
    set.setTitle({element("subject", "Second")});
    set.setCreator({element("creator", "A"), element("creator", "B")});
    set.setRightsHolder({element("x", "R")});
    EXPECT_EQ(values(set.title()), QStringList({"Second"}));
    set.setTitle(set.title());
    QStringList order;
    for (const auto& e : set.elements())
        order.append(e->name());
    EXPECT_EQ(order, QStringList({"creator", "creator", "rightsHolder", "title"}));
    set.setCreator({});
    EXPECT_EQ(set.valueCount(QStringLiteral("creator")), 0);

    const QString out = written(set, XmlNode::createElement(QStringLiteral("metadata")));
    EXPECT_EQ(out, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata %1>\n"
                                  "  <dc:rightsHolder>R</dc:rightsHolder>\n  <dc:title>Second</dc:title>\n</metadata>\n")
                       .arg(QLatin1String(kDcDeclaration)));
}

TEST(DublinCoreElementsSet, WritesIntoMetadataOrIntoItsOwnElement)
{
    ZNTDCElementsSet set;
    set.setTitle({element("title", "T")});

    const QString intoOther = written(set, XmlNode::createElement(QStringLiteral("record")));
    EXPECT_EQ(intoOther, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<record>\n  <metadata %1>\n"
                                        "    <dc:title>T</dc:title>\n  </metadata>\n</record>\n")
                             .arg(QLatin1String(kDcDeclaration)));

    XmlNodeRef declared = XmlNode::createElement(QStringLiteral("rdf"));
    declared->setAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.0/"));
    const QString intoDeclared = written(set, declared);
    EXPECT_TRUE(intoDeclared.contains(QLatin1String("<rdf xmlns:dc=\"http://purl.org/dc/elements/1.0/\">\n  <dc:title>")))
        << "a declaring node takes the elements; its declaration stays";

    set.elements().append(element("bad name", "x"));
    set.elements().append(element("date", "2001"));
    const QString withRefused = written(set, XmlNode::createElement(QStringLiteral("metadata")));
    EXPECT_TRUE(withRefused.contains(QLatin1String("<dc:date>2001</dc:date>")));
    EXPECT_EQ(set.error(), XmlNode::kRefusedNameError);
}

TEST(DublinCoreSet, ValuesEnterThroughOneRule)
{
    ZNTDublinCoreSet set;
    set.setSubject(QStringLiteral("a"));
    set.setSubject(QStringLiteral("b"));
    set.setSubject(QStringList({"c", "d"}));
    set.setSubject(QStringLiteral("e"));
    EXPECT_EQ(set.subject(), QStringList({"c", "d", "e"}));

    set.setValueForKey(QStringLiteral("TITLE"), QStringLiteral("T"));
    set.setValueForKey(QStringLiteral("dc:title"), QStringLiteral("dropped"));
    set.setValueForKey(QStringLiteral("subtitle"), QStringLiteral("dropped"));
    EXPECT_EQ(set.title(), QStringList({"T"}));
    EXPECT_FALSE(set.data().hasKey(QStringLiteral("subtitle")));

    set.setDate(QVariantList({1, 2.5}));
    EXPECT_EQ(set.date(), QStringList({"1", "2.5"}));
    set.setType(QStringLiteral("Book"));
    set.setType(QVariant());
    EXPECT_EQ(set.type(), QStringList({"Book", ""}));
    set.setRights(QStringList());
    EXPECT_TRUE(set.rights().isEmpty());
    EXPECT_TRUE(set.creator().isEmpty());

    EXPECT_EQ(set.objectDescription(), QStringLiteral("subject:c|d|e\ntitle:T\ndate:1|2.5\ntype:Book|\nrights:"))
        << "keys in their standard spelling, in the order first set";
}

TEST(DublinCoreSet, MergesDictionariesAndReadsXml)
{
    ZNTDublinCoreSet set;
    set.setTitle(QStringLiteral("T"));
    Dictionary more = Dictionary::create();
    more.setValue(QStringLiteral("title"), QStringLiteral("X"));
    more.setValue(QStringLiteral("foo"), QStringLiteral("Y"));
    set.setData(more);
    EXPECT_EQ(set.title(), QStringList({"T", "X"}));
    EXPECT_FALSE(set.data().hasKey(QStringLiteral("foo")));
    set.setData(Dictionary());
    EXPECT_TRUE(set.isValid());

    ZNTDublinCoreSet fromXml(rootOf(QStringLiteral(
        "<oai_dc:dc xmlns:oai_dc='urn:oai' xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:x='urn:x'>"
        "<dc:creator>A</dc:creator><dc:creator>B</dc:creator><dc:title>T</dc:title>"
        "<extra>x</extra><x:subject>foreign</x:subject><dc:subject/><dc:description><b>x</b></dc:description></oai_dc:dc>")));
    EXPECT_EQ(fromXml.creator(), QStringList({"A", "B"}));
    EXPECT_EQ(fromXml.title(), QStringList({"T"}));
    EXPECT_EQ(fromXml.data().count(), 2);
    ZNTDublinCoreSet fromNothing{XmlNodeRef()};
    EXPECT_EQ(fromNothing.data().count(), 0);
}
