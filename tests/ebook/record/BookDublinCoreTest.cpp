/*
 * Checks how a book record and a Dublin Core set are turned into each other: dcElementsSet() gives
 * the set of a record, and bookMetadataFromDCElements() reads a set into one. Test input is a
 * short run of XML elements wrapped in a metadata root. setOf() passes on the Dublin Core elements
 * alone, while readPackageMetadata() adds the meta elements, so tests of EPUB 3 refinements and
 * collections must use the latter. Reading changes an existing record only where the set has a
 * usable value, which is why most table tests make a new book for each row.
 */
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTDCElementsSet.h"
#include "ebook/metadata/ZNTOPFMetadata.h"
#include "ebook/record/BookDublinCore.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;
using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::ZNTMetadataElement;

namespace {

// A Dublin Core set read from the children of a metadata element.
std::shared_ptr<ZNTDCElementsSet> setOf(const QString& children)
{
    // The root declares both prefixes; without them the dc: elements and opf: attributes of the
    // samples would have no namespace.
    const QString xml = QStringLiteral("<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                       "xmlns:opf=\"http://www.idpf.org/2007/opf\">")
        + children + QStringLiteral("</metadata>");
    const auto document = XmlNode::parse(xml);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // has a result.
    EXPECT_TRUE(document) << xml.toStdString();
    return std::make_shared<ZNTDCElementsSet>(document->documentElement());
}

// A package's metadata section read into book as the package readers read
// it: its Dublin Core set with the section's meta elements.
void readPackageMetadata(ZNTEBook& book, const QString& children)
{
    // Uses the same root as setOf(), so a sample can move from one helper to the other and differ
    // only in whether its meta elements are seen.
    const QString xml = QStringLiteral("<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                       "xmlns:opf=\"http://www.idpf.org/2007/opf\">")
        + children + QStringLiteral("</metadata>");
    const auto document = XmlNode::parse(xml);
    ASSERT_TRUE(document) << xml.toStdString();
    ZNTOPFLib::ZNTOPFMetadata metadata(document->documentElement());
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with an
    // unchanged book and fails on its own checks.
    ASSERT_TRUE(metadata.dcElements());
    // The third argument brings the section's meta elements. Roles, title types and collections
    // written as refinements are found there, since the set itself has only the dc: elements.
    bookMetadataFromDCElements(book, metadata.dcElements(), metadata.elements());
}

// The sort forms of the book's authors, "name=form" joined by "|" in the
// authors' order ("name=" for none).
QString sortForms(const ZNTEBook& book)
{
    // Goes by the list of authors, so a creator who was refused as an author, such as an
    // illustrator, does not appear even when the XML gives a sort form.
    QStringList forms;
    for (const QString& author : book.authors())
        forms.append(author + u'=' + book.authorSortForm(author).value_or(QString()));
    return forms.join(u'|');
}

QStringList elementTexts(const ZNTMetadataLib::ZNTMetadataElementList& elements)
{
    QStringList texts;
    for (const auto& element : elements) {
        // Texts are compared without their attributes, so the loop also demands that there are
        // none: the set made from a record has plain elements, with the kind of an identifier
        // inside its text, as in "ISBN|0441172717".
        texts.append(element->toString());
        EXPECT_EQ(element->attributesCount(), 0);
    }
    return texts;
}

} // namespace

