// How fast the XML answers of the two catalogue services become records,
// against Python in the same run: a Common Knowledge work answer with 30
// fields in two versions each, read into a page and asked for every
// field's "eng" facts, its title, authors, synopsis and series indexes;
// and a ten-record SRU page read into Dublin Core records and asked for
// their numbers, titles, creators and subjects. Python's xml.etree
// .ElementTree makes the same walk. Goal: at least 0.5x Python for each.
// The machines that run this are shared: each side is timed in the CPU time
// of its own process (waiting for a core is no part of either walk), the
// two take turns over several rounds, and the goal is judged on the median
// of the rounds' ratios, so that a busy spell weighs on both sides alike.
#include "BenchPeers.h"

#include "ebook/metadata/XmlNode.h"
#include "webservices/librarything/ZNTLibraryThingQueryResult.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"
#include "webservices/worldcat/ZNTWorldcatQueryResults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <ctime>

using ZNTMetadataLib::XmlNode;

namespace {

// Both answers are filled once at the start of main and then only read. The walks take no
// arguments, so that benchmarks and race timers can call them directly, and find their input here.
QByteArray gWork;
QByteArray gSru;
// The names are collected while makeWorkAnswer writes the fields, so the list matches the answer
// by construction. Python gets the same list joined with commas, which is why no field name may
// contain one.
QStringList gFieldNames;

// Besides returning the answer this appends to gFieldNames, so it is to be called once per run. A
// second call would list every name twice, and both walks would then ask for each field twice.
QByteArray makeWorkAnswer(int fields)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response stat=\"ok\">\n"
                     "<ltml xmlns=\"http://www.librarything.com/\" version=\"1.1\">\n<item id=\"4711\" type=\"work\">\n"
                     "<title>Salt Roads</title>\n<author id=\"1\" authorcode=\"quillonmara\">Mara Quillon</author>\n"
                     "<author id=\"2\" authorcode=\"feddenolaf\">Olaf Fedden</author>\n<rating>7</rating>\n"
                     "<url>https://www.librarything.example/works/4711</url>\n<commonknowledge><fieldList>\n";
    const char* named[] = {"series", "description", "awards", "originalpublicationdate", "publisherseries"};
    for (int f = 0; f < fields; ++f) {
        // The first five fields get real names because the walk depends on two of them: the
        // synopsis comes from "description" and the series indexes from "series". The rest are
        // fillers to search through, such as "field7" for f = 7.
        const QByteArray name = f < 5 ? QByteArray(named[f]) : "field" + QByteArray::number(f);
        gFieldNames.append(QString::fromLatin1(name));
        out += "<field type=\"" + QByteArray::number(f) + "\" name=\"" + name + "\" displayName=\"Field " + QByteArray::number(f)
               + "\">\n<versionList>\n";
        // German comes first, so finding the "eng" facts means passing over another version in
        // every field instead of taking the first one.
        for (const char* lang : {"ger", "eng"}) {
            out += "<version id=\"" + QByteArray::number(f * 2) + "\" archived=\"0\" lang=\"" + lang + "\">\n"
                   "<date timestamp=\"1200000000\">Thu, 10 Jan 2008 21:20:00 -0500</date>\n"
                   "<person id=\"9\"><name>librarian</name><url>https://www.librarything.example/profile/librarian</url></person>\n"
                   "<factList>\n";
            // The bracket gives the series index something to find: the second fact reads "(2|9)",
            // and the part before the bar, "2", is the index. The escaped ampersand makes the
            // parser decode an entity in each of these facts.
            for (int k = 0; k < 3; ++k)
                out += "<fact>" + QByteArray(lang) + " fact " + QByteArray::number(k) + " of field " + QByteArray::number(f)
                       + " (" + QByteArray::number(k + 1) + "|9) &amp; more</fact>\n";
            // Inside CDATA the <i> marks are text, not elements, so the fact stays one piece. It
            // has no bracket and therefore no index; Python's walk adds 2 for such a fact in the
            // series field, and with the three indexes of one digit that field adds 5.
            out += "<fact><![CDATA[A <i>longer</i> note on the field, as the service writes it.]]></fact>\n</factList>\n</version>\n";
        }
        out += "</versionList>\n</field>\n";
    }
    return out + "</fieldList></commonknowledge>\n</item>\n</ltml>\n</response>\n";
}

