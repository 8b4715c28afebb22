// The DOI record: a CSL-JSON answer read into its accessors and
// description, authors, dates at the precision given, identifiers, the
// source text, equality by DOI, and the records of raw answers.
#include "webservices/doi/ZNTDOINegotiationItem.h"

#include "webservices/ScholarlyTestSupport.h"

using namespace ZNTDOINegotiationLib;

namespace {

// Moves the parsed item into the record, so these tests take the path without a caller's copy. A
// parse failure is reported with the parser's message, but the record is still built.
ZNTDOINegotiationItemRef recordOf(const QByteArray& json)
{
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(json, &failure);
    EXPECT_FALSE(item.isNone()) << failure.message.toStdString();
    return std::make_shared<ZNTDOINegotiationItem>(std::move(item));
}

// Turns a missing date into the text "none", so one table column can hold both outcomes.
QString dateText(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? date->text() : QStringLiteral("none");
}

} // namespace

TEST(DOINegotiationItem, ARecordedArticle)
{
    const auto record = recordOf(answerFile(QStringLiteral("csl_article.json")));
    EXPECT_EQ(record->title(), QStringLiteral("T"));
    EXPECT_EQ(record->doi(), QStringLiteral("10.1000/Quern.2008.17"));
    EXPECT_EQ(record->type(), QStringLiteral("article-journal"));
    EXPECT_EQ(record->ownerCollection(), QStringLiteral("Journal of River Studies"));
    EXPECT_EQ(record->referenceCount(), 42);
    EXPECT_DOUBLE_EQ(record->score(), 1.5);
    EXPECT_EQ(dateText(record->creationDate()), QStringLiteral("2007-11-20"));
    // Built from the container title, the volume, the issue in brackets and the pages, which the
    // description lists one by one further down.
    EXPECT_EQ(record->source(), QStringLiteral("Journal of River Studies 12 (3) pp. 101-117"));
    // The order of the lines is part of what is checked, and later tests find lines by position.
    // Each ISSN gets a line of its own, while the subjects share one, joined by commas. The
    // creation date is readable through its accessor but does not appear here.
    EXPECT_EQ(linesOf(record->objectDescription()), QStringList({
                                                        "Title: T",
                                                        "Authors: Ann Lee",
                                                        "Publisher: Quernfield Press",
                                                        "Pubblicated: 2008-03-01",
                                                        "Subject: Hydrology,Geography",
                                                        "Type: article-journal",
                                                        "Collection: Journal of River Studies",
                                                        "Index in Collection: 12",
                                                        "Issue: 3",
                                                        "Page: 101-117",
                                                        "doi: 10.1000/Quern.2008.17",
                                                        "ISSN: 1234-5678",
                                                        "ISSN: 8765-4321",
                                                        "URL: https://doi.example/10.1000/Quern.2008.17",
                                                        "Reference Count: 42",
                                                        "Score: 1.5",
                                                    }));
    // The JSON as the item writes it, members in the answer's order.
    EXPECT_TRUE(record->rawData().startsWith(QLatin1String(R"({"indexed":{"date-parts":[[2023,4,2]])")));
    // Reading the raw text back shows that it is still complete JSON, not only a matching
    // beginning.
    EXPECT_EQ(JsonItem::parse(record->rawData().toUtf8()).value(QStringLiteral("DOI")).toString(), record->doi());
}

