// How fast the scholarly services' answers become records, against Python
// in the same run, each side reading the same bytes into pages and records
// and walking them through what the search and the conversions read
// (titles, ordered authors, terms, identifiers, dates, source texts):
//  - a 200-article IEEE Xplore answer as JSON (goal: at least as fast as
//    json.loads with the same walk) and as XML (at least half xml.etree's
//    speed);
//  - a 100-record Springer answer (at least as fast as json.loads);
//  - a CSL-JSON record of the DOI resolver, with the JSON text the record
//    keeps (at least as fast as json.loads and json.dumps).
// Then a DOI look-up through the session against a stand-in on 127.0.0.1
// (a worker asking, the answer read into a record): median under 2 ms.
// The machines that run this are shared: both sides count processor time
// (waiting for a core is no part of either walk), keep the best of three
// runs, and take turns over five rounds; each goal is judged on the median
// of the rounds' ratios, so that a busy spell weighs on both sides alike.
// The Python walk prints its sums too, and they must equal ours: the two
// walks are the same walk.
#include "BenchPeers.h"

#include "support/StandInServer.h"
#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"
#include "webservices/springer/ZNTSpringerQueryResult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>

using namespace ZNTIEEEXPloreLib;
using namespace ZNTSpringerLib;
using namespace ZNTDOINegotiationLib;

namespace {

// Filled by main before the first walk and left alone afterwards. The walks parse these bytes, and
// the files that Python opens are written from them, so both sides read the same input.
QByteArray gIeeeJson;
QByteArray gIeeeXml;
QByteArray gSpringer;
QByteArray gCsl;

// One IEEE article, written both ways at once.
class ArticleWriter {
public:
    // Adds one member to both forms. An empty json means that this is the first member, so it
    // opens the object: text("doi", "X") gives {"doi":"X" in the one and a doi element holding X
    // in the other, and later members start with a comma. The value goes in as it is, so it must
    // not hold characters that JSON or XML would need escaped, such as a quotation mark or an
    // ampersand.
    void text(const char* name, const QByteArray& value)
    {
        json += (json.isEmpty() ? "{" : ",") + QByteArray("\"") + name + "\":\"" + value + "\"";
        xml += QByteArray("<") + name + ">" + value + "</" + name + ">";
    }
    // The JSON form has no quotation marks here, while the XML form is the same as for text. The
    // reader therefore meets a number in one answer and text in the other, and both must add the
    // same to the sum.
    void number(const char* name, qint64 value)
    {
        json += (json.isEmpty() ? "{" : ",") + QByteArray("\"") + name + "\":" + QByteArray::number(value);
        xml += QByteArray("<") + name + ">" + QByteArray::number(value) + "</" + name + ">";
    }
    // Starts with a comma, so text or number must have been called before, or the object would
    // have no opening brace. The four authors are written out of turn: A, B, C and D carry the
    // orders 2, 1, 4 and 3, so sorting them gives B, A, D, C. The JSON form wraps the list in a
    // second object that is also called authors; the XML form has the author elements directly
    // below.
    void authors(int article)
    {
        static const int kOrders[] = {2, 1, 4, 3};
        json += R"(,"authors":{"authors":[)";
        xml += "<authors>";
        for (int a = 0; a < 4; ++a) {
            // Article 7 gets Author A 7 to Author D 7. Their identifiers are article * 10 + a,
            // here 70 to 73, which stay unique as long as an article has at most ten authors.
            const QByteArray name = QByteArray("Author ") + char('A' + a) + " " + QByteArray::number(article);
            const QByteArray affiliation = "Quern University, Department " + QByteArray::number(a);
            json += QByteArray(a ? "," : "") + R"({"affiliation":")" + affiliation + R"(","authorUrl":"https://ieeexplore.example/author/)"
                    + QByteArray::number(article * 10 + a) + R"(","id":)" + QByteArray::number(article * 10 + a) + R"(,"full_name":")"
                    + name + R"(","author_order":)" + QByteArray::number(kOrders[a]) + "}";
            xml += "<author><affiliation>" + affiliation + "</affiliation><authorUrl>https://ieeexplore.example/author/"
                   + QByteArray::number(article * 10 + a) + "</authorUrl><id>" + QByteArray::number(article * 10 + a) + "</id><full_name>"
                   + name + "</full_name><author_order>" + QByteArray::number(kOrders[a]) + "</author_order></author>";
        }
        json += "]}";
        xml += "</authors>";
    }
    // Like authors, this continues an object that is already open. Each group of the JSON form is
    // an object with a terms list, while the XML form repeats a term element in the group; the
    // Python side turns the second shape into the first before it sums.
    void terms(int article)
    {
        json += R"(,"index_terms":{"ieee_terms":{"terms":[)";
        xml += "<index_terms><ieee_terms>";
        for (int t = 0; t < 5; ++t) {
            const QByteArray term = "IEEE term " + QByteArray::number(t) + " of " + QByteArray::number(article);
            json += QByteArray(t ? "," : "") + "\"" + term + "\"";
            xml += "<term>" + term + "</term>";
        }
        json += R"(]},"author_terms":{"terms":[)";
        xml += "</ieee_terms><author_terms>";
        for (int t = 0; t < 3; ++t) {
            const QByteArray term = "author term " + QByteArray::number(t);
            json += QByteArray(t ? "," : "") + "\"" + term + "\"";
            xml += "<term>" + term + "</term>";
        }
        json += "]}}";
        xml += "</author_terms></index_terms>";
    }

    // Still open when the article is finished: the caller adds the closing brace and the comma
    // between articles, and puts the enclosing article element around xml.
    QByteArray json;
    QByteArray xml;
};