QByteArray makeSruPage(int records)
{
    // The prefixes dc, oclcterms and xsi are declared on the root only, and the records below
    // resolve through it. The total of 2500 is far above the records delivered, as in a real
    // search of which this is the first page.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchRetrieveResponse xmlns=\"http://www.loc.gov/zing/srw/\" "
                     "xmlns:oclcterms=\"http://purl.org/oclc/terms/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<version>1.1</version>\n"
                     "<numberOfRecords>2500</numberOfRecords>\n<records>\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each record has two recordIdentifier elements, and the attribute tells them apart: the
        // first has an xsi:type, the second, plain one is the record's number, "1000003" for
        // record 3. The padding to two digits keeps the identifiers at 13 and 10 characters,
        // "9780441013503" and "0441013503", as long as there are no more than 100 records.
        out += "<record><recordSchema>info:srw/schema/1/dc</recordSchema><recordPacking>xml</recordPacking><recordData><oclcdcs>\n"
               "<dc:creator>Quillon, Mara.</dc:creator>\n<dc:creator>Fedden, Olaf " + n + ".</dc:creator>\n"
               "<dc:date>19" + QByteArray::number(50 + i) + ".</dc:date>\n"
               "<dc:description>A story of the water, part " + n + ", with notes &amp; an index.</dc:description>\n"
               "<dc:format>" + QByteArray::number(200 + i) + " p. ; 22 cm.</dc:format>\n"
               "<dc:identifier>97804410135" + n.rightJustified(2, '0') + "</dc:identifier>\n"
               "<dc:identifier>04410135" + n.rightJustified(2, '0') + "</dc:identifier>\n"
               "<dc:language xsi:type=\"http://purl.org/dc/terms/ISO639-2\">eng</dc:language>\n"
               "<dc:publisher>Quernfield Press,</dc:publisher>\n"
               "<dc:subject xsi:type=\"http://purl.org/dc/terms/LCSH\">Rivers -- Fiction.</dc:subject>\n"
               "<dc:subject>Science fiction.</dc:subject>\n<dc:subject>Travel -- " + n + ".</dc:subject>\n"
               "<dc:title>Notes on the River, volume " + n + "</dc:title>\n<dc:type>Text</dc:type>\n"
               "<oclcterms:recordIdentifier xsi:type=\"http://purl.org/oclc/terms/lccn\">20010123" + n + "</oclcterms:recordIdentifier>\n"
               "<oclcterms:recordIdentifier>100000" + n + "</oclcterms:recordIdentifier>\n"
               "</oclcdcs></recordData><recordPosition>" + QByteArray::number(i + 1) + "</recordPosition></record>\n";
    }
    // The echoed request repeats element names that also occur elsewhere in the answer, such as
    // version and recordSchema. Python's walk looks at the root's direct children alone and so
    // does not mix them up.
    return out + "</records>\n<nextRecordPosition>11</nextRecordPosition>\n<echoedSearchRetrieveRequest>"
                 "<version>1.1</version><query>srw.ti all \"Notes on the River\"</query><maximumRecords>10</maximumRecords>"
                 "<recordPacking>xml</recordPacking><startRecord>1</startRecord><recordSchema>info:srw/schema/1/dc</recordSchema>"
                 "</echoedSearchRetrieveRequest>\n</searchRetrieveResponse>\n";
}

// The walks use total lengths as their result, since a length depends on the text having been read
// and costs little itself. An empty list, as for a field without facts, adds 0.
qint64 textsSize(const QStringList& texts)
{
    qint64 sum = 0;
    for (const QString& text : texts)
        sum += text.size();
    return sum;
}

