// How fast the product-advertising client signs and reads, against Python
// in the same run:
//  - 100,000 requests signed: each pair list (half look-ups, half power
//    searches with blanks, colons, commas and accented titles) made into
//    its canonical query and signed, versus a python3 signer (hmac,
//    hashlib, urllib.parse.quote) over the same pairs. Both sides' 100,000
//    signatures are compared first: the race is only run on equal work.
//    Goal: at least 1.0x Python.
//  - the recorded ten-item search page read into a page and its records and
//    walked through the accessors a search adapter and the conversion ask,
//    versus xml.etree.ElementTree parsing the same bytes with the same walk.
//    Goal: at least 0.5x Python.
// The machines that run this are shared: each side is timed in the CPU time
// of its own process, the two take turns over several rounds, and each goal
// is judged on the median of the rounds' ratios.
#include "BenchPeers.h"

#include "ebook/metadata/XmlNode.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSQueryResults.h"
#include "webservices/amazon/ZNTAWSSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace ZNTAWSLib;
using ZNTMetadataLib::XmlNode;

namespace {

// This count sets how many requests are built, the space reserved for the signatures and the items
// the benchmark reports. The labels printed at the end of main spell out 100,000 as text, so they
// must change along with it.
constexpr int kRequests = 100'000;
// FV_AMAZON_DATA must be a macro that expands to a string literal, because the path is made by
// joining adjacent literals when the code is compiled. The same path is handed to Python, so both
// sides read one file.
const QString kPageFile = QStringLiteral(FV_AMAZON_DATA "/item_search_ten_items.xml");
// Keep this to plain ASCII: the session gets it through fromLatin1 while Python encodes its
// argument as UTF-8, and the two give the same key bytes just for ASCII.
const char* kSecret = "bEnCh/s3cr3t/KeY0123456789abcdefghijKLMN";

// The three globals are filled by main before anything is timed. The functions handed to the
// benchmarks and to the race take no arguments, so they find their input here.
QByteArray gPage;
QList<QList<Pair>> gRequests;
std::shared_ptr<ZNTAWSSession> gSession;

// A file that can't be opened and an empty one both come back as an empty array. main relies on
// this: an empty page stops the run, and a signatures file that was not written can't equal our
// signatures.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The requests to sign, each with its Timestamp so both sides sign the
// same text; written for Python as lines of tab-separated name, value.
QByteArray makeRequests()
{
    // The texts must hold no tab and no line feed, since those separate fields and requests in the
    // file Python reads. Accents, blanks, & and + are welcome: they have to be percent-encoded, so
    // é must become %C3%A9 on both sides for the signatures to agree.
    const QStringList titles{QStringLiteral("Salt Roads"), QStringLiteral("Les Misérables"), QStringLiteral("Glass Harbour: a Novel"),
                             QStringLiteral("Iron & Ivy, Vol. 2"), QStringLiteral("Ça ira / 1789"), QStringLiteral("Quiet Engines+")};
    const QStringList authors{QStringLiteral("Mara Quillon"), QStringLiteral("Olaf Fedden"), QStringLiteral("Zoë Brandt")};
    QByteArray lines;
    // Everything in a request is worked out from i, with no clock or random source, so each run
    // signs the same texts. Even numbers become look-ups and odd ones searches.
    for (int i = 0; i < kRequests; ++i) {
        const QString operation = i % 2 ? QStringLiteral("ItemSearch") : QStringLiteral("ItemLookup");
        // The session supplies the first pairs, so it must exist with its tag and locale set
        // before this function runs. The rest are appended in no sorted order; Python sorts its
        // name=value entries, and createCanonicalString has to arrive at the same order for the
        // signatures to match.
        QList<Pair> pairs = ZNTAWSSession::requiredQueryParams(gSession.get(), operation);
        pairs.append(Pair(QStringLiteral("Version"), QStringLiteral("2013-08-01")));
        if (i % 2) {
            pairs.append(Pair(QStringLiteral("SearchIndex"), QStringLiteral("Books")));
            pairs.append(Pair(QStringLiteral("ResponseGroup"), QStringLiteral("ItemAttributes,EditorialReview")));
            // The first arg call fills %1 and %2 in one pass and the second puts the year into %3.
            // For i = 3 this takes author 0, title 3 and the year 1903. A new title must not
            // contain a percent sign followed by a digit, or the second call could take it for a
            // place marker.
            pairs.append(Pair(QStringLiteral("Power"), QStringLiteral("author:%1 and title:%2 and pubdate:during %3")
                                                           .arg(authors.at(i % authors.size()), titles.at(i % titles.size()))
                                                           .arg(1900 + i % 120)));
            pairs.append(Pair(QStringLiteral("ItemPage"), QString::number(1 + i % 10)));
        } else {
            pairs.append(Pair(QStringLiteral("IdType"), QStringLiteral("ISBN")));
            // The first number is padded to three digits and the second is i itself, which makes
            // each item number different: i = 42 gives 978-0-042-42.
            pairs.append(Pair(QStringLiteral("ItemId"), QStringLiteral("978-0-%1-%2").arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i)));
            pairs.append(Pair(QStringLiteral("SearchIndex"), QStringLiteral("Books")));
            pairs.append(Pair(QStringLiteral("ResponseGroup"), QStringLiteral("Images,ItemAttributes,EditorialReview")));
        }
        // Each part is padded to two digits and kept in range by its remainder; stopping at day 28
        // keeps the day valid in February. For i = 3725 the day is 02, the hour 05, the minute 05
        // and the second 02, the last from 3725 / 60 = 62 and 62 % 60 = 2.
        pairs.append(Pair(QStringLiteral("Timestamp"), QStringLiteral("2024-02-%1T%2:%3:%4Z")
                                                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                           .arg(i % 24, 2, 10, QLatin1Char('0'))
                                                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                                                           .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))));
        // Names and values alternate in one flat list. Python rebuilds the pairs by zipping the
        // even fields with the odd ones, so each pair must add exactly two fields, the name first.
        QStringList fields;
        for (const Pair& pair : pairs)
            fields << pair.left.toString() << pair.right.toString();
        // UTF-8 is what the Python side opens the file with. The line feed after the last request
        // leaves an empty piece when Python splits the text, and its reader drops empty lines.
        lines += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        // The pairs are moved away last, once the line has been made from them. The list keeps the
        // order of the lines, which matters because the two sets of signatures are later compared
        // as one run of bytes.
        gRequests.append(std::move(pairs));
    }
    return lines;
}