TEST(BookDublinCore, RecordToSet)
{
    // A record without a title gives an empty set, even with an author and a publisher. Such a set
    // still counts as valid.
    ZNTEBook untitled;
    untitled.setAuthors({QStringLiteral("A")});
    untitled.setPublisher(QStringLiteral("P"));
    EXPECT_TRUE(untitled.dcElementsSet()->elements().isEmpty());
    EXPECT_TRUE(untitled.dcElementsSet()->isValid());

    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
    // Written in small letters and with hyphens on purpose: the set must give the kind as ISBN and
    // the number as 0441172717.
    book.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("0-441-17271-7"))});
    book.setCategory(QStringLiteral("History;;Europe"));
    book.setPubblicationDate(PublicationDate::parse(QStringLiteral("1965")));
    // An empty list must give no element, not an element without text.
    book.setRightsHolder({});
    book.setOwnerCollection(QStringLiteral("Dune"));
    book.setKeywords({QStringLiteral("desert")});
    // The key is written with a capital, yet its value must arrive as the coverage element.
    book.setValueForKey(QStringLiteral("Coverage"), QStringLiteral("Arrakis"));

    // Seven elements are due: one title, two creators, and one each of identifier, subject, date
    // and coverage.
    const auto set = book.dcElementsSet();
    EXPECT_EQ(elementTexts(set->title()), QStringList{QStringLiteral("Dune")});
    EXPECT_EQ(elementTexts(set->creator()), (QStringList{QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")}));
    EXPECT_EQ(elementTexts(set->identifier()), QStringList{QStringLiteral("ISBN|0441172717")});
    EXPECT_EQ(elementTexts(set->subject()), QStringList{QStringLiteral("History;Europe")}) << "one element; the empty item went when set";
    EXPECT_EQ(elementTexts(set->date()), QStringList{QStringLiteral("1965")});
    EXPECT_EQ(elementTexts(set->coverage()), QStringList{QStringLiteral("Arrakis")});
    EXPECT_TRUE(set->rightsHolder().isEmpty());
    // Nothing but Dublin Core: the series and keywords stay out.
    EXPECT_EQ(set->elements().size(), 7);
    // The entries of one list key stay together and in order.
    const auto& all = set->elements();
    // Looks up the first creator in the whole list and expects the second right behind it, so an
    // element of another kind between the two would fail.
    const qsizetype first = all.indexOf(set->creator().at(0));
    EXPECT_EQ(all.at(first + 1), set->creator().at(1));
}

TEST(BookDublinCore, CreatorsByRole)
{
    ZNTEBook book;
    // A creator without a role counts as an author, and so does "aut" in any letter case. An empty
    // role is not the same as a missing one: D is left out. The last creator has no text and is
    // skipped. Of six creators, A, C and E remain.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:creator opf:role=\"aut\">A</dc:creator>"
        "<dc:creator opf:role=\"edt\">B</dc:creator>"
        "<dc:creator opf:role=\"AUT\" opf:file-as=\"C, C\">C</dc:creator>"
        "<dc:creator opf:role=\"\">D</dc:creator>"
        "<dc:creator>E</dc:creator>"
        "<dc:creator/>")));
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E")}));
}

TEST(BookDublinCore, IdentifiersBySchemeAndText)
{
    ZNTEBook book;
    // The kind comes from the scheme attribute or, without one, from the text: "GoodReads
    // ID|29579" has its own, and urn:isbn: means ISBN. Text that gives no kind is kept behind a
    // bare "|". ISBNs lose their hyphens, and a DOI written as a web address is cut down to
    // 10.1000/182. An identifier marked ISBN that is no ISBN, here 123-45, is dropped, so seven
    // identifiers give six entries.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:identifier opf:scheme=\"ISBN\">978-0-306-40615-7</dc:identifier>"
        "<dc:identifier opf:scheme=\"ISBN\">123-45</dc:identifier>"
        "<dc:identifier opf:scheme=\"\">bare</dc:identifier>"
        "<dc:identifier>GoodReads ID|29579</dc:identifier>"
        "<dc:identifier>urn:isbn:0-306-40615-2</dc:identifier>"
        "<dc:identifier>just text</dc:identifier>"
        "<dc:identifier opf:scheme=\"DOI\">https://doi.org/10.1000/182</dc:identifier>")));
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("ISBN|9780306406157"), QStringLiteral("|bare"),
                           QStringLiteral("GoodReads ID|29579"), QStringLiteral("ISBN|0306406152"),
                           QStringLiteral("|just text"), QStringLiteral("DOI|10.1000/182")}));
}

