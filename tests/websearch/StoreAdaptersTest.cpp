// The adapters of Google Books, OpenLibrary, the iTunes store and the
// product advertising store, each with its real session pointed at a
// stand-in on 127.0.0.1: per adapter a table of requests in; what reaches
// the stand-in, in order; the records out; the identifiers left in the
// adapter's copy; the pictures kept (by width). Then the stop flag: no
// request after it is set, and a picture download that ends with it.
#include "websearch/RemoteSearchAdapterSet.h"

#include "support/PrintQString.h"
#include "websearch/RemoteSearchTestSupport.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSSession.h"
#include "webservices/catalogue/CatalogueTestSupport.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/itunes/ZNTiTunesSession.h"
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

// Named apart from the neighbouring tests' helpers, and the shared answers
// called by their global names: the tests are compiled merged.
namespace StoreAdaptersTest {

using Answer = StandInServer::Answer;
using A = RemoteSearchAdapter;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// ---- requests in ----

// A request built as a row reads: identifiers in order, title, author.
struct Ask {
    // The setters below change this one request and return a reference to the same Ask, so a chain
    // started on a temporary Ask() is copied into its row before the temporary ends. A field that
    // no setter touched keeps the default of RemoteSearchRequest.
    RemoteSearchRequest request;

    // Appends without looking for duplicates and keeps the letter case of the kind. Rows need
    // both: two "google" entries show which one an adapter takes first, and kinds such as "LCCN"
    // or "ITUNES" show that the match ignores case.
    Ask& id(const char* kind, const char* value)
    {
        request.identifiers.append(Pair(QString::fromUtf8(kind), QString::fromUtf8(value)));
        return *this;
    }
    // An empty text still assigns a RemoteSearchText, which is not the same input as leaving the
    // call out. The rows with an empty title rest on that difference. With exact set, the Google
    // Books rows expect the text between quotes, sent as %22.
    Ask& title(const char* text, bool exact = false)
    {
        request.title = RemoteSearchText{QString::fromUtf8(text), exact};
        return *this;
    }
    Ask& author(const char* text, bool exact = false)
    {
        request.author = RemoteSearchText{QString::fromUtf8(text), exact};
        return *this;
    }
    Ask& type(RemoteSearchType type)
    {
        request.searchType = type;
        return *this;
    }
};

// ---- the stand-in ----

// What the stand-in answers: the first entry whose text appears in the
// decoded request target; "{base}" in a body becomes the stand-in's
// address. Otherwise a target "/img/<width>.jpg" is a picture of that
// width, and any other gets 404.
struct Served {
    // Matched as a plain substring, so the order of entries decides. An empty text matches every
    // request and has to come last, as in the picture download test, where "/img/" stands before
    // "".
    const char* target;
    Answer answer;
};

// The leading colons reach the shared helper in the global namespace. This wrapper also has the
// exact signature that StopRow::wrap needs further down, where its address is taken.
Answer json(const QByteArray& body)
{
    return ::jsonAnswer(body);
}

Answer xml(const QByteArray& body)
{
    return Answer::ok(body, "text/xml");
}

// Undoes percent escapes only; a plus sign stays a plus sign. That is why expected texts read
// "author=Ann+Writer" where the service sends blanks as plus, but "author:Ann Writer" where they
// went out as %20.
QString decoded(const QByteArray& text)
{
    return QUrl::fromPercentEncoding(text);
}

// Parameters that every request of a service carries: left out of the
// texts the rows compare.
bool isRoutine(const QByteArray& name)
{
    // Names are compared exactly, with their case. Timestamp and Signature differ from run to run
    // and could not stand in a fixed expected text. The price of the list is that no row notices a
    // change in page size, page number or the other names in it.
    static const QList<QByteArray> routine = {"key", "maxResults", "startIndex", "orderBy", "format", "jscmd", "page",
                                              "Service", "AWSAccessKeyId", "AssociateTag", "Timestamp", "Signature",
                                              "Version", "ItemPage"};
    return routine.contains(name);
}

// "GET <path>?<name=value&...>", path and values decoded, but Google's
// query term as sent (its "%3A" and "%22" are the service's syntax).
QString requestText(const StandInServer::Request& request)
{
    // A negative mark means that the target has no query: the whole target is then the path and
    // the loop below runs over an empty list.
    const qsizetype mark = request.target.indexOf('?');
    QString text = QString::fromLatin1(request.method) + QLatin1Char(' ') + decoded(mark < 0 ? request.target : request.target.left(mark));
    QStringList shown;
    // The query is split at "&" before anything is decoded, so an escaped %26 inside a value
    // cannot cut that value in two.
    for (const QByteArray& entry : mark < 0 ? QList<QByteArray>() : request.target.mid(mark + 1).split('&')) {
        const QByteArray name = entry.left(entry.indexOf('='));
        if (entry.isEmpty() || isRoutine(name))
            continue;
        // Only the parameter named q stays undecoded. The ISBN "1,2" therefore has to appear as
        // "isbn:1%2C2", while the comma in "bibkeys=isbn:1,isbn:2" is shown plain whether it was
        // escaped or not.
        shown.append(name == "q" ? QString::fromLatin1(entry) : decoded(entry));
    }
    // The question mark is added only when a parameter is left to show, so a request without a
    // query, or with routine parameters alone, reads as method and path.
    if (!shown.isEmpty())
        text += QLatin1Char('?') + shown.join(QLatin1Char('&'));
    return text;
}

// One set of fake services for one row or test: a fresh home folder whose configuration names the
// local server, the server itself, and the sessions that talk to it. The request handler keeps the
// this pointer, so an object has to stay where it was built and must outlive the adapter run that
// uses its sessions.
class Stores {
public:
    // seen is optional. An empty function is tested for before each call, so the table rows can
    // pass the served entries alone.
    explicit Stores(QList<Served> served, std::function<void(const StandInServer::Request&)> seen = {})
        : mServed(std::move(served)), mSeen(std::move(seen))
    {
        const QByteArray base = mServer.url(QString()).toUtf8();
        mBase = base;
        // Has to be written before session() is used, because the sessions for these three
        // services are built without any address. OpenLibrary gets a second address ending in
        // /covers, which is why its picture requests show up as "/covers/b/..." and cannot be
        // confused with its searches. The product advertising store has no entry here; its session
        // takes the address as an argument.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>googlebooks</key><dict><key>base</key><string>" + base
                        + "</string></dict><key>openlibrary</key><dict><key>base</key><string>" + base
                        + "</string><key>covers</key><string>" + base + "/covers</string></dict>"
                        + "<key>itunes</key><dict><key>base</key><string>" + base + "</string></dict></dict>"));
        // Runs once for each request that arrives. The observer is called before an answer is
        // chosen, so a stop flag set there is already set when the adapter gets its answer.
        mServer.handler([this](const StandInServer::Request& request) -> std::optional<Answer> {
            if (mSeen)
                mSeen(request);
            // Entries are compared with the decoded target, so they can be written plainly:
            // "q=isbn:A" matches even if the colon went out as %3A. This differs from
            // requestText(), which leaves q as sent.
            const QString target = decoded(request.target);
            for (const Served& s : mServed) {
                if (target.contains(QString::fromUtf8(s.target))) {
                    // A copy, because the served table is const and the body is about to be
                    // changed. The address is put in this late because the tables are written
                    // before the server exists and its port is known.
                    Answer answer = s.answer;
                    answer.body.replace("{base}", mBase);
                    return answer;
                }
            }
            // Anchored at both ends, so only a bare picture path qualifies. For "/img/300.jpg" the
            // captured "300" becomes the width and the height is 20 throughout; rows can then tell
            // pictures apart by width.
            static const QRegularExpression picture(QStringLiteral("^/img/(\\d+)\\.jpg$"));
            if (const auto match = picture.match(target); match.hasMatch())
                return ::jpegAnswer(match.captured(1).toInt(), 20);
            // Many rows rely on this answer without saying so: an identifier that has no served
            // entry counts as not found, and a row with an empty table still records what was
            // asked.
            return Answer::withStatus(404, "{}");
        });
    }

    // The listing and the cover adapter of a service share one kind of session. Each call makes a
    // new session, so nothing carries over between runs through it.
    RemoteSearchSession session(A adapter) const
    {
        switch (adapter) {
        case A::listItemsByGoogleBooks:
        case A::searchCoverByGoogleBooks:
            return std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(QStringLiteral("K"));
        case A::listItemsByOpenLibrary:
        case A::searchImageByOpenLibrary:
            return std::make_shared<ZNTOpenLibraryLib::ZNTOpenLibrarySession>();
        case A::listItemsByiTunes:
        case A::searchCoverByiTunes:
            return std::make_shared<ZNTiTunesLib::ZNTiTunesSession>();
        // Takes both adapters of the product advertising store, and also any other name that has
        // no case above. An adapter added for a new service needs its own case, or it is handed
        // this session.
        default: {
            auto store = std::make_shared<ZNTAWSLib::ZNTAWSSession>(QStringLiteral("secret"), QStringLiteral("access"),
                                                                    mServer.url(QString()));
            store->setAssociatedTag(QStringLiteral("tag"));
            return store;
        }
        }
    }

    // The texts come in the order in which the server recorded the requests, which is what lets
    // rows compare whole sequences and not just sets.
    QStringList asked() const
    {
        QStringList texts;
        for (const StandInServer::Request& request : mServer.requests())
            texts.append(requestText(request));
        return texts;
    }
    const StandInServer& server() const { return mServer; }

