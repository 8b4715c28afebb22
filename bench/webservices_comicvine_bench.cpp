// How fast comic database answers become records, against Python in the
// same run: a list answer of 100 volumes (about 200 KB: aliases, dates,
// summary, a description of some paragraphs, first and last issue,
// publisher, nine picture links each) read into the page and its records
// and walked through the accessors the search and the conversions read,
// versus xml.etree.ElementTree parsing the same bytes with the same walk.
// Goal: at least half Python's speed. Each side takes the best of its
// rounds in the CPU time of its own process (a shared machine slows
// neither more than the other). For where the time goes, the XML tree
// alone (XmlNode::parse) and the QXmlStreamReader pass under it are timed
// too, beside ElementTree's parse alone, and the page faults an answer
// costs (the allocator giving the heap's top back after each answer and
// taking it again for the next).
// Then look-ups by id through the session against a stand-in on 127.0.0.1
// that speaks TLS (the session asks over HTTPS only), kept alive as a
// caller keeps its session: a worker starts each request, waits for it and
// takes the first record of the page. Goal: median under 2 ms.
#include "BenchPeers.h"

#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/comicvine/ZNTComicVineQueryResult.h"
#include "webservices/comicvine/ZNTComicVineSession.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <sys/resource.h>
#include <QDir>
#include <QSslCertificate>
#include <QTemporaryDir>

using namespace ZNTComicVineLib;

namespace {

QByteArray gList;

QByteArray volumeXml(int n)
{
    const QByteArray id = QByteArray::number(2000 + n);
    const QByteArray uploads = "https://comicvine.gamespot.com/a/uploads/";
    QByteArray image;
    for (const char* size : {"icon_url", "medium_url", "screen_url", "screen_large_url", "small_url", "super_url", "thumb_url",
                             "tiny_url", "original_url"})
        image += "<" + QByteArray(size) + "><![CDATA[" + uploads + size + "/" + id + "-cover.jpg]]></" + size + ">";
    QByteArray description = "<![CDATA[";
    for (int p = 0; p < 3; ++p)
        description += "<p>Volume " + id + ", part " + QByteArray::number(p)
                       + ": the hero returns to the city as the moon rises, and old enemies gather in the harbour. "
                         "The series follows its cast across continents, with guest artists on every arc.</p>";
    description += "]]>";
    const auto issue = [&](const char* tag, int number) -> QByteArray {
        const QByteArray issueId = QByteArray::number(50000 + n * 100 + number);
        return "<" + QByteArray(tag) + "><api_detail_url><![CDATA[https://comicvine.gamespot.com/api/issue/4000-" + issueId
               + "/]]></api_detail_url><id>" + issueId + "</id><name><![CDATA[Chapter " + QByteArray::number(number)
               + "]]></name><issue_number>" + QByteArray::number(number) + "</issue_number></" + tag + ">";
    };
    return "<volume><aliases><![CDATA[Moon Volume " + id + "\\nThe Moon Series]]></aliases>"
           "<api_detail_url><![CDATA[https://comicvine.gamespot.com/api/volume/4050-" + id + "/]]></api_detail_url>"
           "<count_of_issues>" + QByteArray::number(12 + n % 40) + "</count_of_issues>"
           "<date_added><![CDATA[2008-06-06 11:08:33]]></date_added>"
           "<date_last_updated><![CDATA[2021-03-14 09:01:02]]></date_last_updated>"
           "<deck><![CDATA[A run of the moon's champion, number " + id + ".]]></deck>"
           "<description>" + description + "</description>" + issue("first_issue", 1)
           + "<id>" + id + "</id><image>" + image + "</image>" + issue("last_issue", 12 + n % 40)
           + "<name><![CDATA[Moon Knight " + id + "]]></name>"
             "<publisher><api_detail_url><![CDATA[https://comicvine.gamespot.com/api/publisher/4010-31/]]></api_detail_url>"
             "<id>31</id><name><![CDATA[Marvel]]></name></publisher>"
             "<site_detail_url><![CDATA[https://comicvine.gamespot.com/moon-knight/4050-" + id + "/]]></site_detail_url>"
             "<start_year>" + QByteArray::number(1960 + n % 60) + "</start_year></volume>\n";
}

QByteArray listAnswer(int volumes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response><error>OK</error><limit>100</limit><offset>0</offset>"
                     "<number_of_page_results>" + QByteArray::number(volumes) + "</number_of_page_results>"
                     "<number_of_total_results>" + QByteArray::number(volumes * 3) + "</number_of_total_results>"
                     "<status_code>1</status_code><results>\n";
    for (int n = 0; n < volumes; ++n)
        out += volumeXml(n);
    return out + "</results><version>1.0</version></response>\n";
}

qint64 dateSum(const std::optional<QDateTime>& date)
{
    return date ? date->date().year() + date->date().month() + date->date().day() + date->time().hour() : 0;
}

// What the search adapters and the conversion of a volume read.
qint64 walkList()
{
    const auto page = ZNTComicVineQueryResult::create(ZNTMetadataLib::XmlNode::parse(gList), false);
    qint64 sum = page->count() + page->pageCount() + page->currentPage();
    for (const auto& item : page->items()) {
        const auto* volume = dynamic_cast<const ZNTComicVineCollection*>(item.get());
        if (!volume)
            continue;
        sum += volume->uid().size() + volume->name().size() + volume->url().size() + volume->apiUrl().size()
               + volume->summary().size() + volume->description().size() + volume->publisherName().size()
               + volume->imageURL(ZNTWebServiceUtilities::imageSizes{0}).size() + volume->startYear() + volume->numberOfIssues()
               + volume->firstIssueNumber() + volume->lastIssueNumber() + dateSum(volume->creationDate())
               + dateSum(volume->modificationDate());
        for (const QString& alias : volume->aliases())
            sum += alias.size();
    }
    return sum;
}

void BM_VolumeListToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkList());
}
// Where the time goes: the XML tree alone, and the stream reader under it.
void BM_XmlTreeOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZNTMetadataLib::XmlNode::parse(gList));
}
void BM_StreamReaderOnly(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader reader(gList);
        qint64 characters = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            characters += reader.text().size();
        }
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_XmlTreeOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
BENCHMARK(BM_StreamReaderOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);
BENCHMARK(BM_VolumeListToRecords)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)
    ->ComputeStatistics("best", fastestRound)->DisplayAggregatesOnly(true);