// The race is fair only while this and work_walk() in the script read the same things. main does
// not compare their sums, so a field added or dropped here needs the same change there by hand.
qint64 walkWorkAnswer()
{
    using namespace ZNTLibraryThingsLib;
    const ZNTLibraryThingQueryResult page(XmlNode::parse(gWork));
    qint64 sum = 0;
    for (const auto& item : page.resultItems()) {
        // The page may hold other kinds of item, for which the cast gives null, and those are
        // passed over. Python does the same by testing for type="work".
        const auto work = std::dynamic_pointer_cast<ZNTLibraryThingWork>(item);
        if (!work)
            continue;
        const QString eng = QStringLiteral("eng");
        // The cast drops the fraction of the rating. Python halves the answer's 7 to 3.5 and cuts
        // it to 3 before adding it.
        sum += work->title().size() + textsSize(work->authorsNames()) + work->uid().size() + qint64(work->rating());
        for (const QString& name : gFieldNames)
            sum += textsSize(work->fieldValuesByName(name, eng));
        // These two go back to the fields "description" and "series", which the loop has already
        // read by name. Python's walk reads them twice as well.
        sum += textsSize(work->synopsis(eng)) + textsSize(work->indexesInSeries(eng));
    }
    return sum;
}

qint64 walkSruPage()
{
    using namespace ZNTWorldcatLib;
    // The tree stays in a local of its own because the page is built from its root element. Locals
    // are destroyed in reverse order, so the tree outlives the page and every record taken from
    // it.
    const auto document = XmlNode::parse(gSru);
    const ZNTWorldcatQueryResults page(document->documentElement());
    // The count is the number of hits the service reports, not the ten records on the page: Python
    // adds 2500 and, at ten to a page, 250 pages, so 2750 before the first record.
    qint64 sum = page.count() + page.pageCount();
    for (const auto& item : page.items()) {
        // The cast is not checked at run time and relies on this page holding ZNTWorldcatItem
        // records only.
        const auto record = std::static_pointer_cast<ZNTWorldcatItem>(item);
        sum += record->oclcUID().size();
        const auto dc = record->dcElements();
        // Four kinds of element are summed although the records carry ten. Python also collects
        // all ten into its dictionary and then adds up these four.
        sum += textsSize(dc->title()) + textsSize(dc->creator()) + textsSize(dc->subject()) + textsSize(dc->identifier());
    }
    return sum;
}

void BM_WorkAnswerToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkWorkAnswer());
}

void BM_SruPageToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkSruPage());
}

// Both are registered before main runs and start only with RunSpecifiedBenchmarks(), after the
// answers exist. These figures are for reading; the goals are judged on the race alone.
BENCHMARK(BM_WorkAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SruPageToRecords)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import sys, time
import xml.etree.ElementTree as ET
work_text = open(sys.argv[1], "rb").read()
sru_text = open(sys.argv[2], "rb").read()
names = sys.argv[3].split(",")
def local(tag):
    return tag.rsplit("}", 1)[-1].lower()
def child(e, name):
    for c in e:
        if local(c.tag) == name:
            return c
    return None
def facts(version):
    fl = child(version, "factlist")
    return [] if fl is None else [f.text or "" for f in fl if local(f.tag) == "fact" and f.text is not None]
def values(fields, name, lang):
    for f in fields:
        if f["name"].lower() == name.lower():
            vs = f["versions"]
            if not vs:
                return []
            for l, v in vs:
                if l.lower() == lang:
                    return facts(v)
            return facts(vs[0][1])
    return []
def work_walk():
    root = ET.fromstring(work_text)
    s = 0
    ltml = child(root, "ltml")
    for item in ltml:
        if local(item.tag) != "item" or item.get("type") != "work":
            continue
        record, authors, fields = {}, [], []
        for c in item:
            t = local(c.tag)
            if t == "author" and c.attrib and c.text:
                authors.append(c.text)
            elif t == "commonknowledge":
                fl = child(c, "fieldlist")
                for f in fl if fl is not None else []:
                    if local(f.tag) != "field" or len(f) == 0:
                        continue
                    vl = f[0]
                    versions = [(v.get("lang", ""), v) for v in vl if local(v.tag) == "version"] if local(vl.tag) == "versionlist" else []
                    fields.append({"name": f.get("name", ""), "versions": versions})
            elif c.text is not None:
                record[t] = c.text
        s += len(record.get("title", "")) + sum(len(a) for a in authors) + len(item.get("id", "")) + int(float(record.get("rating", "0")) / 2)
        for n in names:
            s += sum(len(v) for v in values(fields, n, "eng"))
        syn = values(fields, "description", "eng") or values(fields, "haikusummary", "eng") or values(fields, "disambiguation", "eng")
        s += sum(len(v) for v in syn)
        for v in values(fields, "series", "eng"):
            i = v.find("(")
            if i < 0:
                s += 2
                continue
            j = v.find(")", i + 1)
            s += len(v[i + 1:j if j >= 0 else len(v)].split("|")[0])
    return s