// EPUB 3 says with refinements what EPUB 2 says with attributes: roles and
// sort forms of creators, both ways and mixed.
TEST(BookDublinCore, CreatorRolesAndSortFormsFromAttributesOrRefinements)
{
    // The last column is in the form of sortForms(): "name=form" for each author, with nothing
    // after the sign when there is no form.
    struct Row { const char* why; const char* xml; const char* sortForms; };
    // A form is cut at " & " only if it gives as many parts as there are authors, illustrators not
    // counted; each author then takes the part at his own position. Three parts for two authors
    // stay whole. So does "Laurel & Hardy" beside "Smith, John": the count fits, but the second
    // author has a different form of his own. An empty or Unknown part leaves its author without a
    // form: "A, B &  & E, F" gives "A, B", nothing and "E, F". In the third row the id "#ILL1"
    // does not match ill1, while the property "ROLE" does count, so Ann Painter is no author.
    const Row rows[] = {
        {"EPUB 2 attributes",
         "<dc:creator opf:role=\"aut\" opf:file-as=\"Le Guin, Ursula K.\">Ursula K. Le Guin</dc:creator>"
         "<dc:creator opf:role=\"ill\" opf:file-as=\"Painter, Ann\">Ann Painter</dc:creator>"
         "<dc:creator>Bo Teller</dc:creator>",
         "Ursula K. Le Guin=Le Guin, Ursula K.|Bo Teller="},
        {"EPUB 3 refinements",
         "<dc:creator id=\"a1\">Ursula K. Le Guin</dc:creator>"
         "<meta refines=\"#a1\" property=\"role\" scheme=\"marc:relators\">aut</meta>"
         "<meta refines=\"#a1\" property=\"file-as\">Le Guin, Ursula K.</meta>"
         "<dc:creator id=\"ill1\">Ann Painter</dc:creator>"
         "<meta refines=\"#ill1\" property=\"role\" scheme=\"marc:relators\">ill</meta>"
         "<meta refines=\"#ill1\" property=\"file-as\">Painter, Ann</meta>"
         "<dc:creator id=\"a2\">Bo Teller</dc:creator>",
         "Ursula K. Le Guin=Le Guin, Ursula K.|Bo Teller="},
        {"the attribute before a refinement; a refinement of another id says nothing",
         "<dc:creator id=\"a1\" opf:role=\"aut\">Ursula K. Le Guin</dc:creator>"
         "<meta refines=\"#a1\" property=\"role\">edt</meta>"
         "<meta refines=\"#a1\" property=\"file-as\">Le Guin, Ursula K.</meta>"
         "<dc:creator id=\"ill1\">Ann Painter</dc:creator>"
         "<meta refines=\"#ILL1\" property=\"role\">aut</meta>"
         "<meta refines=\"#ill1\" property=\"ROLE\">ill</meta>"
         "<dc:creator>Bo Teller</dc:creator>",
         "Ursula K. Le Guin=Le Guin, Ursula K.|Bo Teller="},
        {"the book's author sort on every author: each its part",
         "<dc:creator id=\"a1\">Amara Okafor</dc:creator>"
         "<meta refines=\"#a1\" property=\"file-as\">Okafor, Amara &amp; Watanabe, Kenji</meta>"
         "<dc:creator id=\"ill1\">Ann Painter</dc:creator>"
         "<meta refines=\"#ill1\" property=\"role\">ill</meta>"
         "<dc:creator id=\"a2\">Kenji Watanabe</dc:creator>"
         "<meta refines=\"#a2\" property=\"file-as\">Okafor, Amara &amp; Watanabe, Kenji</meta>",
         "Amara Okafor=Okafor, Amara|Kenji Watanabe=Watanabe, Kenji"},
        {"the same as EPUB 2 attributes, on one author only",
         "<dc:creator opf:file-as=\"Okafor, Amara &amp; Watanabe, Kenji\">Amara Okafor</dc:creator>"
         "<dc:creator>Kenji Watanabe</dc:creator>",
         "Amara Okafor=Okafor, Amara|Kenji Watanabe="},
        {"parts that are not as many as the authors stay whole",
         "<dc:creator opf:file-as=\"A, B &amp; C, D &amp; E, F\">Bo Teller</dc:creator>"
         "<dc:creator>Cy Teller</dc:creator>",
         "Bo Teller=A, B & C, D & E, F|Cy Teller="},
        {"the placeholder is no sort form",
         "<dc:creator opf:file-as=\"Unknown\">Amara Okafor</dc:creator>",
         "Amara Okafor="},
        {"one author's form with an ampersand stays whole",
         "<dc:creator opf:file-as=\"Laurel &amp; Hardy\">Laurel and Hardy</dc:creator>",
         "Laurel and Hardy=Laurel & Hardy"},
        {"an author's own form with an ampersand beside another's own stays whole",
         "<dc:creator opf:file-as=\"Laurel &amp; Hardy\">Laurel and Hardy</dc:creator>"
         "<dc:creator opf:file-as=\"Smith, John\">John Smith</dc:creator>",
         "Laurel and Hardy=Laurel & Hardy|John Smith=Smith, John"},
        {"many ampersands, an empty part, a spelling without blanks",
         "<dc:creator opf:file-as=\"A, B &amp;  &amp; E, F\">Ann Bee</dc:creator>"
         "<dc:creator opf:file-as=\"A, B &amp;  &amp; E, F\">Cy Dee</dc:creator>"
         "<dc:creator opf:file-as=\"A, B &amp;  &amp; E, F\">Eve Eff</dc:creator>",
         "Ann Bee=A, B|Cy Dee=|Eve Eff=E, F"},
        {"an ampersand without blanks is no joint",
         "<dc:creator opf:file-as=\"Okafor, Amara&amp;Watanabe, Kenji\">Amara Okafor</dc:creator>"
         "<dc:creator opf:file-as=\"Okafor, Amara&amp;Watanabe, Kenji\">Kenji Watanabe</dc:creator>",
         "Amara Okafor=Okafor, Amara&Watanabe, Kenji|Kenji Watanabe=Okafor, Amara&Watanabe, Kenji"},
        {"an escaped ampersand written twice is text, no joint",
         "<dc:creator opf:file-as=\"Okafor, Amara &amp;amp; Watanabe, Kenji\">Amara Okafor</dc:creator>"
         "<dc:creator>Kenji Watanabe</dc:creator>",
         "Amara Okafor=Okafor, Amara &amp; Watanabe, Kenji|Kenji Watanabe="},
        {"an unknown part is no sort form",
         "<dc:creator opf:file-as=\"Okafor, Amara &amp; Unknown\">Amara Okafor</dc:creator>"
         "<dc:creator opf:file-as=\"Okafor, Amara &amp; Unknown\">Kenji Watanabe</dc:creator>",
         "Amara Okafor=Okafor, Amara|Kenji Watanabe="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Sort forms belong to the record, so a book used again would carry those of the row
        // before.
        ZNTEBook book;
        // The meta elements are needed here, as setOf() would leave the EPUB 3 rows without roles
        // and forms.
        readPackageMetadata(book, QString::fromUtf8(row.xml));
        EXPECT_EQ(sortForms(book), QString::fromUtf8(row.sortForms));
    }
}

// The book's title is its main title, whatever the order; without types
// the display order, then the document's, decides.
TEST(BookDublinCore, TheMainTitleIsTheTitle)
{
    struct Row { const char* why; const char* xml; const char* title; };
    // A title typed main wins wherever it stands. Without one, subtitles and collection titles are
    // passed over, so the third title is taken in the second row. Among equals the lower
    // display-seq comes first: "First Shown" has 1 and beats the title before it with 2. If every
    // title is a subtitle the first is still used, because a book with any title must not end up
    // without one.
    const Row rows[] = {
        {"a subtitle written first",
         "<dc:title id=\"t1\">A Subtitle First</dc:title><meta refines=\"#t1\" property=\"title-type\">subtitle</meta>"
         "<dc:title id=\"t2\">Tides of Home</dc:title><meta refines=\"#t2\" property=\"title-type\">main</meta>",
         "Tides of Home"},
        {"no main title: the first that is no subtitle or collection",
         "<dc:title id=\"t1\">Earthsea Cycle</dc:title><meta refines=\"#t1\" property=\"title-type\">collection</meta>"
         "<dc:title id=\"t2\">A Subtitle</dc:title><meta refines=\"#t2\" property=\"title-type\">subtitle</meta>"
         "<dc:title id=\"t3\">Tides of Home</dc:title>",
         "Tides of Home"},
        {"display-seq orders the titles",
         "<dc:title id=\"t1\">Second Shown</dc:title><meta refines=\"#t1\" property=\"display-seq\">2</meta>"
         "<dc:title id=\"t2\">First Shown</dc:title><meta refines=\"#t2\" property=\"display-seq\">1</meta>",
         "First Shown"},
        {"only subtitles: the first",
         "<dc:title id=\"t1\">Only A Subtitle</dc:title><meta refines=\"#t1\" property=\"title-type\">subtitle</meta>",
         "Only A Subtitle"},
        {"no refinements: the first", "<dc:title>First</dc:title><dc:title>Second</dc:title>", "First"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ZNTEBook book;
        readPackageMetadata(book, QString::fromUtf8(row.xml));
        EXPECT_EQ(book.title(), QString::fromUtf8(row.title));
    }
}

// Identifiers without a scheme keep their text; the kind comes from an
// identifier-type refinement (an ONIX code or a scheme's name) or from the
// text's own prefix.
TEST(BookDublinCore, IdentifierKindsWithoutAScheme)
{
    ZNTEBook book;
    // A refinement can give the kind as a code or as a name such as ASIN, which is stored as
    // "Amazon ID". Code 01 gives no kind here, so X-77 stays bare. Prefixes are removed from the
    // text once they have given the kind. After "uuid:" even a short text is taken as it is, but
    // without a prefix only the full pattern of five groups is recognised, and the letters keep
    // their case.
    readPackageMetadata(book, QStringLiteral(
        "<dc:identifier id=\"i1\">9780295600000</dc:identifier>"
        "<meta refines=\"#i1\" property=\"identifier-type\" scheme=\"onix:codelist5\">15</meta>"
        "<dc:identifier id=\"i2\">0-306-40615-2</dc:identifier>"
        "<meta refines=\"#i2\" property=\"identifier-type\" scheme=\"onix:codelist5\">02</meta>"
        "<dc:identifier id=\"i3\">10.1000/182</dc:identifier>"
        "<meta refines=\"#i3\" property=\"identifier-type\" scheme=\"onix:codelist5\">06</meta>"
        "<dc:identifier id=\"i4\">B000FA5ZEG</dc:identifier>"
        "<meta refines=\"#i4\" property=\"identifier-type\">ASIN</meta>"
        "<dc:identifier id=\"i5\">X-77</dc:identifier>"
        "<meta refines=\"#i5\" property=\"identifier-type\" scheme=\"onix:codelist5\">01</meta>"
        "<dc:identifier>isbn:9780306406157</dc:identifier>"
        "<dc:identifier>urn:isbn:9780553293357</dc:identifier>"
        "<dc:identifier>doi:10.1000/183</dc:identifier>"
        "<dc:identifier>urn:doi:10.1000/184</dc:identifier>"
        "<dc:identifier>urn:uuid:0c1f7e52-3d0b-4b8e-8a7e-0d9c3b0f6a11</dc:identifier>"
        "<dc:identifier>uuid:a7c57da0-1538</dc:identifier>"
        "<dc:identifier>C85BC8A7-7c01-440c-8ec9-f44a4e9b18d5</dc:identifier>"
        "<dc:identifier>c85bc8a7-7c01-440c-8ec9</dc:identifier>"
        "<dc:identifier>isbn:12</dc:identifier>"));
    // Fourteen identifiers are read and thirteen kept: "isbn:12" names a kind that its text does
    // not fit, and is dropped rather than stored without a kind.
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{"ISBN|9780295600000", "ISBN|0306406152", "DOI|10.1000/182", "Amazon ID|B000FA5ZEG", "|X-77",
                           "ISBN|9780306406157", "ISBN|9780553293357", "DOI|10.1000/183", "DOI|10.1000/184",
                           "uuid|0c1f7e52-3d0b-4b8e-8a7e-0d9c3b0f6a11", "uuid|a7c57da0-1538",
                           "uuid|C85BC8A7-7c01-440c-8ec9-f44a4e9b18d5", "|c85bc8a7-7c01-440c-8ec9"}));
    // Each one reaches the record's pairs, the bare one without a type.
    EXPECT_EQ(book.identifiers().size(), 13);
    // The last entry is the UUID that lacks its final group, stored as "|c85bc8a7-7c01-440c-8ec9".
    // The empty part before the sign must come out as an empty type.
    EXPECT_EQ(book.identifiers().at(12).left.toString(), QString());
}

