// How fast a service's answer becomes records, against Python in the same
// run: a 40-volume JSON answer of the book-volumes shape read into records
// and walked (title, authors, identifiers, numbers, nested price) versus
// json.loads with the same walk; a 200-element XML answer walked into
// records versus xml.etree.ElementTree. Goals: JSON at least 1.0x Python,
// XML at least 0.5x.
#include "BenchSupport.h"

#include "core/JsonItem.h"
#include "ebook/metadata/XmlNode.h"
#include "webservices/core/ZNTWSObject.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace {

QByteArray gJson;
QByteArray gXml;

QByteArray makeJsonAnswer(int volumes)
{
    QByteArray out = R"({"kind":"books#volumes","totalItems":1873,"items":[)";
    for (int i = 0; i < volumes; ++i) {
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += R"({"kind":"books#volume","id":"vol)" + n + R"(AAAAJ","etag":"e)" + n + R"(x9",)"
               R"("selfLink":"https://books.example/books/v1/volumes/vol)" + n + R"(AAAAJ",)"
               R"("volumeInfo":{"title":"The Book of Things, volume )" + n + R"(","subtitle":"A Novel",)"
               R"("authors":["First Author )" + n + R"(","Second \u00c9crivain"],"publisher":"Quernfield Press",)"
               R"("publishedDate":"20)" + QByteArray::number(10 + i % 14) + R"(-0)" + QByteArray::number(1 + i % 9) + R"(",)"
               R"("description":")" + QByteArray("A long description of the book that goes on for a while, ").repeated(10)
               + R"(","industryIdentifiers":[{"type":"ISBN_13","identifier":"97803064061)" + n.rightJustified(2, '0')
               + R"("},{"type":"ISBN_10","identifier":"03064061)" + n.rightJustified(2, '0') + R"("}],)"
               R"("readingModes":{"text":true,"image":false},"pageCount":)" + QByteArray::number(100 + i * 7)
               + R"(,"printType":"BOOK","categories":["Fiction","Sea stories"],"averageRating":)"
               + QByteArray::number(3 + (i % 5) * 0.5) + R"(,"ratingsCount":)" + QByteArray::number(i * 13)
               + R"(,"maturityRating":"NOT_MATURE","allowAnonLogging":false,"contentVersion":"1.2.3.0.preview.2",)"
               R"("imageLinks":{"smallThumbnail":"http://books.example/c?id=vol)" + n + R"(&zoom=5","thumbnail":"http://books.example/c?id=vol)" + n + R"(&zoom=1"},)"
               R"("language":"en","previewLink":"http://books.example/p?id=vol)" + n + R"(","infoLink":"http://books.example/i?id=vol)" + n + R"("},)"
               R"("saleInfo":{"country":"IT","saleability":"FOR_SALE","isEbook":true,"listPrice":{"amount":)"
               + QByteArray::number(9.99 + i) + R"(,"currencyCode":"EUR"}},)"
               R"("accessInfo":{"country":"IT","viewability":"PARTIAL","embeddable":true,"publicDomain":false},)"
               R"("searchInfo":{"textSnippet":"A snippet of the text &amp; more"}})";
    }
    out += "]}";
    return out;
}

QByteArray makeXmlAnswer(int records)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n<results>\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "  <work>\n    <id type=\"integer\">" + n + "</id>\n    <title>The Book of Things, volume " + n
               + "</title>\n    <author>First Author " + n + "</author>\n    <isbn>97803064061" + n.rightJustified(2, '0')
               + "</isbn>\n    <year>20" + QByteArray::number(10 + i % 14) + "</year>\n    <rating>"
               + QByteArray::number(3 + (i % 5) * 0.5) + "</rating>\n    <description><![CDATA[<p>A description of "
               + n + " &amp; more</p>]]></description>\n    <publisher>Quernfield Press</publisher>\n  </work>\n";
    }
    out += "</results>\n</response>\n";
    return out;
}

// The walk a search adapter makes over a volume.
qint64 walkVolume(const ZNTWSObject& volume)
{
    qint64 sum = volume.textForKey(QStringLiteral("id")).size();
    const Dictionary info = Dictionary::fromVariant(volume.valueForKey(QStringLiteral("volumeInfo")));
    sum += ZNTWSObject::textOf(info.value(QStringLiteral("title"))).size();
    for (const QString& author : ZNTWSObject::textsOf(info.value(QStringLiteral("authors"))))
        sum += author.size();
    const QVariantList identifiers = info.value(QStringLiteral("industryIdentifiers")).toList();
    for (const QVariant& identifier : identifiers)
        sum += ZNTWSObject::textOf(Dictionary::fromVariant(identifier).value(QStringLiteral("identifier"))).size();
    sum += ZNTWSObject::integerOf(info.value(QStringLiteral("pageCount")));
    sum += qint64(ZNTWSObject::doubleOf(info.value(QStringLiteral("averageRating"))));
    sum += ZNTWSObject::textOf(Dictionary::fromVariant(info.value(QStringLiteral("imageLinks"))).value(QStringLiteral("thumbnail"))).size();
    const Dictionary price = Dictionary::fromVariant(volume.valueForKeyDictionary(QStringLiteral("saleInfo"), QStringLiteral("listPrice")));
    sum += qint64(ZNTWSObject::doubleOf(price.value(QStringLiteral("amount"))));
    return sum;
}

