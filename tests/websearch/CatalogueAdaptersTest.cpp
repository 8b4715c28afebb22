// The adapters of GoodReads, LibraryThing, WorldCat, the DOI resolver,
// Springer and IEEE Xplore, each with its real session pointed at one
// stand-in on 127.0.0.1: what the request holds, the requests that go out
// (method, path and decoded query, in order), the records and pictures
// that come back, and the identifiers left for the services after them.
#include "websearch/RemoteSearchAdapterSet.h"
#include "websearch/RemoteSearchTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "support/PictureBytes.h"
#include "support/PrintQString.h"
#include "support/StandInServer.h"

#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/goodreads/ZNTGoodReadsQueryResultItem.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"
#include "webservices/springer/ZNTSpringerSession.h"
#include "webservices/worldcat/ZNTWorldcatItem.h"
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <future>

using namespace RemoteSearchTest;
using Answer = StandInServer::Answer;
using A = RemoteSearchAdapter;
using T = RemoteSearchType;

namespace {

// ------------------------------------------------------------ the answers

// Where the stand-in serves pictures: "<pictures>/<width>.png" is a PNG that
// wide. Bodies write the place as "$PICTURES".
constexpr QLatin1String kPicturesMark{"$PICTURES"};

Answer xml(const QByteArray& body)
{
    return Answer::ok(body, "application/xml");
}

Answer json(const QByteArray& body)
{
    return Answer::ok(body, "application/json");
}

// Takes the answer by value, so the caller's own stays undelayed.
Answer delayed(Answer answer, int milliseconds)
{
    answer.delayMs = milliseconds;
    return answer;
}

// The envelope around one or more records; goodReadsBooks and both author answers pass theirs
// through it.
QByteArray goodReadsResponse(const QByteArray& records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GoodreadsResponse><Request><authentication>true</authentication>"
           "<key><![CDATA[K]]></key><method><![CDATA[book_show]]></method></Request>"
           + records + "</GoodreadsResponse>";
}

// A book; with a picture pictureWidth px wide when it is above 0.
QByteArray goodReadsBook(const QByteArray& id, int pictureWidth = 0)
{
    // The picture's address starts with the $PICTURES mark, because the server's port is not known
    // when the cases are written; expectCases swaps in the real address. With a width of 0 the
    // element is left out, and the book has no picture to fetch.
    QByteArray book = "<book><id>" + id + "</id><title>Book " + id + "</title>";
    if (pictureWidth > 0)
        book += "<image_url>$PICTURES/" + QByteArray::number(pictureWidth) + ".png</image_url>";
    return book + "</book>";
}

Answer goodReadsBooks(std::initializer_list<QByteArray> books)
{
    QByteArray records;
    for (const QByteArray& book : books)
        records += book;
    return xml(goodReadsResponse(records));
}

// The first half of an author look-up: the id is an attribute here, and the session then asks for
// the full record that goodReadsAuthor answers, where the id is an element.
Answer goodReadsAuthorId(const QByteArray& id)
{
    return xml(goodReadsResponse("<author id=\"" + id + "\"><name>Frank Herbert</name></author>"));
}

Answer goodReadsAuthor(const QByteArray& id, int pictureWidth)
{
    return xml(goodReadsResponse("<author><id>" + id + "</id><name>Frank Herbert</name><image_url>$PICTURES/"
                                 + QByteArray::number(pictureWidth) + ".png</image_url></author>"));
}

// type is "work" or "author" and goes on each item, so one helper serves both kinds of look-up.
Answer libraryThingItems(const QByteArray& type, std::initializer_list<QByteArray> ids)
{
    QByteArray items;
    for (const QByteArray& id : ids)
        items += "<item id=\"" + id + "\" type=\"" + type + "\"><title>Work " + id + "</title><url>https://lt.example/" + id
                 + "</url></item>";
    return xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response stat=\"ok\"><ltml version=\"1.1\">" + items
               + "</ltml></response>");
}

// Each picture is 20 pixels high and told apart by its width alone, which is what Outcome lists.
Answer png(int width)
{
    return Answer::ok(pngOf(width, 20), "image/png");
}

// Has no XML declaration, since worldCatPage places it inside a larger document; worldCatRecord
// adds the declaration when the record stands alone.
QByteArray worldCatRecordXml(const QByteArray& oclc)
{
    return "<oclcdcs xmlns:oclcterms=\"http://purl.org/oclc/terms/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>Record "
           + oclc + "</dc:title><oclcterms:recordIdentifier>" + oclc + "</oclcterms:recordIdentifier></oclcdcs>";
}

Answer worldCatRecord(const QByteArray& oclc)
{
    return xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + worldCatRecordXml(oclc));
}

// The reported total is separate from the records listed, so a case can give a page that says 0
// and still holds a record.
Answer worldCatPage(int total, std::initializer_list<QByteArray> oclcs)
{
    QByteArray records;
    for (const QByteArray& oclc : oclcs)
        records += "<record><recordSchema>info:srw/schema/1/dc</recordSchema><recordData>" + worldCatRecordXml(oclc)
                   + "</recordData></record>";
    return xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><searchRetrieveResponse xmlns=\"http://www.loc.gov/zing/srw/\">"
               "<numberOfRecords>"
               + QByteArray::number(total) + "</numberOfRecords><records>" + records + "</records></searchRetrieveResponse>");
}

Answer doiRecord(const QByteArray& doi)
{
    return json("{\"DOI\":\"" + doi + "\",\"type\":\"article-journal\",\"title\":\"Article " + doi + "\"}");
}

// A comma goes before each record but the first, told by the text gathered so far being empty. The
// total is written as a JSON string here, while ieeePage writes a number.
Answer springerPage(int total, std::initializer_list<QByteArray> dois)
{
    QByteArray records;
    for (const QByteArray& doi : dois)
        records += QByteArray(records.isEmpty() ? "" : ",") + "{\"identifier\":\"doi:" + doi + "\",\"title\":\"Work " + doi + "\"}";
    return json("{\"result\":[{\"total\":\"" + QByteArray::number(total) + "\",\"start\":\"1\"}],\"records\":[" + records + "]}");
}

