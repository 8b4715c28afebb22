/*
 * Checks the NCX model, from a whole package down to its labels, targets, points and lists.
 * Package tests start from fixtures or inline text, look at the model through its getters, and
 * then write it, read the result back and compare both models. Item tests skip the package: they
 * build an item from a node or by its setters and compare the text it writes under a holder node.
 * Together they fix what is matched by name and namespace, which parts are ignored, the order in
 * which parts are written, and what happens when one part is refused.
 */
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "MetadataTestHelpers.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace ZNTMetadataLib;
using namespace ZNTNCXLib;

namespace {

XmlNodeRef ncxRootOf(const QString& text)
{
    const XmlNodeRef document = XmlNode::parse(text);
    return document ? document->documentElement() : nullptr;
}

// Takes the first label and ignores further ones. No label, or a label without a text element,
// gives empty text, so a point without a label can still be listed.
QString labelText(const ZNTNCXDescriptorList& labels)
{
    if (labels.isEmpty() || !labels.first()->text())
        return QString();
    return labels.first()->text()->toString();
}

// Gives empty text when the point or target has no content element, so the caller needs no check
// of its own.
QString src(const ZNTMetadataElementRef& content)
{
    return content ? content->getAttributeValue(QStringLiteral("src")).toString() : QString();
}

// The table of contents as the reader window takes it: label text and
// source of every point, indented by depth.
QString toc(ZNTNCXNavPointList& points, int depth = 0)
{
    QString out;
    for (const ZNTNCXNavPointRef& point : points) {
        out += QString(depth * 2, QLatin1Char(' ')) + labelText(point->navLabels()) + QLatin1String(" -> ") + src(point->content()) + QLatin1Char('\n');
        // The children are listed right after their parent, one level deeper, so the lines come in
        // document order. A point without children adds nothing here and ends the recursion.
        out += toc(point->navPoints(), depth + 1);
    }
    return out;
}

// The result of toXml() is dropped on purpose of comparison by text: an item that writes nothing
// leaves "<holder/>". Tests that need the result call toXml() themselves.
QString writtenItem(ZNTXmlPackageItem& item)
{
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    item.toXml(holder);
    return holder->toString();
}

void expectNcxRoundTrip(ZNTNCXPackage& package)
{
    // Writing has to come before the error check below, because writing is the step that can set
    // the error.
    const QString out = package.toString();
    EXPECT_TRUE(isNamespaceWellFormed(out)) << out.toStdString();
    EXPECT_EQ(package.error(), 0);
    ZNTNCXPackage back(out);
    // A failed ASSERT leaves this helper alone, not the test that called it, and it compiles just
    // in functions that return void.
    ASSERT_TRUE(back.isValid()) << out.toStdString();
    EXPECT_EQ(dumpNcx(back), dumpNcx(package));
    // Writing the model that was read back must give the same text again, so repeated saving does
    // not add declarations or reorder parts.
    EXPECT_EQ(back.toString(), out);
}

} // namespace

TEST(NcxPackage, NewDocument)
{
    ZNTNCXPackage package;
    ASSERT_TRUE(package.isValid());
    EXPECT_EQ(package.version(), QStringLiteral("2005-1"));
    EXPECT_EQ(package.fileExtension(), QStringLiteral("ncx"));
    EXPECT_EQ(package.rootID(), QStringLiteral("ncx"));
    // A new document starts with these four parts in place but empty. Title and author stay null
    // until they are set, and so do not appear in the text below.
    ASSERT_TRUE(package.head() && package.navMap() && package.navList() && package.pageList());
    EXPECT_TRUE(package.head()->elements().isEmpty());
    EXPECT_FALSE(package.docTitle());
    EXPECT_FALSE(package.docAuthor());
    // The whole text is compared, which also fixes the order: version before the namespace, and
    // the page list before the navigation list, although neither has entries yet.
    EXPECT_EQ(package.toString(), QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ncx version=\"2005-1\" xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">\n"
        "  <head/>\n  <navMap/>\n  <pageList/>\n  <navList/>\n</ncx>\n"));
}

