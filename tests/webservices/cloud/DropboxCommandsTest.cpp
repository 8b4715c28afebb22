// The Dropbox session's commands on the wire, byte for byte, and what their
// answers give: listings and searches page by page, look-ups, the account,
// the creation, deletion and moving of items, one operation at a time.
#include "CloudTestSupport.h"

#include "webservices/cloud/ZNTDropboxFolderitem.h"

#include <future>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// One metadata record as Dropbox gives it. The path serves as both the lower-case and the display
// path, so it should be in lower case; it is put in unescaped, so it must not hold quotes or
// backslashes.
QByteArray entry(const char* path, const char* tag = "file")
{
    return "{\".tag\":\"" + QByteArray(tag) + "\",\"id\":\"id:" + QByteArray(path) + "\",\"path_lower\":\"" + QByteArray(path)
           + "\",\"path_display\":\"" + QByteArray(path) + "\"}";
}

// The cursor also decides whether more pages follow: one that starts with "end" gives has_more
// false, another such as "c1" gives true. A page with more to come thus needs no further argument.
QByteArray listingPage(const QList<const char*>& paths, const char* cursor)
{
    QByteArrayList entries;
    for (const char* path : paths)
        entries.append(entry(path));
    return "{\"entries\":[" + entries.join(',') + "],\"cursor\":\"" + QByteArray(cursor) + "\",\"has_more\":"
           + (QByteArray(cursor).startsWith("end") ? "false" : "true") + '}';
}

// Lists can be compared by their paths, in order. The items must not be null, as each is used
// without a check.
QStringList pathsOf(const QList<ZNTWSFolderitemRef>& items)
{
    QStringList paths;
    for (const ZNTWSFolderitemRef& item : items)
        paths.append(item->locationID());
    return paths;
}

// The same for lists of a more derived record. A list of shared pointers to a derived type does
// not convert to a list of pointers to its base, so the function above cannot take them.
template <class Record>
QStringList pathsOf(const QList<std::shared_ptr<Record>>& items)
{
    QStringList paths;
    for (const auto& item : items)
        paths.append(item->locationID());
    return paths;
}

// A listing of three pages: the first two with a cursor.
void threePages(DropboxStandIn& standIn)
{
    // The pages hold two, one and one items. The first leads on with "c1", the second with "c2",
    // and the last says there is no more.
    standIn.server.route("POST", "/2/files/list_folder", jsonAnswer(listingPage({"/a.epub", "/b"}, "c1")));
    standIn.server.route("POST", "/2/files/list_folder/continue", [](const StandInServer::Request& request) {
        // Only the exact body with "c1" gets the second page; another body gets the last one. A
        // session that sent a wrong cursor would miss /b/c.pdf, and the list of paths would show
        // it.
        if (request.body == "{\"cursor\":\"c1\"}")
            return jsonAnswer(listingPage({"/b/c.pdf"}, "c2"));
        return jsonAnswer(listingPage({"/d.cbz"}, "end"));
    });
}

} // namespace

