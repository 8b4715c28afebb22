// How fast the store and encyclopedia answers become pages and records,
// against Python in the same run, each side reading the same bytes and
// walking them through what the search, the conversion to books and the
// encyclopedia look-ups read:
//  - a 200-result iTunes answer: the page, every item's fields, genres,
//    prices with the price text, artwork address and Dublin Core set
//    (Python fills a dictionary of lists through the same key look-up);
//  - a 50-page MediaWiki information answer: the page with its count and
//    paging, every page's information, its date of change read as UTC.
// Goal for both: at least as fast as json.loads with the same walk. Both
// walks print their sums, which must be equal: the same walk on both
// sides. The machines that run this are shared: both sides count processor
// time and keep the best of five runs, take turns over five rounds, and
// each goal is judged on the median of the rounds' ratios.
// Where the time goes: the store answer's JSON alone into our tree (what
// the shared JsonItem builds before any record is read) against json.loads
// alone, raced the same way.
// Then one look-up through each session (a store look-up by id, a
// Wikipedia search by title) against a stand-in on 127.0.0.1, from a
// worker as the program asks: median under 2 ms.
#include "BenchPeers.h"

#include "support/StandInServer.h"
#include "webservices/itunes/ZNTiTunesSession.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikipediaSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace ZNTiTunesLib;
using namespace ZNTWikiMediaLib;

namespace {

// Both answers are globals because the walks are plain functions without arguments, handed on as
// function pointers and to capture-less lambdas. main fills them once, before the first walk, and
// writes the same bytes to the files Python reads. Nothing may change them after that, or the two
// sides would no longer read alike.
QByteArray gStore;
QByteArray gWiki;

QByteArray makeStoreAnswer(int results)
{
    static const char* const kGenres[] = {"Fantasy", "Mysteries & Thrillers", "Biographies & Memoirs", "Science Fiction"};
    QByteArray out = R"({"resultCount":)" + QByteArray::number(results) + R"(,"results":[)";
    // The index varies what a record has to go through. Every fifth price is 0, so that the walk
    // falls back to trackPrice: result 5 counts as 4.99, result 7 as 7.99. Every third result
    // lacks primaryGenreName, so result 3 gets its subject from the joined genres, "Science
    // Fiction,Books", and result 4 from "Fiction".
    for (int i = 0; i < results; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The id is written as a bare JSON number but read back as text by uid(), so the
        // number-to-text path is part of the walk. Result 0 has the id 1234560000, the one the
        // session look-up in main asks for.
        const QByteArray id = QByteArray::number(1234560000LL + i);
        // The comma goes before every object but the first, which keeps the array valid for one
        // result and even for none.
        out += QByteArray(i ? "," : "") + R"({"artistViewUrl":"https://books.store.example/us/artist/ora-quillfeather/id)" + n
               + R"(?uo=4","artworkUrl60":"https://art.store.example/image/thumb/Publication/v4/)" + n
               + R"(/60x60bb.jpg","artworkUrl100":"https://art.store.example/image/thumb/Publication/v4/)" + n
               + R"(/100x100bb.jpg","kind":"ebook","price":)" + (i % 5 ? QByteArray::number(i % 20) + ".99" : QByteArray("0"))
               + R"(,"trackPrice":4.99,"collectionPrice":)" + QByteArray::number(10 + i % 7) + R"(.5,"description":"<p>Under the hill )" + n
               + R"( a <b>road</b> runs to the sea, past the mill and the old stone bridge, and on into the dunes.</p>","currency":"USD",)"
               + R"("genreIds":["10024","38"],"releaseDate":"2012-09-18T07:00:00Z","trackId":)" + id + R"(,"trackName":"The Hollow Hill, part )"
               + n + R"(","artistIds":[2893756],"genres":[")" + kGenres[i % 4] + R"(","Books"],)"
               + (i % 3 ? QByteArray(R"("primaryGenreName":"Fiction",)") : QByteArray()) + R"("formattedPrice":"$9.99","artistId":2893756,)"
               + R"("artistName":"Ora Quillfeather & Len Marrow","trackCensoredName":"The Hollow Hill, part )" + n
               + R"(","trackViewUrl":"https://books.store.example/us/book/the-hollow-hill/id)" + id
               + R"(?uo=4","fileSizeBytes":)" + QByteArray::number(1742201 + i) + R"(,"averageUserRating":4.5,"userRatingCount":1532,)"
               + R"("country":"USA","collectionName":"Hill Tales","trackTimeMillis":)" + QByteArray::number(i * 1000) + "}";
    }
    return out + "]}";
}