// Every request signed; the signatures joined by line feeds.
QByteArray signAll()
{
    QByteArray out;
    // A SHA-256 digest is 32 bytes, or 44 characters in base64 with one = at the end.
    // Percent-encoding turns that = into three characters and does the same to each + and /. With
    // the line feed that is at least 47 bytes, so 60 leaves room for six more escapes; a longer
    // average would just make the array grow.
    out.reserve(kRequests * 60);
    for (const QList<Pair>& pairs : gRequests) {
        const QString canonical = ZNTAWSSession::createCanonicalString(pairs);
        // The signature is base64 text with percent escapes, all ASCII, so toLatin1 loses nothing.
        // Building the canonical string is part of the timed work, as sorting and quoting are in
        // Python's sign().
        out += ZNTAWSSession::createSignature(ZNTAWSSession::methodTypes::GET, canonical, gSession.get()).toLatin1();
        // The line feed also follows the last signature, matching the one Python adds after its
        // join; without it the comparison in main would fail.
        out += '\n';
    }
    return out;
}

// size() counts UTF-16 units while Python's len() counts code points. The two agree as long as the
// text stays within the basic plane: é is 1 on both sides, but an emoji would be 2 here and 1
// there, and the sums would differ.
qint64 textsSize(const QStringList& texts)
{
    qint64 sum = 0;
    for (const QString& text : texts)
        sum += text.size();
    return sum;
}