// Lists everything twice: once to the end, then with a callback that stops it early. Between them
// the two calls swap both flags, which shows which argument becomes recursive and which
// include_deleted.
TEST(DropboxCommands, AListingFollowsEveryPageInOrder)
{
    DropboxStandIn standIn;
    threePages(standIn);
    const auto session = standIn.signedIn();
    const auto listed = onWorker([&] { return session->allFiles(true, false); });
    EXPECT_EQ(pathsOf(listed), (QStringList{"/a.epub", "/b", "/b/c.pdf", "/d.cbz"}));
    EXPECT_EQ(session->error(), 0);
    const QList<StandInServer::Request> sent = standIn.recent();
    // Ends the test if the number is wrong, since the checks below read all three requests by
    // index.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).target, QByteArray("/2/files/list_folder"));
    EXPECT_EQ(sent.at(0).body, QByteArray(R"({"path":"","recursive":true,"include_deleted":false})"));
    EXPECT_EQ(sent.at(0).header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(sent.at(0).header("Authorization"), "Bearer " + kCloudAccessToken);
    EXPECT_EQ(sent.at(1).body, QByteArray(R"({"cursor":"c1"})"));
    EXPECT_EQ(sent.at(2).body, QByteArray(R"({"cursor":"c2"})"));

    // The pages as they come; false stops.
    standIn.forget();
    // The callback answers true after the first page, as 1 is less than 2, and false after the
    // second. The page it stopped at has already been handed over and stays in the result, so
    // three paths come back and the last page is not asked for.
    QList<QStringList> pages;
    const auto gathered = onWorker([&] {
        return session->allFiles(false, true, [&](const QList<ZNTWSFolderitemRef>& page) {
            pages.append(pathsOf(page));
            return pages.size() < 2;
        });
    });
    EXPECT_EQ(pages, (QList<QStringList>{{"/a.epub", "/b"}, {"/b/c.pdf"}}));
    EXPECT_EQ(pathsOf(gathered), (QStringList{"/a.epub", "/b", "/b/c.pdf"}));
    ASSERT_EQ(standIn.recent().size(), 2) << "no page asked after the stop";
    EXPECT_EQ(standIn.recent().first().body, QByteArray(R"({"path":"","recursive":false,"include_deleted":true})"));
}

// A listing can return items and an error together: what came before the failure is kept. A caller
// therefore has to read the error to know whether the list is whole.
TEST(DropboxCommands, AListingThatFailsKeepsWhatCameAndSaysWhy)
{
    struct Row {
        const char* why;
        StandInAnswer first;
        StandInAnswer second;
        QStringList paths;
        qint64 status;
    };
    // A page that is not JSON is reported as 406 even when it came with 200, which the first two
    // of those rows tell apart. An empty body is no failure and ends the listing with 0. So does
    // has_more without a cursor, because there is nothing to ask the next page with.
    const Row rows[] = {
        {"409 on page 2: page 1 and the status", jsonAnswer(listingPage({"/a.epub"}, "c1")),
         jsonAnswer(R"({"error_summary":"reset/","error":{".tag":"reset"}})", 409), {"/a.epub"}, 409},
        {"a first page that is not JSON, 406", StandInAnswer::withStatus(406, "<html>no</html>"), StandInAnswer(), {}, 406},
        {"a first page that is not JSON with 200: 406 too", StandInAnswer::ok("<html>proxy</html>", "text/html"),
         StandInAnswer(), {}, 406},
        {"a page 2 that is not JSON", jsonAnswer(listingPage({"/a.epub"}, "c1")), StandInAnswer::ok("oops"), {"/a.epub"},
         406},
        {"an empty page ends it whole", StandInAnswer::ok(QByteArray()), StandInAnswer(), {}, 0},
        {"has_more without a cursor ends it", jsonAnswer(R"({"entries":[)" + entry("/x") + R"(],"has_more":true})"),
         StandInAnswer(), {"/x"}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/2/files/list_folder", r.first);
        standIn.server.route("POST", "/2/files/list_folder/continue", r.second);
        const auto session = standIn.signedIn();
        EXPECT_EQ(pathsOf(onWorker([&] { return session->allFiles(true, false); })), r.paths);
        EXPECT_EQ(session->error(), r.status);
    }
    DropboxStandIn standIn;
    const auto elsewhere = [](auto& s) { s.apiBase = addressNobodyListensAt(); };
    EXPECT_TRUE(onWorker([&] { return standIn.session(elsewhere)->allFiles(true, false); }).isEmpty())
        << "not signed in: nothing sent";
    const auto session = standIn.signedIn(elsewhere);
    EXPECT_TRUE(onWorker([&] { return session->allFiles(true, false); }).isEmpty());
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusConnectionFailed) << "no answer: the fetcher's code";
}

// A search runs through its pages as a listing does, but by two routes of its own and with each
// record wrapped in a match. It also checks the options sent, an empty query and a failure on the
// second page.
TEST(DropboxCommands, ASearchAsksByFileNameOverItsPages)
{
    DropboxStandIn standIn;
    // The opening of a match, up to the place of its record. It leaves two objects open, which is
    // why each record below is followed by two closing braces.
    const QByteArray match = R"({"match_type":{".tag":"filename"},"metadata":{".tag":"metadata","metadata":)";
    // Three matches, the middle one without a record. It is skipped before the callback sees the
    // page, so the first size counted is 2 and not 3.
    standIn.server.route("POST", "/2/files/search_v2",
                         jsonAnswer(R"({"matches":[)" + match + entry("/dune.epub") + "}}," + R"({"match_type":{}},)" + match
                                    + entry("/dune 2.pdf") + R"(}}],"has_more":true,"cursor":"s1"})"));
    standIn.server.route("POST", "/2/files/search/continue_v2",
                         jsonAnswer(R"({"matches":[)" + match + entry("/old/dune.mobi") + R"(}}],"has_more":false})"));
    const auto session = standIn.signedIn();
    QList<qsizetype> pageSizes;
    const auto found = onWorker([&] {
        return session->search(QStringLiteral("dune"), QString(), false, [&](const QList<ZNTWSFolderitemRef>& page) {
            pageSizes.append(page.size());
            return true;
        });
    });
    EXPECT_EQ(pathsOf(found), (QStringList{"/dune.epub", "/dune 2.pdf", "/old/dune.mobi"})) << "the match without a record skipped";
    EXPECT_EQ(pageSizes, (QList<qsizetype>{2, 1}));
    // Compared as a whole list, so a second search request would fail the check as much as a wrong
    // body. The empty path searches the whole Dropbox.
    EXPECT_EQ(standIn.bodiesTo("/2/files/search_v2"),
              QList<QByteArray>{R"({"query":"dune","options":{"path":"","max_results":200,"file_status":"active","filename_only":true}})"});
    EXPECT_EQ(standIn.bodiesTo("/2/files/search/continue_v2"), QList<QByteArray>{R"({"cursor":"s1"})"});

    standIn.forget();
    // The last argument asks for deleted items, which turns file_status from active to deleted,
    // and the second one becomes the path. The routes still give two pages, hence the two
    // requests.
    onWorker([&] { return session->search(QStringLiteral("Été"), QStringLiteral("/books"), true); });
    ASSERT_EQ(standIn.recent().size(), 2);
    EXPECT_EQ(standIn.recent().first().body,
              QStringLiteral(R"({"query":"Été","options":{"path":"/books","max_results":200,"file_status":"deleted","filename_only":true}})")
                  .toUtf8());

    standIn.forget();
    EXPECT_TRUE(onWorker([&] { return session->search(QString(), QString(), false); }).isEmpty());
    EXPECT_TRUE(standIn.recent().isEmpty()) << "an empty query sends nothing";

    // Replaces the second page by a refusal while the first keeps its two good matches, so exactly
    // those two have to come back with the 409.
    standIn.server.route("POST", "/2/files/search/continue_v2", jsonAnswer(R"({"error_summary":"x"})", 409));
    EXPECT_EQ(onWorker([&] { return session->search(QStringLiteral("dune"), QString(), false); }).size(), 2);
    EXPECT_EQ(session->error(), 409) << "page 1 kept, the failure said";
}

// Looks up the root, a file, a folder and a missing path, then records of two other types. The
// number of requests matters as much as the result, since a listing is sent only where contents
// are wanted.
TEST(DropboxCommands, ItemsAreLookedUpByTheirPath)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/files/list_folder", jsonAnswer(listingPage({"/books/x/a.epub"}, "end")));
    standIn.server.route("POST", "/2/files/get_metadata", [](const StandInServer::Request& request) {
        // The closing quote in the text separates the folder from what lies in it: "/books"
        // matches and "/books/a.epub" does not. The body is put in lower case first because the
        // folder is asked for as "/Books" further down.
        if (request.body.toLower().contains("/books\""))
            return jsonAnswer(entry("/books", "folder"));
        if (request.body.contains("/missing"))
            return jsonAnswer(R"({"error_summary":"path/not_found/.."})", 409);
        return jsonAnswer(entry("/books/a.epub"));
    });
    const auto session = standIn.signedIn();
    // The empty path and "/" both mean the root, and both have to be listed with the empty path,
    // which is how Dropbox names it.
    for (const QString& root : {QString(), QStringLiteral("/")}) {
        SCOPED_TRACE(root.toStdString());
        standIn.forget();
        const auto record = std::dynamic_pointer_cast<ZNTDropboxFolderitemV2>(onWorker([&] { return session->getFolderitem(root, true); }));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->id(), QStringLiteral("/"));
        EXPECT_EQ(record->pathForDisplay(), QStringLiteral("/"));
        EXPECT_FALSE(record->directory()) << "the root record has no tag";
        EXPECT_EQ(pathsOf(record->items()), QStringList{"/books/x/a.epub"});
        EXPECT_EQ(standIn.bodiesTo("/2/files/list_folder").last(), QByteArray(R"({"path":"","recursive":true,"include_deleted":false})"));
    }
    standIn.forget();
    const auto file = onWorker([&] { return session->getFolderitem(QStringLiteral("/books/a.epub"), false); });
    ASSERT_TRUE(file);
    EXPECT_EQ(standIn.recent().size(), 1) << "a file: no listing";
    EXPECT_EQ(standIn.recent().first().body, QByteArray(R"({"path":"/books/a.epub"})"));

    standIn.forget();
    // A folder takes two requests: one for its record, then a listing with the path_lower from
    // that record, not the path as the caller wrote it. Unlike the root's listing, this one sends
    // no include_deleted.
    const auto folder = onWorker([&] { return session->getFolderitem(QStringLiteral("/Books"), true); });
    ASSERT_TRUE(folder);
    // The item lies two levels below /books and still appears in the folder's own items, as the
    // listing is recursive and no tree is built from it.
    EXPECT_EQ(pathsOf(folder->items()), QStringList{"/books/x/a.epub"}) << "every descendant, directly";
    ASSERT_EQ(standIn.recent().size(), 2);
    EXPECT_EQ(standIn.recent().at(1).body, QByteArray(R"({"path":"/books","recursive":true})")) << "the lower-case path";

    EXPECT_FALSE(onWorker([&] { return session->getFolderitem(QStringLiteral("/missing"), false); }));
    EXPECT_EQ(session->error(), 409);

    standIn.forget();
    // Both records below are made from this same dictionary, so only their type differs. The one
    // of the earlier Dropbox API is looked up by its path; the plain base record is refused
    // without a request, which is why a single request is counted at the end.
    Dictionary earlier = Dictionary::create();
    earlier.setValue(QStringLiteral("path"), QStringLiteral("/books/a.epub"));
    EXPECT_TRUE(onWorker([&] { return session->getFolderitem(std::make_shared<ZNTDropboxFolderitem>(earlier), false); }))
        << "a record of the earlier API, by its path";
    EXPECT_FALSE(onWorker([&] { return session->getFolderitem(std::make_shared<ZNTWSFolderitem>(earlier), false); }))
        << "another service's record";
    EXPECT_EQ(standIn.recent().size(), 1);
}