Answer ieeePage(int total, std::initializer_list<QByteArray> numbers)
{
    QByteArray articles;
    for (const QByteArray& number : numbers)
        articles += QByteArray(articles.isEmpty() ? "" : ",") + "{\"article_number\":\"" + number
                    + "\",\"title\":\"Article " + number + "\",\"content_type\":\"Journals\"}";
    return json("{\"total_records\":" + QByteArray::number(total) + ",\"articles\":[" + articles + "]}");
}

// ------------------------------------------------------------ the requests

const QString kSchema = QStringLiteral("recordSchema=info:srw/schema/1/dc");

// The expected lines are written in decoded form, as lineOf gives them, with the key K that
// withKey passes to the sessions.
QString goodReadsById(const char* id) { return QStringLiteral("GET /book/show/%1.xml?key=K").arg(QLatin1String(id)); }
QString goodReadsByIsbn(const char* isbn) { return QStringLiteral("GET /book/isbn/%1?key=K").arg(QLatin1String(isbn)); }
QString picture(int width) { return QStringLiteral("GET /pictures/%1.png").arg(width); }

// parameters stands between the method and the key and may hold several pairs, as in
// id=4712&id=4711.
QString libraryThingWorks(const QString& parameters)
{
    return QStringLiteral("GET /services/rest/1.1/?method=librarything.ck.getwork&%1&apikey=K").arg(parameters);
}

QString libraryThingCover(const char* isbn) { return QStringLiteral("GET /devkey/K/large/isbn/%1").arg(QLatin1String(isbn)); }

QString worldCatLookUp(const QString& path)
{
    return QStringLiteral("GET /webservices/catalog/content/%1?wskey=K&").arg(path) + kSchema;
}

// cql is written with "+" for blanks, because lineOf leaves that sign as it came. Each search asks
// for at most 10 records.
QString worldCatSearch(const QString& cql)
{
    return QStringLiteral("GET /webservices/catalog/search/sru?query=%1&").arg(cql) + kSchema
           + QStringLiteral("&maximumRecords=10&wskey=K");
}

// Look-ups by identifier use the default of 10 a page; the cases that search by title or author
// pass 30.
QString springer(const QString& query, int pageSize = 10)
{
    return QStringLiteral("GET /metadata/json?q=%1&p=%2&s=1&api_key=K").arg(query).arg(pageSize);
}

QString ieee(const QString& query) { return QStringLiteral("GET /api/v1/search/articles?%1&apikey=K").arg(query); }

// A request as the tests write it: method, path and query, percent-decoded ("+" stays).
QString lineOf(const StandInServer::Request& request)
{
    // fromPercentEncoding turns %20 into a blank but keeps "+", so the two ways of sending a blank
    // stay distinguishable: the author path shows Frank Herbert, the title query Frank+Herbert.
    // The target holds path and query together, so the order of the parameters is checked as well.
    return QString::fromUtf8(request.method) + QLatin1Char(' ') + QUrl::fromPercentEncoding(request.target);
}

// ------------------------------------------------------------ the searches

RemoteSearchRequest requestOf(T type, QList<Pair> identifiers, std::optional<RemoteSearchText> title = std::nullopt,
                              std::optional<RemoteSearchText> author = std::nullopt)
{
    // Sets the fields the cases vary and leaves the others, such as the time-out, at their
    // defaults. A title or author left out stays nullopt, which is a different value from an empty
    // text.
    RemoteSearchRequest request;
    request.searchType = type;
    request.identifiers = std::move(identifiers);
    request.title = std::move(title);
    request.author = std::move(author);
    return request;
}

RemoteSearchText text(const char* words, bool exact = false)
{
    return {QString::fromUtf8(words), exact};
}

// Writes each pair as kind=value with the kind's letter case kept, so a case can tell isbn from
// ISBN in what is left.
QStringList identifiersOf(const QList<Pair>& identifiers)
{
    QStringList texts;
    for (const Pair& identifier : identifiers)
        texts.append(identifier.left.toString() + QLatin1Char('=') + identifier.right.toString());
    return texts;
}

// The identifier a record carries, by its service.
QString nameOf(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    // Tries the record classes one after another with dynamic casts and returns the identifier of
    // the first that fits. A record of none of them gives a text that no case expects, so the
    // comparison fails with a readable reason.
    if (const auto r = std::dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsQueryResultItem>(record))
        return r->uid();
    if (const auto r = std::dynamic_pointer_cast<ZNTLibraryThingsLib::ZNTLibraryThingQueryResultItem>(record))
        return r->uid();
    if (const auto r = std::dynamic_pointer_cast<ZNTWorldcatLib::ZNTWorldcatItem>(record))
        return r->oclcUID();
    if (const auto r = std::dynamic_pointer_cast<ZNTDOINegotiationLib::ZNTDOINegotiationItem>(record))
        return r->doi();
    if (const auto r = std::dynamic_pointer_cast<ZNTSpringerLib::ZNTSpringerItem>(record))
        return r->id();
    if (const auto r = std::dynamic_pointer_cast<ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultItem>(record))
        return r->uid();
    return QStringLiteral("a record of another class");
}

// One row of a test's table, filled by position. Trailing fields may be left out and are then
// empty: no pictures expected, and no stop.
struct AdapterCase {
    const char* why;
    RemoteSearchRequest request;
    // Leaving a line out is how a case writes a service that finds nothing; the request still
    // appears among those sent. Pictures are served without an entry here.
    QList<std::pair<QString, Answer>> answers;  // by request line; anything else 404
    QStringList requests;                       // out, in order
    QStringList records;
    QStringList identifiersLeft;
    QList<int> pictures;                        // the widths of those kept, in order
    QString stopAt;                             // the search is stopped once this request comes
};

// What one run left behind, in the same form as the case, so each part can be compared whole and
// in order.
struct Outcome {
    QStringList requests;
    QStringList records;
    QStringList identifiersLeft;
    QList<int> pictures;
};