private:
    FreshHome mHome;
    StandInServer mServer;
    QByteArray mBase;
    const QList<Served> mServed;
    const std::function<void(const StandInServer::Request&)> mSeen;
};

// ---- what comes out ----

QString idOf(const ZNTWSObjectRef& record)
{
    using std::dynamic_pointer_cast;
    // The casts are tried one after the other, and the first that succeeds gives the text. A null
    // record fails them all and ends at "?", so it shows up as a mismatch in the row and not as a
    // crash.
    if (const auto volume = dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBook>(record))
        return volume->id();
    // Books are named by title because booksJson() titles each edition with the key it was asked
    // by. A result "isbn:3" therefore proves which key the record answers.
    if (const auto book = dynamic_pointer_cast<ZNTOpenLibraryLib::ZNTOpenLibraryBook>(record))
        return book->title();
    if (const auto item = dynamic_pointer_cast<ZNTiTunesLib::ZNTiTunesItem>(record))
        return item->uid();
    if (const auto item = dynamic_pointer_cast<ZNTAWSLib::ZNTAWSItem>(record))
        return item->uid();
    return QStringLiteral("?");
}

// What a run leaves behind, reduced to plain texts and numbers so that a failed comparison prints
// something readable.
struct Outcome {
    QStringList records;
    // Read from the request inside the work object, which the adapter may change, and not from the
    // caller's request. An identifier that is missing here was taken out by the adapter.
    QStringList left;         // "kind:value"
    QList<int> pictures;      // widths
};

// Builds a table filled by the store group alone, so the rows test what that group registers. A
// name that the group does not fill gives an empty function, which run() checks before calling.
RemoteSearchAdapterFunction adapterFor(A name)
{
    RemoteSearchAdapters adapters;
    RemoteSearchAdapterGroups::addStoreAdapters(adapters);
    return adapters.value(name);
}

// Runs one adapter to its end and collects the result. The request is const for the caller; the
// adapter sees the copy held by the work object. stop is passed through by reference, so a test
// can set it from the server's handler while the adapter is running.
Outcome run(A name, const RemoteSearchRequest& request, const RemoteSearchSession& session, std::atomic<bool>& stop)
{
    RemoteSearchWork work(request, stop);
    const RemoteSearchAdapterFunction adapter = adapterFor(name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return an Outcome. The test on the next line then skips the call, and the run ends
    // with empty results.
    EXPECT_TRUE(adapter) << remoteSearchAdapterName(name).toStdString();
    if (adapter)
        onWorker([&] { adapter(work, session); });
    Outcome out;
    // as_const keeps the range loop on the const iterators, so the Qt list is not detached and
    // copied just to be read.
    for (const ZNTWSObjectRef& record : std::as_const(work.records))
        out.records.append(idOf(record));
    for (const Pair& identifier : std::as_const(work.request.identifiers))
        out.left.append(identifier.left.toString() + QLatin1Char(':') + identifier.right.toString());
    for (const QImage& picture : std::as_const(work.pictures))
        out.pictures.append(picture.width());
    return out;
}

// One case of a table. The members are filled by position, so a new one belongs at the end with a
// default value, as pictures has; anywhere else it would shift the meaning of every existing row.
struct Row {
    const char* why;
    Ask ask;
    // An empty table means that every request but a picture gets 404.
    QList<Served> served;
    QStringList asked;        // requests out, in order
    QStringList records;      // records out, by id
    QStringList left;         // identifiers left
    QList<int> pictures = {}; // pictures kept, by width
};

// Runs each row with its own server, home folder and session, so the requests recorded belong to
// that row alone and the order of rows does not matter. The four comparisons are not fatal: a
// wrong request list and wrong records are reported together, under the row's text.
void check(A adapter, const QList<Row>& rows)
{
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Stores stores(r.served);
        // Never set in the tables; the tests at the end cover stopping.
        std::atomic<bool> stop{false};
        const Outcome out = run(adapter, r.ask.request, stores.session(adapter), stop);
        EXPECT_EQ(stores.asked(), r.asked);
        EXPECT_EQ(out.records, r.records);
        EXPECT_EQ(out.left, r.left);
        EXPECT_EQ(out.pictures, r.pictures);
    }
}

// ---- Google Books answers ----

// links: "<size name>=<width>,..." for imageLinks pointing at /img/<width>.jpg.
QByteArray volumeJson(const char* id, const char* links = "")
{
    // Collects the members of imageLinks. For "small=80,large=300" it becomes
    // "small":"{base}/img/80.jpg","large":"{base}/img/300.jpg", and each address then leads to a
    // picture of that width.
    QByteArray imageLinks;
    for (const QByteArray& link : QByteArray(links).split(',')) {
        // Splitting an empty text gives one empty entry, not none. Without this check the default
        // argument would reach parts.at(1), which does not exist.
        if (link.isEmpty())
            continue;
        // Every non-empty entry needs an equals sign, since both halves are read by index below.
        const QList<QByteArray> parts = link.split('=');
        imageLinks += (imageLinks.isEmpty() ? "" : ",") + QByteArray("\"") + parts.at(0) + "\":\"{base}/img/" + parts.at(1) + ".jpg\"";
    }
    // imageLinks is written even when there are no links, so a volume without pictures carries an
    // empty object and not a missing member.
    return QByteArray(R"({"kind":"books#volume","id":")") + id + R"(","volumeInfo":{"title":"T )" + id
           + R"(","imageLinks":{)" + imageLinks + "}}}";
}