// What the search adapters and the conversion to books read of a page.
qint64 walkPage()
{
    // The page is parsed afresh on each call, so the time covers parsing as well as reading, just
    // as walk_page() calls ET.fromstring each time.
    const ZNTAWSQueryResults page(XmlNode::parse(gPage), {});
    // Python's counterparts are TotalResults, TotalPages and the request's ItemPage, which it
    // takes as 1 when it is absent or not a number.
    qint64 sum = page.count() + page.pageCount() + page.currentPage();
    for (const auto& record : page.items()) {
        // The cast is unchecked, so it relies on the page's records being ZNTAWSItem objects. The
        // plain pointer is borrowed from the record and valid while the page holds it.
        const auto* item = static_cast<const ZNTAWSItem*>(record.get());
        // Each term has a partner in Python's walk_page(), and main refuses to race unless the two
        // sums are equal, so a field added here must be added there as well. Texts add their
        // length and numbers their value. The price loses its fraction on both sides: an Amount of
        // 1299 is 12.99 and adds 12.
        sum += item->uid().size() + item->title().size() + textsSize(item->authors()) + item->publisher().size()
               + item->detailPage().size() + item->type().size() + item->category().size() + item->numberOfPages()
               + item->summary().size() + textsSize(item->languages()) + item->priceFormatted().size() + qint64(item->price())
               + item->imageUrl(3).size();
        // A record without a date adds nothing, as Python skips an empty one. Otherwise the three
        // numbers are added as they are: year 1999, month 5 and day 4 add 2008.
        if (const auto date = item->publicationDate())
            sum += date->year() + date->month() + date->day();
        // The name counts along with the value, so an EAN of 13 digits adds 16. A wrongly named
        // identifier therefore shows in the sum if the length of its name differs.
        for (const Pair& identifier : item->identifiers())
            sum += identifier.left.toString().size() + identifier.right.toString().size();
        for (const auto& link : item->availableLinks())
            sum += link->label().size() + link->toString().size();
    }
    return sum;
}

void BM_SignRequests(benchmark::State& state)
{
    // DoNotOptimize keeps the compiler from dropping work whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize(signAll());
    // With the item count set, the library can also report requests signed per second.
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_SearchPageToRecords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(walkPage());
}

// One iteration signs the whole set, so the number of iterations is fixed at three instead of
// being searched for. The page walk is short and is repeated for at least a second. These figures
// are for reading; the goals are judged on the race in main.
BENCHMARK(BM_SignRequests)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchPageToRecords)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// best() comes from kPythonBestOf.
const char* kPython = R"PY(
import sys, time, hmac, hashlib, base64
import urllib.parse
import xml.etree.ElementTree as ET
requests = [line.split("\t") for line in open(sys.argv[1], encoding="utf-8").read().split("\n") if line]
requests = [list(zip(f[0::2], f[1::2])) for f in requests]
page_bytes = open(sys.argv[2], "rb").read()
secret = sys.argv[3].encode()
host = sys.argv[4]
loops = int(sys.argv[5])
quote = urllib.parse.quote
def sign(pairs):
    entries = sorted(name + "=" + quote(value, safe="-_.~") for name, value in pairs)
    canonical = "&".join(entries)
    to_sign = "GET\n" + host + "\n/onca/xml\n" + canonical
    digest = hmac.new(secret, to_sign.encode(), hashlib.sha256).digest()
    return quote(base64.b64encode(digest).decode(), safe="")
def sign_all():
    return "\n".join(sign(p) for p in requests) + "\n"
NS = "{http://webservices.amazon.com/AWSECommerceService/2013-08-01}"
def local(tag):
    return tag[len(NS):] if tag.startswith(NS) else tag
def first_text(e):
    return e.text if e is not None and e.text is not None else ""