TEST(NcxPackage, ReadsNestedPointsAndPageLists)
{
    ZNTNCXPackage package{FolderItem(fixturePath(QStringLiteral("nested_pagelist.ncx")))};
    ASSERT_TRUE(package.isValid());
    EXPECT_EQ(package.xmlNameSpace(), QString(kNcxNamespace));
    EXPECT_EQ(package.head()->elements().size(), 2);
    EXPECT_EQ(package.docTitle()->text()->toString(), QStringLiteral("Nested Book"));
    ASSERT_EQ(package.docAuthors().size(), 2) << "every docAuthor is kept";
    // docAuthor() hands out a single author even when several are held; the others are reached by
    // index through docAuthors().
    EXPECT_EQ(package.docAuthor()->text()->toString(), QStringLiteral("First Author"));
    EXPECT_EQ(package.docAuthors().at(1)->image()->getAttributeValue(QStringLiteral("src")).toString(), QStringLiteral("second.png"));

    auto map = package.navMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(labelText(map->navLabels()), QStringLiteral("Contents"));
    // Four levels deep, with a return to level two and then to the top, so that both going down
    // and coming back up are covered.
    EXPECT_EQ(toc(map->navPoints()), QStringLiteral(
        "Part One -> part1.xhtml\n"
        "  Chapter One -> ch1.xhtml\n"
        "    Section One -> ch1.xhtml#s1\n"
        "      Deepest -> ch1.xhtml#deep\n"
        "  Chapter Two -> ch2.xhtml\n"
        "Part Two -> part2.xhtml\n"));
    const ZNTNCXNavPointRef part = map->navPoints().first();
    EXPECT_EQ(part->id(), QStringLiteral("p1"));
    EXPECT_EQ(part->classID(), QStringLiteral("part"));
    EXPECT_EQ(part->playOrder(), QStringLiteral("1"));
    // Walks Part One, Chapter One, Section One: the first child is taken at each step.
    const auto section = part->navPoints().first()->navPoints().first();
    EXPECT_EQ(section->navLabels().first()->audio()->getAttributeValue(QStringLiteral("clipEnd")).toString(), QStringLiteral("0:00:05"));

    auto pages = package.pageList();
    ASSERT_TRUE(pages && pages->navInfo());
    EXPECT_EQ(pages->navInfo()->text()->toString(), QStringLiteral("Pages of the print edition"));
    ASSERT_EQ(pages->targets().size(), 2);
    const ZNTNCXTargetItemRef page = pages->targets().at(1);
    EXPECT_EQ(page->id(), QStringLiteral("page-12"));
    // The value comes back as a number, while playOrder next to it stays the text of the
    // attribute.
    EXPECT_EQ(page->value(), 12);
    EXPECT_EQ(page->type(), QStringLiteral("normal"));
    EXPECT_EQ(page->playOrder(), QStringLiteral("8"));
    EXPECT_EQ(labelText(page->navLabels()), QStringLiteral("12"));
    EXPECT_EQ(src(page->content()), QStringLiteral("ch1.xhtml#p12"));
    ASSERT_TRUE(package.navList());
    EXPECT_EQ(src(package.navList()->targets().first()->content()), QStringLiteral("ch1.xhtml#fig1"));

    const QString out = package.toString();
    // The indentation is part of the expected text, so this also checks that a target sits two
    // levels below the root and that its label comes before its content.
    EXPECT_TRUE(out.contains(QLatin1String(
        "    <pageTarget id=\"page-12\" value=\"12\" type=\"normal\" playOrder=\"8\">\n"
        "      <navLabel>\n        <text>12</text>\n      </navLabel>\n"
        "      <content src=\"ch1.xhtml#p12\"/>\n    </pageTarget>\n")))
        << out.toStdString();
    EXPECT_LT(out.indexOf(QLatin1String("<pageList")), out.indexOf(QLatin1String("<navList"))) << "the order of the standard";
    expectNcxRoundTrip(package);
}

