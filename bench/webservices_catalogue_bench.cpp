// The catalogue clients against Python in the same run, and a look-up
// through a session:
//  - a 40-volume Google Books answer read into a result page of volume
//    records and walked through their accessors (id, title, authors,
//    identifiers, pages, rating, thumbnail link, retail price, EPUB), versus
//    json.loads and the same walk (goal: at least 1.0x);
//  - a 100-document OpenLibrary search answer read into a result page of
//    search documents and walked (key, title, authors, identifiers, first
//    year, editions, sorted years, cover id), versus the same (at least 1.0x);
//  - a volume look-up (getBook) and a books look-up (bookInfo) through a
//    session against the stand-in server on 127.0.0.1, 300 each (goal:
//    median under 2 ms).
// The two reads are timed in CPU time on both sides: on a shared machine
// wall time measures the neighbours as much as the code.
#include "BenchPeers.h"
#include "VolumesAnswer.h"

#include "support/StandInServer.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <vector>

using ZNTGoogleBooksLib::ZNTGoogleBook;
using ZNTGoogleBooksLib::ZNTGoogleBooksQueryResult;
using ZNTOpenLibraryLib::ZNTOpenLibraryQueryResult;
using ZNTOpenLibraryLib::ZNTOpenLibraryQueryResultItem;

namespace {

// Both answers are generated once in main and then read by the walks and written to files for
// Python, so the two sides parse the same bytes.
QByteArray gVolumes;
QByteArray gSearch;

// The answer is put together as text from the document's number, so it comes out the same on each
// run. A new field must keep the JSON valid, with its commas and quotes inside the raw literals.
QByteArray makeSearchAnswer(int documents)
{
    // The total of 1873 stands for the whole search and is separate from the number of documents
    // on this page. It is given under both spellings; Python tries num_found first and falls back
    // on numFound.
    QByteArray out = R"({"numFound":1873,"start":0,"num_found":1873,"docs":[)";
    for (int i = 0; i < documents; ++i) {
        // The comma goes before each document but the first, because JSON allows none after the
        // last element.
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        QByteArray isbns;
        // The number at the end is 1000 + i * 6 + e, so each document has six in a row and none is
        // shared: document 2 has 1012 to 1017. Wrapping the comma in a QByteArray makes the + join
        // bytes; between two plain literals it would not compile.
        for (int e = 0; e < 6; ++e)
            isbns += QByteArray(e ? "," : "") + "\"97803064" + QByteArray::number(1000 + i * 6 + e) + "\"";
        // The publication years are out of order on purpose of the walk, which reads the smallest:
        // 2003 stands first, so 1965 is found only after sorting. Edition counts run from 6 to 35.
        // Subjects, places and the other fields the walk skips still have to be parsed on both
        // sides, so they are part of the cost being compared.
        out += R"({"key":"/works/OL)" + n + R"(W","type":"work","title":"The Book of Things, volume )" + n
               + R"(","subtitle":"A Novel","has_fulltext":true,"edition_count":)" + QByteArray::number(6 + i % 30)
               + R"(,"edition_key":["OL)" + n + R"(1M","OL)" + n + R"(2M","OL)" + n + R"(3M"],)"
               R"("publish_date":["June 1965","1987","2003"],"publish_year":[2003,1965,1987,1999],)"
               R"("first_publish_year":)" + QByteArray::number(1900 + i) + R"(,"isbn":[)" + isbns
               + R"(],"oclc":[")" + QByteArray::number(200000 + i) + R"("],"lccn":["65-22)" + n + R"("],)"
               R"("author_key":["OL)" + n + R"(A"],"author_name":["First Author )" + n + R"("],)"
               R"("publisher":["Quernfield Press","Ace"],"language":["eng","fre"],"cover_i":)" + QByteArray::number(240000 + i)
               + R"(,"cover_edition_key":"OL)" + n + R"(1M","ebook_count_i":)" + QByteArray::number(i % 4)
               + R"(,"subject":["Fiction","Sea stories","Islands"],"place":["Arrakis"],"person":["Paul"],"time":[]})";
    }
    out += "]}";
    return out;
}

