// The Google Drive session's writing side on the wire: uploads (a new item
// then its content, or the content of the file it replaces) that never
// leave an empty item behind, folders made, deletions judged, and
// downloads streamed into files that take their names only when whole.
#include "DriveTestSupport.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <thread>

using namespace ZNTGoogleServicesLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// Gives the request lines in the order the requests came. Comparing the whole list with an
// expected one checks the method, the target with its query and the order at once, and shows that
// nothing more was sent.
QList<QByteArray> linesOf(const QList<StandInServer::Request>& requests)
{
    QList<QByteArray> lines;
    for (const StandInServer::Request& r : requests)
        lines.append(requestLine(r));
    return lines;
}

// Builds a record straight from JSON, as if a listing had given it, so a test can hand the session
// a folder or file without a request. A request found afterwards was therefore sent by the call
// under test.
std::shared_ptr<ZNTGoogleFolderitem> record(const QByteArray& json)
{
    return std::make_shared<ZNTGoogleFolderitem>(JsonItem::parse(json));
}

// The stand-in's answers to a new item's metadata and to its content.
void answerUploads(DriveStandIn& standIn, const StandInAnswer& content)
{
    // The id NEW ties the three routes together: the session reads it from this answer, then puts
    // it into the path of the content request and, after a failure, into the path of the deletion.
    // A test that needs another metadata answer sets that route again after this call, since a
    // later answer to the same path replaces the earlier one.
    standIn.answer("POST", "/drive/v2/files", jsonAnswer(driveFile("NEW", "made.epub")));
    standIn.answer("PUT", "/upload/drive/v2/files/NEW", content);
    standIn.answer("DELETE", "/drive/v2/files/NEW", StandInAnswer::withStatus(204));
}

} // namespace

// Follows one successful upload through both of its requests: a JSON body that only names the
// item, then the raw bytes sent to the id which the first answer gave.
TEST(DriveTransfer, AnUploadMakesItsItemThenStreamsItsContent)
{
    DriveStandIn standIn;
    // Only this answer carries a fileSize; the one to the metadata has none. A length of 1234567
    // in the stored record therefore proves that the record was read from the second answer and
    // not kept from the first.
    answerUploads(standIn, jsonAnswer(driveFile("NEW", "big.epub", R"("fileSize":"1234567")")));
    // Signing in forgets its own token request, so the list read below starts with the upload's
    // first request.
    const auto session = standIn.signedIn();
    QTemporaryDir folder;
    const QByteArray content = distinctBytes(1234567);
    const QString path = writeFile(folder.path() + QStringLiteral("/big.epub"), content);
    const auto stored = onWorker([&] { return session->upload(FolderItem(path), false, nullptr); });
    ASSERT_TRUE(stored) << session->error();
    EXPECT_EQ(stored->id(), QStringLiteral("NEW"));
    EXPECT_EQ(stored->length(), 1234567u) << "the record the content request gave";
    const QList<StandInServer::Request> sent = standIn.recent();
    // An assertion that ends the test, because the checks below index both requests and would read
    // past the end of a shorter list.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(requestLine(sent.at(0)), QByteArray("POST /drive/v2/files HTTP/1.1"));
    EXPECT_EQ(sent.at(0).body, QByteArray(R"({"title":"big.epub"})"));
    EXPECT_EQ(sent.at(0).header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requestLine(sent.at(1)), QByteArray("PUT /upload/drive/v2/files/NEW?uploadType=media HTTP/1.1"));
    EXPECT_EQ(sent.at(1).header("Content-Length"), QByteArray("1234567"));
    EXPECT_EQ(sent.at(1).header("Content-Type"), QByteArray("application/octet-stream"));
    // Compared inside EXPECT_TRUE so that a mismatch prints this short message and not two arrays
    // of more than a million bytes each.
    EXPECT_TRUE(sent.at(1).body == content) << "the file's bytes";
    for (const StandInServer::Request& r : sent) {
        EXPECT_EQ(r.header("Authorization"), "Bearer " + kCloudAccessToken);
        // The token belongs in the header of both requests; in the target it would be part of the
        // URL.
        EXPECT_FALSE(r.target.contains("access_token"));
    }
}