TEST(NcxPackage, PrefixedNcxGivesItsTableOfContents)
{
    ZNTNCXPackage prefixed{FolderItem(fixturePath(QStringLiteral("prefixed.ncx")))};
    ASSERT_TRUE(prefixed.isValid());
    ASSERT_TRUE(prefixed.navMap());
    EXPECT_EQ(prefixed.docTitle()->text()->toString(), QStringLiteral("Prefixed Book"));
    EXPECT_EQ(prefixed.head()->elements().size(), 1);
    EXPECT_EQ(toc(prefixed.navMap()->navPoints()), QStringLiteral("Alpha -> a.xhtml\n  Alpha One -> a.xhtml#1\nBeta -> b.xhtml\n"));
    // The element is stored under its local name; the prefix used in the source document is
    // dropped on reading.
    EXPECT_EQ(prefixed.navMap()->root()->name(), QStringLiteral("navMap"));

    const QString out = prefixed.toString();
    // The old prefix declaration stays on the root as an ordinary attribute, and the same
    // namespace is added as the default one, since the elements are now written without a prefix.
    EXPECT_TRUE(out.contains(QLatin1String("<ncx xmlns:ncx=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">")))
        << out.toStdString();
    expectNcxRoundTrip(prefixed);

    // The map in the foreign namespace stands first and holds a point without an id, so taking it
    // by local name alone would make the checks below fail.
    ZNTNCXPackage foreign(QStringLiteral(
        "<ncx xmlns='http://www.daisy.org/z3986/2005/ncx/' xmlns:x='urn:other'><x:navMap><navPoint/></x:navMap>"
        "<NAVMAP><navPoint id='caps'/></NAVMAP></ncx>"));
    ASSERT_TRUE(foreign.navMap()) << "names in another letter case are recognised";
    EXPECT_EQ(foreign.navMap()->navPoints().first()->id(), QStringLiteral("caps")) << "a navMap of another namespace is not ours";
}

TEST(NcxPackage, ReadsTablesOfContentsMadeByOtherTools)
{
    ZNTNCXPackage pandoc{FolderItem(fixturePath(QStringLiteral("pandoc_toc.ncx")))};
    ASSERT_TRUE(pandoc.isValid() && pandoc.navMap());
    EXPECT_EQ(toc(pandoc.navMap()->navPoints()), QStringLiteral(
        "The Tiny Book -> text/title_page.xhtml\n"
        "Part One -> text/ch001.xhtml#part-one\n"
        "  Chapter One -> text/ch001.xhtml#chapter-one\n"
        "    A Section -> text/ch001.xhtml#a-section\n"
        "  Chapter Two -> text/ch001.xhtml#chapter-two\n"
        "Part Two -> text/ch002.xhtml#part-two\n"));
    EXPECT_EQ(pandoc.head()->elements().size(), 4);
    // A package read from a document has just the parts the document holds. The empty page list of
    // a new package is not filled in.
    EXPECT_FALSE(pandoc.pageList());
    expectNcxRoundTrip(pandoc);

    ZNTNCXPackage converter{FolderItem(fixturePath(QStringLiteral("converter_toc.ncx")))};
    ASSERT_TRUE(converter.isValid() && converter.navMap());
    EXPECT_EQ(converter.root()->getAttributeValue(QStringLiteral("xml:lang")).toString(), QStringLiteral("eng"));
    EXPECT_EQ(toc(converter.navMap()->navPoints()), QStringLiteral(
        "Chapter 1. A Parade in Erhenrang -> text/part0000.html\n"
        "  The King's Speech -> text/part0000.html#speech\n"
        "Chapter 2. The Place Inside the Blizzard -> text/part0001.html\n"));
    // Chapter 2 is the second point at the top level but the third in reading order, because the
    // nested speech comes before it. The number is the attribute's text and is not worked out from
    // the position.
    EXPECT_EQ(converter.navMap()->navPoints().at(1)->playOrder(), QStringLiteral("3"));
    expectNcxRoundTrip(converter);
}

TEST(NcxPackage, ItemsOfTheDocument)
{
    ZNTNCXPackage package(QStringLiteral(
        "<ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><docTitle><text>T</text></docTitle>"
        "<navList><navInfo><text>1</text></navInfo><navInfo><text>2</text></navInfo></navList></ncx>"));
    EXPECT_EQ(package.navList()->navInfo()->text()->toString(), QStringLiteral("2")) << "the last navInfo wins";
    EXPECT_FALSE(package.navMap());
    EXPECT_FALSE(package.head());

    // The pointer is kept so that the check below proves the very same item is still in place, not
    // an equal one.
    const auto title = package.docTitle();
    package.setDocTitle(std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("docAuthor")));
    EXPECT_EQ(package.docTitle(), title) << "an item of another name is ignored";
    package.setDocAuthor(std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("docAuthor")));
    // The document had no author, so the first one set makes a list of one.
    EXPECT_EQ(package.docAuthors().size(), 1);
    package.setDocTitle(nullptr);
    // Null removes the title, in contrast to an item of the wrong name, which leaves it alone.
    EXPECT_FALSE(package.docTitle());
    package.setHead(std::make_shared<ZNTXmlPackageItem>(QStringLiteral("body")));
    // The wrong name is ignored here too. There was no head before, so the result stays null.
    EXPECT_FALSE(package.head());

    ZNTNCXPackage notXml(QStringLiteral("<ncx>"));
    EXPECT_FALSE(notXml.isValid());
    // For text that does not parse, the error is the code of Qt's stream reader, widened to
    // qint64.
    EXPECT_EQ(notXml.error(), qint64(QXmlStreamReader::PrematureEndOfDocumentError));
    ZNTNCXPackage missing{FolderItem(QStringLiteral("/no/such/toc.ncx"))};
    EXPECT_FALSE(missing.isValid());
    // A package that was not read ignores its setters, even when the item handed in is a proper
    // one.
    missing.setNavMap(std::make_shared<ZNTNCXNavMap>());
    EXPECT_FALSE(missing.navMap());
}

TEST(NcxPackage, ElementsForNavLabelNode)
{
    const XmlNodeRef label = ncxRootOf(QStringLiteral("<navLabel><text>T</text><audio src='a.mp3'/></navLabel>"));
    const ZNTMetadataElementList elements = ZNTNCXPackage::elementsForNavLabelNode(label);
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements.at(0)->name(), QStringLiteral("text"));
    EXPECT_EQ(elements.at(1)->name(), QStringLiteral("audio"));
    // The function looks at the name of the node it is given. A navPoint gives an empty list
    // although it has a text child.
    EXPECT_TRUE(ZNTNCXPackage::elementsForNavLabelNode(ncxRootOf(QStringLiteral("<navPoint><text/></navPoint>"))).isEmpty());
}