// The total is given apart from the volumes, so that the two can disagree. Rows use a total of 3
// with two volumes, and a total of 0 with one volume to show that the reported number is what
// counts.
QByteArray volumesJson(int total, const QList<QByteArray>& volumes)
{
    return "{\"kind\":\"books#volumes\",\"totalItems\":" + QByteArray::number(total) + ",\"items\":[" + volumes.join(',') + "]}";
}

// As a served text this matches single volumes as well as searches, because both targets contain
// it. Rows that list it although they expect no request would get a real answer if the adapter did
// ask, so their empty result means something.
const char* const kVolumesPath = "/books/v1/volumes";

QString volumeAsked(const char* id, const char* projection = "full")
{
    return QStringLiteral("GET /books/v1/volumes/%1?projection=%2").arg(QString::fromUtf8(id), QString::fromUtf8(projection));
}

// The projection is part of the expected text: listings and identifier look-ups ask for "full", a
// cover search by title for "lite".
QString volumesAsked(const char* q, const char* projection = "full")
{
    // Both values go into one arg() call, which fills the markers in a single pass. With two
    // chained calls the "%2" inside an escaped "%2B" of the query would be taken for the second
    // marker and overwritten.
    return QStringLiteral("GET /books/v1/volumes?q=%1&projection=%2").arg(QString::fromUtf8(q), QString::fromUtf8(projection));
}

QString pictureAsked(int width)
{
    return QStringLiteral("GET /img/%1.jpg").arg(width);
}

} // namespace

// Looks in the complete table and not in the group's own one, so it fails if the group is no
// longer joined to the others, even though all rows below would still pass.
TEST(StoreAdapters, EveryAdapterOfTheGroupIsInTheTable)
{
    const RemoteSearchAdapters all = remoteSearchAdapters();
    for (const A adapter : {A::listItemsByGoogleBooks, A::searchCoverByGoogleBooks, A::listItemsByOpenLibrary,
                            A::searchImageByOpenLibrary, A::listItemsByiTunes, A::searchCoverByiTunes,
                            A::listItemsByAmazon, A::searchCoverByAmazon})
        EXPECT_TRUE(all.value(adapter)) << remoteSearchAdapterName(adapter).toStdString();
}

// Gives each adapter the session of a different service. The adapter has to notice this before it
// takes an identifier out, hence the check that all four are still there.
TEST(StoreAdapters, AdapterGivenAnotherServicesSessionAddsNothing)
{
    // The empty text matches every target, so any request made by mistake would be answered
    // normally and recorded. One server serves all four pairs, and a single check after the loop
    // covers them.
    Stores stores({{"", json("{}")}});
    std::atomic<bool> stop{false};
    // The request is copied out of the temporary Ask within this statement, so nothing refers to
    // the temporary afterwards.
    const RemoteSearchRequest request = Ask().id("isbn", "9780306406157").id("google", "G").id("asin", "B1").id("itunes", "7").request;
    for (const auto& [adapter, other] : {std::pair{A::listItemsByGoogleBooks, A::listItemsByiTunes},
                                         std::pair{A::listItemsByiTunes, A::listItemsByAmazon},
                                         std::pair{A::searchCoverByAmazon, A::listItemsByOpenLibrary},
                                         std::pair{A::searchImageByOpenLibrary, A::listItemsByGoogleBooks}}) {
        const Outcome out = run(adapter, request, stores.session(other), stop);
        EXPECT_TRUE(out.records.isEmpty() && out.pictures.isEmpty()) << remoteSearchAdapterName(adapter).toStdString();
        EXPECT_EQ(out.left.size(), 4);
    }
    EXPECT_TRUE(stores.asked().isEmpty());
}

// The order of preference in a listing: the last volume id is taken out and looked up, and if it
// is found nothing else is asked. Otherwise the ISBN, OCLC and LCCN entries are searched one by
// one in their order. Title and author count only when the request has no identifiers at all; an
// identifier of another service is enough to rule them out.
TEST(StoreAdapters, GoogleBooksListing)
{
    const QByteArray g = volumeJson("G");
    // Results of several searches are joined without removing duplicates: volume "x", found by
    // ISBN and by OCLC number, is listed twice. In the title queries the terms are joined by a
    // plus sign with a blank on each side, which goes out as "+%2B+", and an exact text stands
    // between two %22.
    const QList<Row> rows = {
        {"nothing to search: no request", Ask(), {}, {}, {}, {}},
        {"the volume id alone when it is found; the ISBN stays",
         Ask().id("isbn", "A").id("google", "G"), {{"/volumes/G?", json(g)}},
         {volumeAsked("G")}, {"G"}, {"isbn:A"}},
        {"a volume id not found is taken out all the same; the ISBN is searched",
         Ask().id("isbn", "A").id("google", "G"),
         {{"q=isbn:A", json(volumesJson(3, {volumeJson("a1"), volumeJson("a2"), volumeJson("a3")}))}},
         {volumeAsked("G"), volumesAsked("isbn:A")}, {"a1", "a2", "a3"}, {"isbn:A"}},
        {"two volume ids: the last only",
         Ask().id("google", "G1").id("google", "G2"), {{"/volumes/G2?", json(volumeJson("G2"))}, {"/volumes/G1?", json(volumeJson("G1"))}},
         {volumeAsked("G2")}, {"G2"}, {"google:G1"}},
        {"kinds of other services only: no request and no title query",
         Ask().id("asin", "B1").id("doi", "10.1/x").title("Dune"), {{kVolumesPath, json(volumesJson(1, {g}))}},
         {}, {}, {"asin:B1", "doi:10.1/x"}},
        {"ISBN, ASIN, OCLC: the ISBN's volumes, then the OCLC number's",
         Ask().id("isbn", "A").id("asin", "B").id("oclc", "C"),
         {{"q=isbn:A", json(volumesJson(2, {volumeJson("a1"), volumeJson("x")}))},
          {"q=oclc:C", json(volumesJson(1, {volumeJson("x")}))}},
         {volumesAsked("isbn:A"), volumesAsked("oclc:C")}, {"a1", "x", "x"}, {"isbn:A", "asin:B", "oclc:C"}},
        {"an LCCN, in capitals", Ask().id("LCCN", "65-22366"), {{"q=lccn:65-22366", json(volumesJson(1, {g}))}},
         {volumesAsked("lccn:65-22366")}, {"G"}, {"LCCN:65-22366"}},
        {"a page that reports no match adds nothing, though it carries volumes",
         Ask().id("isbn", "A"), {{"q=isbn:A", json(volumesJson(0, {g}))}}, {volumesAsked("isbn:A")}, {}, {"isbn:A"}},
        {"a value with commas goes whole", Ask().id("isbn", "1,2"), {}, {volumesAsked("isbn:1%2C2")}, {}, {"isbn:1,2"}},
        {"title exact, author not",
         Ask().title("The Quiet Harbour", true).author("Ann Writer"), {{kVolumesPath, json(volumesJson(1, {g}))}},
         {volumesAsked("intitle%3A%22The+Quiet+Harbour%22+%2B+inauthor%3AAnn+Writer")}, {"G"}, {}},
        {"title alone", Ask().title("Dune"), {{kVolumesPath, json(volumesJson(1, {g}))}},
         {volumesAsked("intitle%3ADune")}, {"G"}, {}},
        {"author alone", Ask().author("Ann Writer", true), {}, {volumesAsked("inauthor%3A%22Ann+Writer%22")}, {}, {}},
        {"an empty title is no term", Ask().title("").author("Ann Writer"), {},
         {volumesAsked("inauthor%3AAnn+Writer")}, {}, {}},
    };
    check(A::listItemsByGoogleBooks, rows);
}

