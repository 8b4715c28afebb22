/*
 * Checks the OPF package model: reading OPF 1, 2 and 3 documents into one structure, writing it in
 * a single form, and what becomes of the model when data is rejected. Most tests load a fixture or
 * inline text, look at the sections through their getters and end with a round trip that writes,
 * reads back and writes again. Dublin Core elements are kept in a set of their own beside the
 * other metadata, so the tests look at both places. The last tests work on files in a temporary
 * folder that is removed when the test ends.
 */
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTOPFPackage.h"
#include "MetadataTestHelpers.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace ZNTMetadataLib;
using namespace ZNTOPFLib;

namespace {

QStringList texts(const ZNTMetadataElementList& list)
{
    QStringList out;
    for (const auto& e : list)
        out.append(e->toString());
    return out;
}

// The element must not be null. A missing attribute gives empty text and is not told apart from an
// empty one.
QString attribute(const ZNTMetadataElementRef& element, const char* name)
{
    return element->getAttributeValue(QString::fromLatin1(name)).toString();
}

// Writes the package, checks what was written, reads it back and checks
// that the model read back is the model written, and writes the same again.
void expectRoundTrip(ZNTOPFPackage& package)
{
    const QString written = package.toString();
    EXPECT_TRUE(written.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(isNamespaceWellFormed(written)) << written.toStdString();
    // Checked after toString(), as writing is the step that could have set it.
    EXPECT_EQ(package.error(), 0);
    ZNTOPFPackage back(written);
    ASSERT_TRUE(back.isValid()) << written.toStdString();
    // Declarations are left out of this comparison because writing may add one that the model in
    // memory lacks: the OPF 1 package dumps as "metadata[]" but is written with xmlns:dc, which
    // the copy read back then holds.
    EXPECT_EQ(dumpOpf(back, false), dumpOpf(package, false));
    // Here the declarations do count. A declaration added by the first writing must not be added
    // once more by the second.
    EXPECT_EQ(back.toString(), written);
}

} // namespace

TEST(OpfPackage, NewPackage)
{
    ZNTOPFPackage package;
    ASSERT_TRUE(package.isValid());
    EXPECT_EQ(package.packageIdentifier(), QStringLiteral("BookId"));
    EXPECT_EQ(package.version(), QStringLiteral("2.0.1"));
    EXPECT_EQ(package.xmlNameSpace(), QString(kOpfNamespace));
    EXPECT_EQ(package.fileExtension(), QStringLiteral("opf"));
    EXPECT_TRUE(package.metaData() && package.manifest() && package.spine() && package.guide());
    // A new package has no tours section and its metadata no Dublin Core set. Code that fills a
    // new package has to create the set first, as the next test does.
    EXPECT_FALSE(package.tours());
    EXPECT_FALSE(package.metaData()->dcElements());

    package.setPackageIdentifier(QStringLiteral("first"));
    package.setPackageIdentifier(QStringLiteral("uid"));
    // The count covers version, unique-identifier and the namespace. The second call above
    // replaced the first identifier, or there would be four.
    EXPECT_EQ(package.root()->attributesCount(), 3);
    EXPECT_EQ(package.root()->getAttribute(qint64(1))->right.toString(), QStringLiteral("uid"));

    // Even an empty metadata section carries the two declarations, so that dc: elements and opf:
    // attributes added later have their prefixes declared.
    EXPECT_EQ(package.toString(), QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package version=\"2.0.1\" unique-identifier=\"uid\" xmlns=\"http://www.idpf.org/2007/opf\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\"/>\n"
        "  <manifest/>\n  <spine/>\n  <guide/>\n</package>\n"));
}