// The page faults of the process so far.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The same records and the same accessors, from xml.etree.
// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import sys, time
from datetime import datetime
import xml.etree.ElementTree as ET
data = open(sys.argv[1], "rb").read()
SIZES = ("super_url", "screen_large_url", "medium_url", "small_url", "screen_url", "thumb_url", "icon_url", "tiny_url")
def record(el, nested=None):
    d = {}
    for c in el:
        if len(c) == 0:
            if c.text is not None:
                d[c.tag] = c.text
        elif nested:
            nested(d, c)
    d["objtype"] = el.tag
    return d
def volume_hook(d, c):
    if c.tag in ("first_issue", "last_issue", "publisher"):
        d[c.tag] = record(c)
    elif c.tag == "image":
        d["image"] = {x.tag: (x.text or "") for x in c if len(x) or x.text}
def to_int(v):
    try:
        return int(v)
    except (TypeError, ValueError):
        return 0
def date_sum(text):
    if not text:
        return 0
    try:
        d = datetime.strptime(text, "%Y-%m-%d %H:%M:%S" if " " in text else "%Y-%m-%d")
    except ValueError:
        return 0
    return d.year + d.month + d.day + d.hour
def walk():
    root = ET.fromstring(data)
    env = {}
    volumes = []
    for c in root:
        if c.tag == "results":
            for v in c:
                if v.tag == "volume":
                    volumes.append(record(v, volume_hook))
        elif len(c) == 0 and c.text is not None:
            env[c.tag] = c.text
    total, limit, offset = to_int(env.get("number_of_total_results")), to_int(env.get("limit")) or 100, to_int(env.get("offset"))
    s = total + (-(-total // limit) if total > 0 else 0) + (offset // limit + 1 if total > 0 else 0)
    for v in volumes:
        s += sum(len(v.get(k, "")) for k in ("id", "name", "site_detail_url", "api_detail_url", "deck", "description"))
        s += len(v.get("publisher", {}).get("name", ""))
        image = v.get("image", {})
        s += len(next((image[k] for k in SIZES if image.get(k)), ""))
        s += to_int(v.get("start_year")) + to_int(v.get("count_of_issues"))
        s += to_int(v.get("first_issue", {}).get("issue_number")) + to_int(v.get("last_issue", {}).get("issue_number"))
        s += date_sum(v.get("date_added")) + date_sum(v.get("date_last_updated"))
        s += sum(len(a) for a in v.get("aliases", "").split("\\n") if a)
    return s
print(walk(), best(walk, 20), best(lambda: ET.fromstring(data), 20))
)PY";

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QTemporaryDir dir;
    // The user's settings live in a folder of the run's own.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);

    gList = listAnswer(100);
    const qint64 ours = walkList();
    const QString listFile = writeBenchFile(dir.path(), QStringLiteral("volumes.xml"), gList);
    if (listFile.isEmpty())
        return 1;
    std::printf("volume list: 100 volumes, %.1f KB\n", gList.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    IterationTimes collector(IterationTimes::Clock::cpu);
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double ourList = collector.seconds["BM_VolumeListToRecords"];
    const auto figures = pythonFiguresWithBest(kPython, {listFile});
    if (!figures || figures->size() < 3)
        return 1;
    if (qint64(figures->value(0)) != ours)
        std::printf("note: the walks' sums differ (Folvane %lld, Python %lld)\n", ours, qint64(figures->value(0)));
    const double pyList = figures->value(1);
    const double pyParse = figures->value(2);
    const double ourTree = collector.seconds["BM_XmlTreeOnly"];
    const double ourReader = collector.seconds["BM_StreamReaderOnly"];
    constexpr int kFaultRuns = 50;
    const long faultsBefore = pageFaults();
    for (int i = 0; i < kFaultRuns; ++i)
        benchmark::DoNotOptimize(walkList());
    const double faultsPerAnswer = double(pageFaults() - faultsBefore) / kFaultRuns;

    // The stand-in over TLS with a certificate of the run's own.
    const QString password = QStringLiteral("bench");
    const QString pem = makeTestCertificate(dir.path(), password);
    if (pem.isEmpty()) {
        std::fprintf(stderr, "the openssl tool could not make a certificate\n");
        return 1;
    }
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    StandInServer server(pem, password);
    const QByteArray key = "made-up-bench-key";
    server.route("GET", "/api/volumes/?api_key=" + key + "&filter=id%3A4050-2866&limit=10",
                 StandInServer::Answer::ok(listAnswer(1), "application/xml"));
    QDir().mkpath(dir.filePath(QStringLiteral("config/Folvane")));
    if (writeBenchFile(dir.filePath(QStringLiteral("config/Folvane")), QStringLiteral("webservices.plist"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>comicvine</key><dict>"
                       "<key>base</key><string>127.0.0.1:" + QByteArray::number(server.port()) + "</string></dict></dict></plist>\n")
            .isEmpty())
        return 1;
    // One session as a caller keeps it: each look-up starts its request,
    // waits for it and takes the first record of the page.
    ZNTComicVineSession session(QString::fromLatin1(key));
    const std::vector<double> times = timedLookUps(
        300,
        [&session] {
            session.entityByID(QStringLiteral("4050-2866"), entityTypes::volume, 10);
            if (!session.waitForCompletion(10000))
                return false;
            const auto page = std::dynamic_pointer_cast<ZNTComicVineQueryResult>(
                variantObject<ZNTCoreLib::ZNTObject>(session.requestResults()));
            return page && page->count() >= 1 && !page->items().isEmpty();
        },
        10);
    if (times.empty()) {
        std::fprintf(stderr, "a look-up against the stand-in failed\n");
        return 1;
    }
    const double lookUp = median(times);

    std::printf("\n%-40s %12s %12s %8s %10s\n", "", "Folvane us", "Python us", "ratio", "answers/s");
    std::printf("%-40s %12.1f %12.1f %8.2f %10.0f\n", "100-volume list into records", ourList * 1e6, pyList * 1e6, pyList / ourList,
                1.0 / ourList);
    std::printf("%-40s %12.1f %12.1f\n", "  of which the XML tree / ET.fromstring", ourTree * 1e6, pyParse * 1e6);
    std::printf("%-40s %12.1f\n", "  of which QXmlStreamReader alone", ourReader * 1e6);
    std::printf("Python: %.0f answers/s; page faults per answer read: %.0f\n", 1.0 / pyList, faultsPerAnswer);
    std::printf("volume look-up by id through the session (TLS): median %.3f ms, slowest %.3f ms of %zu\n\n", lookUp,
                *std::max_element(times.begin(), times.end()), times.size());
    printRatioGoal("100-volume list into records: at least half xml.etree's speed", pyList / ourList, 0.5);
    printMillisecondsGoal("a look-up through the session: median under 2 ms", lookUp, 2.0);
    return 0;
}