// The series of an EPUB 3 package: a collection typed "series", its
// position the index; a collection of no type or another is no series.
TEST(BookDublinCore, SeriesFromACollectionTypedSeries)
{
    ZNTEBook book;
    // Three collections are given, and only the refinements tell them apart. The type and the
    // position are tied to c1 by its id, so the series is Earthsea with index 3, while the set and
    // the untyped collection are passed over.
    readPackageMetadata(book, QStringLiteral(
        "<dc:title>Tides of Home</dc:title>"
        "<meta property=\"belongs-to-collection\" id=\"c1\">Earthsea</meta>"
        "<meta refines=\"#c1\" property=\"collection-type\">series</meta>"
        "<meta refines=\"#c1\" property=\"group-position\">3</meta>"
        "<meta property=\"belongs-to-collection\" id=\"c2\">Award Winners</meta>"
        "<meta refines=\"#c2\" property=\"collection-type\">set</meta>"
        "<meta property=\"belongs-to-collection\" id=\"c3\">Untyped</meta>"));
    EXPECT_EQ(book.ownerCollection(), QStringLiteral("Earthsea"));
    EXPECT_EQ(book.indexInOwnerCollection(), 3);

    // A second book with only an untyped collection, to show that it is not used as a series even
    // when there is no better one.
    ZNTEBook plain;
    readPackageMetadata(plain, QStringLiteral("<dc:title>T</dc:title>"
                                              "<meta property=\"belongs-to-collection\" id=\"c\">Untyped</meta>"));
    EXPECT_EQ(plain.ownerCollection(), QString());
    // An index of -1 stands for no position in a series.
    EXPECT_EQ(plain.indexInOwnerCollection(), -1);
}