// The paging offset here is called gsroffset, while Python's walk looks for sroffset and
// gpsoffset; it therefore finds 0 and takes the page as the first. For 50 pages and a page size of
// 10 the opening sum is 50 pages, 5 result pages, current page 1 and 1 for batchcomplete, 57 in
// all.
QByteArray makeWikiAnswer(int pages)
{
    QByteArray out = R"({"batchcomplete":"","continue":{"gsroffset":50,"continue":"gsroffset||"},"query":{"pages":{)";
    for (int i = 0; i < pages; ++i) {
        // The keys fall from 90000 in steps of 37, so the order in the answer is not the numeric
        // order of the ids. The walks only add up, so their result does not depend on the order in
        // which a reader hands the pages out.
        const QByteArray id = QByteArray::number(90000 - i * 37);
        const QByteArray title = "River Quern " + QByteArray::number(i);
        const QByteArray path = "River_Quern_" + QByteArray::number(i);
        // Day and hour are composed so that both have two digits and the date exists in April: the
        // day runs from 10 to 27, the hour from 10 to 19. Page 23 gets 2014-04-15T13:41:16Z. Odd
        // pages carry "readable" with an empty value; what counts is that the key is there, not
        // what it holds.
        out += QByteArray(i ? "," : "") + "\"" + id + R"(":{"pageid":)" + id + R"(,"ns":0,"title":")" + title + R"(","index":)"
               + QByteArray::number(i + 1) + R"(,"contentmodel":"wikitext","pagelanguage":"de","pagelanguagehtmlcode":"de",)"
               + R"("pagelanguagedir":"ltr","touched":"2014-04-)" + QByteArray::number(10 + i % 18) + "T1" + QByteArray::number(i % 10)
               + R"(:41:16Z","lastrevid":)" + QByteArray::number(123456 + i) + R"(,"length":)" + QByteArray::number(9000 + i * 11)
               + R"(,"fullurl":"https://de.encyclopedia.example/wiki/)" + path
               + R"(","editurl":"https://de.encyclopedia.example/w/index.php?title=)" + path
               + R"(&action=edit","canonicalurl":"https://de.encyclopedia.example/wiki/)" + path + "\","
               + (i % 2 ? QByteArray(R"("readable":"",)") : QByteArray()) + R"("displaytitle":")" + title + "\"}";
    }
    return out + "}}}";
}

// QString counts UTF-16 units and Python's len() counts code points. The two agree for the plain
// ASCII text generated above; a character outside the basic plane in the answers would count 2
// here and 1 there, and the comparison in main would stop the run. An empty list adds 0.
qint64 textsSize(const QStringList& texts)
{
    qint64 sum = 0;
    for (const QString& text : texts)
        sum += text.size();
    return sum;
}

// What the conversion to books, the cover search and the offers read.
qint64 walkStore()
{
    // Parsing and building the page happen on every call, so the timed walk covers the whole way
    // from bytes to sum and nothing is carried over from the call before.
    const ZNTiTunesQueryResults page(JsonItem::parse(gStore));
    // Python adds resultCount and 1 for the single page at this point, which makes 201 for the 200
    // results.
    qint64 sum = page.count() + page.pageCount();
    for (const auto& record : page.items()) {
        // The cast is unchecked: it relies on an iTunes page holding ZNTiTunesItem records and
        // nothing else. The plain pointer only borrows the record, which the page's list owns
        // during the loop.
        const auto* item = static_cast<const ZNTiTunesItem*>(record.get());
        // Each accessor here has its counterpart in store_walk(), and a field added on one side
        // must be added on the other. The price counts in cents with the fraction cut off, as
        // Python's int() does. The collection price counts by the length of its text: for result 3
        // that is "13.5 USD", 8 characters, with the trailing zero of 13.50 dropped.
        sum += item->title().size() + item->artistName().size() + item->collectionName().size() + qint64(item->timeInMillisecs())
               + item->uid().size() + item->country().size() + item->synopsis().size() + item->releaseDate().size()
               + item->viewUrl().size() + textsSize(item->genres()) + qint64(item->price() * 100) + item->priceCurrency().size()
               + item->collectionPrice().size() + (item->hasThumbnail() ? 1 : 0) + item->artworkUrl(true).size();
        // The set is fetched once per record and kept for all eight elements, just as Python fills
        // one dictionary per result. The identifier carries a prefix: "iTunes ID|1234560000" adds
        // 20 characters, not 10.
        const auto dc = item->dcElements();
        sum += textsSize(dc->title()) + textsSize(dc->creator()) + textsSize(dc->date()) + textsSize(dc->language())
               + textsSize(dc->description()) + textsSize(dc->type()) + textsSize(dc->identifier()) + textsSize(dc->subject());
    }
    return sum;
}