// Writes the same articles in both forms and replaces the two globals at the end. The total is
// five times the number of articles: 200 give 1000, which the Python side cuts into 40 pages of
// 25, so its sum starts at 1040. JSON names that total total_records, XML totalfound.
void makeIeeeAnswers(int articles)
{
    static const char* const kKinds[] = {"Journals", "Conferences", "Standards", "Early Access Articles"};
    // Four ways of writing a date, picked by i % 4 like the kinds. In the Python reader the last
    // year and the last month win and days are left out: Jan. 2016 adds 2016 + 1, 12-14 Sept. 2014
    // adds 2014 + 9, Dec. 2014 - Jan. 2015 adds 2015 + 1, and a bare 2015 adds 2015.
    static const char* const kDates[] = {"Jan. 2016", "12-14 Sept. 2014", "Dec. 2014 - Jan. 2015", "2015"};
    QByteArray json = R"({"total_records":)" + QByteArray::number(articles * 5) + R"(,"total_searched":4123456,"articles":[)";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<articles><totalfound>" + QByteArray::number(articles * 5)
                     + "</totalfound><totalsearched>4123456</totalsearched>";
    for (int i = 0; i < articles; ++i) {
        const QByteArray n = QByteArray::number(i);
        ArticleWriter a;
        a.text("doi", "10.1109/JRS.2016." + QByteArray::number(7400000 + i));
        a.text("title", "Deep Nets for River Flow, part " + n);
        a.text("publisher", "IEEE");
        a.text("issn", "1234-5678");
        if (i % 2)
            a.text("isbn", "978-1-4799-" + n);
        a.number("rank", i + 1);
        a.authors(i);
        a.text("access_type", i % 3 ? "LOCKED" : "OPEN_ACCESS");
        a.text("content_type", kKinds[i % 4]);
        a.text("abstract", "We model the flow of rivers with deep networks, part " + n
                               + ", and compare the results with forty years of measurements taken at twelve stations along "
                                 "the river, in every season and at every level of the water.");
        // The Python side takes this as the uid and counts it a second time among the identifiers;
        // without it no identifier would be counted there at all.
        a.text("article_number", QByteArray::number(7400000 + i));
        a.text("pdf_url", "https://ieeexplore.example/stamp/stamp.jsp?arnumber=" + QByteArray::number(7400000 + i));
        a.text("html_url", "https://ieeexplore.example/document/" + QByteArray::number(7400000 + i) + "/");
        a.text("abstract_url", "https://ieeexplore.example/document/" + QByteArray::number(7400000 + i) + "/");
        a.text("publication_title", "IEEE Journal of River Studies");
        a.number("publication_number", 4711);
        // Volume, issue and pages are text in the JSON answer too, although the walk adds issue
        // and pages as whole numbers. Article 5 has issue 2 and pages 15 to 25, which add 2 + 15 +
        // 25 = 42.
        a.text("volume", QByteArray::number(10 + i % 5));
        a.text("issue", QByteArray::number(1 + i % 4));
        a.text("start_page", QByteArray::number(10 + i));
        a.text("end_page", QByteArray::number(20 + i));
        a.text("publication_date", kDates[i % 4]);
        a.number("citing_paper_count", i % 7);
        a.number("citing_patent_count", i % 3);
        // These members decide the source text. On the Python side article 1 reads Conference
        // Lisbon, Portugal, 12-14 Sept. 2014 and article 2 reads Standard 1234-2 (Active); the
        // other two kinds have neither and fall back to html_url. The remainders must stay in step
        // with kKinds, where 1 is Conferences and 2 is Standards.
        if (i % 4 == 1) {
            a.text("conference_location", "Lisbon, Portugal");
            a.text("conference_dates", "12-14 Sept. 2014");
        } else if (i % 4 == 2) {
            a.text("standard_number", "1234-" + n);
            a.text("standard_status", "Active");
        }
        a.terms(i);
        json += (i ? "," : "") + a.json + "}";
        xml += "<article>" + a.xml + "</article>";
    }
    gIeeeJson = json + "]}";
    gIeeeXml = xml + "</articles>\n";
}