// Shared by the tests of all the adapters. A worker thread runs the adapter, the server's handler
// answers it, and the test thread waits; the answers and mStopAt are passed under mLock, the stop
// through an atomic.
class CatalogueAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray base = mServer.url(QString()).toUtf8();
        QByteArray services;
        // Every address of the services, so that nothing leaves the machine.
        for (const char* name : {"goodreads", "librarything", "worldcat", "doi", "springer", "ieee"}) {
            services += QByteArray("<key>") + name + "</key><dict><key>base</key><string>" + base + "</string>";
            // LibraryThing has a second address for its covers; it too is pointed at the test's
            // server.
            if (qstrcmp(name, "librarything") == 0)
                services += "<key>covers</key><string>" + base + "</string>";
            services += "</dict>";
        }
        // Written before a test makes its first session, so the addresses are in place when the
        // sessions need them.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"), plist("<dict>" + services + "</dict>"));
        mServer.handler([this](const StandInServer::Request& request) -> std::optional<Answer> {
            const QString line = lineOf(request);
            QMutexLocker lock(&mLock);
            // The stop is raised when the request arrives, before its answer goes out. The adapter
            // can thus still receive the answer and meets the stop at its next check, which puts
            // the stop at the same point in each run.
            if (!mStopAt.isEmpty() && line == mStopAt)
                mStop.store(true);
            // Pictures are handled ahead of the listed answers, so cases need not list them:
            // /pictures/300.png gives a PNG 300 wide. A test that sets mPictureAnswer decides
            // instead.
            static const QRegularExpression pictureLine(QStringLiteral("^GET /pictures/(\\d+)\\.png$"));
            if (const QRegularExpressionMatch m = pictureLine.match(line); m.hasMatch())
                return mPictureAnswer ? mPictureAnswer(m.captured(1).toInt()) : png(m.captured(1).toInt());
            // The first entry whose line matches in full wins; method, parameters and their order
            // all have to agree.
            for (const auto& [expected, answer] : std::as_const(mAnswers)) {
                if (expected == line)
                    return answer;
            }
            return Answer::withStatus(404, "not here");
        });
    }

    // Runs adapter on a worker with a session from makeSession, as the search would.
    Outcome run(A adapter, const RemoteSearchRequest& request, const RemoteSearchSession& session)
    {
        // Takes the adapter from the table that the group fills, so an adapter missing from the
        // table is noticed here.
        RemoteSearchAdapters adapters;
        RemoteSearchAdapterGroups::addCatalogueAdapters(adapters);
        const RemoteSearchAdapterFunction function = adapters.value(adapter);
        EXPECT_TRUE(function) << remoteSearchAdapterName(adapter).toStdString() << " is in the group's table";
        // The server keeps the requests of earlier cases. Their number is noted first, so that
        // mid(before) gives this run's alone: after 4 earlier requests the list starts at index 4.
        const qsizetype before = mServer.requests().size();
        RemoteSearchWork work(request, mStop);
        // launch::async forces a thread of its own. get() waits for its end, so work can be read
        // below without a lock, and passes on an exception thrown in the adapter. A missing
        // function has failed the check above and is not called.
        if (function)
            std::async(std::launch::async, [&] { function(work, session); }).get();
        Outcome outcome;
        for (const StandInServer::Request& r : mServer.requests().mid(before))
            outcome.requests.append(lineOf(r));
        for (const auto& record : std::as_const(work.records))
            outcome.records.append(nameOf(record));
        // The adapter changes the request held by work, not the case's own, which is const here.
        // What it took out is missing from this list.
        outcome.identifiersLeft = identifiersOf(work.request.identifiers);
        for (const QImage& picture : std::as_const(work.pictures))
            outcome.pictures.append(picture.width());
        return outcome;
    }

    template <class Session>
    void expectCases(A adapter, std::initializer_list<AdapterCase> cases, const std::function<std::shared_ptr<Session>()>& make)
    {
        // Each case gets a new session from make() and its own trace text, so a failure names the
        // case and no session is used twice.
        for (const AdapterCase& c : cases) {
            SCOPED_TRACE(c.why);
            {
                // The lock is held for the exchange alone. Kept over run(), it would block the
                // handler, which takes it for each request, while the test waits for the adapter.
                QMutexLocker lock(&mLock);
                mAnswers.clear();
                // The structured binding copies the pair, so the mark is replaced in the copy and
                // the case stays as written.
                for (auto [line, answer] : c.answers) {
                    answer.body.replace(kPicturesMark.data(), mServer.url(QStringLiteral("/pictures")).toUtf8());
                    mAnswers.append({line, answer});
                }
                mStopAt = c.stopAt;
                // A case with stopAt leaves the flag raised, so it has to be lowered before the
                // next one runs.
                mStop.store(false);
            }
            const Outcome outcome = run(adapter, c.request, make());
            EXPECT_EQ(outcome.requests, c.requests);
            EXPECT_EQ(outcome.records, c.records);
            EXPECT_EQ(outcome.identifiersLeft, c.identifiersLeft);
            EXPECT_EQ(outcome.pictures, c.pictures);
        }
    }

    // The key K is what the expected lines show as key=K, apikey=K, wskey=K or api_key=K. The DOI
    // session takes no key, so its test passes a maker of its own.
    template <class Session>
    static std::function<std::shared_ptr<Session>()> withKey()
    {
        return [] { return std::make_shared<Session>(QStringLiteral("K")); };
    }

    FreshHome mHome;
    StandInServer mServer;
    QMutex mLock;
    QList<std::pair<QString, Answer>> mAnswers;       // guarded by mLock
    QString mStopAt;                                  // guarded by mLock
    std::function<Answer(int width)> mPictureAnswer;  // set before a run only
    // Raised by the handler or by a test and read by the adapter through work, on different
    // threads.
    std::atomic<bool> mStop{false};
};

using GoodReads = ZNTGoodReadsLib::ZNTGoodReadsSession;
using LibraryThing = ZNTLibraryThingsLib::ZNTLibraryThingSession;
using WorldCat = ZNTWorldcatLib::ZNTWorldcatKeySession;
using Springer = ZNTSpringerLib::ZNTSpringerSession;
using IEEEXplore = ZNTIEEEXPloreLib::ZNTIEEEXPloreSession;
using DOI = ZNTDOINegotiationLib::ZNTDOINegotiationContentSession;

} // namespace