// What the encyclopedia look-ups and a results list read.
qint64 walkWiki()
{
    const ZNTWikiQueryResults page(JsonItem::parse(gWiki));
    qint64 sum = page.count() + page.pageCount() + page.currentPage() + (page.completed() ? 1 : 0);
    for (const auto& record : page.items()) {
        const auto* info = static_cast<const ZNTWikiPageInfo*>(record.get());
        // A page without a readable date of change adds 0, as None does in Python. Otherwise the
        // last five digits of the seconds count, so a date read in local time instead of UTC would
        // show in the sum. Page 0, 2014-04-10T10:41:16Z, is second 1397126476 and adds 26476.
        const std::optional<QDateTime> touched = info->modificationDate();
        sum += info->title().size() + info->contentModel().size() + info->language().size() + info->length() + info->lastRevisionID()
               + (touched ? touched->toSecsSinceEpoch() % 100000 : 0) + info->displayTitle().size() + info->fullURL().size()
               + info->editURL().size() + info->canonicalURL().size() + (info->readable() ? 1 : 0) + (info->exists() ? 1 : 0);
    }
    return sum;
}

// The store answer into the JSON tree alone, no page and no records.
qint64 parseStore()
{
    // The count of the top object's keys is only a cheap result that depends on the parse.
    // Python's third figure takes len() of the same object, so neither side walks into the 200
    // results.
    return JsonItem::parse(gStore).toDictionary().count();
}

// The walk comes in as a function pointer, so one body serves both registrations below.
// DoNotOptimize keeps the compiler from dropping a walk whose sum nobody reads.
void BM_ToRecords(benchmark::State& state, qint64 (*walk)())
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walk());
}

// Registration happens before main starts, but the walks run only inside RunSpecifiedBenchmarks(),
// when main has filled both answers.
BENCHMARK_CAPTURE(BM_ToRecords, Store200, walkStore)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK_CAPTURE(BM_ToRecords, Wiki50, walkWiki)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

// The same pages, records and accessors from json.loads. With a third
// argument it prints the two sums, else the two best times.
const char* kPythonWalks = R"PY(
import json, sys, calendar, datetime
store_bytes = open(sys.argv[1], "rb").read()
wiki_bytes = open(sys.argv[2], "rb").read()
loops = int(sys.argv[3]) if len(sys.argv) > 3 else 0
def text(v):
    if v is None or isinstance(v, (dict, list)):
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        return repr(v)
    return v if isinstance(v, str) else str(v)
def number(v):
    if isinstance(v, bool):
        return float(v)
    return float(v) if isinstance(v, (int, float)) else 0.0
DC_NAMES = ["accrualMethod", "accrualPeriodicity", "accrualPolicy", "audience", "contributor", "coverage", "creator", "date",
            "description", "format", "identifier", "instructionalMethod", "language", "provenance", "publisher", "relation", "rights",
            "rightsHolder", "source", "subject", "title", "type"]
DC_KEYS = {name.lower(): name.lower() for name in DC_NAMES}
def dc_set(dc, key, value):
    stored = DC_KEYS.get(key.lower())
    if stored is not None:
        dc.setdefault(stored, []).append(value)
def price_text(v, currency):
    s = ("%.2f" % number(v)).rstrip("0").rstrip(".")
    return s + " " + currency