// Numbers are written as quoted text, so the readers have to convert them. For 100 records the
// total is 700 and the page length 100, which makes 7 pages and a starting sum of 707 on the
// Python side.
QByteArray makeSpringerAnswer(int records)
{
    QByteArray out = R"({"apiMessage":"This JSON was provided by the metadata API","query":"title:Optics","result":[{"total":")"
                     + QByteArray::number(records * 7) + R"(","start":"1","pageLength":")" + QByteArray::number(records)
                     + R"(","recordsDisplayed":")" + QByteArray::number(records) + R"("}],"records":[)";
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The creators come in three spellings, which the Python side puts as first name, then
        // family name: Quillon, Mara becomes Mara Quillon; Fedden, Olaf, Jr. becomes Olaf Fedden,
        // with the third piece dropped; Lee , Ann 3 loses the stray space and becomes Ann 3 Lee.
        // Open access is true for odd records and adds 1 to the sum there.
        out += QByteArray(i ? "," : "") + R"({"contentType":"Article","identifier":"doi:10.1007/s00340-015-)" + n
               + R"(","url":[{"format":"","platform":"","value":"http://dx.doi.example/10.1007/s00340-015-)" + n
               + R"("},{"format":"pdf","platform":"web","value":"https://link.example/content/pdf/10.1007/s00340-015-)" + n
               + R"(.pdf"}],"title":"Modern Optics of Rivers, part )" + n
               + R"(","creators":[{"creator":"Quillon, Mara"},{"creator":"Fedden, Olaf, Jr."},{"creator":"Lee , Ann )" + n
               + R"("}],"publicationName":"Applied Physics B","issn":"0946-2171","eIssn":"1432-0649","openaccess":")"
               + (i % 2 ? "true" : "false") + R"(","journalid":"340","doi":"10.1007/s00340-015-)" + n
               + R"(","publisher":"Quernfield","publicationDate":"2015-03-01","onlineDate":"2015-02-10","volume":"118","number":")"
               + QByteArray::number(1 + i % 4) + R"(","issuetype":"Regular","topicalCollection":"","genre":"OriginalPaper","startingPage":")"
               + QByteArray::number(100 + i) + R"(","endingPage":")" + QByteArray::number(110 + i)
               + R"(","copyright":"©2015 Quernfield","abstract":"We study light in the water of rivers, part )" + n
               + R"(, at every depth and in every season."})";
    }
    return out + "]}";
}