TEST(NcxItems, DescriptorsAndTargets)
{
    ZNTNCXDescriptorItem label(ncxRootOf(QStringLiteral(
        "<navLabel><text><!-- c -->T</text><audio src='a'/><img src='i'/><other/><text>second</text></navLabel>")));
    ASSERT_TRUE(label.isValid());
    // Five children are in the source and four are kept: "other" is not a part of a label. The
    // second text element is kept, at index 3, and matters for the checks below.
    EXPECT_EQ(label.elements().size(), 4);
    EXPECT_FALSE(label.text()->value().isValid()) << "a comment first: the text element has no value";
    // An element named "audio" is not accepted as the text, so index 0 still holds the old
    // element.
    label.setText(std::make_shared<ZNTMetadataElement>(QStringLiteral("audio"), QStringLiteral("x")));
    EXPECT_EQ(label.elements().at(0)->name(), QStringLiteral("text"));
    label.setText(std::make_shared<ZNTMetadataElement>(QStringLiteral("text"), QStringLiteral("New")));
    EXPECT_EQ(label.elements().at(0)->toString(), QStringLiteral("New"));
    EXPECT_EQ(label.elements().at(3)->toString(), QStringLiteral("second")) << "one call replaces one element";

    // Names are matched without regard to letter case, but the spelling handed in is kept.
    ZNTNCXDescriptorItem capitals(QStringLiteral("NAVLABEL"));
    EXPECT_EQ(capitals.rootID(), QStringLiteral("NAVLABEL"));
    ZNTNCXDescriptorItem wrong(QStringLiteral("label"));
    EXPECT_FALSE(wrong.isValid());
    // An invalid item adds nothing to the parent, not even an empty element.
    EXPECT_EQ(writtenItem(wrong), QStringLiteral("<holder/>\n"));

    struct Row { const char* value; qint64 number; };
    // The attribute is read as a number and cut towards zero: "3.9" gives 3, and "-2" keeps its
    // sign. Blanks around the digits do not matter, and text that is not a number gives 0.
    for (const Row& r : {Row{"3.9", 3}, Row{"-2", -2}, Row{"xii", 0}, Row{"", 0}, Row{" 7 ", 7}}) {
        ZNTNCXTargetItem target(ncxRootOf(QStringLiteral("<pageTarget value='%1'/>").arg(QString::fromUtf8(r.value))));
        EXPECT_EQ(target.value(), r.number) << r.value;
    }
    ZNTNCXTargetItem page(QStringLiteral("pageTarget"));
    // The setter drops the sign, so -4 is written as 4 below, while a negative value read from a
    // document is handed out as it stands.
    page.setValue(-4);
    page.setType(QStringLiteral("special"));
    page.setPlayOrder(QStringLiteral("2"));
    page.setId(QStringLiteral("a"));
    page.setId(QStringLiteral("b"));
    // The attributes appear in the order in which they were first set. The second setId() changed
    // the value in place and did not move it.
    EXPECT_EQ(writtenItem(page), QStringLiteral("<holder>\n  <pageTarget value=\"4\" type=\"special\" playOrder=\"2\" id=\"b\"/>\n</holder>\n"));
    ZNTNCXTargetItem nav(QStringLiteral("navTarget"));
    nav.setType(QStringLiteral("normal"));
    EXPECT_EQ(nav.type(), QString()) << "only a pageTarget has a type";
    // "target" is neither of the two target names, so the item is invalid: its setter does nothing
    // and its getters give empty text and 0.
    ZNTNCXTargetItem none(QStringLiteral("target"));
    none.setId(QStringLiteral("x"));
    EXPECT_EQ(none.id(), QString());
    EXPECT_EQ(none.value(), 0);
}

