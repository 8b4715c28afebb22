// The Marvel client against Python in the same run, and a search through
// the session:
//  - a 100-comic answer (about 400 KB, comics as the service sends them:
//    creators, characters, stories, dates, prices, pictures, text objects)
//    read into a result page and walked: each comic's title, identifiers
//    and prices; answers per second, versus json.loads and the same walk
//    (goal: at least 1.0x);
//  - a comics search through the session against the stand-in server on
//    127.0.0.1, which checks the hash of every request (goal: median under
//    2 ms).
// Both reads are timed in CPU time, the best of rounds taken in turns
// (ours, Python's, ours...): on a shared machine wall time measures the
// neighbours as much as the code.
#include "BenchPeers.h"

#include "support/StandInServer.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelQueryResult.h"
#include "webservices/marvel/ZNTMarvelSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using namespace ZNTMarvelLib;

namespace {

QByteArray gAnswer;
constexpr int kComics = 100;
constexpr int kRounds = 3;

// Writes one list member of a comic. Each item's identifier is n * 10 + i, so n = 2 with three
// items gives 20, 21 and 22; identifiers stay apart between neighbouring comics while count is at
// most ten. extraKey and extraValue go together: the value is read only when a key is given, and
// both are pasted in without escaping.
QByteArray summaryList(const char* kind, int count, int n, const char* extraKey = nullptr, const char* extraValue = nullptr)
{
    QByteArray out = R"({"available":)" + QByteArray::number(count) + R"(,"collectionURI":"http://catalogue.example/v1/public/comics/)"
                     + QByteArray::number(n) + "/" + kind + R"(","items":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        out += R"({"resourceURI":"http://catalogue.example/v1/public/)" + QByteArray(kind) + "/" + QByteArray::number(n * 10 + i)
               + R"(","name":"Name )" + QByteArray::number(i) + " of " + kind + " " + QByteArray::number(n) + '"';
        if (extraKey)
            out += R"(,")" + QByteArray(extraKey) + R"(":")" + extraValue + '"';
        out += '}';
    }
    return out + R"(],"returned":)" + QByteArray::number(count) + '}';
}

// Comics differ by index, so the reader meets filled and empty members in one answer: digitalId is
// 0 for every third comic, and isbn is empty except in every fourth. Comic 0 has digitalId 0 and
// isbn 978-1-302-910000; comic 1 has digitalId 40001 and an empty isbn.
QByteArray comicsAnswer(int comics)
{
    // The total of 4512 doesn't depend on how many comics follow. With the limit of 100 the Python
    // walk makes 46 pages of it, the last one partly filled, so its sum starts at 4512 + 46 = 4558
    // before the first comic is read.
    QByteArray out = R"({"code":200,"status":"Ok","copyright":"\u00a9 2024 Quernfield","attributionText":"Data provided by Quernfield.",)"
                     R"("etag":"6c1d0f2e9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d","data":{"offset":0,"limit":100,"total":4512,"count":)"
                     + QByteArray::number(comics) + R"(,"results":[)";
    for (int i = 0; i < comics; ++i) {
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(10000 + i);
        const QByteArray path = "http://img.example/i/mg/" + QByteArray::number(i % 10) + "/40/5d5d" + n;
        out += R"({"id":)" + n + R"(,"digitalId":)" + QByteArray::number(i % 3 ? 40000 + i : 0) + R"(,"title":"Night Harbor (2019) #)"
               + QByteArray::number(i + 1) + R"(","issueNumber":)" + QByteArray::number(i + 1)
               + R"(,"variantDescription":"","description":")" + QByteArray("The harbour wakes, and so does the thing beneath it. ").repeated(4)
               + R"(","modified":"2019-08-16T09:38:07-0400","isbn":")" + (i % 4 == 0 ? "978-1-302-9" + n : QByteArray())
               + R"(","upc":"759606091424001)" + n + R"(","diamondCode":"JUN19)" + n + R"(","ean":"","issn":"","format":"Comic","pageCount":32,)"
               R"("textObjects":[{"type":"issue_solicit_text","language":"en-us","text":"The harbour wakes, and so does the thing beneath it."}],)"
               R"("resourceURI":"http://catalogue.example/v1/public/comics/)" + n + R"(",)"
               R"("urls":[{"type":"detail","url":"http://catalogue.example/comics/issue/)" + n + R"(/night_harbor"},)"
               R"({"type":"purchase","url":"http://catalogue.example/buy/)" + n + R"("}],)"
               R"("series":{"resourceURI":"http://catalogue.example/v1/public/series/501","name":"Night Harbor 2019"},)"
               R"("variants":[{"resourceURI":"http://catalogue.example/v1/public/comics/)" + n + R"(1","name":"Night Harbor 2019 #)"
               + QByteArray::number(i + 1) + R"( Variant"},{"resourceURI":"http://catalogue.example/v1/public/comics/)" + n
               + R"(2","name":"Night Harbor 2019 #)" + QByteArray::number(i + 1) + R"( Sketch Variant"}],"collections":[],"collectedIssues":[],)"
               R"("dates":[{"type":"onsaleDate","date":"2019-08-21T00:00:00-0400"},{"type":"focDate","date":"2019-07-29T00:00:00-0400"},)"
               R"({"type":"unlimitedDate","date":"2020-02-24T00:00:00-0500"},{"type":"digitalPurchaseDate","date":"2019-08-21T00:00:00-0400"}],)"
               R"("prices":[{"type":"printPrice","price":3.99},{"type":"digitalPurchasePrice","price":1.99}],)"
               R"("thumbnail":{"path":")" + path + R"(","extension":"jpg"},"images":[{"path":")" + path + R"(","extension":"jpg"}],)"
               R"("creators":)" + summaryList("creators", 6, i, "role", "writer") + R"(,"characters":)" + summaryList("characters", 5, i)
               + R"(,"stories":)" + summaryList("stories", 3, i, "type", "interiorStory") + R"(,"events":)" + summaryList("events", 1, i) + '}';
    }
    return out + "]}}";
}