void BM_JsonAnswerToRecords(benchmark::State& state)
{
    for (auto _ : state) {
        const ZNTWSObject page(JsonItem::parse(gJson));
        qint64 sum = page.integerForKey(QStringLiteral("totalItems"));
        const QVariantList items = page.valueForKey(QStringLiteral("items")).toList();
        for (const QVariant& item : items)
            sum += walkVolume(ZNTWSObject(Dictionary::fromVariant(item)));
        benchmark::DoNotOptimize(sum);
    }
}

void BM_XmlAnswerToRecords(benchmark::State& state)
{
    using ZNTMetadataLib::XmlNode;
    for (auto _ : state) {
        const auto document = XmlNode::parse(gXml);
        qint64 sum = 0;
        const auto results = document->documentElement()->firstChild();
        for (const auto& work : results->children()) {
            const ZNTWSObject record(work->firstChild());
            sum += record.textForKey(QStringLiteral("title")).size() + record.integerForKey(QStringLiteral("id"))
                   + record.textForKey(QStringLiteral("description")).size();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_JsonAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_XmlAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds; // per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e6; // microseconds
    }
};

const char* kPython = R"PY(
import json, sys, time
import xml.etree.ElementTree as ET
jtext = open(sys.argv[1], "rb").read()
xtext = open(sys.argv[2], "rb").read()
def text(v):
    return "" if v is None or isinstance(v, (dict, list)) else str(v)
def walk_volume(v):
    s = len(text(v.get("id")))
    info = v.get("volumeInfo") or {}
    s += len(text(info.get("title")))
    for a in info.get("authors") or []:
        s += len(text(a))
    for i in info.get("industryIdentifiers") or []:
        s += len(text(i.get("identifier")))
    s += int(info.get("pageCount") or 0)
    s += int(float(info.get("averageRating") or 0))
    s += len(text((info.get("imageLinks") or {}).get("thumbnail")))
    s += int(float(((v.get("saleInfo") or {}).get("listPrice") or {}).get("amount") or 0))
    return s
def json_walk():
    page = json.loads(jtext)
    s = int(page.get("totalItems") or 0)
    for v in page.get("items") or []:
        s += walk_volume(v)
    return s
def xml_walk():
    root = ET.fromstring(xtext)
    s = 0
    for work in root.find("results"):
        record = {}
        for child in work:
            record[child.tag] = child.text or ""
        s += len(record.get("title", "")) + int(record.get("id", "0")) + len(record.get("description", ""))
    return s
def best(f, loops, n=5):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        for _ in range(loops):
            f()
        times.append((time.perf_counter() - t) / loops)
    return min(times)
print(best(json_walk, 200), best(xml_walk, 100))
)PY";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gJson = makeJsonAnswer(40);
    gXml = makeXmlAnswer(200);
    if (JsonItem::parse(gJson).isNone() || !ZNTMetadataLib::XmlNode::parse(gXml)) {
        std::fprintf(stderr, "the generated answers do not read\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString jsonFile = dir.filePath(QStringLiteral("volumes.json"));
    const QString xmlFile = dir.filePath(QStringLiteral("works.xml"));
    {
        QFile j(jsonFile);
        QFile x(xmlFile);
        if (!j.open(QIODevice::WriteOnly) || !x.open(QIODevice::WriteOnly))
            return 1;
        j.write(gJson);
        x.write(gXml);
    }
    std::printf("JSON answer: 40 volumes, %.1f KB; XML answer: 200 elements, %.1f KB\n", gJson.size() / 1e3, gXml.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double ourJson = collector.seconds["BM_JsonAnswerToRecords"];
    const double ourXml = collector.seconds["BM_XmlAnswerToRecords"];

    const std::optional<QList<double>> figures = pythonFigures(kPython, {jsonFile, xmlFile});
    if (!figures)
        return 1;
    const double pyJson = figures->value(0);
    const double pyXml = figures->value(1);
    std::printf("\n%-34s %12s %12s %8s\n", "", "Folvane us", "Python us", "ratio");
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "JSON answer into records", ourJson * 1e6, pyJson * 1e6, pyJson / ourJson);
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "XML answer into records", ourXml * 1e6, pyXml * 1e6, pyXml / ourXml);
    printGoal("JSON answer into records: at least as fast as json.loads", pyJson / ourJson >= 1.0,
              QStringLiteral("%1x").arg(pyJson / ourJson, 0, 'f', 2));
    printGoal("XML answer into records: at least half xml.etree's speed", pyXml / ourXml >= 0.5,
              QStringLiteral("%1x").arg(pyXml / ourXml, 0, 'f', 2));
    return 0;
}