TEST(NcxItems, NavigationPointsAndLists)
{
    ZNTNCXNavPoint point;
    point.setPlayOrder(QStringLiteral("1"));
    point.setId(QStringLiteral("np1"));
    point.setContent(std::make_shared<ZNTMetadataElement>(QStringLiteral("text"), QStringLiteral("x")));
    EXPECT_FALSE(point.content()) << "an element of another name is not the content";
    // Setting null when there is no content must neither fail nor leave an entry behind.
    point.setContent(nullptr);
    EXPECT_TRUE(point.elements().isEmpty());
    point.setContent(std::make_shared<ZNTMetadataElement>(QStringLiteral("content"), QVariant(),
                                                          QList<Pair>{Pair(QStringLiteral("src"), QStringLiteral("c.xhtml"))}));
    auto label = std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("navLabel"));
    label->setText(std::make_shared<ZNTMetadataElement>(QStringLiteral("text"), QStringLiteral("One")));
    // navLabels() and navPoints() hand out the point's own lists by reference, so appending here
    // changes the point. Nothing checks the item at this moment.
    point.navLabels().append(label);
    point.navPoints().append(std::make_shared<ZNTNCXNavPoint>());
    // The content was set before the label was added, yet the label is written first. The written
    // order is labels, content, child points, whatever the order of the calls.
    EXPECT_EQ(writtenItem(point), QStringLiteral(
        "<holder>\n  <navPoint playOrder=\"1\" id=\"np1\">\n    <navLabel>\n      <text>One</text>\n    </navLabel>\n"
        "    <content src=\"c.xhtml\"/>\n    <navPoint/>\n  </navPoint>\n</holder>\n"));

    ZNTNCXNavList fromPageList(ncxRootOf(QStringLiteral("<ncx><pageList/></ncx>")));
    EXPECT_FALSE(fromPageList.isValid()) << "a pageList is not a navList";
    // The target without a prefix has no namespace at all and is accepted, as is the one in the
    // NCX namespace. That leaves "p" and "q", while "r" belongs to another namespace.
    ZNTNCXNavList list(ncxRootOf(QStringLiteral(
        "<navList xmlns:ncx='http://www.daisy.org/z3986/2005/ncx/'><ncx:navTarget id='p'/><navTarget id='q'/>"
        "<x:navTarget xmlns:x='urn:x' id='r'/></navList>")));
    ASSERT_EQ(list.targets().size(), 2) << "a prefixed NCX target is one; one of another namespace is not";

    // The source mixes its children on purpose: point, label, point, info. They are written as
    // info, label, points, with the two points keeping their order.
    ZNTNCXNavMap map(ncxRootOf(QStringLiteral(
        "<navMap id='m'><navPoint id='1'/><navLabel><text>L</text></navLabel><navPoint id='2'/><navInfo><text>I</text></navInfo></navMap>")));
    EXPECT_EQ(writtenItem(map), QStringLiteral(
        "<holder>\n  <navMap id=\"m\">\n    <navInfo>\n      <text>I</text>\n    </navInfo>\n"
        "    <navLabel>\n      <text>L</text>\n    </navLabel>\n    <navPoint id=\"1\"/>\n    <navPoint id=\"2\"/>\n"
        "  </navMap>\n</holder>\n"));
    map.setNavInfo(nullptr);
    EXPECT_FALSE(writtenItem(map).contains(QLatin1String("navInfo")));
}