// ---------------------------------------------------------------- GoodReads

TEST_F(CatalogueAdapters, GoodReadsListsByIdThenIsbnThenTitle)
{
    // GoodReads ids come first, ISBNs when the ids bring no book, and a title query when the case
    // starts without identifiers. Ids are taken from the end of the list and removed as they are
    // asked, so 11 and 12 go out as 12, 11; in the stopped case 12 is gone and 11 remains. ISBNs
    // go in list order and stay. Author names are capitalised and joined: "Ann Writer,bo lee"
    // becomes Ann+Writer+and+Bo+Lee.
    expectCases<GoodReads>(A::listItemsByGoodReads, {
        {"two GoodReads ids: the last asked first, both taken out; with books found the ISBN is not asked",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("id_goodreads", "11"), id("ID_GoodReads", "12")}),
         {{goodReadsById("11"), goodReadsBooks({goodReadsBook("11")})}, {goodReadsById("12"), goodReadsBooks({goodReadsBook("12")})}},
         {goodReadsById("12"), goodReadsById("11")},
         {"12", "11"}, {"isbn=9780000000001"}},
        {"a GoodReads id that finds nothing is taken out all the same; then every ISBN is asked, in order",
         requestOf(T::bookMetadata, {id("id_goodreads", "11"), id("isbn", "9780000000001"), id("ISBN", "9780000000002")}),
         {{goodReadsByIsbn("9780000000001"), goodReadsBooks({goodReadsBook("21")})},
          {goodReadsByIsbn("9780000000002"), goodReadsBooks({goodReadsBook("22")})}},
         {goodReadsById("11"), goodReadsByIsbn("9780000000001"), goodReadsByIsbn("9780000000002")},
         {"21", "22"}, {"isbn=9780000000001", "ISBN=9780000000002"}},
        {"a value holding several numbers is sent whole",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001,9780000000002")}), {},
         {goodReadsByIsbn("9780000000001,9780000000002")}, {}, {"isbn=9780000000001,9780000000002"}},
        {"identifiers of other kinds only: nothing asked, and no title query",
         requestOf(T::bookMetadata, {id("oclc", "38916044")}, text("Dune")), {}, {}, {}, {"oclc=38916044"}},
        {"no identifiers: one title query, the authors split at \",\"",
         requestOf(T::bookMetadata, {}, text("The Glass Orchard", true), text("Ann Writer,bo lee")),
         {{"GET /book/title.xml?author=Ann+Writer+and+Bo+Lee&key=K&title=The+Glass+Orchard",
           goodReadsBooks({goodReadsBook("31"), goodReadsBook("32")})}},
         {"GET /book/title.xml?author=Ann+Writer+and+Bo+Lee&key=K&title=The+Glass+Orchard"}, {"31", "32"}, {}},
        {"a collection's title is asked as a book title",
         requestOf(T::collectionMetadata, {}, text("River Cycle")),
         {{"GET /book/title.xml?&key=K&title=River+Cycle", goodReadsBooks({goodReadsBook("41")})}},
         {"GET /book/title.xml?&key=K&title=River+Cycle"}, {"41"}, {}},
        {"an author search asks for the author by name",
         requestOf(T::authorMetadata, {}, text("frank herbert")),
         {{"GET /api/author_url/Frank Herbert?key=K", goodReadsAuthorId("58")},
          {"GET /author/show/58?format=xml&key=K", goodReadsAuthor("58", 40)}},
         {"GET /api/author_url/Frank Herbert?key=K", "GET /author/show/58?format=xml&key=K"}, {"58"}, {}},
        {"a buyable-book search without identifiers asks nothing",
         requestOf(T::buyableBook, {}, text("Dune")), {}, {}, {}, {}},
        {"no identifiers and no title: nothing asked",
         requestOf(T::bookMetadata, {}, std::nullopt, text("Ann Writer")), {}, {}, {}, {}},
        {"stopped while the last GoodReads id is asked: the other is not",
         requestOf(T::bookMetadata, {id("id_goodreads", "11"), id("id_goodreads", "12")}),
         {{goodReadsById("12"), goodReadsBooks({goodReadsBook("12")})}},
         {goodReadsById("12")}, {"12"}, {"id_goodreads=11"}, {}, goodReadsById("12")},
    }, withKey<GoodReads>());
}