// main checks just that this sum is not zero and does not compare it with Python's. Whoever adds
// or drops a field here must do the same in the script's volumes(), or the two times stop
// measuring the same work.
qint64 walkVolumes()
{
    // Parsing happens inside the walk and so inside the timing, as json.loads does in the script.
    const ZNTGoogleBooksQueryResult page(JsonItem::parse(gVolumes));
    qint64 sum = page.count();
    for (const auto& item : page.items()) {
        // The cast is unchecked and relies on the page's items being Google volumes. It yields a
        // shared pointer, which keeps the volume alive while it is read.
        const auto volume = std::static_pointer_cast<ZNTGoogleBook>(item);
        sum += volume->id().size() + volume->title().size();
        for (const QString& author : volume->authors())
            sum += author.size();
        // In Python's walk an identifier of type OTHER is split at its colon into name and value,
        // so OCLC:1234 adds 4 + 4 and a value without a colon adds nothing.
        for (const Pair& identifier : volume->identifiers())
            sum += identifier.left.toString().size() + identifier.right.toString().size();
        // The rating loses its fraction, as with int(float()) in Python: 4.5 adds 4. The link and
        // the price add the length of their text, and an available EPUB adds 1.
        sum += volume->numberOfPages() + qint64(volume->rating()) + volume->thumbnailUrl(2).size();
        sum += volume->priceRetail().size() + (volume->isEPUBAvailable() ? 1 : 0);
    }
    return sum;
}

// This follows the same plan as the volume walk, and its partner in the script is search(). The
// two must be changed together.
qint64 walkSearch()
{
    const ZNTOpenLibraryQueryResult page(JsonItem::parse(gSearch));
    qint64 sum = page.count();
    for (const auto& item : page.items()) {
        const auto document = std::static_pointer_cast<ZNTOpenLibraryQueryResultItem>(item);
        sum += document->key().size() + document->title().size();
        for (const QString& author : document->authors())
            sum += author.size();
        // The name is counted for each value, not once per kind: an oclc number of six digits adds
        // 10, and six ISBNs add the length of their name six times.
        for (const Pair& identifier : document->identifiers())
            sum += identifier.left.toString().size() + identifier.right.toString().size();
        // The first year and the edition count add their values, not their lengths, so document 5
        // adds 1905 + 11.
        sum += document->firstYearOfPubblication() + document->numberOfEditions();
        // The list is kept in a local so that it is built once for both the test and the read. The
        // test is needed because first() must not be called on an empty list.
        const QList<qint64> years = document->yearsOfPubblication();
        sum += years.isEmpty() ? 0 : years.first();
        sum += document->coverID().size();
    }
    return sum;
}

// The function's name is also the key under which main looks up its time.
void BM_GoogleVolumesToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkVolumes());
}

void BM_OpenLibrarySearchToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkSearch());
}

// Each benchmark repeats for at least two seconds, which evens out the short single walks.
BENCHMARK(BM_GoogleVolumesToRecords)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OpenLibrarySearchToRecords)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import json, sys, time
vtext = open(sys.argv[1], "rb").read()
stext = open(sys.argv[2], "rb").read()
def text(v):
    if v is None or isinstance(v, (dict, list)):
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    return str(v)
def texts(v):
    return [text(e) for e in v] if isinstance(v, list) else []
def volumes():
    page = json.loads(vtext)
    s = int(page.get("totalItems") or 0)
    for v in page.get("items") or []:
        if not isinstance(v, dict):
            continue
        valid = str(v.get("kind", "")).lower() == "books#volume" and text(v.get("id")) != ""
        info = v.get("volumeInfo") if valid and isinstance(v.get("volumeInfo"), dict) else {}
        s += len(text(v.get("id"))) + len(text(info.get("title")))
        for a in texts(info.get("authors")):
            s += len(a)
        for i in info.get("industryIdentifiers") or []:
            if not isinstance(i, dict):
                continue
            t, value = text(i.get("type")), text(i.get("identifier"))
            if not t or not value:
                continue
            if t.lower() == "other":
                parts = value.split(":")
                if len(parts) >= 2:
                    s += len(parts[0]) + len(parts[1])
            else:
                s += len(t) + len(value)
        s += int(info.get("pageCount") or 0) + int(float(info.get("averageRating") or 0))
        links = info.get("imageLinks")
        s += len(text(links.get("thumbnail"))) if isinstance(links, dict) else 0
        sale = v.get("saleInfo")
        price = sale.get("retailPrice") if isinstance(sale, dict) else None
        if isinstance(price, dict) and float(price.get("amount") or 0) != 0:
            s += len(("%.2f" % float(price.get("amount"))).lstrip("0") + " " + text(price.get("currencyCode")))
        access = v.get("accessInfo")
        epub = access.get("epub") if isinstance(access, dict) else None
        s += 1 if isinstance(epub, dict) and epub.get("isAvailable") is True else 0
    return s