// Checks the exact JSON sent for a new item. The text is compared byte for byte, so the order of
// the members counts as well: title, then mimeType for a folder, then parents where there is one.
TEST(DriveTransfer, AnItemNamesItsFolderAsAnObject)
{
    DriveStandIn standIn;
    answerUploads(standIn, jsonAnswer(driveFile("NEW", "a.epub")));
    const auto session = standIn.signedIn();
    QTemporaryDir folder;
    // The quotes in the name have to reach the service escaped: a "b".epub is sent as a
    // \"b\".epub. Unescaped, the first of them would end the title early and the body would not be
    // JSON.
    const QString file = writeFile(folder.path() + QStringLiteral("/a \"b\".epub"), "x");
    // This record of another service holds the same id, F1, as the Drive folder below. Only the
    // type of the record can tell the session not to name it as the parent, so a check of the id
    // alone would fail the third row.
    Dictionary elsewhere = Dictionary::create();
    elsewhere.setValue(QStringLiteral("id"), QStringLiteral("F1"));
    const auto driveFolderRecord = record(driveFolder("F1", "Books"));
    struct Row {
        const char* why;
        std::function<bool()> run;
        QByteArray metadata;
    };
    const Row rows[] = {
        {"into a Drive folder", [&] { return bool(session->upload(FolderItem(file), false, driveFolderRecord)); },
         R"({"title":"a \"b\".epub","parents":[{"id":"F1"}]})"},
        {"no folder: the root", [&] { return bool(session->upload(FolderItem(file), false, nullptr)); },
         R"({"title":"a \"b\".epub"})"},
        {"another service's folder: the root",
         [&] { return bool(session->upload(FolderItem(file), false, std::make_shared<ZNTDropBoxLib::ZNTDropboxFolderitemV2>(elsewhere))); },
         R"({"title":"a \"b\".epub"})"},
        {"a folder made inside a Drive folder", [&] { return bool(session->createFolder(QStringLiteral("New"), driveFolderRecord)); },
         R"({"title":"New","mimeType":"application/vnd.google-apps.folder","parents":[{"id":"F1"}]})"},
        {"a folder made in the root", [&] { return bool(session->createFolder(QStringLiteral("New"), nullptr)); },
         R"({"title":"New","mimeType":"application/vnd.google-apps.folder"})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row has to start with an empty list, because the body checked is that of the first
        // request since. An upload goes on to send its content, which is not looked at here.
        standIn.forget();
        EXPECT_TRUE(onWorker(r.run)) << session->error();
        ASSERT_FALSE(standIn.recent().isEmpty());
        EXPECT_EQ(standIn.recent().first().body, r.metadata);
    }
    standIn.forget();
    // An empty folder name is refused with -50 before anything goes out, unlike a refusal by the
    // service, which would leave an HTTP status.
    EXPECT_FALSE(onWorker([&] { return session->createFolder(QString(), nullptr); }));
    EXPECT_EQ(session->error(), -50);
    EXPECT_TRUE(standIn.recent().isEmpty()) << "no name: nothing sent";
}