def read_item(el):
    d, links, images, langs, authors = {}, [], [], [], []
    for c in el:
        t = local(c.tag)
        if len(c) == 0:
            if c.text is not None:
                d[t] = c.text
        elif t == "ItemLinks":
            for l in c:
                if local(l.tag) != "ItemLink":
                    continue
                desc, url = "", ""
                for x in l:
                    xt = local(x.tag)
                    if xt == "Description":
                        desc = first_text(x)
                    elif xt == "URL":
                        url = first_text(x)
                    if url:
                        links.append((desc, url))
        elif t in ("SmallImage", "MediumImage", "LargeImage"):
            p = {}
            for x in c:
                xt = local(x.tag)
                if xt == "URL":
                    p["URL"] = first_text(x)
                elif xt in ("Width", "Height"):
                    p[xt] = first_text(x) + " " + (x.get("Units") or "")
            images.append(({"SmallImage": 1, "MediumImage": 2, "LargeImage": 3}[t], p))
        elif t == "ItemAttributes":
            for a in c:
                at = local(a.tag)
                if at == "Languages":
                    for lang in a:
                        if local(lang.tag) != "Language":
                            continue
                        for x in lang:
                            if local(x.tag) == "Name":
                                n = first_text(x)
                                if n.lower() not in [v.lower() for v in langs]:
                                    langs.append(n)
                                break
                elif at == "ListPrice":
                    for x in a:
                        if len(x) == 0 and x.text is not None:
                            d[local(x.tag)] = x.text
                elif len(a) == 0 and a.text is not None:
                    d[at] = a.text
                    if at == "Author":
                        authors.append(a.text)
        elif t == "EditorialReviews":
            lines = []
            for r in c:
                if local(r.tag) != "EditorialReview":
                    continue
                src, content = "", ""
                for x in r:
                    xt = local(x.tag)
                    if xt == "Source":
                        src = first_text(x)
                    elif xt == "Content":
                        content = first_text(x)
                lines += [src.upper(), content]
            d["summary"] = "\n".join(lines)
    return d, links, images, langs, authors
def to_int(v):
    try:
        return int(v)
    except (TypeError, ValueError):
        return 0
def price(d):
    return float(d.get("Amount", "0")) / 100.0
def price_formatted(d):
    words = d.get("FormattedPrice", "").split(" ")
    if len(words) == 2 and not (words[0][:1].isdigit()):
        words = [words[1], words[0]]
    return " ".join(words)
def walk_page():
    root = ET.fromstring(page_bytes)
    s = 0
    info, request, items = {}, {}, []
    for c in root:
        if local(c.tag) != "Items":
            continue
        for x in c:
            xt = local(x.tag)
            if xt == "Request":
                for r in x:
                    if local(r.tag) == "ItemSearchRequest":
                        for q in r:
                            if q.text is not None:
                                request[local(q.tag)] = q.text
                    elif r.text is not None:
                        request[local(r.tag)] = r.text
            elif xt == "Item":
                items.append(read_item(x))
            elif x.text is not None:
                info[xt] = x.text
    s += to_int(info.get("TotalResults")) + to_int(info.get("TotalPages")) + (to_int(request.get("ItemPage")) or 1)
    for d, links, images, langs, authors in items:
        s += len(d.get("ASIN", "")) + len(d.get("Title", "")) + sum(len(a) for a in authors) + len(d.get("Publisher", ""))
        s += len(d.get("DetailPageURL", "")) + len(d.get("Binding", "")) + len(d.get("Genre", "")) + to_int(d.get("NumberOfPages"))
        s += len(d.get("summary", "")) + sum(len(l) for l in langs) + len(price_formatted(d)) + int(price(d))
        s += len(next((p.get("URL", "") for size, p in images if size == 3), ""))
        date = d.get("PublicationDate", "")
        if date:
            y, m, dd = (date.split("-") + ["0", "0"])[:3]
            s += int(y) + int(m) + int(dd)
        ids = [("ASIN", d.get("ASIN", ""))] + [(k, d[k]) for k in ("EISBN", "ISBN", "EAN", "SKU", "UPC") if d.get(k)]
        s += sum(len(k) + len(v) for k, v in ids)
        s += sum(len(a) + len(b) for a, b in links)
    return s
if len(sys.argv) > 6:
    open(sys.argv[6], "w").write(sign_all())
    print(walk_page())
else:
    print(best(sign_all, 1), best(walk_page, loops))
)PY";

} // namespace