// One record with far more members than the walk reads. The rest still costs both sides time, as
// the whole text is parsed.
QByteArray makeCslRecord()
{
    QByteArray authors;
    for (int a = 0; a < 6; ++a)
        authors += QByteArray(a ? "," : "") + R"({"given":"Given)" + QByteArray::number(a) + R"(","family":"Family)"
                   + QByteArray::number(a) + R"(","sequence":"additional","affiliation":[]})";
    return R"({"indexed":{"date-parts":[[2023,4,2]],"date-time":"2023-04-02T10:11:12Z","timestamp":1680430272000},"reference-count":42,)"
           R"("publisher":"Quernfield Press","issue":"3","license":[{"start":{"date-parts":[[2008,3,1]],"timestamp":1204329600000},)"
           R"("content-version":"tdm","delay-in-days":0,"URL":"https://quern.example/tdm"}],"content-domain":{"domain":[],)"
           R"("crossmark-restriction":false},"published-print":{"date-parts":[[2008,3,1]]},"DOI":"10.1000/Quern.2008.17",)"
           R"("type":"article-journal","created":{"date-parts":[[2007,11,20]],"timestamp":1195516800000},"page":"101-117",)"
           R"("source":"Crossref","is-referenced-by-count":12,"title":"Deep Nets for River Flow","prefix":"10.1000","volume":"12",)"
           R"("author":[)" + authors + R"(],"member":"4711","container-title":"Journal of River Studies","language":"en",)"
           R"("link":[{"URL":"https://quern.example/pdf/17","content-type":"application/pdf","content-version":"vor"}],)"
           R"("subject":["Hydrology","Geography","Computer Science Applications"],"score":1.5,"ISSN":["1234-5678","8765-4321"],)"
           R"("issn-type":[{"value":"1234-5678","type":"print"},{"value":"8765-4321","type":"electronic"}],)"
           R"("URL":"https://doi.example/10.1000/Quern.2008.17"})";
}

// A missing date adds 0. For IEEE dates the Python side adds only year and month, so the day has
// to be 0 there; the CSL date 2008, 3, 1 adds 2012.
qint64 dateSum(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? date->year() + date->month() + date->day() : 0;
}

// QString counts UTF-16 units and Python's len counts code points. The two agree for the texts
// walked here; a character outside the Basic Multilingual Plane would count 2 here and 1 there,
// and the sums would differ.
qint64 textsSize(const QStringList& texts)
{
    qint64 sum = 0;
    for (const QString& text : texts)
        sum += text.size();
    return sum;
}

// Only the value of a pair counts here, not its kind, and the Python side adds up the values alone
// as well.
qint64 pairsSize(const QList<Pair>& pairs)
{
    qint64 sum = 0;
    for (const Pair& pair : pairs)
        sum += pair.right.toString().size();
    return sum;
}

// What the search and the conversion of an IEEE article read.
qint64 walkArticles(const ZNTIEEEXPloreQueryResults& page)
{
    qint64 sum = page.count() + page.pageCount();
    for (const auto& item : page.items()) {
        const auto* a = static_cast<const ZNTIEEEXPloreQueryResultItem*>(item.get());
        // Each accessor has its counterpart in article_sum of the Python text, and the two must
        // change together. The type goes in as its enum number, which has to match KINDS there: 1
        // for journals, 2 for conferences, 5 for standards and 6 for early access. Renumbering the
        // enum alone would make the sums differ.
        sum += a->title().size() + a->uid().size() + a->doi().size() + a->publisher().size() + a->ownerCollection().size()
               + a->synopsis().size() + a->accessType().size() + textsSize(a->authors()) + textsSize(a->keywords())
               + pairsSize(a->identifiers()) + dateSum(a->pubblicationDate()) + a->source().size() + qint64(a->type())
               + a->pageStart() + a->pageEnd() + a->issue();
    }
    return sum;
}

qint64 walkIeeeJson()
{
    // The temporary page lives until walkArticles has returned, so the time covers parsing,
    // building the records, reading them and freeing them.
    return walkArticles(ZNTIEEEXPloreQueryResults(JsonItem::parse(gIeeeJson)));
}

qint64 walkIeeeXml()
{
    // The page is built from an XML node here, and from there on the walk is shared with JSON.
    // That lets main demand equal sums for the two forms.
    return walkArticles(ZNTIEEEXPloreQueryResults(ZNTMetadataLib::XmlNode::parse(gIeeeXml)));
}

qint64 walkSpringer()
{
    const ZNTSpringerQueryResult page(JsonItem::parse(gSpringer));
    qint64 sum = page.count() + page.pageCount();
    for (const auto& item : page.items()) {
        const auto* r = static_cast<const ZNTSpringerItem*>(item.get());
        // For record 0 the Python side builds the source text Applied Physics B, vol. 118, (1), p.
        // 100-, 2015, and source() has to have the same length. isbn is absent from these records
        // and adds nothing.
        sum += r->title().size() + r->publisher().size() + r->publicationDate().size() + r->publicationName().size()
               + r->volume().size() + r->issue().size() + r->type().size() + textsSize(r->authors()) + pairsSize(r->identifiers())
               + textsSize(r->urls()) + r->source().size() + (r->openAccess() ? 1 : 0);
    }
    return sum;
}