TEST(OpfPackage, FilledPackageIsWrittenInOpf2Form)
{
    ZNTOPFPackage package;
    // The elements are put into the set under their bare names, "title" and "creator". The dc:
    // prefix in the text below is added by the writing, while the prefix of opf:role is part of
    // the name given here.
    auto dc = std::make_shared<ZNTDCElementsSet>();
    dc->setTitle({std::make_shared<ZNTMetadataElement>(QStringLiteral("title"), QStringLiteral("Dune"))});
    dc->setCreator({std::make_shared<ZNTMetadataElement>(QStringLiteral("creator"), QStringLiteral("Frank Herbert"),
                                                         QList<Pair>{Pair(QStringLiteral("opf:role"), QStringLiteral("aut"))})});
    package.metaData()->setDcElements(dc);
    package.metaData()->elements().append(std::make_shared<ZNTMetadataElement>(
        QStringLiteral("meta"), QVariant(), QList<Pair>{Pair(QStringLiteral("name"), QStringLiteral("cover")), Pair(QStringLiteral("content"), QStringLiteral("cover.jpg"))}));
    package.guide()->elements().append(std::make_shared<ZNTMetadataElement>(
        QStringLiteral("reference"), QVariant(), QList<Pair>{Pair(QStringLiteral("type"), QStringLiteral("cover")), Pair(QStringLiteral("href"), QStringLiteral("cover.jpg"))}));

    const QString written = package.toString();
    // The set is written ahead of the other metadata elements, and those, like this meta, are
    // written without a prefix.
    EXPECT_TRUE(written.contains(QLatin1String(
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "    <dc:title>Dune</dc:title>\n    <dc:creator opf:role=\"aut\">Frank Herbert</dc:creator>\n"
        "    <meta name=\"cover\" content=\"cover.jpg\"/>\n  </metadata>\n")))
        << written.toStdString();
    expectRoundTrip(package);
}

TEST(OpfPackage, ReadsAnOpf2PackageWithForeignMetadata)
{
    ZNTOPFPackage package{FolderItem(fixturePath(QStringLiteral("opf2_package.opf")))};
    ASSERT_TRUE(package.isValid());
    EXPECT_EQ(package.version(), QStringLiteral("2.0"));
    EXPECT_EQ(package.packageIdentifier(), QStringLiteral("BookId"));
    EXPECT_EQ(package.xmlNameSpace(), QString(kOpfNamespace));

    auto metadata = package.metaData();
    ASSERT_TRUE(metadata && metadata->dcElements());
    auto dc = metadata->dcElements();
    EXPECT_EQ(texts(dc->title()), QStringList({"Dune"}));
    EXPECT_EQ(attribute(dc->title().first(), "xml:lang"), QStringLiteral("en"));
    EXPECT_EQ(attribute(dc->creator().first(), "opf:file-as"), QStringLiteral("Herbert, Frank"));
    EXPECT_EQ(texts(dc->subject()), QStringList({"Science fiction"}));
    // Several identifiers are kept in document order, so code that takes the first one depends on
    // the source.
    EXPECT_EQ(texts(dc->identifier()), QStringList({"9780441013593", "https://doi.org/10.1000/182"}));
    EXPECT_EQ(texts(dc->rightsHolder()), QStringList({"Herbert Properties LLC"}));
    // Blanks at both ends belong to the value and are not trimmed, and characters that need
    // escaping in XML come back as plain characters.
    EXPECT_EQ(texts(dc->description()), QStringList({"  Spice & sand: \"the\" desert planet <Arrakis>.  "}));

    // The Dublin Core elements do not appear in this dump, since they live in the set. Elements of
    // other vocabularies stay beside meta in the section's own list.
    EXPECT_EQ(dumpItem(metadata), QStringLiteral(
        "metadata[xmlns:dc=http://purl.org/dc/elements/1.1/;xmlns:opf=http://www.idpf.org/2007/opf;"
        "xmlns:dcterms=http://purl.org/dc/terms/;xmlns:media=http://example.org/ns/media#]=<none> "
        "{meta[name=cover;content=cover-image]=<none>, media:duration[refines=#c1]=\"0:42:00\"}"))
        << "only namespace declarations stay on the section; foreign metadata keeps its prefix";
    EXPECT_EQ(package.manifest()->elements().size(), 3) << "a stray child is not kept";
    EXPECT_EQ(attribute(package.spine()->root(), "toc"), QStringLiteral("ncx"));
    ASSERT_TRUE(package.tours());
    EXPECT_EQ(attribute(package.tours()->elements().first(), "title"), QStringLiteral("Walk"));
    EXPECT_EQ(attribute(package.guide()->elements().first(), "href"), QStringLiteral("cover.jpg"));

    const QString written = package.toString();
    EXPECT_TRUE(written.contains(QLatin1String("<dc:subject>Science fiction</dc:subject>")));
    EXPECT_TRUE(written.contains(QLatin1String("<dc:rightsHolder>Herbert Properties LLC</dc:rightsHolder>")));
    // The attribute keeps its prefix, so its namespace has to be declared in the written text. The
    // round trip at the end would report it otherwise.
    EXPECT_TRUE(written.contains(QLatin1String("<dc:identifier xsi:type=\"dcterms:URI\">")));
    EXPECT_TRUE(written.contains(QLatin1String("<media:duration refines=\"#c1\">0:42:00</media:duration>")));
    EXPECT_LT(written.indexOf(QLatin1String("<tours>")), written.indexOf(QLatin1String("<guide>")));
    expectRoundTrip(package);
}