// Covers the commands that change something. Each row compares the result and the bodies of all
// requests it sent, where an empty list means that the session turned the call down by itself.
TEST(DropboxCommands, ItemsAreCreatedDeletedAndMoved)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/files/create_folder", jsonAnswer(entry("/new", "folder")));
    standIn.server.route("POST", "/2/files/move", jsonAnswer(entry("/books/a.pdf")));
    // One route serves both outcomes of a deletion: a path with /locked in it is refused with 409,
    // another is answered with the record of the deleted item.
    standIn.server.route("POST", "/2/files/delete", [](const StandInServer::Request& request) {
        return request.body.contains("/locked") ? jsonAnswer(R"({"error_summary":"path_lookup/locked/"})", 409)
                                                : jsonAnswer(entry("/a.pdf"));
    });
    const auto session = standIn.signedIn();
    const auto record = [](const QByteArray& json) {
        return std::make_shared<ZNTDropboxFolderitemV2>(JsonItem::parse(json));
    };
    struct Row {
        const char* why;
        std::function<bool()> run;
        bool result;
        QList<QByteArray> bodies;                // of the requests sent, in order
    };
    const Row rows[] = {
        {"a folder made", [&] { return bool(session->createFolder(QStringLiteral("/new"))); }, true, {R"({"path":"/new"})"}},
        {"no folder for the empty path", [&] { return bool(session->createFolder(QString())); }, false, {}},
        {"a record deleted", [&] { return session->deleteFolderItem(ZNTWSFolderitemRef(record(entry("/a.pdf")))); }, true,
         {R"({"path":"/a.pdf"})"}},
        {"a refused deletion is false", [&] { return session->deleteFolderItem(ZNTWSFolderitemRef(record(entry("/locked")))); },
         false, {R"({"path":"/locked"})"}},
        {"a deleted record sends nothing",
         [&] { return session->deleteFolderItem(ZNTWSFolderitemRef(record(R"({".tag":"deleted","id":"id:d","path_lower":"/d"})"))); },
         false, {}},
        {"the empty path sends nothing", [&] { return bool(session->deleteFolderItem(QString())); }, false, {}},
        {"moved into a folder",
         [&] { return bool(session->move(record(entry("/a.pdf")), record(entry("/books", "folder")))); }, true,
         {R"({"from_path":"/a.pdf","to_path":"/books/a.pdf"})"}},
        {"moved with no folder: to the root", [&] { return bool(session->move(record(entry("/x/a.pdf")), nullptr)); }, true,
         {R"({"from_path":"/x/a.pdf","to_path":"/a.pdf"})"}},
        {"a file as the folder: the root", [&] { return bool(session->move(record(entry("/x/a.pdf")), record(entry("/b.pdf")))); },
         true, {R"({"from_path":"/x/a.pdf","to_path":"/a.pdf"})"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Without this the bodies of the rows before would be compared too, and the rows that
        // expect an empty list could not pass.
        standIn.forget();
        EXPECT_EQ(onWorker(r.run), r.result);
        QList<QByteArray> bodies;
        for (const StandInServer::Request& sent : standIn.recent())
            bodies.append(sent.body);
        EXPECT_EQ(bodies, r.bodies);
    }
}

// The account is put together from two answers, one with the name and one with the space. The free
// bytes are in neither: they are the 1000 allocated less the 100 used.
TEST(DropboxCommands, TheAccountComesWithItsSpace)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/users/get_current_account",
                         jsonAnswer(R"({"account_id":"dbid:1","name":{"display_name":"Ada"},"locale":"en"})"));
    standIn.server.route("POST", "/2/users/get_space_usage", jsonAnswer(R"({"used":100,"allocation":{".tag":"individual","allocated":1000}})"));
    const auto session = standIn.signedIn();
    const auto account = onWorker([&] { return session->account(); });
    ASSERT_TRUE(account);
    EXPECT_EQ(account->displayName(), QStringLiteral("Ada"));
    EXPECT_EQ(account->totalBytes(), 1000u);
    EXPECT_EQ(account->usedBytes(), 100u);
    EXPECT_EQ(account->freeBytes(), 900u);
    for (const StandInServer::Request& sent : standIn.recent())
        EXPECT_TRUE(sent.body.isEmpty()) << "no pairs, no body: " << sent.target.toStdString();

    // The answer has a name but no account_id, and that is enough to refuse it. The space is not
    // asked for then, and the failure is not remembered: the second call sends its request again.
    DropboxStandIn failing;
    failing.server.route("POST", "/2/users/get_current_account", jsonAnswer(R"({"name":{"display_name":"No id"}})"));
    const auto other = failing.signedIn();
    EXPECT_FALSE(onWorker([&] { return other->account(); }));
    EXPECT_FALSE(onWorker([&] { return other->account(); }));
    EXPECT_EQ(failing.requestsTo("/2/users/get_current_account").size(), 2) << "a failed load is tried again";
    EXPECT_TRUE(failing.requestsTo("/2/users/get_space_usage").isEmpty());
}

