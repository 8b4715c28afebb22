// How fast service records become books: 10,000 records, cycled from the
// records of the client tests' answers of all twelve services (Google Books
// and OpenLibrary, which keep no answer file, from answers made here in the
// services' shape), converted through the one dispatcher. Goal: at least
// 20,000 records a second, so that a page of 40 results converts in under
// 2 ms. The machines that run this are shared: five repetitions give the
// spread; `valgrind --tool=callgrind` on --benchmark_filter=Convert gives
// instruction counts where the wall time is too noisy.
#include "BenchSupport.h"
#include "VolumesAnswer.h"

#include "core/JsonItem.h"
#include "ebook/metadata/XmlNode.h"
#include "model/conversions/AppBookWSConversion.h"
#include "webservices/amazon/ZNTAWSQueryResults.h"
#include "webservices/comicvine/ZNTComicVineQueryResult.h"
#include "webservices/doi/ZNTDOINegotiationItem.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResult.h"
#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"
#include "webservices/itunes/ZNTiTunesQueryResults.h"
#include "webservices/librarything/ZNTLibraryThingQueryResult.h"
#include "webservices/marvel/ZNTMarvelQueryResult.h"
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/springer/ZNTSpringerQueryResult.h"
#include "webservices/worldcat/ZNTWorldcatQueryResults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// Records are built once, repeated into a pool, then handed one by one to
// AppBookWSConversion::ebookForWSObject() inside the timed loop. Reading and parsing the answers
// happens on the first pool() call, ahead of that loop, so only conversion is measured. XML
// answers stay in gDocuments for the whole process, because pooled records may point into them.
// main() also calls serviceRecords() directly, so the answers are parsed once more there, apart
// from the pool.
constexpr int kRecords = 10'000;

QByteArray fixture(const char* service, const char* name)
{
    // The macro is a string literal joined to the pattern at compile time: "itunes" and
    // "ebook_title_search.json" give <root>/itunes/data/ebook_title_search.json.
    QFile file(QStringLiteral(FV_SERVICE_FIXTURES "/%1/data/%2").arg(QLatin1String(service), QLatin1String(name)));
    // qFatal ends the program, so an unreadable fixture cannot quietly change the mix of records.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s/%s", service, name);
    return file.readAll();
}

QList<ZNTMetadataLib::XmlNodeRef> gDocuments; // the records keep elements of their answers

ZNTMetadataLib::XmlNodeRef document(const QByteArray& xml)
{
    // Nothing empties the list: each serviceRecords() call adds its XML answers again.
    gDocuments.append(ZNTMetadataLib::XmlNode::parse(xml));
    return gDocuments.last();
}

QByteArray openLibraryEdition(int n)
{
    const QByteArray i = QByteArray::number(n);
    // Each raw string closes so that the number can be spliced in: n = 3 gives the key
    // "/books/OL3M", the title "Salt Roads 3" and the identifier "OL3M". The ISBN is the same for
    // every n.
    return R"({"key":"/books/OL)" + i + R"(M","title":"Salt Roads )" + i + R"(","authors":[{"name":"Mara Quillon"},{"name":"Olaf Fedden"}],)"
           R"("publishers":[{"name":"Penguin"},{"name":"Vintage"}],"subjects":[{"name":"Rivers"},{"name":"Salt"}],)"
           R"("identifiers":{"isbn_13":["9780306406157"],"openlibrary":["OL)" + i + R"(M"]},)"
           R"("excerpts":[{"text":"<b>First</b> line."}],"url":"https://openlibrary.example/books/OL)" + i + R"(M","number_of_pages":320})";
}

