// The Google Drive session's reading side on the wire: searches page by
// page, the two whole-drive listings with the merge of files into their
// folders, and look-ups by file id.
#include "DriveTestSupport.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

using namespace ZNTGoogleServicesLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// Tail of the query for a listing's first page. The page token is the last pair and is empty here,
// so a later page's query is this same text with the encoded token behind it; a filter, where
// there is one, goes in front as q=...&.
const QByteArray kFirstPage = "maxResults=500&corpus=DEFAULT&pageToken=";

// Gives null when the record belongs to another service or the reference is itself null, so
// callers must test the result before they use it. The cast shares ownership with the reference
// passed in; no second record is made.
std::shared_ptr<ZNTGoogleFolderitem> asDrive(const ZNTWSFolderitemRef& item)
{
    return std::dynamic_pointer_cast<ZNTGoogleFolderitem>(item);
}

} // namespace

// Compares the request line as raw text, because decoding the query first would hide a character
// that was encoded wrongly or not at all.
TEST(DriveListing, ASearchSendsItsQueryAsWritten)
{
    struct Row {
        const char* why;
        QString query;
        bool includeDeleted;
        QByteArray sent;         // the query of the request
    };
    // The query and the trash filter are joined by +and+; where one is missing the other stands
    // alone, and with neither the q pair is dropped. The caller's plus signs, quotes and letters
    // pass through as they are, while 'a&b #1' becomes 'a%26b%20%231': a raw & would end the pair
    // and a raw # would end the query.
    const Row rows[] = {
        {"a title search, the trash left out", QStringLiteral("title+contains+'dune'"), false,
         "q=title+contains+'dune'+and+trashed%3Dfalse&" + kFirstPage},
        {"everything but the trash", QString(), false, "q=trashed%3Dfalse&" + kFirstPage},
        {"everything, the trash too: no q", QString(), true, kFirstPage},
        {"the trash too: the query unchanged", QStringLiteral("title+contains+'dune'"), true,
         "q=title+contains+'dune'&" + kFirstPage},
        {"what may not stand raw is encoded", QStringLiteral("title+contains+'a&b #1'"), false,
         "q=title+contains+'a%26b%20%231'+and+trashed%3Dfalse&" + kFirstPage},
    };
    DriveStandIn standIn;
    standIn.answer("GET", "/drive/v2/files", jsonAnswer(drivePage({driveFile("d1", "Dune.epub")})));
    const auto session = standIn.signedIn();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        standIn.forget();
        EXPECT_EQ(idsOf(onWorker([&] { return session->search(r.query, r.includeDeleted); })), QStringList{"d1"});
        // Has to be an ASSERT: it leaves the test when nothing was sent, before first() is called
        // on an empty list.
        ASSERT_EQ(standIn.recent().size(), 1);
        const StandInServer::Request sent = standIn.recent().first();
        EXPECT_EQ(requestLine(sent), "GET /drive/v2/files?" + r.sent + " HTTP/1.1");
        EXPECT_FALSE(sent.target.contains("access_token")) << "the token only in its header";
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + kCloudAccessToken);
    }
    DriveStandIn unsignedStandIn;
    EXPECT_TRUE(onWorker([&] { return unsignedStandIn.session()->search(QString(), false); }).isEmpty());
    EXPECT_TRUE(unsignedStandIn.server.requests().isEmpty()) << "no token: nothing sent";
}