TEST(DOINegotiationItem, Authors)
{
    struct Row { const char* why; QByteArray authors; QStringList names; };
    // Each part is trimmed before the two are joined by one blank, so a missing part leaves no
    // blank behind. An entry that gives no name is dropped, and the others keep their order.
    const Row rows[] = {
        {"given and family", R"([{"given":"Ann","family":"Lee"}])", {"Ann Lee"}},
        {"a family name alone has no leading blank", R"([{"family":"Lee"}])", {"Lee"}},
        {"a given name alone has no trailing blank", R"([{"given":"Ann"}])", {"Ann"}},
        {"blanks around the parts", R"([{"given":" Ann ","family":" Lee "}])", {"Ann Lee"}},
        {"an organisation under \"name\" names nobody", R"([{"name":"Consortium"},{"given":"Bo","family":"Ek"}])", {"Bo Ek"}},
        {"entries that are not objects", R"(["Ann Lee",7,{"given":"Bo","family":"Ek"}])", {"Bo Ek"}},
        {"empty parts", R"([{"given":"","family":""},{"given":"Ann","family":""}])", {"Ann"}},
        {"no list", R"("Ann Lee")", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(recordOf(R"({"title":"T","author":)" + r.authors + "}")->authors(), r.names);
    }
    const auto none = recordOf(R"({"title":"T"})");
    EXPECT_TRUE(none->authors().isEmpty());
    // The line is written even without names, which keeps the positions of the lines after it
    // stable.
    EXPECT_EQ(linesOf(none->objectDescription()).value(1), QStringLiteral("Authors: "));
}

TEST(DOINegotiationItem, PublicationDates)
{
    struct Row { const char* why; QByteArray published; const char* date; };
    // Only the first inner list counts, and it needs one to three parts, numbers or texts. Its
    // length sets the precision: [2008,3] stays 2008-03. A part out of range voids the date
    // altogether, so [2008,2,30] does not fall back to February.
    const Row rows[] = {
        {"a day", R"({"date-parts":[[2008,3,1]]})", "2008-03-01"},
        {"a month stays a month", R"({"date-parts":[[2008,3]]})", "2008-03"},
        {"a year stays a year", R"({"date-parts":[[2008]]})", "2008"},
        {"parts written as texts", R"({"date-parts":[["2008","3","1"]]})", "2008-03-01"},
        {"a range gives its first date", R"({"date-parts":[[2008,3,1],[2009,1,1]]})", "2008-03-01"},
        {"a day that does not exist", R"({"date-parts":[[2008,2,30]]})", "none"},
        {"a month out of range", R"({"date-parts":[[2008,13]]})", "none"},
        {"four parts", R"({"date-parts":[[2008,3,1,5]]})", "none"},
        {"no parts", R"({"date-parts":[[]]})", "none"},
        {"no dates", R"({"date-parts":[]})", "none"},
        {"date-parts not a list", R"({"date-parts":"2008"})", "none"},
        {"published-print not an object", R"("2008-03-01")", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto record = recordOf(R"({"title":"T","published-print":)" + r.published + "}");
        EXPECT_EQ(dateText(record->pubblicationDate()), QString::fromUtf8(r.date));
        const QStringList lines = linesOf(record->objectDescription());
        if (QByteArray(r.date) == "none")
            EXPECT_EQ(lines.value(3), QStringLiteral("Subject: ")) << "no date line";
        else
            EXPECT_EQ(lines.value(3), QStringLiteral("Pubblicated: ") + QString::fromUtf8(r.date));
    }
    EXPECT_EQ(dateText(recordOf(R"({"title":"T"})")->pubblicationDate()), QStringLiteral("none"));
}

TEST(DOINegotiationItem, IdentifiersAndSource)
{
    struct Ids { const char* why; QByteArray json; QStringList pairs; };
    // The order is fixed as DOI, ISSNs, ISBNs, whatever the order in the answer; the second row
    // lists them the other way round to show it. A lone text is read as a list of one, and an
    // empty element still gives a pair.
    const Ids ids[] = {
        {"DOI, ISSNs in order", R"({"DOI":"10.1/x","ISSN":["1","2"]})", {"doi=10.1/x", "ISSN=1", "ISSN=2"}},
        {"ISBNs after ISSNs", R"({"ISBN":["9"],"ISSN":["1"],"DOI":"10.1/x"})", {"doi=10.1/x", "ISSN=1", "ISBN=9"}},
        {"no DOI", R"({"ISSN":["1"]})", {"ISSN=1"}},
        {"empty elements are kept", R"({"ISSN":["","2"]})", {"ISSN=", "ISSN=2"}},
        {"one ISSN as a text", R"({"ISSN":"1"})", {"ISSN=1"}},
        {"nothing", R"({})", {}},
    };
    for (const Ids& r : ids) {
        SCOPED_TRACE(r.why);
        QStringList pairs;
        for (const Pair& pair : recordOf(r.json)->identifiers())
            pairs.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
        EXPECT_EQ(pairs, r.pairs);
    }

    struct Source { const char* why; QByteArray json; const char* source; };
    // Without a container title there is no source at all, even when volume and pages are known.
    // Without a volume its blank stays, hence the two blanks in "J  pp. 45-67".
    const Source sources[] = {
        {"everything", R"({"container-title":"J","volume":"12","issue":"3","page":"45-67"})", "J 12 (3) pp. 45-67"},
        {"pages without volume or issue: the volume's place stays",
         R"({"container-title":"J","page":"45-67"})", "J  pp. 45-67"},
        {"volume alone", R"({"container-title":"J","volume":"12"})", "J 12"},
        {"no container title", R"({"volume":"12","page":"45-67"})", ""},
    };
    for (const Source& r : sources) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(recordOf(r.json)->source(), QString::fromUtf8(r.source));
    }
}

TEST(DOINegotiationItem, EqualByDoiWhateverTheCase)
{
    const auto upper = recordOf(R"({"DOI":"10.1000/ABC","title":"One"})");
    const auto lower = recordOf(R"({"DOI":"10.1000/abc","title":"Other"})");
    const auto other = recordOf(R"({"DOI":"10.1000/abd"})");
    // Titles differ on purpose: the DOI alone decides, and the comparison holds from both sides.
    EXPECT_TRUE(upper->equal(lower.get()));
    EXPECT_TRUE(lower->equal(upper.get()));
    EXPECT_FALSE(upper->equal(other.get()));
    EXPECT_FALSE(upper->equal(nullptr));
    // Two missing DOIs count as the same DOI, so equality says nothing about records that have
    // none.
    EXPECT_TRUE(recordOf("{}")->equal(recordOf(R"({"title":"T"})").get())) << "two records without DOI";
}

TEST(DOINegotiationItem, RawAnswersKeepTheirText)
{
    const QByteArray rdf = answerFile(QStringLiteral("rdf_article.xml"));
    // A record built from XML keeps the document as text and fills no fields, so title and the
    // like stay empty.
    const auto fromXml = std::make_shared<ZNTDOINegotiationItem>(ZNTMetadataLib::XmlNode::parse(rdf));
    EXPECT_TRUE(fromXml->title().isEmpty()) << "the XML is not walked";
    EXPECT_TRUE(fromXml->rawData().contains(QLatin1String("<dct:title>T</dct:title>")));
    // With no title to describe, the description falls back to the raw text.
    EXPECT_EQ(fromXml->objectDescription(), fromXml->rawData());

    const QString citation = QStringLiteral("Lee, A. (2008). T. Journal of River Studies, 12(3), 101-117.");
    // A plain text, such as a formatted citation, is kept as it came and not searched for a DOI or
    // other identifiers.
    const auto fromText = std::make_shared<ZNTDOINegotiationItem>(citation);
    EXPECT_EQ(fromText->rawData(), citation);
    EXPECT_EQ(fromText->objectDescription(), citation);
    EXPECT_TRUE(fromText->identifiers().isEmpty());

    // The missing title alone decides the fallback: the DOI is known here, yet no list of lines is
    // written.
    const auto untitled = recordOf(R"({"DOI":"10.1/x"})");
    EXPECT_EQ(untitled->objectDescription(), QStringLiteral(R"({"DOI":"10.1/x"})")) << "no title: the JSON text";

    const JsonItem kept = JsonItem::parse(R"({"title":"T","DOI":"10.1/x"})");
    // A named const item cannot be moved from, so this takes the copying constructor, unlike
    // recordOf.
    const ZNTDOINegotiationItem copied(kept);
    EXPECT_EQ(copied.rawData(), QStringLiteral(R"({"title":"T","DOI":"10.1/x"})"));
    // The raw text must not end up as an extra member of the JSON, neither in the caller's item
    // nor in the text checked just above.
    EXPECT_FALSE(kept.hasMember(QStringLiteral("rawData"))) << "the caller's item is copied, not changed";
}