// Covers differ from the listing in two ways. Every volume id is tried, from the last to the
// first, and taken out, where the listing takes only one. And the ISBN and OCLC numbers follow
// whenever no picture came of the volume ids, even if a volume itself was found.
TEST(StoreAdapters, GoogleBooksCovers)
{
    // From one volume a single picture is fetched, the largest size on offer: 300 out of 80, 300
    // and 40. A search by ISBN uses only its first volume, so a2 with width 102 is never fetched.
    // A search by title uses each volume that has a picture, and keeps even one 5 pixels wide.
    const QList<Row> rows = {
        {"nothing to search: no request", Ask().type(RemoteSearchType::bookCover), {}, {}, {}, {}},
        {"the volume's largest cover; the ISBN is not asked",
         Ask().id("isbn", "A").id("google", "G"), {{"/volumes/G?", json(volumeJson("G", "small=80,large=300,thumbnail=40"))}},
         {volumeAsked("G"), pictureAsked(300)}, {}, {"isbn:A"}, {300}},
        {"every volume id, the last first, all taken out",
         Ask().id("google", "G1").id("google", "G2"),
         {{"/volumes/G2?", json(volumeJson("G2", "medium=202"))}, {"/volumes/G1?", json(volumeJson("G1", "medium=201"))}},
         {volumeAsked("G2"), pictureAsked(202), volumeAsked("G1"), pictureAsked(201)}, {}, {}, {202, 201}},
        {"a volume without pictures: the ISBN's first volume gives the cover",
         Ask().id("isbn", "A").id("google", "G"),
         {{"/volumes/G?", json(volumeJson("G"))},
          {"q=isbn:A", json(volumesJson(3, {volumeJson("a1", "small=101"), volumeJson("a2", "small=102")}))}},
         {volumeAsked("G"), volumesAsked("isbn:A"), pictureAsked(101)}, {}, {"isbn:A"}, {101}},
        {"a volume id not found, then every ISBN and OCLC number",
         Ask().id("google", "G").id("isbn", "A").id("oclc", "C"),
         {{"q=isbn:A", json(volumesJson(1, {volumeJson("a1", "large=111")}))},
          {"q=oclc:C", json(volumesJson(1, {volumeJson("c1", "large=112")}))}},
         {volumeAsked("G"), volumesAsked("isbn:A"), pictureAsked(111), volumesAsked("oclc:C"), pictureAsked(112)}, {},
         {"isbn:A", "oclc:C"}, {111, 112}},
        {"only a small thumbnail",
         Ask().id("isbn", "A"), {{"q=isbn:A", json(volumesJson(1, {volumeJson("a1", "smallThumbnail=60")}))}},
         {volumesAsked("isbn:A"), pictureAsked(60)}, {}, {"isbn:A"}, {60}},
        {"kinds of other services only: no request",
         Ask().id("asin", "B1").id("doi", "10.1/x").title("Dune"), {}, {}, {}, {"asin:B1", "doi:10.1/x"}},
        {"by title: a picture of each volume, however narrow, lite",
         Ask().title("Dune").author("Frank Herbert"),
         {{kVolumesPath, json(volumesJson(2, {volumeJson("a1", "small=5"), volumeJson("a2"), volumeJson("a3", "thumbnail=90")}))}},
         {volumesAsked("intitle%3ADune+%2B+inauthor%3AFrank+Herbert", "lite"), pictureAsked(5), pictureAsked(90)}, {}, {},
         {5, 90}},
    };
    check(A::searchCoverByGoogleBooks, rows);
}

// ---- OpenLibrary ----

namespace {

// num_found follows the number of documents here, so an empty list is an honest "nothing found"
// answer.
QByteArray docsJson(const QList<QByteArray>& docs)
{
    return "{\"num_found\":" + QByteArray::number(docs.size()) + ",\"docs\":[" + docs.join(',') + "]}";
}

// The numbers are joined with quote, comma, quote between them: 1 and 2 give {"isbn":["1","2"]}.
// An empty list would still give one empty number; documents without any are written as "{}" in
// the rows.
QByteArray isbnDoc(const QStringList& isbns)
{
    return "{\"isbn\":[\"" + isbns.join(QStringLiteral("\",\"")).toUtf8() + "\"]}";
}

// The books answer: one edition per key, titled by it.
QByteArray booksJson(const QStringList& keys)
{
    // Each member's name is the key as it was asked, prefix included, and its title repeats that
    // key. idOf() reads the title back, which ties a record to its key.
    QByteArrayList members;
    for (const QString& key : keys)
        members.append("\"" + key.toUtf8() + "\":{\"key\":\"/books/x\",\"title\":\"" + key.toUtf8() + "\"}");
    return "{" + members.join(',') + "}";
}

// The keys have to be given in the order in which they are sent, since the text is compared as a
// whole.
QString booksAsked(const QStringList& keys)
{
    return QStringLiteral("GET /api/books?bibkeys=") + keys.join(QLatin1Char(','));
}

// The size letter is L unless a row says otherwise. The leading /covers comes from the separate
// address that Stores writes for pictures.
QString coverAsked(const char* kind, const char* value, const char* size = "L")
{
    return QStringLiteral("GET /covers/b/%1/%2-%3.jpg").arg(QString::fromUtf8(kind), QString::fromUtf8(value), QString::fromUtf8(size));
}

} // namespace