TEST_F(CatalogueAdapters, GoodReadsPictures)
{
    // Unlike listing, a cover search takes no identifier out, so the identifiers left equal the
    // input. Covers found through an identifier must be wider than 10 pixels, and one that is
    // dropped counts as none: 10 on the id sends the adapter on to the ISBN, whose 11 is kept.
    // Pictures from an author or title query have no such limit, hence the kept widths 8 and 5. A
    // book without an image_url, like 32, causes no picture request.
    expectCases<GoodReads>(A::searchImageByGoodReads, {
        {"a GoodReads-id cover 10 px wide is dropped and does not count: the ISBNs are asked, 11 px is kept",
         requestOf(T::bookCover, {id("isbn", "9780000000001"), id("id_goodreads", "11")}),
         {{goodReadsById("11"), goodReadsBooks({goodReadsBook("11", 10)})},
          {goodReadsByIsbn("9780000000001"), goodReadsBooks({goodReadsBook("21", 11)})}},
         {goodReadsById("11"), picture(10), goodReadsByIsbn("9780000000001"), picture(11)},
         {}, {"isbn=9780000000001", "id_goodreads=11"}, {11}},
        {"every GoodReads id, the last first; with a cover kept the ISBN is not asked; nothing taken out",
         requestOf(T::bookCover, {id("isbn", "9780000000001"), id("id_goodreads", "11"), id("id_goodreads", "12")}),
         {{goodReadsById("11"), goodReadsBooks({goodReadsBook("11", 200)})},
          {goodReadsById("12"), goodReadsBooks({goodReadsBook("12", 300)})}},
         {goodReadsById("12"), picture(300), goodReadsById("11"), picture(200)},
         {}, {"isbn=9780000000001", "id_goodreads=11", "id_goodreads=12"}, {300, 200}},
        {"every ISBN is asked, also after a cover",
         requestOf(T::bookCover, {id("isbn", "9780000000001"), id("isbn", "9780000000002")}),
         {{goodReadsByIsbn("9780000000001"), goodReadsBooks({goodReadsBook("21", 60)})},
          {goodReadsByIsbn("9780000000002"), goodReadsBooks({goodReadsBook("22", 70)})}},
         {goodReadsByIsbn("9780000000001"), picture(60), goodReadsByIsbn("9780000000002"), picture(70)},
         {}, {"isbn=9780000000001", "isbn=9780000000002"}, {60, 70}},
        {"identifiers of other kinds only: nothing asked, no title query",
         requestOf(T::bookCover, {id("oclc", "1")}, text("Dune")), {}, {}, {}, {"oclc=1"}},
        {"an author's picture is waited for 10 s whatever the search's time-out, and kept whatever its width",
         [] {
             // requestOf has no time-out parameter, so the request is adjusted in place. The first
             // answer comes after 1500 ms, longer than the time-out of 1, and the author's picture
             // must arrive all the same.
             RemoteSearchRequest r = requestOf(T::authorImage, {}, text("Frank Herbert"));
             r.timeout = 1;
             return r;
         }(),
         {{"GET /api/author_url/Frank Herbert?key=K", delayed(goodReadsAuthorId("58"), 1500)},
          {"GET /author/show/58?format=xml&key=K", goodReadsAuthor("58", 8)}},
         {"GET /api/author_url/Frank Herbert?key=K", "GET /author/show/58?format=xml&key=K", picture(8)},
         {}, {}, {8}},
        {"a cover search without identifiers: the picture of every book the title query finds, whatever its width",
         requestOf(T::bookCover, {}, text("Dune"), text("Frank Herbert")),
         {{"GET /book/title.xml?author=Frank+Herbert&key=K&title=Dune",
           goodReadsBooks({goodReadsBook("31", 5), goodReadsBook("32"), goodReadsBook("33", 40)})}},
         {"GET /book/title.xml?author=Frank+Herbert&key=K&title=Dune", picture(5), picture(40)}, {}, {}, {5, 40}},
        {"no identifiers and no title: nothing asked",
         requestOf(T::bookCover, {}, std::nullopt, text("Frank Herbert")), {}, {}, {}, {}},
    }, withKey<GoodReads>());
}

TEST_F(CatalogueAdapters, GoodReadsPictureDownloadEndsWhenTheSearchStops)
{
    // The cover never comes: only the stop can end its download early.
    mPictureAnswer = [](int) { return Answer::silence(); };
    {
        // This test does not go through expectCases, so it stores the answer and replaces the
        // picture mark itself.
        QMutexLocker lock(&mLock);
        mAnswers = {{goodReadsById("11"), goodReadsBooks({goodReadsBook("11", 300)})}};
        mAnswers.first().second.body.replace(kPicturesMark.data(), mServer.url(QStringLiteral("/pictures")).toUtf8());
    }
    RemoteSearchAdapters adapters;
    RemoteSearchAdapterGroups::addCatalogueAdapters(adapters);
    RemoteSearchWork work(requestOf(T::bookCover, {id("isbn", "9780000000001"), id("id_goodreads", "11")}), mStop);
    const auto session = std::make_shared<GoodReads>(QStringLiteral("K"));
    // The future of std::async waits in its destructor. As it is declared last, the worker is done
    // before the session, work and the table go away, also when an ASSERT returns early.
    auto running = std::async(std::launch::async, [&] { adapters.value(A::searchImageByGoodReads)(work, session); });
    // Waits for the second request, the picture's, so that the stop falls into the download and
    // not before it.
    ASSERT_TRUE(mServer.waitForRequests(2)) << "the book and its picture are asked";
    QElapsedTimer sinceStop;
    sinceStop.start();
    // The flag is raised before cancel(): when the broken-off download returns, the adapter can
    // already see the stop and does not move on to the ISBN.
    mStop.store(true);
    session->cancel();
    // The download alone waits 10 s for the silent picture.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Five seconds lie well below the 10 a download waits by itself, so an end within them comes
    // from the stop and not from the time-out.
    EXPECT_LT(sinceStop.elapsed(), 5000);
    EXPECT_TRUE(work.pictures.isEmpty());
    EXPECT_EQ(mServer.requests().size(), 2) << "the ISBN is not asked once stopped";
}

// ------------------------------------------------------------- LibraryThing