// A failing later page must not cost the caller the pages already read: the ids gathered so far
// come back and error() tells why the listing ended. A caller who needs the whole list therefore
// has to look at error() as well.
TEST(DriveListing, ASearchFollowsItsPagesAndStopsWhereOneFails)
{
    struct Row {
        const char* why;
        StandInAnswer second;
        QStringList ids;
        qint64 status;
        int requests;
    };
    // The first page is a and b in each row; only the second answer differs. A reply with HTTP
    // status 200 that is not JSON is reported as 406, while a page without items counts as a
    // normal end with status 0, even though it names a further token T3.
    const Row rows[] = {
        {"two pages, in order", jsonAnswer(drivePage({driveFile("c", "c.pdf")})), {"a", "b", "c"}, 0, 2},
        {"403 on page 2: page 1 and the status", jsonAnswer(R"({"error":{"code":403,"message":"Rate Limit Exceeded"}})", 403),
         {"a", "b"}, 403, 2},
        {"a page 2 that is not JSON", StandInAnswer::ok("<html>proxy</html>", "text/html"), {"a", "b"}, 406, 2},
        {"a token but no items ends it there", jsonAnswer(R"({"kind":"drive#fileList","nextPageToken":"T3"})"), {"a", "b"}, 0, 2},
        {"an element of another kind gives an empty record",
         jsonAnswer(drivePage({R"({"kind":"drive#change","id":"z"})"})), {"a", "b", ""}, 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DriveStandIn standIn;
        const StandInAnswer second = r.second;
        standIn.server.route("GET", "/drive/v2/files", [second](const StandInServer::Request& request) {
            // True for the first page only, whose token is empty. The second request ends in
            // T2%2Fx%2By and so gets the row's answer.
            if (request.target.endsWith("pageToken="))
                return jsonAnswer(drivePage({driveFile("a", "a.epub"), driveFile("b", "b.epub")}, "T2/x+y"));
            return second;
        });
        const auto session = standIn.signedIn();
        EXPECT_EQ(idsOf(onWorker([&] { return session->search(QString(), true); })), r.ids);
        EXPECT_EQ(session->error(), r.status);
        const QList<QByteArray> queries = standIn.queriesTo("/drive/v2/files");
        // Guards the at(1) below, which needs a second request to be there.
        ASSERT_EQ(queries.size(), r.requests);
        // The token T2/x+y was chosen for its slash and plus: sent raw, the plus could be read as
        // a blank by the service and the token would no longer match.
        EXPECT_EQ(queries.at(1), QByteArray("maxResults=500&corpus=DEFAULT&pageToken=T2%2Fx%2By")) << "the token encoded";
    }
    DriveStandIn standIn;
    // The count sits behind a shared pointer, so the handler can raise it although its captures
    // are const, and copies of the handler go on counting together.
    auto served = std::make_shared<int>(0);
    standIn.server.route("GET", "/drive/v2/files", [served](const StandInServer::Request&) {
        // Names a new token every time, next1, next2 and so on, so this listing has no end of its
        // own and the page handler's answer is what stops it.
        return jsonAnswer(drivePage({driveFile("a", "a.epub")}, "next" + QByteArray::number(++*served)));
    });
    const auto session = standIn.signedIn();
    QList<qsizetype> pages;
    const auto gathered = onWorker([&] {
        // The handler sees each page as it arrives and returns true to go on. After the first and
        // second page the count is 1 and 2, below 3; after the third it returns false. That third
        // page still belongs to the result, hence three records gathered.
        return session->search(QString(), true, [&](const QList<ZNTWSFolderitemRef>& page) {
            pages.append(page.size());
            return pages.size() < 3;
        });
    });
    EXPECT_EQ(pages, (QList<qsizetype>{1, 1, 1}));
    EXPECT_EQ(gathered.size(), 3);
    EXPECT_EQ(standIn.recent().size(), 3) << "no page asked after the handler said stop";
}

// The first argument of allFiles chooses between files alone and the merged listing, the second
// whether the trash is included. Both ways use the same address, so the query is what tells them
// apart.
TEST(DriveListing, TheWholeDriveIsListedFlatOrMergedIntoFolders)
{
    DriveStandIn standIn;
    standIn.server.route("GET", "/drive/v2/files", [](const StandInServer::Request& request) {
        // The flat listing filters by mime type and the merged one does not, so this word in the
        // target is enough to pick the right answer.
        if (request.target.contains("mimeType"))
            return jsonAnswer(drivePage({driveFile("x", "x.epub", driveParents({"A"})), driveFile("y", "y.pdf")}));
        // The cases for the merge: x has one parent, y has two, and z names a folder C that is not
        // on the page. Folder B comes after x, so a file can precede folders in the listing.
        return jsonAnswer(drivePage({driveFolder("A", "Folder A"), driveFile("x", "x.epub", driveParents({"A"})),
                                     driveFolder("B", "Folder B"), driveFile("y", "y.pdf", driveParents({"A", "B"})),
                                     driveFile("z", "z.cbz", driveParents({"C"}))}));
    });
    const auto session = standIn.signedIn();

    const auto flat = onWorker([&] { return session->allFiles(true, false); });
    EXPECT_EQ(idsOf(flat), (QStringList{"x", "y"}));
    EXPECT_EQ(standIn.queriesTo("/drive/v2/files").last(),
              "q=mimeType!%3D'application%2Fvnd.google-apps.folder'+and+trashed%3Dfalse&" + kFirstPage);
    // A file has no list of children at all, which is a null pointer and not an empty list; code
    // that goes through children() must check for it.
    EXPECT_TRUE(asDrive(flat.first())->children() == nullptr);

    standIn.forget();
    const auto merged = onWorker([&] { return session->allFiles(false, false); });
    // The folders A, B come out as B, A; the files keep their order x, y, z. Files that went into
    // a folder stay at the top level as well, so the result has five records and not just the
    // folders.
    EXPECT_EQ(idsOf(merged), (QStringList{"B", "A", "x", "y", "z"})) << "folders last listed first, then the files";
    EXPECT_EQ(standIn.queriesTo("/drive/v2/files").last(), "q=trashed%3Dfalse&" + kFirstPage);
    ASSERT_EQ(merged.size(), 5);
    // Children stand in the reverse of the listing's order: of x and y, both in A, y comes first.
    EXPECT_EQ(idsOf(merged.at(1)->items()), (QStringList{"y", "x"})) << "A's children, last first";
    EXPECT_EQ(idsOf(merged.at(0)->items()), QStringList{"y"}) << "B's: a file with two parents is in each";
    // Compares the pointers. Since the top level and the folder hold one record, a change made
    // through either place shows in the other.
    EXPECT_EQ(merged.at(3), merged.at(1)->items().first()) << "the same record, not a copy";
    EXPECT_TRUE(merged.at(4)->items().isEmpty()) << "z's folder C is not listed: it stays at the top only";

    // Answers the same path anew, now with a page without items. Folders and trash are both
    // wanted, so no filter is left and the query is the bare first page.
    standIn.answer("GET", "/drive/v2/files", jsonAnswer(drivePage({})));
    EXPECT_TRUE(onWorker([&] { return session->allFiles(false, true); }).isEmpty()) << "an empty drive";
    EXPECT_EQ(standIn.queriesTo("/drive/v2/files").last(), kFirstPage);
}

// Calls the merge directly, without a server, to settle what the order of the result means when an
// id occurs twice.
TEST(DriveListing, TheMergeFillsTheFirstOfTwoFoldersWithOneIdInItsOwnOrder)
{
    QList<ZNTGoogleFolderitemRef> listed;
    for (const QByteArray& json : {driveFolder("A", "first"), driveFolder("A", "second"),
                                   driveFile("x", "x.epub", driveParents({"A", "A"}))})
        listed.append(std::make_shared<ZNTGoogleFolderitem>(JsonItem::parse(json)));
    // Takes the list by reference and changes it: the folders are moved out of listed and the
    // files stay. A caller who still needs the full listing must keep a copy or use the returned
    // list.
    const QList<ZNTGoogleFolderitemRef> merged = ZNTGoogleDriveSession::p_mergeFilesAndFolders(listed);
    EXPECT_EQ(idsOf(listed), QStringList{"x"}) << "the folders taken out of the list given";
    ASSERT_EQ(merged.size(), 3);
    // Listed were first, second, x; merged gives second, first, x. The parent id A is matched
    // against the reversed folders, so second is found first and receives the file, while first
    // stays empty.
    EXPECT_EQ(merged.at(0)->title(), QStringLiteral("second")) << "the folders reversed: the later one first";
    // The file names A twice among its parents, and the merge does not weed out the repeat.
    EXPECT_EQ(idsOf(merged.at(0)->items()), (QStringList{"x", "x"})) << "once for each parent entry";
    EXPECT_TRUE(merged.at(1)->items().isEmpty());
}

TEST(DriveListing, ItemsAreLookedUpByTheirId)
{
    DriveStandIn standIn;
    // The service knows the root by the alias root but answers with its real id, 0AR. The two
    // differ here so that the children's query shows which one was used.
    standIn.answer("GET", "/drive/v2/files/root", jsonAnswer(driveFolder("0AR", "My Drive")));
    standIn.answer("GET", "/drive/v2/files/F-1_b", jsonAnswer(driveFolder("F-1_b", "Books")));
    standIn.answer("GET", "/drive/v2/files/x", jsonAnswer(driveFile("x", "x.epub")));
    standIn.answer("GET", "/drive/v2/files/gone", jsonAnswer(R"({"error":{"code":404,"message":"File not found: gone"}})", 404));
    standIn.answer("GET", "/drive/v2/files/odd", jsonAnswer(R"({"kind":"drive#parentReference","id":"odd"})"));
    standIn.answer("GET", "/drive/v2/files", jsonAnswer(drivePage({driveFile("c1", "c1.epub"), driveFolder("c2", "Sub")})));
    const auto session = standIn.signedIn();
    Dictionary otherService = Dictionary::create();
    otherService.setValue(QStringLiteral("id"), QStringLiteral("x"));
    otherService.setValue(QStringLiteral("path_lower"), QStringLiteral("/x"));
    const auto fileRecord = std::make_shared<ZNTGoogleFolderitem>(JsonItem::parse(driveFile("x", "x.epub")));

    struct Row {
        const char* why;
        // The look-ups are stored here and run later in the loop. They capture by reference, so
        // session, fileRecord and otherService have to be declared before the rows and live as
        // long.
        std::function<ZNTWSFolderitemRef()> lookUp;
        QString id;              // of the record; empty: none
        QStringList children;
        qint64 status;
        QList<QByteArray> lines; // the requests sent
    };
    const QByteArray childrenOfRoot = "GET /drive/v2/files?q='0AR'+in+parents+and+trashed%3Dfalse&" + kFirstPage + " HTTP/1.1";
    // An id becomes part of the request's path. One that holds a slash, a question mark, an
    // encoded slash or is .. would address something else, so it ends with status -50 before a
    // request is made. With recursion, a folder costs a second request for its children, while a
    // file does not.
    const Row rows[] = {
        {"the empty id: the root, then its real id's children",
         [&] { return session->getFolderitem(QString(), true); }, QStringLiteral("0AR"), {"c1", "c2"}, 0,
         {"GET /drive/v2/files/root HTTP/1.1", childrenOfRoot}},
        {"a folder without recursion: one request", [&] { return session->getFolderitem(QStringLiteral("F-1_b"), false); },
         QStringLiteral("F-1_b"), {}, 0, {"GET /drive/v2/files/F-1_b HTTP/1.1"}},
        {"a file with recursion: no children asked", [&] { return session->getFolderitem(QStringLiteral("x"), true); },
         QStringLiteral("x"), {}, 0, {"GET /drive/v2/files/x HTTP/1.1"}},
        {"404: none and the status", [&] { return session->getFolderitem(QStringLiteral("gone"), true); }, QString(), {}, 404,
         {"GET /drive/v2/files/gone HTTP/1.1"}},
        {"200 with another kind: none", [&] { return session->getFolderitem(QStringLiteral("odd"), true); }, QString(), {}, 406,
         {"GET /drive/v2/files/odd HTTP/1.1"}},
        {"a Drive record, by its id", [&] { return session->getFolderitem(fileRecord, false); }, QStringLiteral("x"), {}, 0,
         {"GET /drive/v2/files/x HTTP/1.1"}},
        {"another service's record: the root",
         [&] { return session->getFolderitem(std::make_shared<ZNTDropBoxLib::ZNTDropboxFolderitemV2>(otherService), false); },
         QStringLiteral("0AR"), {}, 0, {"GET /drive/v2/files/root HTTP/1.1"}},
        {"none: the root", [&] { return session->getFolderitem(ZNTWSFolderitemRef(), false); }, QStringLiteral("0AR"), {}, 0,
         {"GET /drive/v2/files/root HTTP/1.1"}},
        {"an id with a slash sends nothing", [&] { return session->getFolderitem(QStringLiteral("a/b"), false); }, QString(), {},
         -50, {}},
        {"an id that climbs sends nothing", [&] { return session->getFolderitem(QStringLiteral(".."), false); }, QString(), {},
         -50, {}},
        {"an id with a query sends nothing", [&] { return session->getFolderitem(QStringLiteral("x?y"), false); }, QString(), {},
         -50, {}},
        {"an encoded slash sends nothing", [&] { return session->getFolderitem(QStringLiteral("a%2Fb"), false); }, QString(),
         {}, -50, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        standIn.forget();
        // A failed look-up gives a null reference, which asDrive passes on as null, so the checks
        // below need no case of their own for it.
        const auto record = asDrive(onWorker(r.lookUp));
        EXPECT_EQ(record ? record->id() : QString(), r.id);
        // The session is shared by the rows, so a row expecting 0 after one that ended in 406 also
        // shows that a new look-up clears the old status.
        EXPECT_EQ(session->error(), r.status);
        if (record) {
            EXPECT_EQ(idsOf(record->items()), r.children);
        }
        QList<QByteArray> lines;
        for (const StandInServer::Request& sent : standIn.recent())
            lines.append(requestLine(sent));
        // Compares the full list in order: the root's own record has to be read first, since its
        // children are asked for by the id in that reply.
        EXPECT_EQ(lines, r.lines);
    }
    DriveStandIn unsignedStandIn;
    EXPECT_FALSE(onWorker([&] { return unsignedStandIn.session()->getFolderitem(QString(), true); }));
    EXPECT_TRUE(unsignedStandIn.server.requests().isEmpty());
}