TEST(StoreAdapters, OpenLibraryListing)
{
    // Sixty different numbers of 13 digits. The counter is padded to two places, so 7 gives
    // 9780000000007 and 42 gives 9780000000042.
    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty.append(QStringLiteral("97800000000%1").arg(i, 2, 10, QLatin1Char('0')));
    // The expected request stops at fifty keys. The row spreads the sixty numbers over two
    // documents of thirty, so the limit falls inside the second one: thirty keys from the first
    // document and twenty from the next.
    QStringList firstFifty;
    for (const QString& isbn : sixty.first(50))
        firstFifty.append(QStringLiteral("isbn:") + isbn);

    // A search needs both title and author, and of several authors separated by commas only the
    // first is sent. OLIDs come before the other kinds, go out from the last to the first and are
    // taken out; the rest keep their order and stay. Kinds are sent in small letters, so "ISBN" is
    // asked as "isbn:1", but stays as written in the request. A key the answer lacks, such as
    // isbn:2, simply gives no record.
    const QList<Row> rows = {
        {"title alone: no query", Ask().title("Dune"), {}, {}, {}, {}},
        {"author alone: no query", Ask().author("Frank Herbert"), {}, {}, {}, {}},
        {"title and two authors: the first author; every ISBN of the page in one request",
         Ask().title("The Quiet Harbour").author("Ann Writer,Bo Reader"),
         {{"/search.json", json(docsJson({isbnDoc({"1", "2"}), "{}", isbnDoc({"3"})}))},
          {"/api/books", json(booksJson({"isbn:1", "isbn:3"}))}},
         {"GET /search.json?title=The+Quiet+Harbour&author=Ann+Writer", booksAsked({"isbn:1", "isbn:2", "isbn:3"})},
         {"isbn:1", "isbn:3"}, {}},
        {"sixty ISBNs found: the first fifty asked",
         Ask().title("Dune").author("Frank Herbert"),
         {{"/search.json", json(docsJson({isbnDoc(sixty.first(30)), isbnDoc(sixty.mid(30))}))}},
         {"GET /search.json?title=Dune&author=Frank+Herbert", booksAsked(firstFifty)}, {}, {}},
        {"a search that finds nothing asks no books", Ask().title("Dune").author("Frank Herbert"),
         {{"/search.json", json(docsJson({}))}}, {"GET /search.json?title=Dune&author=Frank+Herbert"}, {}, {}},
        {"a failing search asks no books", Ask().title("Dune").author("Frank Herbert"),
         {{"/search.json", Answer::withStatus(500, "{}")}}, {"GET /search.json?title=Dune&author=Frank+Herbert"}, {}, {}},
        {"a failing books request adds nothing", Ask().id("isbn", "1"), {{"/api/books", Answer::withStatus(503, "{}")}},
         {booksAsked({"isbn:1"})}, {}, {"isbn:1"}},
        {"an OLID and an ISBN: the OLID alone, taken out",
         Ask().id("isbn", "1").id("olid", "OL1M"), {{"/api/books", json(booksJson({"olid:OL1M"}))}},
         {booksAsked({"olid:OL1M"})}, {"olid:OL1M"}, {"isbn:1"}},
        {"two OLIDs A then B: the keys B, A",
         Ask().id("olid", "A").id("OLID", "B"), {}, {booksAsked({"olid:B", "olid:A"})}, {}, {}},
        {"ISBN, LCCN, OCLC in their order",
         Ask().id("oclc", "9").id("ISBN", "1").id("google", "G").id("lccn", "65-1"),
         {{"/api/books", json(booksJson({"oclc:9", "isbn:1", "lccn:65-1"}))}},
         {booksAsked({"oclc:9", "isbn:1", "lccn:65-1"})}, {"oclc:9", "isbn:1", "lccn:65-1"},
         {"oclc:9", "ISBN:1", "google:G", "lccn:65-1"}},
        {"kinds of other services only: no request and no title query",
         Ask().id("google", "G").id("asin", "B").title("Dune").author("Frank Herbert"), {}, {}, {}, {"google:G", "asin:B"}},
    };
    check(A::listItemsByOpenLibrary, rows);
}

// Unlike the listing, the picture search leaves the OLIDs in the request; the rows expect "olid:O"
// among the identifiers left.
TEST(StoreAdapters, OpenLibraryPictures)
{
    // The next smaller size is tried only when a size is not found. The OLID cover of 8 pixels
    // does arrive, so it is dropped without asking for M or S, and the ISBN follows. Covers found
    // through an author search are not held to that width: one of 6 pixels is kept, and a document
    // without cover_i is passed over. For a portrait the name is expected in the title field;
    // given as author it leads to no request.
    const QList<Row> rows = {
        {"an 8 px OLID cover is dropped; the ISBN's 300 px cover is kept",
         Ask().id("isbn", "I").id("olid", "O"),
         {{"/covers/b/olid/O-L.jpg", ::jpegAnswer(8, 20)}, {"/covers/b/isbn/I-L.jpg", ::jpegAnswer(300, 20)}},
         {coverAsked("olid", "O"), coverAsked("isbn", "I")}, {}, {"isbn:I", "olid:O"}, {300}},
        {"an OLID cover kept: the ISBN is not asked",
         Ask().id("isbn", "I").id("olid", "O"), {{"/covers/b/olid/O-L.jpg", ::jpegAnswer(11, 20)}},
         {coverAsked("olid", "O")}, {}, {"isbn:I", "olid:O"}, {11}},
        {"sizes large, then medium, then small",
         Ask().id("oclc", "9").id("google", "G"), {{"/covers/b/oclc/9-S.jpg", ::jpegAnswer(40, 20)}},
         {coverAsked("oclc", "9", "L"), coverAsked("oclc", "9", "M"), coverAsked("oclc", "9", "S")}, {},
         {"oclc:9", "google:G"}, {40}},
        {"every ISBN and LCCN gives its cover",
         Ask().id("lccn", "L").id("asin", "B").id("ISBN", "I"),
         {{"/covers/b/lccn/L-L.jpg", ::jpegAnswer(50, 20)}, {"/covers/b/isbn/I-L.jpg", ::jpegAnswer(60, 20)}},
         {coverAsked("lccn", "L"), coverAsked("isbn", "I")}, {}, {"lccn:L", "asin:B", "ISBN:I"}, {50, 60}},
        {"an author's portrait by the name",
         Ask().title("Ann Writer").type(RemoteSearchType::authorImage),
         {{"/search.json", json(R"({"num_found":1,"docs":[{"author_key":["OL7A"]}]})")},
          {"/covers/a/olid/OL7A-L.jpg", ::jpegAnswer(70, 90)}},
         {"GET /search.json?author=Ann+Writer", "GET /covers/a/olid/OL7A-L.jpg"}, {}, {}, {70}},
        {"an author's portrait without the name asks nothing",
         Ask().author("Ann Writer").type(RemoteSearchType::authorImage), {}, {}, {}, {}},
        {"a cover search by author alone: each document's medium cover, however narrow",
         Ask().author("Ann Writer,Bo Reader").type(RemoteSearchType::bookCover),
         {{"/search.json", json(R"({"num_found":3,"docs":[{"cover_i":81},{"title":"none"},{"cover_i":82}]})")},
          {"/covers/b/id/81-M.jpg", ::jpegAnswer(6, 20)}, {"/covers/b/id/82-M.jpg", ::jpegAnswer(120, 20)}},
         {"GET /search.json?author=Ann+Writer", "GET /covers/b/id/81-M.jpg", "GET /covers/b/id/82-M.jpg"}, {}, {}, {6, 120}},
        {"nothing to search: no request", Ask().type(RemoteSearchType::bookCover), {}, {}, {}, {}},
    };
    check(A::searchImageByOpenLibrary, rows);
}

// ---- iTunes store ----

namespace {

// Items "<trackId>" or "<trackId>=<artwork width>" (100 px address) or
// "<trackId>:<width>" (only a 60 px address).
QByteArray storeJson(const QList<QByteArray>& items)
{
    // Turns the short notation into store results: "1=100" becomes track 1 with artworkUrl100
    // pointing at the picture of width 100, "3:60" track 3 with artworkUrl60 alone, and "2" a
    // track without artwork.
    QByteArrayList results;
    for (const QByteArray& item : items) {
        // indexOf() gives -1 for a mark that is absent. An item may carry one of the two marks,
        // not both, because the larger position is taken as the end of the id.
        const qsizetype large = item.indexOf('='), small = item.indexOf(':');
        // The id is written without quotes, as a JSON number, so it has to consist of digits.
        QByteArray result = "{\"kind\":\"ebook\",\"trackId\":" + item.left(qMax(large, small) < 0 ? item.size() : qMax(large, small));
        if (large > 0)
            result += ",\"artworkUrl100\":\"{base}/img/" + item.mid(large + 1) + ".jpg\"";
        if (small > 0)
            result += ",\"artworkUrl60\":\"{base}/img/" + item.mid(small + 1) + ".jpg\"";
        results.append(result + "}");
    }
    return "{\"resultCount\":" + QByteArray::number(items.size()) + ",\"results\":[" + results.join(',') + "]}";
}

} // namespace