// An upload makes its item before it sends the content, so a failure between the two would leave
// an empty item in the user's Drive. The rows fail it at each stage and check when a deletion has
// to follow.
TEST(DriveTransfer, AFailedUploadLeavesNoItemBehind)
{
    QTemporaryDir folder;
    const QString file = writeFile(folder.path() + QStringLiteral("/a.epub"), distinctBytes(300 * 1024));
    // With no bytes to send, the item made by the metadata is already complete. Its row answers
    // the content route with 500, so a needless content request would turn the success into a
    // failure.
    const QString empty = writeFile(folder.path() + QStringLiteral("/empty.epub"), QByteArray());
    struct Row {
        const char* why;
        QString file;
        StandInAnswer metadata;
        StandInAnswer content;
        bool stored;
        qint64 status;
        QList<QByteArray> lines;
    };
    const QByteArray post = "POST /drive/v2/files HTTP/1.1";
    const QByteArray put = "PUT /upload/drive/v2/files/NEW?uploadType=media HTTP/1.1";
    const QByteArray removal = "DELETE /drive/v2/files/NEW HTTP/1.1";
    const StandInAnswer made = jsonAnswer(driveFile("NEW", "a.epub"));
    // The deletion follows only when an item was made. After a refused POST, or one answered by a
    // drive#permission, there is none to remove, even though that answer also holds the id NEW. A
    // status of 406 is the session's own verdict on an answer of 200 that is no file record: for
    // {"error":{"code":400}} sent with 200 it reports neither 200 nor 400.
    const Row rows[] = {
        {"the content stored", file, made, jsonAnswer(driveFile("NEW", "a.epub")), true, 0, {post, put}},
        {"a 500 on the content: the new item deleted", file, made,
         jsonAnswer(R"({"error":{"code":500,"message":"Backend Error"}})", 500), false, 500, {post, put, removal}},
        {"a 200 that is no file record: deleted too", file, made, jsonAnswer(R"({"error":{"code":400}})"), false, 406,
         {post, put, removal}},
        {"a 200 that is not JSON: deleted too", file, made, StandInAnswer::ok("<html>proxy</html>", "text/html"), false, 406,
         {post, put, removal}},
        {"a 0-byte file: the metadata alone", empty, made, StandInAnswer::withStatus(500), true, 0, {post}},
        {"the metadata refused: nothing more", file, jsonAnswer(R"({"error":{"code":403}})", 403), StandInAnswer(), false, 403,
         {post}},
        {"metadata of another kind: nothing more", file, jsonAnswer(R"({"kind":"drive#permission","id":"NEW"})"),
         StandInAnswer(), false, 406, {post}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DriveStandIn standIn;
        answerUploads(standIn, r.content);
        // Has to come after answerUploads, whose own answer to this path it replaces. The other
        // way round, the rows with refused metadata would get a good record and go on to the
        // content.
        standIn.answer("POST", "/drive/v2/files", r.metadata);
        const auto session = standIn.signedIn();
        const auto stored = onWorker([&] { return session->upload(FolderItem(r.file), false, nullptr); });
        EXPECT_EQ(bool(stored), r.stored);
        EXPECT_EQ(session->error(), r.status) << "the content request's, not the clean-up's";
        EXPECT_EQ(linesOf(standIn.recent()), r.lines);
    }
    DriveStandIn standIn;
    const auto session = standIn.signedIn();
    EXPECT_FALSE(onWorker([&] { return session->upload(FolderItem(folder.path() + QStringLiteral("/missing.epub")), true, nullptr); }));
    EXPECT_FALSE(onWorker([&] { return standIn.session()->upload(FolderItem(file), true, nullptr); }));
    EXPECT_TRUE(standIn.recent().isEmpty()) << "a missing file, or no token: nothing sent";
}

// Cancels an upload at the point where its item exists but its content is not stored. The cancel
// has to end the waiting request, and yet the deletion must still go out on the same session.
TEST(DriveTransfer, ACancelledUploadDeletesTheItemItMade)
{
    QTemporaryDir folder;
    const QString file = writeFile(folder.path() + QStringLiteral("/a.epub"), distinctBytes(200 * 1024));
    DriveStandIn standIn;
    // The content request never gets its answer, so the upload cannot finish by itself before the
    // cancel comes.
    answerUploads(standIn, StandInAnswer::silence());
    const auto session = standIn.signedIn();
    // Counted before the upload starts: a busy machine may run it up to its
    // content request before this thread looks.
    const int before = int(standIn.server.requests().size());
    auto upload = std::async(std::launch::async, [&] { return session->upload(FolderItem(file), false, nullptr); });
    // The two requests are the metadata and the content. A cancel sent after only the first could
    // stop the upload before it knows of an item, and there would be no leftover to delete.
    ASSERT_TRUE(standIn.server.waitForRequests(before + 2)) << "the content request";
    QElapsedTimer clock;
    clock.start();
    // The cancel comes from a thread other than the one that runs the upload. The clock starts
    // before it and stops after the upload has returned, so it covers the cancel, the end of the
    // request and the deletion.
    std::thread([&] { session->cancel(); }).join();
    EXPECT_FALSE(upload.get());
    EXPECT_LT(clock.elapsed(), 10000) << "the cancel ends it, not a time-out";
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_EQ(linesOf(standIn.recent()).last(), QByteArray("DELETE /drive/v2/files/NEW HTTP/1.1"))
        << "the leftover deleted, although the operation was cancelled";
}

// Drive lets several items of one folder share a title, so an overwrite first has to search for
// the title and choose one. These rows fix the choice and what happens when there is none or the
// search fails.
TEST(DriveTransfer, OverwriteReplacesTheContentOfTheNewestFileOfThatTitle)
{
    QTemporaryDir folder;
    const QString file = writeFile(folder.path() + QStringLiteral("/Dune's end.epub"), "new content");
    const QByteArray older = driveFile("OLD", "Dune's end.epub", R"("modifiedDate":"2023-05-01T10:00:00.000Z")");
    const QByteArray newer = driveFile("NEWER", "Dune's end.epub", R"("modifiedDate":"2024-02-01T10:00:00.000Z")");
    // A folder of the same title with the latest date of the three. A choice by date alone would
    // take it, and content cannot be put into a folder.
    const QByteArray asFolder = driveFolder("DIR", "Dune's end.epub", R"("modifiedDate":"2025-01-01T10:00:00.000Z")");
    // The apostrophe would end the quoted title in the query, so it gets a backslash first and
    // both are then percent-encoded: Dune's end.epub becomes Dune%5C%27s%20end.epub. The quotes
    // around the title stay as they are.
    const QByteArray search = "GET /drive/v2/files?q=title+%3D+'Dune%5C%27s%20end.epub'+and+'";
    struct Row {
        const char* why;
        bool overwrite;
        ZNTWSFolderitemRef folder;
        StandInAnswer found;
        QList<QByteArray> lines;
        qint64 status;
    };
    // With dates in 2023, 2024 and 2025 the first row takes the file of 2024, as the item of 2025
    // is a folder. A folder alone counts as no match and leads to a new item. A search answered by
    // 503 ends the upload, since adding an item without knowing what is there could leave two
    // files of the same title.
    const Row rows[] = {
        {"two of that title: the newer one's content replaced, no new item", true, nullptr,
         jsonAnswer(drivePage({older, newer, asFolder})),
         {search + "root'+in+parents+and+trashed%3Dfalse&maxResults=500&corpus=DEFAULT&pageToken= HTTP/1.1",
          "PUT /upload/drive/v2/files/NEWER?uploadType=media HTTP/1.1"}, 0},
        {"in a Drive folder", true, record(driveFolder("F1", "Books")), jsonAnswer(drivePage({older})),
         {search + "F1'+in+parents+and+trashed%3Dfalse&maxResults=500&corpus=DEFAULT&pageToken= HTTP/1.1",
          "PUT /upload/drive/v2/files/OLD?uploadType=media HTTP/1.1"}, 0},
        {"none of that title: a new item", true, nullptr, jsonAnswer(drivePage({asFolder})),
         {search + "root'+in+parents+and+trashed%3Dfalse&maxResults=500&corpus=DEFAULT&pageToken= HTTP/1.1",
          "POST /drive/v2/files HTTP/1.1", "PUT /upload/drive/v2/files/NEW?uploadType=media HTTP/1.1"}, 0},
        {"without overwrite: a new item, no search", false, nullptr, jsonAnswer(drivePage({older})),
         {"POST /drive/v2/files HTTP/1.1", "PUT /upload/drive/v2/files/NEW?uploadType=media HTTP/1.1"}, 0},
        {"a search that fails adds nothing", true, nullptr, jsonAnswer(R"({"error":{"code":503}})", 503),
         {search + "root'+in+parents+and+trashed%3Dfalse&maxResults=500&corpus=DEFAULT&pageToken= HTTP/1.1"}, 503},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DriveStandIn standIn;
        answerUploads(standIn, jsonAnswer(driveFile("NEW", "x")));
        standIn.answer("GET", "/drive/v2/files", r.found);
        // Both files accept new content, so choosing the wrong one would succeed and is caught by
        // the request lines, which name the id.
        for (const char* id : {"OLD", "NEWER"})
            standIn.answer("PUT", "/upload/drive/v2/files/" + QByteArray(id), jsonAnswer(driveFile(id, "x")));
        const auto session = standIn.signedIn();
        const auto stored = onWorker([&] { return session->upload(FolderItem(file), r.overwrite, r.folder); });
        EXPECT_EQ(bool(stored), r.status == 0);
        EXPECT_EQ(session->error(), r.status);
        EXPECT_EQ(linesOf(standIn.recent()), r.lines);
        // In each row that stores the file the content request comes last, whether it fills a new
        // item or an old one.
        if (stored) {
            EXPECT_EQ(standIn.recent().last().body, QByteArray("new content"));
        }
    }
}

// A deletion counts as done after an empty answer or an empty object. An error object is a failure
// even when it comes with 200, and some records are turned away before a request is made.
TEST(DriveTransfer, ADeletionCountsOnlyWhenTheServiceSaysItIsDone)
{
    DriveStandIn standIn;
    standIn.answer("DELETE", "/drive/v2/files/empty", StandInAnswer::withStatus(204));
    standIn.answer("DELETE", "/drive/v2/files/braces", jsonAnswer("{}"));
    standIn.answer("DELETE", "/drive/v2/files/missing", jsonAnswer(R"({"error":{"code":404,"message":"File not found"}})", 404));
    standIn.answer("DELETE", "/drive/v2/files/odd", jsonAnswer(R"({"error":{"code":403}})"));
    struct Row {
        const char* why;
        QByteArray json;
        bool deleted;
        qint64 status;
        QList<QByteArray> lines;
    };
    // The trashed record uses the id whose route would answer 204, so sending it would give true
    // and fail the row. A trashed record and one without an id give false with no error, while the
    // id ".." gives -50: put into the path, it would lead out of /drive/v2/files/.
    const Row rows[] = {
        {"an empty answer", driveFile("empty", "a"), true, 0, {"DELETE /drive/v2/files/empty HTTP/1.1"}},
        {"an empty object", driveFile("braces", "a"), true, 0, {"DELETE /drive/v2/files/braces HTTP/1.1"}},
        {"an error object", driveFile("missing", "a"), false, 404, {"DELETE /drive/v2/files/missing HTTP/1.1"}},
        {"an error object with 200", driveFile("odd", "a"), false, 406, {"DELETE /drive/v2/files/odd HTTP/1.1"}},
        {"a record in the trash sends nothing", driveFile("empty", "a", R"("labels":{"trashed":true})"), false, 0, {}},
        {"a record without an id sends nothing", driveFile("", "a"), false, 0, {}},
        {"an id that climbs sends nothing", driveFile("..", "a"), false, -50, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new session for each row, so the error read below cannot be one left by the row
        // before. The sign-in also forgets the earlier requests.
        const auto session = standIn.signedIn();
        EXPECT_EQ(onWorker([&] { return session->deleteFolderItem(record(r.json)); }), r.deleted);
        EXPECT_EQ(session->error(), r.status);
        EXPECT_EQ(linesOf(standIn.recent()), r.lines);
        for (const StandInServer::Request& sent : standIn.recent())
            EXPECT_EQ(sent.header("Authorization"), "Bearer " + kCloudAccessToken);
    }
    const auto session = standIn.signedIn();
    EXPECT_FALSE(onWorker([&] { return standIn.session()->deleteFolderItem(record(driveFile("empty", "a"))); }));
    EXPECT_FALSE(onWorker([&] { return session->deleteFolderItem(nullptr); }));
    EXPECT_TRUE(standIn.recent().isEmpty()) << "no token, no record: nothing sent";
}

// Each row downloads into a new folder and then lists it, so that a part left by a failed or
// resumed transfer would be seen. Success needs the exact bytes as well as the name.
TEST(DriveTransfer, ADownloadWritesAWholeFileOrNothing)
{
    QTemporaryDir source;
    const QByteArray content = distinctBytes(2 * 1024 * 1024 + 77);
    const QString path = writeFile(source.path() + QStringLiteral("/book.epub"), content);
    StandInAnswer cutOnce = StandInAnswer::fromFile(path);
    // The content has 2097229 bytes and a third of that, rounded down, is 699076, where the
    // connection closes. The next request then has to ask for bytes=699076-, which is the range
    // the second row expects.
    cutOnce.closeAfterBytes = content.size() / 3;
    struct Row {
        const char* why;
        QList<StandInAnswer> answers;  // in turn; the last one again after
        bool written;
        qint64 status;
        QList<QByteArray> ranges;      // of the content requests
    };
    // An empty range stands for a request without that header. The 401 row has two of them: one
    // more try follows the renewal, and the second 401 is final. An answer of 0 bytes gives no
    // file although the error stays 0, so a caller has to look at the returned item and not only
    // at the error.
    const Row rows[] = {
        {"whole", {StandInAnswer::fromFile(path)}, true, 0, {""}},
        {"a cut resumes where it stopped", {cutOnce, StandInAnswer::fromFile(path)}, true, 0,
         {"", "bytes=" + QByteArray::number(content.size() / 3) + '-'}},
        {"401: none, even after a renewal", {jsonAnswer(R"({"error":{"code":401}})", 401)}, false, 401, {"", ""}},
        {"0 bytes: none", {StandInAnswer::ok(QByteArray(), "application/epub+zip")}, false, 0, {""}},
        {"404", {jsonAnswer(R"({"error":{"code":404}})", 404)}, false, 404, {""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DriveStandIn standIn;
        // The count is shared through a pointer because the handler is copied into the route and
        // cannot change what it captured by value.
        auto turn = std::make_shared<int>(0);
        const QList<StandInAnswer> answers = r.answers;
        standIn.server.route("GET", "/drive/v2/files/B-1", [turn, answers](const StandInServer::Request&) {
            // The index stops at the last answer. With two answers the requests get numbers 0, 1,
            // 1 and so on; with one, the repeated request of the 401 row gets the same refusal
            // again.
            return answers.at(std::min<qsizetype>((*turn)++, answers.size() - 1));
        });
        const auto session = standIn.signedIn();
        QTemporaryDir into;
        // The title has no extension, so the name book.epub can only come from originalFilename.
        const auto item = record(driveFile("B-1", "Book", R"("originalFilename":"book.epub")"));
        const FolderItem written = onWorker([&] { return session->download(item, FolderItem(into.path()), true); });
        EXPECT_EQ(!written.isNull(), r.written);
        EXPECT_EQ(session->error(), r.status);
        if (r.written) {
            EXPECT_EQ(written.path(), into.path() + QStringLiteral("/book.epub")) << "under the original name";
            EXPECT_TRUE(bytesOf(written.path()) == content) << "the bytes exact";
        }
        EXPECT_EQ(entriesOf(into.path()), r.written ? QStringList{"book.epub"} : QStringList()) << "no part, no temporary file";
        // Only requests for the content are counted. A request to the token route for a renewal
        // goes to another path and stays out of the ranges.
        const QList<StandInServer::Request> sent = standIn.requestsTo("/drive/v2/files/B-1");
        QList<QByteArray> ranges;
        for (const StandInServer::Request& request : sent) {
            EXPECT_EQ(requestLine(request), QByteArray("GET /drive/v2/files/B-1?alt=media HTTP/1.1"));
            ranges.append(request.header("Range"));
        }
        EXPECT_EQ(ranges, r.ranges);
    }
}

// Downloads the same item three times into one folder to see which name it takes, then tries four
// downloads that have to be refused before anything is sent.
TEST(DriveTransfer, ATakenNameBecomesTheNextFreeOneUnlessOverwriteIsAsked)
{
    DriveStandIn standIn;
    standIn.answer("GET", "/drive/v2/files/b", StandInAnswer::ok("new content"));
    const auto session = standIn.signedIn();
    QTemporaryDir into;
    writeFile(into.path() + QStringLiteral("/b.epub"), "old");
    // With b.epub and b_1.epub both taken, the first free name is b_2.epub. A single taken name
    // would not show that the search goes on past the first number.
    writeFile(into.path() + QStringLiteral("/b_1.epub"), "old 1");
    const auto item = record(driveFile("b", "b.epub"));
    const auto download = [&](const FolderItem& destination, bool overwrite) {
        return onWorker([&] { return session->download(item, destination, overwrite); });
    };
    EXPECT_EQ(download(FolderItem(into.path()), false).path(), into.path() + QStringLiteral("/b_2.epub"));
    EXPECT_EQ(bytesOf(into.path() + QStringLiteral("/b.epub")), QByteArray("old"));
    // Overwriting takes b.epub itself, not the b_2.epub made a moment ago. The old content was
    // checked just before this call, because afterwards it is gone.
    EXPECT_EQ(download(FolderItem(into.path()), true).path(), into.path() + QStringLiteral("/b.epub"));
    EXPECT_EQ(bytesOf(into.path() + QStringLiteral("/b.epub")), QByteArray("new content"));
    // A path that is not a folder is taken as the full name of the new file, so the item's title
    // plays no part.
    const FolderItem chosen(into.path() + QStringLiteral("/chosen.epub"));
    EXPECT_EQ(download(chosen, false), chosen) << "a file as the destination";

    standIn.forget();
    EXPECT_TRUE(onWorker([&] { return session->download(record(driveFolder("F", "Books")), FolderItem(into.path()), true); }).isNull());
    EXPECT_TRUE(onWorker([&] { return session->download(record(driveFile("b", "")), FolderItem(into.path()), true); }).isNull());
    EXPECT_TRUE(onWorker([&] { return session->download(item, FolderItem(), true); }).isNull());
    // The slash in the id would add a level to the request's path. The error is read only after
    // this last call, so the -50 belongs to the bad id and says nothing of the three refusals
    // before it.
    EXPECT_TRUE(onWorker([&] { return session->download(record(driveFile("a/b", "x.epub")), FolderItem(into.path()), true); }).isNull());
    EXPECT_EQ(session->error(), -50);
    EXPECT_TRUE(standIn.recent().isEmpty()) << "a folder, no title, no destination, a bad id: nothing sent";
}