DC = {"title", "creator", "subject", "identifier", "date", "description", "format", "language", "publisher", "type"}
def sru_walk():
    root = ET.fromstring(sru_text)
    s = 0
    found = 0
    recs = None
    for c in root:
        t = local(c.tag)
        if t == "records":
            recs = c
        elif t == "numberofrecords":
            found = int(c.text)
    s += found + (found + 9) // 10
    for rec in recs:
        data = child(rec, "recorddata")
        dcs = child(data, "oclcdcs") if data is not None else None
        if dcs is None:
            continue
        oclc, dc = "", {}
        for e in dcs:
            if e.text is None:
                continue
            if e.tag.endswith("}recordIdentifier"):
                if not e.get("{http://www.w3.org/2001/XMLSchema-instance}type"):
                    oclc = e.text
            elif e.tag.startswith("{http://purl.org/dc/elements/1.1/}"):
                name = local(e.tag)
                if name in DC:
                    dc.setdefault(name, []).append(e.text)
        s += len(oclc)
        for k in ("title", "creator", "subject", "identifier"):
            s += sum(len(v) for v in dc.get(k, []))
    return s
loops = int(sys.argv[4])
print(best(work_walk, loops), best(sru_walk, loops))
)PY";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gWork = makeWorkAnswer(30);
    gSru = makeSruPage(10);
    // An answer that could not be read would give an empty walk, and a very fast one. Asking for a
    // positive sum first keeps such a run from passing as a win.
    if (walkWorkAnswer() <= 0 || walkSruPage() <= 0) {
        std::fprintf(stderr, "the generated answers do not read\n");
        return 1;
    }
    // Python opens both files anew in every round, so the folder has to live until the race is
    // over; it is removed when main returns.
    QTemporaryDir dir;
    const QString workFile = writeBenchFile(dir.path(), QStringLiteral("work.xml"), gWork);
    const QString sruFile = writeBenchFile(dir.path(), QStringLiteral("sru.xml"), gSru);
    if (workFile.isEmpty() || sruFile.isEmpty())
        return 1;
    std::printf("Work answer: 30 fields in two versions, %.1f KB; SRU page: 10 records, %.1f KB\n", gWork.size() / 1e3,
                gSru.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    constexpr int kRounds = 5;
    constexpr int kLoops = 100;
    // The script prints the work walk first and the SRU walk second, and our timers stand in the
    // same order, since the figures are paired by position. The loop count goes to both sides, so
    // each time is the best over runs of 100 walks.
    const auto race = raceInTurns(
        kRounds,
        [&] { return pythonFiguresWithBest(kPython, {workFile, sruFile, gFieldNames.join(QLatin1Char(',')), QString::number(kLoops)}); },
        {[] { return bestProcessTime(walkWorkAnswer, kLoops); }, [] { return bestProcessTime(walkSruPage, kLoops); }});
    if (!race)
        return 1;
    const RaceFigures work = race->at(0);
    const RaceFigures sru = race->at(1);
    std::printf("\nCPU time per answer, medians of %d rounds taken in turns\n", kRounds);
    printRaceTable(RaceUnit::microseconds, {{"Work answer into records", work}, {"SRU page into records", sru}});
    // The ratio is our speed over Python's: 800 microseconds here against 400 there gives 0.5,
    // which is just the limit.
    printRatioGoal("Common Knowledge work answer: at least half xml.etree's speed", work.ratio, 0.5);
    printRatioGoal("SRU page of ten records: at least half xml.etree's speed", sru.ratio, 0.5);
    // The goals are reported in print only; 1 is returned just for answers, files or a race that
    // failed.
    return 0;
}