def store_walk():
    page = json.loads(store_bytes)
    results = page.get("results")
    results = [r for r in results if isinstance(r, dict)] if isinstance(results, list) else []
    s = int(number(page.get("resultCount"))) + 1
    for r in results:
        genres = []
        primary = text(r.get("primaryGenreName"))
        if primary:
            genres.append(primary)
        g = r.get("genres")
        if isinstance(g, list):
            genres += [text(x) for x in g]
        price = number(r.get("price")) or number(r.get("trackPrice"))
        currency = text(r.get("currency"))
        title, artist, date, country = text(r.get("trackName")), text(r.get("artistName")), text(r.get("releaseDate")), text(r.get("country"))
        synopsis, uid, kind = text(r.get("description")), text(r.get("trackId")), text(r.get("kind"))
        large, small = text(r.get("artworkUrl100")), text(r.get("artworkUrl60"))
        s += len(title) + len(artist) + len(text(r.get("collectionName"))) + int(number(r.get("trackTimeMillis")))
        s += len(uid) + len(country) + len(synopsis) + len(date) + len(text(r.get("trackViewUrl"))) + sum(len(x) for x in genres)
        s += int(price * 100) + len(currency) + len(price_text(r.get("collectionPrice"), currency)) + (1 if large or small else 0) + len(large)
        dc = {}
        dc_set(dc, "title", title)
        dc_set(dc, "creator", artist)
        dc_set(dc, "date", date)
        dc_set(dc, "language", country)
        dc_set(dc, "description", synopsis)
        dc_set(dc, "type", kind)
        dc_set(dc, "identifier", "iTunes ID|" + uid)
        dc_set(dc, "subject", primary if primary else ",".join(genres))
        for element in ("title", "creator", "date", "language", "description", "type", "identifier", "subject"):
            s += sum(len(x) for x in dc.get(element, []))
    return s
def touched_seconds(t):
    t = t.upper()
    if not t:
        return None
    parts = t.split("T")
    try:
        if len(parts) > 1:
            when = datetime.datetime.strptime(parts[0] + " " + parts[1].split("Z")[0], "%Y-%m-%d %H:%M:%S")
        else:
            when = datetime.datetime.strptime(parts[0], "%Y-%m-%d")
    except ValueError:
        return None
    return calendar.timegm(when.timetuple())