// The placeholder that other managers write for a book without an author
// is no author; a real author of that name among others stays.
TEST(BookDublinCore, TheUnknownPlaceholderIsNoAuthor)
{
    ZNTEBook book;
    // The sort form is the placeholder as well, so neither the author nor the form may reach the
    // record.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:creator opf:file-as=\"Unknown\" opf:role=\"aut\">Unknown</dc:creator>")));
    EXPECT_TRUE(book.authors().isEmpty());
    EXPECT_FALSE(book.authorSortForm(QStringLiteral("Unknown")));

    // The same book is read into again. The rule applies only when the placeholder stands alone:
    // beside a second creator, Unknown is kept as a name, in its place.
    bookMetadataFromDCElements(book, setOf(QStringLiteral("<dc:creator>Unknown</dc:creator><dc:creator>Bo Teller</dc:creator>")));
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("Unknown"), QStringLiteral("Bo Teller")}));
}

TEST(BookDublinCore, OnlyWhatTheSetHoldsIsReplaced)
{
    // The record is filled first, so that each later check can tell a value that was kept from one
    // that was replaced.
    ZNTEBook book;
    book.setTitle(QStringLiteral("Kept title"));
    book.setAuthors({QStringLiteral("Kept Author")});
    // Sets the stored form directly, kind and text joined by "|", the form in which the checks
    // read it back.
    book.setValueForKey(QString(kKeyIdentifier), QStringList{QStringLiteral("ISBN|0306406152")});
    book.setCategory(QStringLiteral("Kept subject"));
    book.setPublisher(QStringLiteral("Kept publisher"));
    book.setPubblicationDate(PublicationDate::parse(QStringLiteral("1999")));

    // Present but empty, or holding nothing usable, counts as absent.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:title/><dc:title>  </dc:title>"
        "<dc:creator opf:role=\"ill\">Illustrator</dc:creator>"
        "<dc:identifier opf:scheme=\"isbn\">12</dc:identifier>"
        "<dc:subject/>"
        "<dc:date>unknown</dc:date>"
        "<dc:language>fr</dc:language>")));
    // Each field except the language was present in the set but not usable: titles without text,
    // an illustrator only, an ISBN of two digits, an empty subject and a date that is no date.
    // None of them may clear what the record has.
    EXPECT_EQ(book.title(), QStringLiteral("Kept title"));
    EXPECT_EQ(book.authors(), QStringList{QStringLiteral("Kept Author")});
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(), QStringList{QStringLiteral("ISBN|0306406152")});
    EXPECT_EQ(book.category(), QStringLiteral("Kept subject"));
    // The publisher was not in the set at all, the simple case of the same rule.
    EXPECT_EQ(book.publisher(), QStringLiteral("Kept publisher"));
    EXPECT_EQ(book.pubblicationDate()->text(), QStringLiteral("1999"));
    EXPECT_EQ(book.language(), QStringLiteral("fr"));

    // What the set holds replaces the record's.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:title>First</dc:title><dc:title>Second</dc:title>"
        "<dc:creator>New Author</dc:creator>"
        "<dc:subject>History</dc:subject><dc:subject/><dc:subject>Europe</dc:subject>"
        "<dc:publisher>New publisher</dc:publisher>")));
    // Of two titles without refinements the first in the document is taken.
    EXPECT_EQ(book.title(), QStringLiteral("First"));
    EXPECT_EQ(book.authors(), QStringList{QStringLiteral("New Author")});
    // Several subjects become one category joined by ";;", and the empty subject between them
    // leaves no gap.
    EXPECT_EQ(book.category(), QStringLiteral("History;;Europe"));
    EXPECT_EQ(book.publisher(), QStringLiteral("New publisher"));

    // No set, or an empty one, changes nothing.
    const qsizetype keys = book.data().count();
    // A null set must be accepted and do nothing. The count of keys is compared as well as the
    // title, so an empty key added by either call would be noticed.
    bookMetadataFromDCElements(book, nullptr);
    bookMetadataFromDCElements(book, std::make_shared<ZNTDCElementsSet>());
    EXPECT_EQ(book.data().count(), keys);
    EXPECT_EQ(book.title(), QStringLiteral("First"));
}