TEST(NcxItems, ARefusedItemEndsItsGroupOnly)
{
    ZNTNCXNavMap map;
    map.navLabels().append(std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("navLabel")));
    auto good = std::make_shared<ZNTNCXNavPoint>();
    good->setId(QStringLiteral("good"));
    auto bad = std::make_shared<ZNTNCXNavPoint>();
    bad->setId(QStringLiteral("bad"));
    // Setting the attribute on the root goes past the item's own setters. The bad name is accepted
    // into the list and refused when the point is written.
    bad->root()->setAttribute(Pair(QStringLiteral("not a name"), QStringLiteral("x")));
    auto after = std::make_shared<ZNTNCXNavPoint>();
    after->setId(QStringLiteral("after"));
    map.navPoints() = {good, bad, after};
    const QString out = writtenItem(map);
    EXPECT_TRUE(out.contains(QLatin1String("id=\"good\"")));
    EXPECT_FALSE(out.contains(QLatin1String("id=\"bad\"")));
    EXPECT_FALSE(out.contains(QLatin1String("id=\"after\""))) << "the refused point ends the points";
    EXPECT_TRUE(out.contains(QLatin1String("<navLabel/>"))) << "the labels before are written";
    // The map is still written in part, so its text alone does not show the refusal. The error is
    // what tells the caller that points were dropped.
    EXPECT_EQ(map.error(), XmlNode::kRefusedNameError);

    // The info is written ahead of labels and entries, so its refusal leaves nothing worth
    // keeping: toXml() gives null and not even an empty pageList reaches the holder. A refused
    // point, as above, does leave the map in place.
    auto badInfo = std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("navInfo"));
    badInfo->root()->setAttribute(Pair(QStringLiteral("a b"), QStringLiteral("x")));
    ZNTNCXPageList pages;
    pages.setNavInfo(badInfo);
    const XmlNodeRef holder = XmlNode::createElement(QStringLiteral("holder"));
    EXPECT_FALSE(pages.toXml(holder)) << "a refused navInfo ends the list's writing";
    EXPECT_TRUE(holder->children().isEmpty());
}