TEST(StoreAdapters, ITunesListing)
{
    // All store ids go into one look-up, the last first, and are taken out; the ISBNs are then not
    // asked, even if that look-up fails, as the row with A and an ISBN shows through its 404.
    // ISBNs also share one look-up but keep their order and stay. A title search sends the title
    // alone: neither the author nor the exact flag changes the request.
    const QList<Row> rows = {
        {"a title: e-books whose title matches, nothing else set",
         Ask().title("The Quiet Harbour", true).author("Ann Writer"), {{"/search?", json(storeJson({"11", "12"}))}},
         {"GET /search?term=The+Quiet+Harbour&media=ebook&entity=ebook&attribute=titleTerm"}, {"11", "12"}, {}},
        {"an author alone asks nothing", Ask().author("Ann Writer"), {}, {}, {}, {}},
        {"an empty title sends nothing", Ask().title(""), {}, {}, {}, {}},
        {"two store ids A then B: one look-up B,A; both taken out",
         Ask().id("itunes", "A").id("ITUNES", "B"), {{"/lookup?", json(storeJson({"2", "1"}))}},
         {"GET /lookup?id=B,A&media=ebook"}, {"2", "1"}, {}},
        {"a store id and an ISBN: the store id alone",
         Ask().id("isbn", "9780306406157").id("itunes", "A"), {}, {"GET /lookup?id=A&media=ebook"}, {},
         {"isbn:9780306406157"}},
        {"three ISBNs: one look-up in their order; they stay",
         Ask().id("isbn", "3").id("google", "G").id("isbn", "1").id("Isbn", "2"), {{"/lookup?", json(storeJson({"7"}))}},
         {"GET /lookup?isbn=3,1,2&media=ebook"}, {"7"}, {"isbn:3", "google:G", "isbn:1", "Isbn:2"}},
        {"kinds of other services only: no request, no title query",
         Ask().id("olid", "O").id("google", "G").title("Dune"), {}, {}, {}, {"olid:O", "google:G"}},
        {"a failing store adds nothing", Ask().id("isbn", "1"), {{"/lookup?", Answer::withStatus(503, "{}")}},
         {"GET /lookup?isbn=1&media=ebook"}, {}, {"isbn:1"}},
    };
    check(A::listItemsByiTunes, rows);
}

TEST(StoreAdapters, ITunesCovers)
{
    // Here no minimum width applies, so an artwork of 8 pixels is kept, where the product
    // advertising store drops one of 10. Pictures are fetched in the order of the items, and item
    // 2, which has no address, causes no request.
    const QList<Row> rows = {
        {"each item's artwork: the 100 px address, else the 60 px one; none without",
         Ask().id("itunes", "A"), {{"/lookup?", json(storeJson({"1=100", "2", "3:60", "4=8"}))}},
         {"GET /lookup?id=A&media=ebook", pictureAsked(100), pictureAsked(60), pictureAsked(8)}, {}, {}, {100, 60, 8}},
        {"by title when there are no identifiers",
         Ask().title("Dune").type(RemoteSearchType::bookCover), {{"/search?", json(storeJson({"1=100"}))}},
         {"GET /search?term=Dune&media=ebook&entity=ebook&attribute=titleTerm", pictureAsked(100)}, {}, {}, {100}},
        {"nothing found, nothing fetched", Ask().id("isbn", "1"), {{"/lookup?", json(storeJson({}))}},
         {"GET /lookup?isbn=1&media=ebook"}, {}, {"isbn:1"}},
    };
    check(A::searchCoverByiTunes, rows);
}

// ---- the product advertising store ----

namespace {

// An item "<asin>" or "<asin>=<large picture width>".
QByteArray storeItemXml(const QByteArray& item)
{
    // "S1=10" gives the ASIN S1 and a large picture of width 10 at /img/10.jpg; "S2" gives an item
    // without any LargeImage element.
    const qsizetype mark = item.indexOf('=');
    QByteArray xml = "<Item><ASIN>" + (mark < 0 ? item : item.left(mark)) + "</ASIN>";
    if (mark > 0)
        xml += "<LargeImage><URL>{base}/img/" + item.mid(mark + 1) + ".jpg</URL><Height Units=\"pixels\">20</Height>"
               "<Width Units=\"pixels\">" + item.mid(mark + 1) + "</Width></LargeImage>";
    return xml + "<ItemAttributes><Title>T " + item + "</Title></ItemAttributes></Item>";
}

// The operation names the root element: "ItemSearch" gives ItemSearchResponse. The total is passed
// separately, so a row can report 0 results and still carry an item, or report 12 and carry two.
Answer storeItems(const char* operation, int total, const QList<QByteArray>& items)
{
    QByteArray body = QByteArray("<?xml version=\"1.0\"?><") + operation + "Response><Items><Request><IsValid>True</IsValid></Request>"
                      + "<TotalResults>" + QByteArray::number(total) + "</TotalResults>";
    for (const QByteArray& item : items)
        body += storeItemXml(item);
    return xml(body + "</Items></" + operation + "Response>");
}

// For look-ups the total always equals the number of items, so an empty list is a valid answer
// that found nothing, as opposed to a failed request.
Answer lookedUp(const QList<QByteArray>& items)
{
    return storeItems("ItemLookup", int(items.size()), items);
}

// An empty kind means an ASIN, which is asked without IdType and SearchIndex. With "E" and "EAN"
// the text becomes IdType=EAN, ItemId=E, the operation, the group and SearchIndex=Books. The
// parameters stand in alphabetical order because that is how they arrive and requestText() does
// not sort them.
QString lookUpAsked(const char* id, const char* kind, const char* group)
{
    const QString kindText = QString::fromUtf8(kind);
    return QStringLiteral("GET /onca/xml?%1ItemId=%2&Operation=ItemLookup&ResponseGroup=%3%4")
        .arg(kindText.isEmpty() ? QString() : QStringLiteral("IdType=") + kindText + QLatin1Char('&'), QString::fromUtf8(id),
             QString::fromUtf8(group), kindText.isEmpty() ? QString() : QStringLiteral("&SearchIndex=Books"));
}

// The group of a look-up in a listing. The listing's title search asks for the same without
// Images, and cover searches ask for Images alone, so the text shows which path the adapter took.
const char* const kFullGroup = "Images,ItemAttributes,EditorialReview";

} // namespace