TEST(DropboxCommands, ThreadsSharingASessionTakeTurns)
{
    DropboxStandIn standIn;
    StandInAnswer slowFirst = jsonAnswer(listingPage({"/a.epub"}, "c1"));
    // The delay keeps the listing busy long enough for the look-up to start. Without it the
    // listing could be finished first, and the order would be right even if the threads did not
    // take turns.
    slowFirst.delayMs = 300;
    standIn.server.route("POST", "/2/files/list_folder", slowFirst);
    standIn.server.route("POST", "/2/files/list_folder/continue", jsonAnswer(listingPage({"/b.epub"}, "end")));
    standIn.server.route("POST", "/2/files/get_metadata", jsonAnswer(entry("/c.epub")));
    const auto session = standIn.signedIn();
    const int before = int(standIn.server.requests().size()); // before the listing can send anything
    auto listing = std::async(std::launch::async, [&] { return session->allFiles(true, false); });
    // The look-up may start only once the listing's first request has arrived, which shows that
    // the listing has the session. Started earlier, it might take the first turn and the expected
    // order would not hold.
    ASSERT_TRUE(standIn.server.waitForRequests(before + 1));
    auto lookUp = std::async(std::launch::async, [&] { return session->getFolderitem(QStringLiteral("/c.epub"), false); });
    // Both pages count, so the waiting look-up neither cut the listing short nor took one of its
    // answers.
    EXPECT_EQ(listing.get().size(), 2);
    EXPECT_TRUE(lookUp.get());
    QList<QByteArray> order;
    for (const StandInServer::Request& sent : standIn.recent())
        order.append(sent.target);
    EXPECT_EQ(order, (QList<QByteArray>{"/2/files/list_folder", "/2/files/list_folder/continue", "/2/files/get_metadata"}))
        << "the look-up waited for the whole listing";
}