def search():
    page = json.loads(stext)
    s = int(page.get("num_found") or 0) or int(page.get("numFound") or 0)
    for d in page.get("docs") or []:
        if not isinstance(d, dict):
            continue
        s += len(text(d.get("key"))) + len(text(d.get("title")))
        for a in texts(d.get("author_name")):
            s += len(a)
        for kind in ("oclc", "isbn", "lccn", "id_goodreads", "id_librarything"):
            for value in texts(d.get(kind)):
                s += len(kind) + len(value)
        s += int(d.get("first_publish_year") or 0) + int(d.get("edition_count") or 0)
        years = sorted(int(y) for y in d.get("publish_year") or [])
        s += years[0] if years else 0
        s += len(text(d.get("cover_i")))
    return s
print(best(volumes, 200), best(search, 100))
)PY";

} // namespace

// main times our reads first, then Python's, and then the look-ups through real sessions. It
// returns 1 when a preparation, the Python run or a look-up fails; a goal that is missed does not
// change its own return value.
int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QTemporaryDir dir;
    // The configuration directory is pointed at the temporary one before any session exists, so
    // the settings written further down are found there and the user's own are left alone.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    // The C locale keeps number formatting the same on each machine, with a point for decimals, as
    // Python's "%.2f" writes the price.
    QLocale::setDefault(QLocale::c());
    gVolumes = volumesAnswer(40, VolumeDetail::catalogue);
    gSearch = makeSearchAnswer(100);
    // A sum of zero means that an answer could not be read at all. Stopping here avoids timing a
    // walk that does nothing.
    if (walkVolumes() == 0 || walkSearch() == 0) {
        std::fprintf(stderr, "the generated answers do not read\n");
        return 1;
    }
    const QString volumesFile = dir.filePath(QStringLiteral("volumes.json"));
    const QString searchFile = dir.filePath(QStringLiteral("search.json"));
    {
        // The inner block matters: both files are closed, and their buffers written out, when it
        // ends. Python starts later and would otherwise risk reading a file that is cut short.
        QFile v(volumesFile);
        QFile s(searchFile);
        if (!v.open(QIODevice::WriteOnly) || !s.open(QIODevice::WriteOnly))
            return 1;
        v.write(gVolumes);
        s.write(gSearch);
    }
    std::printf("Google Books answer: 40 volumes, %.1f KB; OpenLibrary answer: 100 documents, %.1f KB\n",
                gVolumes.size() / 1e3, gSearch.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    // The collector is set to CPU time to match the way Python is timed; wall time on one side
    // alone would make the ratios meaningless.
    IterationTimes collector(IterationTimes::Clock::cpu);
    benchmark::RunSpecifiedBenchmarks(&collector);
    // The keys are the names of the two benchmark functions, so renaming a function means changing
    // its key here too.
    const double ourVolumes = collector.seconds["BM_GoogleVolumesToRecords"];
    const double ourSearch = collector.seconds["BM_OpenLibrarySearchToRecords"];

    // The files are passed in the order in which the script reads them, volumes and then search.
    // Its two figures come back in that order as well, which is why 0 is the volumes and 1 the
    // search.
    const auto figures = pythonFiguresWithBest(kPython, {volumesFile, searchFile});
    if (!figures)
        return 1;
    const double pyVolumes = figures->value(0);
    const double pySearch = figures->value(1);

    // The look-ups, against the stand-in named by the user's settings.
    StandInServer server;
    // The page count of 412 is what the look-ups test for below, so the number must be the same in
    // both answers and in both tests.
    server.fallback(StandInServer::Answer::ok(
        R"({"kind":"books#volume","id":"AbC12","volumeInfo":{"title":"Dune","pageCount":412}})", "application/json"));
    // The route spells out the whole query, so it depends on how the session writes its request.
    // The answer is keyed by the same isbn:0441013597 that was asked for.
    server.route("GET", "/api/books?bibkeys=isbn:0441013597&format=json&jscmd=data",
                 StandInServer::Answer::ok(R"({"isbn:0441013597":{"key":"/books/OL1M","title":"Dune","number_of_pages":412}})",
                                           "application/json"));
    const QByteArray address = server.url(QString()).toUtf8();
    // Opening a file for writing does not create its directories, so the path is made first. It
    // lies under the directory that XDG_CONFIG_HOME was set to above.
    QDir().mkpath(dir.filePath(QStringLiteral("config/Folvane")));
    QFile settings(dir.filePath(QStringLiteral("config/Folvane/webservices.plist")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>googlebooks</key><dict>"
                   "<key>base</key><string>" + address + "</string><key>key</key><string>bench-key</string></dict>"
                   "<key>openlibrary</key><dict><key>base</key><string>" + address + "</string></dict></dict></plist>\n");
    // Closing writes the buffered text to disk. It has to happen before the sessions are made, so
    // that they can find the complete settings.
    settings.close();
    ZNTGoogleBooksLib::ZNTGoogleBooksSession google(QStringLiteral("bench-key"));
    ZNTOpenLibraryLib::ZNTOpenLibrarySession openLibrary;
    const int lookUps = 300;
    // Each look-up reports whether its answer was right, so a wrong or empty answer can't pass for
    // a fast one. The volume is tested before it is used, and the page count shows that the body
    // was really read.
    const std::vector<double> getBook = timedLookUps(lookUps, [&] {
        const auto volume = google.getBook(QStringLiteral("AbC12"), true);
        return volume && volume->numberOfPages() == 412;
    });
    const std::vector<double> bookInfo = timedLookUps(lookUps, [&] {
        // The size is tested before first() is called, which keeps an empty answer from being read
        // and also rejects one with more than a single book.
        const auto books = openLibrary.bookInfo({Pair(QStringLiteral("0441013597"), 2)}, 10);
        return books.size() == 1 && books.first()->numberOfPages() == 412;
    });
    // An empty list of times stands for a failed look-up. Leaving here also protects the lines
    // below, where the result of max_element is dereferenced and must point at a real entry.
    if (getBook.empty() || bookInfo.empty()) {
        std::fprintf(stderr, "a look-up against the stand-in failed\n");
        return 1;
    }

    std::printf("\n");
    // Each row gives our time first and Python's second.
    printRaceTable(RaceUnit::microseconds,
                   {{"40 volumes into records", ourVolumes, pyVolumes}, {"100 search documents into records", ourSearch, pySearch}});
    std::printf("%-40s median %.3f ms, slowest %.3f ms\n", "getBook through the session",
                median(getBook), *std::max_element(getBook.begin(), getBook.end()));
    std::printf("%-40s median %.3f ms, slowest %.3f ms\n\n", "bookInfo through the session",
                median(bookInfo), *std::max_element(bookInfo.begin(), bookInfo.end()));
    // Python's time is divided by ours, so 900 over 600 microseconds gives 1.5 and means that our
    // side is one and a half times as fast. Swapping the two would turn the goal around.
    printRatioGoal("40 volumes into records: at least as fast as json.loads", pyVolumes / ourVolumes, 1.0);
    printRatioGoal("100 search documents into records: at least as fast as json.loads", pySearch / ourSearch, 1.0);
    // The median is what gets judged. The slowest look-up is printed above for information, so one
    // stray delay among the 300 does not decide the result.
    printMillisecondsGoal("a volume look-up through the session: median under 2 ms", median(getBook), 2.0);
    printMillisecondsGoal("a books look-up through the session: median under 2 ms", median(bookInfo), 2.0);
    return 0;
}
