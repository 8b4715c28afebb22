// How fast a service's answer becomes records, against Python in the same
// run: a 40-volume JSON answer of the book-volumes shape read into records
// and walked (title, authors, identifiers, numbers, nested price) versus
// json.loads with the same walk; a 200-element XML answer walked into
// records versus xml.etree.ElementTree. Goals: JSON at least 1.0x Python,
// XML at least 0.5x.
#include "BenchPeers.h"
#include "VolumesAnswer.h"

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

// Holds the two generated answers that both sides read. main fills these buffers once, proves that
// they parse, writes the same bytes to files for the script and only then starts the benchmarks. A
// benchmark function receives nothing but its State, so the answers reach it through these
// globals, and they must not change once the timing has begun.
QByteArray gJson;
QByteArray gXml;

// Record 8 shows the pattern: id 8, ISBN 97803064061 plus "08", year 20 plus 10 + 8 % 14 = 2018,
// rating 3 + 3 * 0.5 = 4.5. Years stay within 2010 to 2023 and ratings within 3 to 5.
// rightJustified pads but does not cut, so from record 100 on the ISBN grows to 14 digits; neither
// walk reads it.
QByteArray makeXmlAnswer(int records)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n<results>\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Inside the CDATA section of the description the tags and the &amp; are plain characters,
        // so the parser must hand them over undecoded.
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
    // The sum exists to make each accessor's result count for something. It is not compared with
    // the script's sum, so a changed field here has to be changed in walk_volume by hand to keep
    // the race even.
    qint64 sum = volume.textForKey(QStringLiteral("id")).size();
    // The nested dictionary is taken out once and the lookups below share it, as the script does
    // with its info variable.
    const Dictionary info = Dictionary::fromVariant(volume.valueForKey(QStringLiteral("volumeInfo")));
    sum += ZNTWSObject::textOf(info.value(QStringLiteral("title"))).size();
    for (const QString& author : ZNTWSObject::textsOf(info.value(QStringLiteral("authors"))))
        sum += author.size();
    const QVariantList identifiers = info.value(QStringLiteral("industryIdentifiers")).toList();
    for (const QVariant& identifier : identifiers)
        sum += ZNTWSObject::textOf(Dictionary::fromVariant(identifier).value(QStringLiteral("identifier"))).size();
    sum += ZNTWSObject::integerOf(info.value(QStringLiteral("pageCount")));
    // The cast drops the fraction, as int(float(...)) does in the script: 4.5 adds 4.
    sum += qint64(ZNTWSObject::doubleOf(info.value(QStringLiteral("averageRating"))));
    sum += ZNTWSObject::textOf(Dictionary::fromVariant(info.value(QStringLiteral("imageLinks"))).value(QStringLiteral("thumbnail"))).size();
    // The price lies two dictionaries down, under saleInfo and then listPrice. The script guards
    // each step with "or {}" for volumes that have no price.
    const Dictionary price = Dictionary::fromVariant(volume.valueForKeyDictionary(QStringLiteral("saleInfo"), QStringLiteral("listPrice")));
    sum += qint64(ZNTWSObject::doubleOf(price.value(QStringLiteral("amount"))));
    return sum;
}

void BM_JsonAnswerToRecords(benchmark::State& state)
{
    for (auto _ : state) {
        // Parsing stands inside the loop, so each iteration pays for the text, the records and
        // their release, just as json_walk calls json.loads on each pass.
        const ZNTWSObject page(JsonItem::parse(gJson));
        qint64 sum = page.integerForKey(QStringLiteral("totalItems"));
        const QVariantList items = page.valueForKey(QStringLiteral("items")).toList();
        for (const QVariant& item : items)
            sum += walkVolume(ZNTWSObject(Dictionary::fromVariant(item)));
        // Without this the compiler could drop a sum that nothing reads, and part of the walk with
        // it.
        benchmark::DoNotOptimize(sum);
    }
}