def wiki_walk():
    page = json.loads(wiki_bytes)
    query = page.get("query")
    pages = query.get("pages") if isinstance(query, dict) else None
    pages = pages if isinstance(pages, dict) else {}
    count = len(pages)
    size = 10
    cont = page.get("continue")
    offset = 0
    if isinstance(cont, dict):
        for key in ("sroffset", "gpsoffset"):
            offset = int(number(cont.get(key)))
            if offset:
                break
    start = offset - size if size < offset else 0
    s = count + max(1, -(-count // size)) + start // size + 1 + (1 if "batchcomplete" in page else 0)
    for p in pages.values():
        if not isinstance(p, dict):
            continue
        seconds = touched_seconds(text(p.get("touched")))
        s += len(text(p.get("title"))) + len(text(p.get("contentmodel"))) + len(text(p.get("pagelanguage"))) + int(number(p.get("length")))
        s += int(number(p.get("lastrevid"))) + (seconds % 100000 if seconds is not None else 0) + len(text(p.get("displaytitle")))
        s += len(text(p.get("fullurl"))) + len(text(p.get("editurl"))) + len(text(p.get("canonicalurl")))
        s += (1 if "readable" in p else 0) + (0 if "missing" in p or "invalid" in p else 1)
    return s
if len(sys.argv) > 4:
    print(store_walk(), wiki_walk())
else:
    print(best(store_walk, loops), best(wiki_walk, loops * 4), best(lambda: len(json.loads(store_bytes)), loops))
)PY";

// The settings of the two services, pointing at server.
bool pointServicesAt(const QString& configHome, const StandInServer& server)
{
    const QString folder = configHome + QStringLiteral("/Folvane");
    QDir().mkpath(folder);
    const QByteArray base = server.url(QString()).toUtf8();
    return !writeBenchFile(folder, QStringLiteral("webservices.plist"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>itunes</key><dict><key>base</key><string>" + base + "</string></dict>"
                           "<key>mediawiki</key><dict><key>base</key><string>" + base + "/^0</string></dict>"
                           "</dict></plist>\n")
                .isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString configHome = dir.filePath(QStringLiteral("config"));
    // Set before the application object and before anything asks for settings, so that this
    // process reads the temporary folder instead of the user's own configuration. The folder and
    // all files in it go away with dir at the end of main, so dir must outlive the race and the
    // look-ups.
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    gStore = makeStoreAnswer(200);
    gWiki = makeWikiAnswer(50);
    const QString storeFile = writeBenchFile(dir.path(), QStringLiteral("store.json"), gStore);
    const QString wikiFile = writeBenchFile(dir.path(), QStringLiteral("wiki.json"), gWiki);
    if (storeFile.isEmpty() || wikiFile.isEmpty())
        return 1;
    // kPythonBestOf comes first because it defines best(), which the last line of the walks calls.
    // scriptText must stay alive until the race is over, since the calls below pass its bare
    // character pointer.
    const QString script = QString::fromLatin1(kPythonBestOf) + QString::fromLatin1(kPythonWalks);
    const QByteArray scriptText = script.toUtf8();

    // The same work on both sides, or no race.
    const auto sums = pythonFigures(scriptText.constData(), {storeFile, wikiFile, QStringLiteral("1"), QStringLiteral("sums")});
    if (!sums || sums->size() < 2)
        return 1;
    // A speed ratio means something only if both sides read the same values, so a difference in
    // either sum ends the run before anything is timed. The message prints our sum first and
    // Python's second for each answer, which shows the side that strayed.
    if (qint64(sums->at(0)) != walkStore() || qint64(sums->at(1)) != walkWiki()) {
        std::fprintf(stderr, "the walks differ: store %lld / %lld, wiki %lld / %lld\n", walkStore(), qint64(sums->at(0)), walkWiki(),
                     qint64(sums->at(1)));
        return 1;
    }
    std::printf("iTunes answer: 200 results, %.1f KB; MediaWiki answer: 50 pages, %.1f KB; both walks read alike\n", gStore.size() / 1e3,
                gWiki.size() / 1e3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The encyclopedia walk runs four times as many loops, 80 instead of 20, on both sides. The
    // factor stands here and in the script's last line, and the two must be changed together.
    constexpr int kRounds = 5;
    constexpr int kLoops = 20;
    // The figures are paired by position: the script prints store walk, encyclopedia walk and bare
    // parse, and the list of our timers has to keep that order. The same positions are read back
    // as race->at(0) to at(2) below.
    const auto race = raceInTurns(
        kRounds, [&] { return pythonFigures(scriptText.constData(), {storeFile, wikiFile, QString::number(kLoops)}); },
        // Both sides keep the best of five runs (kPythonBestOf's best()).
        {[] { return bestProcessTime(walkStore, kLoops, 5); }, [] { return bestProcessTime(walkWiki, kLoops * 4, 5); },
         [] { return bestProcessTime(parseStore, kLoops, 5); }});
    if (!race)
        return 1;

    // The look-ups, against a stand-in named by the settings.
    StandInServer server;
    // The handler answers any look-up or search with one fixed record, whatever id or title the
    // request names. The answer is built anew for each request, so that small cost is inside the
    // measured look-up time.
    server.handler([](const StandInServer::Request& request) -> std::optional<StandInServer::Answer> {
        if (request.target.startsWith("/lookup?"))
            return StandInServer::Answer::ok(makeStoreAnswer(1), "application/json");
        if (request.target.startsWith("/de/w/api.php?"))
            return StandInServer::Answer::ok(makeWikiAnswer(1), "application/json");
        return std::nullopt;
    });
    if (!pointServicesAt(configHome, server))
        return 1;
    ZNTiTunesSession store;
    auto params = std::make_shared<ZNTiTunesQueryParams>();
    params->setMediaType(ZNTiTunesQueryParams::mediaTypes::ebook);
    params->setRequestTimeOut(10);
    const std::vector<double> storeTimes = timedLookUps(
        300, [&] {
            // A null page counts as a failed look-up, and so does one without exactly one record;
            // the null test has to come first. The id is the one makeStoreAnswer gives its first
            // result.
            const auto page = store.dbObjectLookup({QStringLiteral("1234560000")}, ZNTiTunesSession::identifierTypes::id, params);
            return page && page->items().size() == 1;
        },
        10);
    ZNTWikipediaSession wiki(QStringLiteral("en"));
    // The session starts in English and is switched before the first search. The handler knows
    // only the German path, so a search that still went to "en" would not get the page that the
    // check below expects.
    wiki.setActiveLanguage(QStringLiteral("de"));
    wiki.setUserAgent(ZNTWikiMediaSession::applicationUserAgent());
    const std::vector<double> wikiTimes = timedLookUps(
        300, [&] { return wiki.search({QStringLiteral("River Quern 0")}, 10, true)->count() == 1; }, 10);
    // An empty list stands for a failed series. The way out is needed here because the median and
    // the slowest time below are taken from the lists, and an empty one has neither.
    if (storeTimes.empty() || wikiTimes.empty()) {
        std::fprintf(stderr, "a look-up through a session failed\n");
        return 1;
    }

    const RaceFigures storeRace = race->at(0);
    const RaceFigures wikiRace = race->at(1);
    const RaceFigures parseRace = race->at(2);
    std::printf("\nAnswers a second (processor time), medians of %d rounds taken in turns\n", kRounds);
    std::printf("%-40s %14s %14s %8s\n", "", "Folvane ans/s", "Python ans/s", "ratio");
    // The times are seconds for one answer, so 0.002 prints as 500 answers a second. The ratio is
    // the median of the rounds' own ratios and may differ a little from the quotient of the two
    // medians printed beside it; above 1 we are the faster side.
    std::printf("%-40s %14.0f %14.0f %8.2f\n", "200-result iTunes answer into records", 1.0 / storeRace.ours, 1.0 / storeRace.peer,
                storeRace.ratio);
    std::printf("%-40s %14.0f %14.0f %8.2f\n", "50-page MediaWiki answer into records", 1.0 / wikiRace.ours, 1.0 / wikiRace.peer,
                wikiRace.ratio);
    std::printf("%-40s %14.0f %14.0f %8.2f\n", "  of which the JSON alone (store answer)", 1.0 / parseRace.ours, 1.0 / parseRace.peer,
                parseRace.ratio);
    // The parse was timed in runs of its own, not inside the walk, so the share is an estimate
    // from two medians: 1.2 ms of parsing against a 2.0 ms walk prints as 60%.
    std::printf("  (the JSON alone takes %.0f%% of the store walk here, %.0f%% in Python)\n", 100.0 * parseRace.ours / storeRace.ours,
                100.0 * parseRace.peer / storeRace.peer);
    const double storeLookUp = median(storeTimes);
    const double wikiLookUp = median(wikiTimes);
    std::printf("iTunes look-up through the session: median %.3f ms, slowest %.3f ms of %zu\n", storeLookUp,
                *std::max_element(storeTimes.begin(), storeTimes.end()), storeTimes.size());
    std::printf("Wikipedia search through the session: median %.3f ms, slowest %.3f ms of %zu\n\n", wikiLookUp,
                *std::max_element(wikiTimes.begin(), wikiTimes.end()), wikiTimes.size());
    printGoal("200 iTunes results: at least as fast as json.loads", storeRace.ratio >= 1.0,
              QStringLiteral("%1x").arg(storeRace.ratio, 0, 'f', 2));
    printGoal("50 MediaWiki pages: at least as fast as json.loads", wikiRace.ratio >= 1.0,
              QStringLiteral("%1x").arg(wikiRace.ratio, 0, 'f', 2));
    printGoal("an iTunes look-up through the session: median under 2 ms", storeLookUp < 2.0,
              QStringLiteral("%1 ms").arg(storeLookUp, 0, 'f', 3));
    printGoal("a Wikipedia search through the session: median under 2 ms", wikiLookUp < 2.0,
              QStringLiteral("%1 ms").arg(wikiLookUp, 0, 'f', 3));
    // A missed goal is printed but does not change the exit code. The value 1 is kept for runs
    // that could not be prepared, compared or completed.
    return 0;
}