// Parses the answer anew on each call, builds the page with its records, and adds sizes and values
// into one number. That number shows that both languages read the same things, so an accessor
// added or dropped here needs the same change in walk() of the Python text, or main stops with
// differing sums.
qint64 walkAnswer()
{
    const ZNTMarvelQueryResult page(JsonItem::parse(gAnswer), entityTypes::comics);
    qint64 sum = page.count() + page.pageCount();
    for (const auto& item : page.items()) {
        // The page hands its items out as base pointers. The cast has no run-time check and rests
        // on the page having been built with entityTypes::comics.
        const auto* comic = static_cast<const ZNTMarvelComic*>(item.get());
        sum += comic->title().size();
        // Both the kind and the value count here. By the Python rules comic 0 adds 14 for
        // marvel_id, 20 for isbn, 23 for upc and 22 for diamond_code, 79 in all; comic 1 has no
        // isbn and adds 59. The empty ean and issn add nothing.
        for (const Pair& identifier : comic->identifiers())
            sum += identifier.left.toString().size() + identifier.right.toString().size();
        // The price is scaled to hundredths and then cut towards zero, as int() does in Python, so
        // the same double gives the same whole number on both sides.
        for (const Pair& price : comic->prices())
            sum += price.left.toString().size() + qint64(ZNTWebServicesCoreLib::ZNTWSObject::doubleOf(price.right) * 100);
    }
    return sum;
}

void BM_ComicsAnswerToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkAnswer());
}