// One of each record the fixtures hold, in service order.
QList<ZNTWSObjectRef> serviceRecords()
{
    QList<ZNTWSObjectRef> records;
    records += ZNTGoogleBooksLib::ZNTGoogleBooksQueryResult(JsonItem::parse(volumesAnswer(10, VolumeDetail::catalogue))).items();
    records += ZNTiTunesLib::ZNTiTunesQueryResults(JsonItem::parse(fixture("itunes", "ebook_title_search.json"))).items();
    records += ZNTWorldcatLib::ZNTWorldcatQueryResults(document(fixture("worldcat", "sru_page_ten_records.xml"))->documentElement()).items();
    for (int n = 0; n < 10; ++n)
        records.append(std::make_shared<ZNTOpenLibraryLib::ZNTOpenLibraryBook>(JsonItem::parse(openLibraryEdition(n))));
    records.append(std::make_shared<ZNTDOINegotiationLib::ZNTDOINegotiationItem>(JsonItem::parse(fixture("doi", "csl_article.json"))));
    records += ZNTSpringerLib::ZNTSpringerQueryResult(JsonItem::parse(fixture("springer", "two_records_page.json"))).items();
    records += ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResults(JsonItem::parse(fixture("ieeexplore", "three_articles.json"))).items();
    records += ZNTAWSLib::ZNTAWSQueryResults(document(fixture("amazon", "item_search_ten_items.xml")), {}).items();
    // A page that create() does not give adds no records, and the cycle is then shorter.
    if (const auto page = ZNTGoodReadsLib::ZNTGoodReadsQueryResult::create(document(fixture("goodreads", "book.xml"))))
        records += page->items();
    records += ZNTLibraryThingsLib::ZNTLibraryThingQueryResult(document(fixture("librarything", "getwork_two_works.xml"))).items();
    if (const auto page = ZNTComicVineLib::ZNTComicVineQueryResult::create(document(fixture("comicvine", "issue_detail.xml")), true,
                                                                            QStringLiteral("comicvine.gamespot.com")))
        records += page->items();
    records += ZNTMarvelLib::ZNTMarvelQueryResult(JsonItem::parse(fixture("marvel", "comics_search.json")),
                                                  ZNTMarvelLib::entityTypes::comics).items();
    return records;
}

QList<ZNTWSObjectRef>& pool()
{
    // The static is filled on the first call only, so all repetitions convert the same records.
    static QList<ZNTWSObjectRef> records = [] {
        const QList<ZNTWSObjectRef> one = serviceRecords();
        QList<ZNTWSObjectRef> all;
        all.reserve(kRecords);
        // The cycle wraps and its last round may be cut: with 60 records, entry 60 is record 0
        // again and the last round stops after 40. The size is never zero, as ten OpenLibrary
        // editions are always appended.
        for (int i = 0; i < kRecords; ++i)
            all.append(one.at(i % one.size()));
        return all;
    }();
    return records;
}

void Convert10000RecordsOfAllServices(benchmark::State& state)
{
    // Fetched before the loop, since the first call does the file reading and parsing.
    const QList<ZNTWSObjectRef>& records = pool();
    qint64 books = 0;
    for (auto _ : state) {
        for (const ZNTWSObjectRef& record : records) {
            const auto book = AppBookWSConversion::ebookForWSObject(record);
            books += book ? 1 : 0;
            // Makes the result count as used, so the compiler cannot drop work on it.
            benchmark::DoNotOptimize(book.get());
        }
    }
    // Every record must give a book in every iteration: 3 iterations need 30,000. Otherwise the
    // run is reported as an error, since failed conversions would distort the speed.
    if (books != qint64(state.iterations()) * kRecords)
        state.SkipWithError("a record gave no book");
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
    // kIsRate gives pages per second and kInvert turns that into seconds per page: 5 iterations in
    // 0.25 s are 1,250 pages, 5,000 a second, so 0.0002 s each.
    state.counters["page of 40"] =
        benchmark::Counter(double(state.iterations()) * kRecords / 40.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Convert10000RecordsOfAllServices)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QCoreApplication app(argc, argv);
    // Goes to stderr, apart from the results on stdout. A missing fixture already stops the
    // program here, before any benchmark runs.
    std::fprintf(stderr, "records per service cycle: %lld\n", qlonglong(serviceRecords().size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