void BM_XmlAnswerToRecords(benchmark::State& state)
{
    using ZNTMetadataLib::XmlNode;
    for (auto _ : state) {
        const auto document = XmlNode::parse(gXml);
        qint64 sum = 0;
        // Goes from the document element, response, to its results. There are no null checks on
        // the way: main has already parsed these bytes once and stopped if that gave nothing.
        const auto results = document->documentElement()->firstChild();
        for (const auto& work : results->children()) {
            // The record is made from the first child of the work, not from the work itself, and
            // is then asked for keys that name that child and its siblings.
            const ZNTWSObject record(work->firstChild());
            sum += record.textForKey(QStringLiteral("title")).size() + record.integerForKey(QStringLiteral("id"))
                   + record.textForKey(QStringLiteral("description")).size();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Each side reports its best of five rounds (Python's best() below), so
// that a busy machine slows neither more than the other.
BENCHMARK(BM_JsonAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(0.4)->Repetitions(5)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
// main fetches the figure under the function's name, so renaming a benchmark means changing that
// key too.
BENCHMARK(BM_XmlAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(0.4)->Repetitions(5)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);

// Unlike the other scripts, this one defines best() itself: five rounds of many calls each, timed
// by the wall clock, giving the seconds per call of the fastest round. It prints the JSON figure
// first and the XML figure second, and main reads them by that position.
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
    gJson = volumesAnswer(40, VolumeDetail::basic);
    gXml = makeXmlAnswer(200);
    // Stops before any timing if either answer does not parse, since the benchmark bodies use the
    // parsed results unchecked.
    if (JsonItem::parse(gJson).isNone() || !ZNTMetadataLib::XmlNode::parse(gXml)) {
        std::fprintf(stderr, "the generated answers do not read\n");
        return 1;
    }
    // The directory and its files vanish when this object is destroyed, so it has to live until
    // the script has run.
    QTemporaryDir dir;
    const QString jsonFile = dir.filePath(QStringLiteral("volumes.json"));
    const QString xmlFile = dir.filePath(QStringLiteral("works.xml"));
    {
        // The inner block closes both files at its end, which flushes them. Otherwise the script
        // could find them empty or cut short.
        QFile j(jsonFile);
        QFile x(xmlFile);
        if (!j.open(QIODevice::WriteOnly) || !x.open(QIODevice::WriteOnly))
            return 1;
        j.write(gJson);
        x.write(gXml);
    }
    std::printf("JSON answer: 40 volumes, %.1f KB; XML answer: 200 elements, %.1f KB\n", gJson.size() / 1e3, gXml.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    // Wall time, because the script measures with perf_counter; a ratio of processor time to wall
    // time would mean little.
    IterationTimes collector(IterationTimes::Clock::wall);
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double ourJson = collector.seconds["BM_JsonAnswerToRecords"];
    const double ourXml = collector.seconds["BM_XmlAnswerToRecords"];

    // The order of the files is the order of sys.argv[1] and sys.argv[2] in the script.
    const auto figures = pythonFigures(kPython, {jsonFile, xmlFile});
    if (!figures)
        return 1;
    const double pyJson = figures->value(0);
    const double pyXml = figures->value(1);
    std::printf("\n");
    printRaceTable(RaceUnit::microseconds, {{"JSON answer into records", ourJson, pyJson}, {"XML answer into records", ourXml, pyXml}});
    // Python's time over ours, so a larger ratio is better for us: 600 us against 400 us gives 1.5
    // and meets the goal of 1.0.
    printRatioGoal("JSON answer into records: at least as fast as json.loads", pyJson / ourJson, 1.0);
    // Here we may take up to twice Python's time: 500 us against 800 us gives 0.625, still above
    // 0.5.
    printRatioGoal("XML answer into records: at least half xml.etree's speed", pyXml / ourXml, 0.5);
    return 0;
}