qint64 walkCsl()
{
    const ZNTDOINegotiationItem record(JsonItem::parse(gCsl));
    // rawData adds 1 when it isn't empty, and not its length, since two JSON writers may space or
    // escape the same record differently. On the Python side json.dumps runs in each pass to match
    // the kept text. The source has to be as long as Journal of River Studies 12 (3) pp. 101-117,
    // and the category as long as the subjects joined by commas.
    return record.title().size() + record.publisher().size() + record.ownerCollection().size() + textsSize(record.authors())
           + pairsSize(record.identifiers()) + dateSum(record.pubblicationDate()) + record.source().size() + record.category().size()
           + (record.rawData().isEmpty() ? 0 : 1);
}

// One body for the four walks; BENCHMARK_CAPTURE hands over the function and puts the given name
// after a slash, as in BM_ToRecords/IeeeJson.
void BM_ToRecords(benchmark::State& state, qint64 (*walk)())
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walk());
}

// Each run lasts at least 0.2 s and is repeated three times; fastestRound is applied to the three
// times and its result is reported as best. The captured names have to match kBenchmarks in main.
BENCHMARK_CAPTURE(BM_ToRecords, IeeeJson, walkIeeeJson)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToRecords, IeeeXml, walkIeeeXml)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToRecords, Springer, walkSpringer)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToRecords, Csl, walkCsl)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);

// The same pages, records and accessors from json and xml.etree.
// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import json, re, sys, time
import xml.etree.ElementTree as ET
ieee_json = open(sys.argv[1], "rb").read()
ieee_xml = open(sys.argv[2], "rb").read()
springer_json = open(sys.argv[3], "rb").read()
csl_json = open(sys.argv[4], "rb").read()
BIG = 1 << 62
MONTH_NAMES = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november", "december"]
MONTHS = {"sept": 9}
for i, m in enumerate(MONTH_NAMES):
    MONTHS[m] = i + 1
    MONTHS[m[:3]] = i + 1
SEPARATORS = re.compile(r"[\s\-,]+")
LEADING = re.compile(r"\s*([-+]?\d+)")
GROUPS = ("ieee_terms", "author_terms", "controlledterms", "uncontrolledterms")
KINDS = (("journals", 1), ("conferences", 2), ("standards", 5), ("early", 6), ("books", 3), ("courses", 4))
def text(v):
    if v is None or isinstance(v, (dict, list)):
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    return v if isinstance(v, str) else str(v)
def integer(v):
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, (int, float)):
        return int(v)
    if isinstance(v, str):
        m = LEADING.match(v)
        return int(m.group(1)) if m else 0
    return 0
def ieee_date(t):
    year = month = 0
    for w in SEPARATORS.split(t):
        if len(w) == 4 and w.isdigit() and int(w) > 1800:
            year = int(w)
            continue
        m = (w[:-1] if w.endswith(".") else w).lower()
        if len(m) >= 3 and m in MONTHS:
            month = MONTHS[m]
    return year + month if year else 0
def terms(a, group):
    groups = a.get("index_terms")
    g = groups.get(group) if isinstance(groups, dict) else None
    t = g.get("terms") if isinstance(g, dict) else None
    return [text(x) for x in t] if isinstance(t, list) else []
def place(d):
    o = integer(d.get("author_order"))
    return o if o >= 1 else BIG