// main prepares the input, proves that both sides do equal work, prints the benchmark's own
// figures and then runs the race. It returns 1 when input is missing, Python gives no figures or
// the results differ; its own return value does not depend on whether a goal is met.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gSession = std::make_shared<ZNTAWSSession>(QString::fromLatin1(kSecret), QStringLiteral("AKIDBENCHMARK0000001"),
                                               QStringLiteral("https://webservices.amazon.^0"));
    // The tag and locale are set before makeRequests asks for the required pairs and before
    // endpointHost is read for Python, so both sides work from the finished settings.
    gSession->setAssociatedTag(QStringLiteral("folvane-21"));
    gSession->setMarketLocale(QStringLiteral("de"));
    gPage = readAll(kPageFile);
    const QByteArray requestLines = makeRequests();
    // The directory is removed when main returns, so it has to outlive each Python run that reads
    // the requests from it.
    QTemporaryDir dir;
    const QString requestsFile = writeBenchFile(dir.path(), QStringLiteral("requests.tsv"), requestLines);
    // The walk comes last in the test, so it is tried only on a page that was read. A sum of zero
    // or less means that nothing useful came out of the page.
    if (requestsFile.isEmpty() || gPage.isEmpty() || walkPage() <= 0) {
        std::fprintf(stderr, "the requests or the recorded page are missing\n");
        return 1;
    }
    // Python takes these by position: requests file, page file, key and host. The host is part of
    // the text being signed, so it comes from the session and is not written out a second time.
    const QStringList peerArguments{requestsFile, kPageFile, QString::fromLatin1(kSecret), gSession->endpointHost()};

    // The same work on both sides: every signature and the page walk's sum.
    const QString signaturesFile = dir.filePath(QStringLiteral("signatures.txt"));
    // The sixth argument switches the script from timing to checking: it writes its signatures to
    // that file and prints its page sum. The "1" fills the place of the loop count, which the
    // script reads in either case.
    const auto check = pythonFiguresWithBest(kPython, peerArguments + QStringList{QStringLiteral("1"), signaturesFile});
    if (!check || check->isEmpty())
        return 1;
    const QByteArray ours = signAll();
    // Comparing the whole text covers the number of signatures, their order and their encoding at
    // once.
    if (readAll(signaturesFile) != ours) {
        std::fprintf(stderr, "the signatures differ from Python's\n");
        return 1;
    }
    // Python's sum comes back among the figures and is cast to a whole number for an exact
    // comparison. The emptiness test above is what makes first() valid here.
    if (qint64(check->first()) != walkPage()) {
        std::fprintf(stderr, "the page walks differ: Folvane %lld, Python %lld\n", walkPage(), qint64(check->first()));
        return 1;
    }
    std::printf("%d requests signed alike on both sides; the page: 10 items, %.1f KB\n", kRequests, gPage.size() / 1e3);

    // Initialize takes the benchmark library's own flags out of argv. A filter given there affects
    // the registered benchmarks but not the race below, which calls signAll and walkPage directly.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // An odd number of rounds gives a median that is the figure of one actual round. The page walk
    // is far shorter than the signing, so it is looped, and both sides must use the same count.
    constexpr int kRounds = 5;
    constexpr int kPageLoops = 300;
    // Five arguments instead of six make the script time its work. The two functions listed for
    // our side must stand in the order in which Python prints its figures, signing first and then
    // the page, since the results are matched by position.
    const auto race = raceInTurns(
        kRounds, [&] { return pythonFiguresWithBest(kPython, peerArguments + QStringList{QString::number(kPageLoops)}); },
        {[] { return bestProcessTime(signAll, 1); }, [] { return bestProcessTime(walkPage, kPageLoops); }});
    if (!race)
        return 1;
    const RaceFigures sign = race->at(0);
    const RaceFigures page = race->at(1);
    std::printf("\nCPU time, medians of %d rounds taken in turns\n", kRounds);
    printRaceTable(RaceUnit::milliseconds, {{"100,000 requests signed", sign}});
    printRaceTable(RaceUnit::microseconds, {{"ten-item page into records", page}});
    // A ratio of 1.0 means equal speed and a higher one that our side is faster. The page's goal
    // of 0.5 therefore lets our side take up to twice Python's time.
    printRatioGoal("100,000 canonical strings and signatures: at least Python's speed", sign.ratio, 1.0);
    printRatioGoal("ten-item page into records: at least half xml.etree's speed", page.ratio, 0.5);
    return 0;
}