TEST(OpfPackage, ReadsAnOpf1PackageIntoTheSameModel)
{
    ZNTOPFPackage package{FolderItem(fixturePath(QStringLiteral("opf1_package.opf")))};
    ASSERT_TRUE(package.isValid());
    // OPF 1 has no namespace here, so the getter gives empty text. The sections are found all the
    // same.
    EXPECT_EQ(package.xmlNameSpace(), QString());
    EXPECT_EQ(package.packageIdentifier(), QStringLiteral("uid"));
    auto dc = package.metaData()->dcElements();
    ASSERT_TRUE(dc);
    EXPECT_EQ(texts(dc->title()), QStringList({"Alice's Adventures in Wonderland"}));
    // The attribute is looked up as it is spelled in the document. OPF 1 writes "role" without a
    // prefix, so asking for "opf:role" would find nothing.
    EXPECT_EQ(attribute(dc->creator().first(), "role"), QStringLiteral("aut"));
    EXPECT_EQ(texts(dc->publisher()), QStringList({"Macmillan"}));
    EXPECT_EQ(dc->elements().size(), 5);
    // The two wrapper elements of OPF 1 are dissolved on reading: Dublin Core elements go to the
    // set, and the meta elements become direct elements of the section.
    EXPECT_EQ(dumpItem(package.metaData()), QStringLiteral(
        "metadata[]=<none> {meta[name=price;content=USD 19.99]=<none>, meta[name=cover;content=cover]=<none>}"));

    const QString written = package.toString();
    EXPECT_FALSE(written.contains(QLatin1String("dc-metadata")));
    EXPECT_FALSE(written.contains(QLatin1String("x-metadata")));
    // A package read from OPF 1 is written in the flat form. Unlike in a new package, just the dc
    // declaration is added to the section here.
    EXPECT_TRUE(written.contains(QLatin1String("<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                                               "    <dc:title>Alice's Adventures in Wonderland</dc:title>")))
        << written.toStdString();
    expectRoundTrip(package);
}

TEST(OpfPackage, MetadataSectionForms)
{
    struct Row {
        const char* why;
        const char* metadata;
        const char* dc;      // the Dublin Core set's titles, joined by "|"
        int elements;
    };
    // A wrapper beats direct children, and a later wrapper beats an earlier one; the titles are
    // not merged. In the x-metadata row the set exists but has no titles, because the dc:title
    // counts as a plain element: with the meta beside it that makes 2.
    const Row rows[] = {
        {"capital M", "<Metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>A</dc:title></Metadata>", "A", 0},
        {"dc-metadata wins over direct children",
         "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>Direct</dc:title>"
         "<dc-metadata><dc:title>Wrapped</dc:title></dc-metadata></metadata>", "Wrapped", 0},
        {"the last dc-metadata wins",
         "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc-metadata><dc:title>1</dc:title></dc-metadata>"
         "<dc-metadata><dc:title>2</dc:title></dc-metadata></metadata>", "2", 0},
        {"a Dublin Core element inside x-metadata is an element",
         "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><x-metadata><dc:title>X</dc:title><meta/></x-metadata></metadata>", "", 2},
        {"prefixed OPF", "<opf:metadata xmlns:opf='http://www.idpf.org/2007/opf' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                         "<dc:title>P</dc:title><opf:meta name='a'/></opf:metadata>", "P", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The wrapping package declares the OPF namespace as the default, so a section without a
        // prefix inherits it. The row with the opf: prefix reaches the same namespace by its own
        // declaration.
        ZNTOPFPackage package(QStringLiteral("<package xmlns='http://www.idpf.org/2007/opf'>%1</package>").arg(QString::fromUtf8(r.metadata)));
        ASSERT_TRUE(package.metaData());
        ASSERT_TRUE(package.metaData()->dcElements());
        EXPECT_EQ(texts(package.metaData()->dcElements()->title()).join(QLatin1Char('|')), QString::fromUtf8(r.dc));
        EXPECT_EQ(package.metaData()->elements().size(), r.elements);
        // The plain dc:title from x-metadata is the delicate case: it keeps a prefix outside the
        // set, which must still be declared in the text.
        EXPECT_TRUE(isNamespaceWellFormed(package.toString())) << package.toString().toStdString();
    }

    // The package has no Dublin Core set at all, and its other metadata must be written
    // nevertheless.
    ZNTOPFPackage withoutSet;
    withoutSet.metaData()->elements().append(std::make_shared<ZNTMetadataElement>(QStringLiteral("meta"), QStringLiteral("m")));
    EXPECT_TRUE(withoutSet.toString().contains(QLatin1String("<meta>m</meta>")));
}

TEST(OpfPackage, SectionsAsTheDocumentHasThem)
{
    // Three rules meet in one document: what stands before the root is skipped, a prefix bound to
    // the OPF namespace counts as that namespace, and of two spines the later one replaces the
    // earlier.
    ZNTOPFPackage package(QStringLiteral(
        "<!-- before --><?pi data?><x:package xmlns:x='http://www.idpf.org/2007/opf' version='3.0'>"
        "<x:spine toc='first'/><x:spine toc='second'/><other:guide xmlns:other='urn:other'/></x:package>"));
    ASSERT_TRUE(package.isValid()) << "found by local name after a comment and an instruction";
    EXPECT_EQ(package.root()->name(), QStringLiteral("package"));
    EXPECT_EQ(package.xmlNameSpace(), QString(kOpfNamespace));
    EXPECT_EQ(attribute(package.spine()->root(), "toc"), QStringLiteral("second"));
    EXPECT_FALSE(package.guide()) << "a guide of a foreign namespace is not a section";
    EXPECT_FALSE(package.metaData());
    EXPECT_FALSE(package.manifest());

    package.setTours(std::make_shared<ZNTOPFTours>());
    EXPECT_TRUE(package.tours());
    package.setManifest(nullptr);
    EXPECT_FALSE(package.manifest());
    // The package now has no metadata section and no manifest, so this also covers writing and
    // reading back a model with gaps.
    expectRoundTrip(package);

    // Neither letter case nor a missing namespace keeps the root, the section or its child from
    // being recognised.
    ZNTOPFPackage capitals(QStringLiteral("<PACKAGE><MANIFEST><ITEM id='a'/></MANIFEST></PACKAGE>"));
    ASSERT_TRUE(capitals.isValid());
    ASSERT_TRUE(capitals.manifest());
    EXPECT_EQ(capitals.manifest()->elements().size(), 1);
    EXPECT_EQ(capitals.version(), QString()) << "no version is no failure";
}

TEST(OpfPackage, ReadsPackagesMadeByOtherTools)
{
    struct Row {
        const char* file;
        const char* version;
        const char* title;
        int creators;
        int manifest;
        int metas;
    };
    // The numbers are creators, manifest entries and metadata elements outside the Dublin Core
    // set. A dc: element sorted into the wrong place would change the last of them.
    const Row rows[] = {
        {"pandoc_epub2_content.opf", "2.0", "The Tiny Book", 2, 6, 0},
        {"pandoc_epub3_content.opf", "3.0", "The Tiny Book", 2, 6, 4},
        {"converter_content.opf", "2.0", "The Left Hand of Darkness", 1, 4, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        ZNTOPFPackage package{FolderItem(fixturePath(QString::fromLatin1(r.file)))};
        ASSERT_TRUE(package.isValid());
        EXPECT_EQ(package.version(), QString::fromLatin1(r.version));
        ASSERT_TRUE(package.metaData() && package.metaData()->dcElements());
        auto dc = package.metaData()->dcElements();
        EXPECT_EQ(texts(dc->title()), QStringList({QString::fromLatin1(r.title)}));
        EXPECT_EQ(dc->creator().size(), r.creators);
        EXPECT_EQ(package.manifest()->elements().size(), r.manifest);
        EXPECT_EQ(package.metaData()->elements().size(), r.metas);
        EXPECT_EQ(attribute(package.spine()->root(), "toc"), QStringLiteral("ncx"));
        // Run for each file, as real documents bring attributes and prefixes that the small inline
        // texts do not have.
        expectRoundTrip(package);
    }

    ZNTOPFPackage pandoc{FolderItem(fixturePath(QStringLiteral("pandoc_epub2_content.opf")))};
    auto identifier = pandoc.metaData()->dcElements()->identifier().first();
    EXPECT_EQ(identifier->toString(), QStringLiteral("doi:10.1000/182"));
    EXPECT_EQ(attribute(identifier, "opf:scheme"), QStringLiteral("DOI"));
    // The package's unique-identifier attribute names the id of one identifier element. Both sides
    // have to survive reading for the link to hold.
    EXPECT_EQ(attribute(identifier, "id"), pandoc.packageIdentifier());

    ZNTOPFPackage converter{FolderItem(fixturePath(QStringLiteral("converter_content.opf")))};
    EXPECT_EQ(texts(converter.metaData()->dcElements()->subject()), QStringList({"Science Fiction", "Gender"}));
    // The markup here is the text of the description, not child elements, so it comes back as one
    // string with its tags.
    EXPECT_EQ(texts(converter.metaData()->dcElements()->description()), QStringList({"<div><p>A classic.</p></div>"}));
    EXPECT_EQ(attribute(converter.metaData()->elements().at(1), "content"), QStringLiteral("4.0"));
}

TEST(OpfPackage, RejectedDataLeavesThePackageAsItWas)
{
    ZNTOPFPackage missing{FolderItem(fixturePath(QStringLiteral("no_such_file.opf")))};
    EXPECT_FALSE(missing.isValid());
    // A missing file is not reported as an error code. isValid() is what tells the caller that
    // nothing was read.
    EXPECT_EQ(missing.error(), 0);
    EXPECT_FALSE(missing.metaData());
    EXPECT_EQ(missing.packageIdentifier(), QString());
    // The package has no root element at this point, and the setter must put up with that.
    missing.setPackageIdentifier(QStringLiteral("x"));
    missing.setGuide(std::make_shared<ZNTOPFGuide>());
    EXPECT_FALSE(missing.guide()) << "setters do nothing without item table";
    // What remains is the XML declaration alone, without a root element.
    EXPECT_EQ(missing.toString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));

    ZNTOPFPackage notXml(QStringLiteral("<package><metadata></package>"));
    EXPECT_FALSE(notXml.isValid());
    // The closing tag does not match the open metadata element, which is a different code from the
    // one for text that ends too early, tested further down.
    EXPECT_EQ(notXml.error(), qint64(QXmlStreamReader::NotWellFormedError));

    ZNTOPFPackage otherRoot(QStringLiteral("<ncx/>"));
    EXPECT_FALSE(otherRoot.isValid());
    // The text is proper XML with the wrong root, so the reader has no error to report. As with a
    // missing file, just isValid() shows the rejection.
    EXPECT_EQ(otherRoot.error(), 0);

    QTemporaryDir dir;
    ZNTOPFPackage package{FolderItem(fixturePath(QStringLiteral("converter_content.opf")))};
    // A full dump taken before the failed reads. Comparing with it covers the sections, attributes
    // and order, not just a few getters.
    const QString before = dumpOpf(package);
    const QString bad = writeFile(dir.filePath(QStringLiteral("bad.opf")), "<package><metadata>");
    package.read(FolderItem(bad));
    EXPECT_EQ(package.error(), qint64(QXmlStreamReader::PrematureEndOfDocumentError));
    EXPECT_EQ(dumpOpf(package), before) << "a failed re-read keeps the previous content";
    package.read(FolderItem(writeFile(dir.filePath(QStringLiteral("other.xml")), "<ncx/>")));
    // A foreign root is rejected in the same way as broken XML: the content stays, although the
    // file could be parsed.
    EXPECT_EQ(dumpOpf(package), before);
    package.read(FolderItem(fixturePath(QStringLiteral("opf1_package.opf"))));
    // Shows that the failed reads above did not leave the package unable to read again.
    EXPECT_EQ(package.packageIdentifier(), QStringLiteral("uid")) << "accepted data replaces the content";
}

TEST(OpfPackage, WritesFilesWhole)
{
    QTemporaryDir dir;
    ZNTOPFPackage package{FolderItem(fixturePath(QStringLiteral("opf2_package.opf")))};
    const FolderItem target(dir.filePath(QStringLiteral("metadata.opf")));
    ASSERT_TRUE(package.write(target));
    // The file holds the same text as toString(), so the tests on strings hold for files too.
    EXPECT_EQ(QString::fromUtf8(readFile(target.path())), package.toString());
    ZNTOPFPackage back(target);
    // Declarations can be compared here, since the source already declared xmlns:dc on its
    // metadata section and the writing had none to add.
    EXPECT_EQ(dumpOpf(back), dumpOpf(package));

    // An item without a path is turned down before anything is written, and the error stays 0. The
    // return value has to be checked, not just the error.
    EXPECT_FALSE(package.write(FolderItem()));
    EXPECT_EQ(package.error(), 0);
    // The parent folders do not exist. write() fails in that case and does not create them.
    EXPECT_FALSE(package.write(FolderItem(dir.filePath(QStringLiteral("missing/folder/metadata.opf")))));
    EXPECT_EQ(package.error(), 1001);
    // The failed writes must leave the earlier target alone, so its text still equals what the
    // package read from it gives.
    EXPECT_EQ(QString::fromUtf8(readFile(target.path())), back.toString()) << "the file written before is whole";
}

TEST(OpfPackage, AnExternalEntityIsNeverRead)
{
    QTemporaryDir dir;
    // The file exists and can be read, so a title without its text shows that the entity was not
    // followed, not that the file was missing.
    const QString secret = writeFile(dir.filePath(QStringLiteral("secret.txt")), "TOP-SECRET");
    const QString text = QStringLiteral(
        "<?xml version='1.0'?><!DOCTYPE package [<!ENTITY leak SYSTEM '%1'>]>"
        "<package xmlns='http://www.idpf.org/2007/opf'><metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:title>&leak;Title</dc:title></metadata></package>").arg(QUrl::fromLocalFile(secret).toString());
    // The same document is read once from a string and once from a file, as the two constructors
    // take different ways in.
    const QString file = writeFile(dir.filePath(QStringLiteral("leak.opf")), text.toUtf8());
    ZNTOPFPackage fromText(text);
    ZNTOPFPackage fromFile{FolderItem(file)};
    for (ZNTOPFPackage* package : {&fromText, &fromFile}) {
        ASSERT_TRUE(package->isValid());
        // The reference is dropped and the text after it is kept: "&leak;Title" gives "Title", and
        // the document still counts as valid.
        EXPECT_EQ(texts(package->metaData()->dcElements()->title()), QStringList({"Title"}));
        // Looks at the whole written text, which would also show the content if it had ended up
        // outside the title.
        EXPECT_FALSE(package->toString().contains(QLatin1String("TOP-SECRET")));
    }
}