def article_sum(a):
    uid, doi = text(a.get("article_number")), text(a.get("doi"))
    s = len(text(a.get("title"))) + len(uid) + len(doi) + len(text(a.get("publisher"))) + len(text(a.get("publication_title")))
    s += len(text(a.get("abstract"))) + len(text(a.get("accessType")) or text(a.get("access_type")))
    w = a.get("authors")
    people = w.get("authors") if isinstance(w, dict) else None
    if isinstance(people, list):
        people = sorted((d for d in people if isinstance(d, dict)), key=place)
        s += sum(len(text(d.get("full_name"))) for d in people)
    s += sum(len(t) for t in terms(a, "author_terms") + terms(a, "ieee_terms"))
    if uid:
        s += len(uid) + len(doi) + len(text(a.get("issn"))) + len(text(a.get("isbn")))
    s += ieee_date(text(a.get("publication_date")))
    kind_text = text(a.get("content_type")).lower()
    kind = next((k for word, k in KINDS if word in kind_text), 0)
    source = ""
    if kind == 2 and text(a.get("conference_location")):
        source = "Conference " + text(a.get("conference_location"))
        if text(a.get("conference_dates")):
            source += ", " + text(a.get("conference_dates"))
    elif kind == 5 and text(a.get("standard_number")):
        source = "Standard " + text(a.get("standard_number"))
        if text(a.get("standard_status")):
            source += " (" + text(a.get("standard_status")) + ")"
    if not source:
        source = text(a.get("html_url")) or text(a.get("pdf_url")) or text(a.get("abstract_url"))
    s += len(source) + kind + integer(a.get("start_page")) + integer(a.get("end_page")) + integer(a.get("issue"))
    return s