TEST_F(CatalogueAdapters, LibraryThingListsWorksInOneRequest)
{
    // Used where the adapter is to read two works from one answer. The records come in the
    // answer's order, 4711 then 4712, even where the ids were sent as 4712, 4711.
    const Answer twoWorks = libraryThingItems("work", {"4711", "4712"});
    // A search sends one request at most, whatever the number of identifiers. LibraryThing ids go
    // alone, collected from the end and removed; without them the isbn, oclc and lccn values go
    // together in list order and stay, and a doi is passed over. In a collection search the ids
    // are removed although nothing is sent. For an author the name is turned round: Mara Quillon
    // is asked as Quillon,Mara.
    expectCases<LibraryThing>(A::listItemsByLibraryThing, {
        {"with a LibraryThing id the request carries it alone; it is taken out, the others stay",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("id_librarything", "4711"), id("oclc", "38916044")}),
         {{libraryThingWorks("id=4711"), libraryThingItems("work", {"4711"})}},
         {libraryThingWorks("id=4711")}, {"4711"}, {"isbn=9780000000001", "oclc=38916044"}},
        {"two LibraryThing ids: one request, the last first; both taken out",
         requestOf(T::bookMetadata, {id("id_librarything", "4711"), id("ID_LibraryThing", "4712")}),
         {{libraryThingWorks("id=4712&id=4711"), twoWorks}},
         {libraryThingWorks("id=4712&id=4711")}, {"4711", "4712"}, {}},
        {"without one: the ISBN, LCCN and OCLC numbers in their order, in one request",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("doi", "10.1/x"), id("oclc", "38916044"), id("LCCN", "97012345")}),
         {{libraryThingWorks("isbn=9780000000001&oclc=38916044&lccn=97012345"), twoWorks}},
         {libraryThingWorks("isbn=9780000000001&oclc=38916044&lccn=97012345")}, {"4711", "4712"},
         {"isbn=9780000000001", "doi=10.1/x", "oclc=38916044", "LCCN=97012345"}},
        {"identifiers of other kinds only: nothing asked, the title is not used",
         requestOf(T::bookMetadata, {id("doi", "10.1/x")}, text("Salt Roads")), {}, {}, {}, {"doi=10.1/x"}},
        {"no identifiers: the title as a work's name",
         requestOf(T::bookMetadata, {}, text("Salt Roads"), text("Mara Quillon")),
         {{libraryThingWorks("name=Salt Roads"), libraryThingItems("work", {"4711"})}},
         {libraryThingWorks("name=Salt Roads")}, {"4711"}, {}},
        {"no identifiers and no title: nothing asked",
         requestOf(T::bookMetadata, {}, std::nullopt, text("Mara Quillon")), {}, {}, {}, {}},
        {"a collection search takes the LibraryThing ids out but asks nothing",
         requestOf(T::collectionMetadata, {id("id_librarything", "4711"), id("isbn", "9780000000001")}, text("River Cycle")),
         {}, {}, {}, {"isbn=9780000000001"}},
        {"an author search asks for the author by the name in the title",
         requestOf(T::authorMetadata, {}, text("Mara Quillon")),
         {{"GET /services/rest/1.1/?method=librarything.ck.getauthor&name=Quillon,Mara&apikey=K",
           libraryThingItems("author", {"301"})}},
         {"GET /services/rest/1.1/?method=librarything.ck.getauthor&name=Quillon,Mara&apikey=K"}, {"301"}, {}},
        {"an author the service does not know: nothing",
         requestOf(T::authorMetadata, {}, text("Nobody Known")),
         {}, {"GET /services/rest/1.1/?method=librarything.ck.getauthor&name=Known,Nobody&apikey=K"}, {}, {}},
    }, withKey<LibraryThing>());
}

TEST_F(CatalogueAdapters, LibraryThingCovers)
{
    // The service answers with the picture itself, so there is no second request per cover. The
    // limit is the same as for GoodReads covers found by identifier, more than 10 pixels. In the
    // stopped case the cover of width 50 is still kept, as the stop arrives with its request and
    // takes effect before the next ISBN.
    expectCases<LibraryThing>(A::searchCoverByLibraryThing, {
        {"every ISBN's large cover, in order: 10 px wide dropped, 11 px kept; nothing taken out",
         requestOf(T::bookCover, {id("isbn", "9780000000001"), id("oclc", "1"), id("ISBN", "9780000000002"), id("isbn", "9780000000003")}),
         {{libraryThingCover("9780000000001"), png(10)}, {libraryThingCover("9780000000002"), png(11)},
          {libraryThingCover("9780000000003"), png(90)}},
         {libraryThingCover("9780000000001"), libraryThingCover("9780000000002"), libraryThingCover("9780000000003")},
         {}, {"isbn=9780000000001", "oclc=1", "ISBN=9780000000002", "isbn=9780000000003"}, {11, 90}},
        {"without identifiers nothing is asked",
         requestOf(T::bookCover, {}, text("Salt Roads"), text("Mara Quillon")), {}, {}, {}, {}},
        {"stopped while the first ISBN is asked: the second is not",
         requestOf(T::bookCover, {id("isbn", "9780000000001"), id("isbn", "9780000000002")}),
         {{libraryThingCover("9780000000001"), png(50)}},
         {libraryThingCover("9780000000001")}, {}, {"isbn=9780000000001", "isbn=9780000000002"}, {50},
         libraryThingCover("9780000000001")},
    }, withKey<LibraryThing>());
}

// ----------------------------------------------------------------- WorldCat

TEST_F(CatalogueAdapters, WorldCatLooksUpOrSearches)
{
    // The path depends on the kind: an OCLC number stands alone, an ISBN follows isbn/, and an
    // lccn is passed over. Title and author clauses are joined by "and" when both exist. The
    // author clause uses the first author, cut into words: the first and the third of Ann Maria
    // Writer, the sole word of Plato, and no clause at all for "Ann ", whose last part is empty.
    // In a page the total decides: with 0 reported, the record it holds is ignored.
    expectCases<WorldCat>(A::listItemsByWorldCat, {
        {"every ISBN and OCLC number is looked up, in order; nothing taken out",
         requestOf(T::bookMetadata, {id("OCLC", "1000001"), id("lccn", "97012345"), id("isbn", "9780000000001")}),
         {{worldCatLookUp("1000001"), worldCatRecord("1000001")},
          {worldCatLookUp("isbn/9780000000001"), worldCatRecord("1000002")}},
         {worldCatLookUp("1000001"), worldCatLookUp("isbn/9780000000001")}, {"1000001", "1000002"},
         {"OCLC=1000001", "lccn=97012345", "isbn=9780000000001"}},
        {"a look-up that finds nothing adds nothing",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001")}), {}, {worldCatLookUp("isbn/9780000000001")}, {},
         {"isbn=9780000000001"}},
        {"identifiers of other kinds only: nothing asked, no search by title",
         requestOf(T::bookMetadata, {id("google", "G1")}, text("Notes"), text("Ann Writer")), {}, {}, {}, {"google=G1"}},
        {"a title of two words and no author: the title clause alone",
         requestOf(T::bookMetadata, {}, text("Glass Orchard", true)),
         {{worldCatSearch("srw.ti+all+\"Glass+Orchard\""), worldCatPage(2, {"1000001", "1000002"})}},
         {worldCatSearch("srw.ti+all+\"Glass+Orchard\"")}, {"1000001", "1000002"}, {}},
        {"an author of three words: the first and the third",
         requestOf(T::bookMetadata, {}, text("The Glass Orchard"), text("Ann Maria Writer")),
         {{worldCatSearch("srw.ti+all+\"The+Glass+Orchard\"+and+srw.au+all+\"Ann+Writer\""), worldCatPage(1, {"1000001"})}},
         {worldCatSearch("srw.ti+all+\"The+Glass+Orchard\"+and+srw.au+all+\"Ann+Writer\"")}, {"1000001"}, {}},
        {"two authors: only the first takes part",
         requestOf(T::bookMetadata, {}, text("Orchard"), text("Ann Writer,Bo Lee")), {},
         {worldCatSearch("srw.ti+all+\"Orchard\"+and+srw.au+all+\"Ann+Writer\"")}, {}, {}},
        {"an author of one word is the surname alone",
         requestOf(T::bookMetadata, {}, std::nullopt, text("Plato")), {},
         {worldCatSearch("srw.au+all+\"Plato\"")}, {}, {}},
        {"an author ending in a blank has no surname: the title clause alone, no dangling \"and\"",
         requestOf(T::bookMetadata, {}, text("Orchard"), text("Ann ")), {},
         {worldCatSearch("srw.ti+all+\"Orchard\"")}, {}, {}},
        {"a page that reports no match adds nothing, whatever it holds",
         requestOf(T::bookMetadata, {}, text("Orchard")),
         {{worldCatSearch("srw.ti+all+\"Orchard\""), worldCatPage(0, {"1000001"})}},
         {worldCatSearch("srw.ti+all+\"Orchard\"")}, {}, {}},
        {"no identifiers, no title, no author: nothing asked",
         requestOf(T::bookMetadata, {}), {}, {}, {}, {}},
        {"stopped while the first identifier is looked up: the second is not",
         requestOf(T::bookMetadata, {id("oclc", "1000001"), id("oclc", "1000002")}),
         {{worldCatLookUp("1000001"), worldCatRecord("1000001")}},
         {worldCatLookUp("1000001")}, {"1000001"}, {"oclc=1000001", "oclc=1000002"}, {}, worldCatLookUp("1000001")},
    }, withKey<WorldCat>());
}

