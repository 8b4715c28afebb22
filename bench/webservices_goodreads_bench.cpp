// How fast GoodReads answers become records, against Python in the same
// run: the recorded book answer (a work with its best book, three authors,
// two series works, popular shelves) and a 20-work search page, each read
// into the page and its records and walked through their accessors,
// versus xml.etree.ElementTree parsing the same bytes with the same walk.
// Goal: at least half Python's speed. Then a book look-up through the
// session against a stand-in on 127.0.0.1 (a worker asking, the answer
// read into books). Goal: median under 2 ms.
#include "BenchPeers.h"

#include "support/StandInServer.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResult.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSeriesWork.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/goodreads/ZNTGoodReadsWork.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <vector>

using namespace ZNTGoodReadsLib;

namespace {

QByteArray gBook;
QByteArray gSearch;
// The macro must expand to a string literal, since it is joined to the file name at compile time.
// The script is given these same two paths, so both sides parse the same bytes.
const QString kBookFile = QStringLiteral(FV_GOODREADS_DATA "/book.xml");
const QString kSearchFile = QStringLiteral(FV_GOODREADS_DATA "/search_works.xml");

// A file that cannot be opened gives an empty array, the same as an empty file, so the caller
// cannot tell the two apart.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one path from bytes to records. main's check of the recordings goes through it as well, so
// what is checked is what is timed.
ZNTGoodReadsQueryResultRef pageOf(const QByteArray& bytes)
{
    return ZNTGoodReadsQueryResult::create(ZNTMetadataLib::XmlNode::parse(bytes));
}

// A missing date counts 0; 1 August 1965 counts 1965 + 8 + 1 = 1974. The script's date_sum
// likewise gives 0 when there is no year.
qint64 dateSum(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? date->year() + date->month() + date->day() : 0;
}

// What the conversion of a book reads.
qint64 walkBook(const ZNTGoodReadsBook& book)
{
    // Each term calls an accessor and folds its result into one number. Texts count by length and
    // numbers by value, and walk_book in the script reads the same fields, so a field added here
    // belongs there too.
    qint64 sum = book.title().size() + book.publisher().size() + book.language().size() + book.synopsis().size()
                 + book.format().size() + book.editionInfo().size() + book.numberOfPages() + dateSum(book.publicationDate());
    for (const QString& name : book.authorNames())
        sum += name.size();
    // Both halves of a pair count, the kind of identifier and its value, as in the script's len(t)
    // + len(v).
    for (const Pair& identifier : book.identifiers())
        sum += identifier.left.toString().size() + identifier.right.toString().size();
    for (const QString& category : book.category())
        sum += category.size();
    // Two levels: a book has series works, and each of them has its own list of series. The
    // position is read once per series work, title and numbering once per series.
    for (const auto& seriesWork : book.seriesWorks()) {
        sum += seriesWork->userPosition();
        for (const auto& series : seriesWork->seriesList())
            sum += series->title().size() + (series->isNumbered() ? 1 : 0);
    }
    // A book without a work skips this part. The size of the ratings statistics is a number of
    // entries, not of characters; at this place the script counts the parts of rating_dist between
    // the bars.
    if (const auto work = book.associatedWork())
        sum += work->bestBookUID().size() + dateSum(work->originalPublicationDate()) + work->ratingsStatistics().size();
    // The cast keeps the sum in whole numbers: a rating of 4.25 adds 4, as int(to_float(...)) does
    // in the script.
    return sum + qint64(book.rating()) + book.ratingsCount();
}

// What the search adapter reads of a work.
qint64 walkWork(const ZNTGoodReadsWork& work)
{
    qint64 sum = work.uid().size() + dateSum(work.originalPublicationDate()) + qint64(work.rating()) + work.ratingsCount();
    // A work may come without a best book and then adds only its own fields. For the image the
    // script takes the large address, then the normal one, then the small one, whichever is first
    // to hold text.
    if (const auto best = work.bestBook())
        sum += best->uid().size() + best->title().size() + best->imageURL(ZNTGoodReadsQueryResultItem::kLargestImage).size();
    return sum;
}

void BM_BookAnswerToRecords(benchmark::State& state)
{
    for (auto _ : state) {
        // The page is built and destroyed within the iteration, so the time covers parsing, making
        // the records, walking them and freeing them.
        const auto page = pageOf(gBook);
        qint64 sum = page->count();
        for (const auto& item : page->items()) {
            // The items share a base type, and the cast yields null for one that is not a book,
            // which is then left out of the sum.
            if (const auto* book = dynamic_cast<const ZNTGoodReadsBook*>(item.get()))
                sum += walkBook(*book);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_SearchPageToRecords(benchmark::State& state)
{
    for (auto _ : state) {
        // As in the book benchmark, the page lives for one iteration only; here its items are
        // works, each with its best book inside.
        const auto page = pageOf(gSearch);
        qint64 sum = page->count() + page->pageCount();
        for (const auto& item : page->items()) {
            if (const auto* work = dynamic_cast<const ZNTGoodReadsWork*>(item.get()))
                sum += walkWork(*work);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Both sides take the best of their runs in processor time, in rounds that
// take turns (ours, Python's, ours...): on a shared machine the least
// disturbed run says what the code costs, and each side gets the same
// stretches of quiet and of load.
constexpr int kRounds = 3;
// Five repetitions in each of the three rounds make 15 runs to take the best from.
// DisplayAggregatesOnly must stay off here: with it the reporter would receive only the
// aggregates, which Collector skips, and no time would be recorded.
BENCHMARK(BM_BookAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5);
BENCHMARK(BM_SearchPageToRecords)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5);

// Prints like the console reporter and on the side keeps the fastest time of each benchmark. main
// passes the same object to each round, so the minimum runs across rounds and not just across the
// repetitions of one.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds; // per iteration, the best run
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class does the printing; without this call the run would show no table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the library also reports mean, median and standard deviation as
            // runs of their own. A standard deviation is usually far smaller than any real time
            // and would win as the minimum.
            if (r.run_type != Run::RT_Iteration)
                continue;
            // The library gives the time per iteration in the unit of the registration,
            // microseconds, and the division turns it into seconds: 250 us becomes 0.00025. A
            // benchmark registered with another unit would need another divisor.
            const double perIteration = r.GetAdjustedCPUTime() / 1e6; // microseconds
            // function_name is the bare name, without the suffixes for minimum time and
            // repetitions that the full run name carries, so main can look it up plainly. emplace
            // leaves an existing entry alone and says so through added; the smaller time is then
            // kept, so 0.00025 followed by 0.00023 leaves 0.00023.
            auto [at, added] = seconds.emplace(r.run_name.function_name, perIteration);
            if (!added)
                at->second = std::min(at->second, perIteration);
        }
    }
};

// The same records and the same accessors, from xml.etree.
// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import sys, time
import xml.etree.ElementTree as ET
book_bytes = open(sys.argv[1], "rb").read()
search_bytes = open(sys.argv[2], "rb").read()
def text_children(el, hook=None):
    d = {}
    for c in el:
        if len(c) == 0:
            if c.text is not None:
                d[c.tag] = c.text
        elif hook:
            hook(d, c)
    return d
def to_int(v):
    try:
        return int(v)
    except (TypeError, ValueError):
        return 0
def to_float(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return 0.0
def date_sum(d, prefix):
    y = to_int(d.get(prefix + "year"))
    if y == 0:
        return 0
    return y + to_int(d.get(prefix + "month")) + to_int(d.get(prefix + "day"))
def read_author(el):
    d = text_children(el)
    if el.get("id"):
        d["id"] = el.get("id")
    return d
def work_hook(d, c):
    if c.tag == "best_book":
        d["best_book"] = read_book(c)
def read_work(el):
    return text_children(el, work_hook)
def read_series(el):
    d = text_children(el)
    return d
def series_work_hook(d, c):
    if c.tag == "series":
        d.setdefault("series", []).append(read_series(c))
    elif c.tag == "work":
        d.setdefault("works", []).append(read_work(c))
def book_hook(d, c):
    if c.tag == "work":
        d["work"] = read_work(c)
    elif c.tag == "authors":
        d["authors"] = [a for a in (read_author(x) for x in c) if a.get("id")]
    elif c.tag == "series_works":
        d["series_works"] = [s for s in (text_children(x, series_work_hook) for x in c) if s.get("id")]
    elif c.tag == "popular_shelves":
        table = {}
        for s in c:
            if s.tag == "shelf":
                table[int(to_float(s.get("count")))] = s.get("name") or ""
        names = []
        for count in sorted(table, reverse=True):
            n = table[count]
            if "own" in n.lower() or "read" in n.lower():
                continue
            names.append(n)
            if len(names) == 6:
                break
        d["category"] = names
def read_book(el):
    return text_children(el, book_hook)
def walk_book(b):
    s = sum(len(b.get(k, "")) for k in ("title", "publisher", "language_code", "format", "edition_information"))
    s += len(b.get("description", "").replace("<br />", "\n")) + to_int(b.get("num_pages")) + date_sum(b, "publication_")
    for a in b.get("authors", []):
        s += len(a.get("name", ""))
    ids = [("id_goodreads", b.get("id", ""))]
    for k, t in (("isbn", "isbn"), ("isbn13", "isbn"), ("asin", "Amazon ID"), ("kindle_asin", "asin"), ("marketplace_id", "marketplace_id")):
        if b.get(k):
            ids.append((t, b[k]))
    s += sum(len(t) + len(v) for t, v in ids)
    s += sum(len(c) for c in b.get("category", []))
    for sw in b.get("series_works", []):
        s += to_int(sw.get("user_position"))
        for se in sw.get("series", []):
            s += len(se.get("title", "")) + (1 if se.get("numbered", "") == "true" else 0)
    w = b.get("work")
    if w:
        best = w.get("best_book_id") or (w.get("best_book") or {}).get("id", "")
        s += len(best) + date_sum(w, "original_publication_") + len(w.get("rating_dist", "").split("|"))
    return s + int(to_float(b.get("average_rating"))) + to_int(b.get("ratings_count"))
def book_walk():
    root = ET.fromstring(book_bytes)
    s = 0
    for c in root:
        if c.tag == "book":
            s += walk_book(read_book(c))
    return s
def search_walk():
    root = ET.fromstring(search_bytes)
    s = 0
    for c in root:
        if c.tag == "search":
            summary = text_children(c)
            s += to_int(summary.get("total-results"))
            for w in c.find("results"):
                work = read_work(w)
                s += len(work.get("id", "")) + date_sum(work, "original_publication_") + int(to_float(work.get("average_rating")))
                s += to_int(work.get("ratings_count"))
                best = work.get("best_book")
                if best:
                    s += len(best.get("id", "")) + len(best.get("title", ""))
                    s += len(best.get("large_image_url") or best.get("image_url") or best.get("small_image_url") or "")
    return s
print(best(book_walk, 1500), best(search_walk, 500))
)PY";

// Look-ups through the session on a worker, one session as a caller keeps
// it; milliseconds each.
std::vector<double> lookUpTimes(int count)
{
    // The server is a local of this function and the worker uses it by reference. That holds
    // because get() below waits for the worker to end before the server is destroyed.
    StandInServer server;
    // The path carries the ISBN and the key that the worker uses, so a change to either has to be
    // made in both places.
    server.route("GET", "/book/isbn/0441013597?key=made-up-bench-key", StandInServer::Answer::ok(gBook, "application/xml"));
    return std::async(std::launch::async, [&] {
               ZNTGoodReadsSession session(QStringLiteral("made-up-bench-key"), server.url(QString()));
               std::vector<double> times;
               // Ten more calls than asked for: a count of 200 makes 210 look-ups, of which the
               // last 200 are kept.
               for (int i = 0; i < count + 10; ++i) {
                   const auto start = std::chrono::steady_clock::now();
                   // Only the call itself stands between the two clock readings, so checking and
                   // storing the result cost the figure nothing.
                   const auto books = session.bookInfo(QStringLiteral("0441013597"), goodReadsIdentifierTypes::isbn, 10);
                   const auto end = std::chrono::steady_clock::now();
                   // One look-up that does not give exactly one book throws away the times
                   // gathered so far. The empty vector is the sign of failure that main tests for.
                   if (books.size() != 1)
                       return std::vector<double>();
                   if (i >= 10) // the first ones open the connection
                       times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
               }
               return times;
           })
        .get();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gBook = readAll(kBookFile);
    gSearch = readAll(kSearchFile);
    const auto bookPage = pageOf(gBook);
    const auto searchPage = pageOf(gSearch);
    // The numbers belong to the recordings: one book in the first, 20 works in the second. New
    // recordings with other contents need new numbers here and in the line printed below.
    if (bookPage->items().size() != 1 || searchPage->items().size() != 20) {
        std::fprintf(stderr, "the recorded answers do not read\n");
        return 1;
    }
    std::printf("book answer %.1f KB; search page of 20 works %.1f KB\n", gBook.size() / 1e3, gSearch.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    // Starting values far above any real time, so the first round's figures replace them.
    double pyBook = 1e9;
    double pySearch = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Runs both registered benchmarks again; the collector lowers its times whenever this
        // round is faster.
        benchmark::RunSpecifiedBenchmarks(&collector);
        const std::optional<QList<double>> figures = pythonFiguresWithBest(kPython, {kBookFile, kSearchFile});
        // A script that fails in any round ends the program, even if earlier rounds gave figures.
        if (!figures)
            return 1;
        // The script prints the book figure first and the search figure second.
        pyBook = std::min(pyBook, figures->value(0));
        pySearch = std::min(pySearch, figures->value(1));
    }
    // Indexing the map with a name that has no run adds it with 0 and makes the ratio below
    // meaningless, so these keys must match the benchmark functions' names.
    const double ourBook = collector.seconds["BM_BookAnswerToRecords"];
    const double ourSearch = collector.seconds["BM_SearchPageToRecords"];

    const std::vector<double> times = lookUpTimes(200);
    if (times.empty()) {
        std::fprintf(stderr, "the look-up through the session failed\n");
        return 1;
    }
    // Both the median and the slowest time printed below need at least one value, which the check
    // above ensures.
    const double lookUp = median(times);

    std::printf("\n");
    printRaceTable(RaceUnit::microseconds, {{"book answer into records", ourBook, pyBook}, {"search page into records", ourSearch, pySearch}});
    std::printf("look-up through the session: median %.3f ms, slowest %.3f ms of %zu\n\n", lookUp,
                *std::max_element(times.begin(), times.end()), times.size());
    // Python's time over ours: 50 us against 80 us gives 0.625 and passes, while anything over
    // twice Python's time falls below 0.5.
    printRatioGoal("book answer into records: at least half xml.etree's speed", pyBook / ourBook, 0.5);
    printRatioGoal("search page into records: at least half xml.etree's speed", pySearch / ourSearch, 0.5);
    // The look-up times are already in milliseconds, unlike the figures in seconds above, so they
    // go in unscaled.
    printMillisecondsGoal("book look-up through the session: median under 2 ms", lookUp, 2.0);
    return 0;
}