def page_sum(count, per_page=25):
    return count + max(1, -(-count // per_page))
def ieee_json_walk():
    page = json.loads(ieee_json)
    count = integer(page.get("total_records")) or integer(page.get("totalfound"))
    articles = page.get("articles")
    s = page_sum(count)
    for a in articles if isinstance(articles, list) else []:
        if isinstance(a, dict):
            s += article_sum(a)
    return s
def xml_article(e):
    d = {}
    for c in e:
        if c.tag == "authors":
            d["authors"] = {"authors": [{x.tag: x.text for x in au if x.text is not None} for au in c if au.tag == "author"]}
        elif c.tag == "index_terms":
            d["index_terms"] = {g.tag: {"terms": [t.text for t in g if t.tag == "term" and t.text is not None]} for g in c if g.tag in GROUPS}
        elif c.text is not None:
            d[c.tag] = c.text
    return d
def ieee_xml_walk():
    root = ET.fromstring(ieee_xml)
    count = 0
    s = 0
    for c in root:
        if c.tag == "article":
            s += article_sum(xml_article(c))
        elif c.tag == "totalfound":
            count = integer(c.text)
    return s + page_sum(count)
def creator(written):
    pieces = written.split(",")
    if len(pieces) == 1:
        return written.strip()
    first, last = pieces[1].strip(), pieces[0].strip()
    return first + " " + last if first and last else first or last
def springer_walk():
    page = json.loads(springer_json)
    results = [r for r in page.get("result") or [] if isinstance(r, dict)]
    def first(member):
        return next((integer(r[member]) for r in results if member in r), 0)
    total, length = first("total"), first("pageLength")
    s = total + (max(1, -(-total // length)) if length > 0 else 0)
    for r in page.get("records") or []:
        if not isinstance(r, dict):
            continue
        name, volume, issue, start, date = (text(r.get(k)) for k in ("publicationName", "volume", "number", "startingPage", "publicationDate"))
        s += len(text(r.get("title"))) + len(text(r.get("publisher"))) + len(date) + len(name) + len(volume) + len(issue) + len(text(r.get("genre")))
        for c in r.get("creators") or []:
            if isinstance(c, dict) and "creator" in c:
                s += len(creator(text(c["creator"])))
        s += sum(len(text(r.get(k))) for k in ("issn", "doi", "isbn"))
        s += sum(len(text(u.get("value"))) for u in r.get("url") or [] if isinstance(u, dict))
        if name:
            parts = [name]
            if volume:
                parts.append("vol. " + volume)
            if issue:
                parts.append("(" + issue + ")")
            if start:
                parts.append("p. " + start + "-")
            if date:
                parts.append(date.split("-")[0])
            s += len(", ".join(parts))
        s += 1 if text(r.get("openaccess")).strip().lower() in ("true", "1") else 0
    return s
def csl_walk():
    d = json.loads(csl_json)
    raw = json.dumps(d, separators=(",", ":"), ensure_ascii=False)
    s = len(text(d.get("title"))) + len(text(d.get("publisher"))) + len(text(d.get("container-title")))
    for a in d.get("author") or []:
        if isinstance(a, dict):
            g, f = text(a.get("given")).strip(), text(a.get("family")).strip()
            s += len(g + " " + f if g and f else g or f)
    s += len(text(d.get("DOI"))) + sum(len(text(x)) for x in d.get("ISSN") or []) + sum(len(text(x)) for x in d.get("ISBN") or [])
    published = d.get("published-print")
    parts = published.get("date-parts") if isinstance(published, dict) else None
    if isinstance(parts, list) and parts and isinstance(parts[0], list) and 1 <= len(parts[0]) <= 3:
        s += sum(integer(p) for p in parts[0])
    container = text(d.get("container-title"))
    if container:
        words = [container, text(d.get("volume"))]
        if text(d.get("issue")):
            words.append("(" + text(d.get("issue")) + ")")
        if text(d.get("page")):
            words += ["pp.", text(d.get("page"))]
        s += len(" ".join(words))
    s += len(",".join(text(x) for x in d.get("subject") or []))
    return s + (1 if raw else 0)
sums = [ieee_json_walk(), ieee_xml_walk(), springer_walk(), csl_walk()]
times = [best(ieee_json_walk, 30), best(ieee_xml_walk, 15), best(springer_walk, 100), best(csl_walk, 3000)]
print(" ".join(str(x) for x in times + sums))
)PY";

// Takes its list by value, so the caller's order survives the sort. With an even number it gives
// the upper of the two middle values: 1, 2, 3, 4 gives 3. Five rounds give the third smallest. An
// empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// DOI look-ups through one session on a worker, as the import's analysis
// keeps one; milliseconds each, after ten that open the connection. Empty
// when one of them gives no record.
std::vector<double> doiLookUpTimes(int count)
{
    // The lambda runs on a thread of its own, where the session is made, used and destroyed. get()
    // waits for it, so the caller goes on only when the look-ups are over. The settings file must
    // be in place before this call, since it names the server to ask.
    return std::async(std::launch::async, [count] {
               ZNTDOINegotiationContentSession session;
               std::vector<double> times;
               for (int i = 0; i < count + 10; ++i) {
                   const auto start = std::chrono::steady_clock::now();
                   const auto record = session.search(QStringLiteral("doi:10.1000/Quern.2008.17"), 10);
                   const auto end = std::chrono::steady_clock::now();
                   if (!record || record->title().isEmpty())
                       return std::vector<double>();
                   if (i >= 10)
                       times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
               }
               return times;
           })
        .get();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // Points the configuration directory at the temporary one, so the settings written further
    // down are found instead of the user's. It is done before the application object and the
    // session exist.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    makeIeeeAnswers(200);
    gSpringer = makeSpringerAnswer(100);
    gCsl = makeCslRecord();
    const qint64 ours[] = {walkIeeeJson(), walkIeeeXml(), walkSpringer(), walkCsl()};
    // The two IEEE forms hold the same articles, so their sums must be equal, and a sum of 0 means
    // that nothing was read. The same four sums serve as the reference for Python in each round.
    if (ours[0] != ours[1] || ours[0] == 0 || ours[2] == 0 || ours[3] == 0) {
        std::fprintf(stderr, "the generated answers do not read alike: %lld %lld %lld %lld\n", ours[0], ours[1], ours[2], ours[3]);
        return 1;
    }
    const QString ieeeJsonFile = writeBenchFile(dir.path(), QStringLiteral("ieee.json"), gIeeeJson);
    const QString ieeeXmlFile = writeBenchFile(dir.path(), QStringLiteral("ieee.xml"), gIeeeXml);
    const QString springerFile = writeBenchFile(dir.path(), QStringLiteral("springer.json"), gSpringer);
    const QString cslFile = writeBenchFile(dir.path(), QStringLiteral("csl.json"), gCsl);
    if (ieeeJsonFile.isEmpty() || ieeeXmlFile.isEmpty() || springerFile.isEmpty() || cslFile.isEmpty())
        return 1;
    std::printf("IEEE answer: 200 articles, %.1f KB as JSON, %.1f KB as XML; Springer answer: 100 records, %.1f KB; "
                "CSL-JSON record %.1f KB\n",
                gIeeeJson.size() / 1e3, gIeeeXml.size() / 1e3, gSpringer.size() / 1e3, gCsl.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    IterationTimes collector(IterationTimes::Clock::cpu);
    // The order counts: index i means the same answer here, in ours, in names and in the times and
    // sums that the script prints.
    const char* const kBenchmarks[] = {"BM_ToRecords/IeeeJson", "BM_ToRecords/IeeeXml", "BM_ToRecords/Springer", "BM_ToRecords/Csl"};
    constexpr int kRounds = 5;
    std::vector<double> our[4], python[4], ratios[4];
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RunSpecifiedBenchmarks(&collector);
        const auto figures = pythonFiguresWithBest(kPython, {ieeeJsonFile, ieeeXmlFile, springerFile, cslFile});
        // The script prints eight figures, four times and then four sums, so answer i has its time
        // at i and its sum at 4 + i. With fewer than eight, at() would run past the end.
        if (!figures || figures->size() < 8)
            return 1;
        for (int i = 0; i < 4; ++i) {
            // Compared before the times are kept, so no ratio comes from walks that read different
            // things.
            if (qint64(figures->at(4 + i)) != ours[i]) {
                std::fprintf(stderr, "walk %d differs: ours %lld, Python's %lld\n", i, ours[i], qint64(figures->at(4 + i)));
                return 1;
            }
            our[i].push_back(collector.seconds[kBenchmarks[i]]);
            python[i].push_back(figures->at(i));
            // Both times come from the same round. A ratio above 1 means that ours is faster:
            // 0.004 s for Python against 0.002 s gives 2.
            ratios[i].push_back(python[i].back() / our[i].back());
        }
    }

    // The look-up, against the stand-in named by the user's settings.
    StandInServer server;
    // The path is the identifier that doiLookUpTimes asks for, without its doi: prefix. The two
    // have to stay the same, or the look-up gets no record and the run ends.
    server.route("GET", "/10.1000/Quern.2008.17", StandInServer::Answer::ok(gCsl, "application/vnd.citationstyles.csl+json"));
    QDir().mkpath(dir.filePath(QStringLiteral("config/Folvane")));
    if (writeBenchFile(dir.filePath(QStringLiteral("config/Folvane")), QStringLiteral("webservices.plist"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>doi</key><dict><key>base</key><string>"
                           + server.url(QString()).toUtf8() + "</string></dict></dict></plist>\n")
            .isEmpty())
        return 1;
    const std::vector<double> times = doiLookUpTimes(300);
    if (times.empty()) {
        std::fprintf(stderr, "the look-up through the session failed\n");
        return 1;
    }
    const double lookUp = median(times);

    const char* names[] = {"IEEE answer, JSON, into records", "IEEE answer, XML, into records", "Springer answer into records",
                           "CSL-JSON record"};
    std::printf("\nAnswers a second (processor time), medians of %d rounds taken in turns\n", kRounds);
    double ratio[4];
    RaceFigures figures[4];
    for (int i = 0; i < 4; ++i) {
        // The median of the ratios need not equal the ratio of the medians. With ours 1, 2, 3 and
        // Python's 4, 2, 3 the ratios are 4, 1, 1 and their median is 1, while the medians 3 and 2
        // would give 1.5. The table therefore gets the ratio as a separate figure.
        ratio[i] = median(ratios[i]);
        figures[i] = RaceFigures{median(our[i]), median(python[i]), ratio[i]};
    }
    printRaceTable(RaceUnit::perSecond,
                   {{names[0], figures[0]}, {names[1], figures[1]}, {names[2], figures[2]}, {names[3], figures[3]}});
    std::printf("DOI look-up through the session: median %.3f ms, slowest %.3f ms of %zu\n\n", lookUp,
                *std::max_element(times.begin(), times.end()), times.size());
    printRatioGoal("200 IEEE articles, JSON: at least as fast as json.loads", ratio[0], 1.0);
    printRatioGoal("200 IEEE articles, XML: at least half xml.etree's speed", ratio[1], 0.5);
    printRatioGoal("100 Springer records: at least as fast as json.loads", ratio[2], 1.0);
    printRatioGoal("a CSL-JSON record: at least as fast as json.loads", ratio[3], 1.0);
    printMillisecondsGoal("a DOI look-up through the session: median under 2 ms", lookUp, 2.0);
    // The goals don't change this value: main returns 1 where a step fails or the sums differ, and
    // 0 once the figures are printed.
    return 0;
}