TEST_F(CatalogueAdapters, WorldCatSessionAddedToASearch)
{
    const auto session = std::make_shared<WorldCat>(QStringLiteral("K"));
    {
        // The handler reads mAnswers under the same lock. The look-up by ISBN has no entry, so it
        // gets a 404.
        QMutexLocker lock(&mLock);
        mAnswers = {{worldCatSearch("srw.ti+all+\"The+Glass+Orchard\"+and+srw.au+all+\"Ann+Writer\""),
                     worldCatPage(1, {"1000009"})}};
    }
    // The whole search is run here, not the adapter function alone, with this session as the one
    // service it is given.
    AppRemoteMDSearch search(QList<RemoteSearchSession>{session});
    BookSpec book;
    book.title = QStringLiteral("The Glass Orchard");
    book.authors = {QStringLiteral("Ann Writer")};
    // Stored with hyphens, 978-0-00-000000-1 must be sent as 9780000000001, the form in the first
    // expected line.
    book.identifiers = {id("ISBN", "978-0-00-000000-1")};
    search.searchBookMetadata(bookOf(book), true);
    // Requests and records come in while the search runs, so neither is read before it has ended.
    ASSERT_TRUE(waitUntilEnded(search));
    // The ISBN finds nothing, so the search asks again by title and author.
    QStringList seen;
    for (const StandInServer::Request& r : mServer.requests())
        seen.append(lineOf(r));
    EXPECT_EQ(seen, (QStringList{worldCatLookUp("isbn/9780000000001"),
                                 worldCatSearch("srw.ti+all+\"The+Glass+Orchard\"+and+srw.au+all+\"Ann+Writer\"")}));
    QStringList found;
    for (const auto& record : search.metadataFound())
        found.append(nameOf(record));
    EXPECT_EQ(found, QStringList{"1000009"});
}

// ---------------------------------------------------------- DOI and Springer