TEST(BookDublinCore, DatesAtTheirPrecision)
{
    // A null in the last column means that the date key must be missing from the record, not
    // merely empty.
    struct Row { const char* why; const char* dates; const char* stored; };
    // The event decides before the order in the document: publication, then original-publication,
    // then a date without an event, then creation, then modification. With a modification of 2020,
    // a creation of 2019 and an unmarked 1960, the result is 1960. Event names match in any letter
    // case. The stored text keeps the precision given, so 1951 does not grow to a full day. A
    // date-time keeps the day as written: 22:00 UTC on 31 May stays 31 May, though it is already
    // June further east.
    const Row rows[] = {
        {"a date-time gives its day", "<dc:date>1951-05-31T22:00:00+00:00</dc:date>", "1951-05-31"},
        {"a year stays a year", "<dc:date>1951</dc:date>", "1951"},
        {"a month stays a month", "<dc:date>1951-05</dc:date>", "1951-05"},
        {"the first readable date", "<dc:date>unknown</dc:date><dc:date>1960</dc:date>", "1960"},
        {"the publication date first",
         "<dc:date opf:event=\"modification\">2020-01-01</dc:date><dc:date opf:event=\"publication\">1951</dc:date>", "1951"},
        {"then the original's, before creation and modification",
         "<dc:date opf:event=\"modification\">2020-01-01</dc:date><dc:date opf:event=\"original-publication\">1951</dc:date>"
         "<dc:date opf:event=\"creation\">2019-03-04</dc:date>", "1951"},
        {"an unmarked date before creation, modification last",
         "<dc:date opf:event=\"modification\">2020-01-01</dc:date><dc:date opf:event=\"creation\">2019-03-04</dc:date>"
         "<dc:date>1960</dc:date>", "1960"},
        {"creation before modification",
         "<dc:date opf:event=\"modification\">2020-01-01</dc:date><dc:date opf:event=\"creation\">2019-03-04</dc:date>",
         "2019-03-04"},
        {"a modification date alone is taken", "<dc:date opf:event=\"Modification\">2020-01-01</dc:date>", "2020-01-01"},
        {"an unreadable date is none", "<dc:date>sometime</dc:date>", nullptr},
        {"the marker of an undefined date is none", "<dc:date>0101-01-01T00:00:00+00:00</dc:date>", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTEBook book;
        bookMetadataFromDCElements(book, setOf(QString::fromUtf8(r.dates)));
        // Asks for the key itself where no date is due, because an empty value and a missing key
        // would read the same as text.
        if (r.stored)
            EXPECT_EQ(book.valueForKey(QString(kKeyDate)).toString(), QString::fromUtf8(r.stored));
        else
            EXPECT_FALSE(book.data().hasKey(QString(kKeyDate)));
    }
}

TEST(BookDublinCore, SingleValuesTakeTheFirstText)
{
    ZNTEBook book;
    // Publishers and rights holders are both given twice to show the difference: the publisher is
    // a single value and takes P1, the rights holder is a list and keeps both. The two accrual
    // elements differ in letter case, and both must be found. The blanks around the description
    // are removed.
    bookMetadataFromDCElements(book, setOf(QStringLiteral(
        "<dc:publisher>P1</dc:publisher><dc:publisher>P2</dc:publisher>"
        "<dc:language>en</dc:language><dc:description>  About it.  </dc:description>"
        "<dc:accrualPeriodicity>monthly</dc:accrualPeriodicity><dc:accrualpolicy>closed</dc:accrualpolicy>"
        "<dc:audience>adults</dc:audience><dc:source>print</dc:source><dc:type>Text</dc:type>"
        "<dc:rightsHolder>R1</dc:rightsHolder><dc:rightsHolder>R2</dc:rightsHolder>"
        "<dc:contributor>C</dc:contributor><dc:rights>All</dc:rights>")));
    EXPECT_EQ(book.publisher(), QStringLiteral("P1"));
    EXPECT_EQ(book.language(), QStringLiteral("en"));
    EXPECT_EQ(book.synopsis(), QStringLiteral("About it."));
    EXPECT_EQ(book.accrualPeriodicity(), QStringLiteral("monthly"));
    EXPECT_EQ(book.accrualPolicy(), QStringLiteral("closed"));
    EXPECT_EQ(book.audience(), QStringLiteral("adults"));
    EXPECT_EQ(book.source(), QStringLiteral("print"));
    EXPECT_EQ(book.type(), QStringLiteral("Text"));
    EXPECT_EQ(book.rightsHolder(), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
    // Contributor and rights are Dublin Core elements too, but reading them must leave no key in
    // the record.
    EXPECT_FALSE(book.data().hasKey(QStringLiteral("contributor")));
    EXPECT_FALSE(book.data().hasKey(QStringLiteral("rights")));
}

TEST(BookDublinCore, RecordSurvivesASetRoundTrip)
{
    // The title is needed for the whole test, since a record without one gives an empty set.
    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
    // The second value has the separator in it. It is written as "google|x|y", so the reader must
    // cut at the first "|" only and give back "x|y".
    book.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("0441172717")), Pair(QStringLiteral("google"), QStringLiteral("x|y"))});
    book.setCategory(QStringLiteral("Fiction;Desert"));
    // A month without a day checks that the precision outlasts the trip.
    book.setPubblicationDate(PublicationDate::parse(QStringLiteral("1965-08")));
    book.setPublisher(QStringLiteral("Chilton"));
    book.setLanguage(QStringLiteral("en"));
    // The ampersand and the angle bracket must be escaped in the XML and come back unchanged.
    book.setSynopsis(QStringLiteral("Spice & sand <3"));
    book.setType(QStringLiteral("Electronic Book"));
    book.setRightsHolder({QStringLiteral("Herbert Estate")});

    // Through XML, as a file holds it.
    const auto document = XmlNode::createDocument();
    // The set is written into a document, the document turned to text and the text parsed again,
    // so that faults in escaping show up; handing the set straight to the second book would hide
    // them.
    ASSERT_TRUE(book.dcElementsSet()->toXml(document));
    const auto again = XmlNode::parse(document->toString());
    ASSERT_TRUE(again);
    ZNTEBook back;
    bookMetadataFromDCElements(back, std::make_shared<ZNTDCElementsSet>(again->documentElement()));
    // Compares the whole record, not single fields, so a key that was lost or added on the way
    // fails too. The XML is printed on failure to show on which side the change happened.
    EXPECT_TRUE(back.equal(&book)) << document->toString().toStdString();
}