// ASINs are looked up one at a time from the last to the first, and each is taken out whether it
// is found, missing or failing. Only if none gives an item do the ISBN and EAN entries follow, in
// their own order, and these stay in the request.
TEST(StoreAdapters, AmazonListing)
{
    // In the power search the authors are split at the comma and joined by " and "; the blank
    // after the comma survives, hence the two blanks before Bo Reader. The search reporting 12
    // results with two items still leads to one request only. An identifier of another service
    // suppresses the title search, as with the other stores.
    const QList<Row> rows = {
        {"nothing to search: no request", Ask(), {}, {}, {}, {}},
        {"title and two authors: one power search; the blank after the comma stays",
         Ask().title("The Quiet Harbour").author("Ann Writer, Bo Reader"),
         {{"ItemSearch", storeItems("ItemSearch", 12, {"S1", "S2"})}},
         {"GET /onca/xml?Operation=ItemSearch&Power=author:Ann Writer and  Bo Reader and title:The Quiet Harbour"
          "&ResponseGroup=ItemAttributes,EditorialReview&SearchIndex=Books"},
         {"S1", "S2"}, {}},
        {"a search that reports no result adds nothing", Ask().author("Ann Writer"),
         {{"ItemSearch", storeItems("ItemSearch", 0, {"S1"})}},
         {"GET /onca/xml?Operation=ItemSearch&Power=author:Ann Writer&ResponseGroup=ItemAttributes,EditorialReview"
          "&SearchIndex=Books"},
         {}, {}},
        {"an ASIN found: that item alone; taken out",
         Ask().id("isbn", "I").id("asin", "B1").id("ean", "E"), {{"ItemId=B1", lookedUp({"B1"})}},
         {lookUpAsked("B1", "", kFullGroup)}, {"B1"}, {"isbn:I", "ean:E"}},
        {"an ASIN not found: the ISBN, then the EAN",
         Ask().id("ean", "E").id("asin", "B1").id("isbn", "I"),
         {{"ItemId=B1", lookedUp({})}, {"ItemId=E", lookedUp({"E1"})}, {"ItemId=I", lookedUp({"I1"})}},
         {lookUpAsked("B1", "", kFullGroup), lookUpAsked("E", "EAN", kFullGroup), lookUpAsked("I", "ISBN", kFullGroup)},
         {"E1", "I1"}, {"ean:E", "isbn:I"}},
        {"an ASIN whose look-up fails is taken out; the ISBN follows",
         Ask().id("asin", "B1").id("isbn", "I"),
         {{"ItemId=B1", Answer::withStatus(500, "<x/>")}, {"ItemId=I", lookedUp({"I1"})}},
         {lookUpAsked("B1", "", kFullGroup), lookUpAsked("I", "ISBN", kFullGroup)}, {"I1"}, {"isbn:I"}},
        {"two ASINs: both, the last first, both taken out",
         Ask().id("ASIN", "B1").id("isbn", "I").id("asin", "B2"), {{"ItemId=B1", lookedUp({"B1"})}, {"ItemId=B2", lookedUp({"B2"})}},
         {lookUpAsked("B2", "", kFullGroup), lookUpAsked("B1", "", kFullGroup)}, {"B2", "B1"}, {"isbn:I"}},
        {"kinds of other services only: no request, no title search",
         Ask().id("google", "G").title("Dune"), {}, {}, {}, {"google:G"}},
        {"an ISBN then another kind: one item",
         Ask().id("ISBN", "I").id("doi", "10.1/x"), {{"ItemId=I", lookedUp({"I1"})}},
         {lookUpAsked("I", "ISBN", kFullGroup)}, {"I1"}, {"ISBN:I", "doi:10.1/x"}},
    };
    check(A::listItemsByAmazon, rows);
}

TEST(StoreAdapters, AmazonCovers)
{
    // A picture has to be wider than 10 pixels, and this is judged after the download: the one of
    // width 10 is fetched although the answer already states its width. One that is too narrow
    // counts as no cover, so after the ASIN's picture of 9 pixels the EAN is asked and its 12
    // pixels are kept.
    const QList<Row> rows = {
        {"covers of 10 and 11 px: the 11 px one is kept",
         Ask().title("The Quiet Harbour").author("Ann Writer").type(RemoteSearchType::bookCover),
         {{"ItemSearch", storeItems("ItemSearch", 3, {"S1=10", "S2", "S3=11"})}},
         {"GET /onca/xml?Operation=ItemSearch&Power=author:Ann Writer and title:The Quiet Harbour&ResponseGroup=Images"
          "&SearchIndex=Books",
          pictureAsked(10), pictureAsked(11)},
         {}, {}, {11}},
        {"an ASIN with a cover: the ISBN is not asked",
         Ask().id("isbn", "I").id("asin", "B1"), {{"ItemId=B1", lookedUp({"B1=300"})}},
         {lookUpAsked("B1", "", "Images"), pictureAsked(300)}, {}, {"isbn:I"}, {300}},
        {"an ASIN item without pictures: the ISBN and EAN follow, each giving its cover",
         Ask().id("isbn", "I").id("asin", "B1").id("ean", "E"),
         {{"ItemId=B1", lookedUp({"B1"})}, {"ItemId=I", lookedUp({"I1=200"})}, {"ItemId=E", lookedUp({"E1=201"})}},
         {lookUpAsked("B1", "", "Images"), lookUpAsked("I", "ISBN", "Images"), pictureAsked(200),
          lookUpAsked("E", "EAN", "Images"), pictureAsked(201)},
         {}, {"isbn:I", "ean:E"}, {200, 201}},
        {"an ASIN whose cover is too narrow counts for nothing",
         Ask().id("asin", "B1").id("ean", "E"), {{"ItemId=B1", lookedUp({"B1=9"})}, {"ItemId=E", lookedUp({"E1=12"})}},
         {lookUpAsked("B1", "", "Images"), pictureAsked(9), lookUpAsked("E", "EAN", "Images"), pictureAsked(12)}, {},
         {"ean:E"}, {12}},
        {"nothing to search: no request", Ask().type(RemoteSearchType::bookCover), {}, {}, {}, {}},
    };
    check(A::searchCoverByAmazon, rows);
}

// ---- stopping ----

TEST(StoreAdapters, NoRequestAfterTheStop)
{
    // The stop flag is set when the first request reaches the stand-in,
    // and the session's request cancelled, as the search does; every
    // adapter would ask more after it.
    struct StopRow {
        A adapter;
        Ask ask;
        QList<Served> served;
    };
    // Two volumes with pictures, so that both a second search and a picture download are still
    // open when the stop comes.
    const QByteArray twoVolumes = volumesJson(2, {volumeJson("a1", "large=301"), volumeJson("a2", "large=302")});
    // Each row is chosen so that a second request would follow an unstopped first one: another
    // identifier, a fallback after a 404, or the pictures of the items found. A row without such a
    // follow-up would pass even if the adapter ignored the flag.
    const QList<StopRow> rows = {
        {A::listItemsByGoogleBooks, Ask().id("isbn", "A").id("isbn", "B"), {{kVolumesPath, json(twoVolumes)}}},
        {A::listItemsByGoogleBooks, Ask().id("isbn", "B").id("google", "G"), {}},
        {A::searchCoverByGoogleBooks, Ask().id("google", "G1").id("google", "G2"), {{"/volumes/", json(volumeJson("G", "large=300"))}}},
        {A::searchCoverByGoogleBooks, Ask().title("Dune"), {{kVolumesPath, json(twoVolumes)}}},
        {A::searchImageByOpenLibrary, Ask().id("olid", "A").id("olid", "B"), {}},
        {A::searchImageByOpenLibrary, Ask().id("isbn", "A").id("isbn", "B"), {}},
        {A::searchImageByOpenLibrary, Ask().author("Ann Writer"),
         {{"/search.json", json(R"({"num_found":2,"docs":[{"cover_i":81},{"cover_i":82}]})")}}},
        {A::searchCoverByiTunes, Ask().id("itunes", "A"), {{"/lookup?", json(storeJson({"1=100", "2=101"}))}}},
        {A::listItemsByAmazon, Ask().id("asin", "B1").id("asin", "B2"), {{"ItemId=", lookedUp({"B"})}}},
        {A::listItemsByAmazon, Ask().id("isbn", "I").id("ean", "E"), {{"ItemId=", lookedUp({"B"})}}},
        {A::searchCoverByAmazon, Ask().id("asin", "B1").id("asin", "B2"), {{"ItemId=", lookedUp({"B=300"})}}},
        {A::searchCoverByAmazon, Ask().title("Dune"), {{"ItemSearch", storeItems("ItemSearch", 2, {"S1=300", "S2=301"})}}},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const StopRow& r = rows.at(i);
        SCOPED_TRACE(QStringLiteral("row %1: %2").arg(i).arg(remoteSearchAdapterName(r.adapter)).toStdString());
        std::atomic<bool> stop{false};
        // Declared before the server object because the handler refers to it, and filled only
        // afterwards because the session needs the server's address. The handler first runs inside
        // run(), when the pointer is already set.
        RemoteSearchSession session;
        Stores stores(r.served, [&stop, &session](const StandInServer::Request&) {
            // The flag is set before the cancel, so an adapter whose call returns early because of
            // the cancel already finds it set and does not go on to the next request.
            stop.store(true);
            session->cancel();
        });
        session = stores.session(r.adapter);
        run(r.adapter, r.ask.request, session, stop);
        // Exactly one and not at most one: zero would mean that the adapter never started, and the
        // row would prove nothing.
        EXPECT_EQ(stores.asked().size(), 1) << stores.asked().join(QLatin1Char(' ')).toStdString();
    }
}