TEST_F(CatalogueAdapters, DOIAsksEveryDOI)
{
    // The DOI is the path itself, shown with its slash after decoding, and the session takes no
    // key. Both spellings of the kind are accepted, and the list keeps them as they were. In the
    // stopped case the first record is kept, since its answer still arrives, and the second DOI
    // stays unasked.
    expectCases<DOI>(A::listItemsByDOI, {
        {"two DOIs, two requests in order, whatever the kind's letter case; nothing taken out",
         requestOf(T::bookMetadata, {id("doi", "10.1000/a1"), id("isbn", "9780000000001"), id("DOI", "10.1000/b2")}),
         {{"GET /10.1000/a1", doiRecord("10.1000/a1")}, {"GET /10.1000/b2", doiRecord("10.1000/b2")}},
         {"GET /10.1000/a1", "GET /10.1000/b2"}, {"10.1000/a1", "10.1000/b2"},
         {"doi=10.1000/a1", "isbn=9780000000001", "DOI=10.1000/b2"}},
        {"a DOI the resolver does not know adds nothing",
         requestOf(T::bookMetadata, {id("doi", "10.1000/zz")}), {}, {"GET /10.1000/zz"}, {}, {"doi=10.1000/zz"}},
        {"no DOI: nothing asked, and never by title",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001")}, text("Deep Learning")), {}, {}, {}, {"isbn=9780000000001"}},
        {"no identifiers: nothing asked", requestOf(T::bookMetadata, {}, text("Deep Learning")), {}, {}, {}, {}},
        {"stopped while the first DOI is asked: the second is not",
         requestOf(T::bookMetadata, {id("doi", "10.1000/a1"), id("doi", "10.1000/b2")}),
         {{"GET /10.1000/a1", doiRecord("10.1000/a1")}}, {"GET /10.1000/a1"}, {"10.1000/a1"},
         {"doi=10.1000/a1", "doi=10.1000/b2"}, {}, "GET /10.1000/a1"},
    }, std::function<std::shared_ptr<DOI>()>([] { return std::make_shared<DOI>(); }));
}

TEST_F(CatalogueAdapters, SpringerLooksUpOrSearches)
{
    // Look-ups ask for 10 records a page, searches for 30. Two authors become (name:Zozivorezi OR
    // name:Daziru), one becomes name:Daziru without parentheses, and an author text ending in a
    // blank yields no name part. Record ids come back with their doi: prefix. The stop works
    // differently from WorldCat and DOI: it takes effect before the page is turned into records,
    // so the two of the first look-up do not appear.
    expectCases<Springer>(A::listItemsBySpringer, {
        {"an ISBN and a DOI: two look-ups in order; a page that reports no match adds nothing",
         requestOf(T::bookMetadata, {id("ISBN", "9780000000001"), id("lccn", "1"), id("doi", "10.1007/a1")}),
         {{springer("isbn:9780000000001"), springerPage(2, {"10.1007/s1", "10.1007/s2"})},
          {springer("doi:10.1007/a1"), springerPage(0, {"10.1007/s3"})}},
         {springer("isbn:9780000000001"), springer("doi:10.1007/a1")}, {"doi:10.1007/s1", "doi:10.1007/s2"},
         {"ISBN=9780000000001", "lccn=1", "doi=10.1007/a1"}},
        {"identifiers of other kinds only: nothing asked, no search by title",
         requestOf(T::bookMetadata, {id("lccn", "1")}, text("Deep Learning")), {}, {}, {}, {"lccn=1"}},
        {"a title and two authors: the surnames, 30 records a page",
         requestOf(T::bookMetadata, {}, text("Deep Learning", true), text("Zev Zozivorezi,Rovidi Daziru")),
         {{springer("title:\"Deep Learning\" (name:Zozivorezi OR name:Daziru)", 30), springerPage(500, {"10.1007/s1"})}},
         {springer("title:\"Deep Learning\" (name:Zozivorezi OR name:Daziru)", 30)}, {"doi:10.1007/s1"}, {}},
        {"one author: his surname alone",
         requestOf(T::bookMetadata, {}, std::nullopt, text("Rovidi Daziru")), {},
         {springer("name:Daziru", 30)}, {}, {}},
        {"a title alone: one part",
         requestOf(T::bookMetadata, {}, text("Optics")), {}, {springer("title:Optics", 30)}, {}, {}},
        {"an author ending in a blank names no surname: the title alone",
         requestOf(T::bookMetadata, {}, text("Optics"), text("Rovidi ")), {}, {springer("title:Optics", 30)}, {}, {}},
        {"no identifiers, no title, no author: nothing asked", requestOf(T::bookMetadata, {}), {}, {}, {}, {}},
        {"stopped while the first look-up is asked: its page is not converted, no second look-up",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("doi", "10.1007/a1")}),
         {{springer("isbn:9780000000001"), springerPage(2, {"10.1007/s1", "10.1007/s2"})}},
         {springer("isbn:9780000000001")}, {}, {"isbn=9780000000001", "doi=10.1007/a1"}, {},
         springer("isbn:9780000000001")},
    }, withKey<Springer>());
}

// ------------------------------------------------------------- IEEE Xplore

TEST_F(CatalogueAdapters, IEEEXploreByArticleNumberThenIdentifiersThenTitle)
{
    // An article number that is found settles the search. Of two numbers the last alone is used
    // and removed: 7000002 goes, 7000001 stays in the list. When it finds nothing, ISBN and DOI
    // are searched in list order and stay. Results are appended as they come, so 7000011, found by
    // both, appears twice. After a stop one of the page's two articles is still kept, unlike
    // Springer, where a stopped page gives none. Authors are sent in one value, comma included.
    expectCases<IEEEXplore>(A::listItemsByIEEEXPlore, {
        {"an article number found: that article alone, taken out; the ISBN is not searched",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("IEEE_ID", "7412345")}),
         {{ieee("article_number=7412345"), ieeePage(1, {"7412345"})}},
         {ieee("article_number=7412345")}, {"7412345"}, {"isbn=9780000000001"}},
        {"two article numbers: only the last is looked up and taken out",
         requestOf(T::bookMetadata, {id("ieee_id", "7000001"), id("ieee_id", "7000002")}),
         {{ieee("article_number=7000002"), ieeePage(1, {"7000002"})}},
         {ieee("article_number=7000002")}, {"7000002"}, {"ieee_id=7000001"}},
        {"an article number not found is taken out all the same; then the ISBN and DOI searches, in order",
         requestOf(T::bookMetadata, {id("ieee_id", "7000001"), id("isbn", "9780000000001"), id("google", "G"), id("doi", "10.1109/x.1")}),
         {{ieee("article_number=7000001"), ieeePage(0, {})},
          {ieee("isbn=9780000000001"), ieeePage(2, {"7000011", "7000012"})},
          {ieee("doi=10.1109/x.1"), ieeePage(1, {"7000011"})}},
         {ieee("article_number=7000001"), ieee("isbn=9780000000001"), ieee("doi=10.1109/x.1")},
         {"7000011", "7000012", "7000011"}, {"isbn=9780000000001", "google=G", "doi=10.1109/x.1"}},
        {"identifiers of other kinds only: nothing asked, no search by title",
         requestOf(T::bookMetadata, {id("google", "G")}, text("Deep Nets")), {}, {}, {}, {"google=G"}},
        {"no identifiers, a title only: article_title and no author",
         requestOf(T::bookMetadata, {}, text("Deep Nets for River Flow", true)),
         {{ieee("article_title=Deep Nets for River Flow"), ieeePage(1, {"7412345"})}},
         {ieee("article_title=Deep Nets for River Flow")}, {"7412345"}, {}},
        {"no identifiers, an author only: author and no article_title",
         requestOf(T::bookMetadata, {}, std::nullopt, text("Mara Quillon,Olaf Fedden")), {},
         {ieee("author=Mara Quillon,Olaf Fedden")}, {}, {}},
        {"no identifiers, no title, no author: nothing asked", requestOf(T::bookMetadata, {}), {}, {}, {}, {}},
        {"stopped while the ISBN is searched: one article of its page, no DOI search",
         requestOf(T::bookMetadata, {id("isbn", "9780000000001"), id("doi", "10.1109/x.1")}),
         {{ieee("isbn=9780000000001"), ieeePage(2, {"7000011", "7000012"})}},
         {ieee("isbn=9780000000001")}, {"7000011"}, {"isbn=9780000000001", "doi=10.1109/x.1"}, {}, ieee("isbn=9780000000001")},
    }, withKey<IEEEXplore>());
}