// The JSON read alone (the item made and dropped), to tell the client's
// share of the time from the shared reader's.
void BM_ParseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        JsonItem item = JsonItem::parse(gAnswer);
        benchmark::DoNotOptimize(item.count());
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ComicsAnswerToRecords)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same walk over json.loads; best() comes from kPythonBestOf.
const char* kPython = R"PY(
import json, sys
text = open(sys.argv[1], "rb").read()
def text_of(v):
    if v is None or isinstance(v, (dict, list)):
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    return str(v)
def number_of(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return 0.0
def walk():
    page = json.loads(text)
    data = page.get("data") if isinstance(page.get("data"), dict) else {}
    total, limit = int(data.get("total") or 0), int(data.get("limit") or 0)
    s = total + (0 if total <= 0 else 1 if limit <= 0 else -(-total // limit))
    for c in data.get("results") or []:
        if not isinstance(c, dict):
            continue
        s += len(text_of(c.get("title")) or text_of(c.get("name")) or text_of(c.get("fullName")))
        ids = [("marvel_id", text_of(c.get("id")))]
        for key, kind in (("isbn", "isbn"), ("issn", "issn"), ("upc", "upc"), ("ean", "ean"), ("diamondCode", "diamond_code")):
            v = text_of(c.get(key))
            if v:
                ids.append((kind, v))
        s += sum(len(k) + len(v) for k, v in ids)
        for p in c.get("prices") or []:
            if isinstance(p, dict):
                s += len(text_of(p.get("type", "n/a"))) + int(number_of(p.get("price", "n/a")) * 100)
    return s
print(best(walk, 200), walk())
)PY";

} // namespace

// Anything that would make the figures meaningless, such as an unreadable answer, differing sums
// or a failed search, ends the run with 1. After the goals are printed main returns 0, whatever
// the ratios were.
int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    // Declared first and so destroyed last, after the server and the application; its destructor
    // removes the directory with what was written there.
    QTemporaryDir dir;
    // Moves the configuration directory into the temporary one. It has to be set before the
    // session looks for its settings, or the user's own file would be read instead of the one
    // written below.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    gAnswer = comicsAnswer(kComics);
    const QString answerFile = writeBenchFile(dir.path(), QStringLiteral("comics.json"), gAnswer);
    // Taken once before any timing: a zero means that nothing was read, and the value is the
    // reference for Python's sum in each round.
    const qint64 ourSum = walkAnswer();
    if (answerFile.isEmpty() || ourSum == 0) {
        std::fprintf(stderr, "the generated answer does not read\n");
        return 1;
    }
    std::printf("Marvel answer: %d comics, %.1f KB\n", kComics, gAnswer.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    IterationTimes collector(IterationTimes::Clock::cpu);
    double ours = 1e9;
    double parseAlone = 1e9;
    double python = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RunSpecifiedBenchmarks(&collector);
        ours = std::min(ours, collector.seconds["BM_ComicsAnswerToRecords"]);
        parseAlone = std::min(parseAlone, collector.seconds["BM_ParseOnly"]);
        const auto figures = pythonFiguresWithBest(kPython, {answerFile});
        if (!figures)
            return 1;
        python = std::min(python, figures->value(0));
        if (qint64(figures->value(1)) != ourSum) {
            std::fprintf(stderr, "the walks differ: ours %lld, Python's %lld\n", ourSum, qint64(figures->value(1)));
            return 1;
        }
    }

    // Searches through the session on a worker, against the stand-in named
    // by the user's settings, which checks every hash.
    const QByteArray publicKey = "0123456789abcdef0123456789abcdef";
    const QByteArray privateKey = "fedcba9876543210fedcba9876543210fedcba98";
    QFile fixture(QStringLiteral(FV_MARVEL_DATA "/comics_search.json"));
    if (!fixture.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray searchAnswer = fixture.readAll();
    StandInServer server;
    // The handler keeps references to the keys and the answer. They are declared before the
    // server, so they outlive it.
    server.handler([&](const StandInServer::Request& request) -> std::optional<StandInServer::Answer> {
        // Cuts the tail that begins at the last &ts= into its parts, so ts=1&apikey=K&hash=H gives
        // three. mid(3) drops ts= and mid(5) drops hash=, and the expected value is the MD5 in hex
        // of timestamp, private key and public key, in that order. Without &ts= the index is -1,
        // and the checks on ts and on the number of parts come before parts[2] is read.
        const qsizetype ts = request.target.lastIndexOf("&ts=");
        const QList<QByteArray> parts = request.target.mid(ts + 1).split('&');
        const bool signedRight = ts > 0 && parts.size() == 3
                                 && parts[2].mid(5) == QCryptographicHash::hash(QByteArray(parts[0].mid(3) + privateKey + publicKey),
                                                                                QCryptographicHash::Md5).toHex();
        if (!signedRight)
            return StandInServer::Answer::withStatus(401);
        return StandInServer::Answer::ok(searchAnswer, "application/json");
    });
    QDir().mkpath(dir.filePath(QStringLiteral("config/Folvane")));
    QFile settings(dir.filePath(QStringLiteral("config/Folvane/webservices.plist")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>marvel</key><dict>"
                   "<key>base</key><string>" + server.url(QString()).toUtf8() + "</string></dict></dict></plist>\n");
    // Closing flushes the buffered text to disk; a reader could otherwise find the file empty.
    settings.close();
    const int searches = 300;
    // std::launch::async forces a thread of its own, and the session is made, used and destroyed
    // on it. get() blocks main until the lambda ends, which keeps the captured references valid.
    const std::vector<double> times = std::async(std::launch::async, [&] {
        ZNTMarvelSession session(QString::fromLatin1(publicKey), QString::fromLatin1(privateKey));
        std::vector<double> out;
        for (int i = 0; i < searches + 10; ++i) {
            // Built before the clock starts, so making the parameters isn't part of the time.
            auto params = std::make_shared<ZNTMarvelQueryParams>(entityTypes::comics);
            params->setName(false, QStringLiteral("Night Harbor"));
            const auto start = std::chrono::steady_clock::now();
            const auto page = session.search(params, 10);
            const auto end = std::chrono::steady_clock::now();
            // The answer is expected to hold three comics. Any other result gives an empty list,
            // which main reports as a failed search.
            if (!page || page->items().size() != 3)
                return std::vector<double>();
            if (i >= 10) // the first ones open the connection
                out.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        return out;
    }).get();
    if (times.empty()) {
        std::fprintf(stderr, "a search through the session failed\n");
        return 1;
    }

    std::printf("\n");
    printRaceTable(RaceUnit::microseconds, {{"100 comics into records", ours, python}});
    std::printf("%-40s %12.0f %12.0f\n", "answers per second", 1 / ours, 1 / python);
    // Seconds times 1e6 gives microseconds. With 0.0005 s for the parse and 0.002 s for the whole,
    // the line shows 500.0 and 25%.
    std::printf("%-40s %12.1f %12s %7.0f%%\n", "  of which the JSON read (JsonItem)", parseAlone * 1e6, "", 100 * parseAlone / ours);
    std::printf("%-40s median %.3f ms, slowest %.3f ms of %zu\n\n", "a search through the session", median(times),
                *std::max_element(times.begin(), times.end()), times.size());
    // Python's time over ours, so a value above 1 means that the client is faster: 0.003 s against
    // 0.002 s prints 1.50x and 500 answers/s.
    printGoal("100 comics into records: at least as fast as json.loads", python / ours >= 1.0,
              QStringLiteral("%1x, %2 answers/s").arg(python / ours, 0, 'f', 2).arg(1 / ours, 0, 'f', 0));
    printMillisecondsGoal("a comics search through the session: median under 2 ms", median(times), 2.0);
    return 0;
}