TEST(StoreAdapters, StopEndsAPictureDownload)
{
    // The picture never comes; the stop flag is set when it is asked for.
    // The download's own limit is 10 s (30 s for the product advertising
    // store); the adapter ends long before it.
    struct StopRow {
        A adapter;
        Ask ask;
        QByteArray answer;
        // Turns the text into an answer. It is null for the product advertising store, whose
        // answer is XML and is built by lookedUp() inside the loop.
        Answer (*wrap)(const QByteArray&);
    };
    const StopRow rows[] = {
        {A::searchCoverByGoogleBooks, Ask().id("google", "G"), volumeJson("G", "large=300"), &json},
        {A::searchCoverByiTunes, Ask().id("itunes", "A"), storeJson({"1=300"}), &json},
        {A::searchCoverByAmazon, Ask().id("asin", "B"), {}, nullptr},
    };
    for (const StopRow& r : rows) {
        SCOPED_TRACE(remoteSearchAdapterName(r.adapter).toStdString());
        std::atomic<bool> stop{false};
        const Answer first = r.wrap ? r.wrap(r.answer) : lookedUp({"B=300"});
        // The picture entry has to stand first, since the empty text after it matches everything.
        // The first request thus gets the record with a picture address of width 300, and the
        // picture request gets no reply at all.
        Stores stores({{"/img/", Answer::silence()}, {"", first}}, [&stop](const StandInServer::Request& request) {
            // Only the flag is set and the session is not cancelled, in contrast to the test
            // above. The adapter itself has to watch the flag while it waits for the picture.
            if (request.target.startsWith("/img/"))
                stop.store(true);
        });
        QElapsedTimer clock;
        clock.start();
        const Outcome out = run(r.adapter, r.ask.request, stores.session(r.adapter), stop);
        // The bound lies below the shorter download limit of 10 seconds, so a run that ended by
        // timeout fails here, while a slow machine still has ample room.
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_TRUE(out.pictures.isEmpty());
        // The look-up and the picture. With fewer, the download under test was never begun; with
        // more, the adapter went on after the stop.
        EXPECT_EQ(stores.asked().size(), 2);
    }
}

} // namespace StoreAdaptersTest

// ---- in a search ----

namespace StoreAdaptersTest {

// Exercises the adapters through the search itself, with four sessions at once. In the served
// table "q=intitle" has to precede "/books/v1/volumes?", because a title query contains both
// texts. The look-up of volume G and the OpenLibrary covers match no entry and get 404.
TEST(StoreAdapters, ACoverSearchWhoseIdentifiersFindNothingAsksTheStoresAgainByTitle)
{
    // Every identifier look-up finds nothing; the second pass asks Google
    // Books, the product advertising store and the iTunes store by title
    // and author, and their pictures come in the sessions' order.
    Stores stores({
        {"q=intitle", json(volumesJson(1, {volumeJson("a1", "large=301")}))},
        {"ItemSearch", storeItems("ItemSearch", 1, {"S1=302"})},
        {"/search?term", json(storeJson({"1=303"}))},
        {"ItemLookup", lookedUp({})},
        {"/lookup?", json(storeJson({}))},
        {"/books/v1/volumes?", json(volumesJson(0, {}))},
    });
    // The order of the sessions fixes the order of the covers: Google Books, iTunes, then the
    // product advertising store, hence the widths 301, 303, 302. OpenLibrary is asked by ISBN but
    // contributes no picture.
    AppRemoteMDSearch search({stores.session(A::listItemsByGoogleBooks), stores.session(A::listItemsByiTunes),
                              stores.session(A::listItemsByAmazon), stores.session(A::listItemsByOpenLibrary)});
    RemoteSearchTest::BookSpec spec;
    spec.title = QStringLiteral("Dune");
    // The ISBN is given with hyphens and its kind in capitals, while the expected requests carry
    // 9780306406157, so the search has to normalise it before the adapters run.
    spec.identifiers = {Pair(QStringLiteral("ISBN"), QStringLiteral("978-0-306-40615-7")),
                        Pair(QStringLiteral("google"), QStringLiteral("G")), Pair(QStringLiteral("ASIN"), QStringLiteral("B1"))};
    search.searchBookCover(RemoteSearchTest::bookOf(spec), true);
    // Fatal, as is the next check: without a search that started and ended, the covers and
    // requests compared below would mean nothing.
    ASSERT_TRUE(search.isRunning());
    ASSERT_TRUE(RemoteSearchTest::waitUntilEnded(search));

    QList<int> widths;
    for (const QImage& picture : search.coversFound())
        widths.append(picture.width());
    EXPECT_EQ(widths, (QList<int>{301, 303, 302})) << "in the order of the sessions";
    const QStringList asked = stores.asked();
    // Each text is counted on its own and the order is left open. Exactly one also rules out that
    // the second pass repeats a look-up of the first. The title query carries quotes around title
    // and author, so the search passes both as exact.
    for (const char* expected : {"GET /books/v1/volumes/G?projection=full", "GET /books/v1/volumes?q=isbn:9780306406157&projection=full",
                                 "GET /onca/xml?ItemId=B1&Operation=ItemLookup&ResponseGroup=Images",
                                 "GET /onca/xml?IdType=ISBN&ItemId=9780306406157&Operation=ItemLookup&ResponseGroup=Images&SearchIndex=Books",
                                 "GET /covers/b/isbn/9780306406157-L.jpg", "GET /lookup?isbn=9780306406157&media=ebook",
                                 "GET /books/v1/volumes?q=intitle%3A%22Dune%22+%2B+inauthor%3A%22Frank+Herbert%22&projection=lite",
                                 "GET /onca/xml?Operation=ItemSearch&Power=author:Frank Herbert and title:Dune&ResponseGroup=Images"
                                 "&SearchIndex=Books",
                                 "GET /search?term=Dune&media=ebook&entity=ebook&attribute=titleTerm"})
        EXPECT_EQ(asked.count(QString::fromUtf8(expected)), 1) << expected;
    // Searches for the path without the projection, so a second look-up of the volume with "lite"
    // would be noticed too, which the count above would miss.
    EXPECT_EQ(asked.filter(QStringLiteral("/books/v1/volumes/G?")).size(), 1) << "the volume id is taken out in the first pass";
}

} // namespace StoreAdaptersTest
